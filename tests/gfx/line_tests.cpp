// Lines against a plain reference: the clipped walk must light exactly the
// on-screen pixels of the whole, unclipped line.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/gfx.h"
#include "tests/support/emulation.h"

namespace {

using gfx::Framebuffer;
using gfx::screen_height;
using gfx::screen_width;

constexpr std::uint8_t white = 15;

bool on_screen(long long x, long long y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

// The textbook integer Bresenham walk over every step of the unclipped line,
// started from the end with the smaller coordinate on the longer axis, keeping
// the pixels that fall on the screen: drawing on an unbounded canvas and
// cropping it. With the old library's rule: a line with an end off screen is
// not drawn when x2 - x1 or y2 - y1 does not fit in 16 bits.
Framebuffer reference_picture(int x1, int y1, int x2, int y2) {
  Framebuffer picture{};
  const auto fits = [](long long d) { return d >= -32768 && d <= 32767; };
  if (!(on_screen(x1, y1) && on_screen(x2, y2)) && !(fits(1LL * x2 - x1) && fits(1LL * y2 - y1))) return picture;
  const auto plot = [&](long long x, long long y) {
    if (on_screen(x, y)) picture[static_cast<std::size_t>(y * screen_width + x)] = white;
  };
  long long ax = x1, ay = y1, bx = x2, by = y2;
  const long long dx = std::llabs(bx - ax), dy = std::llabs(by - ay);
  if (dx >= dy) {
    if (ax > bx) std::swap(ax, bx), std::swap(ay, by);
    const long long step_y = by >= ay ? 1 : -1;
    long long decision = 2 * dy - dx;
    for (long long x = ax, y = ay; x <= bx; ++x) {
      plot(x, y);
      if (decision > 0) y += step_y, decision -= 2 * dx;
      decision += 2 * dy;
    }
  } else {
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    const long long step_x = bx >= ax ? 1 : -1;
    long long decision = 2 * dx - dy;
    for (long long y = ay, x = ax; y <= by; ++y) {
      plot(x, y);
      if (decision > 0) x += step_x, decision -= 2 * dy;
      decision += 2 * dx;
    }
  }
  return picture;
}

Framebuffer drawn_picture(int x1, int y1, int x2, int y2) {
  gfx::init_memory_screen();
  gfx::line(x1, y1, x2, y2);
  return gfx::framebuffer();
}

std::string describe(int x1, int y1, int x2, int y2) {
  std::ostringstream text;
  text << "line(" << x1 << ", " << y1 << ", " << x2 << ", " << y2 << ")";
  return text.str();
}

// "" when equal, else the first differing pixel.
std::string first_mismatch(const Framebuffer& got, const Framebuffer& expected) {
  if (std::memcmp(got.data(), expected.data(), got.size()) == 0) return "";  // the quick answer
  const auto where = std::mismatch(got.begin(), got.end(), expected.begin());
  if (where.first == got.end()) return "";
  const auto index = where.first - got.begin();
  std::ostringstream text;
  text << "first mismatch at (" << index % screen_width << ", " << index / screen_width << "): colour "
       << int{*where.first} << ", expected " << int{*where.second};
  return text.str();
}

bool blank(const Framebuffer& picture) {
  static const Framebuffer black{};
  return std::memcmp(picture.data(), black.data(), picture.size()) == 0;
}

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override { gfx::reset_graphics(); }
  void TearDown() override { gfx::reset_graphics(); }

  // Compares one line, in the given direction, against the reference.
  void expect_like_reference(int x1, int y1, int x2, int y2, const std::string& label) {
    const std::string mismatch = first_mismatch(drawn_picture(x1, y1, x2, y2), reference_picture(x1, y1, x2, y2));
    EXPECT_EQ(mismatch, "") << label << ": " << describe(x1, y1, x2, y2);
  }
};

TEST_F(LineTest, SmallLinesLightThePixelsOfTheStatedRounding) {
  // Halves round toward the start, which is the end with the smaller
  // coordinate on the longer axis, whichever way the line is given.
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      // q(i) = floor((4i + 3) / 8): 0, 0, 1, 1, 2 (halves at i = 1 and 3 go down)
      {"shallow, halves", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"shallow, halves, given backwards", 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"steep, halves", 10, 10, 12, 14, {{10, 10}, {10, 11}, {11, 12}, {11, 13}, {12, 14}}},
      // Rising to the right: the start is still the left end, (0, 4).
      {"shallow rising", 4, 2, 0, 4, {{0, 4}, {1, 4}, {2, 3}, {3, 3}, {4, 2}}},
      {"diagonal", 3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // 1/3 and 2/3 are no halves: 0, 0, 1, 1 (step 2: 0.67 -> 1)
      {"thirds", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"point", 7, 9, 7, 9, {{7, 9}}},
      {"vertical, both ends", 5, 8, 5, 5, {{5, 5}, {5, 6}, {5, 7}, {5, 8}}},
      {"horizontal, both ends", 639, 479, 636, 479, {{636, 479}, {637, 479}, {638, 479}, {639, 479}}},
  };
  for (const Case& row : cases) {
    Framebuffer expected{};
    for (const auto& [x, y] : row.pixels) expected[static_cast<std::size_t>(y * screen_width + x)] = white;
    EXPECT_EQ(first_mismatch(drawn_picture(row.x1, row.y1, row.x2, row.y2), expected), "") << row.name;
  }
}

TEST_F(LineTest, EdgeAndFarLinesMatchTheUnclippedLine) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"crosses the left edge", -10, 5, 20, 15},
      {"crosses the right edge", 630, 100, 700, 130},
      {"crosses the top edge steeply", 100, -300, 110, 300},
      {"crosses the bottom edge", 300, 470, 305, 520},
      {"through the top left corner", -5, -5, 5, 5},
      {"through the bottom right corner", 634, 474, 645, 485},
      {"corner to corner", 0, 0, 639, 479},
      {"other diagonal", 639, 0, 0, 479},
      {"grazes the top left corner only", -3, 2, 2, -3},
      {"misses the corner by a pixel", -3, 1, 1, -3},
      {"enters at a half step", -1, 0, 1, 1},
      {"shallow from far left", -16000, 10, 16000, 470},
      {"steep from far above", 10, -16000, 630, 16000},
      {"from far left, differences at the limit", -32768, 0, -1, 479},
      {"from far right, difference -32768", 32767, 479, -1, 0},
      {"from far below, dy at the limit", 320, 32767, 321, 0},
      {"far off, crossing only a corner", -20000, 20470, 20000, -19530},
      {"vertical from far above", 5, -32768, 5, 100},
      {"horizontal across the screen", -32000, 240, 700, 240},
      {"on the last column", 639, -50, 639, 600},
      {"beyond the right edge", 640, -50, 640, 600},
      {"both above", -50, -1, 700, -1},
      {"both left, steep", -1, -100, -20, 600},
      {"point off screen", -1, -1, -1, -1},
      {"far off, both ends beyond the same edge", -30000, -5, 30000, -1},
  };
  for (const Case& row : cases) {
    expect_like_reference(row.x1, row.y1, row.x2, row.y2, std::string(row.name) + " (given way)");
    expect_like_reference(row.x2, row.y2, row.x1, row.y1, std::string(row.name) + " (reversed)");
  }
}

