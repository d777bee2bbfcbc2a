// The C library's entry points on any bytes: a font (or a pair) opened from
// memory, a text drawn in a style with and without arcs and measured. Input
// layout: 1 byte style choice, 1 byte text length t, 2 bytes bigfont length b
// (little-endian, 0: no pair), t text bytes, b bigfont bytes, the rest the
// primary font. Whatever the bytes, every call ends with 0 or -1 (and a
// message), and every point it gives is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shxtext/shxtext.h"

namespace {

bool is_finite(double value) { return std::isfinite(value); }

int check_points(void*, const double* xy, size_t count) {
  if (count < 2) std::abort();
  for (size_t i = 0; i < 2 * count; ++i) {
    if (!is_finite(xy[i])) std::abort();
  }
  return 0;
}

int check_vertices(void*, const shx_vertex* vertices, size_t count) {
  if (count < 2) std::abort();
  for (size_t i = 0; i < count; ++i) {
    if (!is_finite(vertices[i].x) || !is_finite(vertices[i].y) || !(std::fabs(vertices[i].bulge) <= 1)) std::abort();
  }
  return 0;
}

// Bits of the choice byte: alignments, a stretched and slanted style (arcs
// flattened), control codes off, and a height far from 1.
shx_style style_of(std::uint8_t choice) {
  shx_style style;
  shx_style_init(&style);
  style.halign = choice % 3;
  style.valign = (choice >> 2) % 4;
  if (choice & 0x10) style.width_factor = 0.7, style.oblique = 15, style.rotation = 33;
  if (choice & 0x20) style.control_codes = 0;
  if (choice & 0x40) style.height = 1000;
  if (choice & 0x80) style.line_spacing = 2.5;
  return style;
}

void expect_outcome(int status, const shx_error& error) {
  if (status != 0 && status != -1) std::abort();
  if (status == -1 && (error.code == SHX_OK || error.message[0] == '\0')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const shx_style style = style_of(data[0]);
  const std::size_t text_length = data[1];
  const std::size_t bigfont_length = data[2] | static_cast<std::size_t>(data[3]) << 8;
  if (size < 4 + text_length + bigfont_length) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 4), text_length);
  const std::uint8_t* bigfont = data + 4 + text_length;
  const std::uint8_t* primary = bigfont + bigfont_length;
  const std::size_t primary_length = size - 4 - text_length - bigfont_length;

  shx_error error;
  shx_font* font = shx_font_open_memory(primary, primary_length, bigfont_length ? bigfont : nullptr, bigfont_length, &error);
  if (font == nullptr) {
    if (error.code == SHX_OK || error.message[0] == '\0') std::abort();
    return 0;
  }
  shx_font_info info;
  if (shx_font_get_info(font, SHX_PART_PRIMARY, &info, &error) != 0 || !is_finite(info.height)) std::abort();
  if (shx_font_codes(font, SHX_PART_PRIMARY, nullptr, 0, &error) != static_cast<long>(info.characters)) std::abort();

  expect_outcome(shx_draw(font, text.c_str(), &style, 0, check_points, nullptr, &error), error);
  expect_outcome(shx_draw_arcs(font, text.c_str(), &style, 0, check_vertices, nullptr, &error), error);
  shx_extent extent;
  const int measured = shx_measure(font, text.c_str(), &style, &extent, &error);
  expect_outcome(measured, error);
  if (measured == 0 && !(is_finite(extent.min_x) && is_finite(extent.max_x) && is_finite(extent.min_y) && is_finite(extent.max_y) &&
                         is_finite(extent.advance))) {
    std::abort();
  }
  shx_font_close(font);
  return 0;
}
