// Colours by name, and a text's drawing framed as a page.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "drawing/drawing.h"

namespace drawing {
namespace {

struct NamedColour {
  const char* name;
  Colour colour;
};

// Names must be in lower case here, since colour_named lowers only the name it is asked for.
constexpr NamedColour named_colours[] = {
    {"black", {0, 0, 0}},         {"white", {255, 255, 255}}, {"red", {255, 0, 0}},
    {"green", {0, 128, 0}},       {"lime", {0, 255, 0}},      {"blue", {0, 0, 255}},
    {"yellow", {255, 255, 0}},    {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}},
    {"grey", {128, 128, 128}},    {"gray", {128, 128, 128}},  {"orange", {255, 165, 0}},
    {"navy", {0, 0, 128}},        {"maroon", {128, 0, 0}},    {"silver", {192, 192, 192}},
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes three or six digits without the '#'; the caller checks the length, which also keeps the
// index within `values`.
std::optional<Colour> hex_colour(std::string_view digits) {
  int values[6];
  for (std::size_t i = 0; i < digits.size(); ++i) {
    values[i] = hex_digit(digits[i]);
    if (values[i] < 0) return std::nullopt;
  }
  // Three-digit colours use each digit twice: "f80" gives ff, 88, 00, that is 255, 136, 0.
  const auto part = [&](int high, int low) { return static_cast<std::uint8_t>(values[high] * 16 + values[low]); };
  if (digits.size() == 3) return Colour{part(0, 0), part(1, 1), part(2, 2)};
  return Colour{part(0, 1), part(2, 3), part(4, 5)};
}


}  // namespace

std::optional<Colour> colour_named(std::string_view name) {
  // A '#' with any other length falls through to the names, matches none and gives nullopt.
  if (!name.empty() && name[0] == '#' && (name.size() == 4 || name.size() == 7)) return hex_colour(name.substr(1));
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedColour& named : named_colours) {
    if (lower == named.name) return named.colour;
  }
  return std::nullopt;
}

std::vector<geometry::Stroke> label_strokes(const StrokeFont& font, const Label& label) {
  // The font's units must not be zero. With units 20 and height 5 the scale is 0.25, so a glyph
  // point at y 8 lands 2 above the baseline.
  const double scale = label.height / font.units;
  std::vector<geometry::Stroke> strokes;
  double pen_x = 0;  // the font's units
  for (const char c : label.text) {
    const auto byte = static_cast<unsigned char>(c);
    // Copied on purpose, as the font is shared and its glyphs must stay unplaced. Bulges are kept
    // as they are: equal scaling in x and y does not change them.
    for (geometry::Stroke stroke : font.glyphs[byte]) {
      for (geometry::Vertex& v : stroke.vertices) {
        v.x = label.x + scale * (pen_x + v.x);
        v.y = label.y + scale * v.y;
      }
      strokes.push_back(std::move(stroke));
    }
    // Advances even when the byte has no strokes, which is how a space leaves its gap.
    pen_x += font.advances[byte];
  }
  return strokes;
}

Page page_of(const geometry::Drawing& drawing, const Look& look, double empty_height) {
  geometry::Box ink = drawing.extent;
  if (ink.empty) {
    // Stands in for missing ink with a line of no width from the origin up to empty_height; the
    // border and rounding below give it width.
    ink = {};
    geometry::include(ink, 0, 0);
    geometry::include(ink, 0, empty_height);
  }
  // Half the stroke lies outside its centre line. With width 1 and margin 1 the border is 1.5, so
  // ink from 0 to 10 is framed from -2 to 12.
  const double border = look.stroke_width / 2 + look.margin;
  Page page;
  // Whole units, so that a PNG's pixels lie on them and the numbers stay short.
  page.frame = {std::floor(ink.min_x - border), std::floor(ink.min_y - border), std::ceil(ink.max_x + border),
                std::ceil(ink.max_y + border), false};
  page.background = look.background;
  Layer layer;
  layer.id = "text";
  layer.colour = look.colour;
  layer.stroke_width = look.stroke_width;
  layer.strokes = drawing.strokes;
  page.layers.push_back(std::move(layer));
  return page;
}

}  // namespace drawing
