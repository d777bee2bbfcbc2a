// The arcs' own functions: close to the true values, exact where arcs need
// exactness, and the same bits on every machine and in both arithmetic paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "render/arc_math.h"
#include "tests/platform/extended_bits.h"

namespace {

using extended_test::hex_bits;
using platform::Extended;

// Extended values printed in full (17 significant digits) as doubles.
double as_double(Extended value) { return platform::store_double(value); }

constexpr double pi = 3.14159265358979323846;

TEST(ArcMath, CosineAndSineAreCloseToTheTrueValuesAllRound) {
  // Every 1/7 of a 256th of an octant over a turn and a half, both signs.
  for (std::int64_t numerator = -3 * 2048 * 7; numerator <= 3 * 2048 * 7; numerator += 13) {
    const render::UnitVector direction = render::direction_at_steps(numerator, 7);
    // The reference turns the angle into radians only after taking whole turns off.
    const std::int64_t within_turn = ((numerator % (2048 * 7)) + 2048 * 7) % (2048 * 7);
    const double radians = static_cast<double>(within_turn) / 7 / 256 * pi / 4;
    EXPECT_NEAR(as_double(direction.cos), std::cos(radians), 1e-15) << numerator << "/7 steps";
    EXPECT_NEAR(as_double(direction.sin), std::sin(radians), 1e-15) << numerator << "/7 steps";
  }
  for (double octants : {-7.9, -1.0, -0.5, 0.001, 0.999, 3.25, 7.999}) {
    const render::UnitVector direction = render::direction_at_octants(octants);
    EXPECT_NEAR(as_double(direction.cos), std::cos(octants * pi / 4), 1e-15) << octants << " octants";
    EXPECT_NEAR(as_double(direction.sin), std::sin(octants * pi / 4), 1e-15) << octants << " octants";
  }
}

TEST(ArcMath, OctantBoundariesAreExactAndATurnChangesNothing) {
  struct Case {
    std::int64_t octant;
    double cos, sin;
  };
  const Case axes[] = {{0, 1, 0}, {2, 0, 1}, {4, -1, 0}, {6, 0, -1}, {-2, 0, -1}, {10, 0, 1}};
  for (const Case& c : axes) {
    const render::UnitVector direction = render::direction_at_steps(c.octant * 256, 1);
    EXPECT_EQ(hex_bits(direction.cos), hex_bits(Extended(c.cos))) << "octant " << c.octant;
    EXPECT_EQ(hex_bits(direction.sin), hex_bits(Extended(c.sin))) << "octant " << c.octant;
  }
  const render::UnitVector diagonal = render::direction_at_steps(256, 1);
  EXPECT_EQ(hex_bits(diagonal.cos), hex_bits(diagonal.sin)) << "one value for both at 45 degrees";
  EXPECT_NEAR(as_double(diagonal.cos), std::sqrt(0.5), 1e-18);
  // A whole turn on, or a numerator and denominator scaled together, gives the same bits.
  for (std::int64_t numerator : {1, 77, 255, 300, 1023, -5}) {
    const render::UnitVector here = render::direction_at_steps(numerator * 3, 3);
    const render::UnitVector turned = render::direction_at_steps(numerator * 3 + 2048 * 3, 3);
    const render::UnitVector reduced = render::direction_at_steps(numerator, 1);
    EXPECT_EQ(hex_bits(here.cos), hex_bits(turned.cos)) << numerator;
    EXPECT_EQ(hex_bits(here.sin), hex_bits(turned.sin)) << numerator;
    EXPECT_EQ(hex_bits(here.cos), hex_bits(reduced.cos)) << numerator;
    EXPECT_EQ(hex_bits(here.sin), hex_bits(reduced.sin)) << numerator;
  }
}

TEST(ArcMath, SquareRootAndArcTangent) {
  for (double x : {4.0, 1.0, 0.25, 1024.0, 9.0, 1e-30 * 1e-30 * 4}) {
    const Extended root = render::square_root(x);
    EXPECT_EQ(as_double(root * root), x) << "the root of " << x << " squares back";
  }
  for (double x : {2.0, 3.0, 0.5, 1e-9, 12345.678, 3.4e38, 1.7e300}) {
    EXPECT_NEAR(as_double(render::square_root(x)) / std::sqrt(x), 1.0, 1e-18) << x;
  }
  EXPECT_EQ(as_double(render::square_root(0)), 0.0);
  EXPECT_EQ(as_double(render::square_root(-1)), 0.0);
  for (int bulge : {1, 40, 64, 100, 127, 128, -1, -64, -127, -128}) {
    const double b = bulge / 127.0;
    EXPECT_NEAR(as_double(render::arc_tangent(Extended(bulge) / Extended(127))), std::atan(b), 1e-17) << bulge;
  }
  EXPECT_NEAR(as_double(render::quarter_pi()), pi / 4, 1e-18);
}

// Pinned bits: every processor and both arithmetic paths must give these;
// a change of them changes drawn arcs.
TEST(ArcMath, TheSameBitsEverywhere) {
  struct Case {
    const char* what;
    Extended value;
    const char* bits;
  };
  const Case cases[] = {
      {"cos of 1/3 of a 256th", render::direction_at_steps(1, 3).cos, "3ffe:fffff73a1dec0d81"},
      {"sin of 100 steps", render::direction_at_steps(100, 1).sin, "3ffd:9aa086170c0a8d86"},
      {"cos of -1000/7 steps", render::direction_at_steps(-1000, 7).cos, "3ffe:e7cdb945ec6c6a6e"},
      {"sin of 2.6 octants", render::direction_at_octants(2.6).sin, "3ffe:e41900e9e9636317"},
      {"root of 2", render::square_root(2), "3fff:b504f333f9de6484"},
      {"root of 1e10 / 3", render::square_root(Extended(1e10) / Extended(3)), "400e:e18706e4293fe87a"},
      {"atan of 64/127", render::arc_tangent(Extended(64) / Extended(127)), "3ffd:eeff64e6f1eda205"},
      {"atan of -128/127", render::arc_tangent(Extended(-128) / Extended(127)), "bffe:ca10db4ccb45499a"},
      {"pi / 4", render::quarter_pi(), "3ffe:c90fdaa22168c235"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_bits(c.value), c.bits) << c.what;
}

}  // namespace
