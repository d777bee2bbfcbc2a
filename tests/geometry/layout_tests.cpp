// Texts laid out in a CAD text style: each style option is the plain
// transform of the default drawing; control codes, underline and overline,
// several lines, characters the font lacks, bad UTF-8 and long texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "tests/support/shx_builder.h"

namespace {

using geometry::Drawing;
using geometry::HAlign;
using geometry::Point;
using geometry::Stroke;
using geometry::Style;
using geometry::VAlign;
using shx_test::definition;

constexpr double pi = 3.14159265358979323846;

// A refused fixture is recorded as a failure without ending the function, since it returns a value
// and the ASSERT macros need a void function. The caller then gets the image with a default index,
// so fonts built before the tests start still have a value.
font::Font font_of(const shx_test::Bytes& image) {
  const font::ParseResult parsed = font::parse_font(image);
  if (!parsed.font) ADD_FAILURE() << "fixture refused: " << parsed.refusal;
  return {image, parsed.font.value_or(font::ParsedFont{})};
}

// Above 10, below 3. Each character's strokes in font units:
//   A: (0,0) (0,8) (4,8) (4,0), advance 6
//   B: a half circle from (0,0) to (6,0) below the baseline (bulge 1), advance 7
//   %, d, degree, plus-minus, diameter: an upright line 4, 1, 2, 3, 5 high, advance 1, 1, 2, 3, 5
// 'x' and 'y' are missing.
const font::Font test_font = font_of(shx_test::build_unifont(
    definition("t", {10, 3, 0, 0, 0, 0}),
    {{0x25, definition("", {0x44, 0x02, 0x4C, 0x10, 0x00})},
     {0x41, definition("", {0x84, 0x40, 0x8C, 0x02, 0x20, 0x00})},
     {0x42, definition("", {0x0C, 6, 0, 127, 0x02, 0x10, 0x00})},
     {0x64, definition("", {0x14, 0x02, 0x1C, 0x10, 0x00})},
     {0xB0, definition("", {0x24, 0x02, 0x2C, 0x20, 0x00})},
     {0xB1, definition("", {0x34, 0x02, 0x3C, 0x30, 0x00})},
     {0x2205, definition("", {0x54, 0x02, 0x5C, 0x50, 0x00})}}));

// Puts the font alone in the set, with no bigfont beside it. The default style has a text height
// of 1, so a font with 10 units above the baseline is drawn at a tenth of its units.
Drawing draw(const font::Font& font, const std::string& text, const Style& style = {}, double tolerance = 0.01) {
  return geometry::draw(geometry::FontSet{&font, nullptr}, text, style, tolerance);
}

// The test font has 10 units above the baseline, so a height of 10 gives a scale of 1 and the
// expected numbers can be read as font units. A height of 20 doubles them.
Style height(double h) {
  Style style;
  style.height = h;
  return style;
}

// Compares stroke counts and vertex counts before indexing, so a shorter result can't be read past
// its end. A failed ASSERT leaves this helper but not the calling test. An eps of 0 asks for
// exactly equal numbers.
void expect_strokes_near(const std::vector<Stroke>& actual, const std::vector<Stroke>& expected,
                         const std::string& what, double eps = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t s = 0; s < actual.size(); ++s) {
    ASSERT_EQ(actual[s].vertices.size(), expected[s].vertices.size()) << what << ", stroke " << s;
    for (std::size_t v = 0; v < actual[s].vertices.size(); ++v) {
      const geometry::Vertex& a = actual[s].vertices[v];
      const geometry::Vertex& e = expected[s].vertices[v];
      EXPECT_NEAR(a.x, e.x, eps) << what << ", stroke " << s << " vertex " << v;
      EXPECT_NEAR(a.y, e.y, eps) << what << ", stroke " << s << " vertex " << v;
      EXPECT_NEAR(a.bulge, e.bulge, eps) << what << ", stroke " << s << " vertex " << v;
    }
  }
}

// Moves the points of a copy and leaves the bulges alone. With a map that stretches or slants, the
// result is right only for straight strokes, since such a map would turn a circle's arc into an
// ellipse's.
std::vector<Stroke> mapped(const std::vector<Stroke>& strokes, const std::function<Point(Point)>& map) {
  std::vector<Stroke> result = strokes;
  for (Stroke& stroke : result) {
    for (geometry::Vertex& vertex : stroke.vertices) {
      const Point p = map({vertex.x, vertex.y});
      vertex.x = p.x;
      vertex.y = p.y;
    }
  }
  return result;
}

