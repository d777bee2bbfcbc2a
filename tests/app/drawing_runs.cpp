// End-to-end runs that write drawings of the fonts' geometry: each format
// read back and compared with the strokes the small test font defines, the
// style and look options, missing characters, several lines, and statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "shxtext_run.h"
#include "test_fonts.h"
#include "tests/support/dxf_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/svg_path.h"
#include "tests/support/svg_reader.h"

namespace e2e {
namespace {

using test_support::PathVertex;
using Strokes = std::vector<std::vector<PathVertex>>;

// "AB" in the 74-byte font (height 21) at height h: A lifts the pen one unit
// up and draws four to the right; B goes on from there, two up and two right.
Strokes ab_strokes(double h) {
  // The font's height of 21 units is scaled to h. At h = 42, s is 2: A runs from (0, 2) to (8, 2),
  // and B from (8, 2) through (8, 6) to (12, 6). The y axis points up from the baseline.
  const double s = h / 21;
  return {{{0, s, 0}, {4 * s, s, 0}}, {{4 * s, s, 0}, {4 * s, 3 * s, 0}, {6 * s, 3 * s, 0}}};
}

// Takes the strokes by value, so the caller's set stays as it was. Bulges are left alone because a
// shift does not change the shape of an arc.
Strokes moved(Strokes strokes, double dx, double dy) {
  for (auto& stroke : strokes) {
    for (PathVertex& v : stroke) {
      v.x += dx;
      v.y += dy;
    }
  }
  return strokes;
}

// Turned clockwise by 90 degrees as seen: (x, y) -> (y, -x).
Strokes turned_clockwise(Strokes strokes) {
  for (auto& stroke : strokes) {
    // The braces build a whole new vertex from the old x and y before the assignment, so no
    // temporary is needed: (4, 1) becomes (1, -4). A rotation keeps the direction in which an arc
    // bends, so the bulge keeps its sign; a mirroring would have to negate it.
    for (PathVertex& v : stroke) v = {v.y, -v.x, v.bulge};
  }
  return strokes;
}

// Strokes are matched by position, so their order and direction count too. The sizes are asserted
// before the indexing that relies on them. A failed ASSERT leaves just this helper; the calling
// test goes on to its next statement.
void expect_strokes(const Strokes& actual, const Strokes& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual[i].size(), expected[i].size()) << what << " stroke " << i;
    for (std::size_t k = 0; k < expected[i].size(); ++k) {
      // The tolerance absorbs rounding from the scaling and from the decimal text of the file
      // formats; it is far below a visible difference.
      EXPECT_NEAR(actual[i][k].x, expected[i][k].x, 1e-9) << what << " " << i << "/" << k;
      EXPECT_NEAR(actual[i][k].y, expected[i][k].y, 1e-9) << what << " " << i << "/" << k;
      EXPECT_NEAR(actual[i][k].bulge, expected[i][k].bulge, 1e-9) << what << " " << i << "/" << k;
    }
  }
}

