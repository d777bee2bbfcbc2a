// Stand-ins until the glyph interpreter lands: vectors, pen codes, scale
// codes, code 8 and code 12 only. Removed then.
#include <algorithm>
#include <cmath>

#include "geometry/circle_math.h"
#include "geometry/pre_merge_stubs.h"

namespace geometry {

// Turns a shape's bytes into strokes and bounds strokes with a box. The glyph walk keeps a pen
// position, a scale and an up or down state that carry over from one code to the next, so bytes
// must be read in order. Font height is taken straight from the index, without drawing anything.
FontHeight font_height(const font::Font& font) { return {static_cast<double>(font.index.above), false}; }

Glyph glyph(const FontSet& fonts, render::TextCode code) {
  const font::Font& font = code.from_bigfont && fonts.bigfont != nullptr ? *fonts.bigfont : *fonts.primary;
  Glyph result;
  const auto shape = font::find_shape(font.index, font.image.size(), code.code);
  if (!shape) {
    result.end = GlyphEnd::missing;
    return result;
  }
  static const double dirs[16][2] = {{1, 0},  {1, .5},   {1, 1},   {.5, 1},  {0, 1},  {-.5, 1}, {-1, 1}, {-1, .5},
                                     {-1, 0}, {-1, -.5}, {-1, -1}, {-.5, -1}, {0, -1}, {.5, -1}, {1, -1}, {1, -.5}};
  double x = 0, y = 0, scale = 1;
  bool down = true;
  Stroke current;
  auto flush = [&] {
    // A lone point is no stroke and is dropped.
    if (current.vertices.size() >= 2) result.strokes.push_back(current);
    current.vertices.clear();
  };
  auto move = [&](double dx, double dy, double bulge) {
    // The starting point is added only at the first pen-down move, so lowering the pen without
    // moving leaves nothing.
    if (down && current.vertices.empty()) current.vertices.push_back({x, y, 0});
    x += dx;
    y += dy;
    if (down) current.vertices.push_back({x, y, bulge});
  };
  const auto& img = font.image;
  std::size_t p = shape->start;
  const std::size_t end = std::min(shape->end, img.size());
  while (p < end) {
    const std::uint8_t b = img[p++];
    if (b == 0) break;
    if (b >= 0x10) {
      // High four bits are the length, low four the direction: 0x24 moves 2 along (0, 1).
      // Diagonals are not unit length, 0x12 moves (1, 1).
      move(dirs[b & 15][0] * (b >> 4) * scale, dirs[b & 15][1] * (b >> 4) * scale, 0);
    } else if (b == 1) {
      down = true;
    } else if (b == 2) {
      flush();
      down = false;
    } else if ((b == 3 || b == 4) && p < end) {
      const double f = img[p++];
      // Factors accumulate: dividing by 2 twice leaves a quarter.
      scale = b == 3 ? scale / f : scale * f;
    } else if (b == 8 && p + 1 < end) {
      const double dx = static_cast<std::int8_t>(img[p]), dy = static_cast<std::int8_t>(img[p + 1]);
      p += 2;
      move(dx * scale, dy * scale, 0);
    } else if (b == 12 && p + 2 < end) {
      const double dx = static_cast<std::int8_t>(img[p]), dy = static_cast<std::int8_t>(img[p + 1]);
      // 127 gives bulge 1, a half turn, stored on the vertex ending the arc.
      const double bulge = static_cast<std::int8_t>(img[p + 2]) / 127.0;
      p += 3;
      move(dx * scale, dy * scale, bulge);
    }
  }
  // Keeps a last stroke that no pen-up closed.
  flush();
  result.advance = {x, y};
  return result;
}

Box ink_box(std::span<const Stroke> strokes) {
  Box box;
  for (const Stroke& s : strokes) {
    for (const Vertex& v : s.vertices) {
      if (box.empty) {
        // The first vertex sets both corners, so the origin is not drawn in.
        box = {v.x, v.y, v.x, v.y, false};
      } else {
        box.min_x = std::min(box.min_x, v.x);
        box.min_y = std::min(box.min_y, v.y);
        box.max_x = std::max(box.max_x, v.x);
        box.max_y = std::max(box.max_y, v.y);
      }
    }
  }
  return box;
}

namespace circle {
Direction direction_at_steps(std::int64_t numerator, std::int64_t denominator) {
  // Converting before dividing keeps fractions of a step: 1 over 2 is half a step.
  const double a = static_cast<double>(numerator) / static_cast<double>(denominator) / 256.0 * quarter_pi;
  return {std::cos(a), std::sin(a)};
}
double tangent(double x) { return std::tan(x); }
}  // namespace circle

}  // namespace geometry
