// How fast and how small each sensible PNG setting encodes real pictures: the
// ground for the settings the picture is saved with (gfx/png_encoder.cpp).
// Every picture is encoded at zlib levels 1, 3, 6 and 9 with the default and
// the filtered strategy, and once with run-length and Huffman-only coding
// (for which the level makes no difference), each with no row filter, one
// fixed filter, or libpng's choice per row among all five. The counter
// "bytes" is the file's size.
//   build-release/bench/gfx/png_settings_bench --benchmark_filter=run_30
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "bench/font_file.h"
#include "font/font.h"
#include "gfx/gfx.h"
#include "gfx/png_encoder.h"
#include "render/render.h"

namespace {

constexpr char text_99[] =
    "The quick brown fox jumps over the lazy dog, 0123456789; "
    "SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)";
static_assert(sizeof text_99 == 100, "99 characters, as many as the old text line held");

struct Picture {
  const char* name;
  const char* font_path;  // nullptr: nothing drawn
  // Each text is drawn from the screen's centre at these angles; one angle
  // draws from (50, 50) as the program does.
  std::vector<int> angles;
};

#define PROJECT_FONT(name) SHXTEXT_SOURCE_DIR "/fonts/" name
#define SHARED_FONT(name) SHXTEXT_SOURCE_DIR "/../shared/fonts/" name

const Picture pictures[] = {
    {"empty", nullptr, {}},
    // The picture of the piped run that bench/whole_run.sh times.
    {"run_30", PROJECT_FONT("shxsans.shx"), {30}},
    {"round_0", PROJECT_FONT("shxround.shx"), {0}},
    {"compose_15", SHARED_FONT("hershey-compose-rowmant.shx"), {15}},
    {"arcs_45", SHARED_FONT("librecad-iso-arcs.shx"), {45}},
    {"kst32b_0", SHARED_FONT("kst32b-ascii.shx"), {0}},
    // 36 texts turned about the centre, every 10 degrees: a crowded screen.
    {"heavy", SHARED_FONT("hershey-compose-rowmant.shx"),
     {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170,
      180, 190, 200, 210, 220, 230, 240, 250, 260, 270, 280, 290, 300, 310, 320, 330, 340, 350}},
};

// The picture's pixels, drawn at first use; false when its font is absent.
bool draw(const Picture& picture, gfx::Framebuffer& pixels) {
  gfx::reset_graphics();
  gfx::init_memory_screen();
  if (picture.font_path != nullptr) {
    if (!bench_support::install_font_file(picture.font_path)) return false;
    const bool one_text = picture.angles.size() == 1;
    for (int angle : picture.angles) {
      render::reset_draw_state();
      render::draw_text(one_text ? 50 : 320, one_text ? 50 : 240, static_cast<std::int16_t>(angle), text_99);
    }
  }
  pixels = gfx::framebuffer();
  gfx::reset_graphics();
  return true;
}

void encode(benchmark::State& state, const Picture& picture, gfx::PngCompression compression) {
  static std::map<const Picture*, gfx::Framebuffer> drawn;
  if (!drawn.contains(&picture) && !draw(picture, drawn[&picture])) {
    drawn.erase(&picture);
    state.SkipWithError("font not found beside the project");
    return;
  }
  const gfx::Framebuffer& pixels = drawn[&picture];
  std::vector<std::uint8_t> png;
  for (auto _ : state) {
    const std::string reason = gfx::encode_png(pixels, gfx::vga_palette, png, compression);
    if (!reason.empty()) state.SkipWithError(reason.c_str());
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(png.size());
}

struct Named {
  const char* name;
  int value;
};

const Named filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                         {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};

void register_all() {
  const Named level_strategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"filtered", Z_FILTERED}};
  const Named levels[] = {{"1", 1}, {"3", 3}, {"6", 6}, {"9", 9}};
  for (const Picture& picture : pictures) {
    const auto add = [&](const std::string& coding, gfx::PngCompression compression) {
      for (const Named& filter : filters) {
        compression.filters = filter.value;
        const std::string name = std::string(picture.name) + "/" + coding + "/filter:" + filter.name;
        benchmark::RegisterBenchmark(name.c_str(), encode, picture, compression)->Unit(benchmark::kMicrosecond);
      }
    };
    for (const Named& strategy : level_strategies) {
      for (const Named& level : levels) {
        add(std::string(strategy.name) + "/level:" + level.name, {level.value, strategy.value, 0});
      }
    }
    add("rle", {1, Z_RLE, 0});
    add("huffman", {1, Z_HUFFMAN_ONLY, 0});
    const std::string chosen = std::string(picture.name) + "/chosen";
    benchmark::RegisterBenchmark(chosen.c_str(), encode, picture, gfx::picture_compression)
        ->Unit(benchmark::kMicrosecond);
  }
}

const bool registered = (register_all(), true);

}  // namespace
