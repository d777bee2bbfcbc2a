// Characters of a text that its fonts draw nothing for, and the one line that
// names them, so that no character is lost without a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/render.h"

namespace app {

struct MissingCharacter {
  std::string character;  // as UTF-8
  char32_t code_point = 0;
};

// "romans has no shape for 日 (U+65E5), Ω (U+03A9), → (U+2192)": each
// character once, in the order given; a blank or control character by its
// code alone ("U+0009"); past the first 20 the rest counted ("and 7 more").
// Without the program's name and without a line feed. Empty when none is missing.
std::string missing_characters_message(std::string_view font_name, const std::vector<MissingCharacter>& missing);

// The distinct characters of `typed` (as the console delivers it, ending at
// its first NUL) for which `fonts` have no shape, in the order they first
// appear: a character whose codes (as text_codes gives them, in `codepage`
// for a bigfont text) name no shape of their font, or one that became '?'
// because the code page lacks it.
std::vector<MissingCharacter> missing_characters(const render::Fonts& fonts, std::string_view typed,
                                                 const render::CodepageChoice& codepage);

}  // namespace app
