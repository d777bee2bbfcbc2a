// The real SHX fonts beside the project (../shared/fonts), drawn and checked
// against what their README says they look like.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "render_test_support.h"
#include "tests/support/real_fonts.h"

namespace {

using namespace render_test;

const std::string fonts_dir = test_support::real_fonts_folder();

// Loads the file into the renderer's globals; false (with a failure) when it
// cannot be read or is refused.
bool install_real_font(const std::string& file) {
  std::ifstream in(fonts_dir + file, std::ios::binary);
  const font::FontImage bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    ADD_FAILURE() << file << " cannot be read";
    return false;
  }
  const font::ParseResult parsed = font::parse_font(bytes);
  if (!parsed.font) {
    ADD_FAILURE() << file << " is refused: " << parsed.refusal;
    return false;
  }
  font::zeichen = bytes;
  font::buchst_array = parsed.font->table;
  font::above = parsed.font->above;
  return true;
}

#define SKIP_WITHOUT_REAL_FONTS() SHXTEXT_SKIP_WITHOUT_REAL_FONTS(SHXTEXT_REAL_SHAPES_FONTS)

struct Box {
  int min_x = 1 << 30, max_x = -(1 << 30), min_y = 1 << 30, max_y = -(1 << 30);
};

Box box_of(const Calls& lines) {
  Box box;
  for (const std::string& call : lines) {
    const auto segment = parse_line(call);
    if (!segment) continue;
    box.min_x = std::min({box.min_x, segment->x1, segment->x2});
    box.max_x = std::max({box.max_x, segment->x1, segment->x2});
    box.min_y = std::min({box.min_y, segment->y1, segment->y2});
    box.max_y = std::max({box.max_y, segment->y1, segment->y2});
  }
  return box;
}

std::string character_name(int code) {
  return code >= 33 && code <= 126 ? std::string(1, static_cast<char>(code)) : "code " + std::to_string(code);
}

const char* const all_fonts[] = {
    "hershey-vec-cyrillic.shx", "hershey-list-timesr.shx",        "hershey-scaled-timesib.shx",
    "hershey-compose-rowmant.shx", "hershey-vec-timesr-above10.shx", "kst32b-ascii.shx",
    "librecad-iso-arcs.shx",
};

TEST(RealFonts, EachDrawsTheSampleCompletely) {
  SKIP_WITHOUT_REAL_FONTS();
  for (const char* file : all_fonts) {
    if (!install_real_font(file)) continue;
    const DrawResult run = draw("Hallo Welt 0123");
    EXPECT_FALSE(run.fault) << file;
    EXPECT_FALSE(render::last_run_report().budget_exhausted) << file;
    EXPECT_GT(after_marker(run.calls).size(), 80u) << file;
  }
}

// The Hershey fonts with above 21 draw at one pixel per half unit: every glyph
// ends on the baseline at its advance, and the capitals are 42 pixels high.
TEST(RealFonts, HersheyGlyphsEndOnTheBaselineAndCapitalsAreFortyTwoPixelsHigh) {
  SKIP_WITHOUT_REAL_FONTS();
  struct Case {
    const char* file;
    int highest_code;
  };
  const Case cases[] = {
      {"hershey-vec-cyrillic.shx", 126},
      {"hershey-list-timesr.shx", 126},
      {"hershey-scaled-timesib.shx", 126},
      {"hershey-compose-rowmant.shx", 254},
  };
  for (const Case& c : cases) {
    if (!install_real_font(c.file)) continue;
    for (int code = 32; code <= c.highest_code; ++code) {
      if (code == 127 || font::buchst_array[static_cast<std::size_t>(code)] == 0) continue;
      const DrawResult run = draw(text_of({code}));
      EXPECT_FALSE(run.fault) << c.file << " " << character_name(code);
      EXPECT_EQ(render::current_point().y, 50) << c.file << " " << character_name(code);
      // The compose font's J returns to its start point: its data has no advance.
      const bool without_advance = code == 'J' && std::string(c.file) == "hershey-compose-rowmant.shx";
      if (!without_advance) {
        EXPECT_GT(render::current_point().x, 50) << c.file << " " << character_name(code) << " advances";
      }
    }
    for (int capital : {'E', 'H', 'I', 'T'}) {
      const Box box = box_of(after_marker(draw(text_of({capital})).calls));
      EXPECT_EQ(box.min_y, 8) << c.file << " " << character_name(capital);
      EXPECT_EQ(box.max_y, 50) << c.file << " " << character_name(capital);
    }
  }
}

