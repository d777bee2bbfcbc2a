// The fonts themselves: the shape sources beside the real fonts compile to
// their bytes, every font survives a dump and a compile unchanged, and the
// project's own fonts load and hold what the program needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font/font.h"
#include "gfx/gfx.h"
#include "render/render.h"
#include "tests/tools/round_trip.h"
#include "tools/tools.h"
#include "tests/support/real_fonts.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Checks fonts from two places. The real fonts, skipped where their folder or files are absent,
// are compared byte for byte with what their sources compile to, and sent through a dump and a
// compile. The project's fonts are compiled from their .shp text inside each test that needs them,
// then round-tripped, parsed and drawn. The drawing test hands a parsed font to the renderer
// through globals of the font namespace, so these have to be set before a character is drawn and
// the pen position read.
const std::string shared_fonts = test_support::real_fonts_folder();
const std::string project_fonts = SHXTEXT_SOURCE_DIR "/fonts/";
const std::vector<std::string> project_font_names = {"shxsans", "shxround"};

// A file that cannot be opened gives an empty vector and no error, so a caller that has to notice
// a missing file must test for emptiness itself.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path) {
  const Bytes bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string errors_of(const tools::CompileResult& result) { return tools_test::messages_of(result); }

// A failed compile is recorded with EXPECT because ASSERT cannot stand in a function that returns
// a value; the caller goes on with whatever bytes the result holds.
Bytes compile_project_font(const std::string& name) {
  const tools::CompileResult result = tools::compile_shape_source(read_text(project_fonts + name + ".shp"));
  EXPECT_TRUE(result.errors.empty()) << name << ".shp:\n" << errors_of(result);
  return result.font;
}

TEST(SharedFonts, ShapeSourcesCompileToTheirFonts) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b-ascii.shp", "kst32b-ascii.shx", "librecad-iso-arcs.shp", "librecad-iso-arcs.shx");
  for (const std::string name : {"kst32b-ascii", "librecad-iso-arcs"}) {
    const tools::CompileResult result = tools::compile_shape_source(read_text(shared_fonts + name + ".shp"));
    ASSERT_TRUE(result.errors.empty()) << name << ".shp:\n" << errors_of(result);
    Bytes expected = read_file(shared_fonts + name + ".shx");
    // Without this, a .shx that could not be read would show up only as a puzzling byte difference
    // below.
    ASSERT_FALSE(expected.empty()) << name;
    expected.insert(expected.end(), {'E', 'O', 'F'});  // these files end without the trailer
    EXPECT_EQ(result.font, expected) << name;
  }
}

// The whole KST32B unifont from its source: the comments above its blocks
// are Shift_JIS, the header *UNIFONT,6,kst32b, the names "noname" labels.
TEST(SharedFonts, TheUnifontSourceCompilesToItsFont) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b.shp", "kst32b.shx");
  const tools::CompileResult result = tools::compile_shape_source(read_text(shared_fonts + "kst32b.shp"));
  ASSERT_TRUE(result.errors.empty()) << errors_of(result);
  EXPECT_TRUE(result.warnings.empty()) << errors_of(result);
  // Compared inside EXPECT_TRUE so that a mismatch does not print the byte vectors. No trailer is
  // added here: the file must already end the way the compiler ends its output.
  EXPECT_TRUE(result.font == read_file(shared_fonts + "kst32b.shx"));
}

TEST(SharedFonts, SurviveADumpAndACompile) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS();
  int fonts = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(shared_fonts)) {
    // The comparison is case-sensitive, so a file ending in .SHX is passed over.
    if (entry.path().extension() != ".shx") continue;
    tools_test::expect_round_trip(entry.path().filename().string(), read_file(entry.path().string()));
    ++fonts;
  }
  // A folder without fonts would otherwise pass with nothing tested.
  EXPECT_GT(fonts, 0) << "no .shx file in " << shared_fonts;
}

TEST(ProjectFonts, SurviveADumpAndACompile) {
  for (const std::string& name : project_font_names) tools_test::expect_round_trip(name, compile_project_font(name));
}

