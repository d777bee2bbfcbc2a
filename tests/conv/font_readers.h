// Independent readers of the fonts shxconv writes, for comparing them with
// the geometry they came from: LFF by a small parser of its own, SVG fonts
// by libxml2, OpenType and TrueType by FreeType.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace conv_test {

// A point of a stroke; `bulge` of the arc that ends here (0 for a line).
struct ReadPoint {
  double x = 0, y = 0, bulge = 0;
};
using ReadStroke = std::vector<ReadPoint>;

struct LffGlyph {
  char32_t character = 0;
  std::string written;  // the character after the code, as written
  std::vector<ReadStroke> strokes;
};
struct LffFont {
  std::map<std::string, std::string> header;  // "LetterSpacing" -> "3"
  std::vector<LffGlyph> glyphs;               // in file order
};
// nullopt with the first offending line in `error`.
std::optional<LffFont> read_lff(const std::string& text, std::string& error);

// One path command of an SVG glyph's d: M, L or A with its numbers.
struct PathCommand {
  char command = 0;
  std::vector<double> numbers;
};
struct SvgFontGlyph {
  std::string unicode;  // the attribute as libxml2 unescaped it
  std::string name;
  double advance = 0;
  bool has_advance = false;
  std::vector<PathCommand> path;
};
struct SvgFont {
  double default_advance = 0;
  std::string family;
  double units_per_em = 0, ascent = 0, descent = 0;
  bool has_missing_glyph = false;
  std::vector<SvgFontGlyph> glyphs;
};
std::optional<SvgFont> read_svg_font(const std::string& text, std::string& error);

// A path's commands turned into strokes: each M starts one; an A's radius
// and flags turned back into the bulge of the arc.
std::vector<ReadStroke> strokes_of(const std::vector<PathCommand>& path);

struct OpenTypeGlyph {
  std::uint32_t glyph_index = 0;
  double advance = 0;     // font units
  int contours = 0;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;  // of the outline, font units
};
struct OpenTypeFont {
  int glyph_count = 0;
  int units_per_em = 0;
  int ascender = 0, descender = 0;
  std::string family;
  std::map<char32_t, OpenTypeGlyph> by_character;  // the Unicode cmap
};
std::optional<OpenTypeFont> read_opentype(const std::string& path, std::string& error);

}  // namespace conv_test
