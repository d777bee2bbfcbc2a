// The font page: a font (or a pair) read in the browser, a text drawn live
// in it, its characters in a grid, its facts, and the drawing downloaded as
// SVG, DXF or PNG. Nothing leaves the machine.
import createShxtext from "./shxtext.mjs";
import { dxfDocument, frameOf, pathData, svgDocument } from "./drawing.mjs";

const $ = (id) => document.getElementById(id);
const KIND_NAMES = { shapes: "shapes font", unifont: "unifont", bigfont: "bigfont" };

const state = {
  shx: null,
  font: null,
  fileNames: [],
  arcs: [],
  frame: null,
  style: null,
  text: "",
  lastRedrawMs: 0,
};

// ---- Fonts -----------------------------------------------------------------

// The identification text at a font file's start, up to its CR.
function identification(bytes) {
  let text = "";
  for (const byte of bytes.subarray(0, 64)) {
    if (byte === 0x0d || byte === 0x0a || byte === 0x1a || byte === 0) break;
    text += byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : "?";
  }
  return text;
}

const isBigfontFile = (bytes) => /bigfont/i.test(identification(bytes));

// Opens one file, or two as a pair (whichever is the bigfont goes second).
async function openFiles(files) {
  const list = [...files];
  if (list.length === 0) return;
  if (list.length > 2) {
    showError(`${list.length} files were given: choose one font, or two for a pair.`);
    return;
  }
  const loaded = await Promise.all(list.map(async (file) => ({
    name: file.name, bytes: new Uint8Array(await file.arrayBuffer()),
  })));
  if (loaded.length === 2 && isBigfontFile(loaded[0].bytes) && !isBigfontFile(loaded[1].bytes)) loaded.reverse();
  openLoaded(loaded);
}

function openLoaded(loaded) {
  const names = loaded.map((file) => file.name);
  let font;
  try {
    font = state.shx.openFont(loaded[0].bytes, loaded[1]?.bytes);
  } catch (error) {
    const what = names.length === 2 ? `The pair ${names.join(" and ")}` : names[0];
    showError(`${what} cannot be read. ${plainReason(error)}`, error?.message);
    return;
  }
  state.font?.close();
  state.font = font;
  state.fileNames = names;
  state.identifications = loaded.map((file) => identification(file.bytes));
  hideError();
  showFacts();
  redraw();
  buildSpecimen();
}

// What went wrong, in words a user acts on; the library's own message goes
// beside it.
const REASONS = {
  format: "It is damaged, or it is no SHX font.",
  pair: "The two files do not make a pair: a pair is a shapes font or a unifont, and a bigfont.",
  read: "The file could not be read.",
  memory: "There is not enough memory for it.",
  style: "The style is out of range.",
  utf8: "The text is not well-formed.",
};

function plainReason(error) {
  const message = String(error?.message ?? error);
  return REASONS[error?.reason] ?? (message.endsWith(".") ? message : message + ".");
}

function showError(message, details = "") {
  const box = $("error");
  box.replaceChildren(message);
  if (details) {
    const small = document.createElement("small");
    small.textContent = `The reader says: ${details}`;
    box.append(document.createElement("br"), small);
  }
  box.hidden = false;
  $("status").textContent = state.font ? "The font before stays open." : "No font open.";
}

function hideError() {
  $("error").hidden = true;
  $("error").textContent = "";
}

// ---- Facts -----------------------------------------------------------------

function codeText(code, kind) {
  if (kind === "unifont") return "U+" + code.toString(16).toUpperCase().padStart(4, "0");
  return "0x" + code.toString(16).toUpperCase().padStart(code > 0xff ? 4 : 2, "0");
}

function factsOf(info, codes, name, identificationText) {
  const rows = [
    ["file", name],
    ["kind", `${KIND_NAMES[info.kind] ?? info.kind} (identification "${identificationText}")`],
    ["description", info.description || "—"],
    ["height", `${info.height} units above the baseline (${info.heightMeasured ? "measured" : "read"})`],
    ["below", info.below < 0 ? "—" : String(info.below)],
    ["code page", info.codepage || (info.kind === "unifont" ? "Unicode" : "none (private codes)")],
    ["characters", codes.length === 0 ? "0" :
      `${info.characters} (${codeText(codes[0], info.kind)} to ${codeText(codes[codes.length - 1], info.kind)})`],
  ];
  return rows;
}

