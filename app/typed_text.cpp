#include "app/typed_text.h"

#include "platform/codepage.h"

namespace app {

std::string text_in_console_codepage(std::string typed) {
  if (!platform::console_is_utf8()) return typed;
  return platform::to_cp850(typed);
}

}  // namespace app
