// The shape compiler: exact bytes of a small source, and every error of the
// format with its line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tools.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lines 1 and 2 of most sources below: the font description.
const std::string description = "*0,4,test\n21,7,0,0\n";

std::string errors_text(const tools::CompileResult& result) {
  std::string text;
  for (const tools::SourceError& error : result.errors) text += std::to_string(error.line) + ": " + error.message + "\n";
  return text;
}

TEST(CompileShapeSource, GivesTheExactBytesOfTheLayout) {
  const std::string source =
      ";; a comment line\n"
      "*0,4,Demo; the name runs to the end of the line\n"
      "21,7,0,0 ; above, below, mode\n"
      "\n"
      "*00041,9,\n"             // hexadecimal shape number 0x41 = 65
      "2,8,(-3,+4),  ; a comment after a continued line\n"
      "1,10,(5,-042),\n"        // octant byte -042: clockwise, 0x80 | 0x42
      "0\n"
      "*66,6,LINE\n"            // an upper-case name is kept
      "1\n"
      "10,(1,-000)\n"           // -000: clockwise full circle, 0x80
      "0F4\n"
      "0\n"
      "*300,2,label\n"          // a lower-case name is a label only
      "014,0\n";
  const Bytes expected = {
      'A', 'u', 't', 'o', 'C', 'A', 'D', '-', '8', '6', ' ', 's', 'h', 'a', 'p', 'e', 's', ' ', '1', '.', '0',
      '\r', '\n', 0x1A,
      0, 0,          // lowest shape number
      0x2C, 0x01,    // highest: 300
      4, 0,          // n
      0, 0, 47, 0,   // shape 0: name of 42 bytes, NUL, 4 bytes
      65, 0, 10, 0,  // shape 65: NUL and 9 bytes
      66, 0, 11, 0,  // shape 66: "LINE", NUL, 6 bytes
      0x2C, 0x01, 3, 0,  // shape 300: NUL and 2 bytes
  };
  const tools::CompileResult result = tools::compile_shape_source(source);
  ASSERT_TRUE(result.errors.empty()) << errors_text(result);
  ASSERT_GT(result.font.size(), expected.size());
  EXPECT_EQ(Bytes(result.font.begin(), result.font.begin() + expected.size()), expected);

  Bytes definitions;
  const std::string name = "Demo; the name runs to the end of the line";
  definitions.insert(definitions.end(), name.begin(), name.end());
  const Bytes rest = {0,    21,   7, 0, 0,                                  // shape 0
                      0,    2,    8, 0xFD, 4, 1, 10, 5, 0xC2, 0,            // shape 65
                      'L',  'I',  'N', 'E', 0, 1, 10, 1, 0x80, 0xF4, 0,     // shape 66
                      0,    0x14, 0,                                        // shape 300
                      'E',  'O',  'F'};
  definitions.insert(definitions.end(), rest.begin(), rest.end());
  EXPECT_EQ(Bytes(result.font.begin() + expected.size(), result.font.end()), definitions);
}

TEST(CompileShapeSource, SortsShapesAndEncodesEveryCommandsOperands) {
  const std::string source = description +
                             "*66,38,\n"
                             "3,2,4,-1,5,6,7,041,8,(127,-128),9,(1,0),(0,0),\n"
                             "11,(10,200,1,2,034),12,(-1,2,-127),13,(3,4,127),(5,6,0),(0,0),14,15,0\n"
                             "*65,2,\n"
                             "0F0,0\n";
  const tools::CompileResult result = tools::compile_shape_source(source);
  ASSERT_TRUE(result.errors.empty()) << errors_text(result);
  // Shape 65 comes first in the index although the source gives it last.
  EXPECT_EQ(result.font[34], 65);
  EXPECT_EQ(result.font[38], 66);
  const Bytes shape_66 = {0,    3,    2,    4, 0xFF, 5,    6,   7,    0x41, 8,    127,  0x80, 9,
                          1,    0,    0,    0, 11,   10,   200, 1,    2,    0x34, 12,   0xFF, 2,
                          0x81, 13,   3,    4, 127,  5,    6,   0,    0,    0,    14,   15,   0};
  const std::size_t start = 30 + 4 * 3 + 9 + 3;  // index, description "test" NUL and 4, shape 65
  ASSERT_GE(result.font.size(), start + shape_66.size());
  EXPECT_EQ(Bytes(result.font.begin() + start, result.font.begin() + start + shape_66.size()), shape_66);
}

TEST(CompileShapeSource, IgnoresAByteOrderMarkAndWhatFollowsAControlZ) {
  const std::string dos_source = "*0,4,dos\r\n21,7,0,0\r\n*65,2,\r\n014,0\r\n";
  const tools::CompileResult plain = tools::compile_shape_source(dos_source);
  ASSERT_TRUE(plain.errors.empty()) << errors_text(plain);
  const tools::CompileResult marked = tools::compile_shape_source("\xEF\xBB\xBF" + dos_source + "\x1A junk\r\n");
  ASSERT_TRUE(marked.errors.empty()) << errors_text(marked);
  EXPECT_EQ(marked.font, plain.font);
}

