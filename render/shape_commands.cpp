#include "render/shape_commands.h"

namespace render {

SubshapeNaming subshape_naming(const font::ParsedFont& font) {
  if (font.kind == font::FontKind::unifont) return SubshapeNaming::two_bytes;
  if (font.kind == font::FontKind::bigfont && font.cell_width != 0) return SubshapeNaming::one_byte_or_part;
  return SubshapeNaming::one_byte;
}

bool ShapeCommandReader::take(ShapeCommand& command, std::size_t first, std::size_t count) {
  if (!holds(count)) {
    command.kind = CommandKind::damaged;
    list_ = List::none;
    return false;
  }
  for (std::size_t i = 0; i < count; ++i) command.operands[first + i] = image_[position_ + i];
  position_ += count;
  return true;
}

bool ShapeCommandReader::skipped() {
  if (!skip_next_) return false;
  skip_next_ = false;
  return true;
}

bool ShapeCommandReader::list_item(ShapeCommand& command) {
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

bool ShapeCommandReader::subshape(ShapeCommand& command) {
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

ShapeCommand ShapeCommandReader::next() {
  for (;;) {
    ShapeCommand command;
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
