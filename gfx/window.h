// Inside gfx/ only: the SDL window that shows the framebuffer.
#pragma once

#include <string>

#include "gfx/gfx.h"

namespace gfx::window {

// Opens a 640x480 window titled "shxtext" that shows `pixels` (which must
// outlive it) and makes its key presses and its closing end the console's key
// wait. Returns "" on success, else why no window could be had: no display,
// SDL that cannot be loaded, or only an SDL driver that shows nothing.
std::string open(const Framebuffer& pixels);

bool is_open();

// After drawing: shows the picture, at most once every 16 ms, so a text of
// many strokes does not wait on the display. The key wait shows the rest.
void picture_changed();

// Closes the window (nothing when none is open).
void close();

}  // namespace gfx::window
