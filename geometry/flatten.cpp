// Arcs as chords. An arc given by its ends and its bulge is halved again and
// again: the middle of an arc lies off the middle of its chord by the
// sagitta, bulge × chord / 2, and each half has the bulge tan(sweep / 8),
// found from the whole's with a square root. Nothing but + - * / and
// correctly rounded square roots in a fixed order, so every processor gives
// the same points; the ends are the vertices themselves.
#include <cmath>

#include "geometry/geometry.h"

namespace geometry {
namespace {

// At most 2^max_halvings chords per arc, whatever radius and tolerance.
constexpr int max_halvings = 12;

// Beyond this a bulge is a full circle to every digit a double holds.
constexpr double largest_bulge = 1e100;

// Appends the points of the arc from (ax, ay) to (bx, by) after its start,
// halving it until each chord's sagitta, |bulge| |chord| / 2, is within the
// tolerance. A half of bulge q has bulge q / (1 + sqrt(1 + q^2)) and meets
// the other at chord middle + (q / 2)(dy, -dx): off the chord to its right
// for a counterclockwise arc.
void append_pieces(double ax, double ay, double bx, double by, double bulge, double tolerance, int depth,
                   std::vector<Point>& points) {
  const double chord_x = bx - ax;
  const double chord_y = by - ay;
  const double sagitta = std::fabs(bulge) * std::sqrt(chord_x * chord_x + chord_y * chord_y) * 0.5;
  if (sagitta <= tolerance || depth >= max_halvings) {
    points.push_back({bx, by});
    return;
  }
  const ArcHalves halves = halve_arc({ax, ay}, {bx, by}, bulge);
  append_pieces(ax, ay, halves.middle.x, halves.middle.y, halves.bulge, tolerance, depth + 1, points);
  append_pieces(halves.middle.x, halves.middle.y, bx, by, halves.bulge, tolerance, depth + 1, points);
}

void append_arc(Point from, Point to, double bulge, double tolerance, std::vector<Point>& points) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double chord = std::sqrt(dx * dx + dy * dy);
  if (!std::isfinite(bulge) || !std::isfinite(chord) || chord == 0) {
    points.push_back(to);
    return;
  }
  if (std::fabs(bulge) > largest_bulge) bulge = bulge < 0 ? -largest_bulge : largest_bulge;
  // A tolerance that is not above 0 (NaN included) stands for a millionth of the chord.
  if (!(tolerance > 0)) tolerance = chord * 1e-6;
  append_pieces(from.x, from.y, to.x, to.y, bulge, tolerance, 0, points);
}

}  // namespace

ArcHalves halve_arc(Point from, Point to, double bulge) {
  if (std::fabs(bulge) > largest_bulge) bulge = bulge < 0 ? -largest_bulge : largest_bulge;
  const double chord_x = to.x - from.x;
  const double chord_y = to.y - from.y;
  return {{from.x + chord_x * 0.5 + bulge * 0.5 * chord_y, from.y + chord_y * 0.5 - bulge * 0.5 * chord_x},
          bulge / (1.0 + std::sqrt(1.0 + bulge * bulge))};
}

bool append_flattened(const Stroke& stroke, double tolerance, std::vector<Point>& points, std::size_t most) {
  if (stroke.vertices.empty()) return true;
  points.push_back({stroke.vertices[0].x, stroke.vertices[0].y});
  for (std::size_t i = 1; i < stroke.vertices.size(); ++i) {
    if (points.size() >= most) return false;
    const Vertex& from = stroke.vertices[i - 1];
    const Vertex& to = stroke.vertices[i];
    if (to.bulge == 0) {
      points.push_back({to.x, to.y});
    } else {
      append_arc({from.x, from.y}, {to.x, to.y}, to.bulge, tolerance, points);
    }
  }
  return true;
}

std::vector<Point> flatten(const Stroke& stroke, double tolerance) {
  std::vector<Point> points;
  points.reserve(stroke.vertices.size());
  append_flattened(stroke, tolerance, points);
  return points;
}

}  // namespace geometry
