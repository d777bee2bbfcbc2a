// The page's SVG and DXF writers: path data as the command line writes it,
// and DXF polylines whose bulges sit on the vertex their arc starts from.
import assert from "node:assert/strict";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { describe, it } from "node:test";

const source = process.env.SHXTEXT_SOURCE_DIR ?? join(import.meta.dirname ?? ".", "..", "..");
const { dxfDocument, inkBox, pathData, svgDocument } =
  await import(pathToFileURL(join(source, "web", "page", "drawing.mjs")).href);

const stroke = (...values) => Float64Array.from(values);

describe("SVG path data", () => {
  it("writes lines, arcs and closes", () => {
    const table = [
      ["a line, y negated", stroke(0, 0, 0, 3, 4, 0), "M0 0L3 -4"],
      ["a dot", stroke(1, 1, 0, 1, 1, 0), "M1 -1L1 -1"],
      ["a counterclockwise half circle", stroke(20, 0, 0, 30, 0, 1), "M20 0A5 5 0 0 0 30 0"],
      ["a closed triangle", stroke(0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0), "M0 0L2 0L0 -2Z"],
      ["closed by an arc stays open", stroke(0, 0, 0, 2, 0, 0, 0, 0, 1), "M0 0L2 0A1 1 0 0 0 0 0"],
      ["-0 as 0, fractions exact", stroke(-0, 0.1, 0, 1e-7, -2.5, 0), "M0 -0.1L1e-7 2.5"],
    ];
    for (const [label, v, d] of table) assert.equal(pathData(v), d, label);
    // A clockwise quarter circle of radius 1: sweep flag 1.
    const quarter = pathData(stroke(0, 0, 0, 1, 1, -Math.tan(Math.PI / 8))).match(/^M0 0A(\S+) (\S+) 0 0 1 1 -1$/);
    assert.ok(quarter, "a clockwise arc");
    assert.ok(Math.abs(Number(quarter[1]) - 1) < 1e-12 && quarter[1] === quarter[2]);
  });

  it("a document holds one path a stroke in a viewBox of the frame", () => {
    const svg = svgDocument([stroke(0, 0, 0, 1, 0, 0), stroke(0, 1, 0, 1, 1, 0)],
                            { frame: { minX: -1, minY: -2, maxX: 3, maxY: 4 }, strokeWidth: 0.5, title: "a<b" });
    assert.match(svg, /viewBox="-1 -4 4 6"/);
    assert.equal(svg.match(/<path /g).length, 2);
    assert.match(svg, /stroke-width="0.5"/);
    assert.match(svg, /<title>a&lt;b<\/title>/);
  });

  it("the ink's box takes in the arcs' extremes", () => {
    assert.deepEqual(inkBox([stroke(0, 0, 0, 2, 0, -1)]), { minX: 0, minY: 0, maxX: 2, maxY: 1 });
    const below = inkBox([stroke(0, 0, 0, 2, 0, 1)]);
    assert.ok(Math.abs(below.minY + 1) < 1e-12 && below.maxY < 1e-12);
    assert.equal(inkBox([]), null);
  });
});

describe("DXF", () => {
  // The LWPOLYLINEs read back: each a list of [x, y, bulge from here].
  function polylines(dxf) {
    const lines = dxf.split("\n");
    const pairs = [];
    for (let i = 0; i + 1 < lines.length; i += 2) pairs.push([Number(lines[i]), lines[i + 1]]);
    const found = [];
    let current = null;
    for (const [code, value] of pairs) {
      if (code === 0) current = value === "LWPOLYLINE" ? (found.push([]), found[found.length - 1]) : null;
      if (!current) continue;
      if (code === 10) current.push([Number(value), 0, 0]);
      if (code === 20) current[current.length - 1][1] = Number(value);
      if (code === 42) current[current.length - 1][2] = Number(value);
    }
    return { found, pairs };
  }

  it("writes each stroke as a polyline, bulges one vertex early", () => {
    const strokes = [stroke(0, 0, 0, 10, 0, 0.5, 10, 5, 0), stroke(1, 1, 0, 2, 2, 0)];
    const dxf = dxfDocument(strokes, { frame: { minX: 0, minY: 0, maxX: 10, maxY: 5 } });
    const { found, pairs } = polylines(dxf);
    assert.deepEqual(found, [[[0, 0, 0.5], [10, 0, 0], [10, 5, 0]], [[1, 1, 0], [2, 2, 0]]]);
    assert.deepEqual(pairs[pairs.length - 1], [0, "EOF"]);
    assert.ok(pairs.some(([code, value]) => code === 1 && value === "AC1015"), "AutoCAD 2000");
    const handles = pairs.filter(([code]) => code === 5).map(([, value]) => value);
    assert.equal(new Set(handles).size, handles.length, "handles are unique");
  });
});
