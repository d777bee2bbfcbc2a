// Reading the drawing options' values: numbers in their ranges, the
// alignments by name, colours as drawing::colour_named reads them.
#include "app/drawing_options.h"

#include "app/command_line.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace app {
namespace {

// The values start at 300, above any single character, so getopt_long's result for one of these
// cannot be mistaken for a short option's letter. They run on without gaps, and is_drawing_option
// accepts height_option up to but not including after_last_option, so a new option goes before
// that last name.
enum DrawingOption {
  height_option = 300,
  width_factor_option,
  oblique_option,
  align_option,
  valign_option,
  line_spacing_option,
  text_file_option,
  no_codes_option,
  stroke_width_option,
  colour_option,
  background_option,
  as_screen_option,
  after_last_option,
};

// The null flag pointers make getopt_long return the fourth field. Both spellings of colour share
// one value, so the switch handles them once. The array has no all-zero entry at its end, which
// getopt_long needs, so a caller has to add one to its own list.
const option long_options[] = {
    {"height", required_argument, nullptr, height_option},
    {"width-factor", required_argument, nullptr, width_factor_option},
    {"oblique", required_argument, nullptr, oblique_option},
    {"align", required_argument, nullptr, align_option},
    {"valign", required_argument, nullptr, valign_option},
    {"line-spacing", required_argument, nullptr, line_spacing_option},
    {"text-file", required_argument, nullptr, text_file_option},
    {"no-codes", no_argument, nullptr, no_codes_option},
    {"stroke-width", required_argument, nullptr, stroke_width_option},
    {"color", required_argument, nullptr, colour_option},
    {"colour", required_argument, nullptr, colour_option},
    {"background", required_argument, nullptr, background_option},
    {"as-screen", no_argument, nullptr, as_screen_option},
};

// The first entry with the value wins, so colour_option is reported as "color" whichever spelling
// was typed.
const char* name_of(int option) {
  for (const struct option& entry : long_options) {
    if (entry.val == option) return entry.name;
  }
  return "";
}

// A finite decimal number, all of the text.
std::optional<double> number_from(const char* text) {
  if (*text == '\0') return std::nullopt;
  // strtod sets errno on a range error but does not clear it, so an older error would make a good
  // number look refused.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The end pointer must have reached the NUL, which refuses "12mm"; "1e999" sets errno; "inf" and
  // "nan" are read without an error and fail only at isfinite.
  if (*end != '\0' || errno != 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string refused(int option, const char* what, const char* value) {
  return std::string("--") + name_of(option) + " takes " + what + ", not \"" + value + "\"";
}

// Numbers in (low, high) when open, else [low, high].
std::string take_number(int option, const char* value, double low, double high, bool open, const char* what,
                        double& into) {
  const auto number = number_from(value);
  // With the open range 0 to 100, both 0 and 100 are refused; with the closed range -85 to 85,
  // both ends pass. `into` is written only after this test, so a refused value leaves the earlier
  // one in place.
  const bool inside = number && (open ? *number > low && *number < high : *number >= low && *number <= high);
  if (!inside) return refused(option, what, value);
  into = *number;
  return "";
}

}  // namespace

// The default height of 42 gives a pen 3.5 wide.
double stroke_width_for(double height) { return height / 12; }

std::span<const option> drawing_long_options() { return long_options; }

bool is_drawing_option(int option) { return option >= height_option && option < after_last_option; }

std::string take_drawing_option(int option, const char* value, DrawingOptions& options) {
  // The name is noted before the value is checked, so a refused option is listed too.
  // settle_drawing_options needs this list because a value equal to its default, such as --height
  // 42, would not show that the option was given.
  options.given.push_back(std::string("--") + name_of(option));
  constexpr double huge = 1e6;
  switch (option) {
    case height_option:
      return take_number(option, value, 0, huge, true, "a height above 0 and below 1000000 (drawing units)",
                         options.height);
    case width_factor_option:
      return take_number(option, value, 0, 100, true, "a factor above 0 and below 100", options.width_factor);
    case oblique_option:
      return take_number(option, value, -85, 85, false, "degrees from -85 to 85", options.oblique_degrees);
    case line_spacing_option:
      return take_number(option, value, 0, 100, true, "a factor above 0 and below 100", options.line_spacing);
    // The number goes through a local because take_number fills a plain double. On refusal the
    // optional is left alone, so an empty one still means the width derived from the height.
    case stroke_width_option: {
      double width = 0;
      std::string reason = take_number(option, value, 0, huge, true, "a width above 0 and below 1000000 (drawing units)", width);
      if (reason.empty()) options.stroke_width = width;
      return reason;
    }
    case align_option: {
      const std::string name = value;
      if (name == "left") options.halign = geometry::HAlign::left;
      else if (name == "center" || name == "centre") options.halign = geometry::HAlign::center;
      else if (name == "right") options.halign = geometry::HAlign::right;
      else return refused(option, "left, center or right", value);
      return "";
    }
    case valign_option: {
      const std::string name = value;
      if (name == "baseline") options.valign = geometry::VAlign::baseline;
      else if (name == "bottom") options.valign = geometry::VAlign::bottom;
      else if (name == "middle") options.valign = geometry::VAlign::middle;
      else if (name == "top") options.valign = geometry::VAlign::top;
      else return refused(option, "baseline, bottom, middle or top", value);
      return "";
    }
    case text_file_option: options.text_file = value; return "";
    case no_codes_option: options.control_codes = false; return "";
    case colour_option: {
      const auto colour = drawing::colour_named(value);
      if (!colour) return refused(option, "a colour (#rrggbb, #rgb or a name such as black)", value);
      options.colour = *colour;
      return "";
    }
    // Both fields are set anew each time, so the last --background decides. "none" is accepted
    // through the flag alone, whatever colour_named makes of the word.
    case background_option: {
      options.background_none = std::string(value) == "none";
      options.background = drawing::colour_named(value);
      if (!options.background && !options.background_none) {
        return refused(option, "a colour (#rrggbb, #rgb or a name such as white) or none", value);
      }
      return "";
    }
    case as_screen_option: options.as_screen = true; return "";
  }
  return "unknown option";
}

namespace {

// The first option given that shapes the drawing (not --as-screen), or "".
std::string first_style_option(const DrawingOptions& options) {
  for (const std::string& given : options.given) {
    if (given != "--as-screen") return given;
  }
  return "";
}

}  // namespace

// Call this once all options are taken, since it compares them with each other and with the output
// and format. The first conflict found is the one returned.
std::string settle_drawing_options(CommandLine& command, bool table) {
  DrawingOptions& options = command.drawing;
  const std::string style = first_style_option(options);
  // With a table the function returns within this branch, so --fit is not turned into as_screen
  // and no output file is asked for here.
  if (table) {
    if (options.as_screen) return "--as-screen does not go with --table";
    if (!style.empty()) return style + " does not go with --table";
    if (command.format == PictureFormat::dxf) return "--table writes PNG, SVG or PDF, not DXF";
    return "";
  }
  // This comes before the checks below so that --fit meets the same conditions as --as-screen; the
  // messages then name --as-screen.
  if (command.fit) options.as_screen = true;
  if (options.as_screen && !command.output) return "--as-screen needs -o FILE";
  if (options.as_screen && !style.empty()) return style + " does not go with --as-screen";
  // For example, --height 10 without an output file gives "--height needs -o FILE (a drawing)".
  if (!command.output && !style.empty()) return style + " needs -o FILE (a drawing)";
  if (options.as_screen && command.format != PictureFormat::png && command.format != PictureFormat::svg) {
    return "--as-screen writes PNG or SVG";
  }
  return "";
}

}  // namespace app
