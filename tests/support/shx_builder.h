// Builds SHX font images for the tests and benchmarks: header, index and definitions
// laid out as the file format says, each vector exactly as long as the file so
// that AddressSanitizer catches any read behind it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace shx_test {

using Bytes = std::vector<std::uint8_t>;

struct Shape {
  unsigned number;
  Bytes definition;  // name, NUL, specification bytes
};

inline constexpr std::string_view identification = "AutoCAD-86 shapes 1.0\r\n\x1a";  // 24 bytes

inline void put_le16(Bytes& image, std::size_t pos, unsigned value) {
  image.at(pos) = static_cast<std::uint8_t>(value & 0xFF);
  image.at(pos + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline unsigned get_le16(const Bytes& image, std::size_t pos) {
  return image.at(pos) | static_cast<unsigned>(image.at(pos + 1)) << 8;
}

// A name followed by its NUL and the given specification bytes.
inline Bytes definition(std::string_view name, std::initializer_list<std::uint8_t> shape_bytes) {
  Bytes bytes(name.begin(), name.end());
  bytes.push_back(0);
  bytes.insert(bytes.end(), shape_bytes);
  return bytes;
}

// A font whose index lengths are those of the given definitions.
inline Bytes build_font(const std::vector<Shape>& shapes) {
  Bytes image(identification.begin(), identification.end());
  image.resize(30 + 4 * shapes.size());
  unsigned lowest = 0xFFFF;
  unsigned highest = 0;
  for (std::size_t j = 0; j < shapes.size(); ++j) {
    lowest = std::min(lowest, shapes[j].number);
    highest = std::max(highest, shapes[j].number);
    put_le16(image, 30 + 4 * j, shapes[j].number);
    put_le16(image, 32 + 4 * j, static_cast<unsigned>(shapes[j].definition.size()));
  }
  put_le16(image, 24, shapes.empty() ? 0 : lowest);
  put_le16(image, 26, highest);
  put_le16(image, 28, static_cast<unsigned>(shapes.size()));
  for (const Shape& shape : shapes) image.insert(image.end(), shape.definition.begin(), shape.definition.end());
  return image;
}

inline constexpr std::string_view unifont_identification = "AutoCAD-86 unifont 1.0\r\n\x1a";  // 25 bytes
inline constexpr std::string_view bigfont_identification = "AutoCAD-86 bigfont 1.0\r\n\x1a";  // 25 bytes

inline void append_le16(Bytes& image, unsigned value) {
  image.push_back(static_cast<std::uint8_t>(value & 0xFF));
  image.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

inline void append_le32(Bytes& image, std::uint32_t value) {
  append_le16(image, value & 0xFFFF);
  append_le16(image, value >> 16);
}

// A unifont: the record count, the description (a definition: name, NUL,
// above, below, modes, encoding, embedding, 0), then one record per shape.
inline Bytes build_unifont(const Bytes& description, const std::vector<Shape>& shapes) {
  Bytes image(unifont_identification.begin(), unifont_identification.end());
  append_le32(image, static_cast<std::uint32_t>(shapes.size() + 1));
  append_le16(image, static_cast<unsigned>(description.size()));
  image.insert(image.end(), description.begin(), description.end());
  for (const Shape& shape : shapes) {
    append_le16(image, shape.number);
    append_le16(image, static_cast<unsigned>(shape.definition.size()));
    image.insert(image.end(), shape.definition.begin(), shape.definition.end());
  }
  return image;
}

struct LeadRange {
  unsigned first;
  unsigned last;
};

// A bigfont with `slots` index slots (at least the shapes and the description
// plus one, so that one stays empty): the description under code 0, then
// each shape in its home slot, the code with its two bytes swapped modulo
// the slot count, or the first free slot after it. The definitions follow
// the index, the description first.
inline Bytes build_bigfont(const std::vector<LeadRange>& ranges, const Bytes& description,
                           const std::vector<Shape>& shapes, unsigned slots) {
  Bytes image(bigfont_identification.begin(), bigfont_identification.end());
  append_le16(image, 8);
  append_le16(image, slots);
  append_le16(image, static_cast<unsigned>(ranges.size()));
  for (const LeadRange& range : ranges) {
    append_le16(image, range.first);
    append_le16(image, range.last);
  }
  const std::size_t index_start = image.size();
  image.resize(index_start + 8 * slots);
  std::vector<Shape> all{{0, description}};
  all.insert(all.end(), shapes.begin(), shapes.end());
  std::vector<bool> taken(slots, false);
  for (const Shape& shape : all) {
    unsigned slot = ((shape.number & 0xFF) << 8 | shape.number >> 8) % slots;
    while (taken.at(slot)) slot = (slot + 1) % slots;
    taken[slot] = true;
    const std::size_t at = index_start + 8 * slot;
    put_le16(image, at, shape.number);
    put_le16(image, at + 2, static_cast<unsigned>(shape.definition.size()));
    put_le16(image, at + 4, static_cast<unsigned>(image.size() & 0xFFFF));
    put_le16(image, at + 6, static_cast<unsigned>(image.size() >> 16));
    image.insert(image.end(), shape.definition.begin(), shape.definition.end());
  }
  return image;
}

// The 74-byte font: n = 4, index (0, 14), (65, 6), (66, 5), (97, 3); the
// definitions start at 30 + 4·4 = 46: the description 46..59 (above 21 at 56),
// shape 65 at 60, 66 at 66, 97 at 71.
inline Bytes small_font() {
  return build_font({
      {0, definition("Test font", {21, 7, 0, 0})},
      {65, definition("", {0x02, 0x14, 0x01, 0x40, 0x00})},
      {66, definition("", {0x01, 0x24, 0x20, 0x00})},
      {97, definition("", {0x10, 0x00})},
  });
}

}  // namespace shx_test
