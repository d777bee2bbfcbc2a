// The fixture of the end-to-end tests: a temporary directory to run the
// built shxtext in, its environment, and readers for what a run leaves
// behind (the trace and the picture).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"

namespace e2e {

// What the dialogue prints with piped input: nothing is echoed, so the
// prompts follow one another on one line.
inline constexpr std::string_view name_prompt = "Name der SHX-Datei : ";
inline constexpr std::string_view all_prompts = "Name der SHX-Datei : Text zum Ausgeben : Ausgabewinkel: ";
inline constexpr std::string_view bgi_message = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb red{0xAA, 0, 0};       // VGA colour 4
inline constexpr Rgb white{0xFF, 0xFF, 0xFF};  // VGA colour 15

// A 640x480 picture, row by row.
struct Picture {
  static constexpr int width = 640;
  static constexpr int height = 480;
  std::vector<Rgb> pixels = std::vector<Rgb>(width * height, black);
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  void set(int x, int y, Rgb colour) { pixels[static_cast<std::size_t>(y * width + x)] = colour; }
};

// Draws a horizontal or vertical line, both ends included: the strokes of
// the test fonts are all of this kind, so no line algorithm is restated here.
void draw_straight(Picture& picture, Rgb colour, int x1, int y1, int x2, int y2);

// The picture of a run with the 74-byte font at angle 0 and the text "AB":
// the red marker from (48, 50) up to (48, 8), then A's and B's white strokes.
Picture picture_of_ab_at_0();

// Empty when the pictures are equal, else how many pixels differ and where the first few are.
std::string compare_pictures(const Picture& actual, const Picture& expected);

// Decodes a PNG file into RGB; nullopt (with the reason in `error`) when it cannot.
std::optional<Picture> read_png(const std::string& path, std::string& error);

// The trace of a run at angle 0 with the 74-byte font and the text "AB".
std::vector<std::string> trace_of_ab_at_0();

class ShxtextRun : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path inside the run's directory.
  std::string path(std::string_view name) const;
  void write_file(std::string_view name, std::string_view bytes) const;

  // Runs shxtext in the directory with `input` on standard input (then
  // closed), the fixture's environment and `more` on top of it.
  Outcome run_shxtext(std::string_view input, const Environment& more = {}) const;

  // The lines of the trace file; empty when there is none.
  std::vector<std::string> trace() const;
  bool file_exists(std::string_view name) const;
  // The saved picture; a test failure when there is none or it does not decode.
  std::optional<Picture> picture() const;

  std::string directory;
  // Starts as: the image as the screen, saved as picture.png, the trace in
  // trace.txt, no display, no locale; PATH and the sanitizer options of the
  // test run passed on.
  Environment environment;
};

// The one line "picture saved to" that the image screen writes on standard error.
std::string picture_saved_note(const std::string& picture_path);

}  // namespace e2e