TEST(Layout, TheDefaultDrawingIsTheGlyphsOneAfterAnotherAtTheTextHeight) {
  const Drawing drawing = draw(test_font, "AB", height(20));
  // At scale 2 the first glyph advances 6 * 2 = 12, so the second starts at x = 12 and its chord
  // of 6 units ends at 24. Its bulge stays 1, because uniform scaling doesn't change an arc's
  // angle.
  expect_strokes_near(drawing.strokes, {Stroke{{{0, 0, 0}, {0, 16, 0}, {8, 16, 0}, {8, 0, 0}}},
                                        Stroke{{{12, 0, 0}, {24, 0, 1}}}},
                      "AB at height 20");
  EXPECT_DOUBLE_EQ(drawing.advance, 26);
  EXPECT_TRUE(drawing.missing.empty());
  EXPECT_TRUE(drawing.faulty.empty());
  EXPECT_FALSE(drawing.budget_exhausted);
  // The half circle of radius 6 about (18, 0) reaches down to -6.
  ASSERT_FALSE(drawing.extent.empty);
  EXPECT_NEAR(drawing.extent.min_x, 0, 1e-9);
  // The extent covers the ink and not the advance: it ends at 24, where the half circle ends,
  // though the advance goes on to 26.
  EXPECT_NEAR(drawing.extent.max_x, 24, 1e-9);
  EXPECT_NEAR(drawing.extent.min_y, -6, 1e-9);
  EXPECT_NEAR(drawing.extent.max_y, 16, 1e-9);
}

TEST(Layout, EachStyleOptionIsThePlainTransformOfTheDefaultDrawing) {
  // The text has straight strokes only, so no arc is flattened and the vertices of every variant
  // match the plain ones one to one.
  const Drawing plain = draw(test_font, "AA", height(10));  // font units as they are; advance 12
  // A slant shifts a point sideways by its height times the tangent: at 30 degrees a corner at y =
  // 8 moves about 4.62 to the right, and one on the baseline stays put.
  const double t30 = std::tan(pi / 6);
  const double c30 = std::cos(pi / 6);
  const double s30 = std::sin(pi / 6);
  // Each case gives a change to the style, the map that must turn the plain points into the new
  // ones, and the advance expected. The advance is measured along the baseline, so a turn or a
  // slant leaves it at 12.
  struct Case {
    const char* what;
    std::function<void(Style&)> set;
    std::function<Point(Point)> map;
    double advance;
  };
  const Case cases[] = {
      {"height 20", [](Style& s) { s.height = 20; }, [](Point p) { return Point{2 * p.x, 2 * p.y}; }, 24},
      {"width factor 2", [](Style& s) { s.width_factor = 2; }, [](Point p) { return Point{2 * p.x, p.y}; }, 24},
      {"width factor 0.5", [](Style& s) { s.width_factor = 0.5; }, [](Point p) { return Point{p.x / 2, p.y}; }, 6},
      {"oblique 30", [](Style& s) { s.oblique_degrees = 30; }, [&](Point p) { return Point{p.x + p.y * t30, p.y}; }, 12},
      {"oblique -30", [](Style& s) { s.oblique_degrees = -30; }, [&](Point p) { return Point{p.x - p.y * t30, p.y}; }, 12},
      {"rotation 90", [](Style& s) { s.rotation_degrees = 90; }, [](Point p) { return Point{-p.y, p.x}; }, 12},
      {"rotation -270", [](Style& s) { s.rotation_degrees = -270; }, [](Point p) { return Point{-p.y, p.x}; }, 12},
      {"rotation 30", [](Style& s) { s.rotation_degrees = 30; },
       [&](Point p) { return Point{p.x * c30 - p.y * s30, p.x * s30 + p.y * c30}; }, 12},
      {"center", [](Style& s) { s.halign = HAlign::center; }, [](Point p) { return Point{p.x - 6, p.y}; }, 12},
      {"right", [](Style& s) { s.halign = HAlign::right; }, [](Point p) { return Point{p.x - 12, p.y}; }, 12},
      {"bottom", [](Style& s) { s.valign = VAlign::bottom; }, [](Point p) { return Point{p.x, p.y + 3}; }, 12},
      {"middle", [](Style& s) { s.valign = VAlign::middle; }, [](Point p) { return Point{p.x, p.y - 5}; }, 12},
      {"top", [](Style& s) { s.valign = VAlign::top; }, [](Point p) { return Point{p.x, p.y - 10}; }, 12},
      {"width 2, right, turned 90",
       [](Style& s) {
         // The order matters: stretch, then align, then turn. The stretched advance is 24, so
         // right alignment moves x to 2x - 24, and the quarter turn then sends (x, y) to (-y, x).
         // Aligning by the unstretched 12 or after the turn would give other points.
         s.width_factor = 2;
         s.halign = HAlign::right;
         s.rotation_degrees = 90;
       },
       [](Point p) { return Point{-p.y, 2 * p.x - 24}; }, 24},
      {"oblique 30, center, top, height 20",
       [](Style& s) {
         // Centring uses half the scaled advance, 24 / 2 = 12, and takes no account of the slant.
         // The top alignment lowers the text by its full height, 20.
         s.oblique_degrees = 30;
         s.halign = HAlign::center;
         s.valign = VAlign::top;
         s.height = 20;
       },
       [&](Point p) { return Point{2 * p.x + 2 * p.y * t30 - 12, 2 * p.y - 20}; }, 24},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh style at height 10, so no option leaks into the next case;
    // the cases that set a height overwrite this one.
    Style style = height(10);
    c.set(style);
    const Drawing drawing = draw(test_font, "AA", style);
    expect_strokes_near(drawing.strokes, mapped(plain.strokes, c.map), c.what);
    EXPECT_NEAR(drawing.advance, c.advance, 1e-9) << c.what;
  }
}

