// Arcs flattened into chords: every point of every chord within the
// tolerance of the true circle, the ends exact, the number of pieces bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "geometry/geometry.h"

namespace {

using geometry::Point;
using geometry::Stroke;

// The circle through the ends of an arc of bulge b: centre and radius.
struct Circle {
  Point centre;
  double radius = 0;
};

Circle circle_of(Point from, Point to, double bulge) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  const double along = (1 - bulge * bulge) / (4 * bulge);  // centre off the middle, in chords, to the left
  return {{(from.x + to.x) / 2 - along * dy, (from.y + to.y) / 2 + along * dx},
          chord * (1 + bulge * bulge) / (4 * std::fabs(bulge))};
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The largest distance from the circle of any point of the chords, sampled
// along each chord (a chord lies inside the circle; its middle is farthest).
double worst_chord_error(const std::vector<Point>& points, const Circle& circle) {
  double worst = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    for (int step = 0; step <= 8; ++step) {
      const double t = step / 8.0;
      const Point p{points[i - 1].x + t * (points[i].x - points[i - 1].x),
                    points[i - 1].y + t * (points[i].y - points[i - 1].y)};
      worst = std::max(worst, std::fabs(distance(p, circle.centre) - circle.radius));
    }
  }
  return worst;
}

// Whether every point lies on the side of the chord the arc bulges to (or on it).
bool on_the_arcs_side(const std::vector<Point>& points, Point from, Point to, double bulge) {
  for (const Point& p : points) {
    const double cross = (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
    if (bulge > 0 ? cross > 1e-9 : cross < -1e-9) return false;
  }
  return true;
}

TEST(Flatten, ChordsLieWithinTheToleranceOfTheArcAndTheEndsAreExact) {
  struct Case {
    Point from, to;
    double bulge;
    double tolerance;
  };
  const Case cases[] = {
      {{0, 0}, {6, 0}, 1, 0.01},                // a half circle, counterclockwise
      {{0, 0}, {6, 0}, -1, 0.01},               // the same clockwise
      {{1, 2}, {3.5, -4}, 0.3, 0.001},          // a shallow arc, slanted
      {{0, 0}, {0, 1e4}, 0.9, 0.05},            // a large radius
      {{-2, -2}, {-2.0001, -1.9999}, 1, 1e-7},  // a tiny half circle
      {{0, 0}, {1, 1}, 0.0005, 0.01},           // nearly straight: one piece
  };
  for (const Case& c : cases) {
    const Stroke stroke{{{c.from.x, c.from.y, 0}, {c.to.x, c.to.y, c.bulge}}};
    const std::vector<Point> points = geometry::flatten(stroke, c.tolerance);
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front().x, c.from.x);
    EXPECT_EQ(points.front().y, c.from.y);
    EXPECT_EQ(points.back().x, c.to.x);
    EXPECT_EQ(points.back().y, c.to.y);
    const Circle circle = circle_of(c.from, c.to, c.bulge);
    EXPECT_LE(worst_chord_error(points, circle), c.tolerance * (1 + 1e-9)) << "bulge " << c.bulge;
    EXPECT_TRUE(on_the_arcs_side(points, c.from, c.to, c.bulge)) << "bulge " << c.bulge;
  }
}

TEST(Flatten, TheHalfCircleNeedsAsManyPiecesAsItsSagittaSays) {
  // Radius 3, tolerance 0.01: pieces of sweep s with 3 (1 - cos(s / 2)) <= 0.01,
  // s <= 0.163, so a half turn takes at least 20 pieces; halving gives 32.
  const Stroke stroke{{{0, 0, 0}, {6, 0, 1}}};
  EXPECT_EQ(geometry::flatten(stroke, 0.01).size(), 33u);
  EXPECT_EQ(geometry::flatten(stroke, 100).size(), 2u);  // a coarse tolerance: the chord itself
}

TEST(Flatten, StraightPiecesPassAndMixedStrokesKeepTheirOrder) {
  const Stroke stroke{{{0, 0, 0}, {2, 0, 0}, {4, 0, 1}, {4, 3, 0}}};
  const std::vector<Point> points = geometry::flatten(stroke, 0.5);
  ASSERT_GE(points.size(), 5u);
  EXPECT_EQ(points[1].x, 2);
  EXPECT_EQ(points[1].y, 0);
  EXPECT_LT(points[2].y, 0);  // the arc from (2, 0) to (4, 0) bulges below
  EXPECT_EQ(points[points.size() - 2].x, 4);
  EXPECT_EQ(points[points.size() - 2].y, 0);
  EXPECT_EQ(points.back().y, 3);
}

TEST(Flatten, NoToleranceOrAHugeArcStaysBoundedAndFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const Stroke huge{{{0, 0, 0}, {1e12, 0, 1}}};
  for (const double tolerance : {0.0, -1.0, nan, 1e-300}) {
    const std::vector<Point> points = geometry::flatten(huge, tolerance);
    EXPECT_LE(points.size(), 4097u) << tolerance;
    EXPECT_GT(points.size(), 2u) << tolerance;
    for (const Point& p : points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
  // Bulges no font gives: nearly a full turn, and values that are no arc at all.
  for (const double bulge : {1e6, 1e300, -infinity, nan}) {
    const Stroke odd{{{0, 0, 0}, {1, 0, bulge}}};
    const std::vector<Point> points = geometry::flatten(odd, 0.01);
    EXPECT_LE(points.size(), 4097u);
    EXPECT_EQ(points.back().x, 1);
    for (const Point& p : points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << bulge;
  }
  // Nearly a full turn: the points go round the circle of diameter about 5e5.
  const std::vector<Point> round = geometry::flatten(Stroke{{{0, 0, 0}, {1, 0, 1e6}}}, 0.01);
  double lowest = 0;
  for (const Point& p : round) lowest = std::min(lowest, p.y);
  EXPECT_LT(lowest, -4.9e5);
}

}  // namespace
