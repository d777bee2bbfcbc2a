// shxconv on the real fonts beside the project (or in SHXTEXT_TEST_FONTS):
// every character of every font read back from LFF and the SVG font equal
// to its geometry, and the LFF of the font made from LibreCAD's iso.lff
// agreeing with that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "geometry/geometry.h"
#include "tests/conv/conversion_fixtures.h"
#include "tests/conv/font_readers.h"
#include "tests/support/temporary_directory.h"
#include "tools/conversion.h"

namespace {

// The result ends in a slash because callers join file names to it directly. A variable that is
// set but empty falls back to the fonts beside the project.
std::string fonts_dir() {
  const char* configured = std::getenv("SHXTEXT_TEST_FONTS");
  if (configured != nullptr && *configured != '\0') return std::string(configured) + "/";
  return SHXTEXT_SOURCE_DIR "/../shared/fonts/";
}

// Stands in the test body because GTEST_SKIP returns from there. It also guards real_fonts(),
// whose directory_iterator throws when the directory is missing.
#define SKIP_WITHOUT_REAL_FONTS() \
  if (!std::filesystem::is_directory(fonts_dir())) GTEST_SKIP() << "no real fonts at " << fonts_dir()

std::vector<std::string> real_fonts() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(fonts_dir())) {
    if (entry.path().extension() == ".shx") files.push_back(entry.path().string());
  }
  // The iterator's order is unspecified; sorting gives the same sequence of fonts on each machine.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<geometry::Stroke> as_strokes(const std::vector<conv_test::ReadStroke>& read) {
  std::vector<geometry::Stroke> strokes;
  for (const conv_test::ReadStroke& stroke : read) {
    geometry::Stroke converted;
    for (const conv_test::ReadPoint& point : stroke) converted.vertices.push_back({point.x, point.y, point.bulge});
    strokes.push_back(converted);
  }
  return strokes;
}

// The glyphs as the converter gathers them, keyed by character, for comparing the files with.
std::map<char32_t, tools::ConvertedGlyph> gathered(const std::string& path, double& height) {
  std::string message;
  const std::optional<app::LoadedFont> font = app::load_font_quietly(path, message);
  // EXPECT and not ASSERT, because an ASSERT cannot leave a function that returns a value. On
  // failure the map comes back empty and height keeps the caller's value; the caller stops on the
  // empty map.
  EXPECT_TRUE(font) << message;
  std::map<char32_t, tools::ConvertedGlyph> glyphs;
  if (!font) return glyphs;
  tools::ConversionNotes notes;
  const tools::ConvertedFont converted = tools::gather_glyphs(*font, {}, notes);
  height = converted.height;
  // The map sorts by character, and the SVG comparison walks it in that order. If a character came
  // twice, the later glyph would replace the earlier.
  for (const tools::ConvertedGlyph& glyph : converted.glyphs) glyphs[glyph.character] = glyph;
  // Each glyph is the geometry's own, unchanged.
  const geometry::FontSet set{&font->fonts.primary, nullptr};
  for (const auto& [character, glyph] : glyphs) {
    const geometry::Glyph direct = geometry::glyph(set, glyph.code);
    // A check on the gathering itself: stroke counts and advances must agree exactly with
    // geometry::glyph before the map serves as the measure for the files.
    EXPECT_EQ(direct.strokes.size(), glyph.glyph.strokes.size()) << path;
    EXPECT_EQ(direct.advance.x, glyph.glyph.advance.x) << path;
  }
  return glyphs;
}

// Positions within `tolerance`; bulges within `bulge_tolerance` (an SVG
// font's arcs give them back from a radius rounded like the positions).
void expect_vertices_near(const geometry::Glyph& expected, const std::vector<conv_test::ReadStroke>& read, double scale,
                          double tolerance, double bulge_tolerance, const std::string& what) {
  ASSERT_EQ(read.size(), expected.strokes.size()) << what;
  for (std::size_t s = 0; s < read.size(); ++s) {
    ASSERT_EQ(read[s].size(), expected.strokes[s].vertices.size()) << what;
    for (std::size_t v = 0; v < read[s].size(); ++v) {
      const geometry::Vertex& vertex = expected.strokes[s].vertices[v];
      ASSERT_NEAR(read[s][v].x, vertex.x * scale, tolerance) << what;
      ASSERT_NEAR(read[s][v].y, vertex.y * scale, tolerance) << what;
      // A bulge is a ratio that describes the arc's angle, so unlike the coordinates it is not
      // multiplied by the scale.
      ASSERT_NEAR(read[s][v].bulge, vertex.bulge, bulge_tolerance) << what;
    }
  }
}

