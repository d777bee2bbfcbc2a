// The window of a program built without one (SHXTEXT_WINDOW=OFF): it never
// opens, so a window asked for fails as one without a display does, and
// otherwise the image is the screen.
#include "gfx/window.h"

namespace gfx::window {

std::string open(const Framebuffer&) { return "this shxtext is built without the window"; }

bool is_open() { return false; }

void picture_changed() {}

void close() {}

}  // namespace gfx::window
