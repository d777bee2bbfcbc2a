// End-to-end runs of --table: the specimen sheet of every real font, a glyph
// that faults or reaches the work bound, ranges and pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "shxtext_run.h"
#include "test_fonts.h"
#include "tests/support/png_reader.h"
#include "tests/support/svg_reader.h"
#include "tests/support/real_fonts.h"

namespace e2e {
namespace {

using test_support::RgbImage;
using test_support::SvgDocument;
using test_support::SvgSegment;

const std::string real_fonts = test_support::real_fonts_folder();

constexpr std::uint32_t png_white = 0xFFFFFF;
constexpr std::uint32_t png_red = 0xAA0000;

class SpecimenRun : public ShxtextRun {
 protected:
  Outcome run_with(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {SHXTEXT_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_piped(argv, "", environment, directory);
  }

  std::string read_file(std::string_view name) const {
    std::ifstream file(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::optional<SvgDocument> sheet_svg(std::string_view name) const {
    std::string error;
    auto document = test_support::read_svg(read_file(name), error);
    if (!document) ADD_FAILURE() << name << " is not a valid SVG: " << error;
    return document;
  }

  std::optional<RgbImage> sheet_png(std::string_view name) const {
    std::string error;
    auto image = test_support::read_png_bytes(read_file(name), error);
    if (!image) ADD_FAILURE() << name << " is not a PNG: " << error;
    return image;
  }
};

std::vector<const test_support::SvgRectangle*> cells_of(const SvgDocument& sheet) {
  std::vector<const test_support::SvgRectangle*> cells;
  for (const auto& rectangle : sheet.rectangles) {
    if (rectangle.id.rfind("cell-", 0) == 0) cells.push_back(&rectangle);
  }
  return cells;
}

// White pixels strictly inside a cell's frame: only glyph strokes are white
// (frames and codes are grey).
int white_inside(const RgbImage& image, const test_support::SvgRectangle& cell) {
  int white = 0;
  for (int y = static_cast<int>(cell.y) + 1; y < cell.y + cell.height; ++y) {
    for (int x = static_cast<int>(cell.x) + 1; x < cell.x + cell.width; ++x) {
      if (image.at(x, y) == png_white) ++white;
    }
  }
  return white;
}

struct Placement {
  double scale = 1, dx = 0, dy = 0;
};

Placement placement_of(const std::string& transform) {
  Placement placement;
  double ignored = 0;
  if (std::sscanf(transform.c_str(), "matrix(%lf %lf %lf %lf %lf %lf)", &placement.scale, &ignored, &ignored, &ignored,
                  &placement.dx, &placement.dy) != 6) {
    ADD_FAILURE() << "no placement in \"" << transform << "\"";
  }
  return placement;
}

bool white_near(const RgbImage& image, double x, double y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = static_cast<int>(std::floor(x)) + dx, py = static_cast<int>(std::floor(y)) + dy;
      if (px >= 0 && py >= 0 && px < image.width && py < image.height && image.at(px, py) == png_white) return true;
    }
  }
  return false;
}

std::multiset<SvgSegment> undirected_set(const std::vector<SvgSegment>& segments) {
  std::multiset<SvgSegment> set;
  for (const SvgSegment& s : segments) set.insert(test_support::undirected(s));
  return set;
}

std::vector<SvgSegment> traced_text_lines(const std::vector<std::string>& trace) {
  std::vector<SvgSegment> lines;
  for (const std::string& call : trace) {
    std::istringstream in(call);
    std::string name;
    SvgSegment s;
    if (in >> name && name == "line" && in >> s.x1 >> s.y1 >> s.x2 >> s.y2) lines.push_back(s);
  }
  return lines;
}

TEST_F(SpecimenRun, EachRealFontsSheetHasACellPerCharacterAndShowsItsStrokes) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS(SHXTEXT_REAL_SHAPES_FONTS);
  struct Case {
    const char* font;
    int cells;      // the shapes after the description
    int non_empty;  // all but the blank, which has no strokes
  };
  const Case cases[] = {
      {"hershey-vec-cyrillic", 95, 94},       {"hershey-list-timesr", 95, 94},
      {"hershey-scaled-timesib", 95, 94},     {"hershey-compose-rowmant", 222, 221},
      {"hershey-vec-timesr-above10", 95, 94}, {"kst32b-ascii", 95, 94},
      {"librecad-iso-arcs", 95, 94},
  };
  for (const Case& c : cases) {
    const std::string font = real_fonts + c.font;
    for (const char* sheet : {"sheet.svg", "sheet.png"}) {
      const Outcome run = run_with({"--table", font, "-o", sheet});
      ASSERT_EQ(run.exit_status, 0) << c.font << " " << sheet << ": " << describe(run) << run.err;
      EXPECT_EQ(run.out + run.err, "") << c.font;
    }
    const auto svg = sheet_svg("sheet.svg");
    const auto png = sheet_png("sheet.png");
    ASSERT_TRUE(svg && png) << c.font;
    ASSERT_EQ(png->width, svg->width) << c.font;
    ASSERT_EQ(png->height, svg->height) << c.font;
    const auto cells = cells_of(*svg);
    EXPECT_EQ(static_cast<int>(cells.size()), c.cells) << c.font;
    const int non_empty = static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [&](const auto* cell) { return white_inside(*png, *cell) > 0; }));
    EXPECT_EQ(non_empty, c.non_empty) << c.font;

