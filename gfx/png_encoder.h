// Inside gfx/ only: the picture as PNG bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace gfx {

// Encodes the framebuffer as a 4-bit paletted PNG with `palette`. Returns ""
// and fills `png`, or returns the reason it failed.
std::string encode_png(const Framebuffer& pixels, const std::array<Rgb, 16>& palette, std::vector<std::uint8_t>& png);

}  // namespace gfx
