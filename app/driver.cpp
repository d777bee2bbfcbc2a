#include "app/driver.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/angle.h"
#include "app/typed_text.h"
#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/console.h"
#include "render/render.h"

namespace app {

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