// Turning and uniform scaling are similarities, so the arc must stay one piece with bulge 1. The
// chord of 6 units becomes 12 long and ends at (12c, 12s). The centre is 3 above the baseline, so
// the lowest ink is at 3 - 6 = -3, which the two end points alone wouldn't show.
TEST(Layout, RotationAndScaleKeepArcsAsBulges) {
  Style style = height(20);
  style.rotation_degrees = 30;
  const Drawing drawing = draw(test_font, "B", style);
  const double c = std::cos(pi / 6);
  const double s = std::sin(pi / 6);
  expect_strokes_near(drawing.strokes, {Stroke{{{0, 0, 0}, {12 * c, 12 * s, 1}}}}, "B turned 30 degrees");
  // The half circle about (6c, 6s) of radius 6 on the right of its chord.
  EXPECT_NEAR(drawing.extent.min_y, 6 * s - 6, 1e-9);
}

TEST(Layout, AStretchedOrSlantedArcIsFlattenedWithinTheTolerance) {
  // Two rounds: first the stretch by 2 without a slant, then the slant of 20 degrees at the normal
  // width. Either one alone turns the circle into an ellipse, which a bulge can't express.
  for (const double width_factor : {2.0, 1.0}) {
    Style style = height(10);
    style.width_factor = width_factor;
    style.oblique_degrees = width_factor == 1 ? 20 : 0;
    const double slant = std::tan(20 * pi / 180) * (width_factor == 1 ? 1 : 0);
    const double tolerance = 0.01;
    const Drawing drawing = draw(test_font, "B", style, tolerance);
    ASSERT_EQ(drawing.strokes.size(), 1u);
    const std::vector<geometry::Vertex>& vertices = drawing.strokes[0].vertices;
    // An arc left as a bulge would have two vertices; more than eight shows that it was really
    // divided into chords.
    ASSERT_GT(vertices.size(), 8u);
    EXPECT_EQ(vertices.front().x, 0);
    EXPECT_EQ(vertices.front().y, 0);
    EXPECT_NEAR(vertices.back().x, 6 * width_factor, 1e-12);
    EXPECT_NEAR(vertices.back().y, 0, 1e-12);
    // Undone stretch and slant, every vertex lies on the circle about (3, 0)
    // of radius 3, and the middle of every chord within the tolerance of it.
    const auto unmapped = [&](double x, double y) { return Point{(x - slant * y) / width_factor, y}; };
    // The checks undo the style's transform, so both rounds can be measured against the same
    // circle. A bulge of 0 at each vertex shows that nothing but straight pieces is left.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      EXPECT_EQ(vertices[i].bulge, 0);
      const Point p = unmapped(vertices[i].x, vertices[i].y);
      EXPECT_NEAR(std::hypot(p.x - 3, p.y), 3, 1e-9);
      // The first vertex has no chord before it, and i - 1 would wrap around.
      if (i == 0) continue;
      const Point m = unmapped((vertices[i - 1].x + vertices[i].x) / 2, (vertices[i - 1].y + vertices[i].y) / 2);
      // A chord's middle lies inside the circle, so the radius less its distance from the centre
      // is the gap between chord and arc.
      EXPECT_LE(3 - std::hypot(m.x - 3, m.y), tolerance);
    }
  }
}

