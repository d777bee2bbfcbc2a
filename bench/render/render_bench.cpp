// The renderer's speed: a 99-character text in a real-sized font, the real
// fonts when they are beside the project, and the most expensive hostile font
// we can build, which the run's work budget stops.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/font_file.h"
#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/x87.h"
#include "render/render.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr char text_99[] =
    "The quick brown fox jumps over the lazy dog, 0123456789; "
    "SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)";
static_assert(sizeof text_99 == 100, "99 characters, as many as the old text line held");

// Sets the globals to a font of `shapes` (code, bytes) behind a few filler bytes.
void install_font(const std::vector<std::pair<int, Bytes>>& shapes, int above) {
  font::zeichen.assign({'B', 'E', 'N', 'C', 'H', 0});
  font::buchst_array.fill(0);
  for (const auto& [code, bytes] : shapes) {
    font::buchst_array[static_cast<std::size_t>(code)] = static_cast<std::uint32_t>(font::zeichen.size());
    font::zeichen.insert(font::zeichen.end(), bytes.begin(), bytes.end());
  }
  font::above = above;
}

// A font like the real ones in size: each of 32..126 has about 60 bytes of
// strokes (vector bytes, a code 8, a code 9 list, a quarter arc, a bulge arc)
// and ends on the baseline 10 units to the right.
void install_real_sized_font() {
  std::vector<std::pair<int, Bytes>> shapes;
  for (int code = 32; code <= 126; ++code) {
    const auto direction = static_cast<std::uint8_t>(code % 8);
    Bytes shape{0x02, 0x08, 0x02, 0x00, 0x01};
    // Strokes out and back in two directions that differ from glyph to glyph.
    for (int i = 0; i < 8; ++i) {
      shape.insert(shape.end(), {std::uint8_t(0x30 + direction), std::uint8_t(0x38 + direction)});
    }
    shape.insert(shape.end(), {0x09, 0x02, 0x03, 0xFE, 0xFD, 0x01, 0x02, 0xFF, 0xFE, 0x00, 0x00});
    // A quarter circle to (-3, 3) units and a bulge arc back to where it began.
    shape.insert(shape.end(), {0x0A, 0x03, 0x02, 0x0C, 0x03, 0xFD, 0x40, 0x02});
    shape.insert(shape.end(), {0x08, 0x08, 0x00, 0x00});  // the advance
    shapes.push_back({code, shape});
  }
  install_font(shapes, 21);
}

// Graphics are set up once per benchmark (clearing the screen would dominate
// a short text); each iteration is a fresh run of the renderer.
void start_graphics() {
  gfx::reset_graphics();
  gfx::init_memory_screen();
}

void count_run(benchmark::State& state) {
  const render::RunReport report = render::last_run_report();
  state.counters["work_units"] = report.work_spent;
  state.counters["budget_exhausted"] = report.budget_exhausted ? 1 : 0;
}

void BM_Draw99CharactersRealSizedFont(benchmark::State& state) {
  install_real_sized_font();
  start_graphics();
  for (auto _ : state) {
    render::reset_draw_state();
    render::draw_text(50, 240, static_cast<std::int16_t>(state.range(0)), text_99);
  }
  count_run(state);
}
BENCHMARK(BM_Draw99CharactersRealSizedFont)->Arg(0)->Arg(30);

bool install_real_font(const std::string& file) {
  return bench_support::install_font_file(SHXTEXT_SOURCE_DIR "/../shared/fonts/" + file);
}

void BM_Draw99CharactersRealFont(benchmark::State& state, const char* file) {
  if (!install_real_font(file)) {
    state.SkipWithError("real font not found beside the project");
    return;
  }
  start_graphics();
  for (auto _ : state) {
    render::reset_draw_state();
    render::draw_text(50, 240, 0, text_99);
  }
  count_run(state);
}
BENCHMARK_CAPTURE(BM_Draw99CharactersRealFont, compose, "hershey-compose-rowmant.shx");
BENCHMARK_CAPTURE(BM_Draw99CharactersRealFont, arcs, "librecad-iso-arcs.shx");

// The worst we can build: every shape calls itself four times (4^15
// invocations without the budget), and every unit of work it may spend draws
// a line of about 640 pixels corner to corner across the screen: a code 9
// list of long diagonals at scale 2. The budget stops it after 2^20 units,
// about half a million visible lines.
void install_hostile_font(bool pen_down) {
  Bytes shape{std::uint8_t(pen_down ? 0x01 : 0x02), 0x04, 0x02, 0x09};
  for (int i = 0; i < 60; ++i) shape.insert(shape.end(), {0x7F, 0x9C, 0x81, 0x64});  // (127, -100), (-127, 100)
  shape.insert(shape.end(), {0x00, 0x00});
  for (int i = 0; i < 4; ++i) shape.insert(shape.end(), {0x07, 0x41});
  shape.push_back(0x00);
  install_font({{65, shape}}, 21);
}

void BM_HostileRecursionExhaustsBudget(benchmark::State& state) {
  install_hostile_font(state.range(0) != 0);
  start_graphics();
  for (auto _ : state) {
    render::reset_draw_state();
    render::draw_text(20, 20, 0, "AAAA");
  }
  count_run(state);
  state.counters["deepest_nesting"] = render::last_run_report().deepest_nesting;
}
BENCHMARK(BM_HostileRecursionExhaustsBudget)->ArgName("pen_down")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
