// The text renderer: walks each character's shape bytes, moves the pen in
// unrotated pixel coordinates and draws every pen-down move rotated about the
// text's start point. Shapes fonts in the old reading are interpreted here,
// as the old program did; every other character (unifonts, bigfonts, shapes
// fonts read the format's way) is drawn from the fonts' own geometry
// (geometry/geometry.h), scaled and turned onto the same screen. Both read
// the shape bytes through one decoder (render/shape_commands.h), which also
// holds the run's work budget.
//
// Evaluation order. Every floating-point expression of the old program's
// arithmetic (angle, rotation, moves, scale, start marker) is evaluated in the
// x87 extended format (platform::Extended), one rounded operation per
// statement, in the order written; the build forbids reordering and fused
// operations. A product of a 16-bit integer and a single-precision value is
// exact in that format, so it is written inside the statement that uses it;
// every other sum, difference and quotient rounds once, to extended. Stores
// into `scale`, c, s and the marker's two temporaries round to single
// precision (platform::store_single, which raises "Overflow"), the angle in
// radians to double (platform::store_double). Divisions go through
// platform::divide ("Divide by 0", "Domain" for 0/0). Pixel coordinates come
// from platform::truncate_to_pixel: toward zero, low 16 bits kept, so
// coordinates wrap on purpose; "Domain" from 2^63 on. Every operand is cast
// to Extended before it meets another, so no step is done in float.
//
// Arcs (codes 10 to 13) are this program's own geometry, not the old
// machine's; they are computed in extended precision too and documented at
// their functions.
#include "render/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "font/font.h"
#include "geometry/geometry.h"
#include "gfx/gfx.h"
#include "platform/x87.h"
#include "render/arc_math.h"
#include "render/shape_commands.h"

namespace render {
namespace {

using platform::Extended;
using platform::truncate_to_pixel;

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// ---- Program-wide state ------------------------------------------------------

std::int16_t cur_x = 0;
std::int16_t cur_y = 0;
float scale = 0.0f;  // pixels per half unit of vector length
std::int16_t marker_drawn = 0;

// ---- Bounds of one run --------------------------------------------------------

int active_invocations = 0;
int deepest_nesting = 0;

std::uint32_t budget_of_a_run = work_budget;
WorkBudget run_budget{work_budget};

bool work_left() { return run_budget.left(); }

// Takes one unit of the run's work budget; false once it is spent.
bool spend_work() { return run_budget.spend(); }

// Counts this invocation as active for as long as it runs, faults included.
class ActiveInvocation {
 public:
  ActiveInvocation() {
    ++active_invocations;
    deepest_nesting = std::max(deepest_nesting, active_invocations);
  }
  ~ActiveInvocation() { --active_invocations; }
  ActiveInvocation(const ActiveInvocation&) = delete;
  ActiveInvocation& operator=(const ActiveInvocation&) = delete;
};

// ---- Per invocation and per character ----------------------------------------

struct Rotation {
  float c = 1.0f;  // cosine of the angle, single precision
  float s = 0.0f;  // sine of the angle, single precision
};

// A font as the renderer reads it: the image, what the loader found in it,
// and how its bytes are read.
struct FontView {
  std::span<const std::uint8_t> image;
  const font::ParsedFont* index = nullptr;
  // Read the format's way: drawn from the geometry of `font`, `height` units
  // becoming 42 pixels (geometry::font_height).
  bool format_reading = false;
  const font::Font* font = nullptr;
  double height = 0;
};

// The fonts of one text; a code meant for a bigfont that is not there is drawn from the primary font.
struct FontViews {
  FontView primary;
  std::optional<FontView> bigfont;

  const FontView& of(const TextCode& code) const { return code.from_bigfont && bigfont ? *bigfont : primary; }
};

// The current point of the characters drawn from the geometry, in unrotated
// pixels, kept exact from one such character to the next; cur_x and cur_y
// hold it rounded, for the old interpreter and current_point().
struct ExactPen {
  double x = 0;
  double y = 0;
  bool valid = false;  // false: take cur_x, cur_y
};

struct Invocation {
  const FontViews* fonts = nullptr;
  Point pivot;      // centre of rotation of every point drawn
  Rotation rotation;
  // The save slot; before any save, the invocation's start point.
  std::int16_t saved_x = 0;
  std::int16_t saved_y = 0;
  ExactPen exact;

