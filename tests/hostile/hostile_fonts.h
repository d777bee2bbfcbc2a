// A generated set of hostile fonts: each a font file's bytes, the text and
// angle to draw with it, and what must come of it. The table test checks
// them, the corpus maker writes them out as fuzz seeds, and the benchmarks
// time the worst of them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/x87.h"
#include "tests/support/shx_builder.h"

namespace hostile {

using Bytes = shx_test::Bytes;

// ---- Building font files -------------------------------------------------------

// One index entry and its definition (name, NUL, specification bytes).
using Shape = shx_test::Shape;

// A character definition with an empty name: the NUL, then `shape_bytes`
// exactly as given (a shape meant to end carries its own final 0).
Bytes character(const Bytes& shape_bytes);
Bytes character(std::initializer_list<std::uint8_t> shape_bytes);

// The font description: a name, then above, below 0, mode 0 and the final 0.
Shape description(int above);

// The file: identification text, lowest and highest number, n, the index with
// the lengths of the given definitions, the definitions back to back.
using shx_test::build_font;

// The description with `above`, then the given character shapes in order (the
// last one ends the file, so a shape without its 0 runs into the image's end).
Bytes font_of(const std::vector<Shape>& characters, int above = 21);

// `count` copies of `bytes`, one after another.
Bytes repeated(const Bytes& bytes, std::size_t count);
Bytes joined(std::initializer_list<Bytes> parts);

// A valid font of codes 65 to 68 that uses every kind of command: vectors,
// scale, save and restore, a subshape, displacements, each arc and the skip.
Bytes every_command_font();

// The same for the other kinds: a unifont of codes 65 to 68 and 0x3042 (a
// named character), with a two-byte subshape; an extended bigfont with lead
// bytes 0x81..0x9F and 0xFD, one-byte subshapes, a save and restore split
// across a subshape, and parts drawn into boxes.
Bytes every_command_unifont();
Bytes every_command_bigfont();

// ---- The set ---------------------------------------------------------------------

enum class Outcome { refused, fault, drawn };

struct Expected {
  Outcome outcome = Outcome::drawn;
  std::string refusal;                            // refused: the loader's reason
  platform::FloatFault fault{};                   // fault: which one
  std::optional<std::size_t> lines;               // drawn: the number of lines after the marker
  std::optional<std::size_t> min_lines;           // drawn: at least this many
  std::optional<std::size_t> max_lines;           // drawn: at most this many
  std::optional<std::string> first_line;          // drawn: the first of them, as traced
  bool budget_exhausted = false;                  // the run's work budget ran out
  std::optional<int> deepest_nesting;             // most draw_text invocations active at once
};

struct HostileFont {
  std::string name;
  Bytes font;
  std::string text;
  int angle = 0;
  Expected expected;
};

std::vector<HostileFont> hostile_fonts();

// The costliest runs built so far, kept apart from the set: 99 characters,
// each drawing thousands of lines across the whole screen, or thousands of
// full circles that wrap around the 16-bit plane (the most segments per font
// byte), until the work budget ends the run.
HostileFont full_screen_lines_font();
HostileFont wrapped_circles_font();

// Input for the draw_text fuzz target: angle (2 bytes, little-endian), the
// text's length, the text, then the font file.
Bytes draw_text_fuzz_input(const HostileFont& font);

}  // namespace hostile
