// The window, the only file that knows SDL. The framebuffer's bytes are shown
// through an 8-bit paletted SDL surface laid over them, blitted to the
// window's own surface: software only, so it works on any X or Wayland
// display, Xvfb included.
//
// A signal that ends the run leaves the window to the display server, which
// removes it as soon as the process is gone: SDL is not async-signal-safe
// (a handler calling it while Xlib holds its lock would hang the process),
// and the hints below make sure SDL changes nothing that outlives the run.
//
// SDL is opened when the first window is asked for, not linked:
// SDL and the 50-odd display libraries it pulls in took a fifth of a run's
// time to load, which the image screen and the trace never need. The headers
// give each function's type; only the library is found at run time.
#include "gfx/window.h"

#include <SDL.h>

#include "gfx/runtime_library.h"
#include "platform/console.h"

namespace gfx::window {
namespace {

// The library's name with its ABI version, as the loader's cache knows it
// (the unversioned libSDL2.so exists only with the development files).
constexpr const char* sdl_library = "libSDL2-2.0.so.0";

// Every SDL function this file calls (SDL_BlitSurface is a macro for SDL_UpperBlit).
#define SHXTEXT_SDL_FUNCTIONS(X)                                                                             \
  X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_FreeSurface)           \
  X(SDL_GetCurrentVideoDriver) X(SDL_GetError) X(SDL_GetTicks64) X(SDL_GetWindowSurface) X(SDL_InitSubSystem) \
  X(SDL_PollEvent) X(SDL_PumpEvents) X(SDL_Quit) X(SDL_SetHint) X(SDL_SetPaletteColors)                       \
  X(SDL_UpdateWindowSurface) X(SDL_UpperBlit) X(SDL_WaitEventTimeout)

struct Sdl {
#define SHXTEXT_SDL_POINTER(name) decltype(&::name) name = nullptr;
  SHXTEXT_SDL_FUNCTIONS(SHXTEXT_SDL_POINTER)
#undef SHXTEXT_SDL_POINTER
};

Sdl sdl;

// Opens SDL and finds every function; "" on success, else the loader's
// reason (no such library, or one without a function this file needs).
std::string load_sdl() {
  RuntimeLibrary library(sdl_library);
#define SHXTEXT_SDL_FIND(name) library.find(#name, sdl.name);
  SHXTEXT_SDL_FUNCTIONS(SHXTEXT_SDL_FIND)
#undef SHXTEXT_SDL_FIND
  return library.failure();
}

// The reason of the first attempt stands for the whole run.
const std::string& sdl_load_failure() {
  static const std::string reason = load_sdl();
  return reason;
}

constexpr Uint32 present_interval_ms = 16;  // about one display refresh

struct Window {
  SDL_Window* window = nullptr;
  SDL_Surface* indexed = nullptr;  // borrows the framebuffer's bytes
  bool changed = false;            // drawn since last shown
  Uint64 last_present_ms = 0;
};

Window shown;

std::string sdl_reason() { return sdl.SDL_GetError(); }

void present() {
  SDL_Surface* target = sdl.SDL_GetWindowSurface(shown.window);
  if (target != nullptr && sdl.SDL_UpperBlit(shown.indexed, nullptr, target, nullptr) == 0) {
    sdl.SDL_UpdateWindowSurface(shown.window);
  }
  shown.changed = false;
  shown.last_present_ms = sdl.SDL_GetTicks64();
}

// Keys that alone give no character on a console do not end the wait either,
// so switching windows with Alt-Tab leaves the picture up.
bool is_modifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

// Handles one event; true when it ends the key wait.
bool handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return true;
    case SDL_KEYDOWN:
      return !is_modifier(event.key.keysym.sym);
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN) {
        present();
      }
      return false;
    default:
      return false;
  }
}

// The key source for the console's key wait, called again and again while it waits.
bool poll_for_key(int timeout_ms) {
  if (shown.window == nullptr) return false;
  if (shown.changed) present();
  SDL_Event event;
  if (!sdl.SDL_WaitEventTimeout(&event, timeout_ms)) return false;
  bool ends_wait = handle(event);
  while (sdl.SDL_PollEvent(&event)) ends_wait = handle(event) || ends_wait;
  return ends_wait;
}

std::string open_on_display(const Framebuffer& pixels) {
  const char* driver = sdl.SDL_GetCurrentVideoDriver();
  const std::string driver_name = driver != nullptr ? driver : "";
  if (!is_display_driver(driver_name)) return "SDL's video driver \"" + driver_name + "\" shows nothing";
  shown.window = sdl.SDL_CreateWindow("shxtext", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, screen_width,
                                      screen_height, SDL_WINDOW_SHOWN);
  if (shown.window == nullptr) return sdl_reason();
  // SDL only reads through this pointer; the surface is never written to.
  shown.indexed = sdl.SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), screen_width,
                                                         screen_height, 8, screen_width, SDL_PIXELFORMAT_INDEX8);
  if (shown.indexed == nullptr) return sdl_reason();
  SDL_Color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = SDL_Color{vga_palette[i].red, vga_palette[i].green, vga_palette[i].blue, 255};
  if (sdl.SDL_SetPaletteColors(shown.indexed->format->palette, colours, 0, 16) != 0) return sdl_reason();
  if (sdl.SDL_GetWindowSurface(shown.window) == nullptr) return sdl_reason();
  present();
  return "";
}

void release() {
  if (shown.indexed != nullptr) sdl.SDL_FreeSurface(shown.indexed);
  if (shown.window != nullptr) sdl.SDL_DestroyWindow(shown.window);
  shown = Window{};
  sdl.SDL_Quit();  // also ends the D-Bus connection SDL opened for the video subsystem
}

}  // namespace

std::string open(const Framebuffer& pixels) {
  if (shown.window != nullptr) close();
  if (const std::string& reason = sdl_load_failure(); !reason.empty()) return reason;
  // The program's own handlers restore the terminal on SIGINT and SIGTERM;
  // SDL would otherwise turn them into a quit event.
  sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Leave the screen saver alone: a run changes nothing that outlives it, even
  // when it ends by a signal without closing the window.
  sdl.SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The picture is blitted in software; without this SDL would back the
  // window surface with an OpenGL texture, loading GL only to copy pixels.
  sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl.SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return sdl_reason();
  const std::string reason = open_on_display(pixels);
  if (!reason.empty()) {
    release();
    return reason;
  }
  platform::set_window_key_source(poll_for_key);
  return "";
}

bool is_open() { return shown.window != nullptr; }

void picture_changed() {
  shown.changed = true;
  if (sdl.SDL_GetTicks64() - shown.last_present_ms < present_interval_ms) return;
  sdl.SDL_PumpEvents();  // keeps the window answering its display server while drawing
  present();
}

void close() {
  if (shown.window == nullptr) return;
  platform::set_window_key_source(nullptr);
  release();
}

}  // namespace gfx::window

#if defined(__SANITIZE_ADDRESS__)
// libdbus keeps a buffer of its own after SDL closes the D-Bus connection it
// opened for the video subsystem, and this SDL has no way to shut D-Bus down;
// without this the sanitizer builds would fail every run that had a window.
// The count of suppressed leaks would otherwise be printed on standard error.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
