// Inside gfx/ only: the picture as PNG bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace gfx {

// How the rows are deflated: zlib's level and strategy, and libpng's row
// filters (a mask of PNG_FILTER_NONE, PNG_FILTER_SUB, ...).
struct PngCompression {
  int level;
  int strategy;
  int filters;
};

// What the picture is saved with; bench/gfx/png_settings_bench.cpp compares it with the others.
extern const PngCompression picture_compression;

// Encodes the framebuffer as a 4-bit paletted PNG with `palette`. Returns ""
// and fills `png`, or returns the reason it failed. The compression changes
// only the size of the file, never the pixels it decodes to.
std::string encode_png(const Framebuffer& pixels, const std::array<Rgb, 16>& palette, std::vector<std::uint8_t>& png,
                       const PngCompression& compression = picture_compression);

}  // namespace gfx
