// The fixture fonts of the converter's tests, written as files (the
// converter finds fonts by name, as the program does), and shxconv run on
// them in the test's own process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "font/font.h"
#include "tests/support/shx_builder.h"
#include "tools/tools.h"

namespace conv_test {

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline font::Font font_of(const shx_test::Bytes& image) {
  const font::ParseResult parsed = font::parse_font(image);
  if (!parsed.font) return {};
  return {image, *parsed.font};
}

// A shapes font of height 10 (below 3) and a Shift_JIS bigfont of height 20,
// in a fresh folder that goes with the value.
struct FixtureFiles {
  std::string folder;
  std::string primary_path;
  std::string bigfont_path;
  font::Font primary;
  std::optional<font::Font> bigfont;

  FixtureFiles() = default;
  FixtureFiles(const FixtureFiles&) = delete;
  FixtureFiles& operator=(const FixtureFiles&) = delete;
  FixtureFiles(FixtureFiles&& other) noexcept { *this = std::move(other); }
  FixtureFiles& operator=(FixtureFiles&& other) noexcept {
    std::swap(folder, other.folder);
    primary_path = other.primary_path;
    bigfont_path = other.bigfont_path;
    primary = other.primary;
    bigfont = other.bigfont;
    return *this;
  }
  ~FixtureFiles() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  std::string pair_name() const { return primary_path + "," + bigfont_path; }
};

inline shx_test::Shape shape(unsigned code, std::vector<std::uint8_t> bytes) {
  shx_test::Bytes definition{0};
  definition.insert(definition.end(), bytes.begin(), bytes.end());
  return {code, definition};
}

inline shx_test::Bytes fixture_shapes_font() {
  std::vector<std::uint8_t> overflowing{0x14};  // a line, then the scale multiplied by 127 beyond all bounds
  for (int i = 0; i < 20; ++i) overflowing.insert(overflowing.end(), {0x04, 0x7F});
  overflowing.insert(overflowing.end(), {0x14, 0x00});
  return shx_test::build_font({
      {0, shx_test::definition("Fixture shapes", {10, 3, 0, 0})},
      shape(0x0A, {0x14, 0x00}),                                          // a line feed's code
      shape(0x20, {0x02, 0x08, 6, 0, 0x00}),                              // the space
      shape(0x2E, {0x02, 0x08, 1, 0, 0x01, 0x08, 0, 0, 0x02, 0x08, 1, 0, 0x00}),  // a dot
      shape(0x41, {0x08, 4, 10, 0x08, 4, 0xF6, 0x02, 0x08, 0xFA, 4, 0x01, 0x08, 4, 0, 0x02, 0x08, 3, 0xFC, 0x00}),
      shape(0x49, overflowing),
      // A full circle of radius 4 about (5, 5), drawn from its right end.
      shape(0x4F, {0x02, 0x08, 9, 5, 0x01, 0x0A, 4, 0x00, 0x02, 0x08, 1, 0xFB, 0x00}),
      shape(0x53, {0x07, 0x41, 0x07, 0x4F, 0x00}),                        // A and O as subshapes
      shape(0x57, {0x07, 0x57, 0x07, 0x57, 0x07, 0x57, 0x07, 0x57, 0x00}),  // never ends within the budget
      shape(0x82, {0x14, 0x02, 0x08, 2, 0xFF, 0x00}),                     // code page 850's é
      shape(0x5A, {0x14, 0x08, 0x05}),  // last in the file: its displacement runs past the end
  });
}

inline shx_test::Bytes fixture_bigfont() {
  return shx_test::build_bigfont(
      {{0x81, 0x9F}, {0xE0, 0xFC}}, shx_test::definition("Fixture bigfont", {20, 0, 0, 0}),
      {
          shape(0x8140, {0x02, 0x08, 20, 0, 0x00}),                           // the ideographic space
          shape(0x82A0, {0x08, 10, 20, 0x02, 0x08, 10, 0xEC, 0x00}),          // a line and the advance
          shape(0x889F, {0x02, 0x08, 4, 10, 0x01, 0x0A, 6, 0x44, 0x02, 0x08, 4, 0xF6, 0x00}),  // a half circle
      },
      7);
}

inline FixtureFiles write_fixture_pair() {
  FixtureFiles files;
  std::string pattern = (std::filesystem::temp_directory_path() / "shxconv-tests-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return files;
  files.folder = pattern;
  files.primary_path = files.path("primary.shx");
  files.bigfont_path = files.path("bigfont.shx");
  const shx_test::Bytes primary = fixture_shapes_font();
  const shx_test::Bytes bigfont = fixture_bigfont();
  std::ofstream(files.primary_path, std::ios::binary).write(reinterpret_cast<const char*>(primary.data()),
                                                            static_cast<std::streamsize>(primary.size()));
  std::ofstream(files.bigfont_path, std::ios::binary).write(reinterpret_cast<const char*>(bigfont.data()),
                                                            static_cast<std::streamsize>(bigfont.size()));
  files.primary = font_of(primary);
  files.bigfont = font_of(bigfont);
  return files;
}

struct ConversionRun {
  int status = 0;
  std::string out;
  std::string err;
};

inline ConversionRun convert(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  ConversionRun run;
  run.status = tools::run_shxconv(arguments, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace conv_test
