// Finding fonts by a bare name in the folders of SHXTEXT_FONTS, and loading
// a pair "primary,bigfont": both parts, each by the usual rules, and the part
// that fails named in its message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "font/font.h"
#include "tests/support/shx_builder.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using shx_test::Bytes;
using shx_test::definition;

// Runs in a scratch directory (the current directory) with folders a/ and b/
// beside it for SHXTEXT_FONTS, which it sets for its tests and unsets after.
class FontSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty()) << "cannot make a temporary directory";
    previous_ = fs::current_path();
    fs::current_path(scratch_.path());
    fs::create_directory("a");
    fs::create_directory("b");
    fs::create_directory("here");
    ::setenv("SHXTEXT_FONTS", "a::b", 1);
  }
  void TearDown() override {
    ::unsetenv("SHXTEXT_FONTS");
    fs::current_path(previous_);
  }

  static void write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A shapes font whose above tells the copies apart.
  static Bytes shapes_font(std::uint8_t above) {
    return shx_test::build_font({{0, definition("s", {above, 7, 0, 0})}, {65, definition("", {0x40, 0})}});
  }
  static Bytes bigfont() {
    return shx_test::build_bigfont({{0x81, 0x9F}}, definition("b", {30, 0, 2, 0}),
                                   {{0x8140, definition("", {0x40, 0})}}, 3);
  }

 private:
  test_support::TemporaryDirectory scratch_;
  fs::path previous_;
};

TEST_F(FontSearch, ABareNameIsLookedForInTheCurrentDirectoryThenInTheFolders) {
  write("a/first.shx", shapes_font(1));
  write("b/first.shx", shapes_font(2));
  write("b/second.SHX", shapes_font(3));
  write("here.shx", shapes_font(4));   // the current directory comes first
  write("a/here.shx", shapes_font(5));
  write("here/nested.shx", shapes_font(6));
  write("twin.shx", shapes_font(7));  // two namesakes here: ambiguous, and not looked for elsewhere
  write("TWIN.shx", shapes_font(8));
  write("a/twin.shx", shapes_font(9));
  struct Case {
    const char* typed;
    int above;  // 0: not found
  };
  const Case cases[] = {
      {"first", 1},         // the first folder that has it
      {"SECOND", 3},        // the case rule holds in the folders too
      {"here", 4},
      {"nested", 0},        // folders are not searched below
      {"./first", 0},       // a name with a folder is not searched
      {"here/nested", 6},
      {"missing", 0},
      {"twin", 0},
  };
  for (const Case& c : cases) {
    const font::LoadOutcome outcome = font::load_font_named(c.typed);
    if (c.above == 0) {
      EXPECT_EQ(outcome.message, "FSIZE: file not found\n") << c.typed;
    } else {
      EXPECT_EQ(outcome.status, 0) << c.typed << ": " << outcome.message;
      EXPECT_EQ(outcome.font.above, c.above) << c.typed;
    }
  }
}

// An entry of SHXTEXT_FONTS that cannot be searched is passed over, and the
// folders after it are searched still.
TEST_F(FontSearch, AFolderThatCannotBeSearchedIsPassedOver) {
  write("b/found.shx", shapes_font(12));
  write("plain", shapes_font(1));
  fs::create_directory("closed");
  write("closed/found.shx", shapes_font(2));
  fs::permissions("closed", fs::perms::none);
  struct Case {
    const char* name;
    std::string entry;
  };
  const Case cases[] = {
      {"a plain file", "plain"},
      {"a folder closed to this user", "closed"},
      {"a path too long", std::string(5000, 'x')},
      {"a folder below a plain file", "plain/sub"},
  };
  for (const Case& c : cases) {
    ::setenv("SHXTEXT_FONTS", (c.entry + ":b").c_str(), 1);
    const font::LoadOutcome outcome = font::load_font_named("found");
    EXPECT_EQ(outcome.status, 0) << c.name << ": " << outcome.message;
    // Root searches a closed folder all the same, and finds the copy there.
    const int expected_above = c.entry == "closed" && ::geteuid() == 0 ? 2 : 12;
    EXPECT_EQ(outcome.font.above, expected_above) << c.name;
  }
  fs::permissions("closed", fs::perms::owner_all);
}

TEST_F(FontSearch, APairLoadsBothFonts) {
  write("a/txt.shx", shapes_font(21));
  write("big.shx", bigfont());
  const font::FontsOutcome outcome = font::load_fonts_named("txt,big");
  ASSERT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(outcome.fonts.primary.index.kind, font::FontKind::shapes);
  EXPECT_EQ(outcome.fonts.primary.index.above, 21);
  ASSERT_TRUE(outcome.fonts.bigfont);
  EXPECT_EQ(outcome.fonts.bigfont->index.kind, font::FontKind::bigfont);
  EXPECT_EQ(outcome.fonts.bigfont->index.above, 30);
  EXPECT_EQ(outcome.fonts.bigfont->image, bigfont());
}

// A name with a comma that is itself a file is that one font.
TEST_F(FontSearch, ANameWithACommaThatIsAFileIsOneFont) {
  write("txt,big.shx", shapes_font(9));
  write("txt.shx", shapes_font(21));
  write("big.shx", bigfont());
  const font::FontsOutcome outcome = font::load_fonts_named("txt,big");
  ASSERT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(outcome.fonts.primary.index.above, 9);
  EXPECT_FALSE(outcome.fonts.bigfont);
}

TEST_F(FontSearch, APairsFailureNamesThePart) {
  write("txt.shx", shapes_font(21));
  write("big.shx", bigfont());
  write("broken.shx", Bytes(40, 0));
  struct Case {
    const char* typed;
    const char* message;
  };
  const Case cases[] = {
      {"txt,missing", "FSIZE: file not found (missing)\n"},
      {"missing,big", "FSIZE: file not found (missing)\n"},
      {",big", "FSIZE: file not found ()\n"},
      {"txt,broken", "FORMAT: not an SHX font (broken)\n"},
      {"big,big", "FORMAT: a bigfont cannot be the first font of a pair (big)\n"},
      {"txt,txt", "FORMAT: the second font of a pair is not a bigfont (txt)\n"},
      {"txt,big,big", "FORMAT: a pair of fonts is two names, primary,bigfont (txt,big,big)\n"},
      {"missing", "FSIZE: file not found\n"},  // a single name's messages stay as they were
  };
  for (const Case& c : cases) {
    const font::FontsOutcome outcome = font::load_fonts_named(c.typed);
    EXPECT_EQ(outcome.status, 1) << c.typed;
    EXPECT_EQ(outcome.message, c.message) << c.typed;
  }
}

}  // namespace
