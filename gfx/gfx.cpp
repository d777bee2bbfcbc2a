// Placeholder until the graphics layer lands: memory screen, call log, plain lines.
#include "gfx/gfx.h"

#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace gfx {
namespace {
bool initialised = false;
int colour = 15;
int cur_x = 0, cur_y = 0;
Framebuffer pixels{};
std::vector<std::string>* call_log = nullptr;

void log_call(const std::string& text) {
  if (call_log) call_log->push_back(text);
}
void require_graphics() {
  if (initialised) return;
  platform::print_direct("\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n");
  std::exit(255);
}
void plot(int x, int y) {
  if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) pixels[y * screen_width + x] = static_cast<std::uint8_t>(colour);
}
void draw(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x1 += sx; }
    if (e2 <= dx) { err += dx; y1 += sy; }
  }
}
}  // namespace

const VideoDriver egavga_driver{"EGAVGA"};
int registerbgidriver(const VideoDriver&) { log_call("registerbgidriver"); return 0; }
void initgraph(std::int16_t* d, std::int16_t* m, const char*) {
  log_call("initgraph " + std::to_string(*d) + " " + std::to_string(*m));
  initialised = true; colour = 15; cur_x = cur_y = 0; pixels.fill(0);
}
void setcolor(int c) { log_call("setcolor " + std::to_string(c)); require_graphics(); colour = c; }
void moveto(int x, int y) { log_call("moveto " + std::to_string(x) + " " + std::to_string(y)); require_graphics(); cur_x = x; cur_y = y; }
void lineto(int x, int y) { log_call("lineto " + std::to_string(x) + " " + std::to_string(y)); require_graphics(); draw(cur_x, cur_y, x, y); cur_x = x; cur_y = y; }
void line(int x1, int y1, int x2, int y2) {
  log_call("line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " + std::to_string(y2));
  require_graphics(); draw(x1, y1, x2, y2);
}
void closegraph() { log_call("closegraph"); initialised = false; }
const Framebuffer& framebuffer() { return pixels; }
void reset_graphics() { initialised = false; colour = 15; cur_x = cur_y = 0; pixels.fill(0); }
void init_memory_screen() { initialised = true; colour = 15; cur_x = cur_y = 0; pixels.fill(0); }
void set_call_log(std::vector<std::string>* log) { call_log = log; }
}  // namespace gfx
