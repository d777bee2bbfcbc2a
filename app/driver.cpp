#include "app/driver.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/angle.h"
#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/console.h"
#include "render/render.h"

namespace app {

int run() {
  const std::optional<font::FontPair> fonts = font::load_fonts();
  if (!fonts) std::exit(1);  // the loader has said why

  platform::print("Text zum Ausgeben : ");
  const std::string typed = platform::read_line();
  platform::print("Ausgabewinkel: ");
  const std::int16_t angle_degrees = parse_angle(platform::read_line());

  // The typed characters become the fonts' codes: for a shapes font the code
  // page 850 bytes of the old console, the text ending at its first NUL byte.
  // The font name and the angle are used as typed. This comes before the
  // screen opens, so a word about the code page is seen on the text screen.
  const render::Fonts drawing{&fonts->primary, fonts->bigfont ? &*fonts->bigfont : nullptr};
  const std::vector<render::TextCode> codes = render::text_codes(drawing, typed);

  // Passed by reference as the graphics library expects; its results are not
  // examined: failed graphics end the run at the first drawing call.
  std::int16_t graphics_driver = 9;  // VGA
  std::int16_t graphics_mode = 2;    // 640x480, 16 colours
  gfx::registerbgidriver(gfx::egavga_driver);
  gfx::initgraph(&graphics_driver, &graphics_mode, "");

  render::draw_codes(drawing, 50, 50, angle_degrees, codes, render::shapes_reading_from_environment());

  platform::getch();
  gfx::closegraph();
  return 0;
}

}  // namespace app
