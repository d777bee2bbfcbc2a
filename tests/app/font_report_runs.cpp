// Whole runs for what the program tells about fonts: the characters a text's
// font lacks, a drawing the work bound cuts short, --info, and a file that is
// no SHX font.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shxtext_run.h"
#include "test_fonts.h"
#include "tests/support/shx_builder.h"

namespace e2e {
namespace {

using shx_test::definition;

std::string text_of(const shx_test::Bytes& image) { return std::string(image.begin(), image.end()); }

// A unifont of A (one stroke) and € only.
std::string unifont_a_euro() {
  return text_of(shx_test::build_unifont(definition("uni", {21, 7, 0, 0, 0, 0}),
                                         {{'A', definition("", {0x14, 0})}, {0x20AC, definition("", {0x14, 0})}}));
}

// A bigfont laid out in Big5 (一 乙 at 0xA440, 0xA441; 虔 at 0xB040, which GBK
// reads otherwise) with one code only GBK has (0x928D), and A.
std::string big5_bigfont() {
  std::vector<shx_test::Shape> shapes = {{'A', definition("", {0x14, 0})}};
  for (const unsigned code : {0xA440u, 0xA441u, 0x928Du, 0xB040u}) shapes.push_back({code, definition("", {0x14, 0})});
  return text_of(shx_test::build_bigfont({{0x81, 0xFE}}, definition("big \xA4\x40", {21, 0, 2, 0}), shapes, 8));
}

class FontReportRun : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("font.shx", font_74());
    write_file("uni.shx", unifont_a_euro());
    write_file("big5.shx", big5_bigfont());
  }

  // Runs with `arguments` in a UTF-8 locale, the trace started afresh.
  Outcome run_with(const std::vector<std::string>& arguments, const Environment& more = {}) const {
    std::filesystem::remove(path("trace.txt"));
    Environment run_environment = environment;
    run_environment["LC_ALL"] = "C.UTF-8";
    for (const auto& [name, value] : more) run_environment[name] = value;
    std::vector<std::string> argv = {SHXTEXT_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    PipedChild child(argv, run_environment, directory);
    return child.wait(std::chrono::seconds(60));
  }

  std::size_t traced_lines() const {
    const std::vector<std::string> calls = trace();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("line ", 0) == 0; }));
  }
};

