// The shape dumper: the notation of each command, and the problems of
// malformed fonts as the program's loader and the layout see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tools.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes compiled(const std::string& source) {
  const tools::CompileResult result = tools::compile_shape_source(source);
  EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors[0].message);
  return result.font;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A font of the description and two shapes: the shape bytes of 65 at
// bytes 52..60 of the file, that of 66 at 62..65, then "EOF".
const std::string two_shapes =
    "*0,4,test\n21,7,0,0\n"
    "*65,9,\n2,014,8,(-3,4),1,0F0,2,0\n"
    "*66,4,\n2,1,044,0\n";

TEST(DumpFont, WritesEachCommandWithTheOperandsItConsumes) {
  const Bytes font = compiled(
      "*0,4,test; with a semicolon\n21,7,0,0\n"
      "*65,46,\n"
      "2,0F4,8,(-3,4),9,(1,2),(-1,0),(0,0),10,(5,-042),10,(1,000),11,(0,28,0,5,044),\n"
      "12,(1,-2,53),13,(3,0,-127),(0,0),7,041,3,2,4,-1,5,6,14,15,1,0\n"
      "*200,2,MARK\n014,0\n");
  std::vector<std::string> problems;
  const std::string dump = tools::dump_font(font, problems);
  EXPECT_EQ(dump,
            "; identification \"AutoCAD-86 shapes 1.0\\x0d\\x0a\\x1a\"; shapes 0 to 200, 3 in the index\n"
            "\n"
            "*0,4,test; with a semicolon\n"
            "21,7,0,0\n"
            "\n"
            "; A\n"
            "*65,46,\n"
            // lines of at most 78 characters, broken after a comma between commands
            "2,0F4,8,(-3,4),9,(1,2),(-1,0),(0,0),10,(5,-042),10,(1,000),11,(0,28,0,5,044),\n"
            "12,(1,-2,53),13,(3,0,-127),(0,0),7,041,3,2,4,-1,5,6,14,15,1,0\n"
            "\n"
            "*200,2,MARK\n"
            "014,0\n"
            "\n"
            "; 3 bytes after the last definition: \"EOF\"\n");
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(DumpFont, ReportsMalformedFontsAsTheLoaderSeesThem) {
  const Bytes valid = compiled(two_shapes);
  struct Case {
    const char* what;
    Bytes font;
    std::vector<std::string> problems;  // each must be among those reported
  };
  auto changed = [&](auto change) {
    Bytes font = valid;
    change(font);
    return font;
  };
  const Case cases[] = {
      {"300 shapes claimed", changed([](Bytes& f) { f[28] = 0x2C, f[29] = 0x01; }),
       {"index of 300 entries runs past the end of the file",
        "the program's loader refuses the font: index runs past the end of the file"}},
      {"cut in shape 66", changed([](Bytes& f) { f.resize(f.size() - 5); }),
       {"definition of shape 66 runs past the end of the file",
        "the program's loader refuses the font: definition runs past the end of the file"}},
      {"shorter than the header", Bytes(valid.begin(), valid.begin() + 20),
       {"file of 20 bytes is shorter than the 30-byte header"}},
      {"final 0 of 65 replaced", changed([](Bytes& f) { f[60] = 0x14; }),
       {"shape 65: missing final 0"}},
      {"a 0 inside 65", changed([](Bytes& f) { f[53] = 0; }),
       {"shape 65: ends at byte 1, before the last byte of its definition"}},
      {"code 8 at the end of 65", changed([](Bytes& f) { f[59] = 8, f[60] = 1; }),
       {"shape 65: code 8 at byte 7 lacks operands"}},
      {"shape 66 numbered 300", changed([](Bytes& f) { f[38] = 0x2C, f[39] = 0x01; }),
       {"shape 300 has no place in the program's table (codes 1 to 254)"}},
      {"shape 66 numbered 65", changed([](Bytes& f) { f[38] = 65; }),
       {"shape 65 appears more than once in the index; the last one is drawn"}},
      {"lower-case name", changed([](Bytes& f) { f.insert(f.begin() + 61, 'x'), ++f[40]; }),  // 66 named "x"
       {"shape 66: name \"x\" has lower-case letters, which the compiler treats as a label and drops"}},
      {"description second", changed([](Bytes& f) { f[30] = 65, f[34] = 0; }),
       {"the font description (shape 0) is not the first index entry",
        "code 65: the program finds no shape, the index gives one at 47"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    tools::dump_font(c.font, problems);
    for (const std::string& expected : c.problems)
      EXPECT_NE(std::find(problems.begin(), problems.end(), expected), problems.end())
          << c.what << ": \"" << expected << "\" not among\n" << joined(problems);
  }
}

TEST(DumpFont, PrintsTheBytesThatAreNoCommandsSoThatTheCompilerRejectsThem) {
  Bytes font = compiled(two_shapes);
  font[59] = 8, font[60] = 1;  // shape 65 ends in code 8 with one operand byte
  std::vector<std::string> problems;
  const std::string dump = tools::dump_font(font, problems);
  EXPECT_NE(dump.find("1,0F0,\n; the bytes from here are not commands that end in 0\n8,1\n"), std::string::npos) << dump;
  EXPECT_FALSE(tools::compile_shape_source(dump).errors.empty());
}

}  // namespace
