// Line drawing on the memory screen: clipped from far off screen, across the
// whole screen, and short. A clipped line should cost its visible part only.
#include <benchmark/benchmark.h>

#include "gfx/gfx.h"

namespace {

void draw_repeatedly(benchmark::State& state, int x1, int y1, int x2, int y2) {
  gfx::reset_graphics();
  gfx::init_memory_screen();
  for (auto _ : state) {
    gfx::line(x1, y1, x2, y2);
    benchmark::DoNotOptimize(gfx::framebuffer().data());
    benchmark::ClobberMemory();
  }
  gfx::reset_graphics();
}

// x difference 60000: off screen and beyond 16 bits, so not drawn at all.
void BM_LineFarOffBeyond16Bits(benchmark::State& state) { draw_repeatedly(state, -30000, 10, 30000, 470); }
BENCHMARK(BM_LineFarOffBeyond16Bits);

// 32001 columns, 640 of them visible: the walk enters at the left edge.
void BM_LineFarOffClipped(benchmark::State& state) { draw_repeatedly(state, -16000, 10, 16001, 470); }
BENCHMARK(BM_LineFarOffClipped);

// Steep, from far above to far below: 32001 rows, 480 visible.
void BM_LineFarOffClippedSteep(benchmark::State& state) { draw_repeatedly(state, 10, -16000, 630, 16001); }
BENCHMARK(BM_LineFarOffClippedSteep);

void BM_LineFullScreenDiagonal(benchmark::State& state) { draw_repeatedly(state, 0, 0, 639, 479); }
BENCHMARK(BM_LineFullScreenDiagonal);

void BM_LineShort(benchmark::State& state) { draw_repeatedly(state, 50, 48, 58, 44); }
BENCHMARK(BM_LineShort);

}  // namespace
