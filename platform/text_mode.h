// The old runtime's text-mode line rules, over any source of bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace platform {

// The longest line kept, 16 MiB: far beyond anything typed or any text the
// program can use (the renderer stops long before, a file name far sooner),
// yet a bound on memory and time when the input is an endless stream without
// line ends, such as /dev/zero.
inline constexpr std::size_t longest_line_bytes = std::size_t{16} << 20;

class TextModeReader {
 public:
  // next_byte returns 0..255, or -1 at the end of the input.
  explicit TextModeReader(std::function<int()> next_byte, std::size_t longest_line = longest_line_bytes)
      : next_byte_(std::move(next_byte)), longest_line_(longest_line) {}

  // One line: carriage returns dropped, the line feed ends it and is not kept,
  // control-z (26) ends the input for good. At the end of input the characters
  // read so far form the line; with none the line is empty. Every other byte,
  // NUL and 128..255 included, is kept, and nothing is cut: a line that
  // reaches the longest length ends there as if the input ended after it.
  std::string read_line();

  // True once the end of input (or a control-z, or a line of the longest length) has been met.
  bool at_end() const { return ended_; }

 private:
  std::function<int()> next_byte_;
  std::size_t longest_line_;
  bool ended_ = false;
};

}  // namespace platform
