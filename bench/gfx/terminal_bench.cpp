// The terminal screen's picture: what one showing of the whole framebuffer
// costs in each protocol, at a common terminal size. The key wait sends it
// once, and again after each resize.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/terminal_screen.h"

namespace {

// A picture of many strokes across the screen, so no protocol gets an
// empty screen's shortcuts.
const gfx::Framebuffer& drawn_picture() {
  static const gfx::Framebuffer pixels = [] {
    gfx::reset_graphics();
    gfx::init_memory_screen();
    for (int i = 0; i < 64; ++i) {
      gfx::setcolor(i % 16);
      gfx::line(0, i * 7, 639, 479 - i * 7);
    }
    gfx::Framebuffer copy = gfx::framebuffer();
    gfx::reset_graphics();
    return copy;
  }();
  return pixels;
}

void show(benchmark::State& state, const std::vector<std::string>& environment, gfx::terminal::TerminalSize size) {
  const gfx::Framebuffer& pixels = drawn_picture();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string sent = gfx::terminal::picture_bytes(pixels, environment, size);
    bytes = sent.size();
    benchmark::DoNotOptimize(sent.data());
  }
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}

void BM_TerminalKitty(benchmark::State& state) { show(state, {"TERM=xterm-kitty"}, {120, 40, 960, 640}); }
BENCHMARK(BM_TerminalKitty)->Unit(benchmark::kMillisecond);

void BM_TerminalSixel(benchmark::State& state) { show(state, {"TERM=foot"}, {120, 40, 960, 640}); }
BENCHMARK(BM_TerminalSixel)->Unit(benchmark::kMillisecond);

void BM_TerminalSymbols(benchmark::State& state) { show(state, {"TERM=xterm-256color"}, {160, 60, 0, 0}); }
BENCHMARK(BM_TerminalSymbols)->Unit(benchmark::kMillisecond);

// A terminal far larger than the picture: 2000 x 2000 cells, with and
// without its size in pixels. Never more cells than the picture has pixels.
void BM_TerminalSymbolsHuge(benchmark::State& state) { show(state, {"TERM=xterm-256color"}, {2000, 2000, 0, 0}); }
BENCHMARK(BM_TerminalSymbolsHuge)->Unit(benchmark::kMillisecond);

void BM_TerminalKittyHuge(benchmark::State& state) {
  show(state, {"TERM=xterm-kitty"}, {2000, 2000, 2000, 2000});
}
BENCHMARK(BM_TerminalKittyHuge)->Unit(benchmark::kMillisecond);

}  // namespace
