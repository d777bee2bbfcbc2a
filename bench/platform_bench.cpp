/*
 * Times conversion of an extended value to a pixel and four operations of the extended arithmetic,
 * each in hardware `long double` and in `SoftExtended`. A macro makes both benchmarks of an
 * operation from one expression, and both run through the same loop over operands made from the
 * same seed, so their times can be set side by side.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include "platform/soft_extended.h"
#include "platform/x87.h"

namespace {

void BM_TruncateToPixel(benchmark::State& state) {
  platform::Extended value = 12345.678;
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::truncate_to_pixel(value));
    // A new operand each turn keeps the conversion from being computed once ahead of the loop;
    // this addition is part of the measured time.
    value += 1.0;
  }
}
BENCHMARK(BM_TruncateToPixel);

// One operation of the extended arithmetic on operands of the renderer's
// kind (pixel coordinates times cosines), in hardware and in software.
template <typename Number>
std::array<Number, 256> renderer_like_operands() {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> coordinate(-700.0, 700.0);
  std::array<Number, 256> values{};
  // The second factor lies within -1 to 1 and is rounded to float first, as 350 / 700 gives 0.5;
  // the product is formed in Number's own arithmetic.
  for (Number& value : values) value = Number(coordinate(random)) * Number(static_cast<float>(coordinate(random) / 700));
  return values;
}

template <typename Number, typename Operation>
void extended_operation(benchmark::State& state, Operation operation) {
  const std::array<Number, 256> values = renderer_like_operands<Number>();
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask works because 256 is a power of two: at i = 255 the pair is values[255] and
    // values[0].
    benchmark::DoNotOptimize(operation(values[i & 255], values[(i + 1) & 255]));
    ++i;
  }
}

// The expression must name its operands a and b, since it is pasted into both lambdas; the
// caller's semicolon ends the last registration.
#define SHXTEXT_EXTENDED_BENCH(name, expression)                                                                \
  void BM_Hardware##name(benchmark::State& state) {                                                           \
    extended_operation<long double>(state, [](long double a, long double b) { return expression; });          \
  }                                                                                                           \
  BENCHMARK(BM_Hardware##name);                                                                               \
  void BM_Software##name(benchmark::State& state) {                                                           \
    extended_operation<platform::SoftExtended>(                                                               \
        state, [](platform::SoftExtended a, platform::SoftExtended b) { return expression; });                \
  }                                                                                                           \
  BENCHMARK(BM_Software##name)

SHXTEXT_EXTENDED_BENCH(Add, a + b);
SHXTEXT_EXTENDED_BENCH(Multiply, a * b);
SHXTEXT_EXTENDED_BENCH(Divide, a / b);
SHXTEXT_EXTENDED_BENCH(Compare, a < b);

}  // namespace
