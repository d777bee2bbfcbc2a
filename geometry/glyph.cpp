// One character's strokes in font units, read the format's way: a second
// interpreter of the shape commands (render/shape_commands.h), in double
// precision with nothing rounded to pixels.
//
// Units: one vector unit is one font unit at the character's start; codes 3
// and 4 change that factor. y grows upward, as the shapes count it. Every
// operation is written one per statement where the order matters, and the
// build forbids fused multiply-add, so each processor gives the same bits.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

#include "geometry/circle_math.h"
#include "geometry/geometry.h"
#include "render/shape_commands.h"

namespace geometry {
namespace {

using render::CommandKind;
using render::ShapeCommand;
using render::ShapeCommandReader;

// A scale factor beyond this ends the character as damaged: no real font
// comes near it (a few factors of 127 at most), and it keeps every
// coordinate finite whatever the budget lets a hostile shape do.
constexpr double max_scale = 0x1p100;

// For each direction D, the change of x and y in half units, y up.
struct HalfUnits {
  int dx;
  int dy;
};
constexpr std::array<HalfUnits, 16> direction_half_units = {{
    {2, 0}, {2, 1}, {2, 2}, {1, 2},        // right .. up, leaning right
    {0, 2}, {-1, 2}, {-2, 2}, {-2, 1},     // up .. left, rising
    {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}, // left .. down, leaning left
    {0, -2}, {1, -2}, {2, -2}, {2, -1},    // down .. right, falling
}};

constexpr int steps_per_octant = render::arc_steps_per_octant;
constexpr int steps_per_half_turn = 4 * steps_per_octant;

// Why the character stopped before its end, if it did.
enum class Stop { none, damaged, out_of_work };

class GlyphInterpreter {
 public:
  GlyphInterpreter(std::span<const std::uint8_t> image, const font::ParsedFont& index, render::WorkBudget& budget)
      : image_(image), index_(index), naming_(render::subshape_naming(index)), budget_(budget) {
    strokes_.reserve(8);
  }

  Glyph draw(const font::ShapeBytes& shape) {
    bool skip = false;
    run(shape, skip);
    flush();
    Glyph glyph;
    glyph.strokes = std::move(strokes_);
    glyph.advance = {x_, y_};
    glyph.deepest_nesting = deepest_;
    glyph.end = stop_ == Stop::damaged ? GlyphEnd::damaged
                : stop_ == Stop::out_of_work ? GlyphEnd::work_bound
                                             : GlyphEnd::complete;
    return glyph;
  }

 private:
  // Runs shape bytes until their end; false when the character stops. A
  // pending skip comes in and goes back out, as the bytes ran in the caller.
  bool run(const font::ShapeBytes& shape, bool& skip) {
    ++depth_;
    deepest_ = std::max(deepest_, depth_);
    ShapeCommandReader reader(image_, shape.start, shape.end, naming_, budget_);
    reader.set_skip_pending(skip);
    bool going = true;
    for (;;) {
      const ShapeCommand& command = reader.next();
      if (command.kind == CommandKind::end) break;
      if (command.kind == CommandKind::damaged) stop_ = Stop::damaged;
      if (command.kind == CommandKind::out_of_work) stop_ = Stop::out_of_work;
      if (stop_ == Stop::none) execute(command, reader);
      if (stop_ != Stop::none) {
        going = false;
        break;
      }
    }
    skip = reader.skip_pending();
    --depth_;
    return going;
  }

  void execute(const ShapeCommand& command, ShapeCommandReader& reader) {
    switch (command.kind) {
      case CommandKind::vector: return vector_byte(command.byte);
      case CommandKind::pen_down: pen_down_ = true; return;
      case CommandKind::pen_up:
        flush();
        pen_down_ = false;
        return;
      case CommandKind::divide_scale: return change_scale(true, command.signed_operand(0));
      case CommandKind::multiply_scale: return change_scale(false, command.signed_operand(0));
      case CommandKind::save: return save();
      case CommandKind::restore: return restore();
      case CommandKind::subshape: return subshape(command.code, reader);
      case CommandKind::part: return part(command, reader);
      case CommandKind::displacement: return displacement(command.signed_operand(0), command.signed_operand(1));
      case CommandKind::octant_arc:
      case CommandKind::fractional_arc: return command_arc(command);
      case CommandKind::bulge_arc:
        return bulge_arc(command.signed_operand(0), command.signed_operand(1), command.signed_operand(2));
      default: return;
    }
  }

  // ---- Pen and strokes ----

  // Ends the pen-down run being drawn, if any (the last stroke; it got its
  // two first vertices when it was opened).
  void flush() { stroke_open_ = false; }

