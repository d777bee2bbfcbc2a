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
