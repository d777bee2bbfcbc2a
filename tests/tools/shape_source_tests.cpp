// The shape compiler: exact bytes of small sources of each kind, the
// directives, and every error and warning with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tools.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Lines 1 and 2 of most sources below: the font description.
const std::string description = "*0,4,test\n21,7,0,0\n";

// Errors come first and warnings after them, each with its line number, so a failed assertion can
// print the whole outcome of a compile. A result with neither gives an empty string.
std::string errors_text(const tools::CompileResult& result) {
  std::string text;
  for (const tools::SourceError& error : result.errors) text += std::to_string(error.line) + ": " + error.message + "\n";
  for (const tools::SourceError& warning : result.warnings)
    text += std::to_string(warning.line) + ": warning: " + warning.message + "\n";
  return text;
}

// A plain string literal converts to a view that stops at its first NUL. Expected bytes with NULs
// inside must therefore come as a string_view with an explicit length, as in the directive,
// unifont and bigfont tests.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Low byte first: 300 = 0x012C becomes 0x2C, 0x01. Values above 65535 would lose their high bits
// in the cast.
Bytes le16(unsigned value) { return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)}; }

// The definitions of a compiled shapes font, in index order, with their numbers.
std::vector<std::pair<unsigned, Bytes>> shapes_of(const Bytes& font) {
  std::vector<std::pair<unsigned, Bytes>> shapes;
  // The count follows 24 identification bytes and two 16-bit shape numbers, the lowest and the
  // highest: 24 + 2 + 2 = 28. The shift binds tighter than the bitwise or, so this needs no
  // parentheses.
  const std::size_t count = font.at(28) | font.at(29) << 8;
  // Index entries are 4 bytes each from offset 30, a 16-bit number and then a 16-bit length. The
  // definitions begin right behind the last entry.
  std::size_t start = 30 + 4 * count;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t length = font.at(32 + 4 * j) | font.at(33 + 4 * j) << 8;
    shapes.emplace_back(font.at(30 + 4 * j) | font.at(31 + 4 * j) << 8,
                        Bytes(font.begin() + static_cast<std::ptrdiff_t>(start),
                              font.begin() + static_cast<std::ptrdiff_t>(start + length)));
    // The index stores no positions, so a definition is found only by adding up the lengths of
    // those before it. One wrong length shifts every definition after it.
    start += length;
  }
  return shapes;
}

// The shape bytes (after the name's NUL) of the first shape numbered `number`.
Bytes shape_bytes(const Bytes& font, unsigned number) {
  // The first match in index order wins. When a number is defined twice, this gives the earlier
  // definition, which the "number twice" warning case relies on.
  for (const auto& [code, definition] : shapes_of(font)) {
    if (code != number) continue;
    // The first zero byte ends the name, since a name cannot hold a NUL itself. Later zeros are
    // operands or the final 0 and stay in the result.
    const auto nul = std::find(definition.begin(), definition.end(), 0);
    return Bytes(nul + 1, definition.end());
  }
  // A number absent from the index gives an empty result, so a comparison with any non-empty
  // expectation fails.
  return {};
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
  // These are the 24 identification bytes, three 16-bit numbers and four index entries, 46 bytes
  // in all. The lengths include the name's NUL: shape 0 has 42 + 1 + 4 = 47, shape 65 has 1 + 9 =
  // 10.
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
  // Fatal, because the iterator arithmetic below would run past the end of a shorter font.
  ASSERT_GT(result.font.size(), expected.size());
  EXPECT_EQ(Bytes(result.font.begin(), result.font.begin() + expected.size()), expected);

  // The definitions follow the index without gaps. The description keeps its name although it has
  // lower-case letters and a semicolon, while the lower-case "label" of shape 300 shrinks to a
  // bare NUL.
  Bytes definitions;
  const std::string name = "Demo; the name runs to the end of the line";
  definitions.insert(definitions.end(), name.begin(), name.end());
  // Negative operands are stored in two's complement, so -3 is 0xFD. In an octant byte the minus
  // sign sets the top bit instead: -042 becomes 0x80 | 0x42 = 0xC2. The closing "EOF" is the
  // trailer written when no directive gives another.
  const Bytes rest = {0,    21,   7, 0, 0,                                  // shape 0
                      0,    2,    8, 0xFD, 4, 1, 10, 5, 0xC2, 0,            // shape 65
                      'L',  'I',  'N', 'E', 0, 1, 10, 1, 0x80, 0xF4, 0,     // shape 66
                      0,    0x14, 0,                                        // shape 300
                      'E',  'O',  'F'};
  definitions.insert(definitions.end(), rest.begin(), rest.end());
  EXPECT_EQ(Bytes(result.font.begin() + expected.size(), result.font.end()), definitions);
}

