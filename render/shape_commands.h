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

// Reads the commands of the shape bytes from `start` up to, not including,
// `end` of `image`.
class ShapeCommandReader {
 public:
  ShapeCommandReader(std::span<const std::uint8_t> image, std::size_t start, std::size_t end, SubshapeNaming naming,
                     WorkBudget& budget)
      : image_(image), position_(start), end_(end), naming_(naming), budget_(&budget) {}

  // The next command that takes effect. end, damaged and out_of_work are
  // final: the character ends there.
  ShapeCommand next();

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
};

}  // namespace render
