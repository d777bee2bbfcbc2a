// The graphics calls the program makes, on a 640x480 screen of 16 colours.
//
// The screen is a window, a PNG image, or (for tests and fuzzing) memory only.
// SHXTEXT_SCREEN = window | image picks it; unset, a window when a display can
// be opened, else the image. SHXTEXT_IMAGE names the PNG (default shxtext.png);
// when set, the picture is saved there whatever the screen. SHXTEXT_TRACE names
// a file that gets one line per call, e.g. "line 50 48 58 48".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

// Colour indices 0..15 of the standard VGA palette.
using Framebuffer = std::array<std::uint8_t, screen_width * screen_height>;

struct VideoDriver {
  const char* name;
};
extern const VideoDriver egavga_driver;

int registerbgidriver(const VideoDriver& driver);
void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* path_to_driver);
void setcolor(int color);
void moveto(int x, int y);
void lineto(int x, int y);
void line(int x1, int y1, int x2, int y2);
void closegraph();

// The pixels drawn so far.
const Framebuffer& framebuffer();

// For tests and fuzzing: back to the state at program start (uninitialised),
// and graphics on a screen that is memory only (no window, no file).
void reset_graphics();
void init_memory_screen();

// For tests: every call is also appended to this list, in the trace's format.
void set_call_log(std::vector<std::string>* log);

}  // namespace gfx
