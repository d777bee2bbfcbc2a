// The specimen sheet's layout, in drawing units: laid out from the top left
// with y downward, as a page is read, and turned to the drawing's y upward
// where strokes are made (up() below).
#include "app/specimen.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "font/font.h"
#include "platform/codepage.h"
#include "render/render.h"

namespace app {
namespace {

// ---- Layout ------------------------------------------------------------------

constexpr double margin = 16;
constexpr int columns = 16;
constexpr double cell_width = 64;
constexpr double cell_height = 96;
// With a height_in_cell of 28 the font's height spans 26 to 54 below the cell's top. The code
// label spans 71 to 80 and the code point 84 to 91, so a descender has 17 units before it meets
// the code.
constexpr double glyph_baseline = 54;   // from the top of the cell
constexpr double code_baseline = 80;
constexpr double code_height = 9;
constexpr double unicode_baseline = 91;
constexpr double unicode_height = 7;
constexpr double name_height = 16;
// The header stacks downward from here: name baseline 16 + 16 = 32, facts baseline 32 + 10 + 10 =
// 52, cells from 66. The sheet is 2 * 16 + 16 * 64 = 1056 wide. A change to a height above moves
// what lies below it.
constexpr double name_baseline = margin + name_height;
constexpr double facts_height = 10;
constexpr double facts_baseline = name_baseline + 10 + facts_height;
constexpr double cells_top = facts_baseline + 14;
constexpr double sheet_width = 2 * margin + columns * cell_width;

constexpr drawing::Colour ink{0, 0, 0};
constexpr drawing::Colour frame_grey{0x55, 0x55, 0x55};
constexpr drawing::Colour label_grey{0x66, 0x66, 0x66};
constexpr drawing::Colour baseline_blue{0x80, 0xA8, 0xE0};
constexpr drawing::Colour mark_red{0xAA, 0x00, 0x00};
constexpr drawing::Colour paper{0xFF, 0xFF, 0xFF};

double up(double y_down) { return -y_down; }

geometry::Stroke line(double x1, double y1, double x2, double y2) {
  return {{{x1, up(y1), 0}, {x2, up(y2), 0}}};
}

// The first corner is repeated as the fifth vertex, which closes the outline.
geometry::Stroke rectangle(double left, double top, double right, double bottom) {
  return {{{left, up(top), 0}, {right, up(top), 0}, {right, up(bottom), 0}, {left, up(bottom), 0}, {left, up(top), 0}}};
}

// The glyph's strokes scaled and moved so that its origin lies at (x, baseline).
std::vector<geometry::Stroke> placed(const std::vector<geometry::Stroke>& strokes, double scale, double x,
                                     double baseline_y_down) {
  // Works on a copy, so the caller's strokes stay in font units. Glyph y already runs upward, so
  // only the baseline is flipped: with scale 2, x 10 and baseline 50, the vertex (3, 4) lands at
  // (16, -50 + 8) = (16, -42).
  std::vector<geometry::Stroke> out = strokes;
  for (geometry::Stroke& stroke : out) {
    for (geometry::Vertex& v : stroke.vertices) {
      v.x = x + scale * v.x;
      v.y = up(baseline_y_down) + scale * v.y;
    }
  }
  return out;
}

// An empty answer means the glyph is complete; add_cell tests for that to choose the frame's
// colour, title and layer list, so a new kind of end needs a text that is not empty.
std::string why_marked(geometry::GlyphEnd end) {
  switch (end) {
    case geometry::GlyphEnd::complete: return "";
    case geometry::GlyphEnd::missing: return "no shape for this code";
    case geometry::GlyphEnd::work_bound: return "the work bound ended this glyph";
    case geometry::GlyphEnd::damaged: return "this glyph is damaged: an operand runs past its end";
  }
  return "";
}

// ---- Characters of the codes ---------------------------------------------------

char32_t first_code_point(const std::string& utf8) {
  // Zero stands for "no character": it is returned for an empty string and for a sequence shorter
  // than its lead byte calls for. Continuation bytes are masked but not checked. Example: CE A9
  // gives 0x0E << 6 | 0x29 = 0x3A9, the letter Ω.
  if (utf8.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
  const char32_t lead = byte(0);
  if (lead < 0x80) return lead;
  if (lead < 0xE0 && utf8.size() >= 2) return (lead & 0x1F) << 6 | (byte(1) & 0x3F);
  if (lead < 0xF0 && utf8.size() >= 3) return (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  if (utf8.size() >= 4) return (lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  return 0;
}

bool from_bigfont_kind(const LoadedFont& font, const render::TextCode& code) {
  // A bigfont loaded alone sits in the primary place and its codes need not carry the from_bigfont
  // flag (own_code leaves it unset), so the font's kind is asked as well.
  return code.from_bigfont || font.fonts.primary.index.kind == font::FontKind::bigfont;
}

// Whether the code's character is read in the bigfont's code page: a
// bigfont's own codes, and a shapes font's single bytes beside a bigfont.
bool in_codepage(const SheetFont& sheet, const render::TextCode& code) {
  const bool shapes_beside_bigfont =
      sheet.font->fonts.bigfont && sheet.font->fonts.primary.index.kind == font::FontKind::shapes;
  // Without a code page this is false for every code, and characters_of then falls through to its
  // other branches.
  return !sheet.codepage.empty() && (from_bigfont_kind(*sheet.font, code) || shapes_beside_bigfont);
}

// Each code's character as UTF-8 ("" where it has none): a unifont's code
// point, a shapes font's code page 850 byte (its code page's beside a
// bigfont), a bigfont's code in its code page.
std::vector<std::string> characters_of(const SheetFont& sheet, const std::vector<render::TextCode>& codes) {
  // Both lists get one entry per code, with an empty string where the code belongs to the other
  // list, so that index i means the same code in the lists and in the converted results.
  std::vector<std::string> bytes_850, bytes_big;
  for (const render::TextCode& code : codes) {
    const bool big = in_codepage(sheet, code);
    std::string bytes;
    // A code above FF becomes two bytes, high byte first: 4E9C gives 4E 9C. A smaller one stays a
    // single byte.
    if (code.code > 0xFF) bytes += static_cast<char>(code.code >> 8);
    bytes += static_cast<char>(code.code & 0xFF);
    bytes_850.push_back(big ? "" : bytes);
    bytes_big.push_back(big ? bytes : "");
  }
  const std::vector<std::string> in_850 = platform::codepage_characters_as_utf8(bytes_850, "CP850");
  const std::vector<std::string> in_big = sheet.codepage.empty()
                                              ? std::vector<std::string>(codes.size())
                                              : platform::codepage_characters_as_utf8(bytes_big, sheet.codepage);
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const render::TextCode& code = codes[i];
    std::string character;
    // The order of these tests matters. The code page comes first; a bigfont code that gets past
    // it has none to be read in, and must be caught before the primary font's kind is asked, since
    // the code may belong to a pair whose primary is a unifont or shapes font.
    if (in_codepage(sheet, code)) {
      character = i < in_big.size() ? in_big[i] : "";
    } else if (from_bigfont_kind(*sheet.font, code)) {
      character.clear();  // a private scheme: no code page to name the character in
    } else if (sheet.font->fonts.primary.index.kind == font::FontKind::unifont) {
      character = platform::utf8_of(static_cast<char32_t>(code.code));
    } else {
      character = i < in_850.size() ? in_850[i] : "";
    }
    const char32_t point = first_code_point(character);
    // The test also covers the 0 that first_code_point gives for an empty or cut-off character. A
    // space passes and keeps its code point label.
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0)) character.clear();  // nothing to show
    characters.push_back(character);
  }
  return characters;
}

std::string unicode_name(char32_t point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(point));
  return text;
}

// ---- Cells and header ------------------------------------------------------------

// A page's layers by kind, put on the page kind by kind (the frames under
// the glyphs, the marked frames over their neighbours' edges), so that a PDF
// or PNG strokes each kind at once.
struct CellLayers {
  drawing::Layer baselines{"baselines", "", baseline_blue, 0.5, {}, nullptr, {}};
  std::vector<drawing::Layer> frames, marked_frames, glyphs, labels;
};

void add_cell(CellLayers& layers, const SheetFont& font, render::TextCode code, const std::string& character,
              int index, const LabelFont& labels) {
  // Cells fill row by row from the index within the page: index 17 is column 1 of row 1, so left
  // is 16 + 64 = 80 and top is 66 + 96 = 162.
  const double left = margin + (index % columns) * cell_width;
  const double top = cells_top + (index / columns) * cell_height;
  const std::string hex = code_in_hex(code.code);
  const std::string name = code.from_bigfont ? "big-" + hex : hex;  // a pair's two fonts may share a code
  const geometry::FontSet fonts{&font.font->fonts.primary,
                                font.font->fonts.bigfont ? &*font.font->fonts.bigfont : nullptr};
  const geometry::Glyph glyph = geometry::glyph(fonts, code);
  const std::string problem = why_marked(glyph.end);

  const char32_t point = first_code_point(character);
  drawing::Layer frame{"cell-" + name, problem, problem.empty() ? frame_grey : mark_red, 1,
                       {rectangle(left, top, left + cell_width, top + cell_height)}, nullptr, {}};
  // A marked glyph keeps its problem text as the title. A complete one gets a title such as "41 A
  // U+0041", or none when its code has no character.
  if (problem.empty() && !character.empty()) frame.title = hex + " " + character + " " + unicode_name(point);

  const font::Font& own = code.from_bigfont && font.font->fonts.bigfont ? *font.font->fonts.bigfont : font.font->fonts.primary;
  // A pair's bigfont glyphs are scaled by the bigfont's own height, so both fonts reach the same
  // 28 units in their cells. A height of 21 gives a scale of 28 / 21, about 1.33; a height that is
  // not positive falls back to 1 to avoid the division.
  const geometry::FontHeight own_height = code.from_bigfont ? geometry::font_height(own) : font.height;
  const double scale = own_height.units > 0 ? height_in_cell / own_height.units : 1;
  const double width = glyph.advance.x * scale;
  // Centres the advance, not the strokes' extent. An advance of 40 starts (64 - 40) / 2 = 12 from
  // the left edge; one of 60 would start at 2 and is held at 4. A glyph wider than the cell
  // therefore runs over the right edge.
  const double origin = left + std::max(4.0, (cell_width - width) / 2);
  layers.baselines.strokes.push_back(line(left + 2, top + glyph_baseline, left + cell_width - 2, top + glyph_baseline));
  drawing::Layer strokes{"glyph-" + name, "", ink, 1.5, placed(glyph.strokes, scale, origin, top + glyph_baseline),
                         nullptr, {}};

  const drawing::Colour label_colour = problem.empty() ? label_grey : mark_red;
  layers.labels.push_back(labels.layer("code-" + name, label_colour, hex, code_height,
                                       left + (cell_width - labels.width(hex, code_height)) / 2, up(top + code_baseline)));
  // The character's code point where it is not the code itself.
  const bool code_is_point = !in_codepage(font, code) && point == code.code;
  if (point != 0 && !code_is_point) {
    const std::string unicode = unicode_name(point);
    layers.labels.push_back(labels.layer("unicode-" + name, label_colour, unicode, unicode_height,
                                         left + (cell_width - labels.width(unicode, unicode_height)) / 2,
                                         up(top + unicode_baseline)));
  }
  (problem.empty() ? layers.frames : layers.marked_frames).push_back(std::move(frame));
  layers.glyphs.push_back(std::move(strokes));
}

std::string number_or_dash(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }

// A read height as its whole number, a measured one to four digits as --info
// gives it.
std::string height_text(const geometry::FontHeight& height) {
  if (!height.measured) return drawing::number(height.units);
  char text[64];
  std::snprintf(text, sizeof text, "%.4g (measured)", height.units);
  return text;
}

// The code page the labels name the characters in: a bigfont's, code page 850
// for a shapes font alone, none for a unifont (its codes are code points).
std::string label_codepage(const SheetFont& font) {
  if (!font.codepage.empty()) return font.codepage;
  const bool shapes_alone = !font.font->fonts.bigfont && font.font->fonts.primary.index.kind == font::FontKind::shapes;
  return shapes_alone ? "CP850" : "";
}

std::string facts_line(const SheetFont& font, const SheetPage& page) {
  const FontDescription& d = font.description;
  std::string facts = "kind " + d.kind + "   height " + height_text(font.height);
  if (font.font->fonts.bigfont) {
    facts += "   bigfont height " + height_text(geometry::font_height(*font.font->fonts.bigfont));
  }
  facts += "   below " + number_or_dash(d.below) + "   mode " + number_or_dash(d.mode);
  if (const std::string codepage = label_codepage(font); !codepage.empty()) facts += "   code page " + codepage;
  facts += "   " + std::to_string(d.character_count) + " characters";
  // The range is the first and last code in page order, not the smallest and largest: on a pair's
  // page it can start in the primary font and end in the bigfont. An empty page has no codes to
  // name and skips this part.
  if (!page.codes.empty()) {
    facts += "   page " + std::to_string(page.number) + " of " + std::to_string(page.count) + ": " +
             code_in_hex(page.codes.front().code) + "-" + code_in_hex(page.codes.back().code);
  }
  return facts;
}

// A header line, made smaller when it would be wider than the sheet.
void add_header_line(drawing::Page& sheet, const LabelFont& labels, const std::string& text, double height,
                     double baseline, drawing::Colour colour, const char* id) {
  const double room = sheet_width - 2 * margin;
  const double width = labels.width(text, height);
  // Width grows in proportion to height, so one correction makes the line fit exactly: a text 2048
  // wide at height 10 is set at height 5 to fill the 1024 units of room. The baseline does not
  // move.
  if (width > room) height *= room / width;
  drawing::Layer line = labels.layer(id, colour, text, height, margin, up(baseline));
  line.title = text;
  sheet.layers.push_back(std::move(line));
}

// ---- The title ------------------------------------------------------------------

// The font's own code for a character its label font lacks: a bigfont's in
// its code page, a unifont's code point; none when it has no shape for it.
std::optional<render::TextCode> own_code(const LoadedFont& font, const std::string& codepage, char32_t point) {
  // The pair's bigfont, or the primary font when that is itself a bigfont, or null when there is
  // neither; a null skips straight to the unifont test.
  const font::Font* bigfont = font.fonts.bigfont ? &*font.fonts.bigfont
                              : font.fonts.primary.index.kind == font::FontKind::bigfont ? &font.fonts.primary
                                                                                          : nullptr;
  if (bigfont != nullptr) {
    const std::optional<std::string> bytes =
        codepage.empty() ? std::nullopt : platform::to_codepage(std::u32string(1, point), codepage);
    // Only a two-byte result whose first byte is a lead byte of this bigfont is taken. The bytes
    // join high first, so 88 9F becomes the code 889F. Other results fall through to the primary
    // font.
    if (bytes && bytes->size() == 2 && font::is_lead_byte(bigfont->index, static_cast<std::uint8_t>((*bytes)[0]))) {
      const std::uint32_t code = 256u * static_cast<std::uint8_t>((*bytes)[0]) + static_cast<std::uint8_t>((*bytes)[1]);
      if (font::find_shape(bigfont->index, bigfont->image.size(), code)) {
        // The flag is set only for a pair. title_glyphs dereferences fonts.bigfont when it is set,
        // so setting it for a bigfont loaded alone would read an empty optional.
        return render::TextCode{code, font.fonts.bigfont.has_value()};
      }
    }
  }
  const font::Font& primary = font.fonts.primary;
  if (primary.index.kind == font::FontKind::unifont && font::find_shape(primary.index, primary.image.size(), point)) {
    return render::TextCode{point, false};
  }
  return std::nullopt;
}

// One character of the title: strokes in its own font's units, its advance,
// and that font's height.
struct TitleGlyph {
  std::vector<geometry::Stroke> strokes;
  double advance = 0;
  double units = 1;
};

std::vector<TitleGlyph> title_glyphs(const SheetFont& sheet, const LabelFont& labels) {
  const drawing::StrokeFont& label = labels.strokes();
  const auto label_glyph = [&](unsigned char byte) { return TitleGlyph{label.glyphs[byte], label.advances[byte], label.units}; };
  const LoadedFont& font = *sheet.font;
  const geometry::FontSet fonts{&font.fonts.primary, font.fonts.bigfont ? &*font.fonts.bigfont : nullptr};
  std::vector<TitleGlyph> glyphs;
  for (const char32_t point : platform::utf8_code_points(sheet.description.name_utf8)) {
    const std::string byte = platform::to_cp850(platform::utf8_of(point));
    // A '?' coming back for another character is a substitute, not a translation, so it is refused
    // and the font's own shape is tried next. A typed '?' is taken as it is.
    if (byte.size() == 1 && (byte[0] != '?' || point == U'?')) {
      glyphs.push_back(label_glyph(static_cast<unsigned char>(byte[0])));
    } else if (const std::optional<render::TextCode> code = own_code(font, sheet.codepage, point)) {
      const font::Font& own = code->from_bigfont ? *font.fonts.bigfont : font.fonts.primary;
      geometry::Glyph glyph = geometry::glyph(fonts, *code);
      const double units = geometry::font_height(own).units;
      // add_title divides by units, so a height that is not positive is replaced by 1 here, as
      // LabelFont::capture does for the label font.
      glyphs.push_back({std::move(glyph.strokes), glyph.advance.x, units > 0 ? units : 1});
    } else {
      glyphs.push_back(label_glyph('?'));
    }
  }
  return glyphs;
}

// The title line, made smaller when it would be wider than the sheet.
void add_title(drawing::Page& sheet, const std::vector<TitleGlyph>& glyphs, const std::string& text) {
  double width = 0;  // at a height of 1
  // Each advance is divided by its own font's height before summing, because the title may mix
  // glyphs of fonts with different units.
  for (const TitleGlyph& glyph : glyphs) width += glyph.advance / glyph.units;
  const double room = sheet_width - 2 * margin;
  // The width is that of a title 1 unit high. A width of 80 would need 80 * 16 = 1280 units, more
  // than the 1024 of room, so the height drops to 1024 / 80 = 12.8. A title of zero width keeps
  // the full height and never reaches the division.
  const double height = width * name_height > room ? room / width : name_height;
  drawing::Layer line{"description-name", text, ink, 0.09 * height, {}, nullptr, {}};
  double x = margin;
  for (const TitleGlyph& glyph : glyphs) {
    const double scale = height / glyph.units;
    std::vector<geometry::Stroke> placed_glyph = placed(glyph.strokes, scale, x, name_baseline);
    // The glyphs go in as finished strokes and not as a label, since a layer's label is drawn from
    // one stroke font and these may come from several.
    line.strokes.insert(line.strokes.end(), placed_glyph.begin(), placed_glyph.end());
    x += glyph.advance * scale;
  }
  sheet.layers.push_back(std::move(line));
}

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

std::optional<std::string> find_label_font() {
  const std::string file = "/shxsans.shx";
  std::vector<std::string> places = font::installed_font_folders();
  // The source tree's folder goes last, so a readable copy in an installed folder wins. The search
  // stops at the first one found.
  places.push_back(SHXTEXT_SOURCE_FONTS_DIR);
  for (const std::string& place : places) {
    if (readable(place + file)) return place + file;
  }
  return std::nullopt;
}

LabelFont LabelFont::capture(const LoadedFont& font) {
  auto strokes = std::make_shared<drawing::StrokeFont>();
  // The bigfont is left out, so for a pair the labels are written with the primary font alone.
  const geometry::FontSet fonts{&font.fonts.primary, nullptr};
  // Code 0 is skipped and keeps its empty glyph and default advance. The index is the byte value,
  // which is how width and title_glyphs look glyphs up.
  for (std::uint32_t code = 1; code < strokes->glyphs.size(); ++code) {
    geometry::Glyph glyph = geometry::glyph(fonts, {code, false});
    strokes->glyphs[code] = std::move(glyph.strokes);
    strokes->advances[code] = glyph.advance.x;
  }
  const double units = geometry::font_height(font.fonts.primary).units;
  strokes->units = units > 0 ? units : 1;
  LabelFont labels;
  // From here the strokes are held as const and shared by the layers that layer() makes, so one
  // capture serves every label without copying the glyphs.
  labels.font_ = std::move(strokes);
  return labels;
}

drawing::Layer LabelFont::layer(std::string id, drawing::Colour colour, const std::string& text, double height,
                                double x, double baseline_y) const {
  drawing::Layer layer;
  layer.id = std::move(id);
  layer.colour = colour;
  layer.stroke_width = font_->pen * height;
  // The layer shares ownership of the stroke font, so a page can outlive the LabelFont that wrote
  // it.
  layer.font = font_;
  layer.labels.push_back({text, x, baseline_y, height});
  return layer;
}

double LabelFont::width(const std::string& text, double height) const {
  double advance = 0;
  // The cast matters where char is signed: a byte above 7F would otherwise become a negative
  // index.
  for (const char c : text) advance += font_->advances[static_cast<unsigned char>(c)];
  return advance * height / font_->units;
}

std::vector<SheetPage> sheet_pages(const std::vector<render::TextCode>& codes) {
  std::vector<SheetPage> pages;
  // 600 codes give pages of 256, 256 and 88, numbered from 1 in order.
  for (std::size_t first = 0; first < codes.size(); first += cells_per_page) {
    SheetPage page;
    const std::size_t end = std::min(codes.size(), first + cells_per_page);
    page.codes.assign(codes.begin() + static_cast<std::ptrdiff_t>(first), codes.begin() + static_cast<std::ptrdiff_t>(end));
    page.number = static_cast<int>(pages.size()) + 1;
    pages.push_back(std::move(page));
  }
  // A font without codes still gets one page, so that its title and facts are drawn; the defaults
  // make it page 1 of 1.
  if (pages.empty()) pages.push_back({});
  // The count is known only after the split, hence a second pass over the pages.
  for (SheetPage& page : pages) page.count = static_cast<int>(pages.size());
  return pages;
}

SheetFont sheet_font(const LoadedFont& font, const std::string& codepage) {
  SheetFont sheet;
  // Only a pointer is kept, so the LoadedFont must stay alive and in place for as long as the
  // SheetFont is used.
  sheet.font = &font;
  sheet.description = describe(font);
  sheet.height = geometry::font_height(font.fonts.primary);
  sheet.codepage = codepage;
  return sheet;
}

std::string page_file_name(const std::string& path, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "-%03d", number);
  const std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, not to an ending: "a.b/sheet" with number 2
  // gives "a.b/sheet-002", while "sheet.svg" gives "sheet-002.svg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + digits + path.substr(dot);
}