// Every printable ASCII character, and the letters of code page 850 that the
// program's console delivers for German and French text.
const std::vector<int> required_codes = [] {
  std::vector<int> codes;
  for (int code = 32; code <= 126; ++code) codes.push_back(code);
  // 26 codes on top of the 95 ASCII ones; 0x84 is ä, for example, and 0xE1 is ß.
  for (int code : {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1, 0x82, 0x8A, 0x85, 0x83, 0x88, 0x8C, 0x93, 0x96, 0x87,
                   0xA4, 0xA5, 0x90, 0x86, 0x8F, 0xF8, 0xF1, 0xFB, 0xFC, 0xFD})
    codes.push_back(code);
  return codes;
}();

TEST(ProjectFonts, LoadAndHoldEveryRequiredCharacter) {
  for (const std::string& name : project_font_names) {
    const Bytes font = compile_project_font(name);
    const font::ParseResult parsed = font::parse_font(font);
    ASSERT_TRUE(parsed.font) << name << ": " << parsed.refusal;
    EXPECT_EQ(parsed.font->above, 21) << name;
    // The character code is the index into the table, and an entry of 0 stands for a missing
    // shape.
    for (int code : required_codes)
      EXPECT_NE(parsed.font->table[static_cast<std::size_t>(code)], 0u) << name << ": no shape for code " << code;
  }
}

// Where the pen stands after drawing one character from (50, 50) at angle 0.
render::PenPosition end_of(int code) {
  // Screen and pen state are set up anew on each call, so the end point depends on this character
  // alone and not on those drawn before.
  gfx::reset_graphics();
  gfx::init_memory_screen();
  render::reset_draw_state();
  // A code above 127 may become negative as a char, but its byte keeps the value the font is
  // indexed by.
  const char text[2] = {static_cast<char>(code), 0};
  render::draw_text(50, 50, 0, text);
  return render::current_point();
}

TEST(ProjectFonts, EveryCharacterEndsOnTheBaselineAndComposedLettersWhereTheirBaseDoes) {
  struct Composed {
    int code;
    int base;
  };
  // Pairs a composed character with the one whose advance it must share; 0xF1, the plus-minus
  // sign, goes with '+'. Codes without such a partner, ß (0xE1) among them, are covered by the
  // first loop only.
  const Composed composed[] = {{0x84, 'a'}, {0x94, 'o'}, {0x81, 'u'}, {0x8E, 'A'}, {0x99, 'O'}, {0x9A, 'U'},
                               {0x82, 'e'}, {0x8A, 'e'}, {0x85, 'a'}, {0x83, 'a'}, {0x88, 'e'}, {0x93, 'o'},
                               {0x96, 'u'}, {0x87, 'c'}, {0xA4, 'n'}, {0xA5, 'N'}, {0x90, 'E'}, {0x86, 'a'},
                               {0x8F, 'A'}, {0xF1, '+'}};
  for (const std::string& name : project_font_names) {
    const Bytes font = compile_project_font(name);
    const font::ParseResult parsed = font::parse_font(font);
    ASSERT_TRUE(parsed.font) << name << ": " << parsed.refusal;
    // end_of takes no font, so these three globals decide which one it draws with; they must come
    // from the same parse.
    font::zeichen = font;
    font::buchst_array = parsed.font->table;
    font::above = parsed.font->above;
    for (int code : required_codes) {
      const render::PenPosition end = end_of(code);
      EXPECT_EQ(end.y, 50) << name << ": code " << code << " ends off the baseline";
      EXPECT_GT(end.x, 50) << name << ": code " << code << " has no advance";
      // A unit is taken as two pixels here: an end at x = 64 is 7 units along, one at 65 would
      // fall between units.
      EXPECT_EQ((end.x - 50) % 2, 0) << name << ": code " << code << " ends between two units";
    }
    for (const Composed& letter : composed)
      EXPECT_EQ(end_of(letter.code).x, end_of(letter.base).x) << name << ": code " << letter.code;
  }
  // The last end_of leaves its memory screen in place, so it is cleared for tests that follow in
  // the same process.
  gfx::reset_graphics();
}

}  // namespace
