// The specimen sheet of a whole font as the program writes it: load, draw
// every glyph, lay out, raster or SVG, written to /dev/null. A synthetic font
// of 254 characters (every code that has a slot) stands for the largest
// shapes font; the real fonts are timed too when they are beside the project.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "tests/support/shx_builder.h"

namespace {

// Shapes of about 60 bytes each (vector bytes, a code 9 list, an arc, a bulge
// arc, the advance), different from glyph to glyph.
std::string write_font_of_254_characters() {
  std::vector<shx_test::Shape> shapes = {{0, shx_test::definition("bench", {21, 7, 0, 0})}};
  for (unsigned code = 1; code <= 254; ++code) {
    const auto direction = static_cast<std::uint8_t>(code % 8);
    shx_test::Bytes shape = {0, 0x02, 0x08, 0x02, 0x00, 0x01};
    for (int i = 0; i < 8; ++i) shape.insert(shape.end(), {std::uint8_t(0x30 + direction), std::uint8_t(0x38 + direction)});
    shape.insert(shape.end(), {0x09, 0x02, 0x03, 0xFE, 0xFD, 0x01, 0x02, 0xFF, 0xFE, 0x00, 0x00});
    shape.insert(shape.end(), {0x0A, 0x03, 0x02, 0x0C, 0x03, 0xFD, 0x40, 0x02, 0x08, 0x08, 0x00, 0x00});
    shapes.push_back({code, shape});
  }
  const shx_test::Bytes image = shx_test::build_font(shapes);
  const std::string path = (std::filesystem::temp_directory_path() / "shxtext-bench-254.shx").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  return path;
}

void run_sheet(benchmark::State& state, const std::string& font, const char* format) {
  const std::vector<std::string> arguments = {"--table", font, "-o", "/dev/null", "--format", format};
  for (auto _ : state) {
    if (app::run_command_line(arguments) != 0) {
      state.SkipWithError("the sheet was not written");
      return;
    }
  }
}

void BM_SpecimenSheet254Characters(benchmark::State& state, const char* format) {
  run_sheet(state, write_font_of_254_characters(), format);
}
BENCHMARK_CAPTURE(BM_SpecimenSheet254Characters, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpecimenSheet254Characters, svg, "svg")->Unit(benchmark::kMillisecond);

void BM_SpecimenSheetComposeFont(benchmark::State& state, const char* format) {
  const std::string font = SHXTEXT_SOURCE_DIR "/../shared/fonts/hershey-compose-rowmant.shx";
  if (!std::filesystem::exists(font)) {
    state.SkipWithError("no real fonts beside the project");
    return;
  }
  run_sheet(state, font, format);
}
BENCHMARK_CAPTURE(BM_SpecimenSheetComposeFont, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpecimenSheetComposeFont, svg, "svg")->Unit(benchmark::kMillisecond);

}  // namespace