TEST(CompileShapeSource, SortsShapesAndEncodesEveryCommandsOperands) {
  // The header's 38 counts only the bytes after the name's NUL, commands and operands alike.
  // Parentheses group operands in the source and leave no byte of their own.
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
  // Entries are 4 bytes apart from offset 30, so shape 0 is at 30, shape 65 at 34 and shape 66 at
  // 38. Looking at the low byte is enough for numbers this small.
  EXPECT_EQ(result.font[38], 66);
  // The lists of codes 9 and 13 end at the pair (0,0), and that pair is written out too. For code
  // 13 the end pair has no bulge: after 5, 6, 0 come just two zeros. The pair (1,0) does not end
  // the code 9 list, as only one of its values is zero.
  const Bytes shape_66 = {0,    3,    2,    4, 0xFF, 5,    6,   7,    0x41, 8,    127,  0x80, 9,
                          1,    0,    0,    0, 11,   10,   200, 1,    2,    0x34, 12,   0xFF, 2,
                          0x81, 13,   3,    4, 127,  5,    6,   0,    0,    0,    14,   15,   0};
  // This works out as 30 + 12 + 9 + 3 = 54. Shape 65 takes 3 bytes: NUL, 0xF0 and 0.
  const std::size_t start = 30 + 4 * 3 + 9 + 3;  // index, description "test" NUL and 4, shape 65
  ASSERT_GE(result.font.size(), start + shape_66.size());
  EXPECT_EQ(Bytes(result.font.begin() + start, result.font.begin() + start + shape_66.size()), shape_66);
}

TEST(CompileShapeSource, TakesEveryLineEndAndIgnoresAByteOrderMarkAndWhatFollowsAControlZ) {
  const std::string lines[] = {"*0,4,dos", "21,7,0,0", "*65,2,", "014,0"};
  // The ending goes after every line, the last one included, so the variants differ in nothing but
  // their line ends.
  auto with_ends = [&](const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  };
  const tools::CompileResult plain = tools::compile_shape_source(with_ends("\n"));
  ASSERT_TRUE(plain.errors.empty()) << errors_text(plain);
  // The third variant puts a byte order mark in front and a Control-Z with junk behind. Compiled
  // as text, that junk would add an error or change the bytes, so equality with the plain font
  // shows that it is skipped.
  for (const std::string& source : {with_ends("\r\n"), with_ends("\r"), "\xEF\xBB\xBF" + with_ends("\r\n") + "\x1A junk\r\n"}) {
    const tools::CompileResult result = tools::compile_shape_source(source);
    ASSERT_TRUE(result.errors.empty()) << errors_text(result);
    EXPECT_EQ(result.font, plain.font);
  }
  // Lines ended by CR alone are counted one by one.
  const tools::CompileResult bad = tools::compile_shape_source("*0,4,x\r21,7,0,0\r*65,2,\r1A,0\r");
  // The only mistake is 1A, a hexadecimal value without its leading 0, on the fourth line. Exactly
  // one error also shows that the CR-ended lines before it were split and read correctly.
  ASSERT_EQ(bad.errors.size(), 1u) << errors_text(bad);
  EXPECT_EQ(bad.errors[0].line, 4);
}

TEST(CompileShapeSource, FillsInAByteCountOf0) {
  // The counted source is the reference: its headers state the true 4 and 3 bytes. The other
  // source has 0 in both headers, so the description's count is filled in as well as the shape's.
  const tools::CompileResult counted = tools::compile_shape_source("*0,4,x\n21,7,0,0\n*65,3,\n2,014,0\n");
  const tools::CompileResult filled = tools::compile_shape_source("*0,0,x\n21,7,0,0\n*65,0,\n2,014,0\n");
  ASSERT_TRUE(filled.errors.empty()) << errors_text(filled);
  EXPECT_EQ(filled.font, counted.font);
}

