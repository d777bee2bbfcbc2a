// End-to-end runs of --table: the specimen sheet of every real font drawn
// from the fonts' geometry, glyphs that are damaged or reach the work bound,
// ranges and pages, and a sheet of many pages as one PDF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "shxtext_run.h"
#include "test_fonts.h"
#include "tests/support/png_reader.h"
#include "tests/support/real_fonts.h"
#include "tests/support/svg_path.h"
#include "tests/support/svg_reader.h"

namespace e2e {
namespace {

using test_support::PathVertex;
using test_support::RgbImage;
using test_support::SvgDocument;
using test_support::SvgGroup;

const std::string real_fonts = test_support::real_fonts_folder();

constexpr bool with_cairo = SHXTEXT_CAIRO;  // PNG sheets are drawn by cairo
constexpr const char* frame_grey = "#555555";
constexpr const char* mark_red = "#aa0000";

using Strokes = std::vector<std::vector<PathVertex>>;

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

std::vector<const SvgGroup*> cells_of(const SvgDocument& sheet) {
  std::vector<const SvgGroup*> cells;
  for (const SvgGroup& group : sheet.groups) {
    if (group.id.rfind("cell-", 0) == 0) cells.push_back(&group);
  }
  return cells;
}

Strokes strokes_of(const SvgGroup& group) {
  Strokes strokes;
  for (const std::string& d : group.paths) {
    std::string error;
    const auto read = test_support::read_path(d, error);
    if (!read) {
      ADD_FAILURE() << d << ": " << error;
      continue;
    }
    strokes.insert(strokes.end(), read->begin(), read->end());
  }
  return strokes;
}

// A cell's frame, in the SVG's axes (y downward).
struct Frame {
  double left = 0, top = 0, right = 0, bottom = 0;
};

Frame frame_of(const SvgGroup& cell) {
  const Strokes strokes = strokes_of(cell);
  Frame frame{1e9, 1e9, -1e9, -1e9};
  if (strokes.empty()) ADD_FAILURE() << cell.id << " has no frame";
  for (const auto& stroke : strokes) {
    for (const PathVertex& v : stroke) {
      frame.left = std::min(frame.left, v.x);
      frame.right = std::max(frame.right, v.x);
      frame.top = std::min(frame.top, -v.y);
      frame.bottom = std::max(frame.bottom, -v.y);
    }
  }
  return frame;
}

// Pixels inside a cell's frame dark enough to be a glyph's ink: the frames,
// baselines and labels are lighter greys and blue.
int ink_inside(const RgbImage& image, const Frame& cell) {
  int ink = 0;
  for (int y = static_cast<int>(cell.top) + 2; y < cell.bottom - 1; ++y) {
    for (int x = static_cast<int>(cell.left) + 2; x < cell.right - 1; ++x) {
      const std::uint32_t pixel = image.at(x, y);
      if ((pixel >> 16) < 0x50 && ((pixel >> 8) & 0xFF) < 0x50 && (pixel & 0xFF) < 0x50) ++ink;
    }
  }
  return ink;
}

// Two glyphs' strokes equal up to where they were put: each vertex less the
// first vertex of its drawing.
void expect_same_up_to_translation(const Strokes& a, const Strokes& b, const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  ASSERT_FALSE(a.empty()) << what;
  const PathVertex a0 = a[0][0], b0 = b[0][0];
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].size(), b[i].size()) << what << " stroke " << i;
    for (std::size_t k = 0; k < a[i].size(); ++k) {
      EXPECT_NEAR(a[i][k].x - a0.x, b[i][k].x - b0.x, 1e-9) << what << " " << i << "/" << k;
      EXPECT_NEAR(a[i][k].y - a0.y, b[i][k].y - b0.y, 1e-9) << what << " " << i << "/" << k;
      EXPECT_NEAR(a[i][k].bulge, b[i][k].bulge, 1e-9) << what << " " << i << "/" << k;
    }
  }
}

