/*
 * Splits an angle into whole octants and a remainder, then turns the octant's tabulated direction
 * by the remainder. Sine, cosine and tangent all rest on one nested series, and no state is kept
 * between calls.
 */
#include "geometry/circle_math.h"

#include <array>

namespace geometry::circle {
namespace {

constexpr double root_of_half = 0.70710678118654757;

// 1 - x^2 f1 (1 - x^2 f2 (1 - ...)) with f_k = 1 / ((2k)(2k + 1)) for the
// sine and 1 / ((2k - 1)(2k)) for the cosine: nine terms leave an error far
// below 2^-53 for |x| <= pi / 4.
constexpr int series_terms = 9;

double series(double square, bool sine) {
  double sum = 1;
  // Runs from the innermost bracket outward, so each pass needs only the sum before it.
  for (int k = series_terms; k >= 1; --k) {
    const double divisor = sine ? static_cast<double>((2 * k) * (2 * k + 1)) : static_cast<double>((2 * k - 1) * (2 * k));
    sum = 1.0 - square * sum / divisor;
  }
  return sum;
}

double sine_near_zero(double x) { return x * series(x * x, true); }
double cosine_near_zero(double x) { return series(x * x, false); }

std::int64_t floor_divide(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  // Integer division truncates toward zero: -1 / 256 gives 0, and 0 > -1 lowers it to -1. This
  // needs a positive denominator.
  return quotient * denominator > numerator ? quotient - 1 : quotient;
}

}  // namespace

Direction direction_at_steps(std::int64_t numerator, std::int64_t denominator) {
  static constexpr double h = root_of_half;
  static constexpr std::array<Direction, 8> boundaries = {{
      {1, 0}, {h, h}, {0, 1}, {-h, h}, {-1, 0}, {-h, -h}, {0, -1}, {h, -h},
  }};
  const std::int64_t per_octant = 256 * denominator;
  const std::int64_t whole = floor_divide(numerator, per_octant);
  const std::int64_t rest = numerator - whole * per_octant;  // 0 <= rest < per_octant
  // A negative `whole` leaves a negative remainder, hence the added 8: -1 becomes 7, the direction
  // {h, -h}.
  const Direction base = boundaries[static_cast<std::size_t>(((whole % 8) + 8) % 8)];
  if (rest == 0) return base;
  const double radians = static_cast<double>(rest) / static_cast<double>(per_octant) * quarter_pi;
  const double c = cosine_near_zero(radians);
  const double s = sine_near_zero(radians);
  // The angle-sum formulas for cosine and sine.
  return {base.cos * c - base.sin * s, base.sin * c + base.cos * s};
}

double tangent(double x) { return sine_near_zero(x) / cosine_near_zero(x); }

}  // namespace geometry::circle