// Composed letters draw the base letter as a subshape; turned with the text,
// its strokes are exactly those of the base letter drawn alone.
TEST(RealFonts, ComposedLettersKeepTheirBaseLetterInTurnedText) {
  SKIP_WITHOUT_REAL_FONTS();
  if (!install_real_font("hershey-compose-rowmant.shx")) return;
  struct Case {
    int composed;
    int base;
  };
  const Case cases[] = {{0xC4, 'A'}, {0xD6, 'O'}, {0xE9, 'e'}, {0xFC, 'u'}, {0xE7, 'c'}, {0xF1, 'n'}};
  for (int angle : {0, 30, 90, -135}) {
    for (const Case& c : cases) {
      const Calls base = after_marker(draw(text_of({'H', c.base}), angle).calls);
      const Calls composed = after_marker(draw(text_of({'H', c.composed}), angle).calls);
      for (const std::string& stroke : base) {
        EXPECT_NE(std::find(composed.begin(), composed.end(), stroke), composed.end())
            << character_name(c.composed) << " at " << angle << " lacks " << stroke << " of " << character_name(c.base);
      }
    }
  }
}

// The arc font (above 36, scale 0.583): arcs drawn as the README means them
// keep every glyph inside its box and its pen near the baseline; the round
// capitals reach the cap height and the baseline with their arcs.
TEST(RealFonts, ArcFontGlyphsStayInTheirBoxes) {
  SKIP_WITHOUT_REAL_FONTS();
  if (!install_real_font("librecad-iso-arcs.shx")) return;
  // 36 units above and 12 below the baseline at 7/12 pixel per half unit are
  // 42 and 14 pixels; brackets reach a little further, and truncation takes up
  // to a pixel per move.
  constexpr int top = 50 - 42 - 8;
  constexpr int bottom = 50 + 14 + 1;
  for (int code = 33; code <= 126; ++code) {
    const DrawResult run = draw(text_of({code}));
    const render::PenPosition end = render::current_point();
    const Box box = box_of(after_marker(run.calls));
    const std::string name = character_name(code);
    EXPECT_FALSE(run.fault) << name;
    EXPECT_GE(box.min_x, 50 - 5) << name;
    EXPECT_LE(box.max_x, end.x) << name << ": the advance lies right of the glyph";
    EXPECT_GE(box.min_y, top) << name;
    EXPECT_LE(box.max_y, bottom) << name;
    EXPECT_LE(end.y, 50) << name << " ends on or a few pixels above the baseline";
    EXPECT_GE(end.y, 50 - 7) << name << " ends on or a few pixels above the baseline";
  }
  for (int round_capital : {'B', 'C', 'D', 'G', 'O', 'S', '0', '3', '6', '8', '9'}) {
    const Box box = box_of(after_marker(draw(text_of({round_capital})).calls));
    EXPECT_LE(box.min_y, 9) << character_name(round_capital) << " reaches the cap height";
    EXPECT_GE(box.max_y, 45) << character_name(round_capital) << " reaches the baseline";
  }
  for (int round_small : {'a', 'c', 'e', 'o', 's'}) {
    const Box box = box_of(after_marker(draw(text_of({round_small})).calls));
    EXPECT_GE(box.max_y, 45) << character_name(round_small) << " reaches the baseline";
    EXPECT_LE(box.min_y, 24) << character_name(round_small) << " reaches the x-height";
  }
  // The sample line climbs with truncation, some 20 pixels over its length.
  draw("Hallo Welt 0123");
  EXPECT_LE(render::current_point().y, 50 - 15);
  EXPECT_GE(render::current_point().y, 50 - 35);
}

// Fonts whose scale is not a whole number of pixels per half unit climb.
TEST(RealFonts, FontsWithOtherHeightsClimbAsTheReadmeSays) {
  SKIP_WITHOUT_REAL_FONTS();
  // kst32b: the vertical-text moves behind code 14 are skipped, so each glyph
  // stays on the line; its letters stand about 4 pixels above it.
  if (install_real_font("kst32b-ascii.shx")) {
    const Box capital = box_of(after_marker(draw("H").calls));
    EXPECT_GE(capital.max_y, 44);
    EXPECT_LE(capital.max_y, 48);
    draw("Hallo Welt 0123");
    EXPECT_GE(render::current_point().y, 50 - 40);
    EXPECT_LE(render::current_point().y, 50 - 10);
    EXPECT_GT(render::current_point().x, 50 + 15 * 16);
  }
  // timesr with above 10 (scale 2.1) climbs strongly: by "Welt" its letters
  // reach the top of the screen.
  if (install_real_font("hershey-vec-timesr-above10.shx")) {
    const DrawResult run = draw("Hallo Welt 0123");
    EXPECT_LE(render::current_point().y, 50 - 20);
    EXPECT_LT(box_of(after_marker(run.calls)).min_y, 0);
  }
}

}  // namespace
