// Inside gfx/ only: drawing one line into the framebuffer, clipped to the screen.
#pragma once

#include <cstdint>

#include "gfx/gfx.h"

namespace gfx {

// Draws the line from (x1, y1) to (x2, y2) in `colour` by the rules stated
// above `gfx::line`. Any int is accepted; the arithmetic is 64-bit.
void draw_line(Framebuffer& pixels, std::uint8_t colour, int x1, int y1, int x2, int y2);

}  // namespace gfx
