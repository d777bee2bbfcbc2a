// Whole runs with the real unifont and bigfont, alone and paired with the
// project's shapes font, found by path and through SHXTEXT_FONTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shxtext_run.h"
#include "tests/support/shx_builder.h"
#include "tests/support/real_fonts.h"

namespace e2e {
namespace {

const std::string real_fonts = test_support::real_fonts_folder();
const std::string own_font = SHXTEXT_SOURCE_DIR "/fonts/shxsans";

#define SKIP_WITHOUT_REAL_FONTS() SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b.shx", "kst32b-sjis.shx")

struct Segment {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const Segment&) const = default;
};

std::optional<Segment> segment_of(const std::string& call) {
  Segment segment;
  if (std::sscanf(call.c_str(), "line %d %d %d %d", &segment.x1, &segment.y1, &segment.x2, &segment.y2) != 4) {
    return std::nullopt;
  }
  return segment;
}

int rightmost_x(const std::vector<std::string>& segments) {
  int rightmost = -(1 << 30);
  for (const std::string& call : segments) {
    if (const std::optional<Segment> segment = segment_of(call)) rightmost = std::max({rightmost, segment->x1, segment->x2});
  }
  return rightmost;
}

class FontKindsRun : public ShxtextRun {
 protected:
  // The segments drawn for `text` with the font `name`, typed in a UTF-8 locale.
  std::vector<std::string> strokes(const std::string& name, const std::string& text, Environment more = {}) {
    std::filesystem::remove(path("trace.txt"));
    more.emplace("LC_ALL", "C.UTF-8");
    const Outcome run = run_shxtext(name + "\n" + text + "\n0\n", more);
    EXPECT_EQ(run.exit_status, 0) << name << ": " << describe(run);
    EXPECT_EQ(run.out, all_prompts) << name;
    std::vector<std::string> segments;
    for (const std::string& call : trace()) {
      if (call.rfind("line ", 0) == 0) segments.push_back(call);
    }
    return segments;
  }
};

// 漢字かな typed in UTF-8: by code point from the unifont, by Shift_JIS code
// from the bigfont, the same strokes.
TEST_F(FontKindsRun, JapaneseDrawsTheSameFromTheUnifontAndTheBigfont) {
  SKIP_WITHOUT_REAL_FONTS();
  const std::string japanese = "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA";  // 漢字かな
  const std::vector<std::string> from_unifont = strokes(real_fonts + "kst32b", japanese);
  EXPECT_GT(from_unifont.size(), 40u);
  EXPECT_EQ(from_unifont, strokes(real_fonts + "kst32b-sjis", japanese));
  // Each of the four characters draws: one fewer character, fewer strokes.
  EXPECT_LT(strokes(real_fonts + "kst32b", japanese.substr(0, 9)).size(), from_unifont.size());
  // A code page iconv does not know is said, and the font's own is used.
  EXPECT_EQ(strokes(real_fonts + "kst32b-sjis", japanese, {{"SHXTEXT_CODEPAGE", "NO-SUCH-PAGE"}}), from_unifont);
  const Outcome run = run_shxtext(real_fonts + "kst32b-sjis\n" + japanese + "\n0\n",
                                  {{"LC_ALL", "C.UTF-8"}, {"SHXTEXT_CODEPAGE", "NO-SUCH-PAGE"}});
  EXPECT_NE(run.err.find("SHXTEXT_CODEPAGE: iconv knows no code page \"NO-SUCH-PAGE\""), std::string::npos) << run.err;
}

// Latin from the shapes font, Japanese from the bigfont: the Latin strokes
// are those of the shapes font alone, and the Japanese ones those of the
// bigfont alone moved to the right along the baseline (y unchanged), to where
// the Latin text ends.
TEST_F(FontKindsRun, APairDrawsLatinFromThePrimaryAndJapaneseFromTheBigfont) {
  SKIP_WITHOUT_REAL_FONTS();
  const std::string latin = "Hallo ";
  const std::string japanese = "\xE6\xBC\xA2\xE5\xAD\x97";  // 漢字
  const std::vector<std::string> latin_alone = strokes(own_font, latin);
  const std::vector<std::string> japanese_alone = strokes(real_fonts + "kst32b-sjis", japanese);
  const std::vector<std::string> mixed = strokes(own_font + "," + real_fonts + "kst32b-sjis", latin + japanese);
  ASSERT_EQ(mixed.size(), latin_alone.size() + japanese_alone.size());
  EXPECT_TRUE(std::equal(latin_alone.begin(), latin_alone.end(), mixed.begin())) << "the Latin part";
  const std::optional<Segment> first_alone = segment_of(japanese_alone.front());
  const std::optional<Segment> first_mixed = segment_of(mixed[latin_alone.size()]);
  ASSERT_TRUE(first_alone && first_mixed);
  const int shift = first_mixed->x1 - first_alone->x1;
  EXPECT_GT(shift, rightmost_x(latin_alone) - 50) << "the Japanese follows the Latin";
  for (std::size_t i = 0; i < japanese_alone.size(); ++i) {
    const std::optional<Segment> alone = segment_of(japanese_alone[i]);
    const std::optional<Segment> in_pair = segment_of(mixed[latin_alone.size() + i]);
    ASSERT_TRUE(alone && in_pair) << i;
    EXPECT_EQ(*in_pair, (Segment{alone->x1 + shift, alone->y1, alone->x2 + shift, alone->y2})) << "stroke " << i;
  }
}

TEST_F(FontKindsRun, AFailingPartOfAPairIsNamed) {
  const Outcome run = run_shxtext(own_font + ",nosuch\nHallo\n0\n");
  EXPECT_EQ(run.exit_status, 1) << describe(run);
  EXPECT_EQ(run.out, std::string(name_prompt) + "FSIZE: file not found (nosuch)\n");
}

// A bare name that the current directory lacks is found in SHXTEXT_FONTS.
TEST_F(FontKindsRun, ABareNameIsFoundInTheFontFolders) {
  SKIP_WITHOUT_REAL_FONTS();
  const std::string folders = std::string("/nonexistent:") + real_fonts;
  const std::vector<std::string> by_folder = strokes("kst32b", "Hallo", {{"SHXTEXT_FONTS", folders}});
  EXPECT_FALSE(by_folder.empty());
  EXPECT_EQ(by_folder, strokes(real_fonts + "kst32b", "Hallo"));
  const Outcome unset = run_shxtext("kst32b\nHallo\n0\n");
  EXPECT_EQ(unset.exit_status, 1) << describe(unset);
  EXPECT_EQ(unset.out, std::string(name_prompt) + "FSIZE: file not found\n");
}

// SHXTEXT_READING=format reaches the renderer: a shapes font's character
// without a pen code draws its stroke only when read the format's way.
TEST_F(FontKindsRun, SHXTEXT_READINGChoosesHowShapesFontsAreRead) {
  const shx_test::Bytes font = shx_test::build_font({{0, shx_test::definition("s", {21, 7, 0, 0})},
                                                     {65, shx_test::definition("", {0x40, 0x00})}});
  write_file("penless.shx", std::string(font.begin(), font.end()));
  struct Case {
    const char* reading;
    std::vector<std::string> lines;
  };
  const Case cases[] = {{"", {}}, {"old", {}}, {"format", {"line 50 50 58 50"}}};
  for (const Case& c : cases) {
    EXPECT_EQ(strokes("penless", "A", {{"SHXTEXT_READING", c.reading}}), c.lines) << "SHXTEXT_READING=" << c.reading;
  }
}

}  // namespace
}  // namespace e2e