TEST(Layout, AnArcHalvedKeepsItsPoints) {
  // A glyph handing over a piece of bulge 3 (sweep 4 atan 3, about 300 degrees).
  // The drawing keeps such a piece as its two halves.
  const Stroke wide{{{0, 0, 0}, {2, 0, 3}}};
  const geometry::ArcHalves halves = geometry::halve_arc({0, 0}, {2, 0}, 3);
  // A bulge is the tangent of a quarter of the sweep, so halving the sweep halves the angle and
  // not the bulge: atan 3 is about 71.6 degrees, and the tangent of half of that is about 0.72.
  // Both halves are now below a half turn.
  EXPECT_NEAR(halves.bulge, std::tan(std::atan(3.0) / 2), 1e-15);
  EXPECT_NEAR(halves.middle.x, 1, 1e-15);
  EXPECT_NEAR(halves.middle.y, -3, 1e-15);  // below the chord by bulge × half chord
  const std::vector<Point> whole = geometry::flatten(wide, 1e-3);
  const std::vector<Point> parts = geometry::flatten(
      Stroke{{{0, 0, 0}, {halves.middle.x, halves.middle.y, halves.bulge}, {2, 0, halves.bulge}}}, 1e-3);
  // Flattening the whole arc must choose the same division as flattening its halves; the counts
  // have to agree before the points can be paired.
  ASSERT_EQ(whole.size(), parts.size());
  for (std::size_t i = 0; i < whole.size(); ++i) {
    EXPECT_NEAR(whole[i].x, parts[i].x, 1e-12);
    EXPECT_NEAR(whole[i].y, parts[i].y, 1e-12);
  }
}

// The first line advances 6 and is shifted left by 3. The second advances 12 and is shifted by 6,
// so its second glyph starts at x = 0. The carriage return and line feed count as one break; two
// breaks would put the second line a further step down.
TEST(Layout, EachLineIsAlignedByItselfAndLinesStepDown) {
  Style style = height(10);
  style.halign = HAlign::center;
  style.line_spacing = 2;
  const Drawing drawing = draw(test_font, "A\r\nAA", style);
  const Stroke a{{{0, 0, 0}, {0, 8, 0}, {4, 8, 0}, {4, 0, 0}}};
  // One step is the line spacing times the text height times 5/3, here 2 * 10 * 5/3 = 33.3 units,
  // downwards because y points up.
  const double second = -2 * 10 * 5.0 / 3.0;
  expect_strokes_near(drawing.strokes,
                      {mapped({a}, [](Point p) { return Point{p.x - 3, p.y}; })[0],
                       mapped({a}, [&](Point p) { return Point{p.x - 6, p.y + second}; })[0],
                       mapped({a}, [&](Point p) { return Point{p.x, p.y + second}; })[0]},
                      "two lines, centred");
  // The advance is that of the widest line, 12, and not the sum of both, 18.
  EXPECT_DOUBLE_EQ(drawing.advance, 12);
}

TEST(Layout, ControlCodesDrawWhatTheyStandFor) {
  struct Case {
    const char* coded;
    const char* plain;  // drawn with control codes off
  };
  // A numeric code takes at most three digits: in the third of the 65 cases, 065 is the character
  // and the 1 after it is plain text. The values 256 and 0 name no character here, so their
  // percent signs and digits stay in the text, as does an unknown letter or a pair of signs at the
  // end.
  const Case cases[] = {
      {"%%d", "\u00B0"}, {"%%D", "\u00B0"},  {"%%p", "\u00B1"},     {"%%c", "\u2205"},  {"A%%%A", "A%A"},
      {"%%65", "A"},     {"%%065B", "AB"},   {"%%0651", "A1"},      {"%%x", "%%x"},     {"A%%", "A%%"},
      {"%%256", "%%256"}, {"%%0", "%%0"},    {"%%uA%%U", "A"},      {"%%oA%%O", "A"},
  };
  for (const Case& c : cases) {
    Style literal = height(10);
    literal.control_codes = false;
    const Drawing coded = draw(test_font, c.coded, height(10));
    const Drawing plain = draw(test_font, c.plain, literal);
    // Underlining and overlining add a stroke that the plain text lacks, so for those codes only
    // the advances are compared: the codes themselves must take up no width.
    if (std::string(c.coded).find("%%u") == std::string::npos && std::string(c.coded).find("%%o") == std::string::npos) {
      expect_strokes_near(coded.strokes, plain.strokes, c.coded);
    }
    EXPECT_DOUBLE_EQ(coded.advance, plain.advance) << c.coded;
  }
  Style literal = height(10);
  literal.control_codes = false;
  // With the codes off, three glyphs of advance 1 are drawn. Read as a code, the same text would
  // be the degree sign with advance 2.
  EXPECT_DOUBLE_EQ(draw(test_font, "%%d", literal).advance, 3);  // %, %, d
}

