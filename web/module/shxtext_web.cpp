// The web module's side of the C interface: drawing into a buffer that grows,
// so that JavaScript copies a whole text's strokes out in one go instead of
// being called back for every stroke; the style passed as plain numbers; and
// the characters a font's codes stand for, for a specimen's labels.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "shxtext/shxtext.h"

namespace {

// The strokes of one drawing: the number of values (2 or 3 a point) of each
// stroke, and all values one after another.
struct StrokeBuffer {
  std::vector<std::uint32_t> counts;
  std::vector<double> values;
};

int add_points(void* user, const double* xy, size_t count) {
  auto& buffer = *static_cast<StrokeBuffer*>(user);
  buffer.counts.push_back(static_cast<std::uint32_t>(2 * count));
  buffer.values.insert(buffer.values.end(), xy, xy + 2 * count);
  return 0;
}

int add_vertices(void* user, const shx_vertex* vertices, size_t count) {
  auto& buffer = *static_cast<StrokeBuffer*>(user);
  buffer.counts.push_back(static_cast<std::uint32_t>(3 * count));
  for (size_t i = 0; i < count; ++i) {
    buffer.values.push_back(vertices[i].x);
    buffer.values.push_back(vertices[i].y);
    buffer.values.push_back(vertices[i].bulge);
  }
  return 0;
}

// The one character a UTF-8 string holds, or 0 when it holds none or more.
std::uint32_t single_character(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || utf8.size() != length) return 0;
  std::uint32_t character = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) character = character << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return character;
}

shx_style style_of(double height, double width_factor, double oblique, double rotation, int halign, int valign,
                   double line_spacing, int control_codes) {
  shx_style style;
  shx_style_init(&style);
  style.height = height;
  style.width_factor = width_factor;
  style.oblique = oblique;
  style.rotation = rotation;
  style.halign = halign;
  style.valign = valign;
  style.line_spacing = line_spacing;
  style.control_codes = control_codes;
  return style;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE StrokeBuffer* shxweb_buffer_new() { return new (std::nothrow) StrokeBuffer; }
EMSCRIPTEN_KEEPALIVE void shxweb_buffer_free(StrokeBuffer* buffer) { delete buffer; }
EMSCRIPTEN_KEEPALIVE std::uint32_t shxweb_buffer_strokes(const StrokeBuffer* buffer) {
  return static_cast<std::uint32_t>(buffer->counts.size());
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* shxweb_buffer_counts(const StrokeBuffer* buffer) {
  return buffer->counts.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t shxweb_buffer_size(const StrokeBuffer* buffer) {
  return static_cast<std::uint32_t>(buffer->values.size());
}
EMSCRIPTEN_KEEPALIVE const double* shxweb_buffer_values(const StrokeBuffer* buffer) { return buffer->values.data(); }

// Draws into the buffer (emptied first): flattened points when `arcs` is 0,
// else vertices with their bulges. shx_draw's result.
EMSCRIPTEN_KEEPALIVE int shxweb_draw(const shx_font* font, const char* utf8, int arcs, double height,
                                     double width_factor, double oblique, double rotation, int halign, int valign,
                                     double line_spacing, int control_codes, double tolerance,
                                     StrokeBuffer* buffer, shx_error* error) {
  buffer->counts.clear();
  buffer->values.clear();
  const shx_style style =
      style_of(height, width_factor, oblique, rotation, halign, valign, line_spacing, control_codes);
  if (arcs != 0) return shx_draw_arcs(font, utf8, &style, tolerance, add_vertices, buffer, error);
  return shx_draw(font, utf8, &style, tolerance, add_points, buffer, error);
}

// shx_measure with the extent as eight numbers: min x, min y, max x, max y,
// empty, advance, lines, missing.
EMSCRIPTEN_KEEPALIVE int shxweb_measure(const shx_font* font, const char* utf8, double height, double width_factor,
                                        double oblique, double rotation, int halign, int valign,
                                        double line_spacing, int control_codes, double* numbers,
                                        shx_error* error) {
  const shx_style style =
      style_of(height, width_factor, oblique, rotation, halign, valign, line_spacing, control_codes);
  shx_extent extent{};
  const int result = shx_measure(font, utf8, &style, &extent, error);
  numbers[0] = extent.min_x;
  numbers[1] = extent.min_y;
  numbers[2] = extent.max_x;
  numbers[3] = extent.max_y;
  numbers[4] = extent.empty;
  numbers[5] = extent.advance;
  numbers[6] = static_cast<double>(extent.lines);
  numbers[7] = static_cast<double>(extent.missing);
  return result;
}

// The facts of one part of a font: numbers[] = kind, height, height measured,
// below, characters; strings[] = code page, description (the font's own).
EMSCRIPTEN_KEEPALIVE int shxweb_info(const shx_font* font, int part, double* numbers, const char** strings,
                                     shx_error* error) {
  shx_font_info info{};
  const int result = shx_font_get_info(font, part, &info, error);
  if (result != 0) return result;
  numbers[0] = info.kind;
  numbers[1] = info.height;
  numbers[2] = info.height_measured;
  numbers[3] = info.below;
  numbers[4] = static_cast<double>(info.characters);
  strings[0] = info.codepage;
  strings[1] = info.description;
  return 0;
}

// The Unicode characters the codes stand for in a code page ("" for
// Unicode itself: a code is its code point), 0 where the code page has none.
// A code below 256 is one byte, a larger one the two bytes lead, trail.
EMSCRIPTEN_KEEPALIVE void shxweb_code_characters(const char* codepage, const std::uint32_t* codes, size_t count,
                                                 std::uint32_t* characters) {
  const std::string page = codepage;
  if (page.empty()) {
    for (size_t i = 0; i < count; ++i) characters[i] = codes[i] <= 0x10FFFF ? codes[i] : 0;
    return;
  }
  std::vector<std::string> bytes;
  bytes.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const std::uint32_t code = codes[i];
    if (code < 256) {
      bytes.emplace_back(1, static_cast<char>(code));
    } else {
      bytes.push_back({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
    }
  }
  const std::vector<std::string> utf8 = platform::codepage_characters_as_utf8(bytes, page);
  for (size_t i = 0; i < count; ++i) {
    characters[i] = i < utf8.size() ? single_character(utf8[i]) : 0;
  }
}

}  // extern "C"