TEST(CompileShapeSource, ReportsEachErrorAtItsLine) {
  struct Case {
    const char* what;
    std::string source;
    int line;
    // A fragment to be found in the first error's message, not necessarily the whole text.
    const char* message;
  };
  const std::string many_shapes = [] {
    std::string text = description;
    for (int code = 1; code <= 65535; ++code) text += "*" + std::to_string(code) + ",2,\n014,0\n";
    return text;
  }();
  // 65534 items and the final 0 make 65535 bytes, and the NUL of the empty name brings the
  // definition to 65536, one too many for its length field. The header's byte count is 0, so no
  // count mismatch can be reported first.
  const std::string long_definition = [] {
    std::string items;
    for (int i = 0; i < 65534; ++i) items += "014,";
    return "*65,0,\n" + items + "0\n";
  }();
  const Case cases[] = {
      {"byte count", description + "*65,4,\n2,014,0\n", 3, "header gives 4 bytes, the shape has 3"},
      {"byte count too large", description + "*65,65536,\n014,0\n", 3, "byte count '65536' is not a number from 0 to 65535"},
      {"dx too large", description + "*65,5,\n2,8,(128,0),0\n", 4, "dx 128 out of range -128 to 127"},
      {"dy too small", description + "*65,5,\n2,8,(0,\n-129),0\n", 5, "dy -129 out of range -128 to 127"},
      {"subshape number", description + "*65,3,\n7,256,0\n", 4, "subshape number 256 out of range 0 to 255"},
      {"negative command", description + "*65,2,\n-2,0\n", 4, "command byte -2 out of range 0 to 255"},
      {"octant byte of 8 bits", description + "*65,4,\n10,(3,080),0\n", 4, "octant byte 080 out of range"},
      {"code 9 open", description + "*65,6,\n9,(1,2),(3,4),0\n", 4, "code 9 list not ended by (0,0)"},
      {"code 13 open", description + "*65,5,\n13,(1,2,3),0\n", 4, "code 13 list not ended by (0,0)"},
      {"code 8 short", description + "*65,3,\n\n8,(1)\n", 5, "code 8 lacks its dy"},
      {"vector length 0", description + "*65,2,\n00A,0\n", 4, "vector 00A has length 0"},
      {"not a number", description + "*65,2,\n01G,0\n", 4, "'01G' is not a number"},
      {"decimal with letters", description + "*65,2,\n1A,0\n", 4, "'1A' is not a number"},
      {"empty item", description + "*65,3,\n2,,0\n", 4, "value expected before ','"},
      {"missing comma", description + "*65,3,\n2 1,0\n", 4, "',' expected before '1'"},
      {"unclosed group", description + "*65,4,\n8,(1,2,0\n*66,1,\n0\n", 3, "unbalanced parentheses: '(' without ')'"},
      {"stray ')'", description + "*65,4,\n8,1,2),0\n", 4, "unbalanced parentheses: ')' without '('"},
      {"bad header", description + "*A,2,\n014,0\n", 3, "shape header must be *number,bytes,name"},
      {"shape number", description + "*65536,2,\n014,0\n", 3, "shape number 65536 out of range 0 to 65535"},
      {"bytes before a header", "014,0\n" + description, 1, "shape bytes before the first shape header"},
      {"no shapes", "; nothing\n", 1, "no shapes"},
      {"description without bytes", "*0,0,x\n*65,2,\n014,0\n", 1, "the first shape, which the program takes for the font description, has no byte after its name"},
      {"first shape without a NUL", ";@definition \"AB\"\n*0,0,\n", 2, "has no byte after its name"},
      {"unifont description without bytes", "*UNIFONT,0,u\n*065,2,\n014,0\n", 1, "font description without bytes"},
      // What the font would hold differently from the source.
      {"NUL in a header's name", description + std::string("*65,2,A\0B\n014,0\n", 16), 3, "NUL byte in the name"},
      {"NUL in a written name", description + ";@name \"A\\x00\"\n*65,2,\n014,0\n", 4, "NUL byte in the name"},
      {"name too long", description + "*65,2," + std::string(65535, 'A') + "\n014,0\n", 3,
       "name of 65535 bytes; a definition holds at most 65535"},
      {"definition too long", description + long_definition, 3, "definition of 65536 bytes does not fit its 16-bit length"},
      {"more than 65535 shapes", many_shapes, 131071, "more than 65535 shapes"},
      // Directives.
      {"unknown escape", description + ";@name \"\\q\"\n*65,2,\n014,0\n", 3, "unknown escape"},
      {"unquoted string", ";@trailer EOF\n" + description, 1, "a double-quoted string expected"},
      {"identification length", ";@identification \"AutoCAD-86 shapes 1.1\"\n" + description, 1,
       "identification text of 21 bytes; this kind of font has 24"},
      {"raw outside a shape", ";@raw\n" + description, 1, ";@raw outside a shape"},
      {"directive left over", description + ";@name \"X\"\n", 3, "directive not followed by a shape header"},
      {"slot in a shapes font", description + ";@slot 3\n*65,2,\n014,0\n", 3, ";@slot is for bigfonts"},
      {"numbers in a unifont", ";@numbers 0,1\n*UNIFONT,6,u\n21,7,0,0,0,0\n", 1, ";@numbers is for shapes fonts"},
      // The other kinds.
      {"unifont after a shape", description + "*UNIFONT,6,u\n21,7,0,0,0,0\n", 3, "*UNIFONT must come before the first shape"},
      {"unifont twice", "*UNIFONT,6,u\n21,7,0,0,0,0\n*UNIFONT,6,u\n", 3, "the kind of font is already given at line 1"},
      {"unifont code twice", "*UNIFONT,6,u\n21,7,0,0,0,0\n*65,2,\n014,0\n*041,2,\n014,0\n", 5, "shape 00041 already defined at line 3"},
      {"unifont subshape short", "*UNIFONT,6,u\n21,7,0,0,0,0\n*65,2,\n7,041\n", 4, "code 7 lacks its subshape number low byte"},
      {"bigfont ranges", "*BIGFONT 1,2,081,09F\n*0,4,b\n15,0,2,0\n", 1, "*BIGFONT gives 2 ranges but 2 lead bytes"},
      {"bigfont without description", "*BIGFONT 1,1,081,09F\n*065,2,\n014,0\n", 1, "a bigfont needs its font description"},
      {"bigfont slot taken", "*BIGFONT 1,0\n*0,4,b\n15,0,2,0\n;@slot 0\n*065,2,\n014,0\n", 5, "slot 0 is already taken"},
      {"bigfont slot outside", ";@slots 5\n*BIGFONT 1,0\n*0,4,b\n15,0,2,0\n;@slot 5\n*065,2,\n014,0\n", 6,
       "slot 5 lies outside the index"},
      {"bigfont slots too few", ";@slots 1\n*BIGFONT 1,0\n*0,4,b\n15,0,2,0\n*065,2,\n014,0\n", 1,
       "2 shapes do not fit 1 index slots"},
      {"bigfont part short", "*BIGFONT 1,0\n*0,4,b\n15,0,2,0\n*065,5,\n7,(0,0FD,040),0\n", 5,
       "code 7 lacks its part y"},
  };
  for (const Case& c : cases) {
    const tools::CompileResult result = tools::compile_shape_source(c.source);
    // Fatal because errors[0] is read next. It ends the whole test, so the cases after a failing
    // one do not run.
    ASSERT_FALSE(result.errors.empty()) << c.what;
    // Only the first error is compared, so a source may give further ones that follow from it. The
    // label tells which case failed.
    EXPECT_EQ(result.errors[0].line, c.line) << c.what << ": " << errors_text(result);
    EXPECT_NE(result.errors[0].message.find(c.message), std::string::npos)
        << c.what << ": " << result.errors[0].message;
    // One error is enough to withhold the font; no partial output is returned.
    EXPECT_TRUE(result.font.empty()) << c.what;
  }
}

