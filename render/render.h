// The text renderer: turns a text into strokes of its fonts (the loaded font,
// or fonts of any kind passed as values), scaled to 42 pixels above the
// baseline and rotated about the start point; and the rules that turn a typed
// text into the fonts' character codes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/font.h"

namespace render {

// Draws `text` (NUL-terminated bytes) in the font load_font set up (its
// globals), from (x, y), turned `angle_degrees` clockwise on the screen. Each
// byte is a character code. The first call of a run draws the start marker.
void draw_text(std::int16_t x, std::int16_t y, std::int16_t angle_degrees, const char* text);

// The fonts one text is drawn from. The primary font draws every code that is
// not a double-byte code; the bigfont, when there is one, draws the
// double-byte codes. Neither is copied: both must outlive the call.
struct Fonts {
  const font::Font* primary = nullptr;  // required
  const font::Font* bigfont = nullptr;
};

// One character of a text: its code in its font, and which font draws it.
struct TextCode {
  std::uint32_t code = 0;
  bool from_bigfont = false;
};

// How the shape bytes of a shapes font are read.
//   old:    as the old program read them: each character starts with the pen
//           up; a subshape is drawn like a text of its own (the scale reset,
//           its own pen and save slot); every move truncated to a pixel.
//   format: as the file format means them, from the font's own geometry
//           (geometry::glyph): each character and each subshape starts with
//           the pen down; a subshape runs as if its bytes stood in the caller
//           (its scale and saved positions, and it leaves them changed).
// Unifonts and bigfonts are always read the format's way.
enum class Reading { old, format };

// Draws `codes` from (x, y) like draw_text, each from its font and each font
// scaled by its own height to 42 pixels (geometry::font_height: a bigfont of
// height 0 by its measured height); the start marker of a run's first call
// has the primary font's height. Characters of the old reading go through the
// old interpreter, with its bounds and faults. The others are drawn from their
// geometry: turned with the old angle's cosine and sine about (x, y), each
// chord's ends rounded to the nearest pixel as it is drawn (arcs flattened to
// a quarter pixel), the pen kept exact from one such character to the next;
// the run's work budget bounds them too (one unit per command, list item,
// move and chord drawn). Both kinds share the current point: an old-reading
// character starts at the pixel nearest to where the last one ended.
void draw_codes(const Fonts& fonts, std::int16_t x, std::int16_t y, std::int16_t angle_degrees,
                std::span<const TextCode> codes, Reading shapes_reading = Reading::old);

// The code page a bigfont's text is read in, and why it was chosen.
struct CodepageChoice {
  std::string name;    // any name iconv knows; empty for a private scheme (the bytes as typed)
  std::string reason;  // one phrase, as --info tells it
  bool setting_refused = false;  // the setting named a code page iconv does not know
};

// The code page a bigfont's lead-byte ranges and codes show, decided by the
// whole font:
//   - "SHIFT_JIS": two ranges from 0x81 and 0xE0, or one from 0x80/0x81 to
//     0x9E/0x9F; "CP932" when a range holds the vendor lead bytes 0xFA..0xFC;
//   - from 0xA1: "EUC-KR" up to at most 0xC8, "GB2312" beyond;
//   - from 0x80/0x81: "BIG5" or "GBK", whichever decodes more of the font's
//     double-byte codes to assigned characters; on a tie, GBK when a trail
//     byte lies in 0x80..0xA0 (which Big5 never has), else BIG5;
//   - empty for a private scheme (single lead bytes) and anything else.
// One pass of iconv over the codes for each of the two candidates.
CodepageChoice bigfont_codepage_choice(const font::ParsedFont& bigfont);
// Its name alone.
std::string bigfont_codepage(const font::ParsedFont& bigfont);

// The code page the bigfont of `fonts` (or the primary font when it is itself
// a bigfont) is read in: `setting` (SHXTEXT_CODEPAGE, or the command line's
// --codepage, named by `setting_origin`) when set and known to iconv, else
// the font's own (bigfont_codepage_choice), with setting_refused when the
// setting named a code page iconv does not know. Empty without a bigfont.
CodepageChoice choose_codepage(const Fonts& fonts, std::string_view setting, std::string_view setting_origin);

// SHXTEXT_CODEPAGE, or empty when unset.
std::string codepage_setting_from_environment();
// choose_codepage with SHXTEXT_CODEPAGE; a name iconv does not know is said
// on standard error, and the font's own code page is used.
CodepageChoice codepage_from_environment(const Fonts& fonts);

// The codes a typed text stands for in these fonts. The text ends at its
// first NUL, as the old C string did.
//   - A shapes font alone: as the old program had them: each byte is a code,
//     and on a UTF-8 console the typed characters become code page 850 bytes.
//   - A unifont alone: each character's Unicode code point
//     (platform::console_code_points).
//   - With a bigfont (fonts.bigfont, or the primary font itself a bigfont):
//     the text turned into the code page `codepage` names, '?' for a
//     character the code page lacks; for a font with a private escape-byte
//     scheme (no name), the bytes as typed. A byte in a lead-byte range and
//     the byte after it form one double-byte code, drawn from the bigfont;
//     every other byte is a single code, drawn from the primary font by its
//     kind's rule above (as the code page's character for a unifont), or from
//     the bigfont when it is alone.
std::vector<TextCode> text_codes(const Fonts& fonts, std::string_view typed, const CodepageChoice& codepage);
// The same in the code page codepage_from_environment gives.
std::vector<TextCode> text_codes(const Fonts& fonts, std::string_view typed);

// One code of a Unicode text, and the character of the text it stands for.
struct CharacterCode {
  std::size_t character = 0;  // the index of the character in the text
  TextCode code;
};

// The codes a Unicode text stands for in these fonts, asking neither the
// locale nor the environment:
//   - a unifont alone: each character's code point;
//   - a shapes font alone: each character's byte in `codepage` (an iconv
//     name), code page 850 when it is empty;
//   - with a bigfont: each character's bytes in `codepage`, else in the one
//     bigfont_codepage shows, split at the lead bytes as text_codes splits
//     them. For a private escape-byte scheme (no code page), characters below
//     U+0100 stand for their bytes, a lead byte and the character after it
//     forming one double-byte code; other characters go to the primary font
//     by its kind's rule.
// A character the code page lacks gives no code; a double-byte code belongs
// to its first byte's character. Codes come in the text's order.
std::vector<CharacterCode> unicode_text_codes(const Fonts& fonts, std::u32string_view text,
                                              const std::string& codepage = {});

// A text's bytes as codes, converted in no way: each byte a code, and in a
// bigfont a lead byte and the byte after it one double-byte code (drawn from
// the bigfont). For tests and fuzzing, which must not depend on the locale.
std::vector<TextCode> byte_codes(const font::ParsedFont& font, std::string_view bytes);

// The reading of shapes fonts that SHXTEXT_READING asks for: "format", or
// the old program's when unset, empty, "old" or anything else.
Reading shapes_reading_from_environment();

// For tests and fuzzing: the renderer's program-wide state as at program start.
void reset_draw_state();

// The bounds that keep one run finite whatever the font holds.
//
// A subshape command is ignored (its operand still consumed) while this many
// invocations of draw_text are active: a shape that draws itself, directly or
// through others, would otherwise nest without end.
inline constexpr int max_active_invocations = 16;

// Units of work one outermost call of draw_text may spend: one per command
// byte, one per pair or triple of a displacement or arc list, one per segment
// step (every straight piece of an arc is one). When they are spent, the rest
// of the run draws nothing more: mutually recursive shapes within the nesting
// bound could otherwise take exponential time. 2^20 lets every real font draw
// completely: the heaviest character of the seven real test fonts (a bold
// composed letter) spends 477 units, so 99 characters ten times as heavy still
// fit, while the worst hostile font stops after about half a million lines
// (0.3 s in an optimised build).
inline constexpr std::uint32_t work_budget = std::uint32_t{1} << 20;

// For fuzzing: a smaller budget for the runs that follow, so that a fuzzer
// spends its time on many inputs rather than on long runs of a few; back to
// work_budget at reset_draw_state.
void set_work_budget(std::uint32_t units);

// What the last outermost call of draw_text did, for tests and benchmarks.
struct RunReport {
  std::uint32_t work_spent = 0;
  bool budget_exhausted = false;
  int deepest_nesting = 0;  // most invocations active at once
};
RunReport last_run_report();

// The current pen position, unrotated (where the next character starts).
struct PenPosition {
  std::int16_t x = 0;
  std::int16_t y = 0;
};
PenPosition current_point();

}  // namespace render
