// The three kinds of SHX font: telling them apart, reading each with its own
// reader, and finding a character's shape bytes in any of them.
#include <algorithm>
#include <array>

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

namespace {

// Stable: glyphs of equal codes keep their order. A radix sort of the 16-bit
// codes, low byte then high byte: two linear passes, where a comparison sort
// took a third of the time opening a large bigfont takes.
void sort_glyphs_by_code(std::vector<Glyph>& glyphs) {
  std::array<std::array<std::uint32_t, 257>, 2> starts{};  // per byte: where each value's run starts
  for (const Glyph& glyph : glyphs) {
    ++starts[0][(glyph.code & 0xFF) + 1];
    ++starts[1][(glyph.code >> 8) + 1];
  }
  std::vector<Glyph> sorted(glyphs.size());
  for (const int pass : {0, 1}) {
    std::array<std::uint32_t, 257>& start = starts[pass];
    for (std::size_t value = 1; value < start.size(); ++value) start[value] += start[value - 1];
    for (const Glyph& glyph : glyphs) sorted[start[(glyph.code >> (8 * pass)) & 0xFF]++] = glyph;
    glyphs.swap(sorted);
  }
}

}  // namespace

void sort_glyphs(std::vector<Glyph>& glyphs) {
  // Most fonts store their characters in ascending order already: one pass tells.
  const auto not_ascending = [](const Glyph& a, const Glyph& b) { return a.code >= b.code; };
  if (std::adjacent_find(glyphs.begin(), glyphs.end(), not_ascending) == glyphs.end()) return;
  sort_glyphs_by_code(glyphs);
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

// A shapes font's shape in the format's reading ends with its definition
// (where the index gives one inside the image); the old reading's runs on.
std::optional<ShapeBytes> find_format_shape(const ParsedFont& font, std::size_t image_size, std::uint32_t code) {
  if (font.kind != FontKind::shapes) return find_shape(font, image_size, code);
  std::optional<ShapeBytes> shape;
  if (code == 255) {
    if (font.shape_255 != 0) shape = ShapeBytes{font.shape_255, image_size};
  } else {
    shape = find_shape(font, image_size, code);
  }
  if (shape && code < font.shape_ends.size()) {
    const std::size_t end = font.shape_ends[code];
    if (end >= shape->start && end <= image_size) shape->end = end;
  }
  return shape;
}

bool is_lead_byte(const ParsedFont& font, std::uint8_t byte) {
  return std::any_of(font.lead_bytes.begin(), font.lead_bytes.end(),
                     [byte](const LeadByteRange& range) { return byte >= range.first && byte <= range.last; });
}

}  // namespace font