// Fixture for runs driven by command-line arguments instead of the dialogue. Relative names such
// as "font" and "out.svg" resolve in the test's directory, which is also where read_file looks.
class DrawingRun : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("font.shx", font_74());
  }

  Outcome run_with(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {SHXTEXT_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Standard input is empty: the text to draw comes from the arguments or from a text file.
    return run_piped(argv, "", environment, directory);
  }

  std::string read_file(std::string_view name) const {
    // Binary mode keeps PNG and PDF bytes unaltered. A file that cannot be opened gives an empty
    // string, so its absence shows up as an error from the format's reader.
    std::ifstream file(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  // Runs and reads the SVG the run wrote.
  std::optional<test_support::SvgDocument> svg_of(const std::vector<std::string>& arguments) const {
    std::vector<std::string> with_output = arguments;
    // The output option goes after the font and the text, so these runs also depend on options
    // being accepted behind the operands.
    with_output.insert(with_output.end(), {"-o", "out.svg"});
    const Outcome run = run_with(with_output);
    // Checked apart from the parsing, because an out.svg left by an earlier call in the same test
    // would still parse after a failed run. Any message on standard error counts as a failure
    // here, even with status 0.
    if (run.exit_status != 0 || !run.err.empty()) ADD_FAILURE() << describe(run) << run.err;
    std::string error;
    auto svg = test_support::read_svg(read_file("out.svg"), error);
    if (!svg) ADD_FAILURE() << error;
    return svg;
  }

  // As svg_of, but a message on standard error alone is tolerated. An unreadable picture gives an
  // empty optional, which the caller must test before use.
  std::optional<test_support::RgbaImage> png_of(const std::vector<std::string>& arguments) const {
    std::vector<std::string> with_output = arguments;
    with_output.insert(with_output.end(), {"-o", "out.png"});
    const Outcome run = run_with(with_output);
    if (run.exit_status != 0) ADD_FAILURE() << describe(run) << run.err;
    std::string error;
    auto png = test_support::read_png_rgba(read_file("out.png"), error);
    if (!png) ADD_FAILURE() << error;
    return png;
  }
};

Strokes svg_strokes(const test_support::SvgDocument& svg) {
  Strokes strokes;
  // Reading just this group keeps a background out of the strokes. Without the group the result is
  // empty, after a recorded failure.
  const test_support::SvgGroup* text = svg.group("text");
  if (text == nullptr) {
    ADD_FAILURE() << "no text group";
    return strokes;
  }
  for (const std::string& d : text->paths) {
    std::string error;
    const auto read = test_support::read_path(d, error);
    if (!read) ADD_FAILURE() << d << ": " << error;
    // One path element may hold several strokes. They are appended in document order, which
    // expect_strokes relies on.
    if (read) strokes.insert(strokes.end(), read->begin(), read->end());
  }
  return strokes;
}

Strokes dxf_strokes(const test_support::DxfFile& dxf) {
  Strokes strokes;
  for (const auto& polyline : dxf.polylines) {
    std::vector<PathVertex> stroke;
    double bulge = 0;  // DXF keeps it where the piece starts
    for (const auto& v : polyline.vertices) {
      // PathVertex carries the bulge at the end of a piece, so each value moves one vertex on: DXF
      // bulges b, 0 on two vertices become 0, b. The first vertex gets 0, and the last vertex's
      // own value is dropped, since no piece of an open line starts there.
      stroke.push_back({v.x, v.y, bulge});
      bulge = v.bulge;
    }
    strokes.push_back(stroke);
  }
  return strokes;
}

TEST_F(DrawingRun, SvgAndDxfHoldTheTextsStrokesInDrawingUnits) {
  struct Case {
    std::vector<std::string> options;
    Strokes expected;
  };
  // The first case fixes the default height at 42. At height 21 a font unit is one drawing unit,
  // so right alignment shifts by the text's width of 6 and top alignment by the full height of 21.
  const Case cases[] = {
      {{}, ab_strokes(42)},
      {{"--height", "63"}, ab_strokes(63)},
      {{"--height", "21", "--angle", "90"}, turned_clockwise(ab_strokes(21))},
      {{"--height", "21", "--align", "right"}, moved(ab_strokes(21), -6, 0)},
      {{"--height", "21", "--valign", "top"}, moved(ab_strokes(21), 0, -21)},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& option : c.options) what += option + " ";
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"font", "AB"});
    const auto svg = svg_of(arguments);
    ASSERT_TRUE(svg) << what;
    expect_strokes(svg_strokes(*svg), c.expected, "SVG " + what);

    // svg_of added its "-o out.svg" to a copy, so the arguments hold no output option yet and the
    // DXF run differs from the SVG run in nothing else.
    arguments.insert(arguments.end(), {"-o", "out.dxf"});
    const Outcome run = run_with(arguments);
    ASSERT_EQ(run.exit_status, 0) << what << describe(run) << run.err;
    std::string error;
    const auto dxf = test_support::read_dxf(read_file("out.dxf"), error);
    ASSERT_TRUE(dxf) << error;
    EXPECT_EQ(dxf->version, "AC1015");
    expect_strokes(dxf_strokes(*dxf), c.expected, "DXF " + what);
  }
}

