// The specimen sheet: every character of a font in a grid of cells, drawn
// from the font's own geometry, all at one scale (the font's height), each
// on its marked baseline and labelled with its code and its character, the
// font's description at the top. Labels are strokes of the project's own font.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/glyphs.h"
#include "drawing/drawing.h"
#include "geometry/geometry.h"

namespace app {

// Where the project's label font lies: beside an installed program
// (PREFIX/share/shxtext/fonts), in the install location the build was made
// for, or in the source tree the build compiled it into. nullopt when in none.
std::optional<std::string> find_label_font();

// The glyphs of a font's codes 1..255, read once, to write labels with.
class LabelFont {
 public:
  static LabelFont capture(const LoadedFont& font);

  // A layer of `text`, its capitals (the font's height) `height` high,
  // starting at `x` on the baseline `baseline_y` (drawing units, y upward).
  drawing::Layer layer(std::string id, drawing::Colour colour, const std::string& text, double height, double x,
                       double baseline_y) const;
  // The advance of `text` at that height.
  double width(const std::string& text, double height) const;
  const drawing::StrokeFont& strokes() const { return *font_; }

 private:
  std::shared_ptr<const drawing::StrokeFont> font_;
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

// What a sheet says of its font beside the description.
struct SheetFont {
  const LoadedFont* font = nullptr;
  FontDescription description;
  geometry::FontHeight height;  // of the primary font
  std::string codepage;         // a bigfont's, "" for none
};
// `codepage`: the one a bigfont's text is read in (render::choose_codepage).
SheetFont sheet_font(const LoadedFont& font, const std::string& codepage);

// A page of the sheet. Its title is the font's description decoded
// (FontDescription::name_utf8), each character drawn by the label font where
// code page 850 has it (as the bytes of a shapes font's name always are),
// else by the font itself where it has the character (a bigfont's own name),
// else as '?'. Each cell's frame is the layer "cell-XX" (XX the
// code in hex, "big-XXXX" for a pair's bigfont characters), titled with the
// code and its character, or, in red, with why the glyph is marked (it is
// missing, damaged or ended by the work bound); its glyph is "glyph-XX", in
// font units scaled by height_in_cell / the font's height and moved to the
// cell's origin, whose baseline is marked in the layer "baselines".
drawing::Page specimen_page(const SheetFont& font, const SheetPage& page, const LabelFont& labels);

// The height the font's height becomes in a cell.
inline constexpr double height_in_cell = 28;

// "41" for codes up to FF, "4E9C" above.
std::string code_in_hex(std::uint32_t code);

}  // namespace app
