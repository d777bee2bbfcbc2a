// Reading a tool's input whole, bounded like the program's loader.
#pragma once

#include <iosfwd>
#include <string>

namespace tools {

struct Input {
  std::string bytes;
  std::string failure;  // the reason, when the input could not be read whole
};

// The file at `path`, or `in` for "-". A directory, a device that cannot be
// read or a missing file give the system's reason; an input larger than
// `largest` bytes (a device such as /dev/zero never ends) is refused after
// reading one byte more than that, and `what` names it ("font", "source").
Input read_input(const std::string& path, std::istream& in, std::size_t largest, const std::string& what);

}  // namespace tools
