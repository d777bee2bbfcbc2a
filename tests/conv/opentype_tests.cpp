// OpenType and TrueType made through FontForge from the fixture pair, read
// back by FreeType (glyphs, cmap, outlines, advances, the round pen's reach)
// and drawn by HarfBuzz's hb-view. Skipped where FontForge or hb-view is absent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "geometry/geometry.h"
#include "tests/conv/conversion_fixtures.h"
#include "tests/conv/font_readers.h"
#include "tests/support/png_reader.h"
#include "tools/conversion.h"

namespace {

using conv_test::ConversionRun;
using conv_test::FixtureFiles;

bool fontforge_installed() {
  return std::system("/usr/bin/python3 -c 'import fontforge' >/dev/null 2>&1") == 0;
}

// The first of the two places that exists wins, /usr/bin before /usr/local/bin. An empty string
// means absent, and the caller tests for it before building a command line from the result.
std::string hb_view() {
  for (const char* place : {"/usr/bin/hb-view", "/usr/local/bin/hb-view"}) {
    if (std::filesystem::exists(place)) return place;
  }
  return "";
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on. It has to come first in a test body,
// before a conversion needs FontForge.
#define SKIP_WITHOUT_FONTFORGE() \
  if (!fontforge_installed()) GTEST_SKIP() << "FontForge's Python module is not installed (python3-fontforge)"

// The fixture's characters, their codes and whether they have ink.
struct Expected {
  char32_t character;
  // The flag beside the number is from_bigfont, which decides the scale used for the glyph.
  // Whether a glyph has ink is measured from its strokes later, not kept here.
  render::TextCode code;
};
const Expected characters[] = {
    {U' ', {0x20, false}},    {U'.', {0x2E, false}},     {U'A', {0x41, false}},     {U'I', {0x49, false}},
    {U'O', {0x4F, false}},    {U'S', {0x53, false}},     {U'Z', {0x5A, false}},     {U'\u3000', {0x8140, true}},
    {U'\u3042', {0x82A0, true}}, {U'\u4E9C', {0x889F, true}},
};

// The font's height 10 and below 3 to 77 units each: 1001 to the em.
constexpr double units_per_font_unit = 77;

// Takes the expected numbers from the fixtures' geometry and compares them with what FreeType
// read. pen_heights is the pen's full width as a fraction of the text height. A failed ASSERT
// leaves this function but not the test that called it, so the caller carries on with its next
// font.
void expect_font_matches_geometry(const FixtureFiles& files, const std::string& path, double pen_heights,
                                  double tolerance) {
  std::string error;
  const std::optional<conv_test::OpenTypeFont> font = conv_test::read_opentype(path, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->family, "Fixture shapes + Fixture bigfont");
  EXPECT_EQ(font->units_per_em, 1001);
  EXPECT_EQ(font->ascender, 770);
  EXPECT_EQ(font->descender, -231);
  EXPECT_EQ(font->by_character.size(), std::size(characters)) << "the cmap holds the characters and no other";
  EXPECT_GE(font->glyph_count, static_cast<int>(std::size(characters)) + 1) << ".notdef besides";

  const geometry::FontSet set{&files.primary, &*files.bigfont};
  // Half the pen's width in em units: a pen of 1/12 gives 10 / 12 / 2 * 77, about 32.1, and one of
  // 0.2 gives 77.
  const double pen_radius = pen_heights * 10 / 2 * units_per_font_unit;
  for (const Expected& expected : characters) {
    // A bigfont glyph 20 units high becomes 20 * 0.5 * 77 = 770, the same height as a glyph 10
    // high from the primary font.
    const double factor = expected.code.from_bigfont ? 0.5 : 1;  // the bigfont's height is 20
    const geometry::Glyph glyph = geometry::glyph(set, expected.code);
    const auto found = font->by_character.find(expected.character);
    ASSERT_NE(found, font->by_character.end()) << "U+" << std::hex << static_cast<unsigned>(expected.character);
    const conv_test::OpenTypeGlyph& read = found->second;
    // Advances are stored as whole units, so half a unit is the most that rounding can move them.
    // The pen does not enter here: a wider pen must leave the advance as it is.
    EXPECT_NEAR(read.advance, glyph.advance.x * factor * units_per_font_unit, 0.5) << read.glyph_index;
    const geometry::Box ink = geometry::ink_box(glyph.strokes);
    if (ink.empty) {
      EXPECT_EQ(read.contours, 0) << read.glyph_index;
      continue;
    }
    ASSERT_GT(read.contours, 0) << "an outline for each stroked glyph: " << read.glyph_index;
    // The outline is the ink widened by the pen's radius all round.
    EXPECT_NEAR(read.min_x, ink.min_x * factor * units_per_font_unit - pen_radius, tolerance) << read.glyph_index;
    EXPECT_NEAR(read.max_x, ink.max_x * factor * units_per_font_unit + pen_radius, tolerance) << read.glyph_index;
    EXPECT_NEAR(read.min_y, ink.min_y * factor * units_per_font_unit - pen_radius, tolerance) << read.glyph_index;
    EXPECT_NEAR(read.max_y, ink.max_y * factor * units_per_font_unit + pen_radius, tolerance) << read.glyph_index;
  }
}

TEST(OpenTypeConversion, FreeTypeReadsTheGlyphsCmapOutlinesAndAdvances) {
  SKIP_WITHOUT_FONTFORGE();
  const FixtureFiles files = conv_test::write_fixture_pair();
  for (const char* name : {"pair.otf", "pair.ttf"}) {
    const ConversionRun run = conv_test::convert({files.pair_name(), "-o", files.path(name)});
    ASSERT_EQ(run.status, 0) << run.err;
    SCOPED_TRACE(name);
    // TrueType's quadratic curves and integer points stray by a unit or two.
    expect_font_matches_geometry(files, files.path(name), 1.0 / 12, 2.5);
  }
  // The same 0.2 goes to the converter and to the check, and the two must change together. The
  // radius grows from 32.1 to 77, so a converter that ignored -w would miss the edges by about 45
  // units.
  const ConversionRun wide = conv_test::convert({files.pair_name(), "-w", "0.2", "-o", files.path("wide.otf")});
  ASSERT_EQ(wide.status, 0) << wide.err;
  SCOPED_TRACE("a pen a fifth of the height wide");
  expect_font_matches_geometry(files, files.path("wide.otf"), 0.2, 2.5);
}

TEST(OpenTypeConversion, ARealFontKeepsEveryAdvanceAndInkedGlyph) {
  SKIP_WITHOUT_FONTFORGE();
  const char* configured = std::getenv("SHXTEXT_TEST_FONTS");
  // An empty variable counts as unset. The pointer is tested before it is read, since getenv
  // returns null for a missing name.
  const std::string font_path = (configured && *configured ? std::string(configured) : SHXTEXT_SOURCE_DIR "/../shared/fonts") +
                                "/hershey-list-timesr.shx";
  if (!std::filesystem::exists(font_path)) GTEST_SKIP() << "no real font at " << font_path;
  const FixtureFiles files = conv_test::write_fixture_pair();
  const ConversionRun run = conv_test::convert({font_path, "-o", files.path("times.otf")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  const std::optional<conv_test::OpenTypeFont> font = conv_test::read_opentype(files.path("times.otf"), error);
  ASSERT_TRUE(font) << error;
  std::string message;
  const std::optional<app::LoadedFont> loaded = app::load_font_quietly(font_path, message);
  ASSERT_TRUE(loaded) << message;
  tools::ConversionNotes notes;
  const tools::ConvertedFont converted = tools::gather_glyphs(*loaded, {}, notes);
  const double scale = tools::svg_units_per_font_unit(converted);
  // The em is the height plus the descent at this scale, rounded. For a height of 21 and a descent
  // of 7, a scale of 36 would make it 28 * 36 = 1008 and not a round 1000.
  EXPECT_EQ(font->units_per_em, std::lround(scale * (converted.height + converted.descent)));
  ASSERT_EQ(font->by_character.size(), converted.glyphs.size());
  for (const tools::ConvertedGlyph& glyph : converted.glyphs) {
    const conv_test::OpenTypeGlyph& read = font->by_character.at(glyph.character);
    EXPECT_NEAR(read.advance, glyph.glyph.advance.x * scale, 0.5) << tools::utf8_of(glyph.character);
    EXPECT_EQ(read.contours > 0, !geometry::ink_box(glyph.glyph.strokes).empty) << tools::utf8_of(glyph.character);
  }
}

TEST(OpenTypeConversion, WithoutFontForgeOnePlainMessage) {
  const FixtureFiles files = conv_test::write_fixture_pair();
  // Points the converter at a path in the fixture's folder where this test has put no interpreter.
  // The conversion must run between setenv and unsetenv; a variable left set would also reach the
  // tests that run later in this process.
  ASSERT_EQ(::setenv("SHXCONV_PYTHON", (files.folder + "/no-python").c_str(), 1), 0);
  const ConversionRun run = conv_test::convert({files.primary_path, "-o", files.path("font.otf")});
  ::unsetenv("SHXCONV_PYTHON");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("shxconv: FontForge is not installed (Debian: fontforge and python3-fontforge); "
                         ".otf and .ttf need it\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(files.path("font.otf")));
}

// The columns of the picture that hold ink (any pixel darker than mid grey).
std::vector<bool> inked_columns(const test_support::RgbImage& image) {
  std::vector<bool> columns(static_cast<std::size_t>(image.width), false);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if ((image.at(x, y) & 0xFF) < 0x80) columns[static_cast<std::size_t>(x)] = true;
    }
  }
  return columns;
}

TEST(OpenTypeConversion, HbViewDrawsInkWhereTheTextIs) {
  SKIP_WITHOUT_FONTFORGE();
  const std::string program = hb_view();
  if (program.empty()) GTEST_SKIP() << "hb-view is not installed (libharfbuzz-bin)";
  const FixtureFiles files = conv_test::write_fixture_pair();
  const ConversionRun run = conv_test::convert({files.primary_path, "-o", files.path("font.otf")});
  ASSERT_EQ(run.status, 0) << run.err;
  // 1001 units to the em drawn 1001 pixels high would be unwieldy: 130 pixels
  // to the em make one font unit 10 pixels.
  const std::string png = files.path("text.png");
  const std::string command = program + " --font-size=130 --margin=20 -o " + png + " " + files.path("font.otf") +
                              " AO >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string error;
  const std::optional<test_support::RgbImage> image = test_support::read_png_bytes(conv_test::read_file(png), error);
  ASSERT_TRUE(image) << error;
  // A advances 9 units, O 10: 190 pixels of text between the margins.
  EXPECT_NEAR(image->width, 20 + 190 + 20, 1);
  const std::vector<bool> columns = inked_columns(*image);
  // Half open: from is looked at, to is not. The indexes are not checked, so to may be at most the
  // image's width.
  const auto any_ink = [&](int from, int to) {
    for (int x = from; x < to; ++x) {
      if (columns[static_cast<std::size_t>(x)]) return true;
    }
    return false;
  };
  // A's ink spans 0..8 units, O's 1..9 after A's advance of 9; the pen adds
  // 0.42 units each side (a unit is 10 pixels).
  EXPECT_TRUE(any_ink(20, 30)) << "A's left foot";
  EXPECT_TRUE(any_ink(95, 105)) << "A's right foot";
  // A's ink ends at 80 + 4.2 = 84.2 pixels after the margin and O's starts at 90 + 10 - 4.2 =
  // 95.8, so columns 86 to 94 must stay clear.
  EXPECT_FALSE(any_ink(20 + 86, 20 + 95)) << "between A and O";
  EXPECT_TRUE(any_ink(20 + 96, 20 + 104)) << "O's left side";
  EXPECT_TRUE(any_ink(20 + 175, 20 + 183)) << "O's right side";
  EXPECT_FALSE(any_ink(20 + 186, image->width)) << "after the text";
  EXPECT_FALSE(any_ink(0, 14)) << "before the text";
}

}  // namespace
