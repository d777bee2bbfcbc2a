// The font tools on the largest free font: dumping the KST32B unifont
// (770 KB, 6,721 shapes) and its bigfont edition, and compiling the unifont's
// source (2.5 MB).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/tools.h"

namespace {

// A file that cannot be opened gives an empty string, just as an empty file does; the callers take
// either as missing and skip.
std::string shared_file(const std::string& name) {
  std::ifstream file(SHXTEXT_SOURCE_DIR "/../shared/fonts/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void dump(benchmark::State& state, const std::string& name) {
  const std::string file = shared_file(name);
  if (file.empty()) return state.SkipWithError(("../shared/fonts/" + name + " is not there").c_str());
  // Converted once, before the loop, so neither reading nor copying the file is timed; a char of
  // -1 becomes the byte 255.
  const std::vector<std::uint8_t> font(file.begin(), file.end());
  for (auto _ : state) {
    // A fresh report for each pass, so nothing from one dump carries over into the next.
    tools::DumpReport report;
    benchmark::DoNotOptimize(tools::dump_font(font, {}, report));
  }
  // The rate counts bytes of the font read, not of the dump made: ten passes over 770 KB count as
  // 7.7 MB.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * font.size()));
}

void BM_DumpUnifont(benchmark::State& state) { dump(state, "kst32b.shx"); }
BENCHMARK(BM_DumpUnifont)->Unit(benchmark::kMillisecond);

void BM_DumpBigfont(benchmark::State& state) { dump(state, "kst32b-sjis.shx"); }
BENCHMARK(BM_DumpBigfont)->Unit(benchmark::kMillisecond);

void BM_CompileUnifontSource(benchmark::State& state) {
  const std::string source = shared_file("kst32b.shp");
  if (source.empty()) return state.SkipWithError("../shared/fonts/kst32b.shp is not there");
  for (auto _ : state) benchmark::DoNotOptimize(tools::compile_shape_source(source));
  // Counted in bytes of source text, so this rate does not compare directly with the dumps' rates,
  // which count bytes of the compiled font.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_CompileUnifontSource)->Unit(benchmark::kMillisecond);

}  // namespace
