/*
 * Turns path data into strokes in one pass: a scanner splits the text into command letters and
 * numbers, while the loop keeps the current point and the command in force. The current point
 * stays in SVG's downward y, and y is negated only in the stored vertices. M opens a stroke, L and
 * A append to the last one, and Z repeats its first point. The first thing that cannot be read
 * ends the whole reading with nullopt and a reason.
 */
#include "tests/support/svg_path.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace test_support {
namespace {

class Scanner {
 public:
  explicit Scanner(const std::string& text) : text_(text) {}
  void skip_separators() {
    while (at_ < text_.size() && (std::isspace(static_cast<unsigned char>(text_[at_])) || text_[at_] == ',')) ++at_;
  }
  bool done() {
    skip_separators();
    return at_ >= text_.size();
  }
  bool next_is_command() {
    skip_separators();
    // An e or E can belong to a number's exponent, so neither counts as a command.
    return at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_])) && text_[at_] != 'e' &&
           text_[at_] != 'E';
  }
  // Call it only after next_is_command() returned true: that call skips the separators and checks
  // the bounds.
  char command() { return text_[at_++]; }
  std::optional<double> number() {
    skip_separators();
    const char* start = text_.c_str() + at_;
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    at_ += static_cast<std::size_t>(end - start);
    return value;
  }

 private:
  // A reference, so the string must outlive the scanner.
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<std::vector<PathVertex>>> read_path(const std::string& d, std::string& error) {
  std::vector<std::vector<PathVertex>> strokes;
  Scanner in(d);
  double x = 0, y = 0;  // SVG's axes while reading
  char command = 0;
  while (!in.done()) {
    if (in.next_is_command()) command = in.command();
    const bool relative = std::islower(static_cast<unsigned char>(command));
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    if (kind == 'Z') {
      if (strokes.empty() || strokes.back().empty()) {
        error = "Z before any point";
        return std::nullopt;
      }
      const PathVertex first = strokes.back().front();
      strokes.back().push_back({first.x, first.y, 0});
      x = first.x;
      y = -first.y;
      // Z takes no operands. With no command in force, a number straight after it is an error
      // instead of one more line.
      command = 0;
      continue;
    }
    std::vector<double> operands;
    const std::size_t count = kind == 'A' ? 7 : (kind == 'M' || kind == 'L') ? 2 : 0;
    if (count == 0) {
      error = std::string("a command other than M, L, A and Z: ") + command;
      return std::nullopt;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto value = in.number();
      if (!value) {
        error = std::string("missing operands of ") + command;
        return std::nullopt;
      }
      operands.push_back(*value);
    }
    double end_x = operands[count - 2], end_y = operands[count - 1];
    if (relative) {
      end_x += x;
      end_y += y;
    }
    double bulge = 0;
    if (kind == 'A') {
      if (operands[0] != operands[1] || operands[3] != 0) {
        error = "an arc that is not a small circular arc";
        return std::nullopt;
      }
      const double chord = std::hypot(end_x - x, end_y - y);
      // A chord is 2 * r * sin(sweep / 2); min keeps rounding from pushing the ratio past 1. With
      // r = 5 and a chord of 10 the half sweep is pi / 2 and the bulge tan(pi / 4) = 1, a half
      // circle. Sweep flag 0 runs counterclockwise on the screen, hence the positive sign.
      const double half_sweep = std::asin(std::min(1.0, chord / (2 * operands[0])));
      bulge = std::tan(half_sweep / 2) * (operands[4] == 0 ? 1 : -1);
    }
    if (kind == 'M') {
      strokes.emplace_back();
      command = relative ? 'l' : 'L';  // further pairs are lines
    } else if (strokes.empty()) {
      error = "a path that does not start with M";
      return std::nullopt;
    }
    strokes.back().push_back({end_x, -end_y, bulge});
    x = end_x;
    y = end_y;
  }
  return strokes;
}

}  // namespace test_support
