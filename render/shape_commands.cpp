#include "render/shape_commands.h"

namespace render {

SubshapeNaming subshape_naming(const font::ParsedFont& font) {
  if (font.kind == font::FontKind::unifont) return SubshapeNaming::two_bytes;
  if (font.kind == font::FontKind::bigfont && font.cell_width != 0) return SubshapeNaming::one_byte_or_part;
  return SubshapeNaming::one_byte;
}

}  // namespace render
