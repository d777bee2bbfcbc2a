// The fonts' own geometry: each character's strokes in font units, exact and
// with arcs kept as arcs, read as the file format means the shape bytes; and
// a text laid out in a CAD text style, in drawing units. Nothing here is
// truncated to pixels, nothing holds global state, and every function may be
// called from several threads at once (the fonts are only read).
//
// Axes: x to the right, y upward (CAD's axes), in both font and drawing units.
// The same bytes out on every processor: double precision in a fixed order,
// no fused multiply-add, and this program's own sine and cosine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/font.h"
#include "render/render.h"
#include "render/shape_commands.h"

namespace geometry {

struct Point {
  double x = 0;
  double y = 0;
};

// One vertex of a stroke. `bulge` belongs to the piece that ends here: 0 for
// a straight line, else tan(sweep / 4) of a circular arc from the previous
// vertex, positive counterclockwise (the DXF and LFF convention). No piece
// sweeps more than a half turn, so |bulge| <= 1; a full circle is two pieces.
// The first vertex's bulge is 0.
struct Vertex {
  double x = 0;
  double y = 0;
  double bulge = 0;
};

// One pen-down run: from where the pen went down (or the character began with
// it down) to where it was lifted or the character ended. At least two
// vertices; a pen-down move of length 0 gives two equal vertices (a dot).
struct Stroke {
  std::vector<Vertex> vertices;
};

struct Box {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool empty = true;  // no ink at all
};

// ---- Fonts -------------------------------------------------------------------

// The fonts one text is drawn from: the primary font (required) and a bigfont
// for double-byte codes, as render::Fonts. Neither is copied.
struct FontSet {
  const font::Font* primary = nullptr;
  const font::Font* bigfont = nullptr;
};

// The height that a font's drawings scale to the text height: its above (the
// bigfont's height byte), or, for a bigfont whose height byte is 0, the
// median top of its characters' ink, measured from its own glyphs (the lower
// middle value of their tops; 1 when none has ink above the baseline). The
// loader measures it once (font::parse_font, into ParsedFont::measured_height);
// a font built otherwise is measured on every call.
struct FontHeight {
  double units = 0;
  bool measured = false;
};
FontHeight font_height(const font::Font& font);

// The measuring itself: draws every character of the font, a few
// milliseconds for the largest, within eight times render::work_budget for
// the whole font (the characters drawn by then are measured).
double measured_height(std::span<const std::uint8_t> image, const font::ParsedFont& index);

// ---- One character -------------------------------------------------------------

// How a character's bytes ended.
enum class GlyphEnd {
  complete,    // its final 0, or the end of its definition
  missing,     // the font has no shape for the code: no strokes, no advance
  work_bound,  // the work budget ran out; the strokes so far are kept
  damaged,     // an operand ran past the end of the shape bytes
};

struct Glyph {
  std::vector<Stroke> strokes;  // font units, the character's start at (0, 0)
  Point advance;                // where the pen ended: the next character's start
  GlyphEnd end = GlyphEnd::complete;
  int deepest_nesting = 0;      // most shapes active at once, the character itself counted
};

// Character `code` of the set (from the bigfont when code.from_bigfont), read
// the format's way whatever the kind: the pen down at the start of the
// character and of every subshape; subshapes inline (the caller's scale and
// saved positions, which they may change; the caller goes on with the pen the
// subshape leaves); code 7 by kind, an extended bigfont's parts included;
// shape 255 where a shapes font defines it; a position stack four deep; the
// nesting bound and the work budget of the old interpreter. Arcs in a part
// whose box has other proportions than the cell stay circles: codes 10 and
// 11 of the radius at the scale across, codes 12 and 13 through their scaled
// end points. What the old arithmetic would fault on ends the glyph as
// damaged instead: a division of the scale by 0, a scale beyond 2^100.
Glyph glyph(const FontSet& fonts, render::TextCode code);

// The same for character `code` of one font.
Glyph glyph(const font::Font& font, std::uint32_t code);
Glyph glyph(std::span<const std::uint8_t> image, const font::ParsedFont& index, std::uint32_t code,
            render::WorkBudget& budget);

// The same, spending the work of a run that draws many characters (the old
// screen's run budget, render::WorkBudget) rather than a budget of its own
// (render::work_budget per glyph).
Glyph glyph(const font::Font& font, std::uint32_t code, render::WorkBudget& budget);

// The box of the strokes' ink, arcs included (their extreme points, not only
// their ends).
Box ink_box(std::span<const Stroke> strokes);

// The box grown to hold the point (an empty box becomes that point).
void include(Box& box, double x, double y);

// ---- Text in a style ---------------------------------------------------------------

enum class HAlign { left, center, right };
enum class VAlign { baseline, bottom, middle, top };

// A CAD text style. Height: each font's height (font_height) becomes this
// many drawing units. Width factor stretches x; oblique (degrees) slants
// right when positive; rotation is degrees counterclockwise about the
// origin, the start of the first baseline. Each line is aligned by itself:
// left, center or right of its advance (the pen after its last character);
// baseline, bottom (the primary font's below), middle (half the height) or
// top (the height). Lines are 5/3 of the height times line_spacing apart.
// control_codes reads %%d %%p %%c %%% %%nnn %%u %%o as CAD text does.
struct Style {
  double height = 1;
  double width_factor = 1;
  double oblique_degrees = 0;
  double rotation_degrees = 0;
  HAlign halign = HAlign::left;
  VAlign valign = VAlign::baseline;
  double line_spacing = 1;
  bool control_codes = true;
};

// A character of the text that the fonts lack: it advances by nothing.
struct MissingCharacter {
  char32_t character = 0;  // as written in the text (U+FFFD for bad UTF-8)
  render::TextCode code;   // the code it was looked for under; code 0 when the
                           // font's code page has no such character
};

struct Drawing {
  // Drawing units, y upward, the first baseline's start at (0, 0). Arcs keep
  // their bulges where the style keeps circles circles (width factor 1, no
  // obliquing); otherwise they are flattened within the tolerance given.
  std::vector<Stroke> strokes;
  Box extent;                                  // of the ink
  double advance = 0;                          // the longest line's advance, before rotation
  std::vector<MissingCharacter> missing;       // each character once, in order of appearance
  std::vector<render::TextCode> faulty;        // glyphs that ended damaged or at the work bound
  bool budget_exhausted = false;               // the text's own work budget ran out
};

// Lays out a UTF-8 text (a newline starts a line) in the fonts. Characters
// become the fonts' codes by the fonts' kinds: a unifont's code points; a
// shapes font's code page 850 (or `codepage`, an iconv name); a bigfont's code
// page (`codepage`, else the one the whole font shows). `tolerance` (> 0,
// drawing units) bounds the flattening of arcs that the style distorts.
Drawing draw(const FontSet& fonts, std::string_view utf8, const Style& style, double tolerance = 0.01,
             const std::string& codepage = {});

// The points of a stroke with each arc flattened so that no point of the
// chords lies farther than `tolerance` from the true arc (the ends exact).
// At most 4,096 chords an arc, whatever its radius; a tolerance that is not
// above 0 (or NaN) stands for a millionth of the arc's chord; a bulge that is
// not finite is a straight piece.
std::vector<Point> flatten(const Stroke& stroke, double tolerance);

// flatten, appending to `points`, which a caller may reuse from stroke to
// stroke. Once `points` holds `most` points or more, no further piece is
// added and the answer is false (a piece adds at most 4,096).
bool append_flattened(const Stroke& stroke, double tolerance, std::vector<Point>& points,
                      std::size_t most = static_cast<std::size_t>(-1));

// An arc piece from `from` to `to` of bulge `bulge` cut in two at its middle:
// the point there and the bulge of each half (|bulge| < 1 for any sweep up to
// a whole turn).
struct ArcHalves {
  Point middle;
  double bulge = 0;
};
ArcHalves halve_arc(Point from, Point to, double bulge);

// ---- Styles checked, fonts prepared, texts measured ---------------------------------

// Whether a style is one draw takes as it is: every number finite; height,
// width factor and line spacing from 1e-100 to 1e100; obliquing within
// 85 degrees either way (CAD's own limit); the alignments among their
// values. When it is not, `reason` (when given) says which value is wrong
// and why, in a few words. draw never fails on a style: it clamps what this
// refuses (a value that is not finite takes its default, the others the
// nearest allowed), so no coordinate is ever NaN or infinite.
bool valid_style(const Style& style, std::string* reason = nullptr);

// The style draw uses for `style`: the same where valid_style accepts it,
// clamped as above where not.
Style clamped_style(const Style& style);

// A glyph interpreted ahead, and the work it took.
struct PreparedGlyph {
  Glyph glyph;
  std::uint32_t work = 0;
};

// What laying out texts needs of a font set, found once: the heights that
// become the text height (font_height, which measures a bigfont of height 0
// from its glyphs), the primary font's below, the code page texts are
// converted into, and, when asked for, the primary font's single-byte glyphs
// interpreted ahead. A caller that draws many texts in the same fonts keeps
// this; it is only read while drawing, so threads may share it.
struct PreparedFonts {
  FontSet fonts;
  double primary_height = 1;  // font units
  double bigfont_height = 1;  // font units; the primary's without a bigfont
  double primary_below = 0;   // font units, from the primary font's description
  // `codepage` as given; else, with a bigfont, the one its lead-byte ranges
  // show (empty for a private scheme); else empty (code page 850 for a shapes
  // font, code points for a unifont).
  std::string codepage;
  // Codes 0..255 of the primary font (render::TextCode{code, false}), or none.
  std::shared_ptr<const std::vector<PreparedGlyph>> single_byte_glyphs;
};
// `interpret_single_bytes`: interpret the primary font's codes 0..255 now
// (about a microsecond each) rather than in every text that uses them.
PreparedFonts prepare_fonts(const FontSet& fonts, const std::string& codepage = {},
                            bool interpret_single_bytes = true);

// draw in fonts prepared once.
Drawing draw(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance = 0.01);

// As draw, but no stroke is kept: the same extent, advance, missing and
// faulty characters and budget flag, in less time and memory.
Drawing measure(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance = 0.01);

// As draw, but each stroke is handed to `each` as it is made (the strokes
// draw keeps, in the same order) and only lent: it is reused for the next.
// `each` returning false ends the drawing there. The result holds the rest
// (extent so far, advance, missing and faulty characters), no strokes.
using StrokeVisitor = std::function<bool(const Stroke&)>;
Drawing draw_each(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance,
                  const StrokeVisitor& each);

// Where the underline and the overline (%%u, %%o) run: this many times the
// text height above the baseline (below it when negative).
inline constexpr double underline_height = -0.2;
inline constexpr double overline_height = 1.2;

// The work a text may spend: a whole budget of the old interpreter
// (render::work_budget) and this much more per character, shared by all of
// them. Each glyph is interpreted once per text, within its own bound of
// render::work_budget; placing a glyph costs one unit per vertex. The
// heaviest character of the real test fonts spends 477 units, so a text of
// any length in a real font draws completely, while a hostile font's text
// stops after about a thousand units per character.
inline constexpr std::uint64_t work_per_character = 1024;

}  // namespace geometry
