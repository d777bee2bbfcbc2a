// Any bytes as a font file: the loader refuses with a reason or builds a
// table, never reads outside the image, and every position it stores lies
// inside the image.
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
  return 0;
}