TEST_F(SpecimenRun, EachRealFontsSheetShowsEveryCharacterAtTheFontsHeightOnItsBaseline) {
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
    for (const char* sheet : {"sheet.svg", with_cairo ? "sheet.png" : nullptr}) {
      if (sheet == nullptr) continue;
      const Outcome run = run_with({"--table", font, "-o", sheet});
      ASSERT_EQ(run.exit_status, 0) << c.font << " " << sheet << ": " << describe(run) << run.err;
      EXPECT_EQ(run.out + run.err, "") << c.font;
    }
    const auto svg = sheet_svg("sheet.svg");
    ASSERT_TRUE(svg) << c.font;
    const auto png = with_cairo ? sheet_png("sheet.png") : std::nullopt;
    if (with_cairo) {
      ASSERT_TRUE(png) << c.font;
      ASSERT_EQ(png->width, svg->width) << c.font << ": one pixel a unit";
      ASSERT_EQ(png->height, svg->height) << c.font;
    }
    const auto cells = cells_of(*svg);
    EXPECT_EQ(static_cast<int>(cells.size()), c.cells) << c.font;
    int drawn = 0, inked = 0;
    for (const SvgGroup* cell : cells) {
      EXPECT_EQ(cell->stroke, frame_grey) << c.font << " " << cell->id;
      const SvgGroup* glyph = svg->group("glyph-" + cell->id.substr(5));
      ASSERT_NE(glyph, nullptr) << cell->id;
      if (!glyph->paths.empty()) ++drawn;
      if (png && ink_inside(*png, frame_of(*cell)) > 0) ++inked;
    }
    EXPECT_EQ(drawn, c.non_empty) << c.font;
    if (png) {
      EXPECT_EQ(inked, c.non_empty) << c.font << ": the PNG shows the same glyphs";
    }

    // The cell of A holds the strokes of a drawing of "A" at the cell's height,
    // its origin on the cell's baseline.
    const Outcome a_run = run_with({"-o", "a.svg", "--height", "28", font, "A"});
    ASSERT_EQ(a_run.exit_status, 0) << c.font << ": " << describe(a_run);
    const auto a = sheet_svg("a.svg");
    ASSERT_TRUE(a && a->group("text"));
    const Strokes drawing = strokes_of(*a->group("text"));
    const Strokes in_cell = strokes_of(*svg->group("glyph-41"));
    expect_same_up_to_translation(in_cell, drawing, c.font);
    const double origin_y = -(in_cell[0][0].y - drawing[0][0].y);  // the SVG's y of the cell's origin
    const Frame cell = frame_of(*svg->group("cell-41"));
    bool on_a_baseline = false;
    for (const auto& line : strokes_of(*svg->group("baselines"))) {
      const bool in_this_cell = line[0].x > cell.left && line[0].x < cell.right && -line[0].y > cell.top &&
                                -line[0].y < cell.bottom;
      if (in_this_cell) on_a_baseline = std::fabs(-line[0].y - origin_y) < 1e-9 && line[0].y == line[1].y;
    }
    EXPECT_TRUE(on_a_baseline) << c.font;
  }
}

TEST_F(SpecimenRun, SheetsHeaderNamesTheFontItsKindHeightsAndCodePage) {
  const std::string bigfont = real_fonts + "kst32b-sjis.shx";
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b-sjis.shx");
  write_file("font.shx", font_74());
  // A bigfont of height byte 0 whose ink, 7 units cut to a third, measures 7/3.
  const shx_test::Bytes thirds = shx_test::build_bigfont(
      {{0x81, 0xFE}}, shx_test::definition("thirds", {0, 0, 2, 0}),
      {{0x8140, shx_test::definition("", {0x03, 3, 0x74, 0})}}, 3);
  write_file("thirds.shx", std::string(thirds.begin(), thirds.end()));
  struct Case {
    std::string font;
    std::vector<std::string> facts;
  };
  const Case cases[] = {
      // A shapes font's labels name its characters in code page 850.
      {"font", {"kind shapes   height 21   below", "code page CP850", "3 characters"}},
      {bigfont, {"kind bigfont", "height ", "code page SHIFT_JIS", "page 1 of 3"}},
      // A measured height to four digits; a pair gives its bigfont's height too.
      {"thirds", {"kind bigfont   height 2.333 (measured)   below"}},
      {"font,thirds", {"kind shapes + bigfont   height 21   bigfont height 2.333 (measured)   below"}},
  };
  for (const Case& c : cases) {
    const Outcome run = run_with({"--table", c.font, "-r", "0x41-0x889F", "-p", "1", "-o", "sheet.svg"});
    ASSERT_EQ(run.exit_status, 0) << describe(run) << run.err;
    const auto svg = sheet_svg("sheet.svg");
    ASSERT_TRUE(svg);
    const SvgGroup* name = svg->group("description-name");
    const SvgGroup* facts = svg->group("description-facts");
    ASSERT_TRUE(name && facts) << c.font;
    EXPECT_FALSE(name->paths.empty()) << "the name is drawn";
    for (const std::string& fact : c.facts) EXPECT_NE(facts->title.find(fact), std::string::npos) << facts->title;
  }
}

// A's code 3 divides by 0 (the geometry reads it as damaged), B calls itself
// over and over until the work bound ends it, C is one plain stroke.
std::string font_with_bad_glyphs() {
  return build_shx({
      {0, "bad glyphs", {21, 7, 0, 0}},
      {65, "", {0x03, 0x00, 0x00}},
      {66, "", {0x01, 0x07, 66, 0x07, 66, 0x07, 66, 0x10, 0x00}},
      {67, "", {0x01, 0x40, 0x00}},
  });
}

