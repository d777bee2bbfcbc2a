#include "platform/text_mode.h"

namespace platform {

namespace {
constexpr int control_z = 26;
}

std::string TextModeReader::read_line() {
  std::string line;
  while (!ended_) {
    const int byte = next_byte_();
    if (byte < 0 || byte == control_z) {
      ended_ = true;
      break;
    }
    if (byte == '\n') break;
    if (byte == '\r') continue;
    if (line.size() == longest_line_) {
      ended_ = true;  // an endless line: stop reading rather than grow without bound
      break;
    }
    line.push_back(static_cast<char>(byte));
  }
  return line;
}

}  // namespace platform
