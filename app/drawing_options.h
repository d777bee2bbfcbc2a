// The command line's options for drawings of the fonts' geometry: the text
// style, the look, and --as-screen for the old screen picture instead.
#pragma once

#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "drawing/drawing.h"
#include "geometry/geometry.h"

namespace app {

struct CommandLine;

struct DrawingOptions {
  double height = 42;  // as high as the screen draws capitals
  double width_factor = 1;
  double oblique_degrees = 0;
  geometry::HAlign halign = geometry::HAlign::left;
  geometry::VAlign valign = geometry::VAlign::baseline;
  double line_spacing = 1;
  std::optional<std::string> text_file;  // the text is this file's, "-" for standard input
  bool control_codes = true;
  std::optional<double> stroke_width;    // else stroke_width_for(height)
  drawing::Colour colour;                // black
  std::optional<drawing::Colour> background;
  bool background_none = false;          // --background none: transparent even in a PNG
  bool as_screen = false;
  std::vector<std::string> given;        // the options given, as "--height", in order
};

// The pen of a drawing when no --stroke-width is given: a twelfth of the
// text height, like a technical pen's line under lettering.
double stroke_width_for(double height);

// getopt_long's entries of these options (their values from 300 on).
std::span<const option> drawing_long_options();
bool is_drawing_option(int option);

// Applies one option; "" or the reason its value is refused.
std::string take_drawing_option(int option, const char* value, DrawingOptions& options);

// Checks the drawing options against the rest of the command line (--fit
// asks for the screen's picture, as --as-screen does); "" or what is wrong.
std::string settle_drawing_options(CommandLine& command, bool table);

}  // namespace app
