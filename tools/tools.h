// The font tools: a compiler from shape source text to a compiled SHX font
// (shxc) and a dumper that prints a compiled font back as shape source
// (shxdump). Both live in the core library so that tests call them directly;
// the two programs are thin wrappers around run_shxc and run_shxdump.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// One error of a shape source, at its 1-based line.
struct SourceError {
  int line = 0;
  std::string message;
};

struct CompileResult {
  std::vector<std::uint8_t> font;  // the compiled font; empty when errors is not
  std::vector<SourceError> errors;
};

// Compiles shape source text to the bytes of a compiled font: identification
// text, lowest and highest shape number, count, index, definitions (in
// ascending shape order) and the trailer "EOF".
CompileResult compile_shape_source(std::string_view source);

// Prints a compiled font as shape source that compiles back to the same bytes
// (the trailer aside). Problems of the font, as the program's loader sees them
// and as the layout reads, go to `problems`, one line each, without a prefix.
std::string dump_font(std::span<const std::uint8_t> font, std::vector<std::string>& problems);

// The two command lines, with their arguments after the program name.
// Return the exit status: 0 done, 1 an error (reported on err), 2 bad usage.
int run_shxc(std::span<const std::string> arguments, std::ostream& err);
int run_shxdump(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace tools