TEST(RealFontConversion, EveryCharacterReadsBackAsItsGeometry) {
  SKIP_WITHOUT_REAL_FONTS();
  const test_support::TemporaryDirectory folder;
  for (const std::string& path : real_fonts()) {
    SCOPED_TRACE(path);
    double height = 1;
    const std::map<char32_t, tools::ConvertedGlyph> glyphs = gathered(path, height);
    ASSERT_FALSE(glyphs.empty());

    const std::string lff_path = (folder.path() / "font.lff").string();
    const conv_test::ConversionRun lff_run = conv_test::convert({path, "-o", lff_path});
    ASSERT_EQ(lff_run.status, 0) << lff_run.err;
    std::string error;
    const std::optional<conv_test::LffFont> lff = conv_test::read_lff(conv_test::read_file(lff_path), error);
    ASSERT_TRUE(lff) << error;
    std::size_t inked = 0;
    // LFF has no entry for a glyph without ink, while the SVG font keeps it, so the two counts
    // below differ when the font has a space.
    for (const auto& [character, glyph] : glyphs) inked += geometry::ink_box(glyph.glyph.strokes).empty ? 0 : 1;
    ASSERT_EQ(lff->glyphs.size(), inked);
    for (const conv_test::LffGlyph& read : lff->glyphs) {
      ASSERT_TRUE(glyphs.contains(read.character));
      // LFF text is 9 units high: with a height of 21, a point at 21 is expected at 9. The
      // tolerances are half of the last decimal, the fifth for positions and the sixth for bulges;
      // the positions get a hair more for floating-point error.
      expect_vertices_near(glyphs.at(read.character).glyph, read.strokes, 9 / height, 0.50001e-5, 0.5e-6, read.written);
    }

    const std::string svg_path = (folder.path() / "font.svg").string();
    const conv_test::ConversionRun svg_run = conv_test::convert({path, "-o", svg_path});
    ASSERT_EQ(svg_run.status, 0) << svg_run.err;
    const std::optional<conv_test::SvgFont> svg = conv_test::read_svg_font(conv_test::read_file(svg_path), error);
    ASSERT_TRUE(svg) << error;
    ASSERT_EQ(svg->glyphs.size(), glyphs.size());
    // The ascent stands for the font's height, so with 756 over 21 the scale is 36.
    const double scale = svg->ascent / height;
    // Moves in step with the SVG glyphs, which must therefore be in rising order of code point.
    // The equal sizes asserted above keep it from passing the end.
    auto expected = glyphs.begin();
    for (const conv_test::SvgFontGlyph& read : svg->glyphs) {
      ASSERT_EQ(read.unicode, tools::utf8_of(expected->first));
      ASSERT_NEAR(read.advance, expected->second.glyph.advance.x * scale, 0.5e-3);
      expect_vertices_near(expected->second.glyph, conv_test::strokes_of(read.path), scale, 0.50001e-3, 1e-4, read.name);
      ++expected;
    }
  }
}

TEST(RealFontConversion, TheFontMadeFromIsoLffComesBackAsIsoLff) {
  SKIP_WITHOUT_REAL_FONTS();
  const test_support::TemporaryDirectory folder;
  const std::string lff_path = (folder.path() / "iso.lff").string();
  const conv_test::ConversionRun run = conv_test::convert({fonts_dir() + "librecad-iso-arcs.shx", "-o", lff_path});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  const std::optional<conv_test::LffFont> converted = conv_test::read_lff(conv_test::read_file(lff_path), error);
  ASSERT_TRUE(converted) << error;
  const std::optional<conv_test::LffFont> original =
      conv_test::read_lff(conv_test::read_file(fonts_dir() + "iso.lff"), error);
  ASSERT_TRUE(original) << error;
  EXPECT_EQ(converted->header.at("LetterSpacing"), original->header.at("LetterSpacing"));
  EXPECT_EQ(converted->header.at("WordSpacing"), original->header.at("WordSpacing"));

  std::map<char32_t, const conv_test::LffGlyph*> originals;
  for (const conv_test::LffGlyph& glyph : original->glyphs) originals[glyph.character] = &glyph;
  // Keeps the loop from passing on a nearly empty font. The loop goes through the converted
  // glyphs, so a character that iso.lff alone has is not reported.
  ASSERT_GT(converted->glyphs.size(), 90u);
  for (const conv_test::LffGlyph& glyph : converted->glyphs) {
    ASSERT_TRUE(originals.contains(glyph.character)) << glyph.written;
    // The SHX font holds the drawing on its own grid (36 units to the height),
    // so the ink agrees to a grid step, arcs included.
    const geometry::Box mine = geometry::ink_box(as_strokes(glyph.strokes));
    const geometry::Box theirs = geometry::ink_box(as_strokes(originals.at(glyph.character)->strokes));
    // 9 LFF units over 36 grid steps make 0.25. Edges of the ink are compared and not vertices, so
    // the two files may split their strokes differently.
    constexpr double grid = 9.0 / 36;
    EXPECT_NEAR(mine.min_x, theirs.min_x, grid) << glyph.written;
    EXPECT_NEAR(mine.max_x, theirs.max_x, grid) << glyph.written;
    EXPECT_NEAR(mine.min_y, theirs.min_y, grid) << glyph.written;
    EXPECT_NEAR(mine.max_y, theirs.max_y, grid) << glyph.written;
  }
}

}  // namespace
