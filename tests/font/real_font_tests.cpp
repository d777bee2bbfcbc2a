// The real SHX fonts beside the project (../shared/fonts), loaded as a user
// would type their names, checked against what their README says of them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "font/font.h"
#include "tests/support/real_fonts.h"

namespace {

const std::string fonts_dir = test_support::real_fonts_folder();

struct RealFont {
  const char* file;
  std::size_t bytes;
  int n;
  int above;
  int highest_code;  // the characters are 32..126, and 128..highest_code when above 127
};

// From the README's table.
const RealFont real_fonts[] = {
    {"hershey-vec-cyrillic.shx", 5478, 96, 21, 126},
    {"hershey-list-timesr.shx", 7402, 96, 21, 126},
    {"hershey-scaled-timesib.shx", 8499, 96, 21, 126},
    {"hershey-compose-rowmant.shx", 10654, 223, 21, 254},
    {"hershey-vec-timesr-above10.shx", 4094, 96, 10, 126},
    {"kst32b-ascii.shx", 4246, 96, 32, 126},
    {"librecad-iso-arcs.shx", 2366, 96, 36, 126},
};

bool has_shape(const RealFont& font, int code) {
  return (code >= 32 && code <= 126) || (code >= 128 && code <= font.highest_code);
}

TEST(RealFonts, LoadWithTheirShapesWhereTheReadmeSays) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS(SHXTEXT_REAL_SHAPES_FONTS);
  for (const RealFont& font : real_fonts) {
    const font::LoadOutcome outcome = font::load_font_named(fonts_dir + font.file);
    ASSERT_EQ(outcome.status, 0) << font.file << ": " << outcome.message;
    const font::FontImage& image = outcome.image;
    EXPECT_EQ(image.size(), font.bytes) << font.file;
    EXPECT_EQ(outcome.font.shape_count, font.n) << font.file;
    EXPECT_EQ(outcome.font.above, font.above) << font.file;

    // The description comes first: its name, NUL, above, below, mode, 0.
    // Shape 32 follows with its empty name, so its first byte lies six bytes
    // behind the end of the description's name.
    const std::size_t description = 30 + 4 * static_cast<std::size_t>(font.n);
    const std::size_t name_length = ::strnlen(reinterpret_cast<const char*>(&image[description]), image.size() - description);
    EXPECT_EQ(outcome.font.table[32], description + name_length + 6) << font.file;

    // Shapes are in ascending order of code, each behind the NUL of an empty
    // name; codes without a shape have no entry.
    std::uint32_t previous = 0;
    for (int code = 0; code < 255; ++code) {
      const std::uint32_t position = outcome.font.table[static_cast<std::size_t>(code)];
      if (!has_shape(font, code)) {
        EXPECT_EQ(position, 0u) << font.file << " code " << code;
        continue;
      }
      ASSERT_GT(position, previous) << font.file << " code " << code;
      ASSERT_LT(position, image.size()) << font.file << " code " << code;
      EXPECT_EQ(image[position - 1], 0) << font.file << " code " << code;
      previous = position;
    }
  }
}

TEST(RealFonts, TypedWithoutSuffixInAnyCase) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b-ascii.shx", "librecad-iso-arcs.shx");
  struct Case {
    const char* typed;
    int above;
  };
  const Case cases[] = {
      {"kst32b-ascii", 32},            // kst32b-ascii.SHX is not there; kst32b-ascii.shx is
      {"KST32B-ASCII", 32},
      {"Librecad-ISO-arcs.Shx", 36},
  };
  for (const Case& c : cases) {
    const font::LoadOutcome outcome = font::load_font_named(fonts_dir + c.typed);
    EXPECT_EQ(outcome.status, 0) << c.typed << ": " << outcome.message;
    EXPECT_EQ(outcome.font.above, c.above) << c.typed;
  }
}

}  // namespace
