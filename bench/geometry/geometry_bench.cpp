// The fonts' own geometry of a 99-character line of a real-sized Latin font,
// reported per glyph (items are glyphs): every character's strokes in font
// units, arcs kept. A font the machine lacks skips its benchmark.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "geometry/geometry.h"

namespace {

const std::string fonts_dir = SHXTEXT_SOURCE_DIR "/../shared/fonts/";

// A pangram with digits and punctuation, 99 characters.
constexpr std::string_view line_of_99 =
    "The quick brown fox jumps over the lazy dog, 0123456789! Pack my box with five dozen liquor jugs...";
static_assert(line_of_99.size() == 99);

std::optional<font::Font> load(const std::string& file) {
  std::ifstream in(fonts_dir + file, std::ios::binary);
  font::FontImage bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const font::ParseResult parsed = font::parse_font(bytes);
  if (bytes.empty() || !parsed.font) return std::nullopt;
  return font::Font{std::move(bytes), *parsed.font};
}

void line_geometry(benchmark::State& state, const std::string& file) {
  const std::optional<font::Font> font = load(file);
  if (!font) {
    state.SkipWithError(("no font " + fonts_dir + file).c_str());
    return;
  }
  std::size_t vertices = 0;
  for (auto _ : state) {
    for (const char c : line_of_99) {
      const geometry::Glyph glyph = geometry::glyph(*font, static_cast<unsigned char>(c));
      vertices += glyph.strokes.size();
      benchmark::DoNotOptimize(glyph.advance);
    }
  }
  benchmark::DoNotOptimize(vertices);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(line_of_99.size()));
}

BENCHMARK_CAPTURE(line_geometry, timesr, std::string("hershey-list-timesr.shx"));
BENCHMARK_CAPTURE(line_geometry, iso_arcs, std::string("librecad-iso-arcs.shx"));
BENCHMARK_CAPTURE(line_geometry, rowmant_compose, std::string("hershey-compose-rowmant.shx"));
BENCHMARK_CAPTURE(line_geometry, kst32b_unifont, std::string("kst32b.shx"));

}  // namespace
