// The shape commands of a character's bytes, decoded once for both
// interpreters (the old program's pixels and the fonts' exact geometry).
//
// The reader knows how many operand bytes each command takes in each kind of
// font, reads them only inside the shape bytes, carries out the skip code
// (14) itself and charges the run's work budget: one unit per command byte
// and one per pair or triple of a displacement or arc list. A command under a
// skip is consumed with all its operands and never handed out. The lists of
// codes 9 and 13 come out one pair or triple at a time, as a single
// displacement (8) or bulge arc (12) would.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "font/font.h"

namespace render {

// The units of work one run may spend (see render.h, work_budget): the
// reader takes one per command byte and list item, the interpreters one per
// move they make.
class WorkBudget {
 public:
  explicit WorkBudget(std::uint32_t units) : units_(units) {}
  // Takes one unit; false, and marked exhausted, once all are spent.
  bool spend() {
    if (spent_ >= units_) {
      exhausted_ = true;
      return false;
    }
    ++spent_;
    return true;
  }
  bool left() const { return spent_ < units_; }
  bool exhausted() const { return exhausted_; }
  std::uint32_t spent() const { return spent_; }

 private:
  std::uint32_t units_;
  std::uint32_t spent_ = 0;
  bool exhausted_ = false;
};

// How code 7 names its subshape.
enum class SubshapeNaming {
  one_byte,          // shapes fonts and bigfonts: 7, n
  two_bytes,         // unifonts: 7, H, L (high byte first)
  one_byte_or_part,  // extended bigfonts: 7, n, or 7, 0, H, L, x, y, w, h (a part)
};

// The naming a font's kind uses, read the format's way.
SubshapeNaming subshape_naming(const font::ParsedFont& font);

enum class CommandKind : std::uint8_t {
  end,             // a 0 command byte, or the end of the shape bytes
  damaged,         // an operand would lie past the end of the shape bytes
  out_of_work,     // the work budget is spent
  vector,          // byte: length in the high nibble, direction in the low
  pen_down,        // 1
  pen_up,          // 2
  divide_scale,    // 3, factor in operand 0 (signed)
  multiply_scale,  // 4, factor in operand 0 (signed)
  save,            // 5
  restore,         // 6
  subshape,        // 7: `code`, never 0
  part,            // 7, 0 of an extended bigfont: `code`; x, y (signed), w, h in operands 0..3
  displacement,    // 8, or one pair of 9: dx, dy (signed) in operands 0, 1
  octant_arc,      // 10: radius, octant byte
  fractional_arc,  // 11: start offset, end offset, radius high, radius low, octant byte
  bulge_arc,       // 12, or one triple of 13: dx, dy, bulge (signed)
};

struct ShapeCommand {
  CommandKind kind = CommandKind::end;
  std::uint8_t byte = 0;                 // the command byte (the vector byte itself)
  std::array<std::uint8_t, 5> operands{};
  std::uint32_t code = 0;                // the subshape or part named

  int signed_operand(std::size_t i) const { return static_cast<std::int8_t>(operands[i]); }
};

// Codes 10 and 11 as the one circle arc both describe, through the current
// point: its radius in vector units, the angle where it starts and how far it
// turns, in 256ths of an octant counted counterclockwise from the x axis, and
// its sense. Code 10's octant byte (sign and magnitude: bit 7 clockwise, bits
// 6..4 the start octant, bits 3..0 the number of octants, 0 meaning 8) starts
// on an octant boundary. Code 11's offsets are counted in the arc's own
// direction: it starts `start` past the start octant's boundary S and ends
// `end` past the boundary of its last octant, S + (C - 1) counterclockwise or
// S - (C - 1) clockwise; an end offset of 0 means the whole last octant (as
// 256 would), so a count of 0 (all 8) with offsets 0 is a full turn, and an
// end that does not lie beyond the start goes once round. Counts of 9 to 15
// sweep more than a turn.
inline constexpr int arc_steps_per_octant = 256;
struct CircleArc {
  int radius_units = 0;
  int start_steps = 0;
  int sweep_steps = 0;  // above 0
  bool clockwise = false;
};
// For a command of kind octant_arc or fractional_arc.
CircleArc circle_arc_of(const ShapeCommand& command);

// Reads the commands of the shape bytes from `start` up to, not including,
// `end` of `image`.
class ShapeCommandReader {
 public:
  ShapeCommandReader(std::span<const std::uint8_t> image, std::size_t start, std::size_t end, SubshapeNaming naming,
                     WorkBudget& budget)
      : image_(image), position_(start), end_(end), naming_(naming), budget_(&budget) {}

  // The next command that takes effect, valid until the next call. end,
  // damaged and out_of_work are final: the character ends there. (Kept in
  // the reader rather than returned, so that it is written and read in
  // place, whole bytes at a time.)
  const ShapeCommand& next();

  // A skip still waiting for its command: subshapes that run inline take
  // over their caller's and hand theirs back.
  bool skip_pending() const { return skip_next_; }
  void set_skip_pending(bool pending) { skip_next_ = pending; }

 private:
  enum class List : std::uint8_t { none, displacements, bulges };

