// shxtext for JavaScript: SHX stroke fonts read and drawn by the C library,
// compiled to WebAssembly. The same module runs in browsers and in node.
//
//   import createShxtext from "shxtext";
//   const shx = await createShxtext();
//   const font = shx.openFont(bytes);             // throws ShxError
//   font.strokes("Hallo", { height: 2.5 });        // Array<Float64Array> x0,y0,x1,y1,...
//   font.close();
import createShxtextCore from "./shxtext-core.mjs";

// A font that cannot be read, a text or style the library refuses, or a font
// used after close(). `code` is the library's error code, `reason` its name.
export class ShxError extends Error {
  constructor(message, code = 10) {
    super(message);
    this.name = "ShxError";
    this.code = code;
    this.reason = ERROR_REASONS[code] ?? "argument";
  }
}

const ERROR_REASONS = {
  1: "null-argument", 2: "not-found", 3: "read", 4: "format", 5: "pair",
  6: "utf8", 7: "style", 8: "codepage", 9: "memory", 10: "argument",
};
const KINDS = ["shapes", "unifont", "bigfont"];
const HALIGN = { left: 0, center: 1, right: 2 };
const VALIGN = { baseline: 0, bottom: 1, middle: 2, top: 3 };
const PARTS = { primary: 0, bigfont: 1 };
const ERROR_SIZE = 4 + 256;

const inNode = typeof process === "object" && typeof process.versions?.node === "string" &&
  typeof window === "undefined";

// The wasm's bytes from the file beside this module. Emscripten's own way
// in node needs require and __dirname, which an ES module does not have.
async function readWasmInNode(url) {
  const fsName = "node:fs/promises";
  const { readFile } = await import(fsName);
  return readFile(url);
}

// Loads the module. options.wasmUrl: where shxtext.wasm is (beside this file
// by default); options.wasmBinary: its bytes, if the caller has them.
export default async function createShxtext(options = {}) {
  const wasmUrl = new URL(options.wasmUrl ?? "shxtext.wasm", import.meta.url);
  const settings = { locateFile: () => wasmUrl.href };
  if (options.wasmBinary) settings.wasmBinary = options.wasmBinary;
  else if (inNode) settings.wasmBinary = await readWasmInNode(wasmUrl);
  return new Shxtext(await createShxtextCore(settings));
}

// One loaded module: opens fonts. Keeps a little memory of its own (the
// error record, the text's bytes, the stroke buffer) for all its fonts.
class Shxtext {
  #core;
  #scratch;

  constructor(core) {
    this.#core = core;
    this.#scratch = new Scratch(core);
    this.version = readString(core, core._shx_version_string());
  }

  // A font from a file's bytes (Uint8Array, ArrayBuffer or a typed array);
  // with bigfontBytes, the pair "primary,bigfont".
  openFont(bytes, bigfontBytes) {
    const core = this.#core;
    const data = asBytes(bytes, "the font");
    const bigfont = bigfontBytes == null ? null : asBytes(bigfontBytes, "the bigfont");
    const dataPointer = copyIn(core, data);
    const bigfontPointer = bigfont ? copyIn(core, bigfont) : 0;
    const error = this.#scratch.error;
    try {
      const handle = core._shx_font_open_memory(dataPointer, data.length, bigfontPointer,
                                                bigfont ? bigfont.length : 0, error);
      if (handle === 0) throw errorAt(core, error);
      return new Font(core, this.#scratch, handle);
    } finally {
      core._free(dataPointer);
      if (bigfontPointer) core._free(bigfontPointer);
    }
  }

  // Bytes of the wasm's memory; for tests that check nothing leaks.
  get memoryBytes() {
    return this.#core.HEAPU8.length;
  }
}

// Closes fonts that were dropped without close().
const unclosed = new FinalizationRegistry(({ core, handle }) => core._shx_font_close(handle));

class Font {
  #core;
  #scratch;
  #handle;
  #token = {};

