#include "app/typed_text.h"

#include "platform/codepage.h"

namespace app {

std::string text_in_console_codepage(std::string typed) {
  // ASCII needs nothing, and asking the locale reads its files.
  if (platform::is_ascii(typed) || !platform::console_is_utf8()) return typed;
  return platform::to_cp850(typed);
}

}  // namespace app
