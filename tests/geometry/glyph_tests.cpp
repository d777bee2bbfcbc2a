// The fonts' own geometry of small fixtures: every command's exact effect in
// font units (y up), the format's reading (pen down at every shape's start,
// subshapes inline, code 7 per kind, shape 255, parts), arcs kept as bulges,
// and the bounds that end every glyph.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/geometry.h"
#include "tests/support/shx_builder.h"

namespace {

using geometry::Glyph;
using geometry::GlyphEnd;
using geometry::Stroke;
using shx_test::Bytes;
using shx_test::definition;
using std::numbers::pi;

font::Font font_of(const Bytes& image) {
  const font::ParseResult parsed = font::parse_font(image);
  if (!parsed.font) {
    ADD_FAILURE() << "fixture refused: " << parsed.refusal;
    return {};
  }
  return {image, *parsed.font};
}

font::Font unifont(const std::vector<shx_test::Shape>& shapes) {
  return font_of(shx_test::build_unifont(definition("u", {21, 7, 2, 0, 0, 0}), shapes));
}

font::Font shapes_font(const std::vector<shx_test::Shape>& shapes) {
  std::vector<shx_test::Shape> all{{0, definition("s", {21, 7, 0, 0})}};
  all.insert(all.end(), shapes.begin(), shapes.end());
  return font_of(shx_test::build_font(all));
}

font::Font bigfont(const Bytes& description, const std::vector<shx_test::Shape>& shapes) {
  return font_of(shx_test::build_bigfont({{0x81, 0x9F}, {0xA1, 0xFE}}, description, shapes,
                                         static_cast<unsigned>(2 * shapes.size() + 3)));
}

// One character's shape (name empty, the bytes as given).
shx_test::Shape shape(unsigned code, std::initializer_list<std::uint8_t> bytes) { return {code, definition("", bytes)}; }

struct V {
  double x;
  double y;
  double bulge = 0;
};

// Every vertex exactly, stroke by stroke.
void expect_strokes(const Glyph& glyph, const std::vector<std::vector<V>>& expected) {
  ASSERT_EQ(glyph.strokes.size(), expected.size());
  for (std::size_t s = 0; s < expected.size(); ++s) {
    const Stroke& stroke = glyph.strokes[s];
    ASSERT_EQ(stroke.vertices.size(), expected[s].size()) << "stroke " << s;
    for (std::size_t v = 0; v < expected[s].size(); ++v) {
      EXPECT_EQ(stroke.vertices[v].x, expected[s][v].x) << "stroke " << s << " vertex " << v;
      EXPECT_EQ(stroke.vertices[v].y, expected[s][v].y) << "stroke " << s << " vertex " << v;
      EXPECT_EQ(stroke.vertices[v].bulge, expected[s][v].bulge) << "stroke " << s << " vertex " << v;
    }
  }
}

void expect_advance(const Glyph& glyph, double x, double y) {
  EXPECT_EQ(glyph.advance.x, x);
  EXPECT_EQ(glyph.advance.y, y);
}

TEST(GlyphGeometry, SixteenDirectionsInHalfUnitsWithYUp) {
  // Length 2 in each direction: a whole unit along an axis is 2, a half 1.
  const V expected[16] = {{2, 0}, {2, 1},  {2, 2},  {1, 2},   {0, 2},  {-1, 2},  {-2, 2},  {-2, 1},
                          {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -1}};
  for (std::uint8_t direction = 0; direction < 16; ++direction) {
    const font::Font font = unifont({shape(65, {static_cast<std::uint8_t>(0x20 | direction), 0})});
    const Glyph g = geometry::glyph(font, 65);
    SCOPED_TRACE(direction);
    expect_strokes(g, {{{0, 0}, expected[direction]}});
    expect_advance(g, expected[direction].x, expected[direction].y);
  }
}

TEST(GlyphGeometry, PenDownAtTheStartAndPenCodesSplitStrokes) {
  // 4 right, 2 up leaning right; pen up, 8 right; pen down, 1 right falling.
  const font::Font font = unifont({shape(65, {0x40, 0x23, 0x02, 0x80, 0x01, 0x1F, 0})});
  const Glyph g = geometry::glyph(font, 65);
  EXPECT_EQ(g.end, GlyphEnd::complete);
  expect_strokes(g, {{{0, 0}, {4, 0}, {5, 2}}, {{13, 2}, {14, 1.5}}});
  expect_advance(g, 14, 1.5);
}

TEST(GlyphGeometry, ScaleCodesMultiplyAndDivideEveryLaterMove) {
  const font::Font font = unifont({
      shape(65, {0x04, 0x03, 0x10, 0x03, 0x02, 0x10, 0x03, 0x04, 0x14, 0}),  // x3, /2, /4
      shape(66, {0x04, 0xFF, 0x40, 0x08, 0x01, 0x01, 0}),                      // x-1 reverses
      shape(67, {0x04, 0x00, 0x40, 0x24, 0}),                                  // x0: dots
  });
  expect_strokes(geometry::glyph(font, 65), {{{0, 0}, {3, 0}, {4.5, 0}, {4.5, 0.375}}});
  expect_strokes(geometry::glyph(font, 66), {{{0, 0}, {-4, 0}, {-5, -1}}});
  expect_strokes(geometry::glyph(font, 67), {{{0, 0}, {0, 0}, {0, 0}}});
}

TEST(GlyphGeometry, DisplacementsOneAndAList) {
  // 8 (3, -2); 9 (2, 0) (0, 3) (-3, -3) (0, 0); then a vector 4 right.
  const font::Font font =
      unifont({shape(65, {0x08, 0x03, 0xFE, 0x09, 0x02, 0x00, 0x00, 0x03, 0xFD, 0xFD, 0x00, 0x00, 0x40, 0})});
  const Glyph g = geometry::glyph(font, 65);
  expect_strokes(g, {{{0, 0}, {3, -2}, {5, -2}, {5, 1}, {2, -2}, {6, -2}}});
  expect_advance(g, 6, -2);
}

TEST(GlyphGeometry, SkipConsumesTheWholeNextCommand) {
  // Each skipped command and all its operands have no effect; the 1 unit right after is drawn.
  const std::vector<Bytes> cases = {
      {0x0E, 0x40, 0x10, 0},
      {0x0E, 0x03, 0x02, 0x10, 0},
      {0x0E, 0x08, 0x03, 0xFE, 0x10, 0},
      {0x0E, 0x09, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x10, 0},
      {0x0E, 0x0C, 0x02, 0x00, 0x40, 0x10, 0},
      {0x0E, 0x0D, 0x02, 0x00, 0x40, 0x00, 0x00, 0x10, 0},
      {0x0E, 0x07, 0x00, 0x42, 0x10, 0},
      {0x0E, 0x0F, 0x40, 0x10, 0},  // 15 passes the skip on to the vector
  };
  for (const Bytes& bytes : cases) {
    Bytes definition_bytes{0};
    definition_bytes.insert(definition_bytes.end(), bytes.begin(), bytes.end());
    const font::Font font = unifont({{65, definition_bytes}, shape(66, {0x80, 0})});
    const Glyph g = geometry::glyph(font, 65);
    SCOPED_TRACE(testing::PrintToString(bytes));
    expect_strokes(g, {{{0, 0}, {1, 0}}});
  }
}

TEST(GlyphGeometry, SubshapeRunsInlineWithTheCallersScaleAndSaves) {
  // 65 saves, then calls 66, which doubles the scale, draws 4 right (8), restores the
  // caller's save, lifts the pen and moves 1 up (2). The caller goes on with the
  // pen up and the scale doubled: pen down, 4 right (8).
  const font::Font font = unifont({
      shape(65, {0x05, 0x07, 0x00, 0x42, 0x01, 0x40, 0}),
      shape(66, {0x04, 0x02, 0x40, 0x06, 0x02, 0x14, 0}),
  });
  const Glyph g = geometry::glyph(font, 65);
  EXPECT_EQ(g.end, GlyphEnd::complete);
  expect_strokes(g, {{{0, 0}, {8, 0}}, {{0, 2}, {8, 2}}});
  expect_advance(g, 8, 2);
}

TEST(GlyphGeometry, SubshapeStartsWithThePenDownAfterTheCallerLiftedIt) {
  // A diameter sign built as real tolerance fonts build it: pen up, a move down,
  // then subshape 3, which draws the slash at once and lifts the pen to come back.
  const font::Font font = unifont({
      shape(0x6E, {0x02, 0x08, 0x00, 0xF5, 0x07, 0x00, 0x03, 0x40, 0}),
      shape(0x03, {0x08, 0x18, 0x3E, 0x02, 0x08, 0xE8, 0xC2, 0x01, 0}),
  });
  const Glyph g = geometry::glyph(font, 0x6E);
  // The slash from (0, -11) by (24, 62); back; then the caller's 4 right with the pen the subshape left down.
  expect_strokes(g, {{{0, -11}, {24, 51}}, {{0, -11}, {4, -11}}});
  expect_advance(g, 4, -11);
}

TEST(GlyphGeometry, ShapesFontDrawsShape255WhereItIsDefined) {
  // m lifts the pen, moves 2 right and calls 07 FF.
  const font::Font font = shapes_font({shape(109, {0x02, 0x20, 0x07, 0xFF, 0}), shape(255, {0x40, 0x14, 0})});
  EXPECT_NE(font.index.shape_255, 0u);
  EXPECT_EQ(font::find_shape(font.index, font.image.size(), 255), std::nullopt);  // the old table has no slot
  expect_strokes(geometry::glyph(font, 109), {{{2, 0}, {6, 0}, {6, 1}}});
  expect_strokes(geometry::glyph(font, 255), {{{0, 0}, {4, 0}, {4, 1}}});
  // Without a shape 255 the reference draws nothing.
  const font::Font without = shapes_font({shape(109, {0x02, 0x20, 0x07, 0xFF, 0})});
  const Glyph g = geometry::glyph(without, 109);
  EXPECT_TRUE(g.strokes.empty());
  expect_advance(g, 2, 0);
}

TEST(GlyphGeometry, ExtendedBigfontPartFillsItsBoxAndLeavesThePointAsBefore) {
  // Height 15, cell width 14. Part 0xFD41 fills the cell: 14 right, 15 up.
  // Character 0x8140 draws it at (2, 3) in a box 7 wide and 5 high, then moves 8 right with the pen up.
  const font::Font font = bigfont(definition("x", {15, 0, 2, 14, 0}), {
                                      shape(0xFD41, {0x01, 0xE0, 0xF4, 0}),
                                      shape(0x8140, {0x07, 0x00, 0xFD, 0x41, 0x02, 0x03, 0x07, 0x05, 0x02, 0x80, 0}),
                                  });
  ASSERT_EQ(font.index.cell_width, 14);
  const Glyph g = geometry::glyph(font, 0x8140);
  EXPECT_EQ(g.end, GlyphEnd::complete);
  expect_strokes(g, {{{2, 3}, {9, 3}, {9, 8}}});
  expect_advance(g, 8, 0);
}

TEST(GlyphGeometry, OrdinaryBigfontNamesSubshapesInOneByte) {
  // 7, 0x21 draws the single-byte shape 0x21; 7, 0 names nothing; 7, 0x30 names a
  // shape the bigfont lacks and is passed over.
  const font::Font font = bigfont(definition("b", {21, 0, 2, 0}), {
                                      shape(0x21, {0x20, 0}),
                                      shape(0x8140, {0x07, 0x21, 0x07, 0x00, 0x07, 0x30, 0x14, 0}),
                                  });
  const Glyph g = geometry::glyph(font, 0x8140);
  expect_strokes(g, {{{0, 0}, {2, 0}, {2, 1}}});
}

// A bigfont with height 0 whose characters scale themselves, as a real GB2312
// font does: an opening subshape (x9 /102, pen up, a vertical-text move behind
// a skip, 5 down), a save, the character's ink, and a closing subshape (pen
// up, restore, a skipped move, to the advance 66 right and 5 up, the scale back).
font::Font self_scaling_bigfont() {
  const auto character = [](unsigned code, std::uint8_t height) {
    return shape(code, {0x07, 0x21, 0x05, 0x01, 0x08, 0x00, height, 0x07, 0x22, 0});
  };
  return bigfont(definition("h0", {0, 64, 2, 0}),
                 {
                     shape(0x21, {0x04, 0x09, 0x03, 0x66, 0x02, 0x0E, 0x08, 0xF9, 0xF1, 0x08, 0x00, 0xFB, 0}),
                     shape(0x22, {0x02, 0x06, 0x0E, 0x08, 0xF5, 0xFD, 0x08, 0x42, 0x05, 0x04, 0x66, 0x03, 0x09, 0}),
                     character(0xA1A1, 85),
                     character(0xA1A2, 80),
                     character(0xA1A3, 90),
                 });
}

TEST(GlyphGeometry, BigfontOfHeightZeroScalesItselfInSharedSubshapes) {
  const font::Font font = self_scaling_bigfont();
  ASSERT_EQ(font.index.above, 0);
  const double s = 1.0 * 9 / 102;
  const double bottom = -5 * s;
  const Glyph g = geometry::glyph(font, 0xA1A1);
  EXPECT_EQ(g.end, GlyphEnd::complete);
  expect_strokes(g, {{{0, bottom}, {0, bottom + 85 * s}}});
  expect_advance(g, 66 * s, 0);
}

TEST(GlyphGeometry, FontHeightIsAboveOrTheMeasuredMedianTopOfABigfontOfHeightZero) {
  const font::Font font = self_scaling_bigfont();
  const geometry::FontHeight measured = geometry::font_height(font);
  EXPECT_TRUE(measured.measured);
  const double s = 1.0 * 9 / 102;
  EXPECT_EQ(measured.units, -5 * s + 85 * s);  // the middle of the tops at 80, 85 and 90
  EXPECT_EQ(font.index.measured_height, measured.units);  // measured once, by the loader

  const geometry::FontHeight read = geometry::font_height(unifont({shape(65, {0x40, 0})}));
  EXPECT_FALSE(read.measured);
  EXPECT_EQ(read.units, 21);
}

// ---- Arcs ----

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

TEST(GlyphGeometry, OctantArcFullCircleIsTwoHalfTurnsClosingExactly) {
  // Radius 5, start octant 0, count 0 (all eight), counterclockwise.
  const Glyph g = geometry::glyph(unifont({shape(65, {0x0A, 0x05, 0x00, 0})}), 65);
  ASSERT_EQ(g.strokes.size(), 1u);
  const auto& v = g.strokes[0].vertices;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[1].x, -10);
  EXPECT_EQ(v[1].y, 0);
  EXPECT_EQ(v[2].x, 0);
  EXPECT_EQ(v[2].y, 0);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_NEAR(v[i].bulge, 1, 1e-15);
    EXPECT_LE(v[i].bulge, 1);
  }
  expect_advance(g, 0, 0);
}

