// The font tools: a compiler from shape source text to a compiled SHX font
// (shxc), a dumper that prints a compiled font back as shape source
// (shxdump), for all three kinds of SHX font (shapes, unifont, bigfont), and
// a converter into the font formats of other programs (shxconv). They live
// in the core library so that tests call them directly; the programs are
// thin wrappers around run_shxc, run_shxdump and run_shxconv.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// One error or warning of a shape source, at its 1-based line.
struct SourceError {
  int line = 0;
  std::string message;
};

struct CompileResult {
  std::vector<std::uint8_t> font;  // the compiled font; empty when errors is not
  std::vector<SourceError> errors;
  std::vector<SourceError> warnings;  // unusual but kept as written
};

// Compiles shape source text to the bytes of a compiled font. A shapes font
// gets the identification text, lowest and highest shape number, count, index,
// definitions (in ascending shape order) and the trailer "EOF"; unifonts and
// bigfonts their own layouts. Directives in the source (";@...") keep what a
// dump of a font found beyond its shapes.
CompileResult compile_shape_source(std::string_view source);

// Which shapes a dump prints: all, or those whose codes lie in one of the ranges.
struct CodeRange {
  unsigned first = 0;
  unsigned last = 0;
};
struct DumpOptions {
  std::vector<CodeRange> codes;  // empty: every shape, with the font's header
};

// What a dump found. Problems: the file is not a font the program loads, or the
// dump will not compile back to its bytes. Warnings: unusual but kept.
struct DumpReport {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};

// Prints a compiled font as shape source that compiles back to the same bytes.
std::string dump_font(std::span<const std::uint8_t> font, const DumpOptions& options, DumpReport& report);

// The two command lines, with their arguments after the program name. `in` is
// read for a file named "-", `out` takes help, version, dumps and a font
// written to "-". Return the exit status: 0 done, 1 an error (reported on
// err), 2 bad usage.
int run_shxc(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err);
int run_shxdump(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err);
// shxconv FONT -o OUT: the font or pair converted to LFF, an SVG font,
// OpenType or TrueType by OUT's ending; what was left out said on err.
int run_shxconv(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

}  // namespace tools