  // One move, a piece of an arc when bulge is not 0; drawn when the pen is
  // down. (The coordinates go singly, not as a Point: packed into one
  // register and split again they cost more than the rest of the move.)
  void move_to(double x, double y, double bulge = 0) {
    if (!budget_.spend()) {
      stop_ = Stop::out_of_work;
      return;
    }
    if (pen_down_) {
      if (!stroke_open_) {
        strokes_.emplace_back();
        strokes_.back().vertices.reserve(8);  // most strokes of real fonts fit
        strokes_.back().vertices.push_back({x_, y_, 0});
        stroke_open_ = true;
      }
      strokes_.back().vertices.push_back({x, y, bulge});
    } else {
      flush();
    }
    x_ = x;
    y_ = y;
  }
  void move_to(Point to, double bulge = 0) { move_to(to.x, to.y, bulge); }

  // Jumps without drawing (a restore, the end of a part).
  void jump_to(Point to) {
    flush();
    x_ = to.x;
    y_ = to.y;
  }

  // ---- Vectors, scale, saves ----

  void vector_byte(std::uint8_t byte) {
    const int length = byte >> 4;
    const HalfUnits step = direction_half_units[byte & 0x0F];
    double x = x_;
    double y = y_;
    if (step.dx != 0) x = x_ + static_cast<double>(step.dx * length) * 0.5 * scale_x_;
    if (step.dy != 0) y = y_ + static_cast<double>(step.dy * length) * 0.5 * scale_y_;
    move_to(x, y);
  }

  Point displaced(int dx, int dy) const {
    return {x_ + static_cast<double>(dx) * scale_x_, y_ + static_cast<double>(dy) * scale_y_};
  }

  void displacement(int dx, int dy) {
    const double x = x_ + static_cast<double>(dx) * scale_x_;
    const double y = y_ + static_cast<double>(dy) * scale_y_;
    move_to(x, y);
  }

  void change_scale(bool divides, int factor) {
    if (divides && factor == 0) {
      stop_ = Stop::damaged;
      return;
    }
    const double f = factor;
    scale_x_ = divides ? scale_x_ / f : scale_x_ * f;
    scale_y_ = divides ? scale_y_ / f : scale_y_ * f;
    if (!(std::fabs(scale_x_) <= max_scale && std::fabs(scale_y_) <= max_scale)) stop_ = Stop::damaged;
  }

  // Four saves deep; a fifth drops the oldest. A restore takes back the
  // latest; with none, the point stays.
  void save() {
    if (save_count_ == saves_.size()) {
      std::copy(saves_.begin() + 1, saves_.end(), saves_.begin());
      --save_count_;
    }
    saves_[save_count_++] = {x_, y_};
  }

  void restore() {
    if (save_count_ == 0) return;
    jump_to(saves_[--save_count_]);
  }

  // ---- Subshapes and parts ----

  // The subshape's bytes run as if they stood here, with the pen put down at
  // their start; a code the font lacks, or one past the nesting bound, draws
  // nothing.
  void subshape(std::uint32_t code, ShapeCommandReader& reader) {
    const std::optional<font::ShapeBytes> shape = font::find_format_shape(index_, image_.size(), code);
    if (!shape || depth_ >= render::max_active_invocations) return;
    pen_down_ = true;
    bool skip = reader.skip_pending();
    run(*shape, skip);
    reader.set_skip_pending(skip);
  }

  // An extended bigfont's part: drawn with its origin x, y units from here,
  // scaled across by w / cell width and up by h / height, as if the cell were
  // that box; afterwards the point, the scale and the pen are as before.
  void part(const ShapeCommand& command, ShapeCommandReader& reader) {
    const Point before{x_, y_};
    const double scale_x_before = scale_x_;
    const double scale_y_before = scale_y_;
    const bool pen_before = pen_down_;
    jump_to(displaced(command.signed_operand(0), command.signed_operand(1)));
    scale_x_ = scale_x_ * static_cast<double>(command.operands[2]) / static_cast<double>(index_.cell_width);
    scale_y_ = scale_y_ * static_cast<double>(command.operands[3]) / static_cast<double>(index_.above);
    if (!(std::fabs(scale_x_) <= max_scale && std::fabs(scale_y_) <= max_scale)) {
      stop_ = Stop::damaged;  // a height of 0
      return;
    }
    subshape(command.code, reader);
    if (stop_ != Stop::none) return;
    jump_to(before);
    scale_x_ = scale_x_before;
    scale_y_ = scale_y_before;
    pen_down_ = pen_before;
  }

  // ---- Arcs ----

