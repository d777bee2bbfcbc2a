// The specimen sheet's layout. Every glyph is drawn at the program's own
// scale (capitals 42 pixels high) and then scaled into its cell, so each cell
// shows what the program would draw, truncations included.
#include "app/specimen.h"

#include "font/font.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace app {
namespace {

// ---- Layout, in pixels of the sheet ----------------------------------------

constexpr int margin = 16;
constexpr int columns = 16;
constexpr int cell_width = 64;
constexpr int cell_height = 80;
constexpr int glyph_inset = 4;                         // between a cell's frame and its glyph
constexpr int glyph_box = cell_width - 2 * glyph_inset;  // the square a glyph is fitted into
constexpr double glyph_baseline = 40;                  // from the top of that square
constexpr double glyph_capitals = 0.6 * glyph_box;     // capitals' height when nothing is too big
constexpr double code_capitals = 9;
constexpr double code_baseline = 75;                   // from the top of the cell
constexpr double name_capitals = 16;
constexpr double name_baseline = margin + name_capitals;
constexpr double facts_capitals = 11;
constexpr double facts_baseline = name_baseline + 10 + facts_capitals;
constexpr int cells_top = static_cast<int>(facts_baseline) + 14;
constexpr int sheet_width = 2 * margin + columns * cell_width;

// The renderer draws capitals this high, whatever the font's units.
constexpr double renderer_capitals = 42;

constexpr std::uint8_t white = 15;
constexpr std::uint8_t red = 4;
constexpr std::uint8_t light_grey = 7;
constexpr std::uint8_t dark_grey = 8;
constexpr std::uint8_t yellow = 14;

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;  // pixel positions, inclusive
};

Box bounds_of(const std::vector<gfx::Segment>& strokes) {
  Box box{static_cast<double>(INT_MAX), static_cast<double>(INT_MAX), static_cast<double>(INT_MIN),
          static_cast<double>(INT_MIN)};
  for (const gfx::Segment& s : strokes) {
    box.left = std::min({box.left, static_cast<double>(s.x1), static_cast<double>(s.x2)});
    box.right = std::max({box.right, static_cast<double>(s.x1), static_cast<double>(s.x2)});
    box.top = std::min({box.top, static_cast<double>(s.y1), static_cast<double>(s.y2)});
    box.bottom = std::max({box.bottom, static_cast<double>(s.y1), static_cast<double>(s.y2)});
  }
  return box;
}

// The glyph's placement into the square whose top left is (left, top): at the
// sheet's common scale on a common baseline, centred across; a glyph too big
// for that is shrunk to fit and centred both ways.
gfx::Placement place_glyph(const std::vector<gfx::Segment>& strokes, double left, double top) {
  const double common_scale = glyph_capitals / renderer_capitals;
  if (strokes.empty()) return {common_scale, left, top};
  const Box box = bounds_of(strokes);
  const double width = box.right - box.left + 1;
  const double height = box.bottom - box.top + 1;
  const double centre_x = (box.left + box.right + 1) / 2;
  gfx::Placement placement{common_scale, left + glyph_box / 2.0 - common_scale * centre_x,
                           top + glyph_baseline - common_scale * start_y};
  const double mapped_top = placement.dy + common_scale * box.top;
  const double mapped_bottom = placement.dy + common_scale * (box.bottom + 1);
  const bool fits = width * common_scale <= glyph_box && mapped_top >= top && mapped_bottom <= top + glyph_box;
  if (fits) return placement;
  const double scale = std::min(glyph_box / width, glyph_box / height);
  const double centre_y = (box.top + box.bottom + 1) / 2;
  return {scale, left + glyph_box / 2.0 - scale * centre_x, top + glyph_box / 2.0 - scale * centre_y};
}

std::string why_cell_is_marked(const GlyphDrawing& drawing) {
  switch (drawing.end) {
    case GlyphDrawing::End::complete: return "";
    case GlyphDrawing::End::work_bound: return "the work bound ended this glyph";
    case GlyphDrawing::End::fault: return "Floating point error: " + drawing.fault_name + ".";
  }
  return "";
}

void add_cell(gfx::VectorPicture& sheet, const LoadedFont& font, render::TextCode code, int index,
              const LabelFont& labels) {
  const int left = margin + (index % columns) * cell_width;
  const int top = cells_top + (index / columns) * cell_height;
  const std::string hex = code_in_hex(code.code);
  const std::string name = code.from_bigfont ? "big-" + hex : hex;  // a pair's two fonts may share a code
  const GlyphDrawing drawing = draw_glyph(font, code);
  const std::string problem = why_cell_is_marked(drawing);

  gfx::Frame frame{"cell-" + name, problem, left, top, left + cell_width - 1, top + cell_height - 1,
                   problem.empty() ? dark_grey : red};
  sheet.frames.push_back(frame);

  gfx::StrokeGroup glyph;
  glyph.id = "glyph-" + name;
  glyph.colour = white;
  glyph.segments = drawing.strokes;
  glyph.placement = place_glyph(drawing.strokes, left + glyph_inset, top + glyph_inset);
  sheet.groups.push_back(std::move(glyph));

  const double label_x = left + (cell_width - labels.width(hex, code_capitals)) / 2;
  gfx::StrokeGroup label = labels.text(hex, code_capitals, label_x, top + code_baseline, problem.empty() ? light_grey : red);
  label.id = "code-" + name;
  sheet.groups.push_back(std::move(label));
}