TEST(CompileShapeSource, ReportsTheErrorsOfEveryShape) {
  // Shape 65 has an unreadable value, shape 66 states 3 bytes but has 2, and shape 68 lacks its
  // dy. Shape 67 is correct and stands between them, so the compiler must pick up again at each
  // header.
  const tools::CompileResult result =
      tools::compile_shape_source(description + "*65,2,\n1A,0\n*66,3,\n014,0\n*67,2,\n014,0\n*68,2,\n8,(1)\n");
  // Exactly three, so each bad shape gives one error and no follow-up, such as a count mismatch
  // for the value that could not be read in shape 65. They come in source order.
  ASSERT_EQ(result.errors.size(), 3u) << errors_text(result);
  EXPECT_EQ(result.errors[0].line, 4);
  EXPECT_EQ(result.errors[1].line, 5);
  EXPECT_EQ(result.errors[2].line, 10);
}

// What the layout holds but a careful source would not write: kept byte for
// byte, with a warning at its line.
TEST(CompileShapeSource, WarnsOfUnusualShapesAndKeepsThemAsWritten) {
  struct Case {
    const char* what;
    std::string source;
    int line;
    const char* warning;
    // The number whose bytes are looked up in the font. It is 0 where the description itself is
    // the unusual shape.
    unsigned shape;
    Bytes bytes;  // the shape bytes written for it
  };
  // 2000 vectors and the final 0 make 2001 bytes, one over the limit. The matching case with
  // exactly 2000 bytes and no warning is in the test of operand limits.
  const std::string long_shape = [] {
    std::string items;
    for (int i = 0; i < 2000; ++i) items += "014,";
    return "*65,2001,\n" + items + "0\n";
  }();
  const Case cases[] = {
      {"restore first", description + "*65,2,\n6,0\n", 4, "restore (code 6) without a save", 65, {6, 0}},
      {"save left open", description + "*65,4,\n5,5,6,\n0\n", 4, "save (code 5) without a restore", 65, {5, 5, 6, 0}},
      {"fifth save", description + "*65,11,\n5,5,5,5,\n5,6,6,6,6,6,0\n", 5, "more than four nested saves (code 5)", 65,
       {5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 0}},
      {"bytes after the 0", description + "*65,4,\n2,0,\n014,255\n", 5, "bytes after the shape's final 0", 65,
       {2, 0, 0x14, 0xFF}},
      {"missing final 0", description + "*65,2,\n2,\n014\n", 5, "missing final 0", 65, {2, 0x14}},
      {"code 10 radius 0", description + "*65,4,\n10,(0,010),0\n", 4, "radius 0", 65, {10, 0, 0x10, 0}},
      {"code 11 radius 0", description + "*65,7,\n11,(0,0,0,0,012),0\n", 4, "radius 0", 65, {11, 0, 0, 0, 0, 0x12, 0}},
      {"nine octants", description + "*65,4,\n10,(3,-009),0\n", 4, "counts more than 8 octants", 65, {10, 3, 0x89, 0}},
      {"bulge -128", description + "*65,5,\n12,(1,1,-128),0\n", 4, "bulge -128 lies outside -127 to 127", 65,
       {12, 1, 1, 0x80, 0}},
      {"over 2000 bytes", description + long_shape, 3, "other compilers stop at 2000", 65, {}},
      {"number twice", description + "*65,2,\n014,0\n*041,2,\n024,0\n", 5,
       "shape 65 already defined at line 3; the program draws the later one", 65, {0x14, 0}},
      {"no shape 0", "*65,2,\n014,0\n", 1, "no font description (shape 0)", 65, {0x14, 0}},
      {"description of 5 bytes", "*0,5,x\n21,7,0,0,1\n", 1, "font description of 5 bytes", 0, {21, 7, 0, 0, 1}},
      {"description not first", ";@keep-order\n*65,2,\n014,0\n" + description, 2,
       "the font description (shape 0) is not the first shape", 0, {21, 7, 0, 0}},
  };
  for (const Case& c : cases) {
    const tools::CompileResult result = tools::compile_shape_source(c.source);
    ASSERT_TRUE(result.errors.empty()) << c.what << ":\n" << errors_text(result);
    // Exactly one warning, so each source must be ordinary in every other respect. A new warning
    // in the compiler that also applies to one of them will fail here.
    ASSERT_EQ(result.warnings.size(), 1u) << c.what << ":\n" << errors_text(result);
    EXPECT_EQ(result.warnings[0].line, c.line) << c.what;
    EXPECT_NE(result.warnings[0].message.find(c.warning), std::string::npos) << c.what << ": " << result.warnings[0].message;
    // Empty bytes mean that the content is not compared, which is used for the shape of over 2000
    // bytes.
    if (!c.bytes.empty()) {
      EXPECT_EQ(shape_bytes(result.font, c.shape), c.bytes) << c.what;
    }
  }
}

