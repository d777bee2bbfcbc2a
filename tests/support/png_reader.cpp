/*
 * Decodes PNG bytes held in memory with libpng's simplified API, in two steps: the first call
 * reads the header, then the chosen pixel format fixes the buffer size and the second call fills
 * the buffer. A failure in either step gives nullopt, with libpng's message in `error`. The `at`
 * methods pack one pixel of the decoded buffer into an integer and do not check their coordinates.
 */
#include "tests/support/png_reader.h"

#include <png.h>

namespace test_support {

std::uint32_t RgbImage::at(int x, int y) const {
  // Widened before multiplying, so the index is not computed in int. In a picture 10 wide, pixel
  // (2, 1) starts at 3 * (10 + 2) = 36.
  const std::size_t i = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
  return static_cast<std::uint32_t>(rgb[i]) << 16 | static_cast<std::uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2];
}

std::optional<RgbImage> read_png_bytes(const std::string& bytes, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = image.message;
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  RgbImage decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which `at` relies on.
  if (!png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return decoded;
}

std::uint32_t RgbaImage::at(int x, int y) const {
  const std::size_t i = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
  return static_cast<std::uint32_t>(rgba[i]) << 24 | static_cast<std::uint32_t>(rgba[i + 1]) << 16 |
         static_cast<std::uint32_t>(rgba[i + 2]) << 8 | rgba[i + 3];
}

std::optional<RgbaImage> read_png_rgba(const std::string& bytes, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = image.message;
    return std::nullopt;
  }
  RgbaImage decoded;
  // Has to come before the format is overwritten, which would set the alpha flag for every
  // picture.
  decoded.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return decoded;
}

}  // namespace test_support
