// The C library draws exactly the fonts' geometry: shx_draw gives the points
// of geometry::draw's strokes flattened by geometry::flatten, shx_draw_arcs
// their vertices, shx_measure their extent and advance, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "font/font.h"
#include "geometry/geometry.h"
#include "shxtext/shxtext.h"
#include "tests/lib/lib_support.h"

namespace {

using lib_test::default_style;
using lib_test::FontHandle;

// Puts each font, text and style in one table through the C interface and through geometry::draw,
// then compares the two results by their bits. cases() builds the table, and the tests that walk
// it skip entries whose font name is empty. For the expected side they load the font with
// load_fonts_named, convert the style with geometry_style and call geometry_drawing; for the
// tested side they open the same name again with open_font. The last test uses no table and
// compares the library with itself at different tolerances.
struct Case {
  const char* what;
  std::string font;  // a name as shx_font_open takes it; empty: skipped (real fonts absent)
  std::string text;
  shx_style style;
  // Given to both sides by the two drawing tests. The measuring test ignores it, because
  // shx_measure takes no tolerance.
  double tolerance;
};

// Starts from default_style and overwrites the listed fields. The codepage pointer is stored, not
// the text behind it, so the string must outlive the case; the table passes a literal.
shx_style style_with(double height, double width_factor, double oblique, double rotation, int halign, int valign,
                     double line_spacing = 1, int control_codes = 1, const char* codepage = nullptr) {
  shx_style style = default_style();
  style.height = height;
  style.width_factor = width_factor;
  style.oblique = oblique;
  style.rotation = rotation;
  style.halign = halign;
  style.valign = valign;
  style.line_spacing = line_spacing;
  style.control_codes = control_codes;
  style.codepage = codepage;
  return style;
}

// Gives the "primary,bigfont" form that names a pair. If either file is absent the result is
// empty, so the case is skipped instead of opening half a pair.
std::string pair_of(const std::string& primary, const std::string& bigfont) {
  return primary.empty() || bigfont.empty() ? std::string() : primary + "," + bigfont;
}

std::vector<Case> cases() {
  const std::string sans = lib_test::project_font("shxsans.shx"), round = lib_test::project_font("shxround.shx");
  const std::string arcs = lib_test::real_font("librecad-iso-arcs.shx");
  const std::string times = lib_test::real_font("hershey-list-timesr.shx");
  const std::string unifont = lib_test::real_font("kst32b.shx");
  const std::string pair = pair_of(lib_test::real_font("kst32b-ascii.shx"), lib_test::real_font("kst32b-sjis.shx"));
  // The space after \x9E also ends the hex escape; without it the A and B would be read as further
  // hex digits.
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E AB";  // 日本語 AB
  // The round font appears with its circles intact and distorted. Turning by 45 degrees and
  // uniform scaling keep a circle a circle, so its arcs can stay arcs; a width factor of 0.7 or a
  // slant of 15 makes ellipses, which have to be flattened.
  return {
      {"plain", sans, "Hallo Welt", default_style(), 0.01},
      {"accents in code page 850", sans, "Gr\xC3\xBC\xC3\x9F Gott, \xC3\xA9t\xC3\xA9", style_with(2.5, 1, 0, 0, 0, 0), 0.001},
      {"another code page", sans, "caf\xC3\xA9", style_with(1, 1, 0, 0, 0, 0, 1, 1, "CP1252"), 0.01},
      {"control codes read", sans, "45%%d %%p0.1 %%c8 %%uunder%%u 100%%%", style_with(3, 1, 0, 0, 0, 0), 0.01},
      {"control codes as written", sans, "45%%d %%uA", style_with(3, 1, 0, 0, 0, 0, 1, 0), 0.01},
      {"round bowls, kept circles", round, "Oslo Quod 80", style_with(10, 1, 0, 45, 0, 0), 0.001},
      {"round bowls, stretched", round, "Oslo Quod 80", style_with(10, 0.7, 0, 0, 0, 0), 0.001},
      {"round bowls, slanted", round, "Oslo", style_with(10, 1, 15, 0, 0, 0), 0.0005},
      {"centered middle, lines", round, "one\ntwo lines\nthree", style_with(2, 1, 0, 0, SHX_ALIGN_CENTER, SHX_VALIGN_MIDDLE, 1.5), 0.01},
      {"right top, turned", sans, "right\naligned", style_with(5, 1.2, -10, -120, SHX_ALIGN_RIGHT, SHX_VALIGN_TOP), 0.01},
      {"bottom", sans, "gjpqy", style_with(4, 1, 0, 0, SHX_ALIGN_LEFT, SHX_VALIGN_BOTTOM), 0.01},
      {"arc commands", arcs, "ISO 3098 abc OQS", style_with(3.5, 1, 0, 0, 0, 0), 0.001},
      {"arc commands, coarse and oblique", arcs, "OQS", style_with(3.5, 1, 20, 10, 0, 0), 0.1},
      {"hershey", times, "The quick brown fox jumps over the lazy dog", style_with(2.5, 1, 0, 0, 0, 0), 0.01},
      {"unifont", unifont, japanese, style_with(5, 1, 0, 0, 0, 0), 0.01},
      {"pair", pair, japanese, style_with(5, 0.8, 0, 30, SHX_ALIGN_CENTER, SHX_VALIGN_TOP), 0.01},
      {"missing characters", times, "\xE2\x82\xAC 5 \xC3\xA9", default_style(), 0.01},
  };
}

// Owns the loaded fonts. set() hands out pointers into this object, so it must stay alive while
// the FontSet is in use; the second pointer is null for a font without a bigfont.
struct GeometryFonts {
  font::FontPair fonts;
  geometry::FontSet set() const { return {&fonts.primary, fonts.bigfont ? &*fonts.bigfont : nullptr}; }
};

// The alignments are cast by number, so the SHX_ constants and the geometry enums must keep the
// same values. The code page has no field here and travels separately through geometry_drawing.
geometry::Style geometry_style(const shx_style& style) {
  geometry::Style converted;
  converted.height = style.height;
  converted.width_factor = style.width_factor;
  converted.oblique_degrees = style.oblique;
  converted.rotation_degrees = style.rotation;
  converted.halign = static_cast<geometry::HAlign>(style.halign);
  converted.valign = static_cast<geometry::VAlign>(style.valign);
  converted.line_spacing = style.line_spacing;
  converted.control_codes = style.control_codes != 0;
  return converted;
}

// The tolerance is a parameter of its own because the measuring test passes a thousandth of the
// height instead of the case's value.
geometry::Drawing geometry_drawing(const GeometryFonts& fonts, const Case& c, double tolerance) {
  return geometry::draw(fonts.set(), c.text, geometry_style(c.style), tolerance, c.style.codepage ? c.style.codepage : "");
}

// Stricter than ==, since 0.0 and -0.0 differ here, while two NaNs with the same bits count as
// equal.
bool bits_equal(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Drawing, StrokesAreTheGeometrysFlattened) {
  int compared = 0;
  for (const Case& c : cases()) {
    if (c.font.empty()) continue;
    const font::FontsOutcome loaded = font::load_fonts_named(c.font);
    ASSERT_EQ(loaded.status, 0) << c.what << ": " << loaded.message;
    const GeometryFonts fonts{loaded.fonts};
    const geometry::Drawing expected = geometry_drawing(fonts, c, c.tolerance);

    const FontHandle font = lib_test::open_font(c.font);
    ASSERT_NE(font, nullptr) << c.what;
    shx_error error;
    std::vector<lib_test::Points> drawn;
    ASSERT_EQ(shx_draw(font.get(), c.text.c_str(), &c.style, c.tolerance, lib_test::collect_points, &drawn, &error), 0)
        << c.what << ": " << error.message;
    ASSERT_EQ(drawn.size(), expected.strokes.size()) << c.what;
    for (std::size_t s = 0; s < drawn.size(); ++s) {
      // geometry::draw keeps strokes as vertices, so the expected points arise only here, with the
      // same tolerance that shx_draw was given.
      const std::vector<geometry::Point> points = geometry::flatten(expected.strokes[s], c.tolerance);
      // Coordinates arrive as x, y, x, y: 5 points make 10 numbers, and point p sits at 2p and 2p
      // + 1. The sizes are asserted first so that the loop below can't index past the end.
      ASSERT_EQ(drawn[s].size(), 2 * points.size()) << c.what << ", stroke " << s;
      for (std::size_t p = 0; p < points.size(); ++p) {
        ASSERT_TRUE(bits_equal(drawn[s][2 * p], points[p].x) && bits_equal(drawn[s][2 * p + 1], points[p].y))
            << c.what << ", stroke " << s << ", point " << p;
      }
    }
    EXPECT_FALSE(drawn.empty() && !expected.strokes.empty()) << c.what;
    ++compared;
  }
  // Eleven entries use the project's two fonts, so this floor holds without the real fonts and
  // fails if the loop skipped nearly everything.
  EXPECT_GE(compared, 9) << "the project's own fonts are always there";
}

TEST(Drawing, ArcStrokesAreTheGeometrysVertices) {
  // Guards against an empty success: if every bulge were 0 on both sides, the comparison below
  // would pass without testing an arc.
  bool saw_bulge = false;
  for (const Case& c : cases()) {
    if (c.font.empty()) continue;
    const font::FontsOutcome loaded = font::load_fonts_named(c.font);
    ASSERT_EQ(loaded.status, 0) << c.what;
    const geometry::Drawing expected = geometry_drawing(GeometryFonts{loaded.fonts}, c, c.tolerance);
    const FontHandle font = lib_test::open_font(c.font);
    std::vector<lib_test::Vertices> drawn;
    ASSERT_EQ(shx_draw_arcs(font.get(), c.text.c_str(), &c.style, c.tolerance, lib_test::collect_vertices, &drawn, nullptr), 0)
        << c.what;
    ASSERT_EQ(drawn.size(), expected.strokes.size()) << c.what;
    for (std::size_t s = 0; s < drawn.size(); ++s) {
      const std::vector<geometry::Vertex>& vertices = expected.strokes[s].vertices;
      ASSERT_EQ(drawn[s].vertices.size(), vertices.size()) << c.what << ", stroke " << s;
      for (std::size_t v = 0; v < vertices.size(); ++v) {
        const shx_vertex& got = drawn[s].vertices[v];
        ASSERT_TRUE(bits_equal(got.x, vertices[v].x) && bits_equal(got.y, vertices[v].y) &&
                    bits_equal(got.bulge, vertices[v].bulge))
            << c.what << ", stroke " << s << ", vertex " << v;
        saw_bulge = saw_bulge || got.bulge != 0;
      }
    }
  }
  EXPECT_TRUE(saw_bulge) << "the round font keeps its bowls as arcs at width factor 1";
}

// Where the style distorts arcs, the extent is that of the strokes flattened
// at the default tolerance, a thousandth of the height.
TEST(Drawing, MeasureIsTheGeometrysExtentAndAdvance) {
  for (const Case& c : cases()) {
    if (c.font.empty()) continue;
    const font::FontsOutcome loaded = font::load_fonts_named(c.font);
    ASSERT_EQ(loaded.status, 0) << c.what;
    // For a height of 2.5 this is 0.0025, for the default height of 1 it is 0.001. It matters only
    // where arcs have to be flattened before their extent is taken.
    const geometry::Drawing expected = geometry_drawing(GeometryFonts{loaded.fonts}, c, c.style.height / 1000);
    const FontHandle font = lib_test::open_font(c.font);
    shx_extent extent;
    ASSERT_EQ(shx_measure(font.get(), c.text.c_str(), &c.style, &extent, nullptr), 0) << c.what;
    EXPECT_EQ(extent.empty, expected.extent.empty ? 1 : 0) << c.what;
    EXPECT_TRUE(bits_equal(extent.min_x, expected.extent.min_x) && bits_equal(extent.max_x, expected.extent.max_x) &&
                bits_equal(extent.min_y, expected.extent.min_y) && bits_equal(extent.max_y, expected.extent.max_y))
        << c.what;
    EXPECT_TRUE(bits_equal(extent.advance, expected.advance)) << c.what;
    EXPECT_EQ(extent.missing, expected.missing.size()) << c.what;
  }
}

TEST(Drawing, DefaultToleranceIsAThousandthOfTheHeight) {
  const FontHandle font = lib_test::open_font(lib_test::project_font("shxround.shx"));
  ASSERT_NE(font, nullptr);
  shx_style style = default_style();
  style.height = 40;
  // Half width turns the circles into ellipses, so the tolerance decides how many points come out.
  style.width_factor = 0.5;  // the arcs are flattened
  const auto by_default = lib_test::strokes_of(font.get(), "Oslo", style, 0);
  // A tolerance of 0 asks for the default, here 40 / 1000 = 0.04. The next check, ten times
  // coarser, must differ; otherwise this one would also pass if the tolerance were ignored.
  EXPECT_EQ(by_default, lib_test::strokes_of(font.get(), "Oslo", style, 0.04));
  EXPECT_NE(by_default, lib_test::strokes_of(font.get(), "Oslo", style, 0.4));
}

}  // namespace