  constructor(core, scratch, handle) {
    this.#core = core;
    this.#scratch = scratch;
    this.#handle = handle;
    unclosed.register(this, { core, handle }, this.#token);
    const pair = core._shx_font_is_pair(handle) === 1;
    this.info = this.#info(PARTS.primary);
    if (pair) this.info.bigfont = this.#info(PARTS.bigfont);
    Object.freeze(this.info);
  }

  // The character codes the font defines, ascending; "bigfont" for a pair's
  // bigfont (a double-byte code is 256 * lead + trail).
  codes(part = "primary") {
    const core = this.#core;
    const which = partNumber(part);
    const error = this.#scratch.error;
    const count = core._shx_font_codes(this.#live(), which, 0, 0, error);
    if (count < 0) throw errorAt(core, error);
    const pointer = core._malloc(Math.max(4, count * 4));
    try {
      core._shx_font_codes(this.#handle, which, pointer, count, error);
      return core.HEAPU32.slice(pointer >>> 2, (pointer >>> 2) + count);
    } finally {
      core._free(pointer);
    }
  }

  // The Unicode character each code stands for in the font's code page (0
  // where it has none): the text that draws that character.
  characters(part = "primary", codes = this.codes(part)) {
    const core = this.#core;
    this.#live();
    const info = partNumber(part) === PARTS.bigfont ? this.info.bigfont : this.info;
    const codepage = info.kind === "unifont" ? "" : info.codepage;
    const page = this.#scratch.text(codepage);
    const bytes = Math.max(4, codes.length * 4);
    const codesPointer = core._malloc(bytes);
    const charactersPointer = core._malloc(bytes);
    try {
      core.HEAPU32.set(codes, codesPointer >>> 2);
      core._shxweb_code_characters(page, codesPointer, codes.length, charactersPointer);
      return core.HEAPU32.slice(charactersPointer >>> 2, (charactersPointer >>> 2) + codes.length);
    } finally {
      core._free(codesPointer);
      core._free(charactersPointer);
    }
  }

  // The text's strokes, arcs flattened within style.tolerance (drawing
  // units; 0 or absent: a thousandth of the height): one Float64Array
  // x0,y0,x1,y1,... per stroke, y upward, the text's origin at (0, 0).
  strokes(text, style = {}) {
    return this.#draw(text, style, 0);
  }

  // The same strokes with their arcs kept: x,y,bulge per vertex (bulge
  // tan(sweep/4) of the arc that ends there, 0 for a line), where the style
  // keeps circles circles; otherwise flattened, every bulge 0.
  arcs(text, style = {}) {
    return this.#draw(text, style, 1);
  }

  // What the text takes without drawing it: the box of its ink (rotated),
  // the longest line's advance, its lines and the characters the font lacks.
  measure(text, style = {}) {
    const core = this.#core;
    const s = styleNumbers(style);
    const scratch = this.#scratch;
    const result = core._shxweb_measure(this.#live(), scratch.text(text), s.height, s.widthFactor, s.oblique,
                                        s.rotation, s.halign, s.valign, s.lineSpacing, s.controlCodes,
                                        scratch.numbers, scratch.error);
    if (result < 0) throw errorAt(core, scratch.error);
    const n = core.HEAPF64.subarray(scratch.numbers >>> 3, (scratch.numbers >>> 3) + 8);
    return { minX: n[0], minY: n[1], maxX: n[2], maxY: n[3], empty: n[4] !== 0, advance: n[5],
             lines: n[6], missing: n[7] };
  }

  // Frees the font's memory. Calling it again does nothing; any other use
  // afterwards throws.
  close() {
    if (this.#handle === 0) return;
    unclosed.unregister(this.#token);
    this.#core._shx_font_close(this.#handle);
    this.#handle = 0;
  }

  #live() {
    if (this.#handle === 0) throw new ShxError("the font is closed", 10);
    return this.#handle;
  }

  #info(part) {
    const core = this.#core;
    const scratch = this.#scratch;
    if (core._shxweb_info(this.#handle, part, scratch.numbers, scratch.strings, scratch.error) !== 0) {
      throw errorAt(core, scratch.error);
    }
    const n = core.HEAPF64.subarray(scratch.numbers >>> 3, (scratch.numbers >>> 3) + 5);
    const strings = core.HEAPU32.subarray(scratch.strings >>> 2, (scratch.strings >>> 2) + 2);
    return {
      kind: KINDS[n[0]] ?? String(n[0]),
      height: n[1],
      heightMeasured: n[2] !== 0,
      below: n[3],
      codepage: readString(core, strings[0]),
      characters: n[4],
      description: readString(core, strings[1]),
    };
  }

  #draw(text, style, arcs) {
    const core = this.#core;
    const s = styleNumbers(style);
    const scratch = this.#scratch;
    const buffer = scratch.buffer;
    const result = core._shxweb_draw(this.#live(), scratch.text(text), arcs, s.height, s.widthFactor, s.oblique,
                                     s.rotation, s.halign, s.valign, s.lineSpacing, s.controlCodes, s.tolerance,
                                     buffer, scratch.error);
    if (result < 0) throw errorAt(core, scratch.error);
    const strokes = core._shxweb_buffer_strokes(buffer);
    const countsAt = core._shxweb_buffer_counts(buffer) >>> 2;
    const valuesAt = core._shxweb_buffer_values(buffer) >>> 3;
    // One copy out of the module's memory; each stroke a view of it.
    const values = core.HEAPF64.slice(valuesAt, valuesAt + core._shxweb_buffer_size(buffer)).buffer;
    const counts = core.HEAPU32;
    const out = new Array(strokes);
    for (let i = 0, start = 0; i < strokes; ++i) {
      const count = counts[countsAt + i];
      out[i] = new Float64Array(values, start * 8, count);
      start += count;
    }
    return out;
  }
}

// Memory the module keeps for the calls of all its fonts.
class Scratch {
  constructor(core) {
    this.core = core;
    this.error = core._malloc(ERROR_SIZE);
    this.numbers = core._malloc(8 * 8);
    this.strings = core._malloc(2 * 4);
    this.buffer = core._shxweb_buffer_new();
    this.textPointer = 0;
    this.textCapacity = 0;
    this.encoder = new TextEncoder();
    if (!this.error || !this.numbers || !this.strings || !this.buffer) throw new ShxError("out of memory", 9);
  }

  // The text as NUL-terminated UTF-8 in the module's memory (valid until the
  // next call).
  text(text) {
    if (typeof text !== "string") throw new ShxError("the text must be a string", 10);
    if (text.includes("\0")) throw new ShxError("the text holds a NUL character", 6);
    const core = this.core;
    const needed = text.length * 3 + 1;
    if (needed > this.textCapacity) {
      core._free(this.textPointer);
      this.textCapacity = Math.max(needed, 2 * this.textCapacity, 256);
      this.textPointer = core._malloc(this.textCapacity);
      if (!this.textPointer) {
        this.textCapacity = 0;
        throw new ShxError("out of memory", 9);
      }
    }
    const { written } = this.encoder.encodeInto(text,
      core.HEAPU8.subarray(this.textPointer, this.textPointer + this.textCapacity - 1));
    core.HEAPU8[this.textPointer + written] = 0;
    return this.textPointer;
  }
}

function styleNumbers(style) {
  if (style === null || typeof style !== "object") throw new ShxError("the style must be an object", 7);
  const halign = HALIGN[style.halign ?? "left"];
  const valign = VALIGN[style.valign ?? "baseline"];
  if (halign === undefined) throw new ShxError(`halign must be left, center or right, not ${style.halign}`, 7);
  if (valign === undefined) {
    throw new ShxError(`valign must be baseline, bottom, middle or top, not ${style.valign}`, 7);
  }
  return {
    height: number(style.height, 1, "height"),
    widthFactor: number(style.widthFactor, 1, "widthFactor"),
    oblique: number(style.oblique, 0, "oblique"),
    rotation: number(style.rotation, 0, "rotation"),
    halign,
    valign,
    lineSpacing: number(style.lineSpacing, 1, "lineSpacing"),
    controlCodes: style.controlCodes === false ? 0 : 1,
    tolerance: number(style.tolerance, 0, "tolerance"),
  };
}

function number(value, fallback, name) {
  if (value === undefined || value === null) return fallback;
  if (typeof value !== "number") throw new ShxError(`${name} must be a number`, 7);
  return value;
}

function partNumber(part) {
  const which = PARTS[part];
  if (which === undefined) throw new ShxError(`part must be primary or bigfont, not ${part}`, 10);
  return which;
}

function asBytes(bytes, what) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new ShxError(`${what} must be bytes (a Uint8Array or an ArrayBuffer)`, 1);
}

function copyIn(core, bytes) {
  const pointer = core._malloc(Math.max(1, bytes.length));
  if (!pointer) throw new ShxError("out of memory", 9);
  core.HEAPU8.set(bytes, pointer);
  return pointer;
}

const decoder = new TextDecoder();

function readString(core, pointer) {
  if (!pointer) return "";
  const heap = core.HEAPU8;
  let end = pointer;
  while (heap[end] !== 0) ++end;
  return decoder.decode(heap.subarray(pointer, end));
}

function errorAt(core, pointer) {
  const code = core.HEAP32[pointer >>> 2];
  const message = readString(core, pointer + 4);
  return new ShxError(message || "unknown error", code);
}
