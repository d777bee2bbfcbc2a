// The web module in node: its strokes equal the C library's (drawn by a
// native program from the same bytes) for the project's fonts and fixtures
// of every kind, bad fonts and bad styles throw ShxError, and opening and
// closing fonts does not grow the module's memory.
//
// Environment: SHXTEXT_WEB_DIR (the built module), SHXTEXT_REFERENCE (the
// native program), SHXTEXT_PROJECT_FONTS (the compiled project fonts),
// SHXTEXT_FIXTURES (the compiled fixtures); real fonts from SHXTEXT_TEST_FONTS,
// else beside the source tree (SHXTEXT_SOURCE_DIR/../shared/fonts), when there.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { describe, it, before } from "node:test";

const webDir = process.env.SHXTEXT_WEB_DIR;
const reference = process.env.SHXTEXT_REFERENCE;
const projectFonts = process.env.SHXTEXT_PROJECT_FONTS;
const fixtures = process.env.SHXTEXT_FIXTURES;
const realFonts = process.env.SHXTEXT_TEST_FONTS ??
  join(process.env.SHXTEXT_SOURCE_DIR ?? ".", "..", "shared", "fonts");

const { default: createShxtext, ShxError } = await import(pathToFileURL(join(webDir, "shxtext.mjs")).href);

const realFont = (name) => join(realFonts, name);
const haveRealFonts = existsSync(realFont("hershey-list-timesr.shx"));
if (!haveRealFonts) console.log(`# no real fonts in ${realFonts}: only the project's fonts and fixtures are compared`);

// Every font of the comparison: [label, primary path, bigfont path or null].
function fontCases() {
  const cases = [
    ["shxsans (shapes)", join(projectFonts, "shxsans.shx"), null],
    ["shxround (shapes)", join(projectFonts, "shxround.shx"), null],
    ["unifont fixture", join(fixtures, "unifont.shx"), null],
    ["bigfont fixture", join(fixtures, "bigfont.shx"), null],
    ["pair shxsans + bigfont fixture", join(projectFonts, "shxsans.shx"), join(fixtures, "bigfont.shx")],
  ];
  if (haveRealFonts) {
    cases.push(
      ["hershey timesr (shapes)", realFont("hershey-list-timesr.shx"), null],
      ["librecad iso, arcs (shapes)", realFont("librecad-iso-arcs.shx"), null],
      ["hershey rowmant, subshapes (shapes)", realFont("hershey-compose-rowmant.shx"), null],
      ["kst32b (unifont)", realFont("kst32b.shx"), null],
      ["kst32b-sjis (bigfont)", realFont("kst32b-sjis.shx"), null],
      ["pair kst32b-ascii + kst32b-sjis", realFont("kst32b-ascii.shx"), realFont("kst32b-sjis.shx")],
    );
  }
  return cases;
}

const styles = [
  {},
  { height: 2.5, widthFactor: 1, oblique: 0, rotation: 0, halign: "left", valign: "baseline", tolerance: 0.01 },
  { height: 7, widthFactor: 0.75, oblique: 15, rotation: 30, halign: "center", valign: "middle", tolerance: 0.001 },
  { height: 100, widthFactor: 1.5, oblique: -20, rotation: -90, halign: "right", valign: "top" },
  { height: 3, widthFactor: 1, oblique: 0, rotation: 45, halign: "center", valign: "bottom", tolerance: 0.05 },
];

const hex = (text) => Buffer.from(text, "utf8").toString("hex");

// The native library's answers for the cases, one run of the program.
function referenceAnswers(cases) {
  const input = cases.map(({ primary, bigfont, style, arcs, text }) => [
    primary, bigfont ?? "-", style.height ?? 1, style.widthFactor ?? 1, style.oblique ?? 0, style.rotation ?? 0,
    style.halign ?? "left", style.valign ?? "baseline", style.tolerance ?? 0, arcs ? 1 : 0, hex(text),
  ].join("\t")).join("\n") + "\n";
  const output = execFileSync(reference, { input, maxBuffer: 1 << 30 }).toString();
  return output.trim().split("\n").map((line) => JSON.parse(line));
}

// The texts a font is drawn with: every character it can draw (in lines of
// forty), and a short text with a line break and a character it lacks.
function textsFor(font) {
  const parts = font.info.bigfont ? ["primary", "bigfont"] : ["primary"];
  const characters = [];
  for (const part of parts) {
    for (const c of font.characters(part)) {
      if (c >= 0x20 && c !== 0x7f && c !== 0x25) characters.push(String.fromCodePoint(c));
    }
  }
  const lines = [];
  for (let i = 0; i < characters.length; i += 40) lines.push(characters.slice(i, i + 40).join(""));
  return [lines.join("\n"), "Ab\n\u00e4o\u3042\u{1F600}e 12"];
}