TEST_F(DrawingRun, SvgFramesTheInkWithAMarginAndTakesTheLook) {
  const auto plain = svg_of({"font", "AB"});
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->view_box.size(), 4u);
  // 3.5 is exact in binary, so the comparison below can demand equality.
  const double stroke_width = 42.0 / 12;
  EXPECT_EQ(std::stod(plain->group("text")->stroke_width), stroke_width) << "the default pen, a twelfth of the height";
  EXPECT_EQ(plain->group("text")->stroke, "#000000");
  EXPECT_TRUE(plain->rectangles.empty()) << "no background unless asked for";
  // Checking the vertices is enough because these strokes are straight. Each is widened by half
  // the pen, 1.75: the corner at (12, 6) needs the frame to reach x = 13.75 and, with SVG's y
  // pointing down, y = -7.75.
  for (const auto& stroke : svg_strokes(*plain)) {
    for (const PathVertex& v : stroke) {
      EXPECT_GE(v.x - stroke_width / 2, plain->view_box[0]);
      EXPECT_LE(v.x + stroke_width / 2, plain->view_box[0] + plain->view_box[2]);
      EXPECT_GE(-v.y - stroke_width / 2, plain->view_box[1]) << "y turned downward";
      EXPECT_LE(-v.y + stroke_width / 2, plain->view_box[1] + plain->view_box[3]);
    }
  }
  // A colour name and upper-case digits both come out as lower-case hexadecimal, which the string
  // comparisons below require.
  const auto styled = svg_of({"--color", "red", "--stroke-width", "0.5", "--background", "#FFEEDD", "font", "AB"});
  ASSERT_TRUE(styled);
  EXPECT_EQ(styled->group("text")->stroke, "#ff0000");
  EXPECT_EQ(styled->group("text")->stroke_width, "0.5");
  ASSERT_EQ(styled->rectangles.size(), 1u);
  EXPECT_EQ(styled->rectangles[0].fill, "#ffeedd");
}

TEST_F(DrawingRun, LinesOfATextFileStandFiveThirdsOfTheHeightApart) {
  // One line ends in CRLF and the other in LF, and both must read alike. The final line end must
  // not add a third line; an empty one would draw nothing but could move the frame.
  write_file("lines.txt", "AB\r\nAB\n");
  for (const char* spacing : {"1", "1.5"}) {
    const auto svg = svg_of({"--height", "21", "--line-spacing", spacing, "--text-file", "lines.txt", "font"});
    ASSERT_TRUE(svg);
    Strokes expected = ab_strokes(21);
    // Five thirds of 21 is 35, so the second line lies 35 lower at spacing 1 and 52.5 lower at
    // 1.5.
    const Strokes second = moved(ab_strokes(21), 0, -35 * std::atof(spacing));
    expected.insert(expected.end(), second.begin(), second.end());
    expect_strokes(svg_strokes(*svg), expected, spacing);
  }
}

