// Stand-ins until the glyph interpreter lands; removed then.
#pragma once
#include <span>
#include "geometry/geometry.h"
namespace geometry {
Box ink_box(std::span<const Stroke> strokes);
}