function showFacts() {
  const font = state.font;
  const list = $("facts");
  list.replaceChildren();
  const parts = [["primary", font.info]];
  if (font.info.bigfont) parts.push(["bigfont", font.info.bigfont]);
  parts.forEach(([part, info], index) => {
    if (parts.length > 1) {
      const heading = document.createElement("dt");
      heading.className = "part";
      heading.textContent = index === 0 ? "Primary font" : "Bigfont";
      list.append(heading);
    }
    for (const [label, value] of factsOf(info, font.codes(part), state.fileNames[index],
                                         state.identifications[index])) {
      const term = document.createElement("dt");
      term.textContent = label;
      const detail = document.createElement("dd");
      detail.textContent = value;
      list.append(term, detail);
    }
  });
}

// ---- The drawing -----------------------------------------------------------

function numberField(id, fallback) {
  const value = Number.parseFloat($(id).value);
  return Number.isFinite(value) ? value : fallback;
}

// The style of the form. Arcs a slant or stretch distorts are flattened
// within a two-thousandth of the height, as the command line's drawings are.
function readStyle() {
  const height = numberField("height", 10);
  return {
    height,
    tolerance: height / 2000,
    widthFactor: numberField("width-factor", 1),
    oblique: numberField("oblique", 0),
    rotation: numberField("rotation", 0),
    halign: $("halign").value,
    valign: $("valign").value,
  };
}

const strokeWidthFor = (height) => height / 12;

// Draws the text into svg#drawing; the time it takes (drawing and SVG
// update) is kept in state.lastRedrawMs.
function redraw() {
  const font = state.font;
  if (!font) return;
  const started = performance.now();
  const style = readStyle();
  const text = $("text").value;
  let arcs;
  let extent;
  try {
    arcs = font.arcs(text, style);
    extent = font.measure(text, style);
  } catch (error) {
    $("status").textContent = `Not drawn: ${plainReason(error)} (${error?.message ?? error})`;
    setDownloads(false);
    return;
  }
  const strokeWidth = strokeWidthFor(style.height);
  const frame = frameFromExtent(extent, arcs, strokeWidth, style.height);
  const svg = $("drawing");
  svg.setAttribute("viewBox",
    `${frame.minX} ${-frame.maxY} ${frame.maxX - frame.minX} ${frame.maxY - frame.minY}`);
  let paths = "";
  for (const stroke of arcs) paths += `<path d="${pathData(stroke)}"/>`;
  // The text's origin, the start of its first baseline, as a small cross.
  const arm = style.height / 6;
  const origin = `<g class="origin" aria-hidden="true"><line x1="${-arm}" y1="0" x2="${arm}" y2="0"/>` +
    `<line x1="0" y1="${-arm}" x2="0" y2="${arm}"/></g>`;
  svg.innerHTML = `${origin}<g stroke-width="${strokeWidth}">${paths}</g>`;
  state.arcs = arcs;
  state.frame = frame;
  state.style = style;
  state.text = text;
  state.lastRedrawMs = performance.now() - started;
  const missing = extent.missing ? ` · ${extent.missing} character${extent.missing === 1 ? "" : "s"} not in the font` : "";
  $("status").textContent = `${arcs.length} strokes, ${[...text].length} characters${missing} · drawn in ` +
    `${state.lastRedrawMs.toFixed(1)} ms`;
  setDownloads(true);
}

// The page's frame: the ink as the library measures it (arcs exact), with
// half the pen and a margin of a quarter of the height around it.
function frameFromExtent(extent, arcs, strokeWidth, height) {
  const margin = height / 4;
  if (extent.empty) return frameOf([], { strokeWidth, margin, emptyHeight: height });
  const border = strokeWidth / 2 + margin;
  return { minX: extent.minX - border, minY: extent.minY - border,
           maxX: extent.maxX + border, maxY: extent.maxY + border };
}

