// The PNG encoder, the only file that knows libpng. It encodes into memory;
// writing the file (and its errors) is left to the caller.
//
// The format: the framebuffer holds colour indices 0..15, so the picture is a
// paletted PNG whose palette is the 16 VGA colours. A reader gets back exactly
// the indices and their colours, and 4 bits per pixel is the smallest depth
// that holds 16 entries (153,600 bytes of rows before compression, against
// 921,600 for RGB).
#include "gfx/png_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>
#include <zlib.h>

namespace gfx {
namespace {

constexpr int bits_per_pixel = 4;
constexpr std::size_t row_bytes = screen_width * bits_per_pixel / 8;

// libpng reports errors through a longjmp, so what a failure needs to hand
// back is kept in plain data that the jump cannot skip a destructor of.
struct EncodeContext {
  std::vector<std::uint8_t>* output;
  char error[200];
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* context = static_cast<EncodeContext*>(png_get_error_ptr(png));
  std::snprintf(context->error, sizeof context->error, "PNG encoding failed: %s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* context = static_cast<EncodeContext*>(png_get_io_ptr(png));
  try {
    context->output->insert(context->output->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");  // an exception must not cross libpng's C frames
  }
}

void flush_nothing(png_structp) {}

// Two pixels per byte, the left one in the high nibble, as PNG packs them.
void pack_row(const Framebuffer& pixels, int y, png_byte* row) {
  const std::uint8_t* source = pixels.data() + static_cast<std::size_t>(y) * screen_width;
  for (std::size_t i = 0; i < row_bytes; ++i) {
    row[i] = static_cast<png_byte>(((source[2 * i] & 0x0F) << 4) | (source[2 * i + 1] & 0x0F));
  }
}

// Everything between setjmp and the end of libpng's use lives in this function,
// which holds only plain locals, so the error jump is well defined.
bool encode(png_structp png, png_infop info, const Framebuffer& pixels, const std::array<Rgb, 16>& palette,
            const PngCompression& compression, png_byte* row) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_IHDR(png, info, screen_width, screen_height, bits_per_pixel, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
  png_set_PLTE(png, info, colours, 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, compression.filters);
  png_set_compression_level(png, compression.level);
  png_set_compression_strategy(png, compression.strategy);
  png_write_info(png, info);
  for (int y = 0; y < screen_height; ++y) {
    pack_row(pixels, y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

// Run-length coding without row filters, chosen by measurement
// (bench/gfx/png_settings_bench.cpp, an optimised build). A picture is
// mostly runs of black with thin strokes across it, which zlib's Z_RLE codes
// (a repeat of the byte just before) nearly as well as its full search, at
// the speed of level 1:
//   picture                 run-length    level 9      level 6     level 1
//   99 characters at 30°    2,428 B      2,095 B      2,425 B     3,888 B
//                           0.28 ms      9.4 ms       1.1 ms      0.29 ms
//   36 such texts, crowded  22,823 B     22,291 B     24,050 B    31,213 B
//                           1.1 ms       73 ms        8.2 ms      1.2 ms
//   empty screen            289 B        289 B        289 B       813 B
// Level 9 made the run's largest cost for a file 15 % smaller at most. Row
// filters predict a byte from its neighbours, which says nothing for packed
// palette indices: each fixed filter made every picture 10 to 150 % larger,
// and libpng's choice per row among all five 4 to 15 % larger at 1 ms more
// (the PNG recommendation for paletted images is no filter). Z_FILTERED
// differs from the default strategy by about 1 %. The level plays no part in
// run-length coding (any level but 0).
const PngCompression picture_compression{1, Z_RLE, PNG_FILTER_NONE};

std::string encode_png(const Framebuffer& pixels, const std::array<Rgb, 16>& palette, std::vector<std::uint8_t>& png,
                       const PngCompression& compression) {
  png.clear();
  EncodeContext context{&png, ""};
  std::vector<png_byte> row(row_bytes);
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning);
  if (writer == nullptr) return "PNG encoding failed: out of memory";
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    return "PNG encoding failed: out of memory";
  }
  png_set_write_fn(writer, &context, append_bytes, flush_nothing);
  const bool encoded = encode(writer, info, pixels, palette, compression, row.data());
  png_destroy_write_struct(&writer, &info);
  if (!encoded) return context.error;
  return "";
}

}  // namespace gfx
