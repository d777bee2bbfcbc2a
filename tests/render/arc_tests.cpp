// Arc codes 10 to 13: operands, end points, direction, pen state, the skip,
// and pieces fine enough to look round at the drawn size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render_test_support.h"

namespace {

using namespace render_test;

constexpr double pi = 3.14159265358979323846;

struct Vertex {
  double x, y;
};

// The points a run's lines pass through, first start to last end; fails when
// the lines do not join up end to start.
std::vector<Vertex> polyline(const Calls& lines, const char* name) {
  std::vector<Vertex> points;
  for (const std::string& call : lines) {
    const auto segment = parse_line(call);
    if (!segment) {
      ADD_FAILURE() << name << ": not a line: " << call;
      continue;
    }
    if (points.empty()) {
      points.push_back({static_cast<double>(segment->x1), static_cast<double>(segment->y1)});
    } else if (points.back().x != segment->x1 || points.back().y != segment->y1) {
      ADD_FAILURE() << name << ": " << call << " does not start where the last line ended";
    }
    points.push_back({static_cast<double>(segment->x2), static_cast<double>(segment->y2)});
  }
  return points;
}

// Turns a point drawn at 90 degrees about (50, 50) back: the unrotated
// position it came from, up to the pixel lost to truncation.
Vertex unrotated_from_90(Vertex point) { return {50 + (point.y - 50), 50 - (point.x - 50)}; }

// Angle of a screen point about a centre, counterclockwise from 3 o'clock with y up, in degrees.
double angle_about(Vertex centre, Vertex point) {
  return std::atan2(-(point.y - centre.y), point.x - centre.x) * 180 / pi;
}

// How far `angle` lies outside the sweep from `start` by `sweep` degrees
// (negative sweep clockwise), 0 when inside.
double degrees_outside(double start, double sweep, double angle) {
  double along = sweep >= 0 ? angle - start : start - angle;
  along = std::fmod(std::fmod(along, 360) + 360, 360);
  const double length = std::fabs(sweep);
  if (along <= length) return 0;
  return std::min(along - length, 360 - along);
}

// One arc of 40 pixels' radius drawn with the pen down from (50, 50) at scale 1.
struct ArcCase {
  const char* name;
  Bytes arc;          // the arc command and its operands
  Vertex centre;      // unrotated
  double radius;      // pixels
  double start_degrees, sweep_degrees;
  int end_x, end_y;        // at angle 0 (and the unrotated end at every angle)
  int end_x_90, end_y_90;  // the end drawn at angle 90
};

// c = 4.9e-12 at 90 degrees: an unrotated (x, y) is drawn at
// (100 - y + (x - 50) c, x + (y - 50) c), so a negative small term takes one off.
const ArcCase arc_cases[] = {
    // Radius 20 units, counterclockwise 2 octants from 0: centre (10, 50), end (10, 10).
    {"code 10 counterclockwise quarter", {0x0A, 20, 0x02}, {10, 50}, 40, 0, 90, 10, 10, 89, 9},
    // Bit 7 is the direction, not a two's-complement sign: 0x84 is 4 octants clockwise from 0.
    {"code 10 clockwise half", {0x0A, 20, 0x84}, {10, 50}, 40, 0, -180, -30, 50, 49, -30},
    // 0xE2: clockwise 2 octants from 270 degrees (as two's complement it would be 14 from 45).
    {"code 10 clockwise quarter from 270", {0x0A, 20, 0xE2}, {50, 10}, 40, 270, -90, 10, 10, 89, 9},
    // Start 0, end 1 octant + 128/256 = 67.5 degrees: (10 + 40 cos 67.5, 50 - 40 sin 67.5) = (25.3, 13.04).
    {"code 11 counterclockwise", {0x0B, 0, 128, 0, 20, 0x02}, {10, 50}, 40, 0, 67.5, 25, 13, 86, 24},
    // Radius 256 high + low = 256 units (512 pixels), centre (-462, 50); from 0 to 64/256 of an
    // octant, 11.25 degrees: (-462 + 512 cos 11.25, 50 - 512 sin 11.25) = (40.16, -49.89).
    {"code 11 radius high byte", {0x0B, 0, 64, 1, 0, 0x01}, {-462, 50}, 512, 0, 11.25, 40, -49, 148, 39},
    // Clockwise offsets count clockwise: start 0 - 64/256 octants = -11.25 degrees, end
    // 0 - 192/256 octants = -33.75. Centre (50 - 40 cos 11.25, 50 - 40 sin 11.25) = (10.77, 42.20);
    // end (10.77 + 40 cos 33.75, 42.20 + 40 sin 33.75) = (44.03, 64.42).
    {"code 11 clockwise", {0x0B, 64, 192, 0, 20, 0x81}, {10.769, 42.196}, 40, -11.25, -22.5, 44, 64, 35, 44},
    // Bulge 127: a counterclockwise half circle to (90, 50), passing below the chord.
    {"code 12 half circle", {0x0C, 20, 0, 127}, {70, 50}, 20, 180, 180, 90, 50, 50, 90},
    // Bulge -64: tan(w/4) = -64/127, w = -106.96 degrees, clockwise up to (50, 10); centre (64.80, 30).
    {"code 12 clockwise", {0x0C, 0, 20, 0xC0}, {64.80, 30}, 24.88, -126.50, -106.96, 50, 10, 90, 49},
};

TEST(Arcs, EndPointsAndDirectionAtAngleZeroAndNinety) {
  install_font({});
  for (const ArcCase& c : arc_cases) {
    for (int angle : {0, 90}) {
      Bytes shape{0x01};
      shape.insert(shape.end(), c.arc.begin(), c.arc.end());
      shape.push_back(0x00);
      install_font({{65, shape}});
      const DrawResult run = draw("A", angle);
      const std::string name = std::string(c.name) + " at " + std::to_string(angle);
      EXPECT_FALSE(run.fault) << name;
      const std::vector<Vertex> points = polyline(after_marker(run.calls), name.c_str());
      ASSERT_GE(points.size(), 3u) << name << ": an arc of 40 pixels is more than one piece\n" << joined(run.calls);
      EXPECT_EQ(points.front().x, 50) << name;
      EXPECT_EQ(points.front().y, 50) << name;
      EXPECT_EQ(points.back().x, angle == 0 ? c.end_x : c.end_x_90) << name;
      EXPECT_EQ(points.back().y, angle == 0 ? c.end_y : c.end_y_90) << name;
      for (const Vertex& drawn : points) {
        const Vertex point = angle == 0 ? drawn : unrotated_from_90(drawn);
        const double off_circle = std::hypot(point.x - c.centre.x, point.y - c.centre.y) - c.radius;
        // Truncation takes up to a pixel off each coordinate, and at 90 degrees
        // the turned point is truncated once more.
        EXPECT_LE(std::fabs(off_circle), angle == 0 ? 1.5 : 2.5) << name << ": (" << drawn.x << ", " << drawn.y << ")";
        EXPECT_LE(degrees_outside(c.start_degrees, c.sweep_degrees, angle_about(c.centre, point)), 3.0)
            << name << ": (" << drawn.x << ", " << drawn.y << ") lies outside the arc";
      }
      // Positions stay unrotated whatever the angle.
      EXPECT_EQ(render::current_point().x, c.end_x) << name;
      EXPECT_EQ(render::current_point().y, c.end_y) << name;
    }
  }
}

// Code 11 as real fonts mean it: both offsets counted in the arc's own
// direction, end offset 0 the end of the last octant, octant count 0 all
// eight. Each row is an arc of 60 pixels' radius from (50, 50); the start
// angle and the signed sweep are worked out by hand from that reading
// (45 S +- so * 45/256 to 45 (S +- (C - 1)) +- eo * 45/256). The pen must end
// at the truncated exact end, and the drawn points must turn about the
// exact centre by the sweep.
TEST(Arcs, FractionalArcOffsetsFollowTheArcsDirection) {
  struct Case {
    const char* name;
    bool clockwise;
    int start_octant, count, start_offset, end_offset;
    double start_degrees, sweep_degrees;
  };
  const Case cases[] = {
      {"ccw one octant, offsets 0", false, 0, 1, 0, 0, 0, 45},
      {"ccw one octant, offsets 1 and 255", false, 0, 1, 1, 255, 0.17578125, 44.6484375},
      {"ccw eight octants from 7, offsets 0: full turn", false, 7, 8, 0, 0, 315, 360},
      {"ccw count 0 is eight octants", false, 7, 0, 0, 0, 315, 360},
      {"ccw count 0, offsets 255 and 1", false, 0, 0, 255, 1, 44.82421875, 270.3515625},
      {"ccw eight octants, offsets 255 and 255", false, 0, 8, 255, 255, 44.82421875, 315},
      {"cw one octant, offsets 0", true, 0, 1, 0, 0, 0, -45},
      {"cw one octant from 7, offsets 1 and 255", true, 7, 1, 1, 255, 314.82421875, -44.6484375},
      {"cw eight octants from 7, offsets 0: full turn", true, 7, 8, 0, 0, 315, -360},
      {"cw count 0, offsets 255 and 1", true, 0, 0, 255, 1, -44.82421875, -270.3515625},
      {"cw eight octants from 7, offsets 1 and 255", true, 7, 8, 1, 255, 314.82421875, -359.6484375},
      {"cw one octant from 7, offsets 0 and 1: a sliver", true, 7, 1, 0, 1, 315, -0.17578125},
  };
  constexpr double radius = 60;
  for (const Case& c : cases) {
    const auto octant_byte = static_cast<std::uint8_t>((c.clockwise ? 0x80 : 0) | c.start_octant << 4 | c.count);
    const auto start_offset = static_cast<std::uint8_t>(c.start_offset);
    const auto end_offset = static_cast<std::uint8_t>(c.end_offset);
    install_font({{65, {0x01, 0x0B, start_offset, end_offset, 0, 30, octant_byte, 0x00}}});
    const DrawResult run = draw("A");
    ASSERT_FALSE(run.fault) << c.name;
    const double start = c.start_degrees * pi / 180;
    const Vertex centre{50 - radius * std::cos(start), 50 + radius * std::sin(start)};
    const double end = (c.start_degrees + c.sweep_degrees) * pi / 180;
    const Vertex exact_end{centre.x + radius * std::cos(end), centre.y - radius * std::sin(end)};
    const render::PenPosition pen = render::current_point();
    if (std::fabs(c.sweep_degrees) == 360) {
      EXPECT_EQ(pen.x, 50) << c.name << ": a full turn closes";
      EXPECT_EQ(pen.y, 50) << c.name << ": a full turn closes";
    } else {
      EXPECT_LE(std::fabs(pen.x - std::trunc(exact_end.x)), 1) << c.name << ": pen x " << pen.x << ", exact " << exact_end.x;
      EXPECT_LE(std::fabs(pen.y - std::trunc(exact_end.y)), 1) << c.name << ": pen y " << pen.y << ", exact " << exact_end.y;
    }
    // Sum the turns from point to point about the centre.
    const std::vector<Vertex> points = polyline(after_marker(run.calls), c.name);
    double swept = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
      double step = angle_about(centre, points[i]) - angle_about(centre, points[i - 1]);
      step = std::remainder(step, 360.0);
      swept += step;
    }
    EXPECT_NEAR(swept, c.sweep_degrees, 2.0) << c.name;
  }
}