function setDownloads(enabled) {
  for (const id of ["download-svg", "download-dxf", "download-png"]) $(id).disabled = !enabled;
}

// ---- Downloads -------------------------------------------------------------

function baseName() {
  const name = state.fileNames[0] ?? "drawing";
  return name.replace(/\.shx$/i, "");
}

function save(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
}

function drawingSvg() {
  return svgDocument(state.arcs, { frame: state.frame, strokeWidth: strokeWidthFor(state.style.height),
                                   title: state.text });
}

function downloadSvg() {
  save(new Blob([drawingSvg()], { type: "image/svg+xml" }), `${baseName()}.svg`);
}

function downloadDxf() {
  save(new Blob([dxfDocument(state.arcs, { frame: state.frame })], { type: "application/dxf" }),
       `${baseName()}.dxf`);
}

// A PNG from a canvas: the text about 200 pixels high, at most 4096 pixels
// across, black on white.
function downloadPng() {
  const { frame, style } = state;
  const width = frame.maxX - frame.minX, height = frame.maxY - frame.minY;
  const scale = Math.min(200 / style.height, 4096 / Math.max(width, height));
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(width * scale));
  canvas.height = Math.max(1, Math.round(height * scale));
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.setTransform(scale, 0, 0, scale, -frame.minX * scale, frame.maxY * scale);
  context.strokeStyle = "#000000";
  context.lineWidth = strokeWidthFor(style.height);
  context.lineCap = "round";
  context.lineJoin = "round";
  for (const stroke of state.arcs) context.stroke(new Path2D(pathData(stroke)));
  canvas.toBlob((blob) => save(blob, `${baseName()}.png`), "image/png");
}

// ---- The specimen ----------------------------------------------------------

const specimen = {
  entries: [],          // { code, character, kind }
  paths: new Map(),     // entry index -> path data
  cellWidth: 84,
  cellHeight: 96,
  columns: 1,
  scheduled: false,
};

function buildSpecimen() {
  const font = state.font;
  specimen.entries = [];
  specimen.paths.clear();
  const parts = [["primary", font.info]];
  if (font.info.bigfont) parts.push(["bigfont", font.info.bigfont]);
  for (const [part, info] of parts) {
    const codes = font.codes(part);
    const characters = font.characters(part, codes);
    for (let i = 0; i < codes.length; ++i) {
      specimen.entries.push({ code: codes[i], character: characters[i], kind: info.kind });
    }
  }
  $("specimen-count").textContent = `${specimen.entries.length.toLocaleString("en")} characters`;
  $("specimen").scrollTop = 0;
  layoutSpecimen();
}

// The text that draws an entry: its character, unless that is a control
// character (a line feed would start a new line).
function drawableText(entry) {
  const c = entry.character;
  if (c === 0 || c === 10 || c === 13) return null;
  return String.fromCodePoint(c);
}

function glyphPath(index) {
  let d = specimen.paths.get(index);
  if (d !== undefined) return d;
  const text = drawableText(specimen.entries[index]);
  d = "";
  if (text !== null) {
    try {
      for (const stroke of state.font.arcs(text, { height: 1, halign: "center", controlCodes: false })) {
        d += pathData(stroke);
      }
    } catch {
      d = "";
    }
  }
  specimen.paths.set(index, d);
  return d;
}