TEST(GlyphGeometry, OctantCountsPastEightSweepBeyondATurnInHalfTurnPieces) {
  // Codes 10 and 11 with an octant count of 15 (the nibble's largest): fifteen
  // octants, radius 2 from octant 0, counterclockwise; it ends at octant 7
  // (-45 degrees), and no piece has a bulge beyond 1.
  const double h = 0.70710678118654757;
  for (const shx_test::Shape& arc : {shape(65, {0x0A, 0x02, 0x0F, 0}), shape(65, {0x0B, 0x00, 0x00, 0x00, 0x02, 0x0F, 0})}) {
    const Glyph g = geometry::glyph(unifont({arc}), 65);
    ASSERT_EQ(g.strokes.size(), 1u);
    const auto& v = g.strokes[0].vertices;
    ASSERT_EQ(v.size(), 5u);  // 15 octants: four pieces of at most a half turn
    for (std::size_t i = 1; i < v.size(); ++i) {
      EXPECT_LE(std::abs(v[i].bulge), 1);
      EXPECT_GT(v[i].bulge, 0);
      EXPECT_NEAR(distance(v[i].x, v[i].y, -2, 0), 2, 1e-13);
    }
    EXPECT_NEAR(v.back().x, -2 + 2 * h, 1e-13);
    EXPECT_NEAR(v.back().y, -2 * h, 1e-13);
  }
}

