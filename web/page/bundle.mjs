// Writes the viewer page's folder: its HTML, style and script beside the
// package's operations as a classic script (zelk_page.js), the module's
// classic script (zelk_core_page.js) and its .wasm as a script that holds its
// bytes (zelk_wasm.js). A page opened from file:// can load neither an ES
// module nor a file beside it by fetch, so the package's own modules
// (declaration.mjs, api.mjs) are joined into one script here, their imports
// and exports taken away, and the .wasm travels as base64 text.
//
//   node bundle.mjs PAGE_SOURCES PACKAGE_FOLDER CORE_PAGE_SCRIPT OUTPUT_FOLDER
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [sources, packageDir, corePage, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });

const classic = (file) => readFileSync(join(packageDir, file), "utf8")
  .replace(/^import [^;]*;\n/gm, "")
  .replace(/^export (?=const|function|class|async)/gm, "");
const script = [
  "// The zelk package's operations for the viewer page, from declaration.mjs and api.mjs.",
  "(function () {",
  '"use strict";',
  classic("declaration.mjs"),
  classic("api.mjs"),
  "globalThis.zelkPackage = { makeApi, constants, imageKinds, records, ZelkError };",
  "})();",
  "",
].join("\n");
if (/^\s*(import|export)\s/m.test(script)) throw new Error("bundle.mjs: an import or export is left in zelk_page.js");
writeFileSync(join(out, "zelk_page.js"), script);
copyFileSync(corePage, join(out, "zelk_core_page.js"));
const wasm = readFileSync(corePage.replace(/\.js$/, ".wasm")).toString("base64");
writeFileSync(join(out, "zelk_wasm.js"), `// The library's WebAssembly module, base64.\nglobalThis.zelkWasm = "${wasm}";\n`);
for (const file of ["index.html", "viewer.css", "viewer.js"]) copyFileSync(join(sources, file), join(out, file));