TEST_F(FontReportRun, TheCommandLineNamesTheCharactersAFontLacksOnce) {
  const Outcome run = run_with({"--as-screen", "-o", "out.png", "uni", "A日B€Ω日→A"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.err, "shxtext: uni has no shape for 日 (U+65E5), B (U+0042), Ω (U+03A9), → (U+2192)\n");
  EXPECT_TRUE(file_exists("out.png"));
  EXPECT_EQ(traced_lines(), 3u) << "A, € and A are drawn";

  const Outcome complete = run_with({"--as-screen", "-o", "out.png", "uni", "A€"});
  EXPECT_EQ(complete.err, "") << "nothing is said when nothing is missing";

  // A shapes font on the command line: the character the code page 850 lacks too.
  const Outcome shapes = run_with({"--as-screen", "-o", "out.png", "font", "A日xB"});
  EXPECT_EQ(shapes.exit_status, 0) << describe(shapes);
  EXPECT_EQ(shapes.err, "shxtext: font has no shape for 日 (U+65E5), x (U+0078)\n");
}

TEST_F(FontReportRun, TheDialogueNamesThemForAUnifontAndABigfontButNotForAShapesFont) {
  const Environment utf8 = {{"LC_ALL", "C.UTF-8"}};
  // The image screen says where it saved the picture, after the drawing.
  const std::string saved = "shxtext: picture saved to " + path("picture.png") + "\n";
  const Outcome unifont = run_shxtext("uni\nAB€\n0\n", utf8);
  EXPECT_EQ(unifont.exit_status, 0) << describe(unifont);
  EXPECT_EQ(unifont.out, all_prompts);
  EXPECT_EQ(unifont.err, "shxtext: uni has no shape for B (U+0042)\n" + saved);

  const Outcome bigfont = run_shxtext("big5\n一丁A\n0\n", utf8);
  EXPECT_EQ(bigfont.exit_status, 0) << describe(bigfont);
  EXPECT_EQ(bigfont.err, "shxtext: big5 has no shape for 丁 (U+4E01)\n" + saved);

  const Outcome shapes = run_shxtext("font\nA日xB\n0\n", utf8);
  EXPECT_EQ(shapes.exit_status, 0) << describe(shapes);
  EXPECT_EQ(shapes.out, all_prompts);
  EXPECT_EQ(shapes.err, saved) << "a shapes font in the dialogue says nothing new";
}

// Big5 decides the whole font's code page, and --codepage, like
// SHXTEXT_CODEPAGE, takes another.
TEST_F(FontReportRun, ABig5FontDrawsTypedChineseFromItsBig5Codes) {
  const Outcome big5 = run_with({"--as-screen", "-o", "out.png", "big5", "一乙虔"});
  EXPECT_EQ(big5.exit_status, 0) << describe(big5);
  EXPECT_EQ(big5.err, "");
  EXPECT_EQ(traced_lines(), 3u);

  // In GBK 拲 is 0x928D, and 虔 has a code the font lacks.
  const Outcome gbk = run_with({"--as-screen", "--codepage", "GBK", "-o", "out.png", "big5", "拲虔"});
  EXPECT_EQ(gbk.exit_status, 0) << describe(gbk);
  EXPECT_EQ(gbk.err, "shxtext: big5 has no shape for 虔 (U+8654)\n");
  EXPECT_EQ(traced_lines(), 1u);
  const Outcome by_environment = run_with({"--as-screen", "-o", "out.png", "big5", "拲虔"}, {{"SHXTEXT_CODEPAGE", "GBK"}});
  EXPECT_EQ(by_environment.err, gbk.err);
  const Outcome overridden = run_with({"--as-screen", "--codepage", "BIG5", "-o", "out.png", "big5", "虔"}, {{"SHXTEXT_CODEPAGE", "GBK"}});
  EXPECT_EQ(overridden.err, "") << "--codepage overrides SHXTEXT_CODEPAGE";

  const Outcome unknown = run_with({"--as-screen", "--codepage", "NO-SUCH-PAGE", "-o", "out.png", "big5", "A"});
  EXPECT_EQ(unknown.exit_status, 2) << describe(unknown);
  EXPECT_EQ(unknown.err, "shxtext: --codepage: iconv knows no code page \"NO-SUCH-PAGE\"; see shxtext --help\n");
}

// A character of 43 command bytes that ends where it started: 30,000 of them
// spend more than the dialogue's 2^20 units, and all are drawn.
TEST_F(FontReportRun, ALongTextIsDrawnToItsEndAndACutOneIsSaid) {
  std::vector<std::uint8_t> heavy = {0x02};
  for (int i = 0; i < 19; ++i) heavy.insert(heavy.end(), {0x10, 0x18});
  heavy.insert(heavy.end(), {0x01, 0x14, 0x1C, 0x00});
  write_file("heavy.shx", build_shx({{0, "heavy", {21, 7, 0, 0}}, {'A', "", heavy}}));
  const Outcome long_text = run_with({"--as-screen", "-o", "out.png", "heavy", std::string(30000, 'A')});
  EXPECT_EQ(long_text.exit_status, 0) << describe(long_text);
  EXPECT_EQ(long_text.err, "");
  EXPECT_EQ(traced_lines(), 60000u);

  // A character that calls itself three times spends any budget.
  write_file("loop.shx", build_shx({{0, "loop", {21, 7, 0, 0}}, {'A', "", {0x14, 0x07, 'A', 0x07, 'A', 0x07, 'A', 0x00}}}));
  const Outcome cut = run_with({"--as-screen", "-o", "out.png", "loop", "AA"});
  EXPECT_EQ(cut.exit_status, 4) << describe(cut);
  EXPECT_EQ(cut.err, "shxtext: the work bound (4096 units a character) ended the drawing before the text's end\n");
  EXPECT_TRUE(file_exists("out.png")) << "what was drawn is still written";
}

TEST_F(FontReportRun, AFileThatIsNoShxFontIsCalledThat) {
  write_file("type1.shx", "%!PS-AdobeFont-1.0: Helvetica 001.006\n%%CreationDate: 1990\n" + std::string(200, '\x80'));
  const Outcome command_line = run_with({"--as-screen", "-o", "out.png", "type1", "A"});
  EXPECT_EQ(command_line.exit_status, 1) << describe(command_line);
  EXPECT_EQ(command_line.err, "shxtext: cannot load the font type1: FORMAT: not an SHX font\n");
  const Outcome dialogue = run_shxtext("type1\nA\n0\n");
  EXPECT_EQ(dialogue.exit_status, 1) << describe(dialogue);
  EXPECT_EQ(dialogue.out, std::string(name_prompt) + "FORMAT: not an SHX font\n");
  // A font that names its kind keeps the reason it is refused.
  write_file("cut.shx", font_74().substr(0, 40));
  const Outcome cut = run_with({"--info", "cut"});
  EXPECT_EQ(cut.exit_status, 1) << describe(cut);
  EXPECT_EQ(cut.err.find("not an SHX font"), std::string::npos) << cut.err;
}

TEST_F(FontReportRun, InfoTellsWhatEachKindOfFontIs) {
  const Outcome shapes = run_with({"--info", "font"});
  EXPECT_EQ(shapes.exit_status, 0) << describe(shapes);
  EXPECT_EQ(shapes.out,
            "font\n"
            "  kind         shapes (identification \"AutoCAD-86 shapes 1.0\")\n"
            "  description  ninechars\n"
            "  height       21 units above the baseline (read)\n"
            "  below        7\n"
            "  modes        0 (horizontal)\n"
            "  characters   3, 0x41 to 0x61\n"
            "  damaged      0 (cut inside a command, or ending at the work bound)\n");

  const Outcome unifont = run_with({"--info", "uni"});
  EXPECT_EQ(unifont.exit_status, 0) << describe(unifont);
  EXPECT_NE(unifont.out.find("  kind         unifont (identification \"AutoCAD-86 unifont 1.0\")\n"), std::string::npos)
      << unifont.out;
  EXPECT_NE(unifont.out.find("  characters   2, 0x41 to 0x20AC\n"), std::string::npos) << unifont.out;

  const Outcome bigfont = run_with({"--info", "big5"});
  EXPECT_EQ(bigfont.exit_status, 0) << describe(bigfont);
  EXPECT_NE(bigfont.out.find("  description  big 一\n"), std::string::npos) << "decoded in Big5: " << bigfont.out;
  EXPECT_NE(bigfont.out.find("  lead bytes   0x81-0xFE\n"
                             "  code page    BIG5 (of its 4 double-byte codes BIG5 decodes 3, GBK 2)\n"
                             "  extended     no\n"),
            std::string::npos)
      << bigfont.out;
  const Outcome set = run_with({"--info", "--codepage", "GBK", "big5"});
  EXPECT_NE(set.out.find("  code page    GBK (set by --codepage)\n"), std::string::npos) << set.out;

  const Outcome pair = run_with({"--info", "uni,big5"});
  EXPECT_EQ(pair.exit_status, 0) << describe(pair);
  const std::size_t primary = pair.out.find("uni (the pair's primary font)\n");
  const std::size_t second = pair.out.find("big5 (the pair's bigfont)\n");
  ASSERT_NE(primary, std::string::npos) << pair.out;
  ASSERT_NE(second, std::string::npos) << pair.out;
  EXPECT_LT(primary, second);
  EXPECT_NE(pair.out.find("  characters   4, 0x928D to 0xB040\n", second), std::string::npos)
      << "the bigfont's double-byte characters: " << pair.out;
}

// Shape 255, which the drawings draw, is one of a shapes font's characters.
TEST_F(FontReportRun, InfoCountsAShapesFontsShape255) {
  write_file("last.shx", build_shx({{0, "last", {21, 7, 0, 0}}, {65, "", {0x01, 0x40, 0x00}}, {255, "", {0x01, 0x14, 0x00}}}));
  const Outcome run = run_with({"--info", "last"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_NE(run.out.find("  characters   2, 0x41 to 0xFF\n"), std::string::npos) << run.out;
}

// A glyph that faults or spends the work bound counts as damaged.
TEST_F(FontReportRun, InfoCountsTheDamagedShapes) {
  write_file("loop.shx", build_shx({{0, "loop", {21, 7, 0, 0}},
                                    {'A', "", {0x14, 0x07, 'A', 0x07, 'A', 0x07, 'A', 0x00}},
                                    {'B', "", {0x14, 0x00}}}));
  const Outcome run = run_with({"--info", "loop"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_NE(run.out.find("  damaged      1 (41) (cut inside"), std::string::npos) << run.out;

  // B's code 8 lacks its second operand.
  write_file("cut.shx", text_of(shx_test::build_unifont(definition("cut", {21, 7, 0, 0, 0, 0}),
                                                        {{'A', definition("", {0x14, 0})}, {'B', definition("", {0x08, 0x01})}})));
  const Outcome cut = run_with({"--info", "cut"});
  EXPECT_EQ(cut.exit_status, 0) << describe(cut);
  EXPECT_NE(cut.out.find("  damaged      1 (42) (cut inside"), std::string::npos) << cut.out;
}

// A bigfont whose height byte is 0 gets its height from its glyphs' ink.
TEST_F(FontReportRun, InfoSaysAMeasuredHeightWasMeasured) {
  write_file("zero.shx", text_of(shx_test::build_bigfont({{0x81, 0xFE}}, definition("zero", {0, 0, 2, 0}),
                                                         {{0x8140, definition("", {0x74, 0})},
                                                          {0x8141, definition("", {0x74, 0})}},
                                                         4)));
  const Outcome run = run_with({"--info", "zero"});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_NE(run.out.find("  height       7 units above the baseline (measured from its glyphs: its height byte is 0)\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace e2e
