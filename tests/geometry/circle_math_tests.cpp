// The geometry's own cosine, sine and tangent against the C library's, and
// the bits of a real font's arcs, which must come out the same on every
// processor (the cross builds run this test too).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>

#include "geometry/circle_math.h"
#include "geometry/geometry.h"
#include "tests/support/real_fonts.h"

namespace {

using geometry::circle::direction_at_steps;

TEST(CircleMath, DirectionsAreWithinAUnitInTheLastPlaceAllRoundTheCircle) {
  // The reference in long double, whose pi is closer than a double's near a half turn.
  for (std::int64_t step = -2048; step <= 4096; ++step) {
    const long double radians = static_cast<long double>(step) / 1024 * std::numbers::pi_v<long double>;
    const geometry::circle::Direction d = direction_at_steps(step, 1);
    EXPECT_NEAR(d.cos, static_cast<double>(std::cos(radians)), 3e-16) << step;
    EXPECT_NEAR(d.sin, static_cast<double>(std::sin(radians)), 3e-16) << step;
  }
  // Halves of a step (a piece of an arc of odd sweep split in two).
  const geometry::circle::Direction half = direction_at_steps(1, 2);
  EXPECT_NEAR(half.sin, std::sin(std::numbers::pi / 2048.0), 1e-18);
}

TEST(CircleMath, OctantBoundariesAreExactAndWholeTurnsAgree) {
  const double h = 0.70710678118654757;
  const geometry::circle::Direction expected[8] = {{1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}, {-h, -h}, {0, -1}, {h, -h}};
  for (int octant = -8; octant < 16; ++octant) {
    const geometry::circle::Direction d = direction_at_steps(256 * octant, 1);
    EXPECT_EQ(d.cos, expected[(octant + 8) % 8].cos) << octant;
    EXPECT_EQ(d.sin, expected[(octant + 8) % 8].sin) << octant;
  }
  for (int step = 1; step < 2048; step += 37) {
    const geometry::circle::Direction a = direction_at_steps(step, 1);
    const geometry::circle::Direction b = direction_at_steps(step + 2048, 1);
    EXPECT_EQ(a.cos, b.cos);
    EXPECT_EQ(a.sin, b.sin);
  }
}

TEST(CircleMath, TangentUpToAnEighthTurnAndNeverPastOne) {
  for (int i = 0; i <= 1000; ++i) {
    const double x = geometry::circle::quarter_pi * i / 1000;
    EXPECT_NEAR(geometry::circle::tangent(x), std::tan(x), 4e-16) << x;
    EXPECT_NEAR(geometry::circle::tangent(-x), -std::tan(x), 4e-16) << x;
  }
  EXPECT_LE(geometry::circle::tangent(geometry::circle::quarter_pi), 1.0);
}

// FNV-1a over the bytes of every coordinate and bulge of every glyph.
std::uint64_t geometry_digest(const font::Font& font) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto add = [&hash](double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      hash ^= (bits >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  for (std::uint32_t code = 1; code <= 255; ++code) {
    const geometry::Glyph glyph = geometry::glyph(font, code);
    for (const geometry::Stroke& stroke : glyph.strokes) {
      for (const geometry::Vertex& v : stroke.vertices) {
        add(v.x);
        add(v.y);
        add(v.bulge);
      }
    }
    add(glyph.advance.x);
    add(glyph.advance.y);
  }
  return hash;
}

// The arcs of the ISO font (codes 10, 11, 12 and 13 throughout) to the bit, as
// this machine computed them when the geometry was written: a processor or
// compiler that rounds one step otherwise changes the digest.
TEST(CircleMath, TheArcsOfARealFontAreTheSameBitsEverywhere) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("librecad-iso-arcs.shx");
  std::ifstream in(test_support::real_fonts_folder() + "librecad-iso-arcs.shx", std::ios::binary);
  font::FontImage bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const font::ParseResult parsed = font::parse_font(bytes);
  ASSERT_TRUE(parsed.font);
  const font::Font font{std::move(bytes), *parsed.font};
  EXPECT_EQ(geometry_digest(font), 18198876928390568811ull);
}

}  // namespace
