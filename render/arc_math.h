// The few functions the arc codes need, computed with nothing but the
// rounded + - * / and comparisons of platform::Extended, in a fixed order.
// Both implementations of Extended give the same bits for each of those
// steps, so these functions, and the arcs drawn with them, are the same on
// every processor; the C library's cosl, atanl or sqrtl differ between
// machines. Each result is within a few units in the last place of the true
// value, far below anything a pixel shows.
#pragma once

#include <cstdint>

#include "platform/x87.h"

namespace render {

using platform::Extended;

struct UnitVector {
  Extended cos;
  Extended sin;
};

// pi / 4 to 64 bits.
Extended quarter_pi();

// The square root of x >= 0 by Newton's method; 0 for x <= 0 and for NaN.
Extended square_root(Extended x);

// The arc tangent in radians, for |x| up to a little over 1 (a bulge of -128
// is -128/127).
Extended arc_tangent(Extended x);

// Cosine and sine of (whole_octants + fraction) * 45 degrees, fraction in
// [0, 1]. At fraction 0 the values are exact (0, 1, -1 or one value of
// sqrt(1/2) for both at the diagonals), so arcs that start and end on octant
// boundaries meet their straight neighbours on the same pixel.
UnitVector octant_direction(std::int64_t whole_octants, Extended fraction);

// The same for `numerator / denominator` 256ths of an octant (denominator
// > 0): whole octants are split off exactly in integers, so two angles a
// whole turn apart give identical values and a full circle closes.
UnitVector direction_at_steps(std::int64_t numerator, std::int64_t denominator);

// The same for an angle of `octants` (|octants| below 2^15).
UnitVector direction_at_octants(Extended octants);

}  // namespace render
