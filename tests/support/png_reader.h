// Decodes a PNG of any size (libpng's simplified reader) into RGB pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row

  // The pixel as 0xRRGGBB.
  std::uint32_t at(int x, int y) const;
};

std::optional<RgbImage> read_png_bytes(const std::string& bytes, std::string& error);

// The same with transparency kept: four bytes a pixel, not premultiplied.
struct RgbaImage {
  int width = 0;
  int height = 0;
  bool has_alpha = false;  // the file itself has an alpha channel (or transparency)
  std::vector<std::uint8_t> rgba;

  // The pixel as 0xRRGGBBAA.
  std::uint32_t at(int x, int y) const;
};

std::optional<RgbaImage> read_png_rgba(const std::string& bytes, std::string& error);

}  // namespace test_support