TEST_F(LineTest, RandomLinesMatchTheUnclippedLineInBothDirections) {
  std::mt19937 random(20240611);
  // Coordinates near the edges make most clipping faults show; the wide ranges
  // bring long invisible stretches and 16-bit differences.
  const auto coordinate = [&](int last) {
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: return std::uniform_int_distribution<int>(-3, 3)(random);
      case 1: return last + std::uniform_int_distribution<int>(-3, 3)(random);
      case 2: return std::uniform_int_distribution<int>(-1000, last + 1000)(random);
      default: return std::uniform_int_distribution<int>(-32768, 32767)(random);
    }
  };
  const int rounds = test_support::case_count(10000);
  int drawn_lines = 0;
  for (int round = 0; round < rounds; ++round) {
    const int x1 = coordinate(screen_width - 1), y1 = coordinate(screen_height - 1);
    const int x2 = coordinate(screen_width - 1), y2 = coordinate(screen_height - 1);
    const Framebuffer forward = drawn_picture(x1, y1, x2, y2);
    const std::string mismatch = first_mismatch(forward, reference_picture(x1, y1, x2, y2));
    ASSERT_EQ(mismatch, "") << "round " << round << ": " << describe(x1, y1, x2, y2);
    // When both directions pass the 16-bit rule alike, they light the same
    // pixels; otherwise the reversed line has a reference of its own.
    const Framebuffer backward = drawn_picture(x2, y2, x1, y1);
    const auto fits_both_ways = [](long long d) { return d >= -32767 && d <= 32767; };
    const bool same_rule = fits_both_ways(1LL * x2 - x1) && fits_both_ways(1LL * y2 - y1);
    ASSERT_EQ(first_mismatch(backward, same_rule ? forward : reference_picture(x2, y2, x1, y1)), "")
        << "round " << round << ": " << describe(x2, y2, x1, y1);
    if (!blank(forward)) ++drawn_lines;
  }
  // The loop must exercise visible lines, not only ones that miss the screen.
  EXPECT_GT(drawn_lines, rounds / 10);
}

