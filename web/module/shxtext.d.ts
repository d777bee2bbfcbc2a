// Declarations of shxtext.mjs: SHX stroke fonts read and drawn in WebAssembly.

/** A font that cannot be read, a text or style that is refused, or a font used after close(). */
export class ShxError extends Error {
  /** The library's error code: 1 null argument, 2 not found, 3 read, 4 format, 5 pair, 6 UTF-8, 7 style,
   *  8 code page, 9 memory, 10 argument. */
  readonly code: number;
  /** The code's name: "format", "pair", "style", ... */
  readonly reason: string;
}

export type FontKind = "shapes" | "unifont" | "bigfont";

export interface FontFacts {
  kind: FontKind;
  /** The font units that become the text's height. */
  height: number;
  /** True for a bigfont without a height: then the median top of its characters' ink. */
  heightMeasured: boolean;
  /** Font units below the baseline; -1 when the description ends before that. */
  below: number;
  /** The code page texts are turned into: "CP850", "SHIFT_JIS", ...; "" for Unicode or a private scheme. */
  codepage: string;
  /** How many character codes the font defines. */
  characters: number;
  /** The font's own description (its name). */
  description: string;
}

export interface FontInfo extends FontFacts {
  /** The bigfont's facts, for a pair. */
  bigfont?: FontFacts;
}

/** A CAD text style; every field is optional. */
export interface Style {
  /** Each font's height becomes this many drawing units; 1. */
  height?: number;
  /** Stretches x; 1. */
  widthFactor?: number;
  /** Degrees, positive slants right; 0. Within -85..85. */
  oblique?: number;
  /** Degrees, counterclockwise; 0. */
  rotation?: number;
  halign?: "left" | "center" | "right";
  valign?: "baseline" | "bottom" | "middle" | "top";
  /** 1: baselines 5/3 of the height apart. */
  lineSpacing?: number;
  /** %%d %%p %%c %%u %%o ... read as CAD drawings read them; true. */
  controlCodes?: boolean;
  /** Arcs are flattened so that no point is farther than this from the true arc; 0: height / 1000. */
  tolerance?: number;
}

export interface Extent {
  /** The box of the ink, drawing units, y upward (rotated). All 0 when empty. */
  minX: number;
  minY: number;
  maxX: number;
  maxY: number;
  /** No ink at all. */
  empty: boolean;
  /** The longest line's advance, before rotation. */
  advance: number;
  lines: number;
  /** Distinct characters the fonts lack. */
  missing: number;
}

export interface Font {
  readonly info: Readonly<FontInfo>;
  /** The character codes defined, ascending; a bigfont's double-byte code is 256 * lead + trail. */
  codes(part?: "primary" | "bigfont"): Uint32Array;
  /** The Unicode character each code stands for in the font's code page, 0 where it has none. */
  characters(part?: "primary" | "bigfont", codes?: Uint32Array): Uint32Array;
  /** One Float64Array x0,y0,x1,y1,... per stroke, drawing units, y upward, the text's origin at (0, 0). */
  strokes(text: string, style?: Style): Float64Array[];
  /** The same strokes with arcs kept: x,y,bulge per vertex (bulge = tan(sweep / 4), 0 for a line). */
  arcs(text: string, style?: Style): Float64Array[];
  measure(text: string, style?: Style): Extent;
  /** Frees the font's memory; any later use but close() throws ShxError. */
  close(): void;
}

export interface Shxtext {
  /** The library's version, "1.1.0". */
  readonly version: string;
  /** A font from a file's bytes; with a bigfont's bytes, the pair "primary,bigfont". Throws ShxError. */
  openFont(bytes: Uint8Array | ArrayBuffer | ArrayBufferView,
           bigfontBytes?: Uint8Array | ArrayBuffer | ArrayBufferView | null): Font;
  /** Bytes of the module's memory. */
  readonly memoryBytes: number;
}

export interface Options {
  /** Where shxtext.wasm is, relative to this module; beside it by default. */
  wasmUrl?: string | URL;
  /** The wasm's bytes, when the caller has them. */
  wasmBinary?: ArrayBuffer | Uint8Array;
}

export default function createShxtext(options?: Options): Promise<Shxtext>;
