// shxconv on fixture fonts (arcs, subshapes, a dot, a bigfont pair, a damaged
// shape, a shape that never ends) and on the real fonts: each output read back
// by an independent reader and compared with the fonts' own geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "geometry/geometry.h"
#include "tests/conv/conversion_fixtures.h"
#include "tests/conv/font_readers.h"
#include "tools/conversion.h"
#include "tools/tools.h"

namespace {

using conv_test::ConversionRun;
using conv_test::FixtureFiles;

// The glyph of `code` in the font, from the geometry alone, in the
// primary font's units (a bigfont's glyph scaled by the heights).
geometry::Glyph expected_glyph(const FixtureFiles& files, render::TextCode code) {
  // The set takes both fonts by address, so `files` must stay alive while it is used. The second
  // pointer is null when there is no bigfont.
  const geometry::FontSet set{&files.primary, files.bigfont ? &*files.bigfont : nullptr};
  geometry::Glyph glyph = geometry::glyph(set, code);
  if (code.from_bigfont) {
    // With the fixture heights of 10 and 20 the factor is 0.5, so the line of 0x82A0 to (10, 20)
    // is expected at (5, 10). Bulges are left alone below because scaling x and y alike does not
    // change the shape of an arc.
    const double factor = geometry::font_height(files.primary).units / geometry::font_height(*files.bigfont).units;
    for (geometry::Stroke& stroke : glyph.strokes) {
      for (geometry::Vertex& vertex : stroke.vertices) {
        vertex.x *= factor;
        vertex.y *= factor;
      }
    }
    // Only the x advance is scaled, being the one part of the advance that the tests compare.
    glyph.advance.x *= factor;
  }
  return glyph;
}

// Compares stroke by stroke and vertex by vertex, in order. `scale` takes the geometry's units to
// those of the output format, and `tolerance` is in output units. A failed ASSERT leaves only this
// function, so the calling test goes on to its next glyph.
void expect_same_strokes(const geometry::Glyph& expected, const std::vector<conv_test::ReadStroke>& read, double scale,
                         double tolerance, const std::string& what) {
  ASSERT_EQ(read.size(), expected.strokes.size()) << what;
  for (std::size_t s = 0; s < read.size(); ++s) {
    const std::vector<geometry::Vertex>& vertices = expected.strokes[s].vertices;
    // The counts must agree before the loop indexes both lists with the same v.
    ASSERT_EQ(read[s].size(), vertices.size()) << what << " stroke " << s;
    for (std::size_t v = 0; v < vertices.size(); ++v) {
      EXPECT_NEAR(read[s][v].x, vertices[v].x * scale, tolerance) << what << " stroke " << s << " vertex " << v;
      EXPECT_NEAR(read[s][v].y, vertices[v].y * scale, tolerance) << what << " stroke " << s << " vertex " << v;
      // A bulge is a ratio, so it is compared unscaled and with a tolerance of its own, whatever
      // the format's units.
      EXPECT_NEAR(read[s][v].bulge, vertices[v].bulge, 1e-5) << what << " stroke " << s << " vertex " << v;
    }
  }
}

// The characters the fixture pair converts to, with their codes.
const std::vector<std::pair<char32_t, render::TextCode>> pair_characters = {
    {U' ', {0x20, false}},     {U'.', {0x2E, false}},       {U'A', {0x41, false}},       {U'I', {0x49, false}},
    {U'O', {0x4F, false}},
    {U'S', {0x53, false}},     {U'Z', {0x5A, false}},       {U'\u3000', {0x8140, true}}, {U'\u3042', {0x82A0, true}},
    {U'\u4E9C', {0x889F, true}},
};

// Converts the pair, reads the LFF back and checks three things: the strokes of the inked
// characters, the header values, and the messages about codes that were left out or only partly
// drawn.
TEST(Conversion, LffOfAPairHoldsEachCharacterAsTheGeometryDrawsIt) {
  // The destructor of `files` removes the folder, so it has to live until the output has been
  // read.
  const FixtureFiles files = conv_test::write_fixture_pair();
  ASSERT_FALSE(files.folder.empty());
  const ConversionRun run = conv_test::convert({files.pair_name(), "-o", files.path("pair.lff")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  const std::optional<conv_test::LffFont> lff = conv_test::read_lff(conv_test::read_file(files.path("pair.lff")), error);
  ASSERT_TRUE(lff) << error;
  EXPECT_EQ(lff->header.at("Name"), "Fixture shapes + Fixture bigfont");

  // The map points into lff->glyphs, which must not change while it is in use. If a character came
  // twice, the later glyph would win, and the size check below would not count the first.
  std::map<char32_t, const conv_test::LffGlyph*> by_character;
  for (const conv_test::LffGlyph& glyph : lff->glyphs) by_character[glyph.character] = &glyph;
  // The 9 is the height that the primary font's 10 units get in the LFF, so a vertex at y = 10 is
  // expected at 9.
  const double scale = 9.0 / 10;  // the primary font's height is 10
  for (const auto& [character, code] : pair_characters) {
    const geometry::Glyph expected = expected_glyph(files, code);
    // Whether a glyph belongs in the LFF is decided by its ink: a space has an advance but an
    // empty box, so the file must not list it.
    const bool inked = !geometry::ink_box(expected.strokes).empty;
    // This checks both directions: an inked character must be present and an inkless one absent.
    // It also guards the at() on the next line, which would throw for a missing key.
    ASSERT_EQ(by_character.contains(character), inked) << "U+" << std::hex << static_cast<unsigned>(character);
    if (inked) expect_same_strokes(expected, by_character.at(character)->strokes, scale, 0.5e-5, "LFF");
  }
  // The ten entries of pair_characters less the two spaces give 8. The count catches extra glyphs,
  // which the loop above never looks for.
  EXPECT_EQ(by_character.size(), 8u) << "the spaces have no ink, W never ends, code 10 is a control character";
  // The letter spacing and word spacing are the fixture's: gaps 1, 1, 1, ...; the space 6 wide.
  EXPECT_EQ(lff->header.at("WordSpacing"), "5.4");

  // What was left out, and the damaged shape kept as far as it draws.
  EXPECT_NE(run.err.find("shxconv: left out, the glyph ended at the work bound (1): 0x57 (U+0057)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("shxconv: left out, the code stands for a control character (1): 0x0A\n"), std::string::npos)
      << run.err;
  // Both damaged shapes are also in pair_characters, so the strokes they draw before the damage
  // were compared above.
  EXPECT_NE(run.err.find("shxconv: converted as far as it draws, the shape is damaged (2): 0x49 (U+0049) 0x5A (U+005A)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("shxconv: left out, no Unicode character for the code (1): 0x82\n"), std::string::npos)
      << "a lead byte of the bigfont's code page: " << run.err;
}

// Unlike the LFF, the SVG font keeps the inkless glyphs, since each carries an advance of its own.
// That is why every entry of pair_characters is expected here.
TEST(Conversion, SvgFontOfAPairReadByLibxml2MatchesTheGeometryAndAdvances) {
  const FixtureFiles files = conv_test::write_fixture_pair();
  const ConversionRun run = conv_test::convert({files.pair_name(), "-o", files.path("pair.svg")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  const std::optional<conv_test::SvgFont> svg =
      conv_test::read_svg_font(conv_test::read_file(files.path("pair.svg")), error);
  ASSERT_TRUE(svg) << error;
  EXPECT_EQ(svg->family, "Fixture shapes + Fixture bigfont");
  // 1000 / 13 is about 76.9, so the scale is 77: the em is then 1001 units, the ascent 770 and the
  // descent 231.
  const double scale = 1000.0 / 13 > 76.5 ? 77 : 76;  // height 10 and below 3 to about 1000 units
  EXPECT_EQ(svg->units_per_em, 13 * scale);
  EXPECT_EQ(svg->ascent, 10 * scale);
  EXPECT_EQ(svg->descent, 3 * scale);
  // The loop pairs glyphs with pair_characters by position, so that table has to stay in the order
  // in which the converter writes them, which is ascending by code.
  ASSERT_EQ(svg->glyphs.size(), pair_characters.size());
  for (std::size_t i = 0; i < pair_characters.size(); ++i) {
    const auto& [character, code] = pair_characters[i];
    const geometry::Glyph expected = expected_glyph(files, code);
    EXPECT_EQ(svg->glyphs[i].unicode, tools::utf8_of(character));
    // For the space this is 6 * 77 = 462. For the ideographic space the bigfont's 20 units become
    // 10 in primary units, hence 770.
    EXPECT_NEAR(svg->glyphs[i].advance, expected.advance.x * scale, 0.5e-3) << svg->glyphs[i].name;
    expect_same_strokes(expected, conv_test::strokes_of(svg->glyphs[i].path), scale, 0.5e-3, svg->glyphs[i].name);
  }
}

// Covers the options that choose codes and code pages, then the refusals: status 2 for a wrong
// command line, status 1 for a file that cannot be used.
TEST(Conversion, RangesCodePagesAndRefusals) {
  const FixtureFiles files = conv_test::write_fixture_pair();
  const std::string out = files.path("part.lff");
  // A part of the codes; a shapes font's byte 0x82 through code page 850, or another page.
  ConversionRun run = conv_test::convert({files.primary_path, "--range", "0x41-0x4F", "-r", "0x82", "-o", out});
  // Of the fixture's codes, 0x41, 0x49 and 0x4F fall in the range. 0x82 converts here, though the
  // pair leaves it out, because no bigfont is given whose lead bytes would include it.
  ASSERT_EQ(run.status, 0) << run.err;
  std::string error;
  std::optional<conv_test::LffFont> lff = conv_test::read_lff(conv_test::read_file(out), error);
  ASSERT_TRUE(lff) << error;
  std::vector<char32_t> characters;
  for (const conv_test::LffGlyph& glyph : lff->glyphs) characters.push_back(glyph.character);
  EXPECT_EQ(characters, (std::vector<char32_t>{U'A', U'I', U'O', U'\u00E9'}));
  run = conv_test::convert({files.primary_path, "-r", "0x82", "--codepage", "CP1252", "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  lff = conv_test::read_lff(conv_test::read_file(out), error);
  // The size is checked along with the parse so that glyphs[0] below exists.
  ASSERT_TRUE(lff && lff->glyphs.size() == 1) << error;
  EXPECT_EQ(lff->glyphs[0].character, U'\u201A');  // CP1252's low single quotation mark

  // Usage errors: one line, status 2.
  const std::vector<std::vector<std::string>> usage_errors = {
      {files.primary_path},
      {files.primary_path, "-o", files.path("x.pdf")},
      {"-o", out},
      {files.primary_path, "-o", out, "--range", "9-3"},
      {files.primary_path, "-o", out, "--codepage", "NO-SUCH-PAGE"},
      {files.primary_path, "-o", out, "--stroke-width", "0"},
      {files.primary_path, "-o", out, "--stroke-width", "1/0"},
      {files.primary_path, "-o", out, "--bold"},
  };
  // Each case spoils one thing, and its last argument labels a failure.
  for (const std::vector<std::string>& arguments : usage_errors) {
    run = conv_test::convert(arguments);
    EXPECT_EQ(run.status, 2) << arguments.back();
    // Counting newlines rejects a message of several lines as well as one that lacks its line end.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("shxconv: ")) << run.err;
  }

  // The source is never replaced: not by its own name, nor through a link.
  const std::string before = conv_test::read_file(files.primary_path);
  // Both link names end in a supported extension, so the refusal must come from the target being
  // the font and not from an unknown format.
  const std::string link = files.path("link.lff");
  std::filesystem::create_symlink(files.primary_path, link);
  const std::string hard_link = files.path("hard.svg");
  // A hard link has no target path to follow, so comparing resolved names would not reveal it.
  // Only the identity of the file does.
  std::filesystem::create_hard_link(files.primary_path, hard_link);
  for (const std::string& target : {link, hard_link}) {
    run = conv_test::convert({files.primary_path, "-o", target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "shxconv: " + target + ": the output would replace the font\n");
  }
  // The message alone would not prove that nothing was written, so the font's bytes are compared
  // with those read before the attempts.
  EXPECT_EQ(conv_test::read_file(files.primary_path), before);
  run = conv_test::convert({files.path("absent"), "-o", out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "shxconv: " + files.path("absent") + ": FSIZE: file not found\n");
}

}  // namespace
