// The layout's speed: a 99-character line of a real-sized Latin font laid out
// in a CAD style, per glyph: kept as a drawing, lent stroke by stroke to a
// counting callback, measured only, stretched (its arcs flattened), and a
// text 1,000 times as long.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "font/font.h"
#include "geometry/geometry.h"

namespace {

constexpr char text_99[] =
    "The quick brown fox jumps over the lazy dog, 0123456789; "
    "SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)";
// sizeof counts the closing zero byte, so 100 means 99 characters: 57 from the first literal and
// 42 from the second.
static_assert(sizeof text_99 == 100, "99 characters");

std::optional<font::Font> real_font(const std::string& file) {
  std::ifstream in(std::string(SHXTEXT_SOURCE_DIR "/../shared/fonts/") + file, std::ios::binary);
  font::FontImage bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  font::ParseResult parsed = font::parse_font(bytes);
  // A file that cannot be opened yields no bytes, so the one test covers both a missing font and a
  // refused one.
  if (bytes.empty() || !parsed.font) return std::nullopt;
  return font::Font{std::move(bytes), std::move(*parsed.font)};
}

// The benchmarks differ only in font, text, style and lay, which must return a Drawing; the
// reading of the font stays outside the timed loop.
template <class Lay>
void run_layout(benchmark::State& state, const std::string& file, const std::string& text, const geometry::Style& style,
                Lay lay) {
  const std::optional<font::Font> font = real_font(file);
  if (!font) {
    state.SkipWithError("the real font is not beside the project");
    return;
  }
  // Prepared once, before timing starts. The set holds a plain pointer into font, which is
  // declared earlier and so outlives it.
  const geometry::PreparedFonts fonts = geometry::prepare_fonts(geometry::FontSet{&*font, nullptr});
  std::size_t segments = 0;
  for (auto _ : state) {
    const geometry::Drawing drawing = lay(fonts, text, style);
    benchmark::DoNotOptimize(drawing.extent);
    // Reset on each pass, so the counter reports one layout's segments and not the sum over all
    // iterations.
    segments = 0;
    // A stroke of 5 vertices adds 4 segments; the subtraction is unsigned and counts on at least
    // one vertex per stroke. This walk is inside the timed loop.
    for (const geometry::Stroke& stroke : drawing.strokes) segments += stroke.vertices.size() - 1;
  }
  state.counters["glyphs"] = static_cast<double>(text.size());
  state.counters["segments"] = static_cast<double>(segments);
  // The rate is glyphs times iterations divided by time, and inverting it gives time per glyph: 99
  // glyphs laid out 1,000 times in 9.9 ms show as 100 ns.
  state.counters["per_glyph"] = benchmark::Counter(static_cast<double>(text.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

geometry::Drawing draw(const geometry::PreparedFonts& fonts, const std::string& text, const geometry::Style& style) {
  return geometry::draw(fonts, text, style);
}

geometry::Drawing measure(const geometry::PreparedFonts& fonts, const std::string& text, const geometry::Style& style) {
  return geometry::measure(fonts, text, style);
}

// Strokes lent to a callback that only counts them, as a library caller sees them.
geometry::Drawing lend(const geometry::PreparedFonts& fonts, const std::string& text, const geometry::Style& style) {
  std::size_t vertices = 0;
  geometry::Drawing drawing = geometry::draw_each(fonts, text, style, 0.01, [&](const geometry::Stroke& stroke) {
    vertices += stroke.vertices.size();
    return true;
  });
  // Keeps the count observable, so the compiler cannot drop the callback's work.
  benchmark::DoNotOptimize(vertices);
  return drawing;
}

geometry::Style cad_style() {
  geometry::Style style;
  style.height = 2.5;
  style.rotation_degrees = 30;
  return style;
}

void BM_DrawLine(benchmark::State& state) {
  run_layout(state, "hershey-list-timesr.shx", text_99, cad_style(), draw);
}
BENCHMARK(BM_DrawLine);

void BM_LendLine(benchmark::State& state) {
  run_layout(state, "hershey-list-timesr.shx", text_99, cad_style(), lend);
}
BENCHMARK(BM_LendLine);

void BM_MeasureLine(benchmark::State& state) {
  run_layout(state, "hershey-list-timesr.shx", text_99, cad_style(), measure);
}
BENCHMARK(BM_MeasureLine);

void BM_DrawLineWithArcsStretched(benchmark::State& state) {
  // Starts from the common height and rotation, so only the narrowing, the slant and the font
  // differ from BM_DrawLine.
  geometry::Style style = cad_style();
  style.width_factor = 0.8;
  style.oblique_degrees = 15;
  run_layout(state, "librecad-iso-arcs.shx", text_99, style, draw);
}
BENCHMARK(BM_DrawLineWithArcsStretched);

void BM_DrawLongText(benchmark::State& state) {
  std::string text;
  // Gives 99,000 characters, joined before run_layout starts its timing; per_glyph stays
  // comparable with BM_DrawLine and shows whether the cost grows faster than the length.
  for (int i = 0; i < 1000; ++i) text += text_99;
  run_layout(state, "hershey-list-timesr.shx", text, cad_style(), draw);
}
BENCHMARK(BM_DrawLongText);

}  // namespace
