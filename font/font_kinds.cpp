// The three kinds of SHX font: telling them apart, reading each with its own
// reader, and finding a character's shape bytes in any of them.
#include <algorithm>

#include "font/readers.h"
#include "geometry/geometry.h"

namespace font {
namespace reader {

FontKind kind_named_by(Image image) {
  std::string_view text(reinterpret_cast<const char*>(image.data()), std::min(image.size(), identification_bytes));
  text = text.substr(0, text.find_first_of(std::string_view("\r\n\x1a\0", 4)));
  if (text.find("unifont") != std::string_view::npos) return FontKind::unifont;
  if (text.find("bigfont") != std::string_view::npos) return FontKind::bigfont;
  return FontKind::shapes;
}

void sort_glyphs(std::vector<Glyph>& glyphs) {
  // Most fonts store their characters in ascending order already: one pass tells.
  const auto ascending = [](const Glyph& a, const Glyph& b) { return a.code < b.code; };
  const auto not_ascending = [](const Glyph& a, const Glyph& b) { return a.code >= b.code; };
  if (std::adjacent_find(glyphs.begin(), glyphs.end(), not_ascending) == glyphs.end()) return;
  std::stable_sort(glyphs.begin(), glyphs.end(), ascending);
  // Of equal codes the last one stays: keep each glyph not followed by one of its code.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (i + 1 < glyphs.size() && glyphs[i + 1].code == glyphs[i].code) continue;
    glyphs[kept++] = glyphs[i];
  }
  glyphs.resize(kept);
}

}  // namespace reader

FontKind kind_of(std::span<const std::uint8_t> image) { return reader::kind_named_by(image); }

ParseResult parse_font(std::span<const std::uint8_t> image) {
  switch (reader::kind_named_by(image)) {
    case FontKind::unifont: return reader::parse_unifont(image);
    case FontKind::bigfont: {
      ParseResult result = reader::parse_bigfont(image);
      if (result.font && result.font->above == 0) result.font->measured_height = geometry::measured_height(image, *result.font);
      return result;
    }
    case FontKind::shapes: break;
  }
  return reader::parse_shapes(image);
}

std::optional<ShapeBytes> find_shape(const ParsedFont& font, std::size_t image_size, std::uint32_t code) {
  if (font.kind == FontKind::shapes) {
    if (code >= font.table.size() || font.table[code] == 0) return std::nullopt;
    return ShapeBytes{font.table[code], image_size};
  }
  if (code > 0xFFFF) return std::nullopt;  // code points beyond 16 bits have no shape
  const auto found = std::lower_bound(font.glyphs.begin(), font.glyphs.end(), code,
                                      [](const Glyph& glyph, std::uint32_t wanted) { return glyph.code < wanted; });
  if (found == font.glyphs.end() || found->code != code) return std::nullopt;
  return ShapeBytes{found->start, found->end};
}

std::optional<ShapeBytes> find_format_shape(const ParsedFont& font, std::size_t image_size, std::uint32_t code) {
  if (font.kind == FontKind::shapes && code == 255) {
    if (font.shape_255 == 0) return std::nullopt;
    return ShapeBytes{font.shape_255, image_size};
  }
  return find_shape(font, image_size, code);
}

bool is_lead_byte(const ParsedFont& font, std::uint8_t byte) {
  return std::any_of(font.lead_bytes.begin(), font.lead_bytes.end(),
                     [byte](const LeadByteRange& range) { return byte >= range.first && byte <= range.last; });
}

}  // namespace font
