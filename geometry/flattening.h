// Inside geometry/ only: arcs turned into chords, appended to a caller's
// buffer so that a layout can reuse it from stroke to stroke.
#pragma once

#include <vector>

#include "geometry/geometry.h"

namespace geometry {

// At most 2^max_halvings chords per arc, whatever radius and tolerance.
inline constexpr int max_halvings = 12;

// The points of `stroke` appended to `points`, as flatten gives them.
void append_flattened(const Stroke& stroke, double tolerance, std::vector<Point>& points);

}  // namespace geometry