TEST(CompileShapeSource, DirectivesGiveTheFontsBytesBeyondItsShapes) {
  // Each directive overrides what the compiler would work out: the numbers would be 0 and 66, the
  // index would be sorted, and the trailer would be EOF. Two trailer lines add up to one text. The
  // escape takes two hexadecimal digits, so \x0db is a CR followed by the letter b. An empty
  // written name beats the upper-case KEPT, which would otherwise be stored.
  const std::string source =
      ";@identification \"AutoCAD-86 shapes 1.1\\x0d\\x0a\\x1a\"\n"
      ";@numbers 7,300\n"
      ";@keep-order\n"
      ";@trailer \"E\\\\\"\n"
      ";@trailer \"\\\"\"\n"
      "*0,4,x\n21,7,0,0\n"
      ";@name \" a\\x0db \"\n"  // blanks at the ends, a CR, lower case
      "*66,2,ignored\n014,0\n"
      ";@definition \"AB\"\n"  // no NUL at all
      "*65,0,\n"
      ";@name \"\"\n"
      "*64,0,KEPT\n"
      ";@raw\n8,1,\n2,255,-1\n";  // bytes as they stand
  const tools::CompileResult result = tools::compile_shape_source(source);
  ASSERT_TRUE(result.errors.empty()) << errors_text(result);
  // Raw bytes pass without a complaint about the missing final 0 or the operands of code 8, and so
  // does a definition without a NUL.
  EXPECT_TRUE(result.warnings.empty()) << errors_text(result);
  // The index lengths 6, 8, 2 and 6 match the four definitions below it. Shape 65 is just the two
  // bytes AB, without NUL or shape bytes, and in the raw shape both 255 and -1 become 0xFF.
  const Bytes expected = joined({
      bytes_of("AutoCAD-86 shapes 1.1\r\n\x1a"), le16(7), le16(300), le16(4),
      le16(0), le16(6), le16(66), le16(8), le16(65), le16(2), le16(64), le16(6),  // the index in source order
      bytes_of(std::string_view("x\0\x15\x07\0\0", 6)),
      bytes_of(std::string_view(" a\rb \0\x14\0", 8)),
      bytes_of("AB"),
      Bytes{0, 8, 1, 2, 0xFF, 0xFF},
      bytes_of("E\\\""),
  });
  EXPECT_EQ(result.font, expected);
}

