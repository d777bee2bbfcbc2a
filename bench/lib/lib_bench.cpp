// The C library as its users call it: glyphs drawn through shx_draw with a
// callback that only counts, a 800 KB bigfont opened against reading its
// file, and one font drawn from 1 and from 8 threads at once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shxtext/shxtext.h"

namespace {

const std::string fonts_dir = SHXTEXT_SOURCE_DIR "/../shared/fonts/";

struct Counts {
  std::size_t strokes = 0;
  std::size_t points = 0;
};

int count(void* user, const double*, size_t points) {
  Counts& counts = *static_cast<Counts*>(user);
  ++counts.strokes;
  counts.points += points;
  return 0;
}

// A line of a thousand printable characters (spaces among them, as in text).
std::string latin_text() {
  const std::string sentence = "The quick brown fox jumps over the lazy dog. PACK MY BOX WITH 5 DOZEN LIQUOR JUGS! ";
  std::string text;
  while (text.size() < 1000) text += sentence;
  return text.substr(0, 1000);
}

shx_font* open_or_skip(benchmark::State& state, const std::string& name) {
  shx_error error;
  shx_font* font = shx_font_open(name.c_str(), &error);
  if (font == nullptr) state.SkipWithError(error.message);
  return font;
}

// Per glyph: items are the text's characters; the counters give the segments
// (points minus one per stroke) each glyph has on average.
void BM_DrawLatinGlyphs(benchmark::State& state) {
  shx_font* font = open_or_skip(state, fonts_dir + "hershey-list-timesr.shx");
  if (font == nullptr) return;
  const std::string text = latin_text();
  shx_style style;
  shx_style_init(&style);
  style.height = 2.5;
  Counts counts;
  for (auto _ : state) {
    counts = {};
    shx_draw(font, text.c_str(), &style, 0, count, &counts, nullptr);
    benchmark::DoNotOptimize(counts);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["segments_per_glyph"] = static_cast<double>(counts.points - counts.strokes) / static_cast<double>(text.size());
  shx_font_close(font);
}
BENCHMARK(BM_DrawLatinGlyphs);

void BM_OpenBigfont(benchmark::State& state) {
  const std::string name = fonts_dir + "kst32b-sjis.shx";
  for (auto _ : state) {
    shx_font* font = open_or_skip(state, name);
    if (font == nullptr) return;
    shx_font_close(font);
  }
}
BENCHMARK(BM_OpenBigfont)->Unit(benchmark::kMicrosecond);

// The floor of opening: the same file read whole into memory.
void BM_ReadBigfontFile(benchmark::State& state) {
  const std::string name = fonts_dir + "kst32b-sjis.shx";
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return state.SkipWithError("no bigfont");
    std::vector<unsigned char> bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
    ::lseek(fd, 0, SEEK_SET);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_ReadBigfontFile)->Unit(benchmark::kMicrosecond);

// One font shared by all threads, each drawing its own copies of the text;
// items per second is the glyphs of all threads together.
shx_font* shared_font = nullptr;

void BM_DrawFromThreads(benchmark::State& state) {
  if (state.thread_index() == 0) {
    shx_error error;
    shared_font = shx_font_open((fonts_dir + "hershey-list-timesr.shx").c_str(), &error);
  }
  const std::string text = latin_text();
  shx_style style;
  shx_style_init(&style);
  Counts counts;
  for (auto _ : state) {
    if (shared_font == nullptr) {
      state.SkipWithError("no font");
      break;
    }
    counts = {};
    shx_draw(shared_font, text.c_str(), &style, 0, count, &counts, nullptr);
    benchmark::DoNotOptimize(counts);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  if (state.thread_index() == 0) {
    shx_font_close(shared_font);
    shared_font = nullptr;
  }
}
BENCHMARK(BM_DrawFromThreads)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
