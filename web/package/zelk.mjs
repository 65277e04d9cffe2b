// The zelk package: every operation of the library on the caller's
// Uint8Array images, through the WebAssembly build of its C ABI.
//
//   import { load } from "zelk";
//   const zelk = await load();
//   const settings = zelk.getSystemSettings(userImage);
//
// Each call copies the images it is given into the module's memory, runs the
// operation there and, for an operation that writes, copies the result back
// into the caller's array only when the operation succeeded: a failure leaves
// the image as it was. An image held in the module's memory
// (zelk.allocImage(kind).bytes), and axes held there (zelk.allocAxes), are
// passed straight through instead. Records are plain objects with the
// declared field names (declaration.mjs, written from the library's
// declaration).
import createZelkCore from "./zelk_core.mjs";
import { makeApi } from "./api.mjs";

export { constants, imageKinds, records } from "./declaration.mjs";
export {
  ArgumentTypeError, MissingArgumentError, NegativeLengthError, OutOfMemoryError, OutOfRangeError, UnexpectedError,
  ZelkError,
} from "./api.mjs";

/**
 * Instantiates the module. In node it reads zelk_core.wasm beside this file;
 * in a browser it fetches it. A caller that has the bytes already passes them.
 * @param {{ wasmBinary?: ArrayBuffer | Uint8Array }} [options]
 */
export async function load(options = {}) {
  let wasmBinary = options.wasmBinary;
  if (wasmBinary === undefined) {
    const url = new URL("./zelk_core.wasm", import.meta.url);
    if (url.protocol === "file:" && typeof process !== "undefined" && process.versions?.node) {
      const { readFile } = await import("node:fs/promises");
      wasmBinary = await readFile(url);
    } else {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`load: ${url} answered ${response.status}`);
      wasmBinary = await response.arrayBuffer();
    }
  }
  const core = await createZelkCore({ wasmBinary });
  return makeApi(core);
}

