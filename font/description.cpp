// The font description: the name and the numbers that follow it, read from
// the definition each kind keeps it in.
#include <cstddef>

#include "font/font.h"

namespace font {
namespace {

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

std::size_t le16_at(const FontImage& image, std::size_t position) {
  if (position >= image.size() || image.size() - position < 2) return 0;
  return image[position] | static_cast<std::size_t>(image[position + 1]) << 8;
}

std::size_t le32_at(const FontImage& image, std::size_t position) {
  return le16_at(image, position) | le16_at(image, position + 2) << 16;
}

// A shapes font's first definition follows its index; a unifont's follows
// its header; a bigfont's is the first index slot with code 0.
Span description_span(const Font& font) {
  const FontImage& image = font.image;
  switch (font.index.kind) {
    case FontKind::shapes: {
      const std::size_t start = 30 + 4 * static_cast<std::size_t>(font.index.shape_count);
      return {start, start + le16_at(image, 32)};
    }
    case FontKind::unifont: return {31, 31 + le16_at(image, 29)};
    case FontKind::bigfont: {
      const std::size_t slots = le16_at(image, 27);
      const std::size_t first_slot = 31 + 4 * le16_at(image, 29);
      for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::size_t entry = first_slot + 8 * slot;
        if (entry >= image.size() || image.size() - entry < 8) break;
        const std::size_t length = le16_at(image, entry + 2);
        if (le16_at(image, entry) == 0 && length != 0) return {le32_at(image, entry + 4), le32_at(image, entry + 4) + length};
      }
      return {};
    }
  }
  return {};
}

std::optional<int> byte_at(const FontImage& image, std::size_t position, std::size_t end) {
  if (position >= end || position >= image.size()) return std::nullopt;
  return image[position];
}

}  // namespace

Description description_of(const Font& font) {
  const FontImage& image = font.image;
  const Span span = description_span(font);
  Description description;
  std::size_t position = span.start;
  while (position < span.end && position < image.size() && image[position] != 0) {
    description.name += static_cast<char>(image[position]);
    ++position;
  }
  // name, NUL, above (or a bigfont's height), below, mode
  description.below = byte_at(image, position + 2, span.end);
  description.mode = byte_at(image, position + 3, span.end);
  return description;
}

}  // namespace font

namespace font {

int description_below(const Font& font) { return description_of(font).below.value_or(0); }

}  // namespace font
