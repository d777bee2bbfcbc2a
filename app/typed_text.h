// The text to draw, in the bytes the old console delivered.
#pragma once

#include <string>

namespace app {

// On a UTF-8 terminal the typed characters become the code page 850 bytes
// that the fonts of that time draw; otherwise the bytes stay as they are.
// The dialogue's text line and the command line's words go through it alike.
std::string text_in_console_codepage(std::string typed);

}  // namespace app