TEST(GlyphGeometry, OctantArcClockwiseQuarterEndsOnTheCircleAtItsOctant) {
  // Radius 3, clockwise from octant 1 (45 degrees) through two octants to -45 degrees.
  const Glyph g = geometry::glyph(unifont({shape(65, {0x0A, 0x03, 0x92, 0})}), 65);
  ASSERT_EQ(g.strokes.size(), 1u);
  const auto& v = g.strokes[0].vertices;
  ASSERT_EQ(v.size(), 2u);
  const double h = 0.70710678118654757;
  EXPECT_EQ(v[1].x, 0);
  EXPECT_EQ(v[1].y, -(3 * h) - 3 * h);
  EXPECT_NEAR(v[1].bulge, -std::tan(pi / 8), 1e-15);  // a quarter turn, clockwise
}

TEST(GlyphGeometry, FractionalArcStartsAndEndsAtItsOffsetsOnTheCircle) {
  // Radius 4, counterclockwise from half an octant (22.5 degrees) into the second
  // octant by half of it (67.5 degrees): 45 degrees.
  const Glyph g = geometry::glyph(unifont({shape(65, {0x0B, 0x80, 0x80, 0x00, 0x04, 0x02, 0})}), 65);
  ASSERT_EQ(g.strokes.size(), 1u);
  const auto& v = g.strokes[0].vertices;
  ASSERT_EQ(v.size(), 2u);
  const double cx = -4 * std::cos(pi / 8);
  const double cy = -4 * std::sin(pi / 8);
  EXPECT_NEAR(distance(v[1].x, v[1].y, cx, cy), 4, 1e-13);
  EXPECT_NEAR(v[1].x, cx + 4 * std::cos(3 * pi / 8), 1e-13);
  EXPECT_NEAR(v[1].y, cy + 4 * std::sin(3 * pi / 8), 1e-13);
  EXPECT_NEAR(v[1].bulge, std::tan(pi / 16), 1e-15);
}