  // An arc of the circle through here, of `radius_units` units at the scale
  // across, from the angle `start_steps` (256ths of an octant, counted
  // counterclockwise from the x axis) turning `sweep_steps` (1 to 16
  // octants). Points are offsets from here, r cos a - r cos a0 and r sin a -
  // r sin a0, so a full circle closes exactly; pieces of at most a half turn.
  void circle_arc(int radius_units, int start_steps, int sweep_steps, bool clockwise) {
    const double radius = static_cast<double>(radius_units) * scale_x_;
    const Point from{x_, y_};
    const circle::Direction start = circle::direction_at_steps(start_steps, 1);
    const double start_x = radius * start.cos;
    const double start_y = radius * start.sin;
    // An octant byte may ask for up to 15 octants, more than a turn: as many
    // pieces as half turns begun.
    const int pieces = std::max(1, (sweep_steps + steps_per_half_turn - 1) / steps_per_half_turn);
    const int turn_steps = clockwise ? -sweep_steps : sweep_steps;
    // tan(w / 4) of one piece's sweep w.
    const double quarter_sweep =
        static_cast<double>(sweep_steps) / static_cast<double>(4 * steps_per_octant * pieces) * circle::quarter_pi;
    double bulge = radius == 0 ? 0 : circle::tangent(quarter_sweep);
    if (clockwise) bulge = -bulge;
    for (int i = 1; i <= pieces && stop_ == Stop::none; ++i) {
      const std::int64_t numerator = std::int64_t{start_steps} * pieces + std::int64_t{turn_steps} * i;
      const circle::Direction here = circle::direction_at_steps(numerator, pieces);
      const double offset_x = radius * here.cos - start_x;
      const double offset_y = radius * here.sin - start_y;
      move_to({from.x + offset_x, from.y + offset_y}, bulge);
    }
  }

  // Codes 10 and 11: the arc they describe (render::circle_arc_of).
  void command_arc(const ShapeCommand& command) {
    const render::CircleArc arc = render::circle_arc_of(command);
    circle_arc(arc.radius_units, arc.start_steps, arc.sweep_steps, arc.clockwise);
  }

  // Codes 12 and 13: to the point a displacement dx, dy reaches, bulging by
  // bulge / 127 = tan(w / 4), counterclockwise when positive. A bulge past 1
  // (only -128) is drawn as its two halves, which meet at the arc's middle,
  // chord middle + (b / 2)(dy, -dx), and each bulge b / (1 + sqrt(1 + b^2)).
  void bulge_arc(int dx, int dy, int bulge_byte) {
    const Point to = displaced(dx, dy);
    const double chord_x = to.x - x_;
    const double chord_y = to.y - y_;
    if (bulge_byte == 0 || (chord_x == 0 && chord_y == 0)) return move_to(to);
    const double b = static_cast<double>(bulge_byte) / 127.0;
    if (std::fabs(b) <= 1) return move_to(to, b);
    const double half_b = b * 0.5;
    const Point middle{x_ + chord_x * 0.5 + half_b * chord_y, y_ + chord_y * 0.5 - half_b * chord_x};
    const double half_bulge = b / (1.0 + std::sqrt(1.0 + b * b));
    move_to(middle, half_bulge);
    if (stop_ == Stop::none) move_to(to, half_bulge);
  }

  std::span<const std::uint8_t> image_;
  const font::ParsedFont& index_;
  render::SubshapeNaming naming_;
  render::WorkBudget& budget_;
  double x_ = 0;  // the current point
  double y_ = 0;
  double scale_x_ = 1;
  double scale_y_ = 1;
  bool pen_down_ = true;
  std::array<Point, 4> saves_{};
  std::size_t save_count_ = 0;
  std::vector<Stroke> strokes_;
  bool stroke_open_ = false;  // the last stroke is being drawn
  int depth_ = 0;
  int deepest_ = 0;
  Stop stop_ = Stop::none;
};

}  // namespace

Glyph glyph(std::span<const std::uint8_t> image, const font::ParsedFont& index, std::uint32_t code,
            render::WorkBudget& budget) {
  const std::optional<font::ShapeBytes> shape = font::find_format_shape(index, image.size(), code);
  if (!shape) {
    Glyph missing;
    missing.end = GlyphEnd::missing;
    return missing;
  }
  return GlyphInterpreter(image, index, budget).draw(*shape);
}

Glyph glyph(const font::Font& font, std::uint32_t code, render::WorkBudget& budget) {
  return glyph(font.image, font.index, code, budget);
}

Glyph glyph(const font::Font& font, std::uint32_t code) {
  render::WorkBudget budget(render::work_budget);
  return glyph(font, code, budget);
}

Glyph glyph(const FontSet& fonts, render::TextCode code) {
  const font::Font* font = code.from_bigfont && fonts.bigfont != nullptr ? fonts.bigfont : fonts.primary;
  if (font == nullptr) {
    Glyph missing;
    missing.end = GlyphEnd::missing;
    return missing;
  }
  return glyph(*font, code.code);
}

}  // namespace geometry