TEST(Layout, SymbolsFallBackToCadCodesOrTheOtherDiameterSign) {
  // A shapes font with CAD's codes 127, 128, 129 draws them for %%d %%p %%c.
  const font::Font cad_shapes = font_of(shx_test::build_font({{0, definition("s", {10, 2, 0, 0})},
                                                              {127, definition("", {0x24, 0x02, 0x2C, 0x20, 0})},
                                                              {128, definition("", {0x34, 0x02, 0x3C, 0x30, 0})},
                                                              {129, definition("", {0x54, 0x02, 0x5C, 0x50, 0})}}));
  // The three fallback glyphs advance 2, 3 and 5 units. The default height of 1 over the font's 10
  // units makes that 1.0.
  EXPECT_DOUBLE_EQ(draw(cad_shapes, "%%d%%p%%c").advance, (2 + 3 + 5) / 10.0);
  EXPECT_TRUE(draw(cad_shapes, "%%d%%p%%c").missing.empty());
  // A unifont without U+2205 but with U+2300; one without the degree sign but with 127.
  const font::Font other_diameter =
      font_of(shx_test::build_unifont(definition("u", {10, 3, 0, 0, 0, 0}),
                                      {{0x7F, definition("", {0x24, 0x02, 0x2C, 0x20, 0})},
                                       {0x2300, definition("", {0x54, 0x02, 0x5C, 0x50, 0})}}));
  // The diameter sign is found under U+2300 with advance 5 and the degree sign under 127 with
  // advance 2, which makes the 7 expected below. A symbol found by a fallback must not be reported
  // as missing.
  const Drawing drawn = draw(other_diameter, "%%c%%d", height(10));
  EXPECT_DOUBLE_EQ(drawn.advance, 7);
  EXPECT_TRUE(drawn.missing.empty());
  // None at all: the character is missing, named as the symbol.
  const Drawing lacking = draw(other_diameter, "%%p", height(10));
  ASSERT_EQ(lacking.missing.size(), 1u);
  EXPECT_EQ(lacking.missing[0].character, U'\u00B1');
}

// Finds the first stroke of exactly two vertices that both lie at the given height. The letter
// glyph used with it has four vertices, so it can't be taken for a rule. The pointer leads into
// the drawing, which must therefore outlive it; null means there is no such rule.
const Stroke* rule_at(const Drawing& drawing, double y) {
  for (const Stroke& stroke : drawing.strokes) {
    if (stroke.vertices.size() == 2 && std::fabs(stroke.vertices[0].y - y) < 1e-9 &&
        std::fabs(stroke.vertices[1].y - y) < 1e-9) {
      return &stroke;
    }
  }
  return nullptr;
}

TEST(Layout, UnderlineAndOverlineRunUnderTheCharactersTheyCover) {
  const Drawing under = draw(test_font, "%%uAA%%uA", height(10));
  // Three glyphs and one rule. The second code switches the underline off, so the rule stops at
  // 12, after two advances of 6, and the third glyph has none.
  ASSERT_EQ(under.strokes.size(), 4u);
  const Stroke* line = rule_at(under, -2);
  ASSERT_NE(line, nullptr);
  EXPECT_DOUBLE_EQ(line->vertices[0].x, 0);
  EXPECT_DOUBLE_EQ(line->vertices[1].x, 12);

  const Drawing over = draw(test_font, "A%%oA", height(10));
  // The overline lies 2 above the 10 units of text height, as the underline lies 2 below the
  // baseline. It starts at 6, where its code stands, and is closed by the end of the text.
  const Stroke* top = rule_at(over, 12);
  ASSERT_NE(top, nullptr);
  EXPECT_DOUBLE_EQ(top->vertices[0].x, 6);
  EXPECT_DOUBLE_EQ(top->vertices[1].x, 12);

  // A run still on ends with its line and goes on under the next.
  const Drawing lines = draw(test_font, "%%uA\nAA", height(10));
  ASSERT_NE(rule_at(lines, -2), nullptr);
  // The second rule keeps its distance of 2 from its own baseline, which lies one step of 10 * 5/3
  // lower at the default line spacing.
  const Stroke* next = rule_at(lines, -2 - 50.0 / 3.0);
  ASSERT_NE(next, nullptr);
  EXPECT_NEAR(next->vertices[1].x - next->vertices[0].x, 12, 1e-9);

  // Turned with the text, and nothing under no characters.
  Style turned = height(10);
  turned.rotation_degrees = 90;
  const Drawing rotated = draw(test_font, "%%uA%%u%%u%%u", turned);
  // The codes after the glyph switch the underline off, on and off again. The second run covers no
  // character and must leave no stroke of zero length, so one glyph and one rule remain. The
  // quarter turn takes the rule from y = -2 to x = 2.
  ASSERT_EQ(rotated.strokes.size(), 2u);
  expect_strokes_near({rotated.strokes[1]}, {Stroke{{{2, 0, 0}, {2, 6, 0}}}}, "underline turned 90");
}

