// Loading fonts: building the table from an image, and the whole load from a
// file (find, size, read, build), for a 32 KB font and the largest real one;
// and loading and drawing 99 Japanese characters from the real unifont and bigfont.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "font/font.h"
#include "gfx/gfx.h"
#include "render/render.h"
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

// ---- Unifonts and bigfonts ------------------------------------------------------

// 99 Japanese characters (kana and kanji, some of the densest of kst32b) in UTF-8.
std::string japanese_99() {
  const std::string pattern = "漢字かな東京都日本語文字列書体線画描画速度試験";
  std::string text;
  std::size_t characters = 0;
  while (characters < 99) {
    for (std::size_t i = 0; i < pattern.size() && characters < 99; i += 3, ++characters) text += pattern.substr(i, 3);
  }
  return text;
}

// The whole work of a run with a real unifont or bigfont, in memory: load the
// file, turn the typed text into codes, draw it (the screen is memory only).
void BM_LoadAndDraw99JapaneseCharacters(benchmark::State& state, const char* file) {
  const std::string path = std::string(SHXTEXT_SOURCE_DIR "/../shared/fonts/") + file;
  if (font::load_fonts_named(path).status != 0) {
    state.SkipWithError("real font not found beside the project");
    return;
  }
  ::setenv("LC_ALL", "C.UTF-8", 1);
  const std::string text = japanese_99();
  gfx::reset_graphics();
  gfx::init_memory_screen();
  for (auto _ : state) {
    const font::FontsOutcome loaded = font::load_fonts_named(path);
    const render::Fonts fonts{&loaded.fonts.primary, nullptr};
    const std::vector<render::TextCode> codes = render::text_codes(fonts, text);
    render::reset_draw_state();
    render::draw_codes(fonts, 50, 240, 0, codes);
  }
  state.counters["work_units"] = render::last_run_report().work_spent;
}
BENCHMARK_CAPTURE(BM_LoadAndDraw99JapaneseCharacters, unifont, "kst32b.shx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadAndDraw99JapaneseCharacters, bigfont, "kst32b-sjis.shx")->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The code page of a bigfont with lead bytes from 0x81, which Big5 and GBK
// share, decided by decoding each of its 7,000 codes in both: Big5's codes
// from 0xA440 on (trail bytes 0x40..0x7E and 0xA1..0xFE), as a real
// traditional-Chinese font lays them out.
void BM_ChooseCodepageOf7000CharacterBigfont(benchmark::State& state) {
  std::vector<shx_test::Shape> shapes;
  for (unsigned lead = 0xA4; shapes.size() < 7000; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE && shapes.size() < 7000; ++trail) {
      if (trail > 0x7E && trail < 0xA1) continue;
      shapes.push_back({256 * lead + trail, shx_test::definition("", {0x14, 0})});
    }
  }
  const shx_test::Bytes image = shx_test::build_bigfont({{0x81, 0xFE}}, shx_test::definition("big", {21, 0, 2, 0}),
                                                        shapes, 7100);
  const font::ParseResult parsed = font::parse_font(image);
  if (!parsed.font) {
    state.SkipWithError(parsed.refusal.c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(render::bigfont_codepage_choice(*parsed.font));
  state.counters["codes"] = static_cast<double>(shapes.size());
}
BENCHMARK(BM_ChooseCodepageOf7000CharacterBigfont)->Unit(benchmark::kMillisecond);

}  // namespace