let shx;
before(async () => {
  shx = await createShxtext();
});

describe("strokes equal the C library's", () => {
  for (const [label, primary, bigfont] of fontCases()) {
    it(label, () => {
      const font = shx.openFont(readFileSync(primary), bigfont ? readFileSync(bigfont) : undefined);
      try {
        const cases = [];
        for (const text of textsFor(font)) {
          for (const style of styles) {
            for (const arcs of [false, true]) cases.push({ primary, bigfont, style, arcs, text });
          }
        }
        const answers = referenceAnswers(cases);
        let strokes = 0;
        cases.forEach((c, index) => {
          const expected = answers[index];
          assert.equal(expected.error, undefined, `the library refused ${JSON.stringify(c.style)}: ${expected.message}`);
          const got = c.arcs ? font.arcs(c.text, c.style) : font.strokes(c.text, c.style);
          assert.equal(got.length, expected.strokes.length, `stroke count, ${JSON.stringify(c.style)} arcs ${c.arcs}`);
          got.forEach((stroke, i) => {
            assert.ok(stroke instanceof Float64Array);
            assert.deepEqual(Array.from(stroke), expected.strokes[i],
                             `stroke ${i}, ${JSON.stringify(c.style)}, arcs ${c.arcs}`);
          });
          strokes += got.length;
        });
        assert.ok(strokes > 0, "the texts drew something");
      } finally {
        font.close();
      }
    });
  }
});

describe("facts and codes", () => {
  it("tell each kind, its code page and its characters", () => {
    const table = [
      [join(projectFonts, "shxsans.shx"), null, "shapes", "CP850", [[0x41, 0x41], [0x81, 0xfc], [0xe1, 0xdf]]],
      [join(fixtures, "unifont.shx"), null, "unifont", "", [[0x41, 0x41], [0x3042, 0x3042]]],
      [join(fixtures, "bigfont.shx"), null, "bigfont", "SHIFT_JIS", [[0x41, 0x41], [0x82a0, 0x3042], [0x82a2, 0x3044]]],
    ];
    for (const [path, , kind, codepage, characters] of table) {
      const font = shx.openFont(readFileSync(path));
      assert.equal(font.info.kind, kind, path);
      assert.equal(font.info.codepage, codepage, path);
      const codes = font.codes();
      assert.equal(codes.length, font.info.characters);
      assert.ok(codes.every((c, i) => i === 0 || codes[i - 1] < c), "ascending codes");
      const found = font.characters("primary", Uint32Array.from(characters.map(([code]) => code)));
      assert.deepEqual(Array.from(found), characters.map(([, character]) => character), path);
      font.close();
    }
    const unifont = shx.openFont(readFileSync(join(fixtures, "unifont.shx")));
    assert.deepEqual(Array.from(unifont.codes()), [0x41, 0x65, 0x6f, 0xc4, 0x3042]);
    assert.equal(unifont.info.description, "web unifont");
    assert.equal(unifont.info.height, 21);
    assert.equal(unifont.info.below, 7);
    unifont.close();
  });

  it("of a pair give both fonts", () => {
    const pair = shx.openFont(readFileSync(join(projectFonts, "shxsans.shx")), readFileSync(join(fixtures, "bigfont.shx")));
    assert.equal(pair.info.kind, "shapes");
    assert.equal(pair.info.bigfont.kind, "bigfont");
    assert.equal(pair.info.bigfont.description, "web bigfont");
    assert.deepEqual(Array.from(pair.codes("bigfont")), [0x41, 0x82a0, 0x82a2]);
    assert.throws(() => pair.codes("third"), ShxError);
    pair.close();
  });

  it("measure what the strokes draw", () => {
    const font = shx.openFont(readFileSync(join(projectFonts, "shxsans.shx")));
    for (const style of styles) {
      const extent = font.measure("Hallo\nWelt?", style);
      assert.equal(extent.lines, 2);
      assert.equal(extent.empty, false);
      const slack = (style.tolerance || (style.height ?? 1) / 1000) + 1e-9;
      for (const stroke of font.strokes("Hallo\nWelt?", style)) {
        for (let i = 0; i < stroke.length; i += 2) {
          assert.ok(stroke[i] >= extent.minX - slack && stroke[i] <= extent.maxX + slack, "x inside the extent");
          assert.ok(stroke[i + 1] >= extent.minY - slack && stroke[i + 1] <= extent.maxY + slack, "y inside");
        }
      }
    }
    const wide = font.measure("WW", { height: 2 }).advance;
    assert.ok(Math.abs(font.measure("WW", { height: 4 }).advance - 2 * wide) < 1e-12, "advance scales with height");
    assert.equal(font.measure("a\u3042b", {}).missing, 1);
    const empty = font.measure("", {});
    assert.equal(empty.empty, true);
    assert.deepEqual(font.strokes("", {}), []);
    font.close();
  });
});