TEST(Layout, MissingCharactersAdvanceByNothingAndAreNamedOnceInOrder) {
  const Drawing drawing = draw(test_font, "AxAyxA\xFF\xC3", height(10));
  // Three drawn glyphs of 6 units each; the characters between them leave no gap.
  EXPECT_DOUBLE_EQ(drawing.advance, 18);
  EXPECT_EQ(drawing.strokes.size(), 3u);
  ASSERT_EQ(drawing.missing.size(), 3u);
  EXPECT_EQ(drawing.missing[0].character, U'x');
  EXPECT_EQ(drawing.missing[0].code.code, 0x78u);
  EXPECT_EQ(drawing.missing[1].character, U'y');
  EXPECT_EQ(drawing.missing[2].character, U'\uFFFD');  // both bad bytes, named once

  // A character the shapes font's code page lacks has no code to look for.
  const font::Font shapes = font_of(shx_test::small_font());
  const Drawing lacking = draw(shapes, "A\u65E5A");
  ASSERT_EQ(lacking.missing.size(), 1u);
  EXPECT_EQ(lacking.missing[0].character, U'\u65E5');
  // A code of 0 marks a character that couldn't be mapped to the font's code page, unlike the x
  // above, which has a code but no shape.
  EXPECT_EQ(lacking.missing[0].code.code, 0u);
  EXPECT_EQ(lacking.strokes.size(), 2u);
}

TEST(Layout, ALongTextDrawsCompletely) {
  const std::string text(100000, 'A');
  const Drawing drawing = draw(test_font, text, height(10));
  EXPECT_FALSE(drawing.budget_exhausted);
  // Each glyph is one stroke, so the count shows that none of the 100,000 was dropped; the advance
  // of 600,000 shows the same for the positions.
  EXPECT_EQ(drawing.strokes.size(), text.size());
  EXPECT_DOUBLE_EQ(drawing.advance, 6.0 * text.size());
}

// W: 300 half circles one after another (code 12), about 1,200 units of work.
shx_test::Bytes many_half_circles() {
  shx_test::Bytes bytes{0};  // an empty name
  // Each command draws a half circle over a chord 2 units wide, with 127 as the bulge of a half
  // turn, so the glyph becomes a row 600 units long.
  for (int i = 0; i < 300; ++i) bytes.insert(bytes.end(), {0x0C, 2, 0, 127});
  bytes.push_back(0);
  return bytes;
}

// R and S call themselves three times over, to the nesting bound: each
// spends a whole character's work bound. C is cut short inside an operand.
const font::Font heavy_font = font_of(shx_test::build_unifont(
    definition("h", {10, 3, 0, 0, 0, 0}),
    {{0x41, definition("", {0x84, 0x40, 0x8C, 0x02, 0x20, 0x00})},
     {0x43, definition("", {0x08, 5})},
     {0x57, many_half_circles()},
     {0x52, definition("", {0x07, 0x00, 0x52, 0x07, 0x00, 0x52, 0x07, 0x00, 0x52, 0x00})},
     {0x53, definition("", {0x07, 0x00, 0x53, 0x07, 0x00, 0x53, 0x07, 0x00, 0x53, 0x00})}}));

TEST(Layout, FaultyGlyphsAreNamedAndTheTextsBudgetEndsAHostileText) {
  // A glyph met again is not interpreted again: many R cost one bound.
  const Drawing repeated = draw(heavy_font, std::string(200, 'R') + "CACA", height(10));
  EXPECT_FALSE(repeated.budget_exhausted);
  // Each faulty glyph is listed once, in the order of its first appearance, however often the text
  // repeats it.
  ASSERT_EQ(repeated.faulty.size(), 2u);
  EXPECT_EQ(repeated.faulty[0].code, 0x52u);
  EXPECT_EQ(repeated.faulty[1].code, 0x43u);
  EXPECT_EQ(repeated.strokes.size(), 2u);  // the two A

  // A second such glyph in a short text finds the text's budget spent.
  const Drawing hostile = draw(heavy_font, "RASA", height(10));
  // The first faulty glyph draws nothing and advances by nothing. Once the budget is spent the
  // text ends, so the last letter isn't drawn and the advance stays at the 6 of the one before.
  EXPECT_TRUE(hostile.budget_exhausted);
  EXPECT_EQ(hostile.strokes.size(), 1u);  // the A before S
  EXPECT_DOUBLE_EQ(hostile.advance, 6);

  // Chords are work too: a stretched text at a tolerance far below its size
  // would make 4,096 an arc; the budget ends it instead.
  Style stretched = height(1e6);
  // The stretch is what makes the arcs cost work: without it they would be kept as bulges and need
  // no chords. Three glyphs of 300 arcs at 4,096 chords each would come to about 3.7 million.
  stretched.width_factor = 2;
  const Drawing chords = draw(heavy_font, "AWWW", stretched, 1e-9);
  EXPECT_TRUE(chords.budget_exhausted);
  std::size_t vertices = 0;
  for (const Stroke& stroke : chords.strokes) vertices += stroke.vertices.size();
  // The limit allows about a million vertices, plus the work bound of one character for each of
  // the four in the text.
  EXPECT_LE(vertices, (std::size_t{1} << 20) + 4 * geometry::work_per_character);
  // The same at a sane tolerance draws completely.
  EXPECT_FALSE(draw(heavy_font, "AWWW", stretched, 1e3).budget_exhausted);
}

