// The console's character set. The old console delivered each typed
// character as one byte of DOS code page 850, and the fonts of that time put
// their accented letters at those codes; a terminal of today sends UTF-8.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace platform
