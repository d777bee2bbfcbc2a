// The PNG encoder, the only file that knows libpng. It encodes into memory;
// writing the file (and its errors) is left to the caller.
//
// The format: the framebuffer holds colour indices 0..15, so the picture is a
// paletted PNG whose palette is the 16 VGA colours. A reader gets back exactly
// the indices and their colours, and 4 bits per pixel is the smallest depth
// that holds 16 entries (153,600 bytes of rows before compression, against
// 921,600 for RGB).
#include "gfx/png_encoder.h"
#include "gfx/vector_picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <png.h>
#include <zlib.h>

namespace gfx {
namespace {

constexpr int bits_per_pixel = 4;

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

// The rows of colour indices to encode: the screen's framebuffer, or a canvas of any size.
struct IndexedImage {
  const std::uint8_t* pixels;
  int width;
  int height;
};

std::size_t row_bytes_of(int width) { return (static_cast<std::size_t>(width) * bits_per_pixel + 7) / 8; }

// Two pixels per byte, the left one in the high nibble, as PNG packs them; an
// odd width leaves the last low nibble 0. A plain loop over the pairs, which
// the compiler turns into vector instructions: a sixth of the instructions of
// packing eight pixels in a 64-bit word.
void pack_row(const std::uint8_t* source, int width, png_byte* row) {
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    row[i] = static_cast<png_byte>(((source[2 * i] & 0x0F) << 4) | (source[2 * i + 1] & 0x0F));
  }
  if (width % 2 != 0) row[pairs] = static_cast<png_byte>((source[width - 1] & 0x0F) << 4);
}

// Everything between setjmp and the end of libpng's use lives in this function,
// which holds only plain locals, so the error jump is well defined.
bool encode(png_structp png, png_infop info, const IndexedImage& image, const std::array<Rgb, 16>& palette,
            const PngCompression& compression, png_byte* row) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               bits_per_pixel, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
  png_set_PLTE(png, info, colours, 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, compression.filters);
  png_set_compression_level(png, compression.level);
  png_set_compression_strategy(png, compression.strategy);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    pack_row(image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width), image.width, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

std::string encode_indexed(const IndexedImage& image, const std::array<Rgb, 16>& palette,
                           std::vector<std::uint8_t>& png, const PngCompression& compression) {
  png.clear();
  EncodeContext context{&png, ""};
  std::vector<png_byte> row(row_bytes_of(image.width));
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, on_png_error, on_png_warning);
  if (writer == nullptr) return "PNG encoding failed: out of memory";
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    return "PNG encoding failed: out of memory";
  }
  png_set_write_fn(writer, &context, append_bytes, flush_nothing);
  const bool encoded = encode(writer, info, image, palette, compression, row.data());
  png_destroy_write_struct(&writer, &info);
  if (!encoded) return context.error;
  return "";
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
  return encode_indexed({pixels.data(), screen_width, screen_height}, palette, png, compression);
}

// Canvases (fitted drawings, specimen sheets) are larger and fuller: a sheet
// repeats its frames and label digits, which zlib's search finds and run-length
// coding does not. For the sheet of 222 glyphs (1056 x 1203 pixels), the whole
// sheet's time and its file (bench/app/specimen_bench.cpp, optimised build):
//   run-length 6.5 ms 76 KB, level 1 6.0 ms 54 KB, level 6 12 ms 33 KB,
//   level 9 76 ms 28 KB.
// Level 6 keeps the sheet well within its time for less than half the size.
const PngCompression canvas_compression{6, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};

std::string encode_canvas_png(const Canvas& canvas, std::vector<std::uint8_t>& png) {
  if (canvas.width < 1 || canvas.height < 1 ||
      canvas.pixels.size() != static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height)) {
    return "PNG encoding failed: no pixels";
  }
  return encode_indexed({canvas.pixels.data(), canvas.width, canvas.height}, vga_palette, png, canvas_compression);
}

std::string encode_screen_png(std::vector<std::uint8_t>& png) { return encode_png(framebuffer(), vga_palette, png); }

}  // namespace gfx
