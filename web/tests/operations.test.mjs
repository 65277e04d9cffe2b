// The package offers exactly the operations that the library lists for the
// web, in what load() gives and in the Zelk interface of its types.
//
// Environment: ZELK_PACKAGE (the package's zelk.mjs), ZELK_TYPES (the folder of its declaration files).
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { operations } from "./listed_operations.mjs";

// The package's functions that are no operation.
const others = new Set(["version", "detectKind", "imageSize", "findField", "allocImage", "allocAxes",
  "checkConfiguration", "reportPage", "plotPicture", "differences", "shownText"]);
const listed = [...operations].sort();

test("load() gives exactly the listed operations", async () => {
  const zelk = await (await import(process.env.ZELK_PACKAGE)).load();
  const offered = Object.keys(zelk).filter((name) => typeof zelk[name] === "function" && !others.has(name));
  assert.deepEqual(offered.sort(), listed);
});

// The functions that an interface of a declaration file declares.
function declared(file, name) {
  const types = readFileSync(join(process.env.ZELK_TYPES, file), "utf8");
  const body = types.slice(types.indexOf(`export interface ${name} `));
  return new Set([...body.slice(0, body.indexOf("\n}\n")).matchAll(/^ {2}(\w+)\(/gm)].map((m) => m[1]));
}

test("the types declare exactly the listed operations", () => {
  assert.deepEqual([...declared("operations.d.ts", "Operations")].sort(), listed);
  assert.deepEqual([...declared("zelk.d.ts", "Zelk")].filter((name) => !others.has(name)), []);
});
