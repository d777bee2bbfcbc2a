/*
 * Gives each end-to-end test a temporary folder, runs the program there on typed input, and reads
 * back the picture and the trace it leaves. SetUp points the program's output variables into that
 * folder, so trace() and picture() find what the last run wrote. Beside the fixture stand the
 * expected picture and calls for one drawing, and a comparison that describes differing pixels in
 * words.
 */
#include "shxtext_run.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

// Both ends are painted, and a line from a point to itself paints one pixel. The check comes first
// because the loop stops only on the exact end point, which a slanted line could step past.
void draw_straight(Picture& picture, Rgb colour, int x1, int y1, int x2, int y2) {
  if (x1 != x2 && y1 != y2) throw std::invalid_argument("draw_straight draws only horizontal and vertical lines");
  const int step_x = x1 < x2 ? 1 : x1 > x2 ? -1 : 0;
  const int step_y = y1 < y2 ? 1 : y1 > y2 ? -1 : 0;
  for (int x = x1, y = y1;; x += step_x, y += step_y) {
    picture.set(x, y, colour);
    if (x == x2 && y == y2) break;
  }
}

Picture picture_of_ab_at_0() {
  Picture picture;
  draw_straight(picture, red, 48, 50, 48, 8);
  draw_straight(picture, white, 50, 48, 58, 48);
  draw_straight(picture, white, 58, 48, 58, 44);
  draw_straight(picture, white, 58, 44, 62, 44);
  return picture;
}

// The calls behind picture_of_ab_at_0, so a change to one needs the same change in the other. The
// red marker is the moveto and lineto pair, the white strokes the three line calls.
std::vector<std::string> trace_of_ab_at_0() {
  return {"registerbgidriver", "initgraph 9 2",     "setcolor 4",        "moveto 48 50",
          "lineto 48 8",       "setcolor 15",       "line 50 48 58 48",  "line 58 48 58 44",
          "line 58 44 62 44",  "closegraph"};
}

std::string compare_pictures(const Picture& actual, const Picture& expected) {
  std::ostringstream report;
  int differing = 0;
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const Rgb got = actual.at(x, y);
      const Rgb want = expected.at(x, y);
      if (got == want) continue;
      // Every differing pixel is counted, but only the first five are spelled out. An empty result
      // means the pictures are equal.
      if (++differing <= 5) {
        report << " (" << x << ", " << y << ") is " << int(got.red) << "," << int(got.green) << "," << int(got.blue)
               << " not " << int(want.red) << "," << int(want.green) << "," << int(want.blue) << ";";
      }
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " pixels differ:" + report.str();
}

std::optional<Picture> read_png(const std::string& path, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = image.message;
    return std::nullopt;
  }
  // Picture has a fixed size, and the copy at the end relies on the decoded image having exactly
  // that many pixels.
  if (image.width != Picture::width || image.height != Picture::height) {
    error = "the picture is " + std::to_string(image.width) + "x" + std::to_string(image.height);
    png_image_free(&image);
    return std::nullopt;
  }
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it: three bytes a pixel, rows without padding.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  Picture picture;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  }
  return picture;
}

std::string picture_saved_note(const std::string& picture_path) {
  return "shxtext: picture saved to " + picture_path + "\n";
}

void ShxtextRun::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "shxtext-e2e-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place. If it fails, SetUp returns here with
  // directory still empty, which TearDown checks for.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << "cannot make a temporary directory";
  directory = pattern;
  environment = {
      {"SHXTEXT_SCREEN", "image"},
      {"SHXTEXT_IMAGE", path("picture.png")},
      {"SHXTEXT_TRACE", path("trace.txt")},
  };
  for (const char* passed_on : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(passed_on)) environment[passed_on] = value;
  }
}

void ShxtextRun::TearDown() {
  if (directory.empty()) return;
  std::error_code ignored;
  // Files made unreadable by a test must not stop the clean-up.
  std::filesystem::permissions(directory, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(directory, ignored);
}

std::string ShxtextRun::path(std::string_view name) const { return directory + "/" + std::string(name); }

// Replaces a file of that name. The ASSERT leaves only this function, so a calling test runs on
// after a failed write.
void ShxtextRun::write_file(std::string_view name, std::string_view bytes) const {
  std::ofstream file(path(name), std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << "cannot write " << name;
}

// Entries in `more` win over the fixture's own, for this run only, as they go into a copy.
Outcome ShxtextRun::run_shxtext(std::string_view input, const Environment& more) const {
  Environment run_environment = environment;
  for (const auto& [name, value] : more) run_environment[name] = value;
  return run_piped({SHXTEXT_PROGRAM}, input, run_environment, directory);
}

// A trace file that does not exist gives an empty list, not a failure.
std::vector<std::string> ShxtextRun::trace() const {
  std::ifstream file(path("trace.txt"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

bool ShxtextRun::file_exists(std::string_view name) const { return std::filesystem::exists(path(name)); }

// An unreadable picture has already failed the test when this returns nullopt, so callers need
// only skip their pixel checks.
std::optional<Picture> ShxtextRun::picture() const {
  std::string error;
  std::optional<Picture> decoded = read_png(path("picture.png"), error);
  if (!decoded) ADD_FAILURE() << "picture.png: " << error;
  return decoded;
}

}  // namespace e2e
