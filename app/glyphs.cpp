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

// Where the font description's definition lies: in a shapes font the first
// definition, right after the index; in a unifont right after its header; in
// a bigfont the definition of the first index slot with code 0. The loader has
// checked that its name's NUL and above lie inside it.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

std::size_t le16_at(const font::FontImage& image, std::size_t position) {
  if (position + 1 >= image.size()) return 0;
  return image[position] | static_cast<std::size_t>(image[position + 1]) << 8;
}

std::size_t le32_at(const font::FontImage& image, std::size_t position) {
  return le16_at(image, position) | le16_at(image, position + 2) << 16;
}

Span description_span(const font::Font& font) {
  const font::FontImage& image = font.image;
  switch (font.index.kind) {
    case font::FontKind::shapes: {
      const std::size_t start = 30 + 4 * static_cast<std::size_t>(font.index.shape_count);
      return {start, start + le16_at(image, 32)};
    }
    case font::FontKind::unifont: return {31, 31 + le16_at(image, 29)};
    case font::FontKind::bigfont: {
      const std::size_t slots = le16_at(image, 27);
      const std::size_t first_slot = 31 + 4 * le16_at(image, 29);
      for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::size_t entry = first_slot + 8 * slot;
        const std::size_t length = le16_at(image, entry + 2);
        if (entry + 8 > image.size()) break;
        if (le16_at(image, entry) == 0 && length != 0) return {le32_at(image, entry + 4), le32_at(image, entry + 4) + length};
      }
      return {};
    }
  }
  return {};
}

std::optional<int> byte_at(const font::FontImage& image, std::size_t position, std::size_t end) {
  if (position >= end || position >= image.size()) return std::nullopt;
  return image[position];
}

const char* kind_name(font::FontKind kind) {
  switch (kind) {
    case font::FontKind::shapes: return "shapes";
    case font::FontKind::unifont: return "unifont";
    case font::FontKind::bigfont: return "bigfont";
  }
  return "shapes";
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
  font::LoadOutcome loaded = font::load_font_named(name);
  if (loaded.status != 0) {
    message = without_line_feed(loaded.message);
    return std::nullopt;
  }
  return LoadedFont{font::Font{std::move(loaded.image), std::move(loaded.font)}};
}

void install(const LoadedFont& font) {
  font::zeichen = font.font.image;
  font::buchst_array = font.font.index.table;
  font::above = font.font.index.above;
}

std::vector<std::uint32_t> defined_codes(const LoadedFont& font) {
  std::vector<std::uint32_t> codes;
  // Code 0 ends a text (and names a description), so it is never drawn.
  if (font.font.index.kind == font::FontKind::shapes) {
    const font::CharTable& table = font.font.index.table;
    for (std::uint32_t code = 1; code < table.size(); ++code) {
      if (table[code] != 0) codes.push_back(code);
    }
    return codes;
  }
  for (const font::Glyph& glyph : font.font.index.glyphs) {
    if (glyph.code != 0 && (codes.empty() || codes.back() != glyph.code)) codes.push_back(glyph.code);
  }
  return codes;
}

FontDescription describe(const LoadedFont& font) {
  const font::FontImage& image = font.font.image;
  FontDescription description;
  description.kind = kind_name(font.font.index.kind);
  description.above = font.font.index.above;
  description.character_count = defined_codes(font).size();
  const Span span = description_span(font.font);
  const std::size_t end = span.end;
  std::size_t position = span.start;
  while (position < end && position < image.size() && image[position] != 0) {
    description.name += static_cast<char>(image[position]);
    ++position;
  }
  description.below = byte_at(image, position + 2, end);
  description.mode = byte_at(image, position + 3, end);
  return description;
}

GlyphDrawing draw_glyph(const LoadedFont& font, std::uint32_t code) {
  GlyphDrawing drawing;
  std::vector<gfx::DrawnLine> lines;
  render::reset_draw_state();
  {
    const GlyphCapture capture(lines);
    // A bigfont draws all its codes, single bytes too; the other kinds have no bigfont.
    const bool bigfont = font.font.index.kind == font::FontKind::bigfont;
    const render::Fonts fonts{&font.font, bigfont ? &font.font : nullptr};
    const render::TextCode text[1] = {{code, bigfont}};
    try {
      render::draw_codes(fonts, start_x, start_y, 0, text);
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
