// End-to-end runs of the program with arguments: the screen's picture
// (--as-screen) from a script to a PNG or SVG file or standard output, the
// fitted picture, the statuses, and --help and --version.
#include <gtest/gtest.h>

#include <algorithm>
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

using test_support::SvgSegment;

// The text's strokes are looked up by white and the marker's by red, so the two are never mixed in
// a comparison.
constexpr const char* svg_white = "#FFFFFF";
constexpr const char* svg_red = "#AA0000";

class CommandLineRun : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("font.shx", font_74());
  }

  // Runs with `arguments`; standard input stays open, so a key wait would
  // hang the run until the deadline.
  Outcome run_with(const std::vector<std::string>& arguments, const Environment& more = {}) const {
    Environment run_environment = environment;
    for (const auto& [name, value] : more) run_environment[name] = value;
    std::vector<std::string> argv = {SHXTEXT_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    PipedChild child(argv, run_environment, directory);
    return child.wait(std::chrono::seconds(30));
  }

  std::string read_file(std::string_view name) const {
    // Binary mode leaves the line-break bytes in a PNG as they are. A file that cannot be opened
    // reads as no bytes, so it is the decoder called on the result that fails the test.
    std::ifstream file(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }
};

// The lines of a trace ("line x1 y1 x2 y2", and "lineto x y" from the
// position of the "moveto" before it) as segments, the marker's lineto first.
struct TracedLines {
  std::vector<SvgSegment> marker;
  std::vector<SvgSegment> text;
};

TracedLines traced_lines(const std::vector<std::string>& trace) {
  TracedLines lines;
  int x = 0, y = 0;
  for (const std::string& call : trace) {
    std::istringstream in(call);
    std::string name;
    in >> name;
    if (name == "moveto") in >> x >> y;
    if (name == "lineto") {
      // The old position goes in as the second end, and the target of the lineto is read over the
      // two zeros: "moveto 10 20", then "lineto 30 20", gives {30, 20, 10, 20}. The segment points
      // backwards, which does not matter to the tests, as they compare through undirected_set.
      SvgSegment segment{0, 0, x, y};
      in >> segment.x1 >> segment.y1;
      lines.marker.push_back(segment);
      x = segment.x1;
      y = segment.y1;
    }
    if (name == "line") {
      SvgSegment segment;
      in >> segment.x1 >> segment.y1 >> segment.x2 >> segment.y2;
      lines.text.push_back(segment);
    }
  }
  return lines;
}

// A multiset counts repeats: a line drawn twice in the trace must be in the picture twice as well.
// The order and direction of drawing drop out of the comparison.
std::multiset<SvgSegment> undirected_set(const std::vector<SvgSegment>& segments) {
  std::multiset<SvgSegment> set;
  for (const SvgSegment& s : segments) set.insert(test_support::undirected(s));
  return set;
}

// ADD_FAILURE marks the test as failed but goes on, since gtest's ASSERT macros work only in
// functions that return void. The caller gets an empty optional and must ASSERT on it before use.
std::optional<test_support::SvgDocument> parsed_svg(const std::string& text) {
  std::string error;
  auto document = test_support::read_svg(text, error);
  if (!document) ADD_FAILURE() << "not a valid SVG: " << error;
  return document;
}

std::optional<test_support::RgbImage> decoded_png(const std::string& bytes) {
  std::string error;
  auto image = test_support::read_png_bytes(bytes, error);
  if (!image) ADD_FAILURE() << "not a PNG: " << error;
  return image;
}

TEST_F(CommandLineRun, PngOutputIsTheDialoguesPictureWithNoKeyWaitAndNothingElseWritten) {
  const Outcome run = run_with({"--as-screen", "-o", "out.png", "font", "AB"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(trace(), trace_of_ab_at_0()) << "the same graphics calls as the dialogue";
  std::string error;
  const auto picture = read_png(path("out.png"), error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(compare_pictures(*picture, picture_of_ab_at_0()), "");
  EXPECT_FALSE(file_exists("picture.png")) << "with -o, SHXTEXT_IMAGE is not used";
}

TEST_F(CommandLineRun, FontIsFoundAsTheDialogueFindsItAndTextWordsAreJoined) {
  write_file("cp.shx", font_cp850_letters());
  // The 74-byte font with a blank that moves one unit (2 pixels) on.
  write_file("blank.shx", build_shx({{0, "blank", {21, 7, 0, 0}},
                                     {32, "", {0x10, 0x00}},
                                     {65, "", {0x02, 0x14, 0x01, 0x40, 0x00}},
                                     {66, "", {0x01, 0x24, 0x20, 0x00}}}));
  struct Case {
    std::vector<std::string> arguments;
    Environment locale;
    std::vector<std::string> drawn;
    const char* what;
  };
  const std::vector<std::string> ab = {"line 50 48 58 48", "line 58 48 58 44", "line 58 44 62 44"};
  const std::vector<std::string> u_umlaut_and_sharp_s = {"line 50 50 58 50", "line 58 50 58 56"};
  // A ends at x 58 and the blank moves 2 pixels, so B starts at 60 and each of its x values is 2
  // above those in `ab`: 58 becomes 60, 62 becomes 64. A second blank between the words would put
  // B at 62.
  const std::vector<std::string> a_blank_b = {"line 50 48 58 48", "line 60 48 60 44", "line 60 44 64 44"};
  const Case cases[] = {
      {{"FONT", "AB"}, {}, ab, "the name in other letter case, .SHX added"},
      {{"./blank.shx", "A", "B"}, {}, a_blank_b, "two words: one blank between them"},
      {{"cp", "\xC3\xBC\xC3\x9F"}, {{"LC_ALL", "C.UTF-8"}}, u_umlaut_and_sharp_s, "UTF-8 locale: code page 850"},
      {{"cp", "\xC3\xBC\xC3\x9F"}, {{"LC_ALL", "C"}}, {}, "C locale: the UTF-8 bytes pass unconverted"},
  };
  for (const Case& c : cases) {
    // Without this, a run that left no trace would be judged by the calls of the case before it.
    std::filesystem::remove(path("trace.txt"));
    std::vector<std::string> arguments = {"--as-screen", "-o", "out.png"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome run = run_with(arguments, c.locale);
    EXPECT_EQ(run.exit_status, 0) << c.what << ": " << describe(run) << run.err;
    std::vector<std::string> drawn;
    for (const std::string& call : trace()) {
      // rfind with position 0 looks only at the start of the string, so this means "begins with".
      // The blank after the word keeps out the "lineto" calls of the marker.
      if (call.rfind("line ", 0) == 0) drawn.push_back(call);
    }
    EXPECT_EQ(drawn, c.drawn) << c.what;
  }
}

TEST_F(CommandLineRun, TextReachesUnifontsAndBigfontsAsATypedTextDoes) {
  const std::string fonts = test_support::real_fonts_folder();
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b.shx", "kst32b-sjis.shx");
  // The same glyphs by code point in the unifont and by Shift_JIS code in the bigfont.
  std::vector<std::vector<std::string>> traces;
  for (const char* font : {"kst32b", "kst32b-sjis"}) {
    std::filesystem::remove(path("trace.txt"));
    const Outcome run = run_with({"--as-screen", "-o", "out.png", fonts + font, "\xE6\xBC\xA2\xE5\xAD\x97", "Hallo"},
                                 {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(run.exit_status, 0) << font << ": " << describe(run) << run.err;
    traces.push_back(trace());
  }
  // Two traces without strokes would be equal too, so this count shows first that the comparison
  // below has something to compare.
  EXPECT_GT(traced_lines(traces[0]).text.size(), 20u) << "the characters are drawn";
  EXPECT_EQ(traces[0], traces[1]);
}

TEST_F(CommandLineRun, StandardOutputGetsOnlyThePictureNamedDash) {
  const Outcome png_run = run_with({"--as-screen", "-o", "-", "font", "AB"});
  EXPECT_EQ(png_run.exit_status, 0) << describe(png_run);
  EXPECT_EQ(png_run.err, "");
  // read_png takes a path, so the captured bytes go to a file first. Any text printed ahead of the
  // picture would sit before the PNG signature and spoil the file.
  write_file("stdout.png", png_run.out);
  std::string error;
  const auto picture = read_png(path("stdout.png"), error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(compare_pictures(*picture, picture_of_ab_at_0()), "");

  std::filesystem::remove(path("trace.txt"));
  const Outcome svg_run = run_with({"--as-screen", "--format", "svg", "-o", "-", "font", "AB"});
  EXPECT_EQ(svg_run.exit_status, 0) << describe(svg_run);
  const auto svg = parsed_svg(svg_run.out);
  ASSERT_TRUE(svg);
  EXPECT_EQ(undirected_set(svg->segments_in(svg_white)), undirected_set(traced_lines(trace()).text));
}

// The text ABABABAB turned by 180 degrees runs left from (50, 50), off the
// screen after a few letters; every stroke is horizontal or vertical, so what
// the screen shows of each is plain: those with an end at x >= 0.
class TurnedTextRun : public CommandLineRun {
 protected:
  // In the upright trace AB goes from x 50 to 62, 12 pixels, so five pairs need 60 and, running
  // left from 50, end about 10 pixels past the edge. Four pairs would need 48 and stay on the
  // screen, leaving no line to drop.
  static constexpr const char* text = "ABABABABAB";
};

TEST_F(TurnedTextRun, SvgShowsTheLinesTheScreenShowsAndFitShowsThemAll) {
  const Outcome run = run_with({"--as-screen", "-o", "screen.svg", "--angle", "180", "font", text});
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  const TracedLines traced = traced_lines(trace());
  // A draws one stroke and B two, so five pairs give 5 * 3 = 15. The trace has to hold the lines
  // off the screen too, as the expected sets are built from it.
  ASSERT_EQ(traced.text.size(), 15u);
  std::vector<SvgSegment> on_screen;
  for (const SvgSegment& s : traced.text) {
    // One end on the screen is enough, and the line is then expected with both its own ends, not
    // cut at x = 0: one from x 2 to -6 stays whole, one from -6 to -10 is left out.
    if (std::max(s.x1, s.x2) >= 0) on_screen.push_back(s);
  }
  ASSERT_LT(on_screen.size(), traced.text.size()) << "the case needs lines off the screen";
  const auto screen = parsed_svg(read_file("screen.svg"));
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->width, 640);
  EXPECT_EQ(screen->view_box, (std::vector<double>{0, 0, 640, 480}));
  EXPECT_EQ(undirected_set(screen->segments_in(svg_white)), undirected_set(on_screen));
  EXPECT_EQ(undirected_set(screen->segments_in(svg_red)), undirected_set(traced.marker));

  std::filesystem::remove(path("trace.txt"));
  const Outcome fitted_run = run_with({"--as-screen", "--fit", "-o", "fitted.svg", "--angle", "180", "font", text});
  ASSERT_EQ(fitted_run.exit_status, 0) << describe(fitted_run);
  const auto fitted = parsed_svg(read_file("fitted.svg"));
  ASSERT_TRUE(fitted);
  // Compared with the first run's trace, not a new one: fitting must leave the coordinates as they
  // are on the screen, negative ones included, and change only the viewBox.
  EXPECT_EQ(undirected_set(fitted->segments_in(svg_white)), undirected_set(traced.text));
  ASSERT_EQ(fitted->view_box.size(), 4u);
  for (const SvgSegment& s : traced.text) {
    for (const auto& [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
      EXPECT_GE(x, fitted->view_box[0]);
      EXPECT_GE(y, fitted->view_box[1]);
      // A pixel at x covers x to x + 1, so one at 62 needs a right edge of at least 63. The left
      // and top edges need no such addition.
      EXPECT_LE(x + 1, fitted->view_box[0] + fitted->view_box[2]);
      EXPECT_LE(y + 1, fitted->view_box[1] + fitted->view_box[3]);
    }
  }
}

TEST_F(TurnedTextRun, FittedPngShowsEveryStrokePixelOfTheWholeText) {
  const Outcome run = run_with({"--as-screen", "--fit", "-o", "fitted.png", "--angle", "180", "font", text});
  ASSERT_EQ(run.exit_status, 0) << describe(run);
  const TracedLines traced = traced_lines(trace());
  std::vector<SvgSegment> all = traced.text;
  all.insert(all.end(), traced.marker.begin(), traced.marker.end());
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  for (const SvgSegment& s : all) {
    left = std::min({left, s.x1, s.x2});
    right = std::max({right, s.x1, s.x2});
    top = std::min({top, s.y1, s.y2});
    bottom = std::max({bottom, s.y1, s.y2});
  }
  const auto image = decoded_png(read_file("fitted.png"));
  ASSERT_TRUE(image);
  // At one pixel per pixel, with a margin of 2 around the drawing.
  ASSERT_EQ(image->width, right - left + 1 + 4);
  // Both end rows belong to the drawing, hence + 1, and the margin counts on both sides, hence +
  // 4: strokes from y 40 to 60 take 21 rows and give a height of 25.
  ASSERT_EQ(image->height, bottom - top + 1 + 4);
  std::set<std::pair<int, int>> white_expected;
  // Each stroke is horizontal or vertical, so one of the two loops makes a single step and the box
  // is the stroke itself; a slanted stroke would fill a rectangle. Subtracting left and adding 2
  // puts the leftmost pixel in column 2, behind the margin. A corner shared by two strokes counts
  // once in the set.
  for (const SvgSegment& s : traced.text) {
    for (int x = std::min(s.x1, s.x2); x <= std::max(s.x1, s.x2); ++x) {
      for (int y = std::min(s.y1, s.y2); y <= std::max(s.y1, s.y2); ++y) white_expected.insert({x - left + 2, y - top + 2});
    }
  }
  std::set<std::pair<int, int>> white_found;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // Pure white alone counts, so the red marker stays out. Where the marker and a stroke share
      // a pixel, the stroke must be the one that shows.
      if (image->at(x, y) == 0xFFFFFF) white_found.insert({x, y});
    }
  }
  EXPECT_EQ(white_found, white_expected);
}

TEST_F(CommandLineRun, FailuresAreOneLineOnStandardErrorWithTheReadmesStatuses) {
  write_file("flat.shx", font_above_0());
  struct Case {
    std::vector<std::string> arguments;
    // 1 for a font that does not load, 2 for a picture that cannot be written, 3 for an error
    // while drawing, 255 for a screen that cannot be used.
    int status;
    // Only the start is fixed, since a reason that depends on the system may follow the last ": ".
    // A start that ends in a line break fixes the whole message, because just one line is allowed.
    std::string error_start;
    const char* what;
  };
  const Case cases[] = {
      {{"--as-screen", "-o", "out.png", "missing", "AB"}, 1, "shxtext: cannot load the font missing: FSIZE: file not found\n",
       "no such font"},
      {{"--as-screen", "-o", "no/such/dir/out.png", "font", "AB"}, 2, "shxtext: cannot write the picture to no/such/dir/out.png: ",
       "an output that cannot be written"},
      {{"--as-screen", "-o", "out.png", "flat", "A"}, 3, "shxtext: Floating point error: Divide by 0.\n", "a font of height 0"},
      {{"--screen", "window", "font", "AB"}, 255, "", "a window asked for with no display"},
      {{"--screen", "terminal", "font", "AB"}, 255, "shxtext: cannot use the terminal as the screen: ",
       "the terminal asked for on pipes"},
  };
  for (const Case& c : cases) {
    const Outcome run = run_with(c.arguments, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(run.exit_status, c.status) << c.what << ": " << describe(run);
    EXPECT_EQ(run.out, "") << c.what << ": nothing on standard output, not even the graphics library's message";
    EXPECT_EQ(run.err.rfind(c.error_start, 0), 0u) << c.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": " << run.err;
    EXPECT_FALSE(file_exists("out.png")) << c.what;
  }
}

TEST_F(CommandLineRun, HelpAndVersionOnStandardOutputWrongUsageOnStandardError) {
  const Outcome help = run_with({"--help"});
  EXPECT_EQ(help.exit_status, 0) << describe(help);
  EXPECT_EQ(help.out.rfind("Usage: shxtext", 0), 0u) << help.out;
  for (const char* option : {"--angle", "--output", "--format", "--fit", "--screen", "--table", "--range", "--page",
                             "--info", "--codepage", "--help", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " is not in the help";
  }
  EXPECT_EQ(help.err, "");

  const Outcome version = run_with({"--version"});
  EXPECT_EQ(version.exit_status, 0) << describe(version);
  EXPECT_EQ(version.out.rfind("shxtext ", 0), 0u) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;

  // A misspelling, not a shortened name: "--angel" is no beginning of "--angle", so it is unknown.
  // Its status, 2, is the one that an unwritable output gives as well.
  const Outcome wrong = run_with({"--angel", "30", "font", "AB"});
  EXPECT_EQ(wrong.exit_status, 2) << describe(wrong);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "shxtext: unknown option '--angel'; see shxtext --help\n") << "one line, not the help";
  EXPECT_FALSE(file_exists("trace.txt")) << "nothing is drawn";
}

TEST_F(CommandLineRun, ImageScreenWithoutOutputSavesThePictureAsTheDialogueDoes) {
  const Outcome run = run_with({"--screen", "image", "font", "AB"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.out, "");
  // With no -o the picture goes to picture.png, and the note about it goes to standard error,
  // which keeps standard output for a picture named "-".
  EXPECT_EQ(run.err, picture_saved_note(path("picture.png")));
  if (const auto saved = picture()) {
    EXPECT_EQ(compare_pictures(*saved, picture_of_ab_at_0()), "");
  }
}

}  // namespace
}  // namespace e2e
