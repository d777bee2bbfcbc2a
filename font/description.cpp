// The numbers of a font's description that the loader does not keep.
#include <cstddef>

#include "font/font.h"

namespace font {
namespace {

std::size_t le16_at(const FontImage& image, std::size_t position) {
  if (position + 1 >= image.size()) return 0;
  return image[position] | static_cast<std::size_t>(image[position + 1]) << 8;
}

std::size_t le32_at(const FontImage& image, std::size_t position) {
  return le16_at(image, position) | le16_at(image, position + 2) << 16;
}

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Where the description's definition lies: in a shapes font the first
// definition, right after the index; in a unifont right after its header; in
// a bigfont the definition of the first index slot with code 0.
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
        if (entry + 8 > image.size()) break;
        const std::size_t length = le16_at(image, entry + 2);
        if (le16_at(image, entry) == 0 && length != 0) return {le32_at(image, entry + 4), le32_at(image, entry + 4) + length};
      }
      return {};
    }
  }
  return {};
}

}  // namespace

int description_below(const Font& font) {
  const Span span = description_span(font);
  std::size_t position = span.start;
  while (position < span.end && position < font.image.size() && font.image[position] != 0) ++position;
  const std::size_t below_at = position + 2;  // behind the NUL and above
  if (below_at >= span.end || below_at >= font.image.size()) return 0;
  return font.image[below_at];
}

}  // namespace font
