// The web module's speed in node: microseconds per glyph drawn by
// font.strokes (and font.arcs) for a real-sized Latin font, a long text of
// its characters drawn again and again, the first runs left out as warm-up.
//
//   node bench/web/module_bench.mjs [MODULE_DIR] [FONT]
// MODULE_DIR: where shxtext.mjs is (build-web/ by default); FONT: a .shx
// (/work/shared/fonts/hershey-list-timesr.shx or SHXTEXT_TEST_FONTS's).
import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const here = new URL("../..", import.meta.url).pathname;
const moduleDir = resolve(process.argv[2] ?? join(here, "build-web"));
const fonts = process.env.SHXTEXT_TEST_FONTS ?? join(here, "..", "shared", "fonts");
const fontPath = process.argv[3] ?? join(fonts, "hershey-list-timesr.shx");

const { default: createShxtext } = await import(pathToFileURL(join(moduleDir, "shxtext.mjs")).href);
const shx = await createShxtext();
const font = shx.openFont(readFileSync(fontPath));

// "The quick brown fox..." repeated to 2,000 glyphs on one line.
const sentence = "The quick brown fox jumps over the lazy dog 0123456789. ";
const text = sentence.repeat(Math.ceil(2000 / sentence.length)).slice(0, 2000);
const glyphs = [...text].length;
const style = { height: 2.5, tolerance: 0.01 };

function measure(label, draw) {
  let points = 0;
  for (let i = 0; i < 50; ++i) draw();  // warm-up
  const runs = [];
  for (let round = 0; round < 15; ++round) {
    const repeats = 40;
    const started = process.hrtime.bigint();
    for (let i = 0; i < repeats; ++i) points = draw().length;
    runs.push(Number(process.hrtime.bigint() - started) / 1000 / (repeats * glyphs));
  }
  runs.sort((a, b) => a - b);
  const median = runs[runs.length >> 1];
  console.log(`${label.padEnd(34)} ${median.toFixed(3)} us per glyph (best ${runs[0].toFixed(3)}, ` +
              `${points} strokes for ${glyphs} glyphs)`);
}

console.log(`font ${fontPath}, node ${process.version}`);
measure("font.strokes (flattened)", () => font.strokes(text, style));
measure("font.arcs (bulges kept)", () => font.arcs(text, style));
measure("font.measure", () => [font.measure(text, style)]);
font.close();