drawing::Page specimen_page(const SheetFont& font, const SheetPage& page, const LabelFont& labels) {
  // Rounds up, so 17 codes take (17 + 15) / 16 = 2 rows, and an empty page keeps the space of one.
  // A full page has 16 rows and is 66 + 16 * 96 + 16 = 1618 high.
  const int rows = std::max<int>(1, static_cast<int>((page.codes.size() + columns - 1) / columns));
  const double height = cells_top + rows * cell_height + margin;
  drawing::Page sheet;
  // The sheet's top is y = 0 and everything on it lies at negative y, so the lower edge is
  // up(height).
  sheet.frame = {0, up(height), sheet_width, 0, false};
  sheet.background = paper;
  add_title(sheet, title_glyphs(font, labels), font.description.name_utf8);
  add_header_line(sheet, labels, facts_line(font, page), facts_height, facts_baseline, label_grey, "description-facts");
  const std::vector<std::string> characters = characters_of(font, page.codes);
  CellLayers cells;
  for (std::size_t i = 0; i < page.codes.size(); ++i) {
    add_cell(cells, font, page.codes[i], characters[i], static_cast<int>(i), labels);
  }
  // Baselines go on before the cell frames and glyphs, so the blue lines lie beneath both. The
  // loop below then moves the layers out of cells, which is not used again.
  sheet.layers.push_back(std::move(cells.baselines));
  for (auto* kind : {&cells.frames, &cells.marked_frames, &cells.glyphs, &cells.labels}) {
    for (drawing::Layer& layer : *kind) sheet.layers.push_back(std::move(layer));
  }
  return sheet;
}

std::string code_in_hex(std::uint32_t code) {
  char text[16];
  // Pads to two or four digits: A gives "0A", FF gives "FF" and 100 gives "0100". Layer names,
  // cell labels and the facts line take their codes from here, so they agree.
  std::snprintf(text, sizeof text, code <= 0xFF ? "%02X" : "%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace app
