// A font and a text laid out in a CAD style, laid out as fuzz_draw_text's
// inputs are (so its corpus seeds this one): 2 bytes (little-endian), 1 byte
// text length t, t text bytes (UTF-8 or not), the rest the font file. The
// two bytes choose the style: the low nine bits the rotation in degrees, the
// others the width factor, obliquing, alignment and control codes. Whatever
// the font, every coordinate comes out finite, a kept arc sweeps at most a
// half turn, and each missing character is named once.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "font/font.h"
#include "geometry/geometry.h"

namespace {

geometry::Style style_from(unsigned bits) {
  geometry::Style style;
  style.rotation_degrees = static_cast<double>(bits & 0x1FF);
  style.width_factor = (bits & 0x200) != 0 ? 0.7 : 1;
  style.oblique_degrees = (bits & 0x400) != 0 ? 20 : 0;
  style.halign = static_cast<geometry::HAlign>((bits >> 11) % 3);
  style.valign = static_cast<geometry::VAlign>((bits >> 13) & 3);
  style.control_codes = (bits & 0x8000) == 0;
  style.height = 2.5;
  return style;
}

bool finite(const geometry::Vertex& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.bulge); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned bits = data[0] | static_cast<unsigned>(data[1]) << 8;
  const std::size_t text_length = data[2];
  if (size < 3 + text_length) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 3), text_length);
  const std::span<const std::uint8_t> file(data + 3 + text_length, size - 3 - text_length);
  const font::ParseResult parsed = font::parse_font(file);
  if (!parsed.font) return 0;
  font::Font font;
  font.image.assign(file.begin(), file.end());
  font.image.shrink_to_fit();  // exactly as long as the file, so AddressSanitizer sees any read behind it
  font.index = *parsed.font;

  // Text with a few lines and control codes around the fuzzed bytes.
  const geometry::Drawing drawing =
      geometry::draw(geometry::FontSet{&font, nullptr}, "%%u" + text + "\n%%d" + text, style_from(bits), 0.05);
  for (const geometry::Stroke& stroke : drawing.strokes) {
    for (const geometry::Vertex& vertex : stroke.vertices) {
      if (!finite(vertex) || std::fabs(vertex.bulge) > 1) std::abort();
    }
  }
  if (!std::isfinite(drawing.advance)) std::abort();
  for (std::size_t i = 0; i < drawing.missing.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const geometry::MissingCharacter& a = drawing.missing[i];
      const geometry::MissingCharacter& b = drawing.missing[j];
      if (a.character == b.character && a.code.code == b.code.code && a.code.from_bigfont == b.code.from_bigfont) {
        std::abort();
      }
    }
  }
  return 0;
}
