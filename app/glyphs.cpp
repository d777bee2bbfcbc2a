// The font behind a small interface, so the command line and the specimen
// sheet need not know how the loader keeps it.
#include "app/glyphs.h"

#include <cstddef>

#include "platform/x87.h"
#include "render/render.h"

namespace app {
namespace {

constexpr std::uint8_t text_colour = 15;  // the marker is red, the text white

std::string without_line_feed(std::string message) {
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// The font description is the first definition, right after the index: its
// name up to a NUL, then above, below and mode (the loader has checked that
// the name's NUL and above lie inside it).
constexpr std::size_t header_bytes = 30;
constexpr std::size_t index_entry_bytes = 4;
constexpr std::size_t first_length_offset = 32;

std::optional<int> byte_at(const font::FontImage& image, std::size_t position, std::size_t end) {
  if (position >= end || position >= image.size()) return std::nullopt;
  return image[position];
}

// Restores the fault handler and stops the line log however the drawing ends.
class GlyphCapture {
 public:
  explicit GlyphCapture(std::vector<gfx::DrawnLine>& lines) {
    platform::set_float_fault_handler(platform::throw_on_float_fault);
    gfx::set_line_log(&lines);
  }
  ~GlyphCapture() {
    gfx::set_line_log(nullptr);
    platform::set_float_fault_handler(nullptr);
  }
  GlyphCapture(const GlyphCapture&) = delete;
  GlyphCapture& operator=(const GlyphCapture&) = delete;
};

}  // namespace

std::optional<LoadedFont> load_font_quietly(const std::string& name, std::string& message) {
  LoadedFont font{font::load_font_named(name)};
  if (font.loaded.status != 0) {
    message = without_line_feed(font.loaded.message);
    return std::nullopt;
  }
  return font;
}

void install(const LoadedFont& font) {
  font::zeichen = font.loaded.image;
  font::buchst_array = font.loaded.font.table;
  font::above = font.loaded.font.above;
}

std::vector<std::uint32_t> defined_codes(const LoadedFont& font) {
  std::vector<std::uint32_t> codes;
  const font::CharTable& table = font.loaded.font.table;
  // Code 0 ends a text, so it is never drawn.
  for (std::uint32_t code = 1; code < table.size(); ++code) {
    if (table[code] != 0) codes.push_back(code);
  }
  return codes;
}

FontDescription describe(const LoadedFont& font) {
  const font::FontImage& image = font.loaded.image;
  FontDescription description;
  description.kind = "shapes";
  description.above = font.loaded.font.above;
  description.character_count = defined_codes(font).size();
  const std::size_t start = header_bytes + index_entry_bytes * static_cast<std::size_t>(font.loaded.font.shape_count);
  if (first_length_offset + 1 >= image.size()) return description;
  const std::size_t length = image[first_length_offset] | static_cast<std::size_t>(image[first_length_offset + 1]) << 8;
  const std::size_t end = start + length;
  std::size_t position = start;
  while (position < end && position < image.size() && image[position] != 0) {
    description.name += static_cast<char>(image[position]);
    ++position;
  }
  description.below = byte_at(image, position + 2, end);
  description.mode = byte_at(image, position + 3, end);
  return description;
}

GlyphDrawing draw_glyph(std::uint32_t code) {
  GlyphDrawing drawing;
  std::vector<gfx::DrawnLine> lines;
  render::reset_draw_state();
  {
    const GlyphCapture capture(lines);
    const char text[2] = {static_cast<char>(code), '\0'};
    try {
      render::draw_text(start_x, start_y, 0, text);
      if (render::last_run_report().budget_exhausted) drawing.end = GlyphDrawing::End::work_bound;
    } catch (const platform::FloatFaultError& error) {
      drawing.end = GlyphDrawing::End::fault;
      drawing.fault_name = platform::float_fault_name(error.fault);
    }
  }
  for (const gfx::DrawnLine& line : lines) {
    if (line.colour == text_colour) drawing.strokes.push_back({line.x1, line.y1, line.x2, line.y2});
  }
  const render::PenPosition pen = render::current_point();
  drawing.pen_x = pen.x;
  drawing.pen_y = pen.y;
  return drawing;
}

}  // namespace app