TEST(GlyphGeometry, BulgeArcsKeepTheirBulgeAndSplitPastAHalfTurn) {
  // 12: to (6, 0) with bulge 127 (a half turn, counterclockwise); 13: to (4, 0)
  // bulging -64, then straight to (0, 4) with bulge 0.
  const font::Font font = unifont({
      shape(65, {0x0C, 0x06, 0x00, 0x7F, 0}),
      shape(66, {0x0D, 0x04, 0x00, 0xC0, 0x00, 0x04, 0x00, 0x00, 0x00, 0}),
      shape(67, {0x0C, 0x06, 0x00, 0x80, 0}),
  });
  expect_strokes(geometry::glyph(font, 65), {{{0, 0}, {6, 0, 1}}});
  expect_strokes(geometry::glyph(font, 66), {{{0, 0}, {4, 0, -64.0 / 127}, {4, 4}}});

  // Bulge -128 sweeps more than a half turn: two halves meeting on the circle.
  const Glyph g = geometry::glyph(font, 67);
  ASSERT_EQ(g.strokes.size(), 1u);
  const auto& v = g.strokes[0].vertices;
  ASSERT_EQ(v.size(), 3u);
  const double b = -128.0 / 127;
  const double centre_y = 6 * (1 - b * b) / (4 * b);  // the centre above the chord's middle (3, 0)
  const double radius = 6 * (1 + b * b) / (4 * -b);
  EXPECT_NEAR(distance(v[1].x, v[1].y, 3, centre_y), radius, 1e-13);
  EXPECT_EQ(v[2].x, 6);
  EXPECT_EQ(v[2].y, 0);
  EXPECT_LT(v[1].bulge, 0);
  EXPECT_LE(std::fabs(v[1].bulge), 1);
  EXPECT_EQ(v[1].bulge, v[2].bulge);
  EXPECT_NEAR(4 * std::atan(-v[1].bulge) * 2, 4 * std::atan(-b), 1e-13);  // the halves sweep the whole
}

