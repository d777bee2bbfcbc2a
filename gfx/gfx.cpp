// The graphics calls: state, the screen chosen at initgraph, and the checks
// the old library made. Lines, the trace, the window and the PNG live in
// files of their own.
#include "gfx/gfx.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/line.h"
#include "gfx/png_encoder.h"
#include "gfx/terminal_screen.h"
#include "gfx/trace.h"
#include "gfx/window.h"
#include "platform/console.h"
#include "platform/output_file.h"

namespace gfx {

const std::array<Rgb, 16> vga_palette{{
    {0x00, 0x00, 0x00},  //  0 black
    {0x00, 0x00, 0xAA},  //  1 blue
    {0x00, 0xAA, 0x00},  //  2 green
    {0x00, 0xAA, 0xAA},  //  3 cyan
    {0xAA, 0x00, 0x00},  //  4 red
    {0xAA, 0x00, 0xAA},  //  5 magenta
    {0xAA, 0x55, 0x00},  //  6 brown
    {0xAA, 0xAA, 0xAA},  //  7 light grey
    {0x55, 0x55, 0x55},  //  8 dark grey
    {0x55, 0x55, 0xFF},  //  9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

const VideoDriver egavga_driver{"EGAVGA"};

namespace {

constexpr std::uint8_t initial_colour = 15;

struct Graphics {
  bool initialised = false;
  std::uint8_t colour = initial_colour;
  int current_x = 0;
  int current_y = 0;
  bool save_picture = false;    // at closegraph
  bool image_is_screen = false; // then closegraph says where the picture went
  std::string image_path;
};

Graphics graphics;
Framebuffer pixels{};
std::vector<DrawnLine>* line_log = nullptr;
std::optional<ScreenChoice> requested_screen;

void log_line(int x1, int y1, int x2, int y2) {
  if (line_log != nullptr) line_log->push_back({x1, y1, x2, y2, graphics.colour});
}

// The state initgraph leaves: screen black, colour 15, position (0, 0).
void start_graphics() {
  graphics = Graphics{};
  graphics.initialised = true;
  pixels.fill(0);
}

void require_graphics() {
  if (graphics.initialised) return;
  platform::print_direct("\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
  std::exit(255);  // runs the usual exit processing: buffered output follows the message
}

void drew() {
  if (window::is_open()) window::picture_changed();
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

ScreenEnvironment read_screen_environment() {
  ScreenEnvironment environment;
  environment.screen = environment_value("SHXTEXT_SCREEN");
  environment.image = environment_value("SHXTEXT_IMAGE");
  const auto named = [](const char* name) { return !environment_value(name).value_or("").empty(); };
  // SDL_VIDEODRIVER counts: whoever sets it names the way to a display.
  environment.display_named = named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER");
  // A terminal that takes no sequences (TERM unset or "dumb", as in an
  // editor's shell buffer) cannot be the screen.
  const std::string term = environment_value("TERM").value_or("");
  environment.on_terminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && !term.empty() && term != "dumb";
  return environment;
}

// Why the terminal cannot be the screen, for the message when it was asked for.
std::string why_no_terminal() {
  const bool input = ::isatty(STDIN_FILENO);
  const bool output = ::isatty(STDOUT_FILENO);
  if (!input && !output) return "standard input and output are not terminals";
  if (!input) return "standard input is not a terminal";
  if (!output) return "standard output is not a terminal";
  const std::optional<std::string> term = environment_value("TERM");
  if (!term || term->empty()) return "TERM is not set, so the terminal's sequences are unknown";
  return "TERM is \"" + *term + "\", a terminal that takes no sequences";
}

// Opens the chosen screen on the black framebuffer; false when initgraph fails.
bool open_screen(const ScreenChoice& choice, const ScreenEnvironment& environment) {
  switch (choice.plan) {
    case ScreenPlan::unknown:
      std::fprintf(stderr, "shxtext: SHXTEXT_SCREEN must be \"window\", \"terminal\" or \"image\", not \"%s\"\n",
                   environment.screen.value_or("").c_str());
      return false;
    case ScreenPlan::no_display:
      std::fputs("shxtext: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
      return false;
    case ScreenPlan::window: {
      const std::string reason = window::open(pixels);
      if (reason.empty()) return true;
      std::fprintf(stderr, "shxtext: cannot open a window: %s\n", reason.c_str());
      return false;
    }
    case ScreenPlan::window_else_image:
      window::open(pixels);  // without a window the image is the screen
      return true;
    case ScreenPlan::window_else_terminal:
      if (!window::open(pixels).empty()) terminal::open(pixels);  // else the image is the screen
      return true;
    case ScreenPlan::terminal_else_image:
      terminal::open(pixels);  // without the terminal screen the image is the screen
      return true;
    case ScreenPlan::terminal: {
      const std::string reason = terminal::open(pixels);
      if (reason.empty()) return true;
      std::fprintf(stderr, "shxtext: cannot use the terminal as the screen: %s\n", reason.c_str());
      return false;
    }
    case ScreenPlan::no_terminal:
      std::fprintf(stderr, "shxtext: cannot use the terminal as the screen: %s\n", why_no_terminal().c_str());
      return false;
    case ScreenPlan::image:
    case ScreenPlan::memory:
      return true;
  }
  return false;
}

void save_picture_or_exit() {
  std::vector<std::uint8_t> png;
  std::string reason = encode_png(pixels, vga_palette, png);
  if (reason.empty()) reason = platform::put_file_in_place(graphics.image_path, png);
  if (!reason.empty()) {
    std::fprintf(stderr, "shxtext: cannot save the picture to %s: %s\n", graphics.image_path.c_str(), reason.c_str());
    std::exit(2);
  }
  if (graphics.image_is_screen) std::fprintf(stderr, "shxtext: picture saved to %s\n", graphics.image_path.c_str());
}

}  // namespace

int registerbgidriver(const VideoDriver&) {
  trace_call("registerbgidriver", {});
  return 0;
}

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char*) {
  trace_call("initgraph", {*graphdriver, *graphmode});
  window::close();
  terminal::close();
  graphics = Graphics{};
  pixels.fill(0);
  const ScreenEnvironment environment = read_screen_environment();
  const ScreenChoice choice = requested_screen ? *requested_screen : choose_screen(environment);
  if (!open_screen(choice, environment)) return;
  start_graphics();
  graphics.image_is_screen = !window::is_open() && !terminal::is_open() && choice.plan != ScreenPlan::memory;
  graphics.save_picture = graphics.image_is_screen || choice.save_with_window;
  graphics.image_path = choice.image_path;
}

void setcolor(int color) {
  trace_call("setcolor", {color});
  require_graphics();
  graphics.colour = static_cast<std::uint8_t>(color & 0x0F);
}

void moveto(int x, int y) {
  trace_call("moveto", {x, y});
  require_graphics();
  graphics.current_x = x;
  graphics.current_y = y;
}

void lineto(int x, int y) {
  trace_call("lineto", {x, y});
  require_graphics();
  log_line(x, y, graphics.current_x, graphics.current_y);
  draw_line(pixels, graphics.colour, x, y, graphics.current_x, graphics.current_y);
  graphics.current_x = x;
  graphics.current_y = y;
  drew();
}

void line(int x1, int y1, int x2, int y2) {
  trace_call("line", {x1, y1, x2, y2});
  require_graphics();
  log_line(x1, y1, x2, y2);
  draw_line(pixels, graphics.colour, x1, y1, x2, y2);
  drew();
}

void closegraph() {
  trace_call("closegraph", {});
  if (!graphics.initialised) return;
  window::close();
  terminal::close();
  graphics.initialised = false;
  if (graphics.save_picture) save_picture_or_exit();
}

const Framebuffer& framebuffer() { return pixels; }

void set_line_log(std::vector<DrawnLine>* log) { line_log = log; }

bool graphics_open() { return graphics.initialised; }

bool picture_shown() { return window::is_open() || terminal::is_open(); }

ScreenEnvironment screen_environment() { return read_screen_environment(); }

void request_screen(std::optional<ScreenChoice> choice) { requested_screen = std::move(choice); }

void reset_graphics() {
  window::close();
  terminal::close();
  close_trace();
  graphics = Graphics{};
  pixels.fill(0);
}

void init_memory_screen() {
  window::close();
  start_graphics();
}

}  // namespace gfx
