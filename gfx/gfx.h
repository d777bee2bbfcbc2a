// The graphics calls the program makes, on a 640x480 screen of 16 colours.
//
// The screen is a window, the terminal, a PNG image, or (for tests and
// fuzzing) memory only. SHXTEXT_SCREEN = window | terminal | image picks it;
// unset, a window when a display is named (DISPLAY, WAYLAND_DISPLAY or
// SDL_VIDEODRIVER) and opens, else the terminal when standard input and output
// are both terminals (TERM set and not "dumb"), else the image. SHXTEXT_IMAGE
// names the PNG (default shxtext.png); when set, the picture is saved there
// whatever the screen. SHXTEXT_TRACE names
// a file that gets one line per call, e.g. "line 50 48 58 48". An empty value
// counts as unset for all three.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gfx {

constexpr int screen_width = 640;
constexpr int screen_height = 480;

// Colour indices 0..15 of the standard VGA palette, row by row from the top left.
using Framebuffer = std::array<std::uint8_t, screen_width * screen_height>;

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};
// The VGA default palette: 0 black, 1 blue, ... 4 red, ... 15 white.
extern const std::array<Rgb, 16> vga_palette;

struct VideoDriver {
  const char* name;
};
extern const VideoDriver egavga_driver;

// Every call below is first written to the trace and the call log, then acts.

// Registers the linked driver, so initgraph needs no driver file. Returns 0.
int registerbgidriver(const VideoDriver& driver);

// Opens the screen chosen from the environment (see choose_screen). On success
// graphics is initialised: screen black, colour 15, current position (0, 0).
// On failure (unknown SHXTEXT_SCREEN value, a window asked for but no display)
// it writes one line on standard error and graphics stays uninitialised. The
// driver and mode are only traced; both are left as passed.
void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* path_to_driver);

// setcolor, moveto, lineto and line need initialised graphics: otherwise the
// first of them writes "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n"
// straight to standard output and ends the process with status 255.

// Colour of the lines that follow; only the low 4 bits count (16 colours).
void setcolor(int color);

// Sets the current position.
void moveto(int x, int y);

// Line from (x, y) to the current position, which then becomes (x, y). For the
// 16-bit difference rule of `line`, (x, y) is the first end and the current
// position the second.
void lineto(int x, int y);

// A solid line, one pixel wide, both ends drawn, pixels overwritten, clipped to
// the screen. The pixels are those of one Bresenham walk along the longer axis
// (x when |dx| >= |dy|), always started from the end with the smaller
// coordinate on that axis, so (x1, y1)->(x2, y2) and (x2, y2)->(x1, y1) light
// the same pixels. At step i from that end the shorter axis has moved
// i * short / long rounded to the nearest pixel, halves toward the start.
// Clipping keeps exactly the on-screen pixels of that walk. As in the old
// library, which subtracted in 16 bits, a line with an end off screen is not
// drawn at all when x2 - x1 or y2 - y1 lies outside -32768..32767. The
// current position is unchanged.
void line(int x1, int y1, int x2, int y2);

// Leaves graphics. The window closes; the picture is saved when the image is
// the screen or SHXTEXT_IMAGE is set (written beside the target and renamed,
// so no half-written picture ever has the target's name; a device or FIFO
// named as the target is written to directly). When the image is
// the screen, one line on standard error says where it went. A picture that
// cannot be saved: one line on standard error naming the path and the reason,
// and the process ends with status 2. Does nothing more when graphics is not
// initialised.
void closegraph();

// The pixels drawn so far.
const Framebuffer& framebuffer();

// A line asked of `line` or `lineto`, before clipping, with the colour it is
// drawn in; for lineto, (x1, y1) is the new position and (x2, y2) the old one.
struct DrawnLine {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  std::uint8_t colour = 15;
  bool operator==(const DrawnLine&) const = default;
};

// Every line asked for from now on is also appended to this list, whether or
// not any of it is on screen. nullptr stops it.
void set_line_log(std::vector<DrawnLine>* log);

// Whether `line` with these ends lights at least one pixel of the screen.
bool line_visible(int x1, int y1, int x2, int y2);

// Whether initgraph succeeded and closegraph has not been called since.
bool graphics_open();

// Whether the picture is shown to a person, in a window or on the terminal,
// so that the program waits for a key before it leaves graphics.
bool picture_shown();

// For tests and fuzzing: back to the state at program start (uninitialised,
// no window, trace closed, screen black, colour 15, position (0, 0)), and
// graphics on a screen that is memory only (no window, no file, no trace read
// from the environment until the next traced call). The call log is kept.
void reset_graphics();
void init_memory_screen();

// For tests: every call is also appended to this list, in the trace's format
// (without the line feed). nullptr stops it.
void set_call_log(std::vector<std::string>* log);

// The choice of screen, as a pure function of the environment's values.
struct ScreenEnvironment {
  std::optional<std::string> screen;  // SHXTEXT_SCREEN
  std::optional<std::string> image;   // SHXTEXT_IMAGE
  bool display_named = false;         // DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set
  bool on_terminal = false;           // standard input and output are terminals that take sequences
};

enum class ScreenPlan {
  window,             // a window or nothing: initgraph fails without one
  no_display,         // a window asked for, but no display named: initgraph fails
  window_else_image,  // a window when one opens, else the image
  window_else_terminal,  // a window when one opens, else the terminal
  terminal,           // the terminal on standard output, or nothing: initgraph fails without it
  terminal_else_image,  // the terminal when the build has its screen, else the image
  no_terminal,        // the terminal asked for, but not on one: initgraph fails
  image,              // the PNG only; no display is tried
  unknown,            // SHXTEXT_SCREEN names no screen: initgraph fails
  memory,             // nothing shown or saved: the command line writes the picture itself
};

struct ScreenChoice {
  ScreenPlan plan = ScreenPlan::image;
  std::string image_path;         // where the picture goes when it is saved
  bool save_with_window = false;  // SHXTEXT_IMAGE set: save even with a window or the terminal
};

ScreenChoice choose_screen(const ScreenEnvironment& environment);

// The environment's values as initgraph reads them.
ScreenEnvironment screen_environment();

// The screen the next initgraph opens instead of the one the environment
// names (the command line decides it from its options); nullopt goes back
// to the environment.
void request_screen(std::optional<ScreenChoice> choice);

// Whether an SDL video driver shows anything to a person ("dummy" and
// "offscreen" do not).
bool is_display_driver(const std::string& driver_name);

}  // namespace gfx
