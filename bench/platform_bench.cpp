#include <benchmark/benchmark.h>

#include "platform/x87.h"

namespace {

void BM_TruncateToPixel(benchmark::State& state) {
  platform::Extended value = 12345.678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::truncate_to_pixel(value));
    value += 1.0;
  }
}
BENCHMARK(BM_TruncateToPixel);

}  // namespace