TEST_F(SpecimenRun, GlyphsThatAreDamagedOrReachTheWorkBoundAreMarkedAndTheSheetGoesOn) {
  write_file("bad.shx", font_with_bad_glyphs());
  for (const char* sheet : {"sheet.svg", with_cairo ? "sheet.png" : nullptr}) {
    if (sheet == nullptr) continue;
    const Outcome run = run_with({"--table", "bad", "-o", sheet});
    ASSERT_EQ(run.exit_status, 0) << sheet << ": " << describe(run) << run.err;
    EXPECT_EQ(run.err, "");
  }
  const auto svg = sheet_svg("sheet.svg");
  ASSERT_TRUE(svg);
  const auto png = with_cairo ? sheet_png("sheet.png") : std::nullopt;
  struct Case {
    const char* cell;
    const char* stroke;
    const char* title;
  };
  const Case cases[] = {
      {"cell-41", mark_red, "this glyph is damaged: an operand runs past its end"},
      {"cell-42", mark_red, "the work bound ended this glyph"},
      {"cell-43", frame_grey, "43 C U+0043"},
  };
  for (const Case& c : cases) {
    const SvgGroup* cell = svg->group(c.cell);
    ASSERT_NE(cell, nullptr) << c.cell;
    EXPECT_EQ(cell->stroke, c.stroke) << c.cell;
    EXPECT_EQ(cell->title, c.title) << c.cell;
    if (!png) continue;
    const Frame frame = frame_of(*cell);
    // The top edge, which no other cell shares.
    const std::uint32_t edge = png->at(static_cast<int>((frame.left + frame.right) / 2), static_cast<int>(frame.top));
    const bool reddish = (edge >> 16) > ((edge >> 8) & 0xFF) + 0x20;
    EXPECT_EQ(reddish, std::string(c.stroke) == mark_red) << c.cell << std::hex << " " << edge;
  }
  EXPECT_FALSE(svg->group("glyph-43")->paths.empty()) << "the plain glyph after the bad ones is drawn";
  EXPECT_FALSE(svg->group("glyph-42")->paths.empty()) << "what B drew before the bound is shown";
  if (png) {
    EXPECT_GT(ink_inside(*png, frame_of(*svg->group("cell-42"))), 0) << "and the PNG shows it";
  }
}

