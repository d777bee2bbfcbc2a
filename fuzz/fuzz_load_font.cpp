// Any bytes as a font file of any kind: the loader refuses with a reason or
// builds a table or glyph list, never reads outside the image, and every
// position it stores lies inside the image.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "font/font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const font::ParseResult result = font::parse_font(std::span<const std::uint8_t>(data, size));
  if (!result.font) {
    if (result.refusal.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (result.font->above < 0 || result.font->above > 255) std::abort();  // one byte of the image
  if (result.font->shape_count < 1) std::abort();                         // a font without shapes is refused
  for (const std::uint32_t position : result.font->table) {
    if (position != 0 && position >= size) std::abort();
  }
  const auto& glyphs = result.font->glyphs;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i].start >= glyphs[i].end || glyphs[i].end > size) std::abort();  // at least one shape byte, inside
    if (i > 0 && glyphs[i - 1].code >= glyphs[i].code) std::abort();             // one glyph a code, ascending
  }
  const bool shapes = result.font->kind == font::FontKind::shapes;
  if (shapes && !glyphs.empty()) std::abort();
  if (result.font->kind != font::FontKind::bigfont && (!result.font->lead_bytes.empty() || result.font->cell_width != 0)) {
    std::abort();
  }
  return 0;
}
