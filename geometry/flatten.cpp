// Arcs as chords. An arc given by its ends and its bulge is halved again and
// again: the middle of an arc lies off the middle of its chord by the
// sagitta, bulge × chord / 2, and each half has the bulge tan(sweep / 8),
// found from the whole's with a square root. Nothing but + - * / and square
// roots, so every processor gives the same points; the ends are the
// vertices themselves.
#include <cmath>

#include "geometry/flattening.h"

namespace geometry {
namespace {

// Beyond this a bulge is a full circle to every digit a double holds.
constexpr double largest_bulge = 1e100;

// tan(x / 2) from t = tan(x), for a sweep up to a whole turn (|t| any size).
double half_bulge(double t) {
  const double magnitude = std::fabs(t);
  double half = 0;
  if (magnitude <= 1) {
    half = magnitude / (1 + std::sqrt(1 + magnitude * magnitude));
  } else {
    const double inverse = 1 / magnitude;
    half = 1 / (inverse + std::sqrt(inverse * inverse + 1));
  }
  return t < 0 ? -half : half;
}

// The chord of half the arc, from the whole's chord and bulge.
double half_chord(double chord, double bulge) {
  const double magnitude = std::fabs(bulge);
  if (magnitude <= 1) return chord * std::sqrt(1 + magnitude * magnitude) / 2;
  const double inverse = 1 / magnitude;
  return chord * magnitude * std::sqrt(inverse * inverse + 1) / 2;
}

struct Halvings {
  int count = 0;
  double bulges[max_halvings + 1] = {};  // bulges[j]: of each piece after j halvings
};

// How often the arc is halved for every piece to lie within the tolerance
// of it (the sagitta of a piece is the farthest its chord is from it).
Halvings halvings_for(double chord, double bulge, double tolerance) {
  Halvings halvings;
  halvings.bulges[0] = bulge;
  double piece_chord = chord;
  while (halvings.count < max_halvings &&
         std::fabs(halvings.bulges[halvings.count]) * piece_chord / 2 > tolerance) {
    piece_chord = half_chord(piece_chord, halvings.bulges[halvings.count]);
    halvings.bulges[halvings.count + 1] = half_bulge(halvings.bulges[halvings.count]);
    ++halvings.count;
  }
  return halvings;
}

// The arc from `from` to `to` whose chord has bulges[level] after `level`
// halvings: its points after `from`, up to and including `to`.
void append_pieces(Point from, Point to, const Halvings& halvings, int level, std::vector<Point>& points) {
  if (level == halvings.count) {
    points.push_back(to);
    return;
  }
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double offset = halvings.bulges[level] / 2;
  // Off the chord's middle to its right for a counterclockwise arc.
  const Point middle{(from.x + to.x) / 2 + offset * dy, (from.y + to.y) / 2 - offset * dx};
  append_pieces(from, middle, halvings, level + 1, points);
  append_pieces(middle, to, halvings, level + 1, points);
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
  append_pieces(from, to, halvings_for(chord, bulge, tolerance), 0, points);
}

}  // namespace

void append_flattened(const Stroke& stroke, double tolerance, std::vector<Point>& points) {
  if (stroke.vertices.empty()) return;
  points.push_back({stroke.vertices[0].x, stroke.vertices[0].y});
  for (std::size_t i = 1; i < stroke.vertices.size(); ++i) {
    const Vertex& from = stroke.vertices[i - 1];
    const Vertex& to = stroke.vertices[i];
    if (to.bulge == 0) {
      points.push_back({to.x, to.y});
    } else {
      append_arc({from.x, from.y}, {to.x, to.y}, to.bulge, tolerance, points);
    }
  }
}

std::vector<Point> flatten(const Stroke& stroke, double tolerance) {
  std::vector<Point> points;
  points.reserve(stroke.vertices.size());
  append_flattened(stroke, tolerance, points);
  return points;
}

}  // namespace geometry
