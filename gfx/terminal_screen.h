// Inside gfx/ only: the terminal itself as the screen, as the console of the
// old machine was. initgraph switches to the terminal's alternate screen and
// hides the cursor; the picture is shown there when the key wait begins and
// again whenever the terminal changes size; closegraph, and every other way
// out, puts the main screen and the cursor back.
#pragma once

#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace gfx::terminal {

// The best way the terminal can show a picture.
enum class Protocol {
  kitty,    // the kitty graphics protocol: the pixels themselves
  sixel,    // sixel graphics
  symbols,  // Unicode block, sextant or braille symbols in the 16 colours
};

// The terminal's size in character cells and, when it says, in pixels (else 0).
struct TerminalSize {
  int columns = 80;
  int rows = 24;
  int width_pixels = 0;
  int height_pixels = 0;
};

// How the picture is laid out in cells. For the pixel protocols the picture
// sent is columns * cell_width by rows * cell_height pixels; for symbols each
// cell is one symbol.
struct CanvasLayout {
  int columns = 0;
  int rows = 0;
  int cell_width = 0;
  int cell_height = 0;
  bool operator==(const CanvasLayout&) const = default;
};

// The pixel protocols get the whole 640x480 when the terminal has room for it
// (or does not tell its size in pixels) above its last row; otherwise, and for
// symbols, the largest 4:3 picture that fits.
CanvasLayout layout_for(Protocol protocol, const TerminalSize& size);

// The protocol of the terminal that `environment` (entries "NAME=value", as
// in environ) describes: kitty before sixel before symbols (symbols, too,
// where chafa cannot be loaded).
Protocol detect_protocol(const std::vector<std::string>& environment);

// The bytes that draw `pixels` from the top left cell on the terminal that
// `environment` describes, at `size`: what the screen sends to show the picture
// ("" where chafa cannot be loaded).
std::string picture_bytes(const Framebuffer& pixels, const std::vector<std::string>& environment,
                          const TerminalSize& size);

// Switches the terminal on standard output to its alternate screen with the
// cursor hidden, and makes the console's key wait show `pixels` (which must
// outlive the screen) and keep it current on resizes. Returns "" when open,
// else why not: chafa cannot be loaded, or the build has no terminal screen.
std::string open(const Framebuffer& pixels);

bool is_open();

// Back to the main screen with the cursor shown (nothing when not open).
void close();

}  // namespace gfx::terminal
