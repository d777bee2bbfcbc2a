// A font (or a font and its bigfont) seen from outside the dialogue: loaded
// without a prompt, asked which codes it defines and how it describes itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "font/font.h"
#include "render/render.h"

namespace app {

struct LoadedFont {
  font::FontPair fonts;
  // The fonts as the renderer takes them; they point into `fonts`.
  render::Fonts drawing() const;
};

// The font or pair found by the name as the dialogue finds it; nullopt with
// the loader's one message (without its line feed) when it cannot be loaded.
std::optional<LoadedFont> load_font_quietly(const std::string& name, std::string& message);

// The characters the font defines, ascending; for a pair, the primary font's
// and then the bigfont's double-byte ones (its single bytes are the primary's);
// a shapes font's shape 255 among them, which the format's reading draws.
std::vector<render::TextCode> defined_codes(const LoadedFont& font);

// The font's description: its name's bytes and the numbers behind it (for a
// pair, the primary font's, with the bigfont's name added).
struct FontDescription {
  std::string name;
  std::string name_utf8;     // the name decoded (description_utf8); for a pair both names
  std::string codepage;      // a bigfont's (a pair's bigfont's) code page, as bigfont_codepage gives it
  int above = 0;
  std::optional<int> below;  // absent when the description stops after above
  std::optional<int> mode;
  std::string kind;          // "shapes", "unifont" or "bigfont", "+ bigfont" for a pair
  std::size_t character_count = 0;
};
FontDescription describe(const LoadedFont& font);
// One font's own description.
FontDescription describe_font(const font::Font& font);

// The font's description (its name's bytes) as UTF-8, decoded in the code
// page its characters are in: a bigfont's in `codepage` (as
// render::choose_codepage gives it; empty: the one the font shows, or code
// page 850 for a private scheme); a unifont's as UTF-8 when it is
// well-formed UTF-8, else Windows code page 1252; a shapes font's in code
// page 850, the old console's, whose accents the program's own fonts hold.
// A byte the code page cannot decode becomes U+FFFD.
std::string description_utf8(const font::Font& font, const std::string& codepage = {});
// The same rule for a description's name bytes of a font of that kind.
std::string description_name_as_utf8(std::string_view name, font::FontKind kind, const std::string& codepage);

// The program's start point, where the screen's text begins.
inline constexpr int start_x = 50;
inline constexpr int start_y = 50;

}  // namespace app
