#include "render/arc_math.h"

#include <array>

namespace render {
namespace {

// Constants are sums of two doubles, rounded once to extended, so that they
// are built the same way in both implementations.
Extended root_of_half() {
  static const Extended value = Extended(0.70710678118654757) + Extended(-4.8336466567264567e-17);
  return value;
}

// sin x and cos x for 0 <= x <= pi/4 by their Taylor series in Horner form:
// ten terms leave an error below 2^-68 there. Each term's factor
// 1 / ((2k)(2k + 1)) or 1 / ((2k - 1)(2k)) is rounded once, at first use.
constexpr int series_terms = 10;
using SeriesFactors = std::array<Extended, series_terms + 1>;

const SeriesFactors& sine_factors() {
  static const SeriesFactors factors = [] {
    SeriesFactors f{};
    for (int k = 1; k <= series_terms; ++k) f[static_cast<std::size_t>(k)] = Extended(1) / Extended((2 * k) * (2 * k + 1));
    return f;
  }();
  return factors;
}

const SeriesFactors& cosine_factors() {
  static const SeriesFactors factors = [] {
    SeriesFactors f{};
    for (int k = 1; k <= series_terms; ++k) f[static_cast<std::size_t>(k)] = Extended(1) / Extended((2 * k - 1) * (2 * k));
    return f;
  }();
  return factors;
}

// 1 - x^2 f1 (1 - x^2 f2 (1 - ... (1 - x^2 f10))).
Extended series(Extended square, const SeriesFactors& factors) {
  Extended sum = 1;
  for (std::size_t k = series_terms; k >= 1; --k) sum = Extended(1) - square * factors[k] * sum;
  return sum;
}

Extended sine_near_zero(Extended x) { return x * series(x * x, sine_factors()); }

Extended cosine_near_zero(Extended x) { return series(x * x, cosine_factors()); }

std::int64_t floor_divide(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  return quotient * denominator > numerator ? quotient - 1 : quotient;
}

}  // namespace

Extended quarter_pi() {
  static const Extended value = Extended(0.78539816339744828) + Extended(3.0616169978683830e-17);
  return value;
}

Extended square_root(Extended x) {
  if (!(x > 0)) return 0;
  if (x * 2 == x) return x;  // infinity: its own root
  // x = m * 4^k with m in [1, 4); the root is sqrt(m) * 2^k, and the
  // powers of two are exact (so multiplied rather than divided by).
  Extended m = x;
  Extended power_of_two = 1;
  const Extended quarter = 0.25;
  const Extended half = 0.5;
  while (m >= 4) {
    m = m * quarter;
    power_of_two = power_of_two * 2;
  }
  while (m < 1) {
    m = m * 4;
    power_of_two = power_of_two * half;
  }
  // Newton from above: (1 + m) / 2 >= sqrt(m) is within 25 %, and six steps
  // square that error down past the last bit.
  Extended root = (Extended(1) + m) / 2;
  for (int step = 0; step < 6; ++step) root = (root + m / root) / 2;
  return root * power_of_two;
}

Extended arc_tangent(Extended x) {
  // atan x = 2 atan(x / (1 + sqrt(1 + x^2))): three halvings bring |x| <= 1.01
  // below 0.1, where the series x - x^3/3 + x^5/5 - ... needs ten terms.
  Extended reduced = x;
  constexpr int halvings = 3;
  for (int i = 0; i < halvings; ++i) {
    reduced = reduced / (Extended(1) + square_root(Extended(1) + reduced * reduced));
  }
  const Extended square = reduced * reduced;
  Extended sum = 0;
  constexpr int terms = 10;
  for (int k = terms - 1; k >= 0; --k) {
    sum = Extended(1) / Extended(2 * k + 1) - square * sum;
  }
  return reduced * sum * Extended(1 << halvings);
}

UnitVector octant_direction(std::int64_t whole_octants, Extended fraction) {
  static const Extended h = root_of_half();
  static const std::array<UnitVector, 8> boundaries = {{
      {1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}, {-h, -h}, {0, -1}, {h, -h},
  }};
  const auto octant = static_cast<std::size_t>(((whole_octants % 8) + 8) % 8);
  const UnitVector base = boundaries[octant];
  if (fraction == 0) return base;
  // Turn the boundary's direction on by the fraction's angle.
  const Extended radians = fraction * quarter_pi();
  const Extended c = cosine_near_zero(radians);
  const Extended s = sine_near_zero(radians);
  return {base.cos * c - base.sin * s, base.sin * c + base.cos * s};
}

UnitVector direction_at_steps(std::int64_t numerator, std::int64_t denominator) {
  constexpr std::int64_t steps_per_octant = 256;
  const std::int64_t per_octant = steps_per_octant * denominator;
  const std::int64_t whole = floor_divide(numerator, per_octant);
  const std::int64_t rest = numerator - whole * per_octant;  // 0 <= rest < per_octant
  return octant_direction(whole, Extended(static_cast<int>(rest)) / Extended(static_cast<int>(per_octant)));
}

UnitVector direction_at_octants(Extended octants) {
  // Whole octants by truncation (exact below 2^15), then down to the floor.
  std::int64_t whole = platform::truncate_to_pixel(octants);
  if (Extended(static_cast<int>(whole)) > octants) --whole;
  return octant_direction(whole, octants - Extended(static_cast<int>(whole)));
}

}  // namespace render