TEST_F(DrawingRun, MissingCharactersAreNamedOnceAndTheRestIsDrawn) {
  // Run directly because svg_of would reject the expected message. The literal is split before B,
  // which would otherwise be read as another hexadecimal digit of the escape. The character occurs
  // twice but is reported once, and it must not advance the pen, or B would no longer start at x =
  // 4.
  const Outcome run = run_with({"-o", "out.svg", "--height", "21", "font", "A\xE6\x97\xA5\xE6\x97\xA5" "B"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.err, "shxtext: font has no shape for \xE6\x97\xA5 (U+65E5)\n");
  std::string error;
  const auto svg = test_support::read_svg(read_file("out.svg"), error);
  ASSERT_TRUE(svg) << error;
  expect_strokes(svg_strokes(*svg), ab_strokes(21), "A and B as if nothing were between them");
}

TEST_F(DrawingRun, GlyphsCutShortAreNamedAndATextPastItsBudgetIsNotWritten) {
  // R and S call themselves three times over, each to the work bound.
  write_file("heavy.shx", build_shx({{0, "heavy", {21, 7, 0, 0}},
                                     {65, "", {0x01, 0x40, 0x00}},
                                     {82, "", {0x01, 0x07, 82, 0x07, 82, 0x07, 82, 0x00}},
                                     {83, "", {0x01, 0x07, 83, 0x07, 83, 0x07, 83, 0x00}}}));
  // 52 is the hexadecimal code of R (82), listed once for two uses. A glyph cut short is a
  // warning: the status stays 0 and the drawing is written.
  const Outcome one = run_with({"-o", "out.svg", "heavy", "RARA"});
  EXPECT_EQ(one.exit_status, 0) << describe(one);
  EXPECT_EQ(one.err, "shxtext: heavy drew these glyphs only in part (damaged, or ended by the work bound): 52\n");
  EXPECT_TRUE(file_exists("out.svg"));

  // S costs as much as R, yet R and S together exhaust the budget where R twice did not, so the
  // two tests pass together only if repeating a glyph is cheaper than a new one. The separate file
  // name matters: out.svg already exists from the run before.
  const Outcome two = run_with({"-o", "spent.svg", "heavy", "RASA"});
  EXPECT_EQ(two.exit_status, 4) << describe(two);
  EXPECT_NE(two.err.find("shxtext: the text's work budget ran out before its end"), std::string::npos) << two.err;
  EXPECT_FALSE(file_exists("spent.svg"));
}

TEST_F(DrawingRun, StandardOutputGetsTheDrawingAndFailuresTheirStatuses) {
  // Standard output has no file suffix to choose the format by, so --format names it.
  const Outcome dxf = run_with({"-o", "-", "--format", "dxf", "font", "AB"});
  EXPECT_EQ(dxf.exit_status, 0) << describe(dxf);
  std::string error;
  ASSERT_TRUE(test_support::read_dxf(dxf.out, error)) << error;

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string error_start;
  };
  // 1048577 bytes, one more than 1 MiB, so this is the smallest size past the bound.
  write_file("long.txt", std::string((std::size_t{1} << 20) + 1, '\n'));
  const Case cases[] = {
      {{"-o", "out.svg", "missing", "AB"}, 1, "shxtext: cannot load the font missing: "},
      {{"-o", "no/such/dir/out.svg", "font", "AB"}, 2, "shxtext: cannot write the picture to no/such/dir/out.svg: "},
      {{"-o", "out.svg", "--text-file", "no-such.txt", "font"}, 2, "shxtext: cannot read the text file no-such.txt: "},
      // The text is read to a bound, from a device that never ends too.
      {{"-o", "out.svg", "--text-file", "/dev/zero", "font"}, 2,
       "shxtext: the text file /dev/zero holds more than 1 MiB of text\n"},
      {{"-o", "out.svg", "--text-file", "long.txt", "font"}, 2,
       "shxtext: the text file long.txt holds more than 1 MiB of text\n"},
#if !SHXTEXT_CAIRO
      {{"-o", "out.pdf", "font", "AB"}, 2, "shxtext: cannot write the picture to out.pdf: this build of shxtext has no PDF"},
#endif
  };
  for (const Case& c : cases) {
    const Outcome run = run_with(c.arguments);
    EXPECT_EQ(run.exit_status, c.status) << c.arguments[1] << ": " << describe(run);
    // Just the start is compared, which leaves room for a reason after the colon in the messages
    // that end there.
    EXPECT_EQ(run.err.rfind(c.error_start, 0), 0u) << run.err;
    EXPECT_FALSE(file_exists("out.svg"));
  }
}

#if SHXTEXT_CAIRO

// Distinct levels of grey in a picture's opaque pixels, and its alphas.
std::set<std::uint32_t> levels(const test_support::RgbaImage& image, bool alpha) {
  std::set<std::uint32_t> found;
  for (int y = 0; y < image.height; ++y) {
    // Pixels are packed as RGBA with red in the top byte. In a grey pixel red equals the other
    // channels, so 0x808080FF yields 0x80 as its level and 0xFF as its alpha.
    for (int x = 0; x < image.width; ++x) found.insert(alpha ? image.at(x, y) & 0xFF : image.at(x, y) >> 24);
  }
  return found;
}

