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

// Two pixels per byte, the left one in the high nibble, as PNG packs them; an
// odd width leaves the last low nibble 0.
void pack_row(const std::uint8_t* source, int width, png_byte* row) {
  for (int x = 0; x + 1 < width; x += 2) {
    row[x / 2] = static_cast<png_byte>(((source[x] & 0x0F) << 4) | (source[x + 1] & 0x0F));
  }
  if (width % 2 != 0) row[width / 2] = static_cast<png_byte>((source[width - 1] & 0x0F) << 4);
}

// The rows of colour indices to encode, and the zlib level to spend on them.
struct IndexedImage {
  const std::uint8_t* pixels;
  int width;
  int height;
  int compression_level;
};

// The picture is mostly black with thin strokes: the strongest zlib level
// costs a few milliseconds here and gives a file of a few kilobytes.
constexpr int screen_compression_level = 9;
// Canvases are larger and fuller (a specimen sheet of 222 glyphs is 1056 x
// 1203 pixels): there level 9 took 76 ms for 27.8 KB, level 6 12 ms for
// 32.6 KB, level 1 6 ms for 53.5 KB (optimised build); 6 is the default of zlib.
constexpr int canvas_compression_level = 6;

std::size_t row_bytes_of(int width) { return (static_cast<std::size_t>(width) * bits_per_pixel + 7) / 8; }

// Everything between setjmp and the end of libpng's use lives in this function,
// which holds only plain locals, so the error jump is well defined.
bool encode(png_structp png, png_infop info, const IndexedImage& image, const std::array<Rgb, 16>& palette,
            png_byte* row) {
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height),
               bits_per_pixel, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = png_color{palette[i].red, palette[i].green, palette[i].blue};
  png_set_PLTE(png, info, colours, 16);
  // Row filters predict byte values from their neighbours, which says nothing
  // for packed palette indices; the PNG recommendation for paletted images is
  // no filter, and it also spares the encoder trying five per row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, image.compression_level);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    pack_row(image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width), image.width, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

std::string encode_indexed(const IndexedImage& image, const std::array<Rgb, 16>& palette,
                           std::vector<std::uint8_t>& png) {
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
  const bool encoded = encode(writer, info, image, palette, row.data());
  png_destroy_write_struct(&writer, &info);
  if (!encoded) return context.error;
  return "";
}

}  // namespace

std::string encode_png(const Framebuffer& pixels, const std::array<Rgb, 16>& palette, std::vector<std::uint8_t>& png) {
  return encode_indexed({pixels.data(), screen_width, screen_height, screen_compression_level}, palette, png);
}

std::string encode_canvas_png(const Canvas& canvas, std::vector<std::uint8_t>& png) {
  if (canvas.width < 1 || canvas.height < 1 ||
      canvas.pixels.size() != static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height)) {
    return "PNG encoding failed: no pixels";
  }
  return encode_indexed({canvas.pixels.data(), canvas.width, canvas.height, canvas_compression_level}, vga_palette,
                        png);
}

std::string encode_screen_png(std::vector<std::uint8_t>& png) { return encode_png(framebuffer(), vga_palette, png); }

}  // namespace gfx
