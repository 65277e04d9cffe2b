// The operations of the zelk package over an instantiated module of the
// library's C ABI (zelk_core.wasm): records marshalled into the module's
// memory as the C structs lay them out, images copied in and, for an
// operation that writes, back into the caller's array only on success. An
// image or axis arrays held in the module's own memory (allocImage,
// allocAxes) are passed straight through, with no copy: the C ABI's
// operations leave their buffer unchanged on a failure themselves.
import { constants, extents, imageKinds, records } from "./declaration.mjs";

/** A failure of an operation: its kind, the operation and the parameter at fault. */
export class ZelkError extends Error {
  constructor(message, kind, operation, parameter) {
    super(message);
    this.name = new.target.name;
    this.kind = kind;
    this.operation = operation;
    this.parameter = parameter;
  }
}
/** A value that the operation needs is absent (null or undefined). */
export class MissingArgumentError extends ZelkError {}
/** A short image, a count above a limit, a value beyond its range, a corrupt table. */
export class OutOfRangeError extends ZelkError {}
/** A count read from an image is below 0. */
export class NegativeLengthError extends ZelkError {}
/** The module could not allocate the memory an operation needs. */
export class OutOfMemoryError extends ZelkError {}
/** A fault of the library itself. */
export class UnexpectedError extends ZelkError {}
/** A value of the wrong JavaScript type: a string for a number, an Array for an image. */
export class ArgumentTypeError extends ZelkError {}

const failureOfCode = new Map([
  [-1, ["missing_argument", MissingArgumentError]],
  [-2, ["out_of_range", OutOfRangeError]],
  [-3, ["negative_length", NegativeLengthError]],
  [-4, ["out_of_memory", OutOfMemoryError]],
  [-5, ["unexpected", UnexpectedError]],
]);

const severities = ["error", "warning"];

// What a typed array truly is, read through the intrinsic getters, past any
// getter that a subclass or a Proxy puts in front of them: a Proxy of one is
// no typed array (its kind is undefined).
const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
const intrinsic = (key) => Object.getOwnPropertyDescriptor(typedArrayPrototype, key).get;
const kindOfArray = intrinsic(Symbol.toStringTag);
const lengthOf = intrinsic("length");
const offsetOf = intrinsic("byteOffset");
const bufferOf = intrinsic("buffer");
const typedArrayKind = (value) => (value !== null && typeof value === "object" ? kindOfArray.call(value) : undefined);
const setBytes = Uint8Array.prototype.set;
const axisValuesOf = Float64Array.prototype.subarray;
// The most one allocation of the module may ask for: its memory's 2 GB.
const MOST_BYTES = 2 ** 31;
// The most entries of a list given to an operation, far above the largest
// pool's values, so that a list-like object cannot ask for gigabytes.
const MOST_ENTRIES = 2 ** 24;

const MAXDOF = constants.MAXDOF;
const POINTER = 4; // wasm32: pointers and size_t
// A value's type as a message names it: "a string", "an Array", "a Float32Array".
const typeName = (value) => {
  if (value === null || value === undefined) return String(value);
  const name = typeof value === "object" ? value.constructor?.name ?? "object" : typeof value;
  return `${/^[aeiouAEIOU]/.test(name) ? "an" : "a"} ${name}`;
};

// Every instantiated module's memory, so that no operation writes into a
// module's own data through a view of it that a caller hands over, whether
// of its own module's memory or of another's.
const modules = new Set();
function moduleOf(buffer) {
  for (const ref of modules) {
    const module = ref.deref();
    if (module === undefined) modules.delete(ref);
    else if (module.buffer() === buffer) return module;
  }
  return null;
}

