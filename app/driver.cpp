#include "app/driver.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/angle.h"
#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "render/render.h"

namespace app {
namespace {

// The text as the old console delivered it: on a UTF-8 terminal the typed
// characters become the code page 850 bytes that the fonts of that time
// draw. The font name and the angle are used as typed.
std::string text_in_console_codepage(std::string typed) {
  // ASCII needs nothing, and asking the locale reads its files.
  if (platform::is_ascii(typed) || !platform::console_is_utf8()) return typed;
  return platform::to_cp850(typed);
}

}  // namespace

int run() {
  if (font::load_font() != 0) std::exit(1);  // the loader has said why

  platform::print("Text zum Ausgeben : ");
  const std::string text = text_in_console_codepage(platform::read_line());
  platform::print("Ausgabewinkel: ");
  const std::int16_t angle_degrees = parse_angle(platform::read_line());

  // Passed by reference as the graphics library expects; its results are not
  // examined: failed graphics end the run at the first drawing call.
  std::int16_t graphics_driver = 9;  // VGA
  std::int16_t graphics_mode = 2;    // 640x480, 16 colours
  gfx::registerbgidriver(gfx::egavga_driver);
  gfx::initgraph(&graphics_driver, &graphics_mode, "");

  // The text ends at its first NUL byte, as the old C string did.
  render::draw_text(50, 50, angle_degrees, text.c_str());

  platform::getch();
  gfx::closegraph();
  return 0;
}

}  // namespace app
