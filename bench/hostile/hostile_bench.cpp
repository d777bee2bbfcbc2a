// The costliest runs a font can make, each ended by a bound of the renderer:
// lines across the whole screen (the most pixels per unit of work), wrapped
// full circles (the most segments per font byte), recursion (the most
// invocations), and the largest index a file can give.
#include <benchmark/benchmark.h>

#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/x87.h"
#include "render/render.h"
#include "tests/hostile/hostile_fonts.h"

namespace {

using hostile::Bytes;
using hostile::character;

void install(const Bytes& file) {
  const font::ParseResult parsed = font::parse_font(file);
  if (!parsed.font) std::abort();
  font::zeichen.assign(file.begin(), file.end());
  font::buchst_array = parsed.font->table;
  font::above = parsed.font->above;
}

// One whole run of draw_text on the memory screen, as the program makes it.
void draw_runs(benchmark::State& state, const Bytes& file, const std::string& text) {
  install(file);
  platform::set_float_fault_handler(platform::throw_on_float_fault);
  for (auto _ : state) {
    gfx::reset_graphics();
    gfx::init_memory_screen();
    render::reset_draw_state();
    render::draw_text(50, 50, 0, text.c_str());
    benchmark::DoNotOptimize(gfx::framebuffer().data());
  }
  const render::RunReport report = render::last_run_report();
  state.counters["work"] = report.work_spent;
  state.counters["budget_spent"] = report.budget_exhausted ? 1 : 0;
  state.counters["nesting"] = report.deepest_nesting;
  platform::set_float_fault_handler(nullptr);
}

void BM_FullScreenLines(benchmark::State& state) {
  const hostile::HostileFont font = hostile::full_screen_lines_font();
  draw_runs(state, font.font, font.text);
}
BENCHMARK(BM_FullScreenLines)->Unit(benchmark::kMillisecond);

// Full circles of radius 255 at a scale of 127^7: 1024 pieces each, for one
// unit of work per piece; nearly all of them wrap off the screen. Each piece
// costs one turn by the piece's angle (four products, two sums) besides its segment step.
void BM_WrappedFullCircles(benchmark::State& state) {
  const hostile::HostileFont font = hostile::wrapped_circles_font();
  draw_runs(state, font.font, font.text);
}
BENCHMARK(BM_WrappedFullCircles)->Unit(benchmark::kMillisecond);

// Every shape calls itself four times: a tree 16 deep, cut off by the budget.
void BM_BranchingRecursion(benchmark::State& state) {
  const Bytes shape = {0x01, 0x10, 0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x00};
  draw_runs(state, hostile::font_of({{65, character(shape)}}), std::string(99, 'A'));
}
BENCHMARK(BM_BranchingRecursion)->Unit(benchmark::kMillisecond);

// The largest index: n = 65535, each shape a single byte.
void BM_ParseFullIndex(benchmark::State& state) {
  std::vector<hostile::Shape> shapes{hostile::description(21)};
  for (unsigned number = 1; number < 65535; ++number) shapes.push_back({number, character({0x00})});
  const Bytes file = hostile::build_font(shapes);
  for (auto _ : state) benchmark::DoNotOptimize(font::parse_font(file));
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ParseFullIndex)->Unit(benchmark::kMillisecond);

}  // namespace
