// The old runtime's text-mode line rules, over any source of bytes.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace platform {

class TextModeReader {
 public:
  // next_byte returns 0..255, or -1 at the end of the input.
  explicit TextModeReader(std::function<int()> next_byte) : next_byte_(std::move(next_byte)) {}

  // One line: carriage returns dropped, the line feed ends it and is not kept,
  // control-z (26) ends the input for good. At the end of input the characters
  // read so far form the line; with none the line is empty. Nothing is cut.
  std::string read_line();

  // True once the end of input (or a control-z) has been met.
  bool at_end() const { return ended_; }

 private:
  std::function<int()> next_byte_;
  bool ended_ = false;
};

}  // namespace platform