  void set_slot(Point point) {
    saved_x = point.x;
    saved_y = point.y;
  }
  Point slot() const { return {saved_x, saved_y}; }
};

// The saves of one character that no restore has taken back yet, latest last.
// Four deep; a fifth drops the oldest.
class SaveStack {
 public:
  void push(Point point) {
    if (count_ == points_.size()) {
      std::copy(points_.begin() + 1, points_.end(), points_.begin());
      --count_;
    }
    points_[count_++] = point;
  }
  std::size_t size() const { return count_; }
  Point top() const { return points_[count_ - 1]; }
  void pop() { --count_; }

 private:
  std::array<Point, 4> points_{};
  std::size_t count_ = 0;
};

struct Character {
  const FontView* font = nullptr;  // the font whose bytes are read
  bool pen_down = false;
  SaveStack saves;
};

void draw_invocation(Point start, Point pivot, const Rotation& rotation, std::span<const TextCode> codes,
                     const FontViews& fonts);

// ---- Rotation and the segment step --------------------------------------------

Rotation rotation_for(std::int16_t angle_degrees) {
  // The old program's constant is a double that falls short of pi.
  const Extended short_pi = 3.14159265358;
  const Extended half_turn_degrees = 180.0f;
  Extended t = static_cast<Extended>(angle_degrees) * short_pi;
  t = platform::divide(t, half_turn_degrees);
  const double angle_radians = platform::store_double(t);
  Rotation rotation;
  rotation.c = platform::store_single(std::cos(angle_radians));
  rotation.s = platform::store_single(std::sin(angle_radians));
  return rotation;
}

// X = px + (x - px)c - (y - py)s and Y = py + (x - px)s + (y - py)c, summed
// left to right as x*c - y*s - px*c + py*s + px and x*s + y*c - px*s - py*c + py.
Point rotate(Point point, const Invocation& invocation) {
  const Extended x = point.x;
  const Extended y = point.y;
  const Extended px = invocation.pivot.x;
  const Extended py = invocation.pivot.y;
  const Extended c = invocation.rotation.c;
  const Extended s = invocation.rotation.s;

  Extended t = x * c;
  t = t - y * s;
  t = t - px * c;
  t = t + py * s;
  t = t + px;

  Extended u = x * s;
  u = u + y * c;
  u = u - px * s;
  u = u - py * c;
  u = u + py;

  return {truncate_to_pixel(t), truncate_to_pixel(u)};
}

// Draws from the current point to `to` if the pen is down, and moves there.
// Both ends are rotated whether or not the pen is down. False, with nothing
// done, once the run's work is spent.
bool segment_step(Point to, const Invocation& invocation, const Character& character) {
  if (!spend_work()) return false;
  const Point from_on_screen = rotate({cur_x, cur_y}, invocation);
  const Point to_on_screen = rotate(to, invocation);
  if (character.pen_down) gfx::line(from_on_screen.x, from_on_screen.y, to_on_screen.x, to_on_screen.y);
  cur_x = to.x;
  cur_y = to.y;
  return true;
}

// ---- Start marker ---------------------------------------------------------------

// 21 / above: a font's height becomes 42 pixels. Faults with "Divide by 0" when above is 0.
// (A measured height, not a whole number, is taken as it is.)
void reset_scale(Extended above) {
  const Extended full_height_pixels = 21.0f;
  const Extended quotient = platform::divide(full_height_pixels, above);
  scale = platform::store_single(quotient);
}

// h = 50 - (2 above) scale, the unrotated top of a line that stands on (48, 50).
// 2 above is exact for every height, so a whole one gives the old product.
Extended marker_top_y(Extended above) {
  const Extended foot_y = 50.0f;
  return foot_y - Extended(2) * above * static_cast<Extended>(scale);
}

// The red line standing on (48, 50), as high as the font, turned with the
// text. Its end is the rotation of (48, h) about (48, 50), in the old order,
// with 48c and 48s passed through single-precision temporaries.
void draw_start_marker(const Rotation& rotation, Extended above) {
  const Extended c = rotation.c;
  const Extended s = rotation.s;
  const Extended foot_x = 48.0f;
  const Extended foot_y = 50.0f;

  gfx::setcolor(4);
  gfx::moveto(48, 50);
  reset_scale(above);  // faults with "Divide by 0" when above is 0, before anything is drawn

  const Extended h_for_x = marker_top_y(above);
  Extended t = h_for_x * s;
  const Extended a = foot_x * c;
  const Extended a_single = platform::store_single(a);
  t = a - t;
  t = t - a_single;
  t = t + foot_y * s;
  t = t + foot_x;
  const std::int16_t end_x = truncate_to_pixel(t);

  const Extended h_for_y = marker_top_y(above);
  Extended u = h_for_y * c;
  const Extended b = foot_x * s;
  const Extended b_single = platform::store_single(b);
  u = u + b;
  u = u - b_single;
  u = u - foot_y * c;
  u = u + foot_y;
  const std::int16_t end_y = truncate_to_pixel(u);

  gfx::lineto(end_x, end_y);
  gfx::setcolor(15);
  marker_drawn = -1;
}

// ---- Vector bytes -------------------------------------------------------------

// For each direction D, the change of x and y in half units (y down): one vector
// unit is 2 * scale pixels, so a length L moves 2L or L times scale per axis.
struct HalfUnits {
  int dx;
  int dy;
};
constexpr std::array<HalfUnits, 16> direction_half_units = {{
    {2, 0},   {2, -1}, {2, -2}, {1, -2},   // right .. up, leaning right
    {0, -2},  {-1, -2}, {-2, -2}, {-2, -1}, // up .. left, rising
    {-2, 0},  {-2, 1}, {-2, 2}, {-1, 2},    // left .. down, leaning left
    {0, 2},   {1, 2},  {2, 2},  {2, 1},     // down .. right, falling
}};

// T(current + m) with m = half_units * the axis's scale (exact); an axis
// without a change keeps the current integer coordinate. A negative m is the
// old "current - m".
std::int16_t moved_coordinate(std::int16_t current, int half_units, float axis_scale) {
  if (half_units == 0) return current;
  const Extended sum =
      static_cast<Extended>(current) + static_cast<Extended>(half_units) * static_cast<Extended>(axis_scale);
  return truncate_to_pixel(sum);
}

bool vector_byte(std::uint8_t byte, const Invocation& invocation, const Character& character) {
  const int length = byte >> 4;
  const HalfUnits step = direction_half_units[byte & 0x0F];
  const Point to{moved_coordinate(cur_x, step.dx * length, scale), moved_coordinate(cur_y, step.dy * length, scale)};
  return segment_step(to, invocation, character);
}

// ---- Special codes: pen, scale, save and restore -------------------------------


float scaled(float current, bool divides, const Extended& factor) {
  const Extended value = current;
  const Extended changed = divides ? platform::divide(value, factor) : value * factor;
  return platform::store_single(changed);
}

// Code 3 divides the scale by a signed byte, code 4 multiplies it.
void scale_command(bool divides, int factor) {
  scale = scaled(scale, divides, static_cast<Extended>(factor));
}

// Every save goes on the character's stack and writes the invocation's slot.
void save_point(Invocation& invocation, Character& character) {
  const Point here{cur_x, cur_y};
  invocation.set_slot(here);
  character.saves.push(here);
}

// With two or more saves of this character outstanding, a restore takes back
// the latest and the slot becomes the one beneath; otherwise it goes to the
// slot (which the single outstanding save, if any, wrote). Nothing is drawn.
void restore_point(Invocation& invocation, Character& character) {
  Point target = invocation.slot();
  if (character.saves.size() >= 2) {
    target = character.saves.top();
    character.saves.pop();
    invocation.set_slot(character.saves.top());
  } else if (character.saves.size() == 1) {
    character.saves.pop();
  }
  cur_x = target.x;
  cur_y = target.y;
}

// ---- Special codes: subshapes -----------------------------------------------------

// Draws another character's shape from the current point, like a text of its
// own, rotated about this invocation's pivot so that composed letters stay on
// their base letter. Past the nesting bound it is ignored.
void subshape(std::uint32_t code, Invocation& invocation, const Character& character) {
  if (active_invocations >= max_active_invocations) return;
  // The same angle gives the same c and s, so the caller's are passed on.
  const TextCode text[1] = {{code, character.font != &invocation.fonts->primary}};
  draw_invocation({cur_x, cur_y}, invocation.pivot, invocation.rotation, text, *invocation.fonts);
}

// ---- Special codes: displacements -----------------------------------------------

// dx to the right and dy upward, in vector units: T(cur_x + (2 dx) scale),
// T(cur_y - (2 dy) scale).
Point displaced_point(int dx, int dy) {
  return {moved_coordinate(cur_x, 2 * dx, scale), moved_coordinate(cur_y, -2 * dy, scale)};
}

// ---- Special codes: arcs ----------------------------------------------------------
//
// Geometry, in pixels on the unrotated screen. Angles are counted
// counterclockwise from 3 o'clock with y up, as the shapes count them; the
// screen's y runs down, so a point at angle a on a circle of signed radius r
// about the centre (mx, my) is (mx + r cos a, my - r sin a). The signed radius
// is the radius in vector units times 2 * scale: a negative scale mirrors the
// arc through its centre as it reverses vectors, a zero scale shrinks it to
// the current point. The arc starts at the current point P, so the centre is
// P - r(cos a0, -sin a0). Points are computed in extended precision as
// offsets from P to that unrounded centre and on to the circle,
//   x = Px + (r cos a - r cos a0),  y = Py - (r sin a - r sin a0),
// and each is turned into a pixel with T. Cosine, sine, square root and arc
// tangent are our own (render/arc_math.h), so arcs are drawn alike on every
// processor. At octant boundaries cos and sin are exact (one value of
// sqrt(1/2) for both at 45 degrees), so an arc that ends on the boundary it
// started from, or on one level with it, comes back exactly to the pixel row
// or column it left. The straight pieces go through the segment step.
//
// Angles of codes 10 and 11 are counted in steps of 1/256 octant, as whole
// numbers, so that the end of a full circle is its start exactly.

constexpr int steps_per_octant = arc_steps_per_octant;

// No straight piece strays further than this from the true circle, in pixels,
constexpr int max_chord_error_quarter_pixels = 1;
// and a whole turn never needs more pieces than this: enough to keep that error
// up to a radius of about 50,000 pixels, far past anything on screen.
constexpr int max_segments_per_turn = 1024;

// The smallest whole number >= value, for 0 <= value < 2^15.
int ceiling(Extended value) {
  const int whole = platform::truncate_to_pixel(value);
  return Extended(whole) < value ? whole + 1 : whole;
}

Extended magnitude(Extended value) { return value < 0 ? -value : value; }

// The pieces an arc of `sweep_octants` on a circle of `radius_pixels` needs.
// A chord over the angle w strays r (1 - cos(w / 2)) <= r w^2 / 8 from the
// circle, so pieces of w = sqrt(8 e / r) keep within the error e.
int segment_count(Extended radius_pixels, Extended sweep_octants) {
  const Extended max_error = Extended(max_chord_error_quarter_pixels) / 4;
  const int cap = std::max(1, ceiling(sweep_octants * Extended(max_segments_per_turn / 8)));
  if (!(radius_pixels > max_error)) return 1;
  const Extended needed = sweep_octants * quarter_pi() * square_root(radius_pixels / (Extended(8) * max_error));
  if (!(needed < cap)) return cap;
  return std::max(1, ceiling(needed));
}

// The direction `direction` turned on by the angle of `turn`.
UnitVector turned(UnitVector direction, UnitVector turn) {
  return {direction.cos * turn.cos - direction.sin * turn.sin, direction.sin * turn.cos + direction.cos * turn.sin};
}

// An arc of a circle through the current point, of `radius_units` vector
// units, from `start_steps` turning `sweep_steps` (1 to a whole turn) clockwise
// or counterclockwise.
bool circle_arc(int radius_units, int start_steps, int sweep_steps, bool clockwise, const Invocation& invocation,
                const Character& character) {
  const Extended radius = static_cast<Extended>(2 * radius_units) * static_cast<Extended>(scale);
  const Point from{cur_x, cur_y};
  const UnitVector start = direction_at_steps(start_steps, 1);
  const Extended start_x = radius * start.cos;
  const Extended start_y = radius * start.sin;
  const int pieces = segment_count(magnitude(radius), Extended(sweep_steps) / Extended(steps_per_octant));
  const int turn_steps = clockwise ? -sweep_steps : sweep_steps;
  // Piece i ends at start + turn * i / pieces. Its direction is the last one
  // turned on by one piece's angle, except on an octant boundary and at the
  // end, where it is that angle's own (exact on the boundary): so arcs keep
  // their exact pixels there and a full circle closes.
  const UnitVector piece_turn = direction_at_steps(turn_steps, pieces);
  const std::int64_t steps_per_octant_in_pieces = std::int64_t{steps_per_octant} * pieces;
  UnitVector here = start;
  for (int i = 1; i <= pieces; ++i) {
    const std::int64_t numerator = std::int64_t{start_steps} * pieces + std::int64_t{turn_steps} * i;
    const bool own_direction = i == pieces || numerator % steps_per_octant_in_pieces == 0;
    here = own_direction ? direction_at_steps(numerator, pieces) : turned(here, piece_turn);
    const Extended offset_x = radius * here.cos - start_x;
    const Extended offset_y = radius * here.sin - start_y;
    const Point to{truncate_to_pixel(from.x + offset_x), truncate_to_pixel(from.y - offset_y)};
    if (!segment_step(to, invocation, character)) return false;
  }
  return true;
}

// Codes 10 and 11: the arc they describe (render::circle_arc_of). Code 10's
// current point is at its start octant's boundary.
bool command_arc(const ShapeCommand& command, const Invocation& invocation, const Character& character) {
  const CircleArc arc = circle_arc_of(command);
  return circle_arc(arc.radius_units, arc.start_steps, arc.sweep_steps, arc.clockwise, invocation, character);
}

// A bulge arc from the current point P to the point dx, dy units away, which
// is exactly the point a code 8 reaches. With b = bulge / 127 = tan(w / 4) for
// an arc of w (counterclockwise when positive), the centre lies at
//   P + d / 2 + n (1 - b^2) / (4 b),
// d the chord in pixels (y up) and n = (-dy, dx) its left normal; the points
// between are the vector from the centre to P turned by w * i / pieces.
// A bulge of 0 is the straight piece.
bool bulge_arc(int dx, int dy, int bulge, const Invocation& invocation, const Character& character) {
  const Point end = displaced_point(dx, dy);
  if (bulge == 0) return segment_step(end, invocation, character);

  const Point from{cur_x, cur_y};
  const Extended chord_x = static_cast<Extended>(2 * dx) * static_cast<Extended>(scale);
  const Extended chord_y = static_cast<Extended>(2 * dy) * static_cast<Extended>(scale);
  const Extended b = Extended(bulge) / Extended(127);
  const Extended normal_share = (Extended(1) - b * b) / (Extended(4) * b);
  const Extended centre_x = chord_x / Extended(2) - chord_y * normal_share;
  const Extended centre_y = chord_y / Extended(2) + chord_x * normal_share;
  const Extended to_start_x = -centre_x;
  const Extended to_start_y = -centre_y;
  // w = 4 atan(b) radians, in octants of pi / 4.
  const Extended sweep_octants = Extended(4) * arc_tangent(b) / quarter_pi();
  const Extended radius = square_root(to_start_x * to_start_x + to_start_y * to_start_y);
  const int pieces = segment_count(radius, magnitude(sweep_octants));
  const UnitVector piece_turn = direction_at_octants(sweep_octants / Extended(pieces));
  UnitVector turn{1, 0};
  for (int i = 1; i < pieces; ++i) {
    turn = turned(turn, piece_turn);
    const Extended offset_x = centre_x + (to_start_x * turn.cos - to_start_y * turn.sin);
    const Extended offset_y = centre_y + (to_start_x * turn.sin + to_start_y * turn.cos);
    const Point to{truncate_to_pixel(from.x + offset_x), truncate_to_pixel(from.y - offset_y)};
    if (!segment_step(to, invocation, character)) return false;
  }
  return segment_step(end, invocation, character);
}

// ---- The character loop -------------------------------------------------------------

// Carries out one command; false when the character ends (the work is spent).
bool execute(const ShapeCommand& command, Invocation& invocation, Character& character) {
  switch (command.kind) {
    case CommandKind::vector: return vector_byte(command.byte, invocation, character);
    case CommandKind::pen_down: character.pen_down = true; return true;
    case CommandKind::pen_up: character.pen_down = false; return true;
    case CommandKind::divide_scale: scale_command(true, command.signed_operand(0)); return true;
    case CommandKind::multiply_scale: scale_command(false, command.signed_operand(0)); return true;
    case CommandKind::save: save_point(invocation, character); return true;
    case CommandKind::restore: restore_point(invocation, character); return true;
    case CommandKind::subshape: subshape(command.code, invocation, character); return true;
    case CommandKind::displacement:
      return segment_step(displaced_point(command.signed_operand(0), command.signed_operand(1)), invocation, character);
    case CommandKind::octant_arc:
    case CommandKind::fractional_arc: return command_arc(command, invocation, character);
    case CommandKind::bulge_arc:
      return bulge_arc(command.signed_operand(0), command.signed_operand(1), command.signed_operand(2), invocation,
                       character);
    default: return false;  // end, damaged, out of work; a part never comes in one-byte naming
  }
}

// Every character starts at 21 / its font's above, with no skip and the pen
// up; it ends at its first 0 command byte, at the end of its shape bytes, or
// when the run's work is spent. A code without a shape draws nothing and
// leaves the pen where it is.
void draw_old_character(const TextCode& code, const FontView& font, Invocation& invocation) {
  reset_scale(static_cast<Extended>(font.index->above));
  const std::optional<font::ShapeBytes> shape = font::find_shape(*font.index, font.image.size(), code.code);
  if (!shape) return;
  Character character;
  character.font = &font;
  ShapeCommandReader reader(font.image, shape->start, shape->end, SubshapeNaming::one_byte, run_budget);
  for (;;) {
    const ShapeCommand& command = reader.next();
    if (!execute(command, invocation, character)) return;
  }
}

// ---- Characters from the geometry ------------------------------------------------------

// Arcs are flattened so that no chord strays more than this from the circle, in pixels.
constexpr double flattening_pixels = 0.25;

// The nearest pixel to v (halves to even), kept within the 16-bit screen coordinates.
int nearest_pixel(double v) {
  constexpr double limit = 32767;
  if (!(v > -limit)) return -static_cast<int>(limit);
  if (!(v < limit)) return static_cast<int>(limit);
  return static_cast<int>(std::nearbyint(v));
}

// An unrotated point turned about the pivot with the old angle's c and s:
// X = px + (x - px) c - (y - py) s, Y = py + (x - px) s + (y - py) c, in
// double precision in that order; then rounded to the nearest pixel.
struct ScreenPoint {
  int x;
  int y;
};
ScreenPoint turned_to_pixel(double x, double y, const Invocation& invocation) {
  const double px = invocation.pivot.x;
  const double py = invocation.pivot.y;
  const double c = invocation.rotation.c;
  const double s = invocation.rotation.s;
  const double dx = x - px;
  const double dy = y - py;
  const double turned_x = px + dx * c - dy * s;
  const double turned_y = py + dx * s + dy * c;
  return {nearest_pixel(turned_x), nearest_pixel(turned_y)};
}

// One character read the format's way: its geometry from the exact pen,
// `height` font units to 42 pixels, y turned downward; every chord's ends
// rounded to the nearest pixel only as it is drawn, each chord one unit of
// the run's work. The pen goes on exactly by the advance.
void draw_geometry_character(const TextCode& code, const FontView& font, Invocation& invocation) {
  if (!(font.height > 0)) reset_scale(static_cast<Extended>(font.height));  // faults with "Divide by 0"
  if (!invocation.exact.valid) invocation.exact = {static_cast<double>(cur_x), static_cast<double>(cur_y), true};
  const geometry::Glyph glyph = geometry::glyph(*font.font, code.code, run_budget);
  deepest_nesting = std::max(deepest_nesting, active_invocations - 1 + glyph.deepest_nesting);
  const double pixels_per_unit = 42.0 / font.height;
  const double origin_x = invocation.exact.x;
  const double origin_y = invocation.exact.y;
  const double tolerance_units = flattening_pixels / pixels_per_unit;
  for (const geometry::Stroke& stroke : glyph.strokes) {
    const std::vector<geometry::Point> points = geometry::flatten(stroke, tolerance_units);
    ScreenPoint from = turned_to_pixel(origin_x + points[0].x * pixels_per_unit,
                                       origin_y - points[0].y * pixels_per_unit, invocation);
    for (std::size_t i = 1; i < points.size(); ++i) {
      if (!spend_work()) return;
      const ScreenPoint to = turned_to_pixel(origin_x + points[i].x * pixels_per_unit,
                                             origin_y - points[i].y * pixels_per_unit, invocation);
      gfx::line(from.x, from.y, to.x, to.y);
      from = to;
    }
  }
  invocation.exact.x = origin_x + glyph.advance.x * pixels_per_unit;
  invocation.exact.y = origin_y - glyph.advance.y * pixels_per_unit;
  cur_x = static_cast<std::int16_t>(nearest_pixel(invocation.exact.x));
  cur_y = static_cast<std::int16_t>(nearest_pixel(invocation.exact.y));
}

// Each character by its font's reading. The two share the current point: a
// character of the old reading starts where the last one ended, rounded, and
// the next one from the geometry starts where that one left its pixel.
void draw_character(const TextCode& code, Invocation& invocation) {
  const FontView& font = invocation.fonts->of(code);
  if (font.format_reading) {
    draw_geometry_character(code, font, invocation);
    return;
  }
  invocation.exact.valid = false;
  draw_old_character(code, font, invocation);
}

// The height the start marker stands for: the font's above, or the measured
// height of a bigfont whose above is 0.
Extended marker_height(const FontView& font) {
  if (font.format_reading && font.index->above == 0) return static_cast<Extended>(font.height);
  return static_cast<Extended>(font.index->above);
}

// One invocation: the current point goes to `start`, every point drawn turns
// about `pivot`. The first invocation of a run draws the start marker.
void draw_invocation(Point start, Point pivot, const Rotation& rotation, std::span<const TextCode> codes,
                     const FontViews& fonts) {
  const ActiveInvocation active;
  cur_x = start.x;
  cur_y = start.y;
  Invocation invocation;
  invocation.fonts = &fonts;
  invocation.pivot = pivot;
  invocation.rotation = rotation;
  invocation.set_slot(start);
  if (marker_drawn == 0) draw_start_marker(rotation, marker_height(fonts.primary));
  for (std::size_t i = 0; i < codes.size() && work_left(); ++i) draw_character(codes[i], invocation);
}

// The outermost call of a run.
void draw_run(const FontViews& fonts, Point start, std::int16_t angle_degrees, std::span<const TextCode> codes) {
  if (active_invocations == 0) {
    run_budget = WorkBudget(budget_of_a_run);
    deepest_nesting = 0;
  }
  const Rotation rotation = rotation_for(angle_degrees);
  draw_invocation(start, start, rotation, codes, fonts);
}

FontView view_of(const font::Font& font, Reading shapes_reading) {
  const bool format = font.index.kind != font::FontKind::shapes || shapes_reading == Reading::format;
  const double height = format ? geometry::font_height(font).units : 0;
  return {font.image, &font.index, format, &font, height};
}

}  // namespace

void draw_text(std::int16_t x, std::int16_t y, std::int16_t angle_degrees, const char* text) {
  font::ParsedFont index;
  index.table = font::buchst_array;
  index.above = font::above;
  const FontViews fonts{{font::zeichen, &index, false, nullptr, 0}, std::nullopt};
  std::vector<TextCode> codes(std::strlen(text));
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i].code = static_cast<std::uint8_t>(text[i]);
  draw_run(fonts, {x, y}, angle_degrees, codes);
}

void draw_codes(const Fonts& fonts, std::int16_t x, std::int16_t y, std::int16_t angle_degrees,
                std::span<const TextCode> codes, Reading shapes_reading) {
  FontViews views{view_of(*fonts.primary, shapes_reading), std::nullopt};
  if (fonts.bigfont != nullptr) views.bigfont = view_of(*fonts.bigfont, shapes_reading);
  draw_run(views, {x, y}, angle_degrees, codes);
}

void reset_draw_state() {
  cur_x = 0;
  cur_y = 0;
  scale = 0.0f;
  marker_drawn = 0;
  active_invocations = 0;
  deepest_nesting = 0;
  budget_of_a_run = work_budget;
  run_budget = WorkBudget(work_budget);
}

void set_work_budget(std::uint32_t units) { budget_of_a_run = units; }

RunReport last_run_report() { return {run_budget.spent(), run_budget.exhausted(), deepest_nesting}; }

PenPosition current_point() { return {cur_x, cur_y}; }

}  // namespace render