// Shape 255 has no slot in the old table, but the drawings draw it, and so does the sheet.
TEST_F(SpecimenRun, TheSheetShowsAShapesFontsShape255) {
  write_file("last.shx", build_shx({{0, "last", {21, 7, 0, 0}}, {65, "", {0x01, 0x40, 0x00}}, {255, "", {0x01, 0x14, 0x00}}}));
  const Outcome run = run_with({"--table", "last", "-o", "sheet.svg"});
  ASSERT_EQ(run.exit_status, 0) << describe(run) << run.err;
  const auto svg = sheet_svg("sheet.svg");
  ASSERT_TRUE(svg);
  const SvgGroup* cell = svg->group("cell-FF");
  const SvgGroup* glyph = svg->group("glyph-FF");
  ASSERT_TRUE(cell && glyph);
  EXPECT_EQ(cell->title, "FF \xC2\xA0 U+00A0") << "code page 850's byte 0xFF";
  EXPECT_EQ(strokes_of(*glyph).size(), 1u);
  EXPECT_NE(svg->group("description-facts")->title.find("   2 characters   page 1 of 1: 41-FF"), std::string::npos)
      << svg->group("description-facts")->title;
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
  const Outcome none = run_with({"--table", "font", "-o", "sheet.png", "--range", "0x62-0xFFFF"});
  EXPECT_EQ(none.exit_status, 2) << describe(none);
  EXPECT_EQ(none.err, "shxtext: the font font has no character from 0x62 to 0xFFFF\n");
  EXPECT_FALSE(file_exists("sheet.png"));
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

  // Its first page as a picture: every cell but those of line feed and blank shows ink.
  if (!with_cairo) return;
  ASSERT_EQ(run_with({"--table", font, "-o", "first.png", "--page", "1"}).exit_status, 0);
  const auto png = sheet_png("first.png");
  const auto first = sheet_svg("sheet-001.svg");
  ASSERT_TRUE(png && first);
  std::vector<std::string> empty;
  for (const auto* cell : cells_of(*first)) {
    if (ink_inside(*png, frame_of(*cell)) == 0) empty.push_back(cell->id);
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

  // Each cell names its character: the code page's for the bigfont, the code point itself for the unifont.
  for (const auto& [unicode, shift_jis, character] :
       {std::tuple{"4E9C", "889F", "\xE4\xBA\x9C"}, std::tuple{"611B", "88A4", "\xE6\x84\x9B"}}) {
    ASSERT_EQ(run_with({"--table", unifont, "-r", std::string("0x") + unicode, "-o", "unifont.svg"}).exit_status, 0);
    const auto from_unifont = sheet_svg("unifont.svg");
    ASSERT_TRUE(from_unifont);
    const SvgGroup* a = from_unifont->group(std::string("glyph-") + unicode);
    const SvgGroup* b = from_bigfont->group(std::string("glyph-") + shift_jis);
    ASSERT_NE(a, nullptr) << unicode;
    ASSERT_NE(b, nullptr) << shift_jis;
    expect_same_up_to_translation(strokes_of(*a), strokes_of(*b), std::string(unicode) + " and " + shift_jis);
    const std::string name = std::string(" ") + character + " U+" + unicode;
    EXPECT_EQ(from_unifont->group(std::string("cell-") + unicode)->title, std::string(unicode) + name);
    EXPECT_EQ(from_bigfont->group(std::string("cell-") + shift_jis)->title, std::string(shift_jis) + name);
  }
}

// A bigfont whose description is `name`, with 一 (0xA440 in Big5) one stroke up.
std::string big5_named(const std::string& name) {
  const shx_test::Bytes description = [&] {
    shx_test::Bytes bytes(name.begin(), name.end());
    bytes.insert(bytes.end(), {0, 21, 0, 2, 0});
    return bytes;
  }();
  const shx_test::Bytes image = shx_test::build_bigfont(
      {{0x81, 0xFE}}, description,
      {{0xA440, shx_test::definition("", {0x14, 0})}, {0xB040, shx_test::definition("", {0x10, 0})}}, 4);
  return std::string(image.begin(), image.end());
}

// The title is the description decoded in the font's code page: a character
// the label font lacks is drawn by the font itself where it has it, else as '?'.
TEST_F(SpecimenRun, TheTitleDrawsADescriptionInAnotherScriptFromTheFontsOwnGlyphs) {
  const auto title_of = [&](const std::string& name) {
    write_file("big.shx", big5_named(name));
    const Outcome run = run_with({"--table", "big", "-o", "-", "--format", "svg"});
    EXPECT_EQ(run.exit_status, 0) << describe(run);
    std::string error;
    const auto svg = test_support::read_svg(run.out, error);
    EXPECT_TRUE(svg) << error;
    const SvgGroup* title = svg ? svg->group("description-name") : nullptr;
    return title != nullptr ? strokes_of(*title) : Strokes{};
  };
  const Strokes own = title_of("\xA4\x40");  // 一
  ASSERT_EQ(own.size(), 1u) << "the font's one stroke";
  ASSERT_EQ(own[0].size(), 2u);
  EXPECT_EQ(own[0][0].x, own[0][1].x) << "upright";
  EXPECT_GT(own[0][1].y, own[0][0].y) << "drawn upward";
  const Strokes lacking = title_of("\xA4\x41");  // 乙, which the font lacks
  const Strokes question = title_of("?");
  EXPECT_GT(question.size(), 0u);
  expect_same_up_to_translation(lacking, question, "the label font's '?'");
}

#if SHXTEXT_CAIRO
TEST_F(SpecimenRun, SheetOfManyPagesIsOnePdfOfThatManyPages) {
  const std::string font = real_fonts + "kst32b-sjis.shx";
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b-sjis.shx");
  const Outcome run = run_with({"--table", font, "-r", "0x8140-0x83FF", "-o", "sheet.pdf"});
  ASSERT_EQ(run.exit_status, 0) << describe(run) << run.err;
  EXPECT_FALSE(file_exists("sheet-001.pdf"));
  ASSERT_EQ(run_with({"--table", font, "-r", "0x8140-0x83FF", "-o", "sheet.svg"}).exit_status, 0);
  const std::string pdf = read_file("sheet.pdf");
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  std::vector<std::string> boxes;
  const std::regex media_box(R"(/MediaBox \[ *[-0-9.]+ [-0-9.]+ ([-0-9.]+ [-0-9.]+))");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), media_box); it != std::sregex_iterator(); ++it) {
    boxes.push_back((*it)[1]);
  }
  // As many pages as the SVG sheet has files, each page the size of its SVG.
  ASSERT_GE(boxes.size(), 2u);
  for (std::size_t page = 1; page <= boxes.size(); ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "sheet-%03zu.svg", page);
    const auto svg = sheet_svg(name);
    ASSERT_TRUE(svg);
    char size[64];
    std::snprintf(size, sizeof size, "%g %g", svg->width, svg->height);
    EXPECT_EQ(boxes[page - 1], size) << "page " << page;
  }
  char after[32];
  std::snprintf(after, sizeof after, "sheet-%03zu.svg", boxes.size() + 1);
  EXPECT_FALSE(file_exists(after));
}
#endif

}  // namespace
}  // namespace e2e