TEST(GlyphGeometry, FlattenedArcPointsLieOnTheCircleWithinTheTolerance) {
  const Glyph g = geometry::glyph(unifont({shape(65, {0x0A, 0x05, 0x00, 0})}), 65);
  ASSERT_EQ(g.strokes.size(), 1u);
  const std::vector<geometry::Point> points = geometry::flatten(g.strokes[0], 0.01);
  ASSERT_GT(points.size(), 8u);
  EXPECT_EQ(points.front().x, 0);
  EXPECT_EQ(points.back().x, 0);
  EXPECT_EQ(points.back().y, 0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(distance(points[i].x, points[i].y, -5, 0), 5, 1e-12);
    if (i > 0) {
      // The chord's middle strays no more than the tolerance inside the circle.
      const double mx = (points[i].x + points[i - 1].x) / 2;
      const double my = (points[i].y + points[i - 1].y) / 2;
      EXPECT_LE(5 - distance(mx, my, -5, 0), 0.01 + 1e-12);
    }
  }
  const geometry::Box box = geometry::ink_box(g.strokes);
  EXPECT_NEAR(box.min_x, -10, 1e-12);
  EXPECT_NEAR(box.max_x, 0, 1e-12);
  EXPECT_NEAR(box.min_y, -5, 1e-12);
  EXPECT_NEAR(box.max_y, 5, 1e-12);
}

