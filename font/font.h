// The font the program draws with: the SHX file image, the character table and
// the font's height above the baseline, set once by load_font.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace font {

// The whole font file, byte for byte; its size is the image's length.
using FontImage = std::vector<std::uint8_t>;
// For each character code 0..254, the position of its first specification
// byte in the image; 0 means the font has no shape for that code.
using CharTable = std::array<std::uint32_t, 255>;

extern FontImage zeichen;
extern CharTable buchst_array;
extern int above;  // 0..255: units above the baseline

// Asks for the font file name, loads it into zeichen, buchst_array and above.
// Returns 0 on success; 1 after printing one failure message on standard output.
int load_font();

// The size of the regular file of that name, or 0 when there is none.
std::int32_t fsize(const std::string& name);

// Builds the table and above from an image; the reason when the font is refused
// (printed as "FORMAT: <reason>").
struct ParsedFont {
  CharTable table{};
  int above = 0;
};
struct ParseResult {
  std::optional<ParsedFont> font;
  std::string refusal;  // set when font is empty
};
ParseResult parse_font(std::span<const std::uint8_t> image);

}  // namespace font