describe("errors", () => {
  const shxsans = () => readFileSync(join(projectFonts, "shxsans.shx"));
  const bigfont = () => readFileSync(join(fixtures, "bigfont.shx"));

  it("bad fonts throw ShxError with the library's reason", () => {
    const whole = shxsans();
    const damaged = [
      ["no bytes", new Uint8Array(0)],
      ["not a font", new TextEncoder().encode("<html>this is no font</html>")],
      ["cut in its index", whole.subarray(0, 40)],
      ["cut in a definition", whole.subarray(0, whole.length >> 1)],
    ];
    for (const [label, bytes] of damaged) {
      assert.throws(() => shx.openFont(bytes), (error) => {
        assert.ok(error instanceof ShxError, label);
        assert.ok(error instanceof Error);
        assert.equal(error.reason, "format", `${label}: ${error.message}`);
        assert.ok(error.message.length > 0);
        return true;
      }, label);
    }
    assert.throws(() => shx.openFont(bigfont(), shxsans()), (error) => error instanceof ShxError && error.reason === "pair");
    assert.throws(() => shx.openFont("shxsans.shx"), ShxError);
  });

  it("the message is the C library's own", () => {
    const path = join(fixtures, "damaged.shx");
    const [answer] = referenceAnswers([{ primary: path, bigfont: null, style: {}, arcs: false, text: "A" }]);
    assert.ok(answer.error > 0);
    assert.throws(() => shx.openFont(readFileSync(path)),
                  (error) => error.code === answer.error && error.message === answer.message);
  });

  it("bad styles and texts throw ShxError; a closed font cannot be used", () => {
    const font = shx.openFont(shxsans());
    for (const style of [{ height: 0 }, { height: -1 }, { widthFactor: 0 }, { oblique: 89 }, { height: NaN },
                         { halign: "diagonal" }, { valign: "up" }, { height: "2" }]) {
      assert.throws(() => font.strokes("A", style), ShxError, JSON.stringify(style));
      assert.throws(() => font.measure("A", style), ShxError, JSON.stringify(style));
    }
    assert.throws(() => font.arcs("A", { tolerance: -1 }), (error) => error.reason === "style");
    assert.throws(() => font.strokes(42), ShxError);
    assert.throws(() => font.strokes("a\0b"), ShxError);
    font.close();
    font.close();
    assert.throws(() => font.strokes("A"), ShxError);
    assert.throws(() => font.codes(), ShxError);
  });
});

describe("memory", () => {
  it("opening and closing 10,000 fonts does not grow it", () => {
    const primary = readFileSync(join(projectFonts, "shxsans.shx"));
    const big = readFileSync(join(fixtures, "bigfont.shx"));
    const cycle = () => {
      const font = shx.openFont(primary, big);
      font.strokes("Hallo \u3042", { height: 2 });
      font.close();
    };
    for (let i = 0; i < 200; ++i) cycle();
    const before = shx.memoryBytes;
    for (let i = 0; i < 10_000; ++i) cycle();
    assert.equal(shx.memoryBytes, before);
  });
});

describe("the package", () => {
  it("packs the module, its wasm and declarations, and nothing of the build", (t) => {
    let listing;
    try {
      listing = execFileSync("npm", ["pack", "--dry-run", "--json"], { cwd: webDir, stdio: ["ignore", "pipe", "ignore"] });
    } catch (error) {
      if (error.code === "ENOENT") return t.skip("no npm here");
      throw error;
    }
    const files = JSON.parse(listing.toString())[0].files.map((file) => file.path).sort();
    assert.deepEqual(files, ["LICENSE", "README.md", "package.json", "shxtext-core.mjs", "shxtext.d.ts", "shxtext.mjs",
                             "shxtext.wasm"]);
  });
});
