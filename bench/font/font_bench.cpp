// Loading fonts: building the table from an image, and the whole load from a
// file (find, size, read, build), for a 32 KB font and the largest real one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "font/font.h"
#include "tests/support/shx_builder.h"

namespace {

// 255 shapes: the description and codes 1..254, each character 124 bytes of
// vectors between its empty name and the final 0: 32,566 bytes in all.
shx_test::Bytes font_of_32_kilobytes() {
  std::vector<shx_test::Shape> shapes{{0, shx_test::definition("Benchmark", {21, 7, 0, 0})}};
  for (unsigned code = 1; code <= 254; ++code) {
    shx_test::Bytes definition(124, 0x14);
    definition.front() = 0;
    definition.back() = 0;
    shapes.push_back({code, definition});
  }
  return shx_test::build_font(shapes);
}

void BM_ParseFont32K(benchmark::State& state) {
  const shx_test::Bytes image = font_of_32_kilobytes();
  for (auto _ : state) benchmark::DoNotOptimize(font::parse_font(image));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
  state.counters["file_bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_ParseFont32K);

void BM_LoadFont32KFile(benchmark::State& state) {
  const shx_test::Bytes image = font_of_32_kilobytes();
  std::string path = "/tmp/font_bench_XXXXXX.shx";
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0 || ::write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) {
    state.SkipWithError("cannot write the font file");
    return;
  }
  ::close(fd);
  for (auto _ : state) benchmark::DoNotOptimize(font::load_font_named(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadFont32KFile);

void BM_ParseRealComposeFont(benchmark::State& state) {
  std::ifstream file(SHXTEXT_SOURCE_DIR "/../shared/fonts/hershey-compose-rowmant.shx", std::ios::binary);
  const font::FontImage image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (image.empty()) {
    state.SkipWithError("../shared/fonts/hershey-compose-rowmant.shx is not there");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(font::parse_font(image));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_ParseRealComposeFont);

}  // namespace
