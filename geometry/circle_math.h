// Inside geometry/ only: cosine, sine and tangent in double precision from
// nothing but + - * / in a fixed order, so that every processor gives the
// same bits (the C library's sin and cos differ between machines). Results
// lie within a few units in the last place of the true values.
#pragma once

#include <cstdint>

namespace geometry::circle {

struct Direction {
  double cos = 1;
  double sin = 0;
};

// pi / 4, the double nearest it.
inline constexpr double quarter_pi = 0.78539816339744828;

// The direction at `numerator / denominator` 256ths of an octant (denominator
// > 0), counterclockwise from the x axis. Whole octants are split off in
// integers, so the values on octant boundaries are exact (sqrt(1/2) to the
// double at the diagonals) and angles a whole turn apart agree.
Direction direction_at_steps(std::int64_t numerator, std::int64_t denominator);

// tan(x) for 0 <= |x| <= pi / 4.
double tangent(double x);

}  // namespace geometry::circle