// The clockwise arc of a real font: 11,(0,165,0,165,-041), a 29 degree arc
// from 180 degrees (the other count of the offsets makes it a 331 degree circle).
TEST(Arcs, RealFontsClockwiseFractionalArc) {
  install_font({{65, {0x01, 0x0B, 0, 165, 0, 165, 0xC1, 0x00}}}, 165);
  const DrawResult run = draw("A");
  const std::vector<Vertex> points = polyline(after_marker(run.calls), "real clockwise arc");
  // Scale 21/165: radius 42 pixels about (92, 50); from 180 degrees clockwise by 165/256 * 45 = 29.0 degrees.
  const Vertex centre{92, 50};
  double swept = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    swept += std::remainder(angle_about(centre, points[i]) - angle_about(centre, points[i - 1]), 360.0);
  }
  EXPECT_NEAR(swept, -29.0, 2.0) << joined(run.calls);
}

// The pieces of the quarter circle of radius 8 pixels, centre (42, 50): four
// pieces keep every chord within a quarter pixel of the circle, and each
// point is (42 + 8 cos a, 50 - 8 sin a) truncated, a = 22.5, 45, 67.5, 90.
TEST(Arcs, SmallQuarterCircleIsDrawnThroughTruncatedCirclePoints) {
  install_font({{65, {0x01, 0x0A, 0x04, 0x02, 0x00}}});
  const DrawResult run = draw("A");
  EXPECT_EQ(after_marker(run.calls),
            (Calls{line(50, 50, 49, 46), line(49, 46, 47, 44), line(47, 44, 45, 42), line(45, 42, 42, 42)}));
}