/** The operations over an instantiated module, `core`. */
export function makeApi(core) {
  const layouts = recordLayouts(core);
  // This module among the others: its memory, and whether a view of it is one its holders handed out.
  const thisModule = {
    buffer: () => core.HEAPU8.buffer,
    holds: (view) => handedOut.get(view)?.block.live === true && bufferOf.call(view) === core.HEAPU8.buffer,
  };
  modules.add(typeof WeakRef === "function" ? new WeakRef(thisModule) : { deref: () => thisModule });
  // A view of some module's memory that no holder of that module handed out (null for any other array).
  const unheldModuleMemory = (view) => {
    const module = moduleOf(bufferOf.call(view));
    return module !== null && !module.holds(view) ? module : null;
  };
  const imageSizes = imageKinds.map((_, code) => core._zelk_web_image_size(code));

  // `bytes` of the module's memory for `operation` (for `what`, when named):
  // the one bound on what a caller can make the module allocate.
  function allocate(operation, bytes, what = "") {
    // A length past the module's memory would wrap in the call's 32 bits.
    if (!(Number.isSafeInteger(bytes) && bytes >= 0 && bytes <= MOST_BYTES)) {
      throw new OutOfMemoryError(`${operation}: the module cannot allocate ${bytes} bytes, more than its ` +
        `memory's ${MOST_BYTES}`, "out_of_memory", operation, "");
    }
    const at = core._malloc(Math.max(bytes, 1));
    if (at === 0) {
      throw new OutOfMemoryError(`${operation}: the module cannot allocate ${bytes} bytes` +
        (what === "" ? "" : ` for ${what}`), "out_of_memory", operation, "");
    }
    return at;
  }

  // The allocations of one call, freed together when it ends.
  class Call {
    constructor(operation) {
      this.operation = operation;
      this.blocks = [];
      this.writeBack = [];
    }
    // `zeroed`: false for storage that is written whole before it is read.
    alloc(bytes, zeroed = true) {
      const at = allocate(this.operation, bytes);
      this.blocks.push(at);
      if (zeroed) core.HEAPU8.fill(0, at, at + Math.max(bytes, 1));
      return at;
    }
    view() {
      // Memory may have grown since the last call: the views are taken anew.
      return new DataView(core.HEAPU8.buffer);
    }
    typeError(parameter, what) {
      return new ArgumentTypeError(`${this.operation}: ${parameter} is ${what}`, "argument_type", this.operation,
        parameter.split(/[.[]/)[0]);
    }
    // An image: a held one's storage itself; the caller's bytes (a held image
    // of another module among them), copied in and (`writes`) back on
    // success; a read of another view of a module's memory, copied in, but a
    // write into one refused, as it may be that module's own data.
    image(parameter, bytes, writes) {
      if (bytes === null || bytes === undefined) return [0, 0];
      if (typedArrayKind(bytes) !== "Uint8Array") {
        throw this.typeError(parameter, `${typeName(bytes)}, not a Uint8Array`);
      }
      const held = heldView(this, parameter, bytes);
      if (held !== null) return [held.at, held.length];
      const length = lengthOf.call(bytes);
      const module = unheldModuleMemory(bytes);
      if (module !== null && writes) {
        throw this.typeError(parameter, "a view of a module's memory that is no held image's bytes");
      }
      if (module === thisModule) {
        const from = offsetOf.call(bytes);
        const at = this.alloc(length, false);
        core.HEAPU8.copyWithin(at, from, from + length);
        return [at, length];
      }
      const at = this.alloc(length, false);
      core.HEAPU8.set(bytes, at);
      if (writes) this.writeBack.push([bytes, at, length, parameter]);
      return [at, length];
    }
    // A copy of the first `count` values of an axis that is not held.
    axisCopy(values, count) {
      const at = this.alloc(8 * count, false);
      if (bufferOf.call(values) === core.HEAPU8.buffer) {
        const from = offsetOf.call(values);
        core.HEAPU8.copyWithin(at, from, from + 8 * count);
      } else {
        new Float64Array(core.HEAPU8.buffer, at, count).set(axisValuesOf.call(values, 0, count));
      }
      return at;
    }
    status(status) {
      if (status === 0) return;
      const message = core.UTF8ToString(core._zelk_last_error());
      const parameter = core.UTF8ToString(core._zelk_last_error_parameter());
      const [kind, Failure] = failureOfCode.get(status) ?? failureOfCode.get(-5);
      throw new Failure(message, kind, this.operation, parameter);
    }
    finish() {
      // An array whose buffer a getter detached or resized during the call
      // has no room for the result as it was read.
      for (const [bytes, , length, parameter] of this.writeBack) {
        if (lengthOf.call(bytes) !== length) {
          throw this.typeError(parameter, `an array that held ${length} bytes and now holds ` +
            `${lengthOf.call(bytes)} (its buffer detached or resized during the call)`);
        }
      }
      for (const [bytes, at, length] of this.writeBack) setBytes.call(bytes, core.HEAPU8.subarray(at, at + length));
    }
    free() {
      for (const at of this.blocks) core._free(at);
    }
  }

  // The operation that runs. A getter or a Proxy among its arguments that
  // called the package again could grow the module's memory under the views
  // the call writes through, or free a held image it is writing: such a call
  // is refused.
  let running = null;
  function refuseWithin(operation) {
    if (running !== null) {
      throw new ArgumentTypeError(`${operation}: called while ${running} runs (from a getter or a Proxy of its ` +
        "arguments)", "argument_type", operation, "");
    }
  }
  function run(operation, body) {
    refuseWithin(operation);
    running = operation;
    const call = new Call(operation);
    try {
      const result = body(call);
      call.finish();
      return result;
    } finally {
      call.free();
      running = null;
    }
  }

  // --- images and axes held in the module's own memory
  //
  // A held block is the module's storage of one image or of one set of axes,
  // freed by its holder's free() or, as a backstop, once its holder is
  // collected. The holder hands out views of it, taken anew whenever the
  // memory has grown since (a growth detaches every older view). Each view
  // handed out is known by `handedOut`, which also keeps its holder alive as
  // long as the view is, so that no live view outlasts its storage.
  const handedOut = new WeakMap();
  const collected = typeof FinalizationRegistry === "function"
    ? new FinalizationRegistry((block) => release(block)) : null;

  function release(block) {
    if (!block.live) return;
    block.live = false;
    core._free(block.at);
  }
  function holdBlock(operation, bytes, what) {
    refuseWithin(operation);
    return { at: allocate(operation, bytes, what), bytes, what, live: true };
  }
  // The holder's views of its block: `make` takes them from the memory's
  // buffer as it is; each is known by where it lies and how long it is.
  function viewsOf(holder, getter, block, cache, make) {
    if (!block.live) {
      throw new ArgumentTypeError(`${getter}: ${block.what} was freed`, "argument_type", getter, "");
    }
    if (cache.buffer === core.HEAPU8.buffer) return cache.views;
    cache.buffer = core.HEAPU8.buffer;
    cache.views = make(cache.buffer);
    cache.views.forEach((view, index) => {
      handedOut.set(view, {
        holder, // kept alive by the view: its storage is freed only once neither is reachable
        block,
        at: offsetOf.call(view),
        length: lengthOf.call(view),
        current: () => viewsOf(holder, getter, block, cache, make)[index],
      });
    });
    return cache.views;
  }
  // The held block that `view` is a view of, as its holder handed it out, or
  // null for any other array; a view of a freed block, or one taken before
  // the memory grew, is refused.
  function heldView(call, parameter, view) {
    const entry = handedOut.get(view);
    if (entry === undefined) return null;
    if (!entry.block.live) throw call.typeError(parameter, `a view of ${entry.block.what} that was freed`);
    if (bufferOf.call(view) !== core.HEAPU8.buffer) {
      throw call.typeError(parameter, `a view of ${entry.block.what} taken before the module's memory grew ` +
        "(take it anew from its holder)");
    }
    return entry;
  }
  function freeHeld(holder, block) {
    refuseWithin("free");
    collected?.unregister(holder);
    release(block);
  }

  /** An image in the module's memory, passed to every operation with no copy. */
  class HeldImage {
    #block;
    #cache = { buffer: null, views: null };
    constructor(kind, block) {
      this.kind = kind;
      this.#block = block;
      collected?.register(this, block, this);
      Object.freeze(this);
    }
    /** The image's bytes, a view of the module's memory; take it anew after any call that may grow it. */
    get bytes() {
      const block = this.#block;
      return viewsOf(this, "HeldImage.bytes", block, this.#cache,
        (buffer) => [new Uint8Array(buffer, block.at, block.bytes)])[0];
    }
    /** Whether free() has been called. */
    get freed() {
      return !this.#block.live;
    }
    /** Gives the image's storage back to the module; its views must not be used after. */
    free() {
      freeHeld(this, this.#block);
    }
  }

  /** One trajectory's axes in the module's memory, one Float64Array each, read and written with no copy. */
  class HeldAxes {
    #block;
    #cache = { buffer: null, views: null };
    constructor(pointCount, block) {
      this.pointCount = pointCount;
      this.#block = block;
      collected?.register(this, block, this);
      Object.freeze(this);
    }
    /** The MAXDOF axes, each a view of pointCount values in the module's memory; take them anew after a call. */
    get values() {
      const { pointCount } = this;
      const block = this.#block;
      return viewsOf(this, "HeldAxes.values", block, this.#cache, (buffer) => Array.from({ length: MAXDOF },
        (_, a) => new Float64Array(buffer, block.at + 8 * pointCount * a, pointCount))).slice();
    }
    /** Whether free() has been called. */
    get freed() {
      return !this.#block.live;
    }
    /** Gives the axes' storage back to the module; their views must not be used after. */
    free() {
      freeHeld(this, this.#block);
    }
  }

  // --- records in the module's memory, as the C ABI's structs lay them out

  function number(call, parameter, value, integer) {
    if (value === undefined) return 0;
    if (typeof value !== "number" && typeof value !== "bigint") {
      throw call.typeError(parameter, `${typeName(value)}, not a number`);
    }
    const n = Number(value);
    if (integer && !(Number.isInteger(n) && n >= -2147483648 && n <= 2147483647)) {
      throw new OutOfRangeError(`${call.operation}: ${parameter} is ${n}, not an int32`, "out_of_range",
        call.operation, parameter.split(/[.[]/)[0]);
    }
    return n;
  }
  function flag(call, parameter, value) {
    if (value === undefined) return 0;
    if (typeof value === "boolean") return value ? 1 : 0;
    if (value === 0 || value === 1) return value;
    throw call.typeError(parameter, `${typeName(value)}, not a boolean`);
  }
  // A list whose length stays as it was read: a typed array as a plain view
  // of its storage, anything else as an Array of its entries. A Proxy or a
  // getter that answered another length later could otherwise have a loop
  // write past the storage allocated for the first.
  function listOf(call, parameter, value) {
    if (value === undefined || value === null) return [];
    const kind = typedArrayKind(value);
    if (kind !== undefined) {
      const length = lengthOf.call(value);
      if (length === 0) return [];
      const view = new globalThis[kind](bufferOf.call(value), offsetOf.call(value), length);
      // A view of the module's memory is copied: the call's allocations may grow it under the view.
      return bufferOf.call(value) === core.HEAPU8.buffer ? view.slice() : view;
    }
    const length = typeof value === "string" ? undefined : value.length;
    if (typeof length !== "number") throw call.typeError(parameter, `${typeName(value)}, not an array`);
    if (!(Number.isSafeInteger(length) && length >= 0)) {
      throw call.typeError(parameter, `an array-like of length ${length}`);
    }
    if (length > MOST_ENTRIES) {
      throw new OutOfRangeError(`${call.operation}: ${parameter} holds ${length} entries, more than any list of ` +
        `the library's (${MOST_ENTRIES})`, "out_of_range", call.operation, parameter.split(/[.[]/)[0]);
    }
    return Array.prototype.slice.call(value, 0, length);
  }
  function fixedList(call, parameter, value, extent) {
    const list = listOf(call, parameter, value);
    if (list.length > extent) {
      throw new OutOfRangeError(`${call.operation}: ${parameter} holds ${list.length} entries, more than its ${extent}`,
        "out_of_range", call.operation, parameter.split(/[.[]/)[0]);
    }
    return list;
  }

  function writeRecord(call, name, value, at, parameter) {
    if (value === null || value === undefined) {
      throw new MissingArgumentError(`${call.operation}: ${parameter} is absent (${value})`, "missing_argument",
        call.operation, parameter.split(/[.[]/)[0]);
    }
    if (typeof value !== "object") throw call.typeError(parameter, `${typeName(value)}, not a ${name}`);
    for (const f of layouts[name].fields) {
      const where = `${parameter}.${f.name}`;
      const v = value[f.name];
      let view = call.view();
      const o = at + f.offset;
      switch (f.type) {
        case "int32": view.setInt32(o, number(call, where, v, true), true); break;
        case "float64": view.setFloat64(o, number(call, where, v, false), true); break;
        case "boolean": view.setUint8(o, flag(call, where, v)); break;
        case "int32s": case "int32_list": {
          const list = f.type === "int32s" ? fixedList(call, where, v, f.extent) : listOf(call, where, v);
          for (let i = 0; i < Math.min(list.length, f.extent); ++i) {
            view.setInt32(o + 4 * i, number(call, `${where}[${i}]`, list[i], true), true);
          }
          if (f.lengthOffset !== null) view.setUint32(at + f.lengthOffset, list.length, true);
          break;
        }
        case "booleans": {
          const list = fixedList(call, where, v, f.extent);
          for (let i = 0; i < list.length; ++i) view.setUint8(o + i, flag(call, `${where}[${i}]`, list[i]));
          break;
        }
        case "float64_list": {
          const list = listOf(call, where, v);
          if (f.extent !== null) {
            for (let i = 0; i < Math.min(list.length, f.extent); ++i) {
              view.setFloat64(o + 8 * i, number(call, `${where}[${i}]`, list[i], false), true);
            }
            if (f.lengthOffset !== null) view.setUint32(at + f.lengthOffset, list.length, true);
            break;
          }
          const values = call.alloc(8 * list.length, false);
          const heap = new Float64Array(core.HEAPU8.buffer, values, list.length);
          if (list instanceof Float64Array) {
            heap.set(list);
          } else {
            for (let i = 0; i < list.length; ++i) heap[i] = number(call, `${where}[${i}]`, list[i], false);
          }
          view = call.view();
          view.setUint32(o, values, true);
          view.setUint32(at + f.lengthOffset, list.length, true);
          break;
        }
        case "bytes": {
          const list = listOf(call, where, v);
          const bytes = call.alloc(list.length, false);
          for (let i = 0; i < list.length; ++i) {
            const b = list[i];
            if (!Number.isInteger(b) || b < 0 || b > 255) {
              throw call.typeError(`${where}[${i}]`, `${typeof b === "number" ? b : typeName(b)}, not a byte`);
            }
            core.HEAPU8[bytes + i] = b;
          }
          view = call.view();
          view.setUint32(o, bytes, true);
          view.setUint32(at + f.lengthOffset, list.length, true);
          break;
        }
        case "points": {
          const list = listOf(call, where, v);
          const values = call.alloc(8 * MAXDOF * list.length, false);
          const heap = new Float64Array(core.HEAPU8.buffer, values, MAXDOF * list.length);
          for (let p = 0; p < list.length; ++p) {
            const point = list[p];
            const pos = point?.posData;
            if (pos === undefined || pos === null || typeof pos.length !== "number") {
              throw call.typeError(`${where}[${p}].posData`, `${typeName(pos)}, not an array of ${MAXDOF} numbers`);
            }
            for (let a = 0; a < Math.min(MAXDOF, pos.length); ++a) {
              const x = pos[a];
              heap[p * MAXDOF + a] = typeof x === "number" ? x : number(call, `${where}[${p}].posData[${a}]`, x, false);
            }
          }
          view = call.view();
          view.setUint32(o, values, true);
          view.setUint32(at + f.lengthOffset, list.length, true);
          break;
        }
        default: throw new UnexpectedError(`${call.operation}: no marshalling for ${f.type}`, "unexpected",
          call.operation, "");
      }
    }
  }

  function writeRecords(call, name, list, parameter) {
    if (list === null || list === undefined) return [0, 0];
    const items = listOf(call, parameter, list);
    const size = layouts[name].size;
    const at = call.alloc(size * items.length);
    for (let i = 0; i < items.length; ++i) writeRecord(call, name, items[i], at + size * i, `${parameter}[${i}]`);
    return [at, items.length];
  }

  // A typed array's values as an Array of numbers.
  function numbers(values) {
    const out = new Array(values.length);
    for (let i = 0; i < values.length; ++i) out[i] = values[i];
    return out;
  }

  function readRecord(name, at) {
    const view = new DataView(core.HEAPU8.buffer);
    const heap = core.HEAPU8;
    const record = {};
    for (const f of layouts[name].fields) {
      const o = at + f.offset;
      const length = () => view.getUint32(at + f.lengthOffset, true);
      switch (f.type) {
        case "int32": record[f.name] = view.getInt32(o, true); break;
        case "float64": record[f.name] = view.getFloat64(o, true); break;
        case "boolean": record[f.name] = view.getUint8(o) !== 0; break;
        case "int32s": case "int32_list": {
          const n = f.lengthOffset !== null ? Math.min(length(), f.extent) : f.extent;
          record[f.name] = Array.from({ length: n }, (_, i) => view.getInt32(o + 4 * i, true));
          break;
        }
        case "booleans":
          record[f.name] = Array.from({ length: f.extent }, (_, i) => view.getUint8(o + i) !== 0);
          break;
        case "float64_list": {
          if (f.extent !== null) {
            const n = f.lengthOffset !== null ? Math.min(length(), f.extent) : f.extent;
            record[f.name] = Array.from({ length: n }, (_, i) => view.getFloat64(o + 8 * i, true));
          } else {
            record[f.name] = numbers(new Float64Array(heap.buffer, view.getUint32(o, true), length()));
          }
          break;
        }
        case "bytes": {
          const bytes = view.getUint32(o, true);
          record[f.name] = heap.slice(bytes, bytes + length());
          break;
        }
        case "points": {
          const values = new Float64Array(heap.buffer, view.getUint32(o, true), MAXDOF * length());
          const points = new Array(length());
          for (let p = 0, at = 0; p < points.length; ++p) {
            const posData = new Array(MAXDOF);
            for (let a = 0; a < MAXDOF; ++a, ++at) posData[a] = values[at];
            points[p] = { posData };
          }
          record[f.name] = points;
          break;
        }
        default: throw new UnexpectedError(`no marshalling for ${f.type}`, "unexpected", "", "");
      }
    }
    return record;
  }

  // A Get of a list: the list's records, read before the list is freed.
  function readList(call, name, get, items, free, image) {
    const out = call.alloc(POINTER);
    call.status(get(image[0], image[1], out));
    const list = call.view().getUint32(out, true);
    try {
      const first = call.alloc(POINTER);
      const count = call.alloc(POINTER);
      call.status(items(list, first, count));
      const view = call.view();
      const at = view.getUint32(first, true);
      const n = view.getUint32(count, true);
      const size = layouts[name].size;
      return Array.from({ length: n }, (_, i) => readRecord(name, at + size * i));
    } finally {
      free(list);
    }
  }

  // An image for the pictures: its name, its kind (told by its length) and its bytes.
  function pageImage(call, parameter, image, at = call.alloc(16)) {
    const given = image !== null && typeof image === "object" ? image.bytes : undefined;
    if (typedArrayKind(given) !== "Uint8Array") {
      throw call.typeError(parameter, `${typeName(image)}, not an image { name, bytes }`);
    }
    const code = imageSizes.indexOf(lengthOf.call(given));
    if (code < 0) {
      throw new OutOfRangeError(`${call.operation}: ${parameter} holds ${lengthOf.call(given)} bytes, the length of ` +
        "no kind of image", "out_of_range", call.operation, parameter.split(/[.[]/)[0]);
    }
    const name = new TextEncoder().encode(String(image.name ?? ""));
    const nameAt = call.alloc(name.length + 1);
    core.HEAPU8.set(name, nameAt);
    const [bytes, length] = call.image(parameter, given, false);
    const view = call.view();
    view.setUint32(at, nameAt, true);
    view.setInt32(at + 4, code, true);
    view.setUint32(at + 8, bytes, true);
    view.setUint32(at + 12, length, true);
    return at;
  }
  // The text that the pictures drew, or their failure as an OutOfRangeError.
  function drawn(call, draw) {
    const textAt = call.alloc(POINTER);
    const lengthAt = call.alloc(POINTER);
    const status = draw(textAt, lengthAt);
    const view = call.view();
    const text = view.getUint32(textAt, true);
    if (text === 0) {
      throw new OutOfMemoryError(`${call.operation}: the module cannot allocate the picture`, "out_of_memory",
        call.operation, "");
    }
    call.blocks.push(text);
    const out = new TextDecoder().decode(core.HEAPU8.subarray(text, text + view.getUint32(lengthAt, true)));
    if (status !== 0) throw new OutOfRangeError(out, "out_of_range", call.operation, "image");
    return out;
  }

  function count(call, parameter, value) {
    return number(call, parameter, value, true);
  }

  function tableUpdate(operation, name, update) {
    return (image, recordCount, recordList) => run(operation, (call) => {
      const img = call.image("VornUserConfig", image, true);
      const n = count(call, name === "ZelkTrajectoryData" ? "trajectoryCount" : "camCount", recordCount);
      const [at, length] = writeRecords(call, name, recordList,
        name === "ZelkTrajectoryData" ? "trajectoryData" : "camData");
      call.status(update(img[0], img[1], n, at, length));
      return 0;
    });
  }
  function tableGet(operation, name, get, items, free) {
    return (image) => run(operation, (call) =>
      readList(call, name, get, items, free, call.image("VornUserConfig", image, false)));
  }

  const api = {
    constants,
    imageKinds,
    records,

    /** The library's version, major * 10000 + minor * 100 + patch. */
    version: () => core._zelk_version(),

    /** The kind of image that bytes of exactly this length hold, or null. */
    detectKind(bytes) {
      const length = typeof bytes === "number" ? bytes : bytes?.length;
      const code = imageSizes.indexOf(length);
      return code < 0 ? null : imageKinds[code].kind;
    },
    /** The bytes of an image of a kind. */
    imageSize(kind) {
      const code = imageKinds.findIndex((k) => k.kind === kind);
      if (code < 0) {
        throw new OutOfRangeError(`imageSize: kind ${JSON.stringify(String(kind))} is no kind of image`,
          "out_of_range", "imageSize", "kind");
      }
      return imageSizes[code];
    },
    /**
     * An image of a kind held in the module's own memory, zeroed or a copy of `bytes`: every
     * operation takes its `bytes` with no copy. Freed by free(), or once it is collected.
     */
    allocImage(kind, bytes) {
      const operation = "allocImage";
      const length = imageSizes[imageKinds.findIndex((k) => k.kind === kind)];
      if (length === undefined) {
        throw new OutOfRangeError(`${operation}: kind ${JSON.stringify(String(kind))} is no kind of image`,
          "out_of_range", operation, "kind");
      }
      const from = bytes === undefined || bytes === null ? null : bytes;
      if (from !== null && typedArrayKind(from) !== "Uint8Array") {
        throw new ArgumentTypeError(`${operation}: bytes is ${typeName(from)}, not a Uint8Array`, "argument_type",
          operation, "bytes");
      }
      if (from !== null && lengthOf.call(from) !== length) {
        throw new OutOfRangeError(`${operation}: bytes holds ${lengthOf.call(from)} bytes, not the ${length} of ` +
          `an image of kind ${kind}`, "out_of_range", operation, "bytes");
      }
      const block = holdBlock(operation, length, `a held ${kind} image`);
      if (from === null) {
        core.HEAPU8.fill(0, block.at, block.at + length);
      } else if (bufferOf.call(from) === core.HEAPU8.buffer) {
        core.HEAPU8.copyWithin(block.at, offsetOf.call(from), offsetOf.call(from) + length);
      } else {
        core.HEAPU8.set(from, block.at);
      }
      return new HeldImage(kind, block);
    },
    /**
     * One trajectory's MAXDOF axes of `pointCount` values held in the module's own memory, for the
     * array path with no copy. Freed by free(), or once it is collected.
     */
    allocAxes(pointCount) {
      const operation = "allocAxes";
      const most = constants.MAXTRAJLEN * constants.MAXTRAJBUF;
      if (typeof pointCount !== "number") {
        throw new ArgumentTypeError(`${operation}: pointCount is ${typeName(pointCount)}, not a number`,
          "argument_type", operation, "pointCount");
      }
      if (!(Number.isInteger(pointCount) && pointCount >= 0 && pointCount <= most)) {
        throw new OutOfRangeError(`${operation}: pointCount is ${pointCount}, not a count from 0 to the pool's ` +
          `${most} values`, "out_of_range", operation, "pointCount");
      }
      const block = holdBlock(operation, 8 * MAXDOF * pointCount, "held axes");
      core.HEAPU8.fill(0, block.at, block.at + 8 * MAXDOF * pointCount);
      return new HeldAxes(pointCount, block);
    },

    /** Where a field of an image lies, by the catalogue's name: "glidon_init_x[3]". */
    findField(kind, name) {
      return run("findField", (call) => {
        const code = imageKinds.findIndex((k) => k.kind === kind);
        if (typeof name !== "string") throw call.typeError("name", `${typeName(name)}, not a string`);
        const text = new TextEncoder().encode(name);
        const at = call.alloc(text.length + 1);
        core.HEAPU8.set(text, at);
        const field = call.alloc(16);
        call.status(core._zelk_find_field(code, at, field));
        const view = call.view();
        return {
          offset: view.getUint32(field, true),
          size: view.getUint32(field + 4, true),
          type: ["int32", "float32", "float64", "bytes"][view.getInt32(field + 8, true)],
          interpreted: view.getInt32(field + 12, true) !== 0,
        };
      });
    },

    updateSystemSettings: (image, sysSettings) => run("updateSystemSettings", (call) => {
      const img = call.image("VornUserConfig", image, true);
      const rec = call.alloc(layouts.ZelkSysConfig.size);
      writeRecord(call, "ZelkSysConfig", sysSettings, rec, "sysSettings");
      call.status(core._zelk_update_system_settings(img[0], img[1], rec));
      return 0;
    }),
    getSystemSettings: (image) => run("getSystemSettings", (call) => {
      const img = call.image("VornUserConfig", image, false);
      const rec = call.alloc(layouts.ZelkSysConfig.size);
      call.status(core._zelk_get_system_settings(img[0], img[1], rec));
      return readRecord("ZelkSysConfig", rec);
    }),
    updateGlidonSettings: (image, glidonSettings) => run("updateGlidonSettings", (call) => {
      const img = call.image("VornUserConfig", image, true);
      const rec = call.alloc(layouts.ZelkGlidonConfig.size);
      writeRecord(call, "ZelkGlidonConfig", glidonSettings, rec, "glidonSettings");
      call.status(core._zelk_update_glidon_settings(img[0], img[1], rec));
      return 0;
    }),
    getGlidonSettings: (image, factory) => run("getGlidonSettings", (call) => {
      const img = call.image("VornUserConfig", image, false);
      const fac = call.image("VornFaConfig", factory, false);
      const rec = call.alloc(layouts.ZelkGlidonConfig.size);
      call.status(core._zelk_get_glidon_settings(img[0], img[1], fac[0], fac[1], rec));
      return readRecord("ZelkGlidonConfig", rec);
    }),
    getExtVars: (image, factory) => run("getExtVars", (call) => {
      const img = call.image("VornUserConfig", image, false);
      const fac = call.image("VornFaConfig", factory, false);
      const rec = call.alloc(layouts.ZelkExtVars.size);
      call.status(core._zelk_get_ext_vars(img[0], img[1], fac[0], fac[1], rec));
      return readRecord("ZelkExtVars", rec);
    }),
    updateTavelLayout: (image, basicInfo, layoutInfo, tavelLinkInfo) => run("updateTavelLayout", (call) => {
      const img = call.image("VornUserConfig", image, true);
      const base = call.alloc(layouts.ZelkTavelLayoutBase.size);
      writeRecord(call, "ZelkTavelLayoutBase", basicInfo, base, "basicInfo");
      const [tiles, tileCount] = writeRecords(call, "ZelkTavelGridPosition", layoutInfo, "layoutInfo");
      const [links, linkCount] = writeRecords(call, "ZelkTavelLinkParams", tavelLinkInfo, "tavelLinkInfo");
      call.status(core._zelk_update_tavel_layout(img[0], img[1], base, tiles, tileCount, links, linkCount));
      return 0;
    }),
    getTavelLayout: (image) => run("getTavelLayout", (call) => {
      const img = call.image("VornUserConfig", image, false);
      const base = call.alloc(layouts.ZelkTavelLayoutBase.size);
      const size = layouts.ZelkTavelGridPosition.size;
      const tiles = call.alloc(size * constants.MAXTILE);
      const length = call.alloc(POINTER);
      call.status(core._zelk_get_tavel_layout(img[0], img[1], base, tiles, constants.MAXTILE, length));
      const n = call.view().getUint32(length, true);
      return {
        basicInfo: readRecord("ZelkTavelLayoutBase", base),
        layoutInfo: Array.from({ length: n }, (_, i) => readRecord("ZelkTavelGridPosition", tiles + size * i)),
      };
    }),
    finalizeUserSettings: (image, tavelSize) => run("finalizeUserSettings", (call) => {
      const img = call.image("VornUserConfig", image, true);
      call.status(core._zelk_finalize_user_settings(img[0], img[1], number(call, "tavelSize", tavelSize, false)));
      return 0;
    }),
    updateFeedbackSettings: (image, feedbackAry) => run("updateFeedbackSettings", (call) => {
      const img = call.image("VornUserConfig", image, true);
      let at = 0;
      let n = 0;
      if (feedbackAry !== null && feedbackAry !== undefined) {
        const list = listOf(call, "feedbackAry", feedbackAry);
        n = list.length;
        // Past the limit the library refuses the length before it reads a code:
        // only the codes it can use are copied.
        const used = Math.min(n, constants.MAXERRCODEBATCH);
        at = call.alloc(4 * used);
        const view = call.view();
        for (let i = 0; i < used; ++i) view.setInt32(at + 4 * i, number(call, `feedbackAry[${i}]`, list[i], true), true);
      }
      call.status(core._zelk_update_feedback_settings(img[0], img[1], at, n));
      return 0;
    }),
    getFeedbackSettings: (image) => run("getFeedbackSettings", (call) => {
      const img = call.image("VornUserConfig", image, false);
      const codes = call.alloc(4 * constants.MAXERRCODEBATCH);
      const length = call.alloc(POINTER);
      call.status(core._zelk_get_feedback_settings(img[0], img[1], codes, constants.MAXERRCODEBATCH, length));
      const view = call.view();
      return Array.from({ length: view.getUint32(length, true) }, (_, i) => view.getInt32(codes + 4 * i, true));
    }),

    updateTrajectorySettings: tableUpdate("updateTrajectorySettings", "ZelkTrajectoryData",
      (...a) => core._zelk_update_trajectory_settings(...a)),
    updateTrajectorySettingsV113: tableUpdate("updateTrajectorySettingsV113", "ZelkTrajectoryData",
      (...a) => core._zelk_update_trajectory_settings_v113(...a)),
    getTrajectorySettings: tableGet("getTrajectorySettings", "ZelkTrajectoryData",
      (...a) => core._zelk_get_trajectory_settings(...a), (...a) => core._zelk_trajectory_list_items(...a),
      (l) => core._zelk_trajectory_list_free(l)),
    getTrajectorySettingsV113: tableGet("getTrajectorySettingsV113", "ZelkTrajectoryData",
      (...a) => core._zelk_get_trajectory_settings_v113(...a), (...a) => core._zelk_trajectory_list_items(...a),
      (l) => core._zelk_trajectory_list_free(l)),
    updateCamSettings: tableUpdate("updateCamSettings", "ZelkCamData",
      (...a) => core._zelk_update_cam_settings(...a)),
    updateCamSettingsV113: tableUpdate("updateCamSettingsV113", "ZelkCamData",
      (...a) => core._zelk_update_cam_settings_v113(...a)),
    getCamSettings: tableGet("getCamSettings", "ZelkCamData",
      (...a) => core._zelk_get_cam_settings(...a), (...a) => core._zelk_cam_list_items(...a),
      (l) => core._zelk_cam_list_free(l)),
    getCamSettingsV113: tableGet("getCamSettingsV113", "ZelkCamData",
      (...a) => core._zelk_get_cam_settings_v113(...a), (...a) => core._zelk_cam_list_items(...a),
      (l) => core._zelk_cam_list_free(l)),

    // The array path: one trajectory as one Float64Array per axis; a held
    // axis (allocAxes) is read where it lies.
    updateTrajectoryAxes: (image, trajectory, axisValues, pointCount) => run("updateTrajectoryAxes", (call) => {
      const img = call.image("VornUserConfig", image, true);
      const rec = call.alloc(layouts.ZelkTrajectoryData.size);
      // Each field read once: the active axes are those that the record stores.
      const fields = trajectory === null || typeof trajectory !== "object" ? null : { ...trajectory };
      const record = fields === null ? trajectory
        : { ...fields, activeAxis: listOf(call, "trajectory.activeAxis", fields.activeAxis), trajPoints: [] };
      writeRecord(call, "ZelkTrajectoryData", record, rec, "trajectory");
      const points = count(call, "pointCount", pointCount === undefined ? 0 : pointCount);
      let axes = 0;
      if (axisValues !== null && axisValues !== undefined) {
        const list = listOf(call, "axisValues", axisValues);
        axes = call.alloc(POINTER * MAXDOF);
        // The library checks the count and the arrays before it reads a value; an
        // array shorter than the count is passed as absent, which it refuses.
        const active = record.activeAxis;
        const stored = points >= 0 && points <= constants.MAXTRAJLEN * constants.MAXTRAJBUF ? points : 0;
        for (let a = 0; a < MAXDOF; ++a) {
          const values = list[a];
          if (values === null || values === undefined || !active[a]) continue;
          if (typedArrayKind(values) !== "Float64Array") {
            throw call.typeError(`axisValues[${a}]`, `${typeName(values)}, not a Float64Array`);
          }
          const held = heldView(call, `axisValues[${a}]`, values);
          if (lengthOf.call(values) < stored) {
            throw new OutOfRangeError(`${call.operation}: axisValues[${a}] holds ${lengthOf.call(values)} values, ` +
              `fewer than pointCount ${points}`, "out_of_range", call.operation, "axisValues");
          }
          const at = held !== null ? held.at : call.axisCopy(values, stored);
          call.view().setUint32(axes + POINTER * a, at, true);
        }
      }
      call.status(core._zelk_update_trajectory_axes(img[0], img[1], rec, axes, points < 0 ? 0xffffffff : points));
      return 0;
    }),
    // `into`: the caller's arrays to fill (a null one skips its axis), in place
    // of new ones; a held axis is written where it lies, and answered by its
    // view as it is after the call.
    getTrajectoryAxes: (image, trajectory, into = null) => run("getTrajectoryAxes", (call) => {
      const img = call.image("VornUserConfig", image, false);
      const index = count(call, "trajectory", trajectory);
      const axes = call.alloc(POINTER * MAXDOF);
      const length = call.alloc(POINTER);
      call.status(core._zelk_get_trajectory_axes(img[0], img[1], index, axes, 0, length));
      const n = call.view().getUint32(length, true);
      const given = into === null || into === undefined ? null : listOf(call, "into", into);
      const out = [];
      for (let a = 0; a < MAXDOF; ++a) {
        const target = given === null ? new Float64Array(n) : given[a] ?? null;
        if (target === null) {
          out.push(null);
          continue;
        }
        const parameter = `into[${a}]`;
        if (typedArrayKind(target) !== "Float64Array") {
          throw call.typeError(parameter, `${typeName(target)}, not a Float64Array`);
        }
        const held = heldView(call, parameter, target);
        if (lengthOf.call(target) < n) {
          throw new OutOfRangeError(`${call.operation}: ${parameter} holds ${lengthOf.call(target)} values, fewer ` +
            `than the trajectory's ${n} points`, "out_of_range", call.operation, "into");
        }
        if (held === null && unheldModuleMemory(target) !== null) {
          throw call.typeError(parameter, "a view of a module's memory that is no held axis");
        }
        const at = held !== null ? held.at : call.alloc(8 * n, false);
        out.push(held !== null ? held : [target, at]);
        call.view().setUint32(axes + POINTER * a, at, true);
      }
      call.status(core._zelk_get_trajectory_axes(img[0], img[1], index, axes, n, length));
      return out.map((o) => {
        if (o === null) return null;
        if (!Array.isArray(o)) return o.current();
        const [target, at] = o;
        Float64Array.prototype.set.call(target, new Float64Array(core.HEAPU8.buffer, at, n));
        return target;
      });
    }),

    /** The findings of every rule on the images given; no byte of them is written. */
    checkConfiguration: (images = {}) => run("checkConfiguration", (call) => {
      if (images === null || typeof images !== "object") {
        throw call.typeError("images", `${typeName(images)}, not an object of images`);
      }
      const given = ["user", "factory", "trajectory", "cam", "v113"].map((k) => call.image(k, images[k], false));
      const out = call.alloc(POINTER);
      call.status(core._zelk_check_configuration(...given.flat(), out));
      const list = call.view().getUint32(out, true);
      try {
        const first = call.alloc(POINTER);
        const n = call.alloc(POINTER);
        call.status(core._zelk_check_list_items(list, first, n));
        let view = call.view();
        const at = view.getUint32(first, true);
        const findingCount = view.getUint32(n, true);
        const findings = [];
        for (let i = 0; i < findingCount; ++i) {
          view = call.view();
          const f = at + 32 * i;
          const relatedAt = call.alloc(POINTER);
          call.status(core._zelk_check_list_related(list, i, relatedAt, n));
          view = call.view();
          const related = new Int32Array(core.HEAPU8.buffer, view.getUint32(relatedAt, true), view.getUint32(n, true));
          const entry = view.getInt32(f + 16, true);
          findings.push({
            rule: core.UTF8ToString(view.getUint32(f, true)),
            severity: severities[view.getInt32(f + 4, true)],
            image: imageKinds[view.getInt32(f + 8, true)].kind,
            field: core.UTF8ToString(view.getUint32(f + 12, true)),
            entry: entry < 0 ? null : entry,
            id: view.getInt32(f + 20, true) !== 0 ? view.getInt32(f + 24, true) : null,
            message: core.UTF8ToString(view.getUint32(f + 28, true)),
            related: Array.from(related),
          });
        }
        call.status(core._zelk_check_list_skipped(list, first, n));
        view = call.view();
        const skippedAt = view.getUint32(first, true);
        const skipped = Array.from({ length: view.getUint32(n, true) }, (_, i) => ({
          rule: core.UTF8ToString(view.getUint32(skippedAt + 12 * i, true)),
          image: imageKinds[view.getInt32(skippedAt + 12 * i + 4, true)].kind,
          reason: core.UTF8ToString(view.getUint32(skippedAt + 12 * i + 8, true)),
        }));
        return { findings, skipped };
      } finally {
        core._zelk_check_list_free(list);
      }
    }),

    /**
     * The page of `zelk report` for the images given ({ name, bytes }, each of a kind told by its
     * length), the floor map drawn with the factory image's sizes when one is given.
     */
    reportPage: (images, factory = null) => run("reportPage", (call) => {
      const list = listOf(call, "images", images);
      const at = call.alloc(16 * list.length);
      list.forEach((image, i) => pageImage(call, `images[${i}]`, image, at + 16 * i));
      return drawn(call, (text, length) => core._zelk_web_report_page(at, list.length,
        factory ? pageImage(call, "factory", factory) : 0, text, length));
    }),
    /**
     * The picture of `zelk plot` as SVG: a user image's floor, or entry `entry` of a motion table
     * (`table` "trajectory" or "cam" for a v1.13 image).
     */
    plotPicture: (image, { entry = null, table = "", factory = null } = {}) => run("plotPicture", (call) => {
      const at = pageImage(call, "image", image);
      const tableText = new TextEncoder().encode(String(table));
      const tableAt = call.alloc(tableText.length + 1);
      core.HEAPU8.set(tableText, tableAt);
      const chosen = entry === null ? -1 : count(call, "entry", entry);
      return drawn(call, (text, length) => core._zelk_web_plot_picture(at, chosen, tableAt,
        factory ? pageImage(call, "factory", factory) : 0, text, length));
    }),

    /**
     * The fields whose bytes differ between two images of one kind, in the catalogue's order, as
     * `zelk diff` compares them: { fields: [{ name, a, b }] (the first `most`), count }.
     */
    differences: (a, b, most = 1000) => run("differences", (call) => {
      const kind = api.detectKind(a);
      if (kind === null || b?.length !== a.length) {
        throw new OutOfRangeError(`differences: the images hold ${a?.length} and ${b?.length} bytes, not two of one kind`,
          "out_of_range", "differences", "b");
      }
      const [first] = call.image("a", a, false);
      const [second] = call.image("b", b, false);
      const text = drawn(call, (out, length) => core._zelk_web_differences(imageKinds.findIndex((k) => k.kind === kind),
        first, second, a.length, count(call, "most", most), out, length));
      const lines = text.split("\n");
      const total = Number(lines.pop());
      return { fields: lines.map((line) => {
        const [name, va, vb] = line.split("\t");
        return { name, a: va, b: vb };
      }), count: total };
    }),

    /** Bytes from an image (a description) as the library's messages and the report show them, escaped. */
    shownText: (bytes) => run("shownText", (call) => {
      const [at, length] = call.image("bytes", bytes, false);
      return drawn(call, (text, textLength) => core._zelk_web_shown_text(at, length, text, textLength));
    }),

    /** Loads a native library by path, as the other layers do; in a browser there is none to load. */
    initializeLibrary: (path) => run("initializeLibrary", (call) => {
      if (path === null || path === undefined) return call.status(core._zelk_initialize_library(0, 0));
      if (typeof path !== "string") throw call.typeError("path", `${typeName(path)}, not a string`);
      const at = call.alloc(2 * path.length);
      for (let i = 0; i < path.length; ++i) call.view().setUint16(at + 2 * i, path.charCodeAt(i), true);
      call.status(core._zelk_initialize_library(at, path.length));
      return undefined;
    }),
  };
  return Object.freeze(api);
}

// The C structs' layouts, from the library's own zelk_record_layout: each
// declared field's offset, and the offset of a sequence's length member, which
// follows the field (aligned to a size_t).
function recordLayouts(core) {
  const layouts = {};
  const name = core._malloc(64);
  const size = core._malloc(POINTER);
  const member = core._malloc(3 * POINTER);
  try {
    for (const [recordName, record] of Object.entries(records)) {
      const text = new TextEncoder().encode(recordName);
      core.HEAPU8.set(text, name);
      core.HEAPU8[name + text.length] = 0;
      const fields = record.fields.map((f, index) => {
        if (core._zelk_record_layout(name, index, size, member) !== 0) {
          throw new Error(`load: the module does not know ${recordName}.${f.name}`);
        }
        const view = new DataView(core.HEAPU8.buffer);
        const offset = view.getUint32(member + POINTER, true);
        const bytes = view.getUint32(member + 2 * POINTER, true);
        const readByUpdate = ["both", "float32", "per_mille", "update_only", "truncated"].includes(f.transfer);
        const pointer = (f.type === "float64_list" && f.extent === null) || f.type === "bytes" || f.type === "points";
        const lengthMember = pointer || ((f.type === "int32_list" || f.type === "float64_list") && readByUpdate);
        return {
          name: f.name,
          type: f.type,
          extent: f.extent === null ? null : (constants[f.extent] ?? extents[f.extent]),
          offset,
          lengthOffset: lengthMember ? Math.ceil((offset + bytes) / POINTER) * POINTER : null,
        };
      });
      layouts[recordName] = { size: new DataView(core.HEAPU8.buffer).getUint32(size, true), fields };
    }
  } finally {
    core._free(name);
    core._free(size);
    core._free(member);
  }
  return layouts;
}