std::string number_or_dash(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }

// A header line, made smaller when it would be wider than the sheet.
void add_header_line(gfx::VectorPicture& sheet, const LabelFont& labels, const std::string& text, double capitals,
                     double baseline, std::uint8_t colour, const char* id) {
  const double room = sheet_width - 2 * margin;
  const double width = labels.width(text, capitals);
  if (width > room) capitals *= room / width;
  gfx::StrokeGroup line = labels.text(text, capitals, margin, baseline, colour);
  line.id = id;
  sheet.groups.push_back(std::move(line));
}

std::string facts_line(const FontDescription& description, const SheetPage& page) {
  std::string facts = "above " + std::to_string(description.above) + "   below " + number_or_dash(description.below) +
                      "   mode " + number_or_dash(description.mode) + "   kind " + description.kind + "   " +
                      std::to_string(description.character_count) + " characters";
  if (!page.codes.empty()) {
    facts += "   page " + std::to_string(page.number) + " of " + std::to_string(page.count) + ": " +
             code_in_hex(page.codes.front().code) + "-" + code_in_hex(page.codes.back().code);
  }
  return facts;
}

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

std::optional<std::string> find_label_font() {
  const std::string file = "/shxsans.shx";
  std::vector<std::string> places = font::installed_font_folders();
  places.push_back(SHXTEXT_SOURCE_FONTS_DIR);
  for (const std::string& place : places) {
    if (readable(place + file)) return place + file;
  }
  return std::nullopt;
}

LabelFont LabelFont::capture(const LoadedFont& font) {
  LabelFont labels;
  for (std::uint32_t code = 1; code < labels.glyphs_.size(); ++code) {
    labels.glyphs_[code] = draw_glyph(font, {code, false});
  }
  return labels;
}

gfx::StrokeGroup LabelFont::text(const std::string& text, double capital_pixels, double x, double baseline_y,
                                 std::uint8_t colour) const {
  gfx::StrokeGroup group;
  group.colour = colour;
  int pen_x = 0;  // how far the text has advanced, in the renderer's pixels
  for (const char c : text) {
    const GlyphDrawing& glyph = glyphs_[static_cast<unsigned char>(c)];
    for (const gfx::Segment& s : glyph.strokes) group.segments.push_back({s.x1 + pen_x, s.y1, s.x2 + pen_x, s.y2});
    pen_x += glyph.pen_x - start_x;
  }
  const double scale = capital_pixels / renderer_capitals;
  group.placement = {scale, x - scale * start_x, baseline_y - scale * start_y};
  return group;
}

double LabelFont::width(const std::string& text, double capital_pixels) const {
  int pen_x = 0;
  for (const char c : text) pen_x += glyphs_[static_cast<unsigned char>(c)].pen_x - start_x;
  return pen_x * capital_pixels / renderer_capitals;
}

std::vector<SheetPage> sheet_pages(const std::vector<render::TextCode>& codes) {
  std::vector<SheetPage> pages;
  for (std::size_t first = 0; first < codes.size(); first += cells_per_page) {
    SheetPage page;
    const std::size_t end = std::min(codes.size(), first + cells_per_page);
    page.codes.assign(codes.begin() + static_cast<std::ptrdiff_t>(first), codes.begin() + static_cast<std::ptrdiff_t>(end));
    page.number = static_cast<int>(pages.size()) + 1;
    pages.push_back(std::move(page));
  }
  if (pages.empty()) pages.push_back({});
  for (SheetPage& page : pages) page.count = static_cast<int>(pages.size());
  return pages;
}

gfx::VectorPicture specimen_page(const LoadedFont& font, const FontDescription& description, const SheetPage& page,
                                 const LabelFont& labels) {
  const int rows = std::max<int>(1, static_cast<int>((page.codes.size() + columns - 1) / columns));
  const int height = cells_top + rows * cell_height + margin;
  gfx::VectorPicture sheet;
  sheet.width_pixels = sheet_width;
  sheet.height_pixels = height;
  sheet.view_width = sheet_width;
  sheet.view_height = height;
  add_header_line(sheet, labels, description.name, name_capitals, name_baseline, yellow, "description-name");
  add_header_line(sheet, labels, facts_line(description, page), facts_capitals, facts_baseline, light_grey,
                  "description-facts");
  for (std::size_t i = 0; i < page.codes.size(); ++i) add_cell(sheet, font, page.codes[i], static_cast<int>(i), labels);
  return sheet;
}

std::string page_file_name(const std::string& path, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "-%03d", number);
  const std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + digits + path.substr(dot);
}

std::string code_in_hex(std::uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, code <= 0xFF ? "%02X" : "%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace app