TEST(Arcs, PenUpMovesToTheEndAndSkipConsumesEveryOperand) {
  struct Case {
    const char* name;
    Bytes arc;
    int end_x, end_y;
  };
  // Operand bytes that would draw or move if they were read as commands.
  const Case cases[] = {
      {"code 10", {0x0A, 0x14, 0x02}, 10, 10},
      {"code 11", {0x0B, 0x00, 0x80, 0x00, 0x14, 0x02}, 25, 13},
      {"code 12", {0x0C, 0x14, 0x00, 0x7F}, 90, 50},
      {"code 13", {0x0D, 0x14, 0x00, 0x7F, 0x00, 0x14, 0x40, 0x00, 0x00}, 90, 10},
  };
  for (const Case& c : cases) {
    for (int angle : {0, 90}) {
      const std::string name = std::string(c.name) + " at " + std::to_string(angle);
      Bytes pen_up = c.arc;
      pen_up.push_back(0x00);
      install_font({{65, pen_up}});
      DrawResult run = draw("A", angle);
      EXPECT_EQ(after_marker(run.calls), Calls{}) << name << " with the pen up:\n" << joined(run.calls);
      EXPECT_EQ(render::current_point().x, c.end_x) << name;
      EXPECT_EQ(render::current_point().y, c.end_y) << name;

      Bytes skipped{0x01, 0x0E};
      skipped.insert(skipped.end(), c.arc.begin(), c.arc.end());
      skipped.insert(skipped.end(), {0x40, 0x00});
      install_font({{65, skipped}});
      run = draw("A", angle);
      const Calls expected = angle == 0 ? Calls{line(50, 50, 58, 50)} : Calls{line(50, 50, 50, 58)};
      EXPECT_EQ(after_marker(run.calls), expected) << name << " skipped:\n" << joined(run.calls);
    }
  }
}

