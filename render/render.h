// The text renderer: turns a text into strokes of the loaded font, scaled to
// 42 pixels above the baseline and rotated about the start point.
#pragma once

#include <cstdint>

namespace render {

// Draws `text` (NUL-terminated bytes) from (x, y), turned `angle_degrees`
// clockwise on the screen. The first call of a run draws the start marker.
void draw_text(std::int16_t x, std::int16_t y, std::int16_t angle_degrees, const char* text);

// For tests and fuzzing: the renderer's program-wide state as at program start.
void reset_draw_state();

}  // namespace render
