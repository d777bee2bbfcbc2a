// The font the program draws with: the SHX file image, the character table and
// the font's height above the baseline, set once by load_font.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace font {

// The whole font file, byte for byte; its size is the image's length.
using FontImage = std::vector<std::uint8_t>;
// For each character code 0..254, the position of the first shape byte
// after its name in the image; 0 means the font has no shape for that code. Every other
// entry lies inside the image.
using CharTable = std::array<std::uint32_t, 255>;

extern FontImage zeichen;
extern CharTable buchst_array;
extern int above;  // 0..255: units above the baseline

// Asks for the font file name, loads it into zeichen, buchst_array and above.
// Returns 0 on success; 1 after printing one failure message on standard output.
int load_font();

// The size of the regular file of that name (symbolic links followed), or 0
// when there is none: no such file, a directory, device or FIFO, an empty
// file, a name too long for the system. When nothing has exactly that name, a
// single entry of its directory whose name matches it with ASCII letters
// compared regardless of case stands in for it. The name ends at its first
// NUL, as a C string does. Sizes beyond 2^31 - 1 are reported as 2^31 - 1.
std::int32_t fsize(const std::string& name);

// Builds the table and above from an image; the reason when the font is refused
// (printed as "FORMAT: <reason>").
struct ParsedFont {
  CharTable table{};
  int above = 0;
  int shape_count = 0;  // n of the file's header
};
struct ParseResult {
  std::optional<ParsedFont> font;
  std::string refusal;  // set when font is empty
};
ParseResult parse_font(std::span<const std::uint8_t> image);

// The largest font file that is loaded; a larger one ends with the READ message.
inline constexpr std::int64_t max_font_file_bytes = std::int64_t{16} << 20;

// The typed name with ".SHX" appended unless it already ends in that suffix,
// with a..z taken as A..Z; a name of fewer than four characters always gets it.
std::string with_shx_suffix(std::string name);

// load_font without the console: every step after the name is read.
struct LoadOutcome {
  int status = 1;       // 0 loaded, 1 refused
  std::string message;  // the one failure line, "\n" included; empty on success
  FontImage image;      // on success: the whole file
  ParsedFont font;      // on success: the table and above
};
LoadOutcome load_font_named(std::string_view typed_name);
// The steps after the size check, for the file at path found to hold
// size_bytes (1 or more): allocate, open, read whole, close, build the table.
LoadOutcome load_font_file(const std::string& path, std::int64_t size_bytes);

}  // namespace font
