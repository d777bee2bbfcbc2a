// The LFF and SVG font writers on glyphs made by hand, read back by the
// tests' own readers and compared with the glyphs: coordinates, arcs, the
// characters and their escapes, the spacing LFF readers use.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/conv/font_readers.h"
#include "tools/conversion.h"

namespace {

using geometry::Glyph;
using geometry::Stroke;
using geometry::Vertex;

Glyph glyph_of(std::vector<Stroke> strokes, double advance) {
  Glyph glyph;
  glyph.strokes = std::move(strokes);
  glyph.advance = {advance, 0};
  return glyph;
}

// Height 21 units, descent 7, as the Hershey fonts have them.
tools::ConvertedFont hand_made_font() {
  tools::ConvertedFont font;
  font.family = "Hand & \"made\" <font>";
  font.height = 21;
  font.descent = 7;
  // Order matters here: the space must stay first, because the LFF test skips it by index, and the
  // code point beyond 16 bits must stay last, because the SVG test takes its name from back(). A
  // vertex's third number is the bulge of the piece that ends there.
  font.glyphs = {
      {U' ', {32, false}, glyph_of({}, 10)},
      {U'"', {34, false}, glyph_of({{{{2, 21, 0}, {2, 14, 0}}}, {{{6, 21, 0}, {6, 14, 0}}}}, 9)},
      {U'&', {38, false}, glyph_of({{{{0, 0, 0}, {10, 21, 0}, {20, 0, 0}}}}, 22)},
      {U'.', {46, false}, glyph_of({{{{3, 0, 0}, {3, 0, 0}}}}, 6)},
      {U'<', {60, false}, glyph_of({{{{14, 18, 0}, {2, 9, 0}, {14, 0, 0}}}}, 16)},
      // A full circle of two half turns, and a quarter arc clockwise after a line.
      {U'O', {79, false}, glyph_of({{{{2, 10.5, 0}, {18, 10.5, 1}, {2, 10.5, 1}}}}, 20)},
      {U'J', {74, false}, glyph_of({{{{12, 21, 0}, {12, 5, 0}, {5, -2, -std::tan(M_PI / 8)}}}}, 15)},
      {U'\u00E9', {0x82, false}, glyph_of({{{{1, 1, 0}, {9, 9, 0.25}}}}, 11)},
      {U'\U0001F600', {0xF600, true}, glyph_of({{{{0, 0, 0}, {21, 21, 0}}}}, 24)},
  };
  return font;
}

// Sizes are asserted so that the indexing below stays in range; the vertices use EXPECT, so one
// run reports each vertex that is off.
void expect_strokes_equal(const std::vector<Stroke>& expected, const std::vector<conv_test::ReadStroke>& read,
                          double scale, double position_tolerance, double bulge_tolerance, const std::string& what) {
  ASSERT_EQ(read.size(), expected.size()) << what;
  for (std::size_t s = 0; s < expected.size(); ++s) {
    ASSERT_EQ(read[s].size(), expected[s].vertices.size()) << what << " stroke " << s;
    for (std::size_t v = 0; v < read[s].size(); ++v) {
      const Vertex& vertex = expected[s].vertices[v];
      EXPECT_NEAR(read[s][v].x, vertex.x * scale, position_tolerance) << what << " stroke " << s << " vertex " << v;
      EXPECT_NEAR(read[s][v].y, vertex.y * scale, position_tolerance) << what << " stroke " << s << " vertex " << v;
      EXPECT_NEAR(read[s][v].bulge, vertex.bulge, bulge_tolerance) << what << " stroke " << s << " vertex " << v;
    }
  }
}

TEST(ConversionNumbers, CompactAndTheSameEverywhere) {
  const struct {
    double value;
    // An upper bound: trailing zeros go, so 2.0 at 4 decimals is 2, while the zeros of 1000000
    // stay. A value that rounds to zero loses its sign, as -0.00001 does at 4 decimals.
    int decimals;
    const char* written;
  } cases[] = {
      {1.5, 4, "1.5"},       {2.0, 4, "2"},           {-0.00001, 4, "0"},   {1.0 / 3, 4, "0.3333"},
      {-2.5, 4, "-2.5"},     {2.0 / 3, 6, "0.666667"}, {1000000, 3, "1000000"}, {0.41421356, 6, "0.414214"},
      {-0.0, 3, "0"},        {12.3456789, 0, "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(tools::compact_number(c.value, c.decimals), c.written) << c.value;
}

TEST(ConversionMeasures, InkBoxReachesTheArcsTrueExtent) {
  // A half turn counterclockwise from (0, 0) to (2, 0) dips to y = -1; clockwise it rises to 1.
  const Glyph down = glyph_of({{{{0, 0, 0}, {2, 0, 1}}}}, 3);
  // The centre is (1, 0) and the radius 1, so the lowest point lies between the two vertices, and
  // a box made from the ends alone would give min_y 0.
  const geometry::Box box_down = tools::ink_box(down);
  EXPECT_FALSE(box_down.empty);
  EXPECT_DOUBLE_EQ(box_down.min_y, -1);
  EXPECT_DOUBLE_EQ(box_down.max_y, 0);
  const Glyph up = glyph_of({{{{0, 0, 0}, {2, 0, -1}}}}, 3);
  EXPECT_DOUBLE_EQ(tools::ink_box(up).max_y, 1);
  EXPECT_DOUBLE_EQ(tools::ink_box(up).min_y, 0);
  // A quarter turn counterclockwise about the origin from (1, 0) to (0, 1): no extreme beyond its ends.
  const Glyph quarter = glyph_of({{{{1, 0, 0}, {0, 1, std::tan(M_PI / 8)}}}}, 3);
  const geometry::Box box_quarter = tools::ink_box(quarter);
  EXPECT_NEAR(box_quarter.max_x, 1, 1e-12);
  EXPECT_NEAR(box_quarter.max_y, 1, 1e-12);
  // The whole circle would reach x = -1; 0 shows that the box follows the arc and not its circle.
  // The tolerance is needed because the tangent is rounded.
  EXPECT_NEAR(box_quarter.min_x, 0, 1e-12);
  const tools::Circle circle = tools::arc_circle({1, 0, 0}, {0, 1, std::tan(M_PI / 8)});
  EXPECT_NEAR(circle.centre_x, 0, 1e-12);
  EXPECT_NEAR(circle.centre_y, 0, 1e-12);
  EXPECT_NEAR(circle.radius, 1, 1e-12);
  EXPECT_TRUE(tools::ink_box(glyph_of({}, 5)).empty);
}

TEST(ConversionMeasures, LetterSpacingIsTheMedianGapAndTheStrayIsMeasured) {
  tools::ConvertedFont font;
  font.height = 10;
  // Gaps between ink and advance: 1, 2, 2, 6; median 2.
  font.glyphs = {
      {U'a', {97, false}, glyph_of({{{{0, 0, 0}, {4, 0, 0}}}}, 5)},
      {U'b', {98, false}, glyph_of({{{{0, 0, 0}, {4, 0, 0}}}}, 6)},
      {U'c', {99, false}, glyph_of({{{{0, 0, 0}, {4, 0, 0}}}}, 6)},
      {U'd', {100, false}, glyph_of({{{{0, 0, 0}, {4, 0, 0}}}}, 10)},
  };
  tools::SpacingFit fit = tools::fit_spacing(font);
  EXPECT_DOUBLE_EQ(fit.letter_spacing, 2);
  EXPECT_DOUBLE_EQ(fit.word_spacing, 6);  // no space: the median advance
  EXPECT_EQ(fit.measured, 4u);
  // The gaps differ from the median 2 by 1, 0, 0 and 4: their mean is 1.25, and divided by the
  // height 10 it is 0.125. The largest, 4, gives 0.4.
  EXPECT_DOUBLE_EQ(fit.mean_difference, (1 + 0 + 0 + 4) / 4.0 / 10);
  EXPECT_DOUBLE_EQ(fit.max_difference, 0.4);
  // A space sets the word spacing with its own advance, 7. Having no ink it has no gap, so
  // measured stays at 4 although the font now has five glyphs.
  font.glyphs.push_back({U' ', {32, false}, glyph_of({}, 7)});
  fit = tools::fit_spacing(font);
  EXPECT_DOUBLE_EQ(fit.word_spacing, 7);
  EXPECT_EQ(fit.measured, 4u);
}

TEST(LffWriter, ReadsBackAsTheGlyphsAtNineUnitsToTheHeight) {
  const tools::ConvertedFont font = hand_made_font();
  const std::string text = tools::lff_font(font, "shxconv 1.0");
  std::string error;
  const std::optional<conv_test::LffFont> read = conv_test::read_lff(text, error);
  ASSERT_TRUE(read) << error << "\n" << text;
  EXPECT_EQ(read->header.at("Format"), "LibreCAD Font 1");
  EXPECT_EQ(read->header.at("Creator"), "shxconv 1.0");
  EXPECT_EQ(read->header.at("Name"), font.family);
  EXPECT_EQ(read->header.at("Encoding"), "UTF-8");
  EXPECT_EQ(read->header.at("LineSpacingFactor"), "1");
  for (const char* key : {"Version", "Author", "License"}) EXPECT_TRUE(read->header.contains(key)) << key;
  const tools::SpacingFit fit = tools::fit_spacing(font);
  EXPECT_NEAR(std::stod(read->header.at("LetterSpacing")), fit.letter_spacing * 9 / 21, 1e-5);
  EXPECT_NEAR(std::stod(read->header.at("WordSpacing")), 10.0 * 9 / 21, 1e-5);

  // Every inked glyph in order, the space (no ink) left to WordSpacing.
  ASSERT_EQ(read->glyphs.size(), font.glyphs.size() - 1);
  for (std::size_t i = 0; i < read->glyphs.size(); ++i) {
    const tools::ConvertedGlyph& expected = font.glyphs[i + 1];
    const conv_test::LffGlyph& glyph = read->glyphs[i];
    EXPECT_EQ(glyph.character, expected.character);
    EXPECT_EQ(glyph.written, tools::utf8_of(expected.character));
    expect_strokes_equal(expected.glyph.strokes, glyph.strokes, 9.0 / 21, 0.5e-5, 0.5e-6, glyph.written);
  }
  // The code is written in hexadecimal, padded to four digits, as in 004f, and longer where it
  // needs to be.
  EXPECT_NE(text.find("\n[1f600] \xF0\x9F\x98\x80\n"), std::string::npos) << "a code point beyond 16 bits";
  // x 2 becomes 2 * 9 / 21 = 0.85714, x 18 becomes 7.71429 and y 10.5 becomes 4.5. A1 is the bulge
  // 1 of a half turn, written at the vertex where the arc ends.
  EXPECT_NE(text.find("\n[004f] O\n0.85714,4.5;7.71429,4.5,A1;0.85714,4.5,A1\n"), std::string::npos) << text;
  EXPECT_EQ(tools::lff_font(font, "shxconv 1.0"), text) << "the same bytes every time";
}

TEST(SvgFontWriter, ReadsBackThroughLibxml2AsTheGlyphsWithArcs) {
  const tools::ConvertedFont font = hand_made_font();
  const std::string text = tools::svg_font(font);
  std::string error;
  const std::optional<conv_test::SvgFont> read = conv_test::read_svg_font(text, error);
  ASSERT_TRUE(read) << error << "\n" << text;
  const double scale = tools::svg_units_per_font_unit(font);
  // Taking the whole number 36 for 35.7 makes the em 28 * 36 = 1008 and keeps whole advances
  // whole: 9 units are 324.
  EXPECT_EQ(scale, 36);  // 1000 / 28, rounded
  EXPECT_EQ(read->family, font.family);
  EXPECT_EQ(read->units_per_em, 28 * 36);
  EXPECT_EQ(read->ascent, 21 * 36);
  EXPECT_EQ(read->descent, 7 * 36);
  EXPECT_TRUE(read->has_missing_glyph);
  EXPECT_GT(read->default_advance, 0);
  // Here the space is kept, so the indexes of the two lists match without an offset.
  ASSERT_EQ(read->glyphs.size(), font.glyphs.size());
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const tools::ConvertedGlyph& expected = font.glyphs[i];
    const conv_test::SvgFontGlyph& glyph = read->glyphs[i];
    EXPECT_EQ(glyph.unicode, tools::utf8_of(expected.character)) << "escaped and read back whole";
    EXPECT_TRUE(glyph.has_advance);
    EXPECT_DOUBLE_EQ(glyph.advance, expected.glyph.advance.x * scale);
    expect_strokes_equal(expected.glyph.strokes, conv_test::strokes_of(glyph.path), scale, 0.5e-3, 1e-6,
                         glyph.unicode);
  }
  // Four hexadecimal digits follow uni; a code point that needs more takes the shorter prefix u.
  EXPECT_EQ(read->glyphs[0].name, "uni0020");
  EXPECT_EQ(read->glyphs.back().name, "u1F600");
  // Looked for in the raw text, because a parser would give back the same character for another
  // spelling such as a numeric reference.
  EXPECT_NE(text.find("unicode=\"&lt;\""), std::string::npos);
  EXPECT_NE(text.find("unicode=\"&quot;\""), std::string::npos);
}

TEST(SvgFontWriter, ControlCharactersNeverReachTheAttributes) {
  // The bytes 0x01, tab and 0x7F are dropped, and four of the markup characters become entities.
  // The apostrophe stays as it is, which suits attributes written in double quotes.
  EXPECT_EQ(tools::xml_attribute("a\x01\tb\x7F<&\"'>"), "ab&lt;&amp;&quot;'&gt;");
  tools::ConvertedFont font = hand_made_font();
  font.family = "Tab\there\x1b[31m";
  std::string error;
  const std::optional<conv_test::SvgFont> read = conv_test::read_svg_font(tools::svg_font(font), error);
  // An escape character is not allowed in XML 1.0, so reading the font back at all shows that it
  // was taken out. The plain characters [31m that followed it remain.
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->family, "Tabhere[31m");
}

}  // namespace