// Each bulge arc ends exactly where a code 8 with the same dx, dy ends,
// also at a scale that makes every end a truncation (above 36: 0.5833).
TEST(Arcs, BulgeArcEndsWhereTheDisplacementEnds) {
  struct Case {
    std::int8_t dx, dy, bulge;
  };
  const Case cases[] = {{5, 3, 40}, {-7, 2, -90}, {3, -9, 127}, {1, 1, -127}, {-11, -13, 1}, {0, 0, 64}, {9, 0, 0}};
  for (int above : {21, 36}) {
    for (const Case& c : cases) {
      const auto u = [](std::int8_t value) { return static_cast<std::uint8_t>(value); };
      install_font({{65, {0x01, 0x08, u(c.dx), u(c.dy), 0x00}}, {66, {0x01, 0x0C, u(c.dx), u(c.dy), u(c.bulge), 0x00}}},
                   above);
      draw("A");
      const render::PenPosition displaced = render::current_point();
      draw("B");
      EXPECT_EQ(render::current_point().x, displaced.x)
          << "above " << above << ", dx " << int{c.dx} << " dy " << int{c.dy} << " bulge " << int{c.bulge};
      EXPECT_EQ(render::current_point().y, displaced.y)
          << "above " << above << ", dx " << int{c.dx} << " dy " << int{c.dy} << " bulge " << int{c.bulge};
    }
  }
}

