// Small pieces of the shape source notation that the compiler and the dumper
// share: byte strings in directives, numbers, and the character a code names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tools/layout.h"

namespace tools {

// The bytes as a double-quoted string: printable ASCII as it is, '\' and '"'
// escaped by a backslash, every other byte as \xHH.
std::string quoted(std::span<const std::uint8_t> bytes);

// The bytes of one double-quoted string that makes up the whole of `text`
// (blanks around it allowed); the reason when it is not one.
struct Unquoted {
  Bytes bytes;
  std::string failure;  // empty on success
};
Unquoted unquoted(std::string_view text);

// A number as the tools' command lines take it: decimal, or hexadecimal after 0x.
std::optional<unsigned long> parse_option_number(std::string_view text);

// The character a code stands for, in UTF-8, for a comment beside its shape:
// ASCII and, in shapes fonts, code page 850 (the program's console), in
// unifonts the Unicode code point, in bigfonts ASCII only. Empty when the
// code is not a visible character.
std::string character_comment(FontKind kind, unsigned code);

// True for UTF-8 text of one character that shows: no control, blank or
// private-use character.
bool is_visible_character(std::string_view utf8);

}  // namespace tools