    // The cell of A holds the very strokes the program draws for an A, placed into the cell.
    std::filesystem::remove(path("trace.txt"));
    const Outcome a_run = run_with({"-o", "a.png", font, "A"});
    ASSERT_EQ(a_run.exit_status, 0) << c.font << ": " << describe(a_run);
    const std::vector<SvgSegment> a_strokes = traced_text_lines(trace());
    const test_support::SvgGroup* glyph = svg->group("glyph-41");
    ASSERT_NE(glyph, nullptr) << c.font;
    ASSERT_FALSE(a_strokes.empty()) << c.font;
    EXPECT_EQ(undirected_set(glyph->segments), undirected_set(a_strokes)) << c.font;
    const Placement placement = placement_of(glyph->transform);
    for (const SvgSegment& s : a_strokes) {
      const double x = placement.scale * (s.x1 + s.x2) / 2.0 + placement.dx + 0.5;
      const double y = placement.scale * (s.y1 + s.y2) / 2.0 + placement.dy + 0.5;
      EXPECT_TRUE(white_near(*png, x, y)) << c.font << ": no stroke of A near " << x << "," << y;
    }
  }
}

// A faults (code 3 divides the scale by 0), B calls itself three times
// over until the work bound ends it, C is one plain stroke.
std::string font_with_bad_glyphs() {
  return build_shx({
      {0, "bad glyphs", {21, 7, 0, 0}},
      {65, "", {0x03, 0x00, 0x00}},
      {66, "", {0x01, 0x07, 66, 0x07, 66, 0x07, 66, 0x10, 0x00}},
      {67, "", {0x01, 0x40, 0x00}},
  });
}

TEST_F(SpecimenRun, GlyphThatFaultsOrReachesTheWorkBoundGetsARedFrameAndTheSheetGoesOn) {
  write_file("bad.shx", font_with_bad_glyphs());
  for (const char* sheet : {"sheet.svg", "sheet.png"}) {
    const Outcome run = run_with({"--table", "bad", "-o", sheet});
    ASSERT_EQ(run.exit_status, 0) << sheet << ": " << describe(run) << run.err;
    EXPECT_EQ(run.err, "");
  }
  const auto svg = sheet_svg("sheet.svg");
  const auto png = sheet_png("sheet.png");
  ASSERT_TRUE(svg && png);
  struct Case {
    const char* cell;
    const char* stroke;
    const char* title;
  };
  const Case cases[] = {
      {"cell-41", "#AA0000", "Floating point error: Divide by 0."},
      {"cell-42", "#AA0000", "the work bound ended this glyph"},
      {"cell-43", "#555555", ""},
  };
  for (const Case& c : cases) {
    const test_support::SvgRectangle* cell = svg->rectangle(c.cell);
    ASSERT_NE(cell, nullptr) << c.cell;
    EXPECT_EQ(cell->stroke, c.stroke) << c.cell;
    EXPECT_EQ(cell->title, c.title) << c.cell;
    const bool red_frame = png->at(static_cast<int>(cell->x), static_cast<int>(cell->y + cell->height / 2)) == png_red;
    EXPECT_EQ(red_frame, std::string(c.stroke) == "#AA0000") << c.cell;
  }
  EXPECT_GT(white_inside(*png, *svg->rectangle("cell-43")), 0) << "the plain glyph after the bad ones is drawn";
  EXPECT_GT(white_inside(*png, *svg->rectangle("cell-42")), 0) << "what B drew before the bound is shown";
}