TEST_F(DrawingRun, PngIsOnePixelAUnitAntiAliasedOnWhiteOrTransparent) {
  const auto small = png_of({"--height", "50", "font", "AB"});
  const auto large = png_of({"--height", "100", "font", "AB"});
  ASSERT_TRUE(small && large);
  const double ratio = static_cast<double>(large->height) / small->height;
  // The sizes are rounded up to whole pixels, so doubling the height doubles them only
  // approximately.
  EXPECT_NEAR(ratio, 2, 0.15) << small->height << " and " << large->height;
  EXPECT_NEAR(static_cast<double>(large->width) / small->width, 2, 0.15);
  EXPECT_EQ(large->at(0, 0), 0xFFFFFFFFu) << "white paper by default";
  // Hard-edged black on white would have two levels.
  EXPECT_GT(levels(*large, false).size(), 20u) << "anti-aliased edges";

  // The same size as the SVG's frame.
  const auto svg = svg_of({"--height", "100", "font", "AB"});
  ASSERT_TRUE(svg);
  // A fractional frame is rounded up, so that a width of 40.2 would need 41 pixels and no ink is
  // cut off.
  EXPECT_EQ(large->width, static_cast<int>(std::ceil(svg->width)));
  EXPECT_EQ(large->height, static_cast<int>(std::ceil(svg->height)));

  const auto clear = png_of({"--height", "100", "--background", "none", "--color", "#0000ff", "font", "AB"});
  ASSERT_TRUE(clear);
  EXPECT_TRUE(clear->has_alpha);
  EXPECT_EQ(clear->at(0, 0) & 0xFF, 0u) << "transparent";
  // The alphas are counted here because blue strokes have no red for the grey levels to show.
  EXPECT_GT(levels(*clear, true).size(), 20u) << "edges of many levels of cover";
}

TEST_F(DrawingRun, PdfIsOnePageAtOnePointAUnit) {
  const Outcome run = run_with({"--height", "100", "-o", "out.pdf", "font", "AB"});
  ASSERT_EQ(run.exit_status, 0) << describe(run) << run.err;
  const std::string pdf = read_file("out.pdf");
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  const auto svg = svg_of({"--height", "100", "font", "AB"});
  ASSERT_TRUE(svg);
  std::smatch box;
  // Searches the raw bytes of the file, so the page's dictionary has to be stored uncompressed for
  // the box to be found.
  ASSERT_TRUE(std::regex_search(pdf, box, std::regex(R"(/MediaBox \[ *0 0 ([0-9.]+) ([0-9.]+))")));
  EXPECT_EQ(std::stod(box[1]), svg->width);
  EXPECT_EQ(std::stod(box[2]), svg->height);
  // The page box has been checked by now; without the tool, just the rendered look goes untested.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftoppm to render the PDF with";
  // At 72 dots per inch one PDF point, 1/72 inch, becomes one pixel, so the page's pixel size can
  // be compared with the SVG's units. -singlefile keeps a page number out of the name page.png.
  const std::string render = "cd '" + directory + "' && pdftoppm -r 72 -png -singlefile out.pdf page";
  ASSERT_EQ(std::system(render.c_str()), 0);
  std::string error;
  const auto page = test_support::read_png_rgba(read_file("page.png"), error);
  ASSERT_TRUE(page) << error;
  EXPECT_EQ(page->width, static_cast<int>(svg->width));
  EXPECT_EQ(page->height, static_cast<int>(svg->height));
  const std::set<std::uint32_t> greys = levels(*page, false);
  // The set is sorted, so its first element is the darkest level.
  EXPECT_EQ(*greys.begin(), 0u) << "black strokes";
  EXPECT_GT(greys.size(), 5u) << "their edges smooth";
}

#endif

}  // namespace
}  // namespace e2e
