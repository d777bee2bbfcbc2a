// shxconv's parts: the font's characters gathered with their Unicode
// characters and exact geometry, and the writers of the formats other
// programs read (LFF, SVG fonts; OpenType through FontForge).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/glyphs.h"
#include "geometry/geometry.h"
#include "render/render.h"
#include "tools/tools.h"

namespace tools {

// One character of the converted font.
struct ConvertedGlyph {
  char32_t character = 0;
  render::TextCode code;
  geometry::Glyph glyph;  // in the primary font's units (a bigfont's scaled to its height)
};

// The font as the writers take it.
struct ConvertedFont {
  std::string family;   // the description, as UTF-8 without control characters
  double height = 1;    // the primary font's height (font_height), in its units
  double descent = 0;   // how far ink may reach below the baseline, >= 0
  std::vector<ConvertedGlyph> glyphs;  // by ascending character, each character once
};

// What the gathering left out or kept only in part, one line each (without
// the program's name), for standard error.
struct ConversionNotes {
  std::vector<std::string> lines;
};

struct GatherOptions {
  std::string codepage;          // overrides the page of a shapes font or bigfont
  std::vector<CodeRange> codes;  // empty: every code
};

// Every character of the font or pair that has a Unicode character: a
// unifont's codes as they are; a shapes font's through code page 850 (a
// pair's through the bigfont's page); a bigfont's through its code page
// (render::bigfont_codepage); `options.codepage` instead when given.
// Glyphs that fault or end at the work bound are left out; damaged ones are
// kept as far as they draw. Each is said in `notes`.
ConvertedFont gather_glyphs(const app::LoadedFont& font, const GatherOptions& options, ConversionNotes& notes);

// ---- Measures ------------------------------------------------------------------

// The box of the glyph's ink, arcs included at their true extent.
geometry::Box ink_box(const geometry::Glyph& glyph);

// The centre and radius of the arc from `from` to `to` with bulge `bulge` (not 0).
struct Circle {
  double centre_x = 0, centre_y = 0, radius = 0;
};
Circle arc_circle(const geometry::Vertex& from, const geometry::Vertex& to);

// LFF readers advance by a glyph's ink right edge plus one LetterSpacing.
// The letter spacing that fits the font best (the median of the advances
// minus the ink right edges), the word spacing (the space's advance, else
// the median advance), and how far text set that way strays from the SHX
// advances, per inked character in units of the height.
struct SpacingFit {
  double letter_spacing = 0;  // font units
  double word_spacing = 0;    // font units
  double mean_difference = 0;  // in heights
  double max_difference = 0;   // in heights
  std::size_t measured = 0;    // inked characters compared
};
SpacingFit fit_spacing(const ConvertedFont& font);

// ---- Writers -------------------------------------------------------------------

// A number with at most `decimals` decimals, trailing zeros and a lone "-0"
// dropped, rounded half away from zero; appended to `out`, or returned.
void append_number(std::string& out, double value, int decimals);
std::string compact_number(double value, int decimals);

// The LibreCAD font: header, then each inked character with its strokes, the
// height at 9 units, arcs as bulges.
std::string lff_font(const ConvertedFont& font, std::string_view creator);

// The scale of the SVG font: the font's units times this many em units,
// about 1000 to the em (height plus descent).
double svg_units_per_font_unit(const ConvertedFont& font);

// The SVG font: y upward, strokes as open paths, arcs as A commands.
std::string svg_font(const ConvertedFont& font);

// The characters `text` holds, escaped for an XML attribute in double quotes.
std::string xml_attribute(std::string_view text);

// The character as UTF-8.
std::string utf8_of(char32_t character);

// ---- OpenType through FontForge ------------------------------------------------

// The script that drives FontForge: installed beside the program
// (PREFIX/share/shxtext), else in the source tree.
std::optional<std::string> find_opentype_script();

struct OpenTypeResult {
  std::vector<std::uint8_t> bytes;  // the font, when failure is empty
  std::string failure;
  bool fontforge_missing = false;
};

// The font as OpenType (CFF outlines) or TrueType, each stroke drawn with a
// round pen `pen_width` heights wide. Runs the script with /usr/bin/python3
// (SHXCONV_PYTHON names another interpreter).
OpenTypeResult opentype_font(const ConvertedFont& font, double pen_width, bool truetype);

}  // namespace tools
