#include "app/driver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/angle.h"
#include "app/missing_characters.h"
#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/console.h"
#include "render/render.h"

namespace app {

namespace {

// A unifont's or a bigfont's text names the characters its fonts lack on
// standard error, before graphics take the screen; a shapes font alone keeps
// the old program's output, which said nothing.
void name_missing_characters(const render::Fonts& fonts, const std::string& font_name, const std::string& typed,
                             const render::CodepageChoice& codepage) {
  if (fonts.bigfont == nullptr && fonts.primary->index.kind == font::FontKind::shapes) return;
  const std::string line = missing_characters_message(font_name, missing_characters(fonts, typed, codepage));
  if (!line.empty()) std::fprintf(stderr, "shxtext: %s\n", line.c_str());
}

}  // namespace

int run() {
  platform::print("Name der SHX-Datei : ");
  const std::string font_name = platform::read_line();
  font::FontsOutcome loaded = font::load_fonts_named(font_name);
  if (loaded.status != 0) {
    platform::print(loaded.message);
    std::exit(1);
  }
  const font::FontPair& fonts = loaded.fonts;

  platform::print("Text zum Ausgeben : ");
  const std::string typed = platform::read_line();
  platform::print("Ausgabewinkel: ");
  const std::int16_t angle_degrees = parse_angle(platform::read_line());

  // The typed characters become the fonts' codes: for a shapes font the code
  // page 850 bytes of the old console, the text ending at its first NUL byte.
  // The font name and the angle are used as typed. This comes before the
  // screen opens, so a word about the code page or the characters the font
  // lacks is seen on the text screen.
  const render::Fonts drawing{&fonts.primary, fonts.bigfont ? &*fonts.bigfont : nullptr};
  const render::CodepageChoice codepage = render::codepage_from_environment(drawing);
  const std::vector<render::TextCode> codes = render::text_codes(drawing, typed, codepage);
  name_missing_characters(drawing, font_name, typed, codepage);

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