TEST(CompileShapeSource, ReportsEachErrorAtItsLine) {
  struct Case {
    const char* what;
    std::string source;
    int line;
    const char* message;
  };
  const std::string long_shape = [] {
    std::string items;
    for (int i = 0; i < 2000; ++i) items += "014,";
    return "*65,2001,\n" + items + "0\n";
  }();
  const Case cases[] = {
      {"byte count", description + "*65,4,\n2,014,0\n", 3, "header gives 4 bytes, the shape has 3"},
      {"dx too large", description + "*65,5,\n2,8,(128,0),0\n", 4, "dx 128 out of range -128 to 127"},
      {"dy too small", description + "*65,5,\n2,8,(0,\n-129),0\n", 5, "dy -129 out of range -128 to 127"},
      {"subshape number", description + "*65,3,\n7,256,0\n", 4, "subshape number 256 out of range 0 to 255"},
      {"negative command", description + "*65,2,\n-2,0\n", 4, "command byte -2 out of range 0 to 255"},
      {"bulge -128", description + "*65,5,\n12,(1,1,-128),0\n", 4, "bulge -128 out of range -127 to 127"},
      {"radius 0", description + "*65,4,\n10,(0,010),0\n", 4, "radius 0 out of range 1 to 255"},
      {"octant count 9", description + "*65,4,\n10,(3,-009),0\n", 4, "octant byte -009 out of range"},
      {"missing final 0", description + "*65,2,\n2,\n014\n", 5, "missing final 0"},
      {"bytes after the 0", description + "*65,3,\n2,0,\n014\n", 5, "bytes after the shape's final 0"},
      {"code 9 open", description + "*65,6,\n9,(1,2),(3,4),0\n", 4, "code 9 list not ended by (0,0)"},
      {"code 13 open", description + "*65,5,\n13,(1,2,3),0\n", 4, "code 13 list not ended by (0,0)"},
      {"code 8 short", description + "*65,3,\n\n8,(1)\n", 5, "code 8 lacks its dy"},
      {"vector length 0", description + "*65,2,\n00A,0\n", 4, "vector 00A has length 0"},
      {"restore first", description + "*65,2,\n6,0\n", 4, "restore (code 6) without a save"},
      {"save left open", description + "*65,4,\n5,5,6,\n0\n", 4, "save (code 5) without a restore"},
      {"fifth save", description + "*65,11,\n5,5,5,5,\n5,6,6,6,6,6,0\n", 5, "more than four nested saves (code 5)"},
      {"over 2000 bytes", description + long_shape, 3, "definition of 2001 bytes, more than the limit of 2000"},
      {"duplicate", description + "*65,2,\n014,0\n*041,2,\n014,0\n", 5, "shape 65 already defined at line 3"},
      {"not a number", description + "*65,2,\n01G,0\n", 4, "'01G' is not a number"},
      {"decimal with letters", description + "*65,2,\n1A,0\n", 4, "'1A' is not a number"},
      {"empty item", description + "*65,3,\n2,,0\n", 4, "value expected before ','"},
      {"missing comma", description + "*65,3,\n2 1,0\n", 4, "',' expected before '1'"},
      {"unclosed group", description + "*65,4,\n8,(1,2,0\n*66,1,\n0\n", 5, "unbalanced parentheses: '(' without ')'"},
      {"stray ')'", description + "*65,4,\n8,1,2),0\n", 4, "unbalanced parentheses: ')' without '('"},
      {"bad header", description + "*A,2,\n014,0\n", 3, "shape header must be *number,bytes,name"},
      {"shape number", description + "*65536,2,\n014,0\n", 3, "shape number 65536 out of range 0 to 65535"},
      {"bytes before a header", "014,0\n" + description, 1, "specification bytes before the first shape header"},
      {"no description", "*65,2,\n014,0\n", 1, "no font description (shape 0)"},
      {"description size", "*0,3,x\n21,7,0\n", 2, "font description must be 4 bytes: above, below, mode, 0"},
  };
  for (const Case& c : cases) {
    const tools::CompileResult result = tools::compile_shape_source(c.source);
    ASSERT_EQ(result.errors.size(), 1u) << c.what << ":\n" << errors_text(result);
    EXPECT_EQ(result.errors[0].line, c.line) << c.what;
    EXPECT_NE(result.errors[0].message.find(c.message), std::string::npos)
        << c.what << ": " << result.errors[0].message;
    EXPECT_TRUE(result.font.empty()) << c.what;
  }
}

TEST(CompileShapeSource, ReportsTheErrorsOfEveryShape) {
  const tools::CompileResult result =
      tools::compile_shape_source(description + "*65,2,\n6,0\n*66,3,\n014,0\n*67,2,\n014,0\n*68,2,\n014\n");
  ASSERT_EQ(result.errors.size(), 3u) << errors_text(result);
  EXPECT_EQ(result.errors[0].line, 4);
  EXPECT_EQ(result.errors[1].line, 5);
  EXPECT_EQ(result.errors[2].line, 10);
}

TEST(CompileShapeSource, AcceptsTheLimitsOfEachOperand) {
  const std::string source = description +
                             "*65,2000,\n" + [] {
                               std::string items;
                               for (int i = 0; i < 1999; ++i) items += "014,";
                               return items;
                             }() +
                             "0\n"
                             "*66,27,\n"
                             "5,5,5,5,6,6,6,6,\n"                 // four nested saves
                             "8,(-128,127),10,(255,-078),\n"      // start octant 7, count 8
                             "12,(0,0,-127),13,(-1,0,127),(0,0),7,255,0\n";
  const tools::CompileResult result = tools::compile_shape_source(source);
  EXPECT_TRUE(result.errors.empty()) << errors_text(result);
}

}  // namespace
