// The line that names the characters a font lacks, and which characters of a
// typed text count as lacking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/missing_characters.h"
#include "tests/support/shx_builder.h"

namespace {

using app::MissingCharacter;
using shx_test::definition;

// Repeats are dropped by first appearance: the second 日 adds nothing, and Ω keeps its place after
// the first. The tab and the space show as their code alone, and codes are padded to four digits
// but may grow, as U+1F600 does.
TEST(MissingCharacters, TheLineNamesEachCharacterOnceWithItsCode) {
  const std::vector<MissingCharacter> missing = {
      {"日", 0x65E5}, {"Ω", 0x03A9}, {"日", 0x65E5}, {"→", 0x2192}, {"\t", 0x09}, {" ", 0x20}, {"😀", 0x1F600}};
  EXPECT_EQ(app::missing_characters_message("romans", missing),
            "romans has no shape for 日 (U+65E5), Ω (U+03A9), → (U+2192), U+0009, U+0020, 😀 (U+1F600)");
  EXPECT_EQ(app::missing_characters_message("romans", {}), "");
}

TEST(MissingCharacters, AFewAreNamedAndTheRestCounted) {
  std::vector<MissingCharacter> missing;
  // All 25 entries carry the same text, so they stay distinct by code point alone. Twenty are
  // named, 0x4E00 to 0x4E13, which leaves 0x4E14 to 0x4E18 as the "5 more".
  for (char32_t point = 0x4E00; point < 0x4E00 + 25; ++point) missing.push_back({"x", point});
  const std::string line = app::missing_characters_message("gbcbig", missing);
  EXPECT_NE(line.find("x (U+4E13) and 5 more"), std::string::npos) << line;
  EXPECT_EQ(line.find("U+4E14"), std::string::npos) << line;
}

// A refused image is reported and an empty ParsedFont used, since an ASSERT cannot return from a
// function with a result.
font::Font font_of(const shx_test::Bytes& image) {
  const font::ParseResult parsed = font::parse_font(image);
  if (!parsed.font) ADD_FAILURE() << "fixture refused: " << parsed.refusal;
  return {image, parsed.font.value_or(font::ParsedFont{})};
}

TEST(MissingCharacters, AUnifontLacksTheCodePointsItHasNoShapeFor) {
  const font::Font unifont = font_of(shx_test::build_unifont(
      definition("u", {21, 7, 2, 0, 0, 0}), {{'A', definition("", {0x40, 0})}, {0x20AC, definition("", {0x40, 0})}}));
  const render::Fonts fonts{&unifont};
  // ASCII only, so that the locale does not matter.
  const std::vector<MissingCharacter> missing = app::missing_characters(fonts, std::string_view("AbAcb\0d", 7), {});
  // The text ends at the NUL although the view holds seven bytes, so d is not reported, and the
  // second b is not repeated.
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].code_point, U'b');
  EXPECT_EQ(missing[1].code_point, U'c');
}

}  // namespace