TEST(Arcs, BulgeListEndsEachPieceOnItsDisplacementAndStopsAtTheZeroPair) {
  // A half circle right, a straight piece up, a half circle back left, then (0, 0).
  install_font({{65, {0x01, 0x0D, 20, 0, 127, 0, 20, 0, 0xEC, 0, 0x81, 0, 0, 0x14, 0x00}}});
  const DrawResult run = draw("A");
  const std::vector<Vertex> points = polyline(after_marker(run.calls), "code 13");
  auto passes = [&](double x, double y) {
    for (const Vertex& p : points) {
      if (p.x == x && p.y == y) return true;
    }
    return false;
  };
  EXPECT_TRUE(passes(90, 50)) << joined(run.calls);
  EXPECT_TRUE(passes(90, 10)) << joined(run.calls);
  // The straight piece is one line.
  EXPECT_NE(std::find(run.calls.begin(), run.calls.end(), line(90, 50, 90, 10)), run.calls.end());
  // The vector byte after the list draws from the list's end (50, 10).
  EXPECT_EQ(run.calls.back(), line(50, 10, 50, 8));
  // Both half circles bulge downward: the first counterclockwise to the right,
  // the second clockwise back to the left; neither leaves the box they span.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vertex& p = points[i];
    EXPECT_TRUE(p.x >= 49 && p.x <= 91 && p.y >= 9 && p.y <= 71) << p.x << ", " << p.y;
  }
}

// A negative scale turns the arc about its start point as it turns vectors;
// a zero scale shrinks it to the point.
TEST(Arcs, NegativeScaleMirrorsAndZeroScaleShrinks) {
  install_font({{65, {0x01, 0x04, 0xFF, 0x0A, 20, 0x02, 0x00}}});
  DrawResult run = draw("A");
  const std::vector<Vertex> points = polyline(after_marker(run.calls), "negative scale");
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.back().x, 90);
  EXPECT_EQ(points.back().y, 90);
  for (const Vertex& p : points) {
    EXPECT_LE(std::fabs(std::hypot(p.x - 90, p.y - 50) - 40), 1.5) << p.x << ", " << p.y;
    EXPECT_GE(p.y, 49) << "the mirrored quarter runs below its start";
  }

  install_font({{65, {0x01, 0x04, 0x00, 0x0A, 20, 0x02, 0x0C, 5, 5, 127, 0x00}}});
  run = draw("A");
  EXPECT_EQ(after_marker(run.calls), (Calls{line(50, 50, 50, 50), line(50, 50, 50, 50)}));
}

// A full circle comes back to its start pixel exactly, whatever the scale
// and the start octant (sqrt(1/2) is one value for cos and sin at 45 degrees).
TEST(Arcs, FullCircleReturnsToItsStartPixel) {
  for (int above : {21, 36, 10}) {
    for (std::uint8_t octant_byte : {0x00, 0x10, 0x30, 0x50, 0x90, 0xF0}) {
      install_font({{65, {0x01, 0x0A, 7, octant_byte, 0x00}}}, above);
      const DrawResult run = draw("A", 30);
      EXPECT_EQ(render::current_point().x, 50) << "above " << above << ", octant byte " << int{octant_byte};
      EXPECT_EQ(render::current_point().y, 50) << "above " << above << ", octant byte " << int{octant_byte};
      const std::vector<Vertex> points = polyline(after_marker(run.calls), "full circle");
      ASSERT_FALSE(points.empty());
      EXPECT_EQ(points.front().x, points.back().x);
      EXPECT_EQ(points.front().y, points.back().y);
    }
  }
}

