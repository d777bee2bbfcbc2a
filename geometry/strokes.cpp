// What is measured from strokes: their ink's box, a font's measured height,
// and the points of a stroke with its arcs flattened. Only + - * / and the
// correctly rounded square root, in a fixed order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/geometry.h"

namespace geometry {
namespace {

void include(Box& box, double x, double y) {
  if (box.empty) {
    box = {x, y, x, y, false};
    return;
  }
  box.min_x = std::min(box.min_x, x);
  box.min_y = std::min(box.min_y, y);
  box.max_x = std::max(box.max_x, x);
  box.max_y = std::max(box.max_y, y);
}

// (b - a) x (p - a): positive when p lies left of the line from a to b.
double side(const Vertex& a, const Vertex& b, double px, double py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The circle's extreme points that an arc piece from `a` to `b` passes: those
// on the same side of its chord as the arc's middle (no piece sweeps more
// than a half turn). Centre = chord middle + n (1 - b^2) / (4 b), radius =
// |chord| (1 + b^2) / (4 |b|), n the chord turned a quarter left.
void include_arc_extremes(Box& box, const Vertex& a, const Vertex& b) {
  const double bulge = b.bulge;
  const double chord_x = b.x - a.x;
  const double chord_y = b.y - a.y;
  const double chord = std::sqrt(chord_x * chord_x + chord_y * chord_y);
  if (chord == 0) return;
  const double share = (1.0 - bulge * bulge) / (4.0 * bulge);
  const double centre_x = a.x + chord_x * 0.5 - chord_y * share;
  const double centre_y = a.y + chord_y * 0.5 + chord_x * share;
  const double radius = chord * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
  const double middle_x = a.x + chord_x * 0.5 + bulge * 0.5 * chord_y;
  const double middle_y = a.y + chord_y * 0.5 - bulge * 0.5 * chord_x;
  const double middle_side = side(a, b, middle_x, middle_y);
  const double extremes[4][2] = {{centre_x + radius, centre_y},
                                 {centre_x - radius, centre_y},
                                 {centre_x, centre_y + radius},
                                 {centre_x, centre_y - radius}};
  for (const auto& point : extremes) {
    if (side(a, b, point[0], point[1]) * middle_side > 0) include(box, point[0], point[1]);
  }
}

// Appends the points of the arc piece from `a` to `b` after a, halving it
// until each chord's sagitta, |bulge| |chord| / 2, is within the tolerance.
// A half of bulge q has bulge q / (1 + sqrt(1 + q^2)) and meets the other at
// chord middle + (q / 2)(dy, -dx).
void flatten_piece(double ax, double ay, double bx, double by, double bulge, double tolerance, int depth,
                   std::vector<Point>& points) {
  const double chord_x = bx - ax;
  const double chord_y = by - ay;
  const double sagitta = std::fabs(bulge) * std::sqrt(chord_x * chord_x + chord_y * chord_y) * 0.5;
  constexpr int max_depth = 16;  // 65,536 chords at most; also bounds a tolerance of 0
  if (sagitta <= tolerance || depth >= max_depth) {
    points.push_back({bx, by});
    return;
  }
  const double middle_x = ax + chord_x * 0.5 + bulge * 0.5 * chord_y;
  const double middle_y = ay + chord_y * 0.5 - bulge * 0.5 * chord_x;
  const double half = bulge / (1.0 + std::sqrt(1.0 + bulge * bulge));
  flatten_piece(ax, ay, middle_x, middle_y, half, tolerance, depth + 1, points);
  flatten_piece(middle_x, middle_y, bx, by, half, tolerance, depth + 1, points);
}

}  // namespace

Box ink_box(std::span<const Stroke> strokes) {
  Box box;
  for (const Stroke& stroke : strokes) {
    for (std::size_t i = 0; i < stroke.vertices.size(); ++i) {
      const Vertex& v = stroke.vertices[i];
      include(box, v.x, v.y);
      if (i > 0 && v.bulge != 0) include_arc_extremes(box, stroke.vertices[i - 1], v);
    }
  }
  return box;
}

FontHeight font_height(const font::Font& font) {
  const font::ParsedFont& index = font.index;
  if (index.kind != font::FontKind::bigfont || index.above != 0) return {static_cast<double>(index.above), false};
  std::vector<double> tops;
  tops.reserve(index.glyphs.size());
  for (const font::Glyph& entry : index.glyphs) {
    const Glyph drawn = glyph(font, entry.code);
    const Box box = ink_box(drawn.strokes);
    if (!box.empty) tops.push_back(box.max_y);
  }
  if (tops.empty()) return {1, true};
  const auto middle = tops.begin() + static_cast<std::ptrdiff_t>((tops.size() - 1) / 2);
  std::nth_element(tops.begin(), middle, tops.end());
  return {*middle > 0 ? *middle : 1, true};
}

std::vector<Point> flatten(const Stroke& stroke, double tolerance) {
  std::vector<Point> points;
  if (stroke.vertices.empty()) return points;
  points.reserve(stroke.vertices.size());
  points.push_back({stroke.vertices[0].x, stroke.vertices[0].y});
  for (std::size_t i = 1; i < stroke.vertices.size(); ++i) {
    const Vertex& a = stroke.vertices[i - 1];
    const Vertex& b = stroke.vertices[i];
    if (b.bulge == 0) {
      points.push_back({b.x, b.y});
    } else {
      flatten_piece(a.x, a.y, b.x, b.y, b.bulge, tolerance, 0, points);
    }
  }
  return points;
}

}  // namespace geometry