TEST_F(SpecimenRun, RangeChoosesTheCellsAndAMissingPageIsRefused) {
  write_file("font.shx", font_74());  // A, B and a
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {{}, {"cell-41", "cell-42", "cell-61"}},
      {{"--range", "0x41-0x42"}, {"cell-41", "cell-42"}},
      {{"-r", "66"}, {"cell-42"}},
      {{"--range", "0x62-0xFFFF"}, {}},
      {{"--page", "1"}, {"cell-41", "cell-42", "cell-61"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--table", "font", "-o", "-", "--format", "svg"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outcome run = run_with(arguments);
    ASSERT_EQ(run.exit_status, 0) << describe(run) << run.err;
    std::string error;
    const auto svg = test_support::read_svg(run.out, error);
    ASSERT_TRUE(svg) << error;
    std::vector<std::string> ids;
    for (const auto* cell : cells_of(*svg)) ids.push_back(cell->id);
    EXPECT_EQ(ids, c.cells) << (c.options.empty() ? "" : c.options[0] + " " + c.options[1]);
  }
  const Outcome beyond = run_with({"--table", "font", "-o", "sheet.png", "--page", "2"});
  EXPECT_EQ(beyond.exit_status, 2) << describe(beyond);
  EXPECT_EQ(beyond.err, "shxtext: the sheet has 1 page, not 2\n");
  EXPECT_FALSE(file_exists("sheet.png"));
}

TEST_F(SpecimenRun, UnifontSheetRunsOverNumberedPagesOfEveryCharacter) {
  const std::string font = real_fonts + "kst32b.shx";
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b.shx");
  const Outcome run = run_with({"--table", font, "-o", "sheet.svg"});
  ASSERT_EQ(run.exit_status, 0) << describe(run) << run.err;
  // 6,721 characters, 256 a page: 26 full pages and 65 on the 27th.
  std::size_t cells = 0;
  for (int page = 1; page <= 27; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "sheet-%03d.svg", page);
    const auto svg = sheet_svg(name);
    ASSERT_TRUE(svg) << name;
    const std::size_t on_page = cells_of(*svg).size();
    EXPECT_EQ(on_page, page < 27 ? 256u : 65u) << name;
    cells += on_page;
  }
  EXPECT_EQ(cells, 6721u);
  EXPECT_FALSE(file_exists("sheet-028.svg"));
  EXPECT_FALSE(file_exists("sheet.svg"));

  // Its first page as a picture: every cell but those of line feed and blank shows strokes.
  ASSERT_EQ(run_with({"--table", font, "-o", "first.png", "--page", "1"}).exit_status, 0);
  const auto png = sheet_png("first.png");
  const auto first = sheet_svg("sheet-001.svg");
  ASSERT_TRUE(png && first);
  std::vector<std::string> empty;
  for (const auto* cell : cells_of(*first)) {
    if (white_inside(*png, *cell) == 0) empty.push_back(cell->id);
  }
  EXPECT_EQ(empty, (std::vector<std::string>{"cell-0A", "cell-20"}));
}

TEST_F(SpecimenRun, BigfontAndUnifontShowTheSameGlyphsUnderTheirOwnCodes) {
  const std::string unifont = real_fonts + "kst32b.shx";
  const std::string bigfont = real_fonts + "kst32b-sjis.shx";
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b.shx", "kst32b-sjis.shx", "kst32b-ascii.shx");
  // The bigfont keeps the unifont's shape bytes under the Shift_JIS code:
  // 亜 U+4E9C is 0x889F, 愛 U+611B is 0x88A4 (iconv -t SHIFT_JIS says so).
  ASSERT_EQ(run_with({"--table", bigfont, "-r", "0x889F-0x88A4", "-o", "bigfont.svg"}).exit_status, 0);
  const auto from_bigfont = sheet_svg("bigfont.svg");
  ASSERT_TRUE(from_bigfont);
  EXPECT_EQ(cells_of(*from_bigfont).size(), 6u) << "0x889F to 0x88A4";
  // A pair: the primary font's characters, then the bigfont's double-byte ones.
  const std::string pair = real_fonts + "kst32b-ascii," + bigfont;
  ASSERT_EQ(run_with({"--table", pair, "-r", "0x7E-0x8140", "-o", "pair.svg"}).exit_status, 0);
  const auto pair_start = sheet_svg("pair.svg");
  ASSERT_TRUE(pair_start);
  std::vector<std::string> ids;
  for (const auto* cell : cells_of(*pair_start)) ids.push_back(cell->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"cell-7E", "cell-big-8140"}));
  ASSERT_EQ(run_with({"--table", pair, "-r", "0x889F-0x88A4", "-o", "pair.svg"}).exit_status, 0);
  const auto from_pair = sheet_svg("pair.svg");
  ASSERT_TRUE(from_pair);
  ASSERT_NE(from_pair->group("glyph-big-889F"), nullptr);
  ASSERT_NE(from_bigfont->group("glyph-889F"), nullptr);
  EXPECT_EQ(from_pair->group("glyph-big-889F")->segments, from_bigfont->group("glyph-889F")->segments);

  for (const auto& [unicode, shift_jis] : {std::pair{"4E9C", "889F"}, std::pair{"611B", "88A4"}}) {
    ASSERT_EQ(run_with({"--table", unifont, "-r", std::string("0x") + unicode, "-o", "unifont.svg"}).exit_status, 0);
    const auto from_unifont = sheet_svg("unifont.svg");
    ASSERT_TRUE(from_unifont);
    const test_support::SvgGroup* a = from_unifont->group(std::string("glyph-") + unicode);
    const test_support::SvgGroup* b = from_bigfont->group(std::string("glyph-") + shift_jis);
    ASSERT_NE(a, nullptr) << unicode;
    ASSERT_NE(b, nullptr) << shift_jis;
    EXPECT_FALSE(a->segments.empty()) << unicode;
    EXPECT_EQ(a->segments, b->segments) << unicode << " and " << shift_jis;
  }
}

}  // namespace
}  // namespace e2e