// Enough pieces to look round, no more than the size needs.
TEST(Arcs, PieceCountFollowsThePixelRadius) {
  struct Case {
    const char* name;
    Bytes shape;
    int above;
    std::size_t fewest, most;
    double longest_piece;  // pixels
  };
  const Case cases[] = {
      // 1.17 pixels' radius: a few pieces are all there is to see.
      {"tiny half circle", {0x01, 0x0A, 1, 0x04, 0x00}, 36, 1, 4, 3},
      // 40 pixels: sagitta 1/4 pixel allows pieces of 2 sqrt(2 * 40 * 0.25) = 8.9 pixels.
      {"quarter of 40 pixels", {0x01, 0x0A, 20, 0x02, 0x00}, 21, 6, 12, 11},
      // 510 pixels: pieces of up to 2 sqrt(2 * 510 * 0.25) = 32 pixels, about 100 for the circle.
      {"full circle of 510 pixels", {0x01, 0x0A, 255, 0x00, 0x00}, 21, 80, 200, 34},
  };
  for (const Case& c : cases) {
    install_font({{65, c.shape}}, c.above);
    const DrawResult run = draw("A");
    const Calls lines = after_marker(run.calls);
    EXPECT_GE(lines.size(), c.fewest) << c.name;
    EXPECT_LE(lines.size(), c.most) << c.name;
    for (const std::string& call : lines) {
      const auto segment = parse_line(call);
      ASSERT_TRUE(segment) << call;
      EXPECT_LE(std::hypot(segment->x2 - segment->x1, segment->y2 - segment->y1), c.longest_piece)
          << c.name << ": " << call;
    }
  }
}

// A radius of 65535 units at a scale of 127^3 is 2.7e11 pixels: the pieces are
// capped, the coordinates wrap, and the run ends.
TEST(Arcs, HugeArcIsCappedAndWraps) {
  install_font({{65, {0x01, 0x04, 0x7F, 0x04, 0x7F, 0x04, 0x7F, 0x0B, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00}}});
  const DrawResult run = draw("A");
  EXPECT_FALSE(run.fault);
  const std::size_t pieces = after_marker(run.calls).size();
  EXPECT_GT(pieces, 100u);
  EXPECT_LE(pieces, 1024u);
}

TEST(Arcs, OperandsPastTheEndOfTheImageEndTheCharacter) {
  struct Case {
    const char* name;
    Bytes tail;  // after 0x01 0x40, at the end of the image
  };
  const Case cases[] = {
      {"code 10 without its octant byte", {0x0A, 0x14}},
      {"code 11 with four operands", {0x0B, 0x00, 0x80, 0x00, 0x14}},
      {"code 12 without its bulge", {0x0C, 0x14, 0x00}},
      {"code 13 triple without its bulge", {0x0D, 0x14, 0x00}},
      {"code 13 without its end pair", {0x0D}},
  };
  for (const Case& c : cases) {
    Bytes shape{0x01, 0x40};
    shape.insert(shape.end(), c.tail.begin(), c.tail.end());
    install_font({{66, {0x01, 0x14, 0x00}}, {65, shape}});
    const DrawResult run = draw("AB");
    EXPECT_FALSE(run.fault) << c.name;
    EXPECT_EQ(after_marker(run.calls), (Calls{line(50, 50, 58, 50), line(58, 50, 58, 48)}))
        << c.name << ":\n" << joined(run.calls);
  }
}

}  // namespace
