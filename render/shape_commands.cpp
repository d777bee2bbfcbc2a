/*
 * Picks how a font's subshape codes are laid out, and reduces both octant arc commands to one
 * start angle and sweep.
 */
#include "render/shape_commands.h"

namespace render {

SubshapeNaming subshape_naming(const font::ParsedFont& font) {
  if (font.kind == font::FontKind::unifont) return SubshapeNaming::two_bytes;
  // With a cell width of 0, a 0 after code 7 names nothing instead of opening a part.
  if (font.kind == font::FontKind::bigfont && font.cell_width != 0) return SubshapeNaming::one_byte_or_part;
  return SubshapeNaming::one_byte;
}

CircleArc circle_arc_of(const ShapeCommand& command) {
  constexpr int steps_per_turn = 8 * arc_steps_per_octant;
  const bool fractional = command.kind == CommandKind::fractional_arc;
  const std::uint8_t octant_byte = command.operands[fractional ? 4 : 1];
  const int count = octant_byte & 0x0F;
  const int octant_count = count == 0 ? 8 : count;
  CircleArc arc;
  arc.clockwise = (octant_byte & 0x80) != 0;
  const int start_boundary = ((octant_byte >> 4) & 0x07) * arc_steps_per_octant;
  if (!fractional) {
    arc.radius_units = command.operands[0];
    arc.start_steps = start_boundary;
    arc.sweep_steps = octant_count * arc_steps_per_octant;
    return arc;
  }
  const int start_offset = command.operands[0];
  const int end_offset = command.operands[1] == 0 ? arc_steps_per_octant : command.operands[1];
  // Measured along the arc's direction from the start octant's boundary.
  const int end_along = (octant_count - 1) * arc_steps_per_octant + end_offset;
  arc.radius_units = 256 * command.operands[2] + command.operands[3];
  arc.sweep_steps = end_along - start_offset;
  // Count 1, start 200 and end 100 give -100, which becomes 1948. One turn always suffices:
  // end_along is at least 1 and the start offset at most 255.
  if (arc.sweep_steps <= 0) arc.sweep_steps += steps_per_turn;
  // Not wrapped into one turn: a clockwise arc from octant 0 with offset 64 starts at -64.
  arc.start_steps = start_boundary + (arc.clockwise ? -start_offset : start_offset);
  return arc;
}

}  // namespace render
