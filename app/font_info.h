// What --info tells about a font or a pair: what a user needs to know before
// drawing with it.
#pragma once

#include <string>

#include "app/glyphs.h"
#include "render/render.h"

namespace app {

// The report, one fact a line, each font of a pair in its own block: kind and
// identification text, the description decoded, height (read or measured),
// below and modes, the characters and their range, a bigfont's lead-byte
// ranges, code page (`codepage`, with why) and whether it is extended, and
// how many shapes are damaged (read from their geometry, their bytes end
// inside a command, or they reach the work bound). `name` is the font's name
// as given.
std::string font_info(const LoadedFont& font, const std::string& name, const render::CodepageChoice& codepage);

}  // namespace app
