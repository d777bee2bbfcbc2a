// The terminal as the screen, the only file that knows chafa. chafa tells
// from the environment what the terminal is and which of its sequences it
// takes, and turns the framebuffer into kitty or sixel graphics or into
// symbol art; this file decides the layout and when the picture is sent.
//
// Nothing is sent before open() or after close(). The picture goes out in
// one write when the console's key wait begins, so the dialogue's bytes never
// come between its sequences, and again after each SIGWINCH while the wait
// lasts. Leaving the alternate screen is kept ready as fixed bytes, so the
// terminal's restore can send them from a signal handler or a fault; so is
// entering it again, for SIGCONT after a stop, which then shows the picture anew.
//
// chafa is opened when the terminal screen first opens, not linked: chafa,
// GLib and PCRE took about 0.9 ms of every run to load, as much as the rest
// of a run's start, which the image, the window and the trace never need.
#include "gfx/terminal_screen.h"

#include <chafa.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "gfx/runtime_library.h"
#include "platform/console.h"
#include "platform/terminal.h"

extern char** environ;

namespace gfx::terminal {
namespace {

// ---- The library ------------------------------------------------------------

constexpr const char* chafa_library = "libchafa.so.0";

// Every chafa function this file calls, and GLib's g_string_free, found
// through chafa, which depends on GLib.
#define SHXTEXT_CHAFA_FUNCTIONS(X)                                                                                  \
  X(chafa_canvas_config_new) X(chafa_canvas_config_set_canvas_mode) X(chafa_canvas_config_set_cell_geometry)        \
  X(chafa_canvas_config_set_dither_mode) X(chafa_canvas_config_set_geometry) X(chafa_canvas_config_set_pixel_mode)  \
  X(chafa_canvas_config_set_preprocessing_enabled) X(chafa_canvas_config_set_symbol_map)                            \
  X(chafa_canvas_config_unref) X(chafa_canvas_draw_all_pixels) X(chafa_canvas_new) X(chafa_canvas_print)            \
  X(chafa_canvas_unref) X(chafa_set_n_threads) X(chafa_symbol_map_add_by_tags) X(chafa_symbol_map_new)              \
  X(chafa_symbol_map_unref) X(chafa_term_db_detect) X(chafa_term_db_get_default) X(chafa_term_info_emit_clear)      \
  X(chafa_term_info_emit_cursor_to_top_left) X(chafa_term_info_emit_disable_cursor)                                 \
  X(chafa_term_info_emit_enable_cursor) X(chafa_term_info_emit_reset_attributes) X(chafa_term_info_have_seq)        \
  X(chafa_term_info_unref) X(g_string_free)

struct Chafa {
#define SHXTEXT_CHAFA_POINTER(name) decltype(&::name) name = nullptr;
  SHXTEXT_CHAFA_FUNCTIONS(SHXTEXT_CHAFA_POINTER)
#undef SHXTEXT_CHAFA_POINTER
};

Chafa chafa;

std::string load_chafa() {
  RuntimeLibrary library(chafa_library);
#define SHXTEXT_CHAFA_FIND(name) library.find(#name, chafa.name);
  SHXTEXT_CHAFA_FUNCTIONS(SHXTEXT_CHAFA_FIND)
#undef SHXTEXT_CHAFA_FIND
  return library.failure();
}

// "" once chafa is loaded, else why it cannot be; the first attempt stands for the whole run.
const std::string& chafa_load_failure() {
  static const std::string reason = load_chafa();
  return reason;
}

// ---- What the terminal is -------------------------------------------------

// A cell of a terminal that does not tell its size in pixels: wide enough
// that 64 x 24 of them hold the whole picture.
constexpr int assumed_cell_width = 10;
constexpr int assumed_cell_height = 20;

ChafaTermInfo* detect_term_info(char** environment) {
  return chafa.chafa_term_db_detect(chafa.chafa_term_db_get_default(), environment);
}

Protocol protocol_of(const ChafaTermInfo* info) {
  // kitty first: it carries the exact colours, sixel only percentages.
  if (chafa.chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) return Protocol::kitty;
  if (chafa.chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return Protocol::sixel;
  return Protocol::symbols;
}

// The Linux console's fonts have the half blocks, seldom more.
bool is_linux_console(char** environment) {
  for (char** entry = environment; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TERM=linux", 10) == 0) return true;
  }
  return false;
}

TerminalSize size_of_terminal() {
  TerminalSize size;
  struct winsize window {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return size;
  size.columns = window.ws_col;
  size.rows = window.ws_row;
  size.width_pixels = window.ws_xpixel;
  size.height_pixels = window.ws_ypixel;
  return size;
}

// Environment entries as the NULL-terminated list chafa reads.
class EnvironmentList {
 public:
  explicit EnvironmentList(const std::vector<std::string>& entries) : entries_(entries) {
    for (std::string& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

// ---- Layout ---------------------------------------------------------------

struct Cell {
  int width;
  int height;
};

Cell cell_of(const TerminalSize& size) {
  if (size.width_pixels <= 0 || size.height_pixels <= 0) return {assumed_cell_width, assumed_cell_height};
  return {std::max(1, size.width_pixels / size.columns), std::max(1, size.height_pixels / size.rows)};
}

// The largest area of whole cells, at most columns x rows, whose pixels have
// the picture's 4:3.
CanvasLayout fit_four_to_three(int columns, int rows, Cell cell) {
  columns = std::max(1, columns);
  rows = std::max(1, rows);
  int height = static_cast<int>(std::lround(columns * cell.width * 3.0 / (4.0 * cell.height)));
  int width = columns;
  if (height > rows) {
    height = rows;
    width = static_cast<int>(std::lround(rows * cell.height * 4.0 / (3.0 * cell.width)));
  }
  return {std::clamp(width, 1, columns), std::clamp(height, 1, rows), cell.width, cell.height};
}

std::vector<int> divisors_of(int number) {
  std::vector<int> found;
  for (int d = 1; d <= number; ++d) {
    if (number % d == 0) found.push_back(d);
  }
  return found;
}

// The whole picture, 640x480 pixels, in cells of chafa's that divide it
// exactly, so no pixel is resampled. kitty scales the picture to cover that
// many of the terminal's cells, so the count is chosen to keep 4:3 on the
// screen as nearly as the cells allow, and then to come nearest the
// picture's own size there without passing it.
CanvasLayout whole_picture(Cell cell) {
  CanvasLayout best;
  double best_aspect_error = 0;
  double best_size_error = 0;
  for (const int columns : divisors_of(screen_width)) {
    for (const int rows : divisors_of(screen_height)) {
      const double shown_width = static_cast<double>(columns) * cell.width;
      const double shown_height = static_cast<double>(rows) * cell.height;
      if (shown_width > screen_width || shown_height > screen_height) continue;
      const double aspect_error = std::fabs(std::log(shown_width * 3.0 / (shown_height * 4.0)));
      const double size_error = std::fabs(std::log(shown_width / screen_width));
      // Within 1% of the best aspect counts as as good; then the size decides.
      const bool better = best.columns == 0 || aspect_error < best_aspect_error - 0.01 ||
                          (aspect_error < best_aspect_error + 0.01 && size_error < best_size_error);
      if (!better) continue;
      best = {columns, rows, screen_width / columns, screen_height / rows};
      best_aspect_error = aspect_error;
      best_size_error = size_error;
    }
  }
  return best;
}

// ---- The picture ----------------------------------------------------------

std::vector<std::uint8_t> rgba_of(const Framebuffer& pixels) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(pixels.size() * 4);
  for (const std::uint8_t index : pixels) {
    const Rgb& colour = vga_palette[index & 0x0F];
    rgba.insert(rgba.end(), {colour.red, colour.green, colour.blue, 0xFF});
  }
  return rgba;
}

// Blocks (halves, quarters, eighths) and sextants draw thin strokes best;
// braille dots scatter them, box-drawing lines misplace them.
ChafaSymbolMap* symbols_for(bool linux_console) {
  ChafaSymbolMap* symbols = chafa.chafa_symbol_map_new();
  const int solid_and_space = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID;
  const int tags = linux_console ? (solid_and_space | CHAFA_SYMBOL_TAG_HALF)
                                 : (solid_and_space | CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SEXTANT);
  chafa.chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
  return symbols;
}

ChafaCanvasConfig* config_for(Protocol protocol, const CanvasLayout& layout, bool linux_console) {
  ChafaCanvasConfig* config = chafa.chafa_canvas_config_new();
  chafa.chafa_canvas_config_set_geometry(config, layout.columns, layout.rows);
  chafa.chafa_canvas_config_set_cell_geometry(config, layout.cell_width, layout.cell_height);
  chafa.chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  switch (protocol) {
    case Protocol::kitty:
      chafa.chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
      chafa.chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
      chafa.chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
      break;
    case Protocol::sixel:
      // The fixed 240-colour palette holds a near match of every VGA colour;
      // chafa's palette made from the picture itself misses thin strokes.
      chafa.chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
      chafa.chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_240);
      chafa.chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
      break;
    case Protocol::symbols: {
      chafa.chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
      chafa.chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_16);
      ChafaSymbolMap* symbols = symbols_for(linux_console);
      chafa.chafa_canvas_config_set_symbol_map(config, symbols);  // copies it
      chafa.chafa_symbol_map_unref(symbols);
      break;
    }
  }
  return config;
}

std::string draw(const Framebuffer& pixels, ChafaTermInfo* info, bool linux_console, const TerminalSize& size) {
  // One thread, as in the rest of the program: chafa would otherwise start a
  // pool of its own, and a signal could land on one of its threads.
  chafa.chafa_set_n_threads(1);
  const Protocol protocol = protocol_of(info);
  const CanvasLayout layout = layout_for(protocol, size);
  ChafaCanvasConfig* config = config_for(protocol, layout, linux_console);
  ChafaCanvas* canvas = chafa.chafa_canvas_new(config);
  const std::vector<std::uint8_t> rgba = rgba_of(pixels);
  chafa.chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), screen_width, screen_height,
                               screen_width * 4);
  GString* printed = chafa.chafa_canvas_print(canvas, info);
  std::string bytes(printed->str, printed->len);
  chafa.g_string_free(printed, TRUE);
  chafa.chafa_canvas_unref(canvas);
  chafa.chafa_canvas_config_unref(config);
  return bytes;
}

// ---- The screen -----------------------------------------------------------

constexpr const char* enter_alternate_screen = "\x1b[?1049h";
constexpr const char* leave_alternate_screen = "\x1b[?1049l";
// Ends a kitty or sixel sequence that a signal cut short, so what follows is
// read as sequences again.
constexpr const char* string_terminator = "\x1b\\";
constexpr const char* delete_kitty_images = "\x1b_Ga=d\x1b\\";

struct Screen {
  bool open = false;
  const Framebuffer* pixels = nullptr;
  ChafaTermInfo* info = nullptr;
  bool linux_console = false;
  bool shown = false;  // the picture has been sent since the key wait began
  struct sigaction previous_resize_action {};
};

Screen screen;
volatile std::sig_atomic_t resized = 0;

// What leaves the alternate screen, ready before it is entered, and what
// enters it again after a stop.
char leave_bytes[256];
std::size_t leave_length = 0;
char enter_bytes[64];
std::size_t enter_length = 0;
volatile std::sig_atomic_t alternate_screen_on = 0;
volatile std::sig_atomic_t screen_taken = 0;  // from open to close

void append_leave_bytes(const char* bytes) {
  const std::size_t length = std::strlen(bytes);
  if (leave_length + length > sizeof leave_bytes) return;
  std::memcpy(leave_bytes + leave_length, bytes, length);
  leave_length += length;
}

// One of the terminal's own sequences, as chafa knows it for this terminal.
using Emitter = gchar* (*)(const ChafaTermInfo*, gchar*);
std::string sequence(Emitter emit) {
  gchar buffer[CHAFA_TERM_SEQ_LENGTH_MAX + 1] = {};
  const gchar* end = emit(screen.info, buffer);
  return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

// Async-signal-safe: one write of fixed bytes, at most once.
void restore_screen() {
  if (!alternate_screen_on) return;
  alternate_screen_on = 0;
  platform::print_direct(std::string_view(leave_bytes, leave_length));
}

// Async-signal-safe: after a stop and SIGCONT, the alternate screen and the
// hidden cursor again; the key wait shows the picture anew, as after a resize.
void resume_screen() {
  if (!screen_taken) return;
  if (!alternate_screen_on) {
    alternate_screen_on = 1;
    platform::print_direct(std::string_view(enter_bytes, enter_length));
  }
  resized = 1;
}

void on_resize(int) { resized = 1; }

void watch_resizes() {
  struct sigaction action {};
  action.sa_handler = on_resize;
  sigemptyset(&action.sa_mask);
  // Restarted, so no read or write elsewhere fails with EINTR; the key
  // wait's poll below returns early all the same.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, &screen.previous_resize_action);
}

void show_picture() {
  resized = 0;
  const Protocol protocol = protocol_of(screen.info);
  std::string bytes;
  if (protocol == Protocol::kitty) bytes += delete_kitty_images;  // the picture before a resize
  bytes += sequence(chafa.chafa_term_info_emit_reset_attributes);
  bytes += sequence(chafa.chafa_term_info_emit_clear);
  bytes += sequence(chafa.chafa_term_info_emit_cursor_to_top_left);
  bytes += draw(*screen.pixels, screen.info, screen.linux_console, size_of_terminal());
  platform::print_direct(bytes);
  screen.shown = true;
}

// The key wait calls this again and again while it waits: the first call
// shows the picture as it stands, later ones after a resize show it anew.
// Keys come from standard input, which the key wait reads itself; this only
// waits for one (or a resize) to be there.
bool show_while_waiting(int timeout_ms) {
  if (!screen.shown || resized) show_picture();
  struct pollfd input {STDIN_FILENO, POLLIN, 0};
  ::poll(&input, 1, timeout_ms);
  return false;
}

}  // namespace

CanvasLayout layout_for(Protocol protocol, const TerminalSize& size) {
  const Cell cell = cell_of(size);
  // Never more cells than the picture has pixels for: a sextant shows 2 x 3
  // of them, and beyond that a cell costs chafa time and memory (a
  // 2000 x 2000 terminal took seconds and most of a gigabyte) and shows nothing more.
  if (protocol == Protocol::symbols) {
    constexpr int most_columns = screen_width / 2;
    constexpr int most_rows = screen_height / 3;
    return fit_four_to_three(std::min(size.columns, most_columns), std::min(size.rows, most_rows), cell);
  }
  // The row below the picture takes the cursor, so the picture never scrolls.
  const int rows_above_last = std::max(1, size.rows - 1);
  const bool pixels_known = size.width_pixels > 0 && size.height_pixels > 0;
  const bool room_for_whole = !pixels_known || (size.columns * cell.width >= screen_width &&
                                                rows_above_last * cell.height >= screen_height);
  if (room_for_whole) return whole_picture(cell);
  return fit_four_to_three(size.columns, rows_above_last, cell);
}

Protocol detect_protocol(const std::vector<std::string>& environment) {
  if (!chafa_load_failure().empty()) return Protocol::symbols;
  EnvironmentList list(environment);
  ChafaTermInfo* info = detect_term_info(list.get());
  const Protocol protocol = protocol_of(info);
  chafa.chafa_term_info_unref(info);
  return protocol;
}

std::string picture_bytes(const Framebuffer& pixels, const std::vector<std::string>& environment,
                          const TerminalSize& size) {
  if (!chafa_load_failure().empty()) return "";
  EnvironmentList list(environment);
  ChafaTermInfo* info = detect_term_info(list.get());
  std::string bytes = draw(pixels, info, is_linux_console(list.get()), size);
  chafa.chafa_term_info_unref(info);
  return bytes;
}

std::string open(const Framebuffer& pixels) {
  if (screen.open) close();
  if (const std::string& reason = chafa_load_failure(); !reason.empty()) return reason;
  screen.open = true;
  screen.pixels = &pixels;
  screen.info = detect_term_info(environ);
  screen.linux_console = is_linux_console(environ);
  screen.shown = false;

  leave_length = 0;
  if (protocol_of(screen.info) != Protocol::symbols) append_leave_bytes(string_terminator);
  if (protocol_of(screen.info) == Protocol::kitty) append_leave_bytes(delete_kitty_images);
  append_leave_bytes(sequence(chafa.chafa_term_info_emit_reset_attributes).c_str());
  append_leave_bytes(leave_alternate_screen);
  append_leave_bytes(sequence(chafa.chafa_term_info_emit_enable_cursor).c_str());

  const std::string enter = enter_alternate_screen + sequence(chafa.chafa_term_info_emit_disable_cursor);
  enter_length = std::min(enter.size(), sizeof enter_bytes);
  std::memcpy(enter_bytes, enter.data(), enter_length);

  watch_resizes();
  platform::set_screen_restore(restore_screen);
  platform::set_screen_resume(resume_screen);
  alternate_screen_on = 1;
  screen_taken = 1;
  platform::print_direct(enter);
  platform::set_window_key_source(show_while_waiting);
  return "";
}

bool is_open() { return screen.open; }

void close() {
  if (!screen.open) return;
  platform::set_window_key_source(nullptr);
  screen_taken = 0;
  platform::set_screen_resume(nullptr);
  restore_screen();
  platform::set_screen_restore(nullptr);
  ::sigaction(SIGWINCH, &screen.previous_resize_action, nullptr);
  chafa.chafa_term_info_unref(screen.info);
  screen = Screen{};
}

}  // namespace gfx::terminal
