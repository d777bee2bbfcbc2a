// A text's drawing as files, written in the browser: SVG paths and DXF
// polylines, the same documents the command line writes. Strokes are
// Float64Arrays of x,y,bulge per vertex (font.arcs), in drawing units with y
// upward; the bulge belongs to the piece that ends at its vertex.

// A number as the writers print it: the shortest decimal that reads back as
// the same double, -0 as 0.
export function numberText(value) {
  return value === 0 ? "0" : String(value);
}

// The box of the strokes' vertices and of their arcs' extremes.
export function inkBox(strokes) {
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  const include = (x, y) => {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  };
  for (const v of strokes) {
    include(v[0], v[1]);
    for (let i = 3; i < v.length; i += 3) {
      include(v[i], v[i + 1]);
      if (v[i + 2] !== 0) includeArcExtremes(v[i - 3], v[i - 2], v[i], v[i + 1], v[i + 2], include);
    }
  }
  if (minX > maxX) return null;
  return { minX, minY, maxX, maxY };
}

// The points where an arc of bulge b from (x0,y0) to (x1,y1) reaches its
// extremes in x and y.
function includeArcExtremes(x0, y0, x1, y1, b, include) {
  const dx = x1 - x0, dy = y1 - y0;
  const chord = Math.hypot(dx, dy);
  if (chord === 0) return;
  const radius = chord * (1 + b * b) / (4 * Math.abs(b));
  // The centre lies on the chord's normal, (1 - b^2) / (4 b) chords from its middle.
  const offset = (1 - b * b) / (4 * b);
  const cx = (x0 + x1) / 2 - dy * offset, cy = (y0 + y1) / 2 + dx * offset;
  const start = Math.atan2(y0 - cy, x0 - cx);
  const sweep = 4 * Math.atan(b);
  const turn = 2 * Math.PI;
  for (let k = 0; k < 4; ++k) {
    const angle = k * Math.PI / 2;
    const along = sweep > 0 ? angle - start : start - angle;
    if (((along % turn) + turn) % turn < Math.abs(sweep)) {
      include(cx + radius * Math.cos(angle), cy + radius * Math.sin(angle));
    }
  }
}

// One stroke as SVG path data: M, then L for a line and A for an arc (never
// more than a half turn, so the large-arc flag is 0), y negated; a stroke
// that ends where it began with a line closes with Z instead.
export function pathData(v) {
  const points = v.length / 3;
  if (points === 0) return "";
  let d = "M" + numberText(v[0]) + " " + numberText(-v[1]);
  const closes = points > 2 && v[v.length - 3] === v[0] && v[v.length - 2] === v[1] && v[v.length - 1] === 0;
  const last = closes ? points - 1 : points;
  for (let i = 1; i < last; ++i) {
    const x = v[3 * i], y = v[3 * i + 1], bulge = v[3 * i + 2];
    if (bulge === 0) {
      d += "L";
    } else {
      const dx = x - v[3 * i - 3], dy = y - v[3 * i - 2];
      const radius = Math.sqrt(dx * dx + dy * dy) * (1 + bulge * bulge) / (4 * Math.abs(bulge));
      // Counterclockwise with y upward is counterclockwise as seen: sweep flag 0.
      d += "A" + numberText(radius) + " " + numberText(radius) + " 0 0 " + (bulge > 0 ? "0 " : "1 ");
    }
    d += numberText(x) + " " + numberText(-y);
  }
  if (closes) d += "Z";
  return d;
}

// The frame of a drawing: the ink with half the pen and the margin around
// it; without ink, `emptyHeight` up from the origin.
export function frameOf(strokes, { strokeWidth, margin, emptyHeight }) {
  const ink = inkBox(strokes) ?? { minX: 0, minY: 0, maxX: 0, maxY: emptyHeight };
  const border = strokeWidth / 2 + margin;
  return { minX: ink.minX - border, minY: ink.minY - border, maxX: ink.maxX + border, maxY: ink.maxY + border };
}

