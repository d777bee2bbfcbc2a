// The terminal screen of a program built without it (SHXTEXT_TERMINAL_SCREEN=OFF):
// it never opens, so the terminal asked for fails as a window does without a
// display, and otherwise the image is the screen.
#include "gfx/terminal_screen.h"

namespace gfx::terminal {

std::string open(const Framebuffer&) { return "this shxtext is built without the terminal screen"; }

bool is_open() { return false; }

void close() {}

}  // namespace gfx::terminal