TEST(Layout, StylesOutOfRangeAreRefusedAndClampedNeverNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::function<void(Style&)> set;
  };
  const Case cases[] = {
      {"NaN height", [&](Style& s) { s.height = nan; }},
      {"zero height", [](Style& s) { s.height = 0; }},
      {"negative height", [](Style& s) { s.height = -2; }},
      {"huge height", [](Style& s) { s.height = 1e300; }},
      {"zero width factor", [](Style& s) { s.width_factor = 0; }},
      {"infinite width factor", [&](Style& s) { s.width_factor = infinity; }},
      {"oblique 90", [](Style& s) { s.oblique_degrees = 90; }},
      {"oblique -90", [](Style& s) { s.oblique_degrees = -90; }},
      {"NaN oblique", [&](Style& s) { s.oblique_degrees = nan; }},
      {"infinite rotation", [&](Style& s) { s.rotation_degrees = -infinity; }},
      {"zero line spacing", [](Style& s) { s.line_spacing = 0; }},
      {"unknown alignment", [](Style& s) { s.halign = static_cast<HAlign>(7); }},
      {"unknown vertical alignment", [](Style& s) { s.valign = static_cast<VAlign>(-1); }},
  };
  for (const Case& c : cases) {
    Style style;
    // A single field is spoiled in an otherwise default style, so the refusal can only come from
    // that field.
    c.set(style);
    std::string reason;
    EXPECT_FALSE(geometry::valid_style(style, &reason)) << c.what;
    EXPECT_FALSE(reason.empty()) << c.what;
    EXPECT_TRUE(geometry::valid_style(geometry::clamped_style(style))) << c.what;
    // The style is passed on as it is, without clamping it first: drawing has to cope with a
    // refused style itself and still produce the whole text.
    const Drawing drawing = draw(test_font, "AB%%uA\nBA", style);
    EXPECT_EQ(drawing.strokes.size(), 7u) << c.what;  // five glyphs, an underline on each line
    for (const Stroke& stroke : drawing.strokes) {
      for (const geometry::Vertex& v : stroke.vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.bulge)) << c.what;
      }
    }
    EXPECT_TRUE(std::isfinite(drawing.advance)) << c.what;
  }
  // Extreme values that are still within range: a steep slant short of 90 degrees, many full
  // turns, and a tiny height that is greater than zero.
  Style edge;
  edge.oblique_degrees = -85;
  edge.rotation_degrees = 1e9;
  edge.height = 1e-100;
  EXPECT_TRUE(geometry::valid_style(edge));
  EXPECT_TRUE(geometry::valid_style(Style{}));
}

TEST(Layout, MeasuringGivesTheDrawingsExtentAndAdvance) {
  const geometry::PreparedFonts fonts = geometry::prepare_fonts(geometry::FontSet{&test_font, nullptr});
  // Without a slant the half circles stay bulges, and at 15 degrees they are flattened, so
  // measuring is compared with drawing on both paths.
  for (const double oblique : {0.0, 15.0}) {
    Style style = height(7);
    style.oblique_degrees = oblique;
    style.rotation_degrees = 33;
    style.valign = VAlign::middle;
    // The underline is switched on at the end of the first line, where it covers nothing, and runs
    // on under the second, which begins with a missing character.
    const std::string text = "AB%%u\nxBA";
    const Drawing drawn = geometry::draw(fonts, text, style);
    const Drawing measured = geometry::measure(fonts, text, style);
    // Glyphs interpreted ahead draw as those interpreted in the text.
    expect_strokes_near(drawn.strokes, draw(test_font, text, style).strokes, "prepared fonts", 0);
    EXPECT_TRUE(measured.strokes.empty());
    // Exact equality is intended: a measured text must give the very numbers of the drawn one,
    // with only the strokes left out.
    EXPECT_EQ(measured.extent.min_x, drawn.extent.min_x);
    EXPECT_EQ(measured.extent.min_y, drawn.extent.min_y);
    EXPECT_EQ(measured.extent.max_x, drawn.extent.max_x);
    EXPECT_EQ(measured.extent.max_y, drawn.extent.max_y);
    EXPECT_EQ(measured.advance, drawn.advance);
    EXPECT_EQ(measured.missing.size(), drawn.missing.size());
  }
}

