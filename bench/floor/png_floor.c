/* The floor a run of shxtext is measured against: a C program that only
 * starts, reads the font files whole (one, or two for a pair) and writes a
 * 640x480 picture as a PNG,
 * with the same libpng and the same settings as the program
 * (gfx/png_encoder.cpp: 4-bit palette, zlib run-length coding, no row
 * filter). The pixels come ready-made from a file, mapped into memory so
 * that neither drawing nor copying them is counted.
 * With --durable the file is written as the program saves a picture: into a
 * temporary file beside it, flushed to disk, then renamed.
 *
 *   png_floor [--durable] FONT... PIXELS OUT.png  the floor: PIXELS holds 640*480 colour indices
 *   png_floor --pixels IN.png PIXELS           makes PIXELS from a picture the program saved
 */
#define _POSIX_C_SOURCE 200809L
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

enum { width = 640, height = 480, pixel_count = width * height };

/* The VGA palette, as the program saves it. */
static const png_color palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

static int fail(const char* what, const char* path) {
  fprintf(stderr, "png_floor: %s: %s\n", what, path);
  return 1;
}

/* The whole file in a new buffer; its size in *size. NULL when it cannot be read. */
static unsigned char* read_whole(const char* path, long* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  unsigned char* bytes = NULL;
  if (fseek(file, 0, SEEK_END) == 0 && (*size = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0) {
    bytes = malloc(*size > 0 ? (size_t)*size : 1);
    if (bytes != NULL && fread(bytes, 1, (size_t)*size, file) != (size_t)*size) {
      free(bytes);
      bytes = NULL;
    }
  }
  fclose(file);
  return bytes;
}

/* The file's bytes mapped read-only; NULL unless it holds exactly pixel_count bytes. */
static const unsigned char* map_pixels(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return NULL;
  const off_t size = lseek(descriptor, 0, SEEK_END);
  void* mapped = size == pixel_count ? mmap(NULL, pixel_count, PROT_READ, MAP_PRIVATE, descriptor, 0) : MAP_FAILED;
  close(descriptor);
  return mapped == MAP_FAILED ? NULL : mapped;
}

static int write_png(const unsigned char* pixels, FILE* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png == NULL ? NULL : png_create_info_struct(png);
  if (info == NULL) return 0;
  static png_byte row[width / 2];
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const unsigned char* source = pixels + y * width;
    for (int i = 0; i < width / 2; ++i) row[i] = (png_byte)(((source[2 * i] & 0x0F) << 4) | (source[2 * i + 1] & 0x0F));
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

/* The colour indices of a 640x480 paletted PNG, one byte each. */
static int read_png_indices(FILE* in, unsigned char* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png == NULL ? NULL : png_create_info_struct(png);
  if (info == NULL) return 0;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, NULL);
    return 0;
  }
  png_init_io(png, in);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != width || png_get_image_height(png, info) != height ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
    png_destroy_read_struct(&png, &info, NULL);
    return 0;
  }
  png_set_packing(png);
  png_read_update_info(png, info);
  for (int y = 0; y < height; ++y) png_read_row(png, pixels + y * width, NULL);
  png_read_end(png, NULL);
  png_destroy_read_struct(&png, &info, NULL);
  return 1;
}

static int make_pixels(const char* picture_path, const char* pixels_path) {
  static unsigned char pixels[pixel_count];
  FILE* in = fopen(picture_path, "rb");
  if (in == NULL) return fail("cannot open", picture_path);
  const int decoded = read_png_indices(in, pixels);
  fclose(in);
  if (!decoded) return fail("not a 640x480 paletted PNG", picture_path);
  FILE* out = fopen(pixels_path, "wb");
  if (out == NULL) return fail("cannot create", pixels_path);
  const int written = fwrite(pixels, 1, pixel_count, out) == (size_t)pixel_count;
  if (fclose(out) != 0 || !written) return fail("cannot write", pixels_path);
  return 0;
}

static int write_plainly(const unsigned char* pixels, const char* path) {
  FILE* out = fopen(path, "wb");
  if (out == NULL) return fail("cannot create", path);
  const int encoded = write_png(pixels, out);
  if (fclose(out) != 0 || !encoded) return fail("cannot write", path);
  return 0;
}

static int write_durably(const unsigned char* pixels, const char* path) {
  char temporary[4096];
  if (snprintf(temporary, sizeof temporary, "%s.tmp-XXXXXX", path) >= (int)sizeof temporary) {
    return fail("too long", path);
  }
  const int descriptor = mkstemp(temporary);
  FILE* out = descriptor < 0 ? NULL : fdopen(descriptor, "wb");
  if (out == NULL) return fail("cannot create", temporary);
  const int written = write_png(pixels, out) && fflush(out) == 0 && fsync(descriptor) == 0;
  if (fclose(out) != 0 || !written || rename(temporary, path) != 0) {
    unlink(temporary);
    return fail("cannot write", path);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "--pixels") == 0) return make_pixels(argv[2], argv[3]);
  const int durable = argc >= 2 && strcmp(argv[1], "--durable") == 0;
  char** fonts = argv + 1 + durable;
  const int font_count = argc - 3 - durable;
  if (font_count < 1) {
    fputs("usage: png_floor [--durable] FONT... PIXELS OUT.png | png_floor --pixels IN.png PIXELS\n", stderr);
    return 2;
  }
  unsigned char* images[8] = {NULL};
  if (font_count > (int)(sizeof images / sizeof images[0])) return fail("too many fonts", fonts[0]);
  for (int i = 0; i < font_count; ++i) {
    long font_size = 0;
    images[i] = read_whole(fonts[i], &font_size);
    if (images[i] == NULL) return fail("cannot read", fonts[i]);
  }
  const char* pixels_path = argv[argc - 2];
  const char* out_path = argv[argc - 1];
  const unsigned char* pixels = map_pixels(pixels_path);
  if (pixels == NULL) return fail("not 640*480 colour indices", pixels_path);
  const int status = durable ? write_durably(pixels, out_path) : write_plainly(pixels, out_path);
  for (int i = 0; i < font_count; ++i) free(images[i]);
  return status;
}