const escapes = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" };
function escaped(text) {
  return text.replace(/[&<>"']/g, (c) => escapes[c]).replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f]/g, "?");
}

// An SVG document: each stroke one <path>, the viewBox the frame.
export function svgDocument(strokes, { frame, colour = "#000000", strokeWidth, background = null, title = "" }) {
  const x = numberText(frame.minX), y = numberText(-frame.maxY);
  const width = numberText(frame.maxX - frame.minX), height = numberText(frame.maxY - frame.minY);
  const out = [
    '<?xml version="1.0" encoding="UTF-8"?>\n',
    `<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="${width}" height="${height}" ` +
      `viewBox="${x} ${y} ${width} ${height}">\n`,
  ];
  if (background) {
    out.push(`<rect id="background" x="${x}" y="${y}" width="${width}" height="${height}" fill="${background}"/>\n`);
  }
  out.push('<g fill="none" stroke-linecap="round" stroke-linejoin="round">\n');
  out.push(`<g id="text" stroke="${colour}" stroke-width="${numberText(strokeWidth)}">\n`);
  if (title) out.push(`<title>${escaped(title)}</title>\n`);
  for (const stroke of strokes) out.push(`<path d="${pathData(stroke)}"/>\n`);
  out.push("</g>\n</g>\n</svg>\n");
  return out.join("");
}

// An ASCII DXF file (AutoCAD 2000, AC1015): the header, the tables every
// drawing has, the model and paper space blocks, each stroke one LWPOLYLINE
// of the model space, and the root dictionary. DXF puts a bulge (group 42) on
// the vertex its piece starts from, so each is written one vertex early.
export function dxfDocument(strokes, { frame, colour = 0 }) {
  const handles = {
    rootDictionary: 0x1, groupDictionary: 0x2, blockRecordTable: 0x3, layerTable: 0x4, lineTypeTable: 0x5,
    modelSpaceRecord: 0x6, paperSpaceRecord: 0x7, layerZero: 0x8, continuous: 0x9, modelSpaceBlock: 0xa,
    modelSpaceEnd: 0xb, paperSpaceBlock: 0xc, paperSpaceEnd: 0xd, firstStroke: 0x10,
  };
  const out = [];
  const group = (code, value) => out.push(String(code), typeof value === "number" ? numberText(value) : value);
  const integer = (code, value) => out.push(String(code), String(value));
  const handle = (code, value) => out.push(String(code), value.toString(16).toUpperCase());
  const point = (code, x, y) => { group(code, x); group(code + 10, y); group(code + 20, 0); };

  group(0, "SECTION"); group(2, "HEADER");
  group(9, "$ACADVER"); group(1, "AC1015");
  group(9, "$HANDSEED"); handle(5, handles.firstStroke + strokes.length);
  group(9, "$INSUNITS"); integer(70, 0);
  group(9, "$EXTMIN"); point(10, frame.minX, frame.minY);
  group(9, "$EXTMAX"); point(10, frame.maxX, frame.maxY);
  group(0, "ENDSEC");

  const tableStart = (name, own, entries) => {
    group(0, "TABLE"); group(2, name); handle(5, own); handle(330, 0);
    group(100, "AcDbSymbolTable"); integer(70, entries);
  };
  group(0, "SECTION"); group(2, "TABLES");
  tableStart("LTYPE", handles.lineTypeTable, 1);
  group(0, "LTYPE"); handle(5, handles.continuous); handle(330, handles.lineTypeTable);
  group(100, "AcDbSymbolTableRecord"); group(100, "AcDbLinetypeTableRecord");
  group(2, "CONTINUOUS"); integer(70, 0); group(3, "Solid line"); integer(72, 65); integer(73, 0); group(40, 0);
  group(0, "ENDTAB");
  tableStart("LAYER", handles.layerTable, 1);
  group(0, "LAYER"); handle(5, handles.layerZero); handle(330, handles.layerTable);
  group(100, "AcDbSymbolTableRecord"); group(100, "AcDbLayerTableRecord");
  group(2, "0"); integer(70, 0); integer(62, 7); group(6, "CONTINUOUS");
  group(0, "ENDTAB");
  tableStart("BLOCK_RECORD", handles.blockRecordTable, 2);
  for (const [name, own] of [["*Model_Space", handles.modelSpaceRecord], ["*Paper_Space", handles.paperSpaceRecord]]) {
    group(0, "BLOCK_RECORD"); handle(5, own); handle(330, handles.blockRecordTable);
    group(100, "AcDbSymbolTableRecord"); group(100, "AcDbBlockTableRecord"); group(2, name);
  }
  group(0, "ENDTAB");
  group(0, "ENDSEC");

  group(0, "SECTION"); group(2, "BLOCKS");
  for (const [name, own, end, record] of [
    ["*Model_Space", handles.modelSpaceBlock, handles.modelSpaceEnd, handles.modelSpaceRecord],
    ["*Paper_Space", handles.paperSpaceBlock, handles.paperSpaceEnd, handles.paperSpaceRecord],
  ]) {
    group(0, "BLOCK"); handle(5, own); handle(330, record); group(100, "AcDbEntity"); group(8, "0");
    group(100, "AcDbBlockBegin"); group(2, name); integer(70, 0); point(10, 0, 0); group(3, name); group(1, "");
    group(0, "ENDBLK"); handle(5, end); handle(330, record); group(100, "AcDbEntity"); group(8, "0");
    group(100, "AcDbBlockEnd");
  }
  group(0, "ENDSEC");

  group(0, "SECTION"); group(2, "ENTITIES");
  strokes.forEach((v, index) => {
    const points = v.length / 3;
    group(0, "LWPOLYLINE"); handle(5, handles.firstStroke + index); handle(330, handles.modelSpaceRecord);
    group(100, "AcDbEntity"); group(8, "0"); integer(420, colour);
    group(100, "AcDbPolyline"); integer(90, points); integer(70, 0);
    for (let i = 0; i < points; ++i) {
      group(10, v[3 * i]);
      group(20, v[3 * i + 1]);
      if (i + 1 < points && v[3 * i + 5] !== 0) group(42, v[3 * i + 5]);
    }
  });
  group(0, "ENDSEC");

  group(0, "SECTION"); group(2, "OBJECTS");
  group(0, "DICTIONARY"); handle(5, handles.rootDictionary); handle(330, 0); group(100, "AcDbDictionary");
  group(3, "ACAD_GROUP"); handle(350, handles.groupDictionary);
  group(0, "DICTIONARY"); handle(5, handles.groupDictionary); handle(330, handles.rootDictionary);
  group(100, "AcDbDictionary");
  group(0, "ENDSEC");
  group(0, "EOF");
  return out.join("\n") + "\n";
}