TEST(CompileShapeSource, CompilesAUnifontWithTwoByteSubshapes) {
  const std::string source =
      "*UNIFONT,6,uni\n21,7,0,0,0,0\n"
      "*0C4,0,Ae\n7,(0,041),2,8,(1,2),1,014,0\n"
      "*041,2,noname\n014,0\n";
  const tools::CompileResult result = tools::compile_shape_source(source);
  ASSERT_TRUE(result.errors.empty()) << errors_text(result);
  // There is no separate index: each record carries its code and length right before its
  // definition. The count of 3 includes the description, whose length is 3 + 1 + 6 = 10. Code 7
  // takes two bytes, high byte first, so the 2 after it is a command again. Nothing follows the
  // last record.
  const Bytes expected = joined({
      bytes_of("AutoCAD-86 unifont 1.0\r\n\x1a"), le16(3), le16(0), le16(10),
      bytes_of(std::string_view("uni\0\x15\x07\0\0\0\0", 10)),
      le16(0x41), le16(3), Bytes{0, 0x14, 0},  // records in code order, names that are labels dropped
      le16(0xC4), le16(11), Bytes{0, 7, 0, 0x41, 2, 8, 1, 2, 1, 0x14, 0},
  });
  EXPECT_EQ(result.font, expected);
}

