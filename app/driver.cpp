#include "app/driver.h"

#include <cstdlib>
#include <string>

#include "app/angle.h"
#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/console.h"
#include "render/render.h"

namespace app {

int run() {
  if (font::load_font() != 0) std::exit(1);

  platform::print("Text zum Ausgeben : ");
  const std::string text = platform::read_line();
  platform::print("Ausgabewinkel: ");
  const std::string angle_line = platform::read_line();
  const std::int16_t angle_degrees = parse_angle(angle_line);

  std::int16_t graphics_driver = 9;  // VGA
  std::int16_t graphics_mode = 2;    // 640x480, 16 colours
  gfx::registerbgidriver(gfx::egavga_driver);
  gfx::initgraph(&graphics_driver, &graphics_mode, "");

  // The text ends at its first NUL byte, as the old string did.
  render::draw_text(50, 50, angle_degrees, text.c_str());

  platform::getch();
  gfx::closegraph();
  return 0;
}

}  // namespace app
