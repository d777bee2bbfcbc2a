// Whole runs with the real fonts of the shared test folder: each loads, draws
// its text and ends normally, with the marker where it belongs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shxtext_run.h"
#include "tests/support/real_fonts.h"

namespace e2e {
namespace {

const std::string real_fonts = test_support::real_fonts_folder();

struct Colours {
  int red_on_marker = 0;   // red pixels on the marker's line x = 48, y = 8..50
  int red_elsewhere = 0;
  int white = 0;
  int white_left_of_start = 0;  // x < 40: text drawn from x = 50 never gets there at angle 0
};

Colours count_colours(const Picture& picture) {
  Colours counted;
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const Rgb pixel = picture.at(x, y);
      if (pixel == red) {
        (x == 48 && y >= 8 && y <= 50 ? counted.red_on_marker : counted.red_elsewhere)++;
      } else if (pixel == white) {
        ++counted.white;
        if (x < 40) ++counted.white_left_of_start;
      }
    }
  }
  return counted;
}

using RealFontTest = ShxtextRun;

TEST_F(RealFontTest, EachRealFontDrawsHalloWeltAndEndsNormally) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS(SHXTEXT_REAL_SHAPES_FONTS);
  struct Case {
    const char* font;
    int least_white;  // about three quarters of the white pixels the text has
  };
  // A font whose strokes went missing (arcs or lists misread, shapes not
  // found) falls well below its bound; the exact pictures are the renderer's tests.
  const Case cases[] = {
      {"hershey-vec-cyrillic", 1500},       {"hershey-list-timesr", 1450},
      {"hershey-scaled-timesib", 1950},     {"hershey-compose-rowmant", 2000},
      {"hershey-vec-timesr-above10", 1050}, {"kst32b-ascii", 550},
      {"librecad-iso-arcs", 620},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path("picture.png"));
    // The name as a user types it: a path, without the suffix.
    const Outcome run = run_shxtext(real_fonts + c.font + "\nHallo Welt 0123\n0\n");
    EXPECT_EQ(run.exit_status, 0) << c.font << ": " << describe(run);
    EXPECT_EQ(run.out, all_prompts) << c.font;
    EXPECT_EQ(run.err, picture_saved_note(path("picture.png"))) << c.font;
    if (const auto saved = picture()) {
      const Colours counted = count_colours(*saved);
      EXPECT_EQ(counted.red_on_marker, 43) << c.font << ": the marker from (48, 50) up to (48, 8)";
      EXPECT_EQ(counted.red_elsewhere, 0) << c.font;
      EXPECT_GE(counted.white, c.least_white) << c.font;
      EXPECT_EQ(counted.white_left_of_start, 0) << c.font;
    }
  }
}

// The project's own font, typed as in the README from the repository's folder.
class ProjectFontTest : public ShxtextRun {
 protected:
  // The segments drawn for `text`, typed with the locale `lc_all`.
  std::vector<std::string> strokes(const std::string& text, const std::string& lc_all) {
    std::filesystem::remove(path("trace.txt"));
    Environment run_environment = environment;
    run_environment["LC_ALL"] = lc_all;
    const Outcome run = run_piped({SHXTEXT_PROGRAM}, "fonts/shxsans\n" + text + "\n0\n", run_environment,
                                  SHXTEXT_SOURCE_DIR);
    EXPECT_EQ(run.exit_status, 0) << text << ": " << describe(run) << " " << run.out;
    EXPECT_EQ(run.out, all_prompts) << text;
    std::vector<std::string> segments;
    for (const std::string& call : trace()) {
      if (call.rfind("line ", 0) == 0) segments.push_back(call);
    }
    return segments;
  }
};

TEST_F(ProjectFontTest, GruesseTypedInUtf8DrawsTheUmlautAndTheSharpS) {
  const std::vector<std::string> typed_in_utf8 = strokes("Gr\xC3\xBC\xC3\x9F" "e", "C.UTF-8");
  EXPECT_EQ(typed_in_utf8, strokes("Gr\x81\xE1" "e", "C")) << "the same as its code page 850 bytes";
  EXPECT_NE(typed_in_utf8, strokes("Gr\xC3\xBC\xC3\x9F" "e", "C")) << "the UTF-8 bytes themselves differ";
  // The letters themselves: u umlaut is u with its dots, sharp s is drawn at all.
  const std::vector<std::string> u = strokes("u", "C.UTF-8");
  const std::vector<std::string> u_umlaut = strokes("\xC3\xBC", "C.UTF-8");
  EXPECT_GT(u_umlaut.size(), u.size());
  EXPECT_FALSE(strokes("\xC3\x9F", "C.UTF-8").empty()) << "sharp s has a shape";
}

}  // namespace
}  // namespace e2e
