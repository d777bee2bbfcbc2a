// Inside geometry/ only: a text read into what the layout does with it, the
// CAD control codes taken apart. No font is consulted here but through the
// symbols the caller chose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"

namespace geometry::text {

// What %%d, %%p or %%c draws: a character of the text (converted like the
// others), or a code of the primary font as it stands.
struct Symbol {
  char32_t character = 0;
  bool as_code = false;
  std::uint32_t code = 0;  // when as_code
};

struct Symbols {
  Symbol degree{U'\u00B0'};
  Symbol plus_minus{U'\u00B1'};
  Symbol diameter{U'\u2205'};
};

enum class ItemKind : std::uint8_t {
  character,        // characters[index], to be converted into the fonts' codes
  code,             // `code` of the primary font, standing for `character`
  toggle_underline,
  toggle_overline,
  line_end,         // a newline: the next line starts
};

struct Item {
  ItemKind kind = ItemKind::character;
  char32_t character = 0;
  std::uint32_t index = 0;  // character: its position in Items::characters
  std::uint32_t code = 0;   // code
};

struct Items {
  std::vector<Item> items;
  std::u32string characters;  // the characters to convert, in order
};

// The text's items. A newline ends a line (a carriage return before it is
// dropped). With control codes read: %%d %%p %%c the symbols, %%% a percent
// sign, %%n, %%nn or %%nnn (decimal, 1 to 255) that code of the primary
// font, %%u and %%o toggles (letters in either case); any other %% stays as
// written, both percent signs drawn.
Items read_items(std::u32string_view text, bool control_codes, const Symbols& symbols);

}  // namespace geometry::text
