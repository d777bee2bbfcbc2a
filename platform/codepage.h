// The console's character set. The old console delivered each typed
// character as one byte of DOS code page 850, and the fonts of that time put
// their accented letters at those codes; a terminal of today sends UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text as code page 850 bytes: each UTF-8 character that code page 850
// has becomes its one byte (ü -> 0x81, ß -> 0xE1), ASCII stays as it is, a
// character the code page lacks becomes '?', and bytes that are not
// well-formed UTF-8 pass unchanged, so text that already is code page 850
// still comes through. Uses the C library's iconv ("CP850"); where iconv has
// no such code page the text is returned unchanged.
std::string to_cp850(std::string_view utf8);

// True when every byte is below 0x80: such a text reads the same in UTF-8
// and in code page 850.
bool is_ascii(std::string_view text);

// True when the user's locale (LC_ALL, LC_CTYPE, LANG, as setlocale reads
// them) has UTF-8 as its character set. A locale that names UTF-8 but is not
// installed counts too: the terminal sends UTF-8 all the same. The program's
// own locale is put back as it was, so case folding, number formatting and
// messages stay those of the "C" locale.
bool console_is_utf8();

// The typed text as Unicode code points, decoded from the user's locale: in a
// UTF-8 locale as UTF-8 (a byte that is not part of well-formed UTF-8 stands
// for itself, as in Latin-1); in the C locale, or where the locale cannot be
// had, each byte is its own code point (Latin-1); in other locales from the
// locale's character set through iconv.
std::u32string console_code_points(std::string_view typed);

// The typed text cut into its characters, each with the code point
// console_code_points reads for it: in a UTF-8 locale each well-formed UTF-8
// sequence (a stray byte alone, standing for itself), elsewhere each byte
// (decoded from the locale's character set on its own). The bytes are views
// into `typed`. An ASCII text asks nothing of the locale.
struct ConsoleCharacter {
  std::string_view bytes;
  char32_t code_point = 0;
};
std::vector<ConsoleCharacter> console_characters(std::string_view typed);

// UTF-8 text as code points, whatever the locale; a byte that is not part of
// well-formed UTF-8 stands for itself (as in Latin-1).
std::u32string utf8_code_points(std::string_view text);

// One code point as UTF-8.
std::string utf8_of(char32_t code_point);

// A UTF-8 text as Unicode code points, asking nothing of the locale: each
// byte that is not part of a well-formed sequence becomes U+FFFD, the
// replacement character.
std::u32string utf8_code_points_replacing(std::string_view utf8);

// Each code point's bytes in the code page `codepage` (a name iconv knows),
// one entry per code point, empty where the code page lacks the character;
// one conversion serves them all. None when iconv does not know the code page.
std::optional<std::vector<std::string>> codepage_bytes_of_each(std::u32string_view text, const std::string& codepage);

// The code points in the code page `codepage` (any name iconv knows, such as
// SHIFT_JIS, CP932, GBK, BIG5, CP949): each character becomes its bytes there,
// a character the code page lacks becomes '?'. None when iconv does not know
// the code page.
std::optional<std::string> to_codepage(std::u32string_view text, const std::string& codepage);

// Whether iconv knows the code page of that name.
bool codepage_known(const std::string& codepage);

// The code point a single byte of that code page stands for, or none.
std::optional<char32_t> codepage_byte_as_code_point(std::uint8_t byte, const std::string& codepage);

// Each entry (the bytes of one character in that code page) as UTF-8, or an
// empty string where the code page holds no such character; all empty when
// iconv does not know the code page. One conversion serves them all.
std::vector<std::string> codepage_characters_as_utf8(const std::vector<std::string>& characters,
                                                     const std::string& codepage);

// A text in that code page as UTF-8: each character decoded, a byte that
// starts no character of the code page as U+FFFD; ASCII as it is when iconv
// does not know the code page.
std::string codepage_text_as_utf8(std::string_view bytes, const std::string& codepage);

// True when the bytes are well-formed UTF-8 throughout.
bool is_utf8(std::string_view text);

}  // namespace platform
