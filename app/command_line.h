// The program's command line: with arguments, shxtext draws without the
// dialogue, for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/drawing_options.h"

namespace app {

enum class PictureFormat { png, svg, pdf, dxf };

// Character codes first..last, both included.
struct CodeRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// The largest character code a range may name (unifonts and bigfonts have 16-bit codes).
inline constexpr std::uint32_t largest_character_code = 0xFFFF;

struct CommandLine {
  enum class Mode { draw, table, info, help, version };
  Mode mode = Mode::draw;
  std::string font;                   // the name as the dialogue takes it
  std::string text;                   // the words joined by blanks, as given
  std::int16_t angle_degrees = 0;     // a whole number, kept as the angle line keeps it
  std::optional<std::string> output;  // a file, or "-" for standard output
  PictureFormat format = PictureFormat::png;
  std::optional<std::string> screen;  // "window", "image" or "terminal"
  bool fit = false;                   // the whole drawing, unclipped
  std::optional<CodeRange> range;     // --table: only these codes
  std::optional<int> page;            // --table: only this page (from 1)
  // -o without --as-screen (and --table) draws the fonts' geometry in this style.
  DrawingOptions drawing;
  // Whether the output is a drawing of the geometry rather than the screen's picture.
  bool writes_drawing() const { return output && !drawing.as_screen; }
  std::optional<std::string> codepage;  // a bigfont text's code page, as SHXTEXT_CODEPAGE
};

// The command line, or the one line that says what is wrong with it.
struct ParsedCommandLine {
  std::optional<CommandLine> command;
  std::string error;
};

// Reads the arguments after the program name: long and short options
// anywhere, "--" ends them. Nothing is printed.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);

// What --help prints.
std::string usage_text();
// The line a usage error prints: "shxtext: REASON; see shxtext --help".
std::string usage_error_line(const std::string& reason);
std::string version_text();

// Runs what the command line asks for and returns the exit status: 0 done,
// 1 the font could not be loaded, 2 bad usage (a --range with no character
// of the font too) or an output that cannot be written, 3 a floating-point
// fault, 4 a drawing cut short by the work bound, 255 no screen. Messages go to standard
// error, one line each; standard output gets only an output named "-" (and
// --help, --version).
int run_command_line(const std::vector<std::string>& arguments);

}  // namespace app