TEST(Layout, StrokesLentOneByOneAreTheDrawingsAndTheCallerCanStop) {
  const geometry::PreparedFonts fonts = geometry::prepare_fonts(geometry::FontSet{&test_font, nullptr});
  Style style = height(10);
  style.width_factor = 1.5;  // the arcs flattened too
  const std::string text = "AB%%uBA\nA";
  const Drawing drawn = geometry::draw(fonts, text, style);
  std::vector<Stroke> lent;
  // The callback gets the strokes in drawing order and returns true to go on. The result it leaves
  // behind holds the extent and the advance but no strokes, as those were already handed over.
  const Drawing rest = geometry::draw_each(fonts, text, style, 0.01, [&](const Stroke& stroke) {
    // The stroke is only lent for the call, so the test keeps a copy.
    lent.push_back(stroke);
    return true;
  });
  expect_strokes_near(lent, drawn.strokes, "lent strokes", 0);
  EXPECT_TRUE(rest.strokes.empty());
  EXPECT_EQ(rest.extent.max_x, drawn.extent.max_x);
  EXPECT_EQ(rest.advance, drawn.advance);

  int calls = 0;
  // The first call returns true and the second false. The text has more than two strokes, so a
  // count of exactly 2 shows that no stroke follows a refusal.
  geometry::draw_each(fonts, text, style, 0.01, [&](const Stroke&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2);
}

TEST(Layout, AnEmptyTextHasNoInk) {
  const Drawing drawing = draw(test_font, "");
  EXPECT_TRUE(drawing.strokes.empty());
  // The flag tells an extent without ink from one that has shrunk to a single point.
  EXPECT_TRUE(drawing.extent.empty);
  EXPECT_EQ(drawing.advance, 0);
}

// The environment variable chooses another folder; an empty value counts as unset. The default is
// put together from adjacent string literals, so the macro for the source folder must itself be a
// string literal.
std::string real_fonts_dir() {
  const char* chosen = std::getenv("SHXTEXT_TEST_FONTS");
  return chosen != nullptr && chosen[0] != '\0' ? std::string(chosen) + "/" : SHXTEXT_SOURCE_DIR "/../shared/fonts/";
}

// A file that can't be opened gives no font, and the tests below skip. One that opens but is
// refused by the parser is a failure, reported by font_of.
std::optional<font::Font> real_font(const std::string& file) {
  // Binary mode keeps the bytes as stored; text mode can translate line ends on some platforms and
  // damage the font.
  std::ifstream in(real_fonts_dir() + file, std::ios::binary);
  if (!in) return std::nullopt;
  return font_of(font::FontImage((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

TEST(Layout, ARealLatinFontDrawsAtTheTextHeight) {
  const std::optional<font::Font> font = real_font("hershey-list-timesr.shx");
  if (!font) GTEST_SKIP() << "no real fonts at " << real_fonts_dir();
  const Drawing drawing = draw(*font, "Hallo Welt", height(10));
  EXPECT_TRUE(drawing.missing.empty());
  EXPECT_TRUE(drawing.faulty.empty());
  EXPECT_GT(drawing.strokes.size(), 10u);
  // Capitals stand about the text height tall; the text runs to the right.
  EXPECT_GT(drawing.extent.max_y, 8);
  // The limits are loose because the tallest letter of a real font needn't reach exactly the
  // height that the font states.
  EXPECT_LT(drawing.extent.max_y, 13);
  EXPECT_GT(drawing.advance, 30);
}

TEST(Layout, ARealPairDrawsEachFontAtTheTextHeight) {
  const std::optional<font::Font> latin = real_font("kst32b-ascii.shx");
  const std::optional<font::Font> japanese = real_font("kst32b-sjis.shx");
  // The pair needs both fonts, so one missing file skips the whole test.
  if (!latin || !japanese) GTEST_SKIP() << "no real fonts at " << real_fonts_dir();
  // The set holds pointers to the fonts inside the two optionals, which must stay alive and
  // unchanged while it is used.
  const geometry::FontSet pair{&*latin, &*japanese};
  const Drawing kanji = geometry::draw(pair, "\u65E5\u672C", height(10));
  const Drawing capitals = geometry::draw(pair, "HE", height(10));
  EXPECT_TRUE(kanji.missing.empty());
  EXPECT_TRUE(capitals.missing.empty());
  ASSERT_FALSE(kanji.extent.empty);
  EXPECT_NEAR(kanji.extent.max_y, 10, 2.5);
  EXPECT_NEAR(capitals.extent.max_y, 10, 2.5);
  // The bigfont alone draws at the text height too.
  const Drawing bigfont_alone = draw(*japanese, "\u65E5\u672C", height(10));
  EXPECT_TRUE(bigfont_alone.missing.empty());
  // The bigfont is scaled by its own height, so its characters come out equally tall with or
  // without the Latin font in front.
  EXPECT_NEAR(bigfont_alone.extent.max_y, kanji.extent.max_y, 1e-9);
  // 日 is not in the Latin font: without the bigfont it is missing.
  const Drawing alone = draw(*latin, "H\u65E5", height(10));
  // One entry only: the H is found, and just the character outside the Latin font is reported.
  ASSERT_EQ(alone.missing.size(), 1u);
  EXPECT_EQ(alone.missing[0].character, U'\u65E5');
}

}  // namespace