function characterLabel(entry) {
  const c = entry.character;
  if (c === 0) return "";
  if (c < 0x20 || c === 0x7f) return "ctrl";
  return String.fromCodePoint(c).replace(/[&<>"]/g, (s) => `&#${s.charCodeAt(0)};`);
}

function layoutSpecimen() {
  const box = $("specimen");
  const width = box.clientWidth || 600;
  specimen.columns = Math.max(1, Math.floor(width / specimen.cellWidth));
  const rows = Math.ceil(specimen.entries.length / specimen.columns);
  $("specimen-space").style.height = `${rows * specimen.cellHeight}px`;
  renderSpecimen();
}

// Only the rows in view (and a few around them) exist as elements, so that
// scrolling through eight thousand characters stays smooth.
function renderSpecimen() {
  specimen.scheduled = false;
  const box = $("specimen");
  const { cellHeight, columns, entries } = specimen;
  const cellGap = 6;
  const actualWidth = (box.clientWidth - cellGap) / columns;
  const firstRow = Math.max(0, Math.floor(box.scrollTop / cellHeight) - 2);
  const lastRow = Math.ceil((box.scrollTop + box.clientHeight) / cellHeight) + 2;
  let html = "";
  for (let row = firstRow; row <= lastRow; ++row) {
    for (let column = 0; column < columns; ++column) {
      const index = row * columns + column;
      if (index >= entries.length) break;
      const entry = entries[index];
      html += `<div class="cell" data-code="${entry.code}" data-index="${index}" title="Add to the text" style="left:${column * actualWidth}px;top:${row * cellHeight}px;` +
        `width:${actualWidth - cellGap}px;height:${cellHeight - cellGap}px">` +
        `<svg viewBox="-0.85 -1.3 1.7 1.8" aria-hidden="true"><path vector-effect="non-scaling-stroke" ` +
        `stroke-width="1.3" d="${glyphPath(index)}"/></svg>` +
        `<span class="label">${codeText(entry.code, entry.kind)}<b>${characterLabel(entry)}</b></span></div>`;
    }
  }
  $("specimen-space").innerHTML = html;
}

function scheduleSpecimen() {
  if (specimen.scheduled || !state.font) return;
  specimen.scheduled = true;
  requestAnimationFrame(renderSpecimen);
}

// ---- Start -----------------------------------------------------------------

// The project's own fonts, when the page is served with them.
async function openBundledFont() {
  try {
    const response = await fetch("fonts/index.json");
    if (!response.ok) return;
    const names = await response.json();
    if (!Array.isArray(names) || names.length === 0 || state.font) return;
    const bytes = new Uint8Array(await (await fetch(`fonts/${names[0]}`)).arrayBuffer());
    if (!state.font) openLoaded([{ name: names[0], bytes }]);
  } catch {
    // Served without fonts: the user chooses one.
  }
}

function wire() {
  $("font").addEventListener("change", (event) => openFiles(event.target.files));
  for (const id of ["text", "height", "width-factor", "oblique", "rotation"]) {
    $(id).addEventListener("input", redraw);
  }
  for (const id of ["halign", "valign"]) $(id).addEventListener("change", redraw);
  $("download-svg").addEventListener("click", downloadSvg);
  $("download-dxf").addEventListener("click", downloadDxf);
  $("download-png").addEventListener("click", downloadPng);
  $("specimen").addEventListener("scroll", scheduleSpecimen, { passive: true });
  // A character of the grid clicked goes into the text where the caret is.
  $("specimen-space").addEventListener("click", (event) => {
    const cell = event.target.closest(".cell");
    const text = cell && drawableText(specimen.entries[Number(cell.dataset.index)]);
    if (!text) return;
    const field = $("text");
    const at = field.selectionStart ?? field.value.length;
    field.setRangeText(text, at, field.selectionEnd ?? at, "end");
    redraw();
  });
  new ResizeObserver(() => state.font && layoutSpecimen()).observe($("specimen"));

  const drop = $("drop");
  let depth = 0;
  window.addEventListener("dragenter", (event) => {
    event.preventDefault();
    depth += 1;
    drop.hidden = false;
  });
  window.addEventListener("dragleave", () => {
    depth = Math.max(0, depth - 1);
    if (depth === 0) drop.hidden = true;
  });
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => {
    event.preventDefault();
    depth = 0;
    drop.hidden = true;
    if (event.dataTransfer?.files?.length) openFiles(event.dataTransfer.files);
  });
}

async function start() {
  wire();
  try {
    state.shx = await createShxtext();
  } catch (error) {
    showError("The font reader could not be loaded.", String(error?.message ?? error));
    return;
  }
  $("status").textContent = "Choose a font, or drop one on the page.";
  await openBundledFont();
}

// For tests and measurements: the page's state and its redraw.
window.shxtextPage = { state, redraw, renderSpecimen, ready: start() };
