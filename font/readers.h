// Inside font/ only: one reader per kind of SHX font, and the reading helpers
// they share. Every read is asked of fits() first.
#pragma once

#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "font/font.h"

namespace font::reader {

using Image = std::span<const std::uint8_t>;

// Do `count` bytes starting at `pos` lie inside the image? Written so that no
// sum can overflow: pos is compared first, then what remains behind it.
inline bool fits(Image image, std::size_t pos, std::size_t count) {
  return pos <= image.size() && count <= image.size() - pos;
}

// The caller has asked fits(image, pos, 2).
inline unsigned read_le16(Image image, std::size_t pos) {
  return static_cast<unsigned>(image[pos]) | static_cast<unsigned>(image[pos + 1]) << 8;
}

// The caller has asked fits(image, pos, 4).
inline std::uint32_t read_le32(Image image, std::size_t pos) {
  return read_le16(image, pos) | static_cast<std::uint32_t>(read_le16(image, pos + 2)) << 16;
}

// The position of the NUL that ends the name of the definition of `length`
// bytes at `start`, when it lies inside the definition. The caller has asked
// fits(image, start, length).
inline std::optional<std::size_t> name_end(Image image, std::size_t start, std::size_t length) {
  if (length == 0) return std::nullopt;
  if (image[start] == 0) return start;  // the empty name of nearly every character
  const auto* first = image.data() + start;
  const void* nul = std::memchr(first, 0, length);
  if (nul == nullptr) return std::nullopt;
  return start + static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - first);
}

inline ParseResult refuse(const char* reason) { return {std::nullopt, reason}; }

// Both new kinds start with a 25-byte identification text and a header after it.
inline constexpr std::size_t identification_bytes = 25;

// The kind the identification text names: the bytes up to its first line end,
// end-of-file mark or NUL within the first 25.
FontKind kind_named_by(Image image);

ParseResult parse_shapes(Image image);
ParseResult parse_unifont(Image image);
ParseResult parse_bigfont(Image image);

// The glyphs by ascending code; of two with the same code the later one in
// `glyphs` stays, as a later index entry wins in a shapes font.
void sort_glyphs(std::vector<Glyph>& glyphs);

}  // namespace font::reader