// ---- Bounds and damage ----

TEST(GlyphGeometry, SelfRecursiveSubshapeStopsAtTheNestingBound) {
  const Glyph g = geometry::glyph(unifont({shape(65, {0x10, 0x07, 0x00, 0x41, 0})}), 65);
  EXPECT_EQ(g.end, GlyphEnd::complete);
  expect_advance(g, render::max_active_invocations, 0);
}

TEST(GlyphGeometry, ExponentialSubshapesEndAtTheWorkBudgetWithTheirStrokesSoFar) {
  const Glyph g = geometry::glyph(unifont({shape(65, {0x10, 0x07, 0x00, 0x41, 0x07, 0x00, 0x41, 0x07, 0x00, 0x41, 0})}), 65);
  EXPECT_EQ(g.end, GlyphEnd::work_bound);
  ASSERT_EQ(g.strokes.size(), 1u);
  EXPECT_GT(g.strokes[0].vertices.size(), 1000u);
  EXPECT_LT(g.advance.x, static_cast<double>(render::work_budget));
}

TEST(GlyphGeometry, OperandPastTheEndIsDamagedAndKeepsTheStrokesSoFar) {
  const font::Font font = unifont({{65, definition("", {0x40, 0x14, 0x08, 0x03})}, shape(66, {0x03, 0x00, 0x40, 0})});
  const Glyph g = geometry::glyph(font, 65);
  EXPECT_EQ(g.end, GlyphEnd::damaged);
  expect_strokes(g, {{{0, 0}, {4, 0}, {4, 1}}});
  // A division by 0 is damage too.
  const Glyph zero = geometry::glyph(font, 66);
  EXPECT_EQ(zero.end, GlyphEnd::damaged);
  EXPECT_TRUE(zero.strokes.empty());
}

// A shapes font's shape ends with its definition here: its last code 8
// without operands is damage, not a move by the next definition's name bytes
// with the next shape's commands after it (as the old program read it).
TEST(GlyphGeometry, ShapesFontShapeCutInsideACommandEndsWithItsDefinition) {
  const font::Font font =
      shapes_font({{65, definition("", {0x40, 0x14, 0x08})}, {66, definition("B", {0x30, 0x24, 0})}});
  const Glyph g = geometry::glyph(font, 65);
  EXPECT_EQ(g.end, GlyphEnd::damaged);
  expect_strokes(g, {{{0, 0}, {4, 0}, {4, 1}}});
  expect_advance(g, 4, 1);
}

TEST(GlyphGeometry, MissingCodeHasNoStrokesAndNoAdvance) {
  const font::Font font = unifont({shape(65, {0x40, 0})});
  const Glyph g = geometry::glyph(geometry::FontSet{&font, nullptr}, render::TextCode{66, false});
  EXPECT_EQ(g.end, GlyphEnd::missing);
  EXPECT_TRUE(g.strokes.empty());
  expect_advance(g, 0, 0);
}

TEST(GlyphGeometry, PairTakesDoubleByteCodesFromTheBigfont) {
  const font::Font primary = unifont({shape(65, {0x40, 0})});
  const font::Font big = bigfont(definition("b", {21, 0, 2, 0}), {shape(0x8140, {0x14, 0})});
  const geometry::FontSet fonts{&primary, &big};
  expect_strokes(geometry::glyph(fonts, {0x8140, true}), {{{0, 0}, {0, 1}}});
  expect_strokes(geometry::glyph(fonts, {65, false}), {{{0, 0}, {4, 0}}});
}

}  // namespace