TEST(CompileShapeSource, CompilesABigfontWithItsSlotsPlacedByHashing) {
  // Seven slots: a code's home is its bytes swapped, modulo 7. 0x8142 finds
  // its home 1 taken and goes on to 2; 0x8145 finds 6 taken (;@slot) and
  // wraps round to 3.
  const std::string source =
      ";@slots 7\n"
      "*BIGFONT 4,1,081,09F\n"
      "*08145,2,\n024,0\n"
      "*0,4,big\n15,0,2,0\n"
      "*041,2,\n014,0\n"
      ";@slot 6\n"
      "*042,3,\n7,041,0\n"
      "*08142,0,\n7,(0,081,045,1,2,3,4),0\n";
  const tools::CompileResult result = tools::compile_shape_source(source);
  ASSERT_TRUE(result.errors.empty()) << errors_text(result);
  EXPECT_TRUE(result.warnings.empty()) << errors_text(result);
  // An index entry is 8 bytes: code, length, position from the start of the file, and a zero pair,
  // as positions here fit 16 bits.
  auto slot = [](unsigned code, unsigned length, unsigned position) {
    return joined({le16(code), le16(length), le16(position), le16(0)});
  };
  // An unused slot is 8 zero bytes. It looks like an entry for code 0 but has length 0, while the
  // description's has length 8.
  const Bytes empty(8, 0);
  // The index ends at 25 + 10 + 7 * 8 = 91, where the description starts; adding the lengths 8, 3,
  // 4 and 10 gives 99, 102, 106 and 116. Code 0x8145 swaps to 0x4581 = 17793, which is 6 modulo 7.
  // It passes 6, 0, 1 and 2 before it finds 3, so those must be filled first although the source
  // gives this shape at the top.
  const Bytes expected = joined({
      bytes_of("AutoCAD-86 bigfont 1.0\r\n\x1a"), le16(8), le16(7), le16(1), le16(0x81), le16(0x9F),
      slot(0, 8, 91), slot(0x41, 3, 99), slot(0x8142, 10, 106), slot(0x8145, 3, 116), empty, empty, slot(0x42, 4, 102),
      bytes_of(std::string_view("big\0\x0f\0\x02\0", 8)),  // definitions in code order
      Bytes{0, 0x14, 0}, Bytes{0, 7, 0x41, 0}, Bytes{0, 7, 0, 0x81, 0x45, 1, 2, 3, 4, 0}, Bytes{0, 0x24, 0},
  });
  EXPECT_EQ(result.font, expected);

  // Without ;@slots the index has the smallest prime number of slots that
  // leaves a quarter of them free: 7 for 5 definitions.
  const tools::CompileResult chosen = tools::compile_shape_source(source.substr(source.find('\n') + 1));
  ASSERT_TRUE(chosen.errors.empty()) << errors_text(chosen);
  // The slot count is the second 16-bit number after the 25 identification bytes. Five slots would
  // leave none free and 6 is not prime; 7 leaves 2 of 7 free, more than a quarter.
  EXPECT_EQ(chosen.font.at(27) | chosen.font.at(28) << 8, 7);
  const tools::CompileResult three = tools::compile_shape_source("*BIGFONT 2,0\n*0,4,b\n15,0,2,0\n*041,2,\n014,0\n*042,2,\n014,0\n");
  ASSERT_TRUE(three.errors.empty()) << errors_text(three);
  // Three definitions with the description: 3 slots would leave none free and 4 is not prime, so 5
  // is the smallest that fits, with 2 of 5 free.
  EXPECT_EQ(three.font.at(27) | three.font.at(28) << 8, 5);
}

TEST(CompileShapeSource, AcceptsTheLimitsOfEachOperand) {
  const std::string source = description +
                             "*65,2000,\n" + [] {
                               std::string items;
                               // With the 0 after the lambda's text this gives 2000 bytes, the
                               // largest size without a warning.
                               for (int i = 0; i < 1999; ++i) items += "014,";
                               return items;
                             }() +
                             "0\n"
                             "*66,29,\n"
                             "5,5,5,5,6,6,6,6,\n"                 // four nested saves
                             "8,(-128,127),10,(255,-078),\n"      // start octant 7, count 8
                             "12,(0,0,-127),13,(-1,0,127),(0,0),7,255,3,255,0\n";
  // Each operand sits on the edge of its range, one step inside a case of the error or warning
  // tables: dx -128 and dy 127, radius 255, bulges -127 and 127, subshape 255. The 29 bytes of
  // shape 66 also have to match its header.
  const tools::CompileResult result = tools::compile_shape_source(source);
  EXPECT_TRUE(result.errors.empty()) << errors_text(result);
  EXPECT_TRUE(result.warnings.empty()) << errors_text(result);
}

}  // namespace