TEST_F(LineTest, LineWithAnEndOffScreenAndA16BitOverflowIsNotDrawn) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    bool drawn;
  };
  const Case cases[] = {
      {"x2 - x1 = 32767", -1, 10, 32766, 10, true},
      {"x2 - x1 = 32768", -1, 10, 32767, 10, false},
      {"x2 - x1 = -32768", 32767, 10, -1, 10, true},
      {"x2 - x1 = -32769", 32767, 10, -2, 10, false},
      {"y2 - y1 = 32768", 10, -1, 10, 32767, false},
      {"y2 - y1 = -32768", 10, 32767, 10, -1, true},
      {"sloped, x difference 60000", -30000, 10, 30000, 470, false},
      {"sloped, y difference -32769 only", 100, 32767, 101, -2, false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(!blank(drawn_picture(row.x1, row.y1, row.x2, row.y2)), row.drawn)
        << row.name << ": " << describe(row.x1, row.y1, row.x2, row.y2);
  }
}

TEST_F(LineTest, LinetoTakesTheNewPositionAsTheFirstEnd) {
  // lineto(x, y) from (cx, cy) counts as line(x, y, cx, cy) for the rule:
  // the difference is the current position minus the new one.
  struct Case {
    const char* name;
    int from_x, from_y, to_x, to_y;
    bool drawn;
  };
  const Case cases[] = {
      {"current - new = -32768", -1, 10, 32767, 10, true},
      {"current - new = 32768", 32767, 10, -1, 10, false},
      {"y: current - new = -32768", 10, -1, 10, 32767, true},
      {"y: current - new = 32768", 10, 32767, 10, -1, false},
  };
  for (const Case& row : cases) {
    gfx::init_memory_screen();
    gfx::moveto(row.from_x, row.from_y);
    gfx::lineto(row.to_x, row.to_y);
    EXPECT_EQ(!blank(gfx::framebuffer()), row.drawn) << row.name;
  }
}

TEST_F(LineTest, LinetoDrawsFromTheCurrentPositionAndMovesIt) {
  gfx::init_memory_screen();
  gfx::moveto(10, 20);
  gfx::lineto(30, 25);
  gfx::line(0, 0, 5, 0);  // leaves the current position at (30, 25)
  gfx::lineto(30, 40);
  Framebuffer expected = reference_picture(10, 20, 30, 25);
  const Framebuffer second = reference_picture(0, 0, 5, 0);
  const Framebuffer third = reference_picture(30, 25, 30, 40);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] |= second[i] | third[i];
  EXPECT_EQ(first_mismatch(gfx::framebuffer(), expected), "");
}

TEST_F(LineTest, PixelsAreOverwrittenInTheLastColour) {
  gfx::init_memory_screen();
  gfx::setcolor(4);
  gfx::line(0, 10, 20, 10);
  gfx::setcolor(9);
  gfx::line(10, 0, 10, 20);  // crosses the red line at (10, 10)
  gfx::setcolor(0);
  gfx::line(15, 10, 16, 10);  // black erases: copy, not OR or XOR
  gfx::setcolor(4 + 16);      // only the low 4 bits count
  gfx::line(30, 30, 30, 30);
  const Framebuffer& picture = gfx::framebuffer();
  const auto at = [&](int x, int y) { return int{picture[static_cast<std::size_t>(y * screen_width + x)]}; };
  EXPECT_EQ(at(0, 10), 4);
  EXPECT_EQ(at(10, 10), 9);
  EXPECT_EQ(at(14, 10), 4);
  EXPECT_EQ(at(15, 10), 0);
  EXPECT_EQ(at(16, 10), 0);
  EXPECT_EQ(at(17, 10), 4);
  EXPECT_EQ(at(30, 30), 4);
}

}  // namespace
