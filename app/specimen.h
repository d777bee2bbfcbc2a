// The specimen sheet: every character of a font in a grid of cells, each
// drawn by the renderer and scaled into its cell, its code in hexadecimal
// under it, the font's description at the top. Labels are strokes of the
// project's own font.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/glyphs.h"
#include "gfx/vector_picture.h"

namespace app {

// Where the project's label font lies: beside an installed program
// (PREFIX/share/shxtext/fonts), in the install location the build was made
// for, or in the source tree the build compiled it into. nullopt when in none.
std::optional<std::string> find_label_font();

// The strokes of every character of a font, drawn once, to write labels with.
class LabelFont {
 public:
  // Draws each of the codes 1..255 of `font` once.
  static LabelFont capture(const LoadedFont& font);

  // `text` as strokes, its capitals `capital_pixels` high, starting at `x`
  // with its baseline at `baseline_y`.
  gfx::StrokeGroup text(const std::string& text, double capital_pixels, double x, double baseline_y,
                        std::uint8_t colour) const;
  // The width of `text` at that capital height.
  double width(const std::string& text, double capital_pixels) const;

 private:
  std::array<GlyphDrawing, 256> glyphs_{};
};

inline constexpr std::size_t cells_per_page = 256;

// One sheet: the codes of its cells, and which page of how many it is.
struct SheetPage {
  std::vector<render::TextCode> codes;
  int number = 1;
  int count = 1;
};

// The file that page `number` of a sheet of several pages is written to when
// the sheet is asked for as `path`: FILE.png gives FILE-001.png, FILE-002.png,
// ... (FILE-001 without an ending). The number has three digits whatever the
// page count, as many as the largest sheet needs (16-bit codes, 256 a page),
// so the names sort in page order and every run names a page alike.
std::string page_file_name(const std::string& path, int number);

// The codes split into pages of cells_per_page.
std::vector<SheetPage> sheet_pages(const std::vector<render::TextCode>& codes);

// A page of `font`. Each cell's frame has the id
// "cell-XX" and its glyph group "glyph-XX" (XX the code in hex, "big-XXXX"
// for a pair's bigfont characters), with the
// glyph's strokes in the coordinates the renderer gave them; a glyph that
// reached the work bound or a floating-point fault gets a red frame saying so.
gfx::VectorPicture specimen_page(const LoadedFont& font, const FontDescription& description, const SheetPage& page,
                                 const LabelFont& labels);

// "41" for codes up to FF, "4E9C" above.
std::string code_in_hex(std::uint32_t code);

}  // namespace app