  // Do `count` bytes from the read position lie inside the shape bytes?
  bool holds(std::size_t count) const { return position_ <= end_ && count <= end_ - position_; }
  // Copies `count` operand bytes into `command` from `first` on and steps past them.
  bool take(ShapeCommand& command, std::size_t first, std::size_t count);
  // Consumes a pending skip: true when the command just read is to be dropped.
  bool skipped();
  // The next item of the list being read, or false to read on (the list ended
  // or the item is skipped); `command` set to a final kind when reading stops.
  bool list_item(ShapeCommand& command);
  // Code 7's operands by the font's naming; false to read on.
  bool subshape(ShapeCommand& command);

  std::span<const std::uint8_t> image_;
  std::size_t position_;
  std::size_t end_;
  SubshapeNaming naming_;
  WorkBudget* budget_;
  bool skip_next_ = false;
  List list_ = List::none;
  ShapeCommand command_;
};

// ---- The reader's steps, inline: both interpreters run them once a command ----

inline bool ShapeCommandReader::take(ShapeCommand& command, std::size_t first, std::size_t count) {
  if (!holds(count)) {
    command.kind = CommandKind::damaged;
    list_ = List::none;
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) command.operands[first + i] = image_[position_ + i];
  position_ += count;
  return true;
}

inline bool ShapeCommandReader::skipped() {
  if (!skip_next_) return false;
  skip_next_ = false;
  return true;
}

inline bool ShapeCommandReader::list_item(ShapeCommand& command) {
  if (!take(command, 0, 2)) return false;
  if (!budget_->spend()) {
    command.kind = CommandKind::out_of_work;
    return false;
  }
  if (command.operands[0] == 0 && command.operands[1] == 0) {
    // The closing (0, 0) ends the list and whatever skip was pending.
    list_ = List::none;
    skip_next_ = false;
    return false;
  }
  if (list_ == List::bulges) {
    if (!take(command, 2, 1)) return false;
    command.kind = CommandKind::bulge_arc;
  } else {
    command.kind = CommandKind::displacement;
  }
  return !skip_next_;
}

inline bool ShapeCommandReader::subshape(ShapeCommand& command) {
  if (naming_ == SubshapeNaming::two_bytes) {
    if (!take(command, 0, 2)) return false;
    command.code = 256u * command.operands[0] + command.operands[1];
  } else {
    if (!take(command, 0, 1)) return false;
    command.code = command.operands[0];
    if (command.code == 0 && naming_ == SubshapeNaming::one_byte_or_part) {
      // A part: H, L, then x, y, w, h.
      if (!take(command, 0, 2)) return false;
      command.code = 256u * command.operands[0] + command.operands[1];
      if (!take(command, 0, 4)) return false;
      command.kind = CommandKind::part;
      return !skipped();
    }
  }
  command.kind = CommandKind::subshape;
  // Subshape 0 names nothing: consumed without effect, but it takes a skip.
  return !skipped() && command.code != 0;
}

inline const ShapeCommand& ShapeCommandReader::next() {
  ShapeCommand& command = command_;
  for (;;) {
    command = ShapeCommand{};
    if (list_ != List::none) {
      if (list_item(command)) return command;
      if (command.kind == CommandKind::damaged || command.kind == CommandKind::out_of_work) return command;
      continue;
    }
    if (!holds(1)) return command;  // end
    const std::uint8_t byte = image_[position_];
    if (byte == 0) return command;  // end
    if (!budget_->spend()) {
      command.kind = CommandKind::out_of_work;
      return command;
    }
    ++position_;
    command.byte = byte;
    if ((byte >> 4) != 0) {
      command.kind = CommandKind::vector;
      if (skipped()) continue;
      return command;
    }
    bool effective = true;
    switch (byte) {
      case 1: command.kind = CommandKind::pen_down; effective = !skipped(); break;
      case 2: command.kind = CommandKind::pen_up; effective = !skipped(); break;
      case 3:
      case 4:
        command.kind = byte == 3 ? CommandKind::divide_scale : CommandKind::multiply_scale;
        effective = take(command, 0, 1) && !skipped();
        break;
      case 5: command.kind = CommandKind::save; effective = !skipped(); break;
      case 6: command.kind = CommandKind::restore; effective = !skipped(); break;
      case 7: effective = subshape(command); break;
      case 8: command.kind = CommandKind::displacement; effective = take(command, 0, 2) && !skipped(); break;
      case 9: list_ = List::displacements; effective = false; break;
      case 10: command.kind = CommandKind::octant_arc; effective = take(command, 0, 2) && !skipped(); break;
      case 11: command.kind = CommandKind::fractional_arc; effective = take(command, 0, 5) && !skipped(); break;
      case 12: command.kind = CommandKind::bulge_arc; effective = take(command, 0, 3) && !skipped(); break;
      case 13: list_ = List::bulges; effective = false; break;
      case 14: skip_next_ = true; effective = false; break;
      default: effective = false; break;  // 15 does nothing, and a pending skip passes it
    }
    if (effective || command.kind == CommandKind::damaged) return command;
  }
}

}  // namespace render
