// What is measured from strokes: their ink's box and a font's measured
// height (flatten.cpp turns arcs into points). Only + - * / and the
// correctly rounded square root, in a fixed order.
#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/geometry.h"

namespace geometry {
namespace {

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

double measured_height(std::span<const std::uint8_t> image, const font::ParsedFont& index) {
  std::vector<double> tops;
  tops.reserve(index.glyphs.size());
  // One budget for the whole font, so that a hostile one cannot make loading
  // slow: eight runs' worth.
  render::WorkBudget budget(8 * render::work_budget);
  for (const font::Glyph& entry : index.glyphs) {
    if (!budget.left()) break;
    const Glyph drawn = glyph(image, index, entry.code, budget);
    const Box box = ink_box(drawn.strokes);
    if (!box.empty) tops.push_back(box.max_y);
  }
  if (tops.empty()) return 1;
  const auto middle = tops.begin() + static_cast<std::ptrdiff_t>((tops.size() - 1) / 2);
  std::nth_element(tops.begin(), middle, tops.end());
  return *middle > 0 ? *middle : 1;
}

FontHeight font_height(const font::Font& font) {
  const font::ParsedFont& index = font.index;
  if (index.kind != font::FontKind::bigfont || index.above != 0) return {static_cast<double>(index.above), false};
  if (index.measured_height > 0) return {index.measured_height, true};
  return {measured_height(font.image, index), true};
}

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

}  // namespace geometry
