// Special codes 3 to 9, 14 and 15: scale, save and restore, subshapes,
// displacements, the skip, and the faults of the scale commands.
#include <gtest/gtest.h>

#include "render_test_support.h"

namespace {

using namespace render_test;
using platform::FloatFault;

// One drawing and the calls it must give. A shape byte such as 0x40 is a vector with its length in
// the high half and its direction in the low half. At scale 1 a length of 1 along direction 0 is 2
// pixels, so 0x40 takes x from 50 to 58; direction 4 goes up, which lowers y.
struct Case {
  const char* name;
  Bytes shape_65;
  Bytes shape_66;  // empty: no code 66 in the font
  std::string text;
  int angle;
  // The calls left once the marker's own are taken off. An empty list means that the pen may move
  // but must draw nothing.
  Calls lines;
};

// An empty shape_66 leaves code 66 out of the font instead of giving it an empty shape.
void install_case_font(const Case& c) {
  std::vector<FixtureShape> shapes{{65, c.shape_65}};
  if (!c.shape_66.empty()) shapes.push_back({66, c.shape_66});
  install_font(shapes);
}

// For cases that must end without a fault; cases that expect one need the loop of
// FaultsOfScaleAndConversion. The font is installed anew for each case, and the EXPECT macros let
// the remaining cases run after a mismatch.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    install_case_font(c);
    const DrawResult run = draw(c.text, c.angle);
    EXPECT_FALSE(run.fault) << c.name;
    EXPECT_EQ(after_marker(run.calls), c.lines) << c.name << ", drawn:\n" << joined(run.calls);
  }
}

// Codes 3 and 4 divide and multiply the scale by the byte after them, read as signed (0xFF is -1).
// The change lasts for the rest of the shape: with x2 the vector 0x40 covers 16 pixels, 50 to 66,
// and after /2 it covers 8 again, 66 to 74.
TEST(SpecialCodes, ScaleCommands) {
  check_cases({
      {"x2 then /2", {0x01, 0x04, 0x02, 0x40, 0x03, 0x02, 0x40, 0x00}, {}, "A", 0,
       {line(50, 50, 66, 50), line(66, 50, 74, 50)}},
      {"x-1 reverses the vector", {0x01, 0x04, 0xFF, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 42, 50)}},
      // 1/3 in single precision is 0.3333333432674408; 50 + 8 * that = 52.67 -> 52.
      {"/3", {0x01, 0x03, 0x03, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 52, 50)}},
      {"x0 makes every move zero", {0x01, 0x04, 0x00, 0x40, 0x24, 0x00}, {}, "A", 0,
       {line(50, 50, 50, 50), line(50, 50, 50, 50)}},
      // 127 * 127 = 16129; 50 + 30 * 16129 = 483920, which wraps to 483920 - 7 * 65536 = 25168.
      {"a far coordinate wraps", {0x01, 0x04, 0x7F, 0x04, 0x7F, 0xF0, 0x00}, {}, "A", 0, {line(50, 50, 25168, 50)}},
      // /-2: 50 + 8 * -0.5 = 46.
      {"/-2", {0x01, 0x03, 0xFE, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 46, 50)}},
  });
}

// Code 5 saves the position in a single slot and code 6 moves back to it. In the overwriting case
// 50 is saved, then 58, and the pen moves on to 66; the restore gives 58, so the last line starts
// there. Each visible line starts at the restored point, which is how a wrong slot shows.
TEST(SpecialCodes, SaveAndRestore) {
  check_cases({
      {"restore goes back without drawing", {0x05, 0x01, 0x40, 0x06, 0x24, 0x00}, {}, "A", 0,
       {line(50, 50, 58, 50), line(50, 50, 50, 46)}},
      {"the slot lives across the characters of the text", {0x05, 0x40, 0x00}, {0x06, 0x01, 0x40, 0x00}, "AB", 0,
       {line(50, 50, 58, 50)}},
      {"a restore does not empty the slot", {0x05, 0x40, 0x06, 0x40, 0x06, 0x01, 0x14, 0x00}, {}, "A", 0,
       {line(50, 50, 50, 48)}},
      {"a second save overwrites the first", {0x05, 0x40, 0x05, 0x40, 0x06, 0x01, 0x14, 0x00}, {}, "A", 0,
       {line(58, 50, 58, 48)}},
      // Save, restore, save, restore, restore: not nested, so the single slot's rules hold.
      {"saves taken back one by one", {0x05, 0x40, 0x06, 0x20, 0x05, 0x40, 0x06, 0x06, 0x01, 0x14, 0x00}, {}, "A", 0,
       {line(54, 50, 54, 48)}},
  });
}

// The operands are signed bytes with y counted upward, so a negative dy raises the pixel row. In
// the code 9 list the pairs (2, 0) and (0, 3) each hold one zero and must not end it; only a pair
// of two zeros does, and the 0x40 after it is a vector again.
TEST(SpecialCodes, Displacements) {
  check_cases({
      // dx 3, dy -2: (50 + 6, 50 + 4).
      {"code 8", {0x01, 0x08, 0x03, 0xFE, 0x00}, {}, "A", 0, {line(50, 50, 56, 54)}},
      {"operand bytes 0 do not end the shape", {0x01, 0x08, 0x00, 0x00, 0x40, 0x00}, {}, "A", 0,
       {line(50, 50, 50, 50), line(50, 50, 58, 50)}},
      {"code 9 list up to (0, 0)", {0x01, 0x09, 0x02, 0x00, 0x00, 0x03, 0xFD, 0xFD, 0x00, 0x00, 0x40, 0x00}, {}, "A",
       0, {line(50, 50, 54, 50), line(54, 50, 54, 44), line(54, 44, 48, 50), line(48, 50, 56, 50)}},
      {"code 8 with the pen up moves", {0x08, 0x03, 0xFE, 0x01, 0x40, 0x00}, {}, "A", 0, {line(56, 54, 64, 54)}},
  });
}

// Operands left behind by a skip would be read as commands. In "skipped code 4" the first 0x40 is
// the operand; were it not consumed, two vectors would be drawn instead of one. Two codes 14 in a
// row still skip a single command, since 0x24 is drawn after the skipped 0x40.
TEST(SpecialCodes, SkipConsumesTheNextCommandWithItsOperands) {
  check_cases({
      {"a skipped vector does not move", {0x01, 0x0E, 0x40, 0x24, 0x00}, {}, "A", 0, {line(50, 50, 50, 46)}},
      {"a skipped pen down", {0x0E, 0x01, 0x40, 0x00}, {}, "A", 0, {}},
      {"a skipped pen up", {0x01, 0x0E, 0x02, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 58, 50)}},
      {"skipped code 3", {0x01, 0x0E, 0x03, 0x02, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 58, 50)}},
      {"skipped code 4", {0x01, 0x0E, 0x04, 0x40, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 58, 50)}},
      {"skipped save", {0x40, 0x0E, 0x05, 0x40, 0x06, 0x01, 0x14, 0x00}, {}, "A", 0, {line(50, 50, 50, 48)}},
      {"skipped restore", {0x05, 0x40, 0x0E, 0x06, 0x01, 0x14, 0x00}, {}, "A", 0, {line(58, 50, 58, 48)}},
      {"skipped code 8", {0x01, 0x0E, 0x08, 0x03, 0xFE, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 58, 50)}},
      {"skipped code 9 list", {0x01, 0x0E, 0x09, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x40, 0x00}, {}, "A", 0,
       {line(50, 50, 58, 50)}},
      {"skipped subshape", {0x01, 0x0E, 0x07, 0x42, 0x40, 0x00}, {0x01, 0x40, 0x00}, "A", 0, {line(50, 50, 58, 50)}},
      {"code 14 passes the skip on", {0x01, 0x0E, 0x0E, 0x40, 0x24, 0x00}, {}, "A", 0, {line(50, 50, 50, 46)}},
      {"code 15 passes the skip on", {0x01, 0x0E, 0x0F, 0x40, 0x24, 0x00}, {}, "A", 0, {line(50, 50, 50, 46)}},
      {"code 15 alone does nothing", {0x0F, 0x01, 0x40, 0x00}, {}, "A", 0, {line(50, 50, 58, 50)}},
      {"the skip ends with the character", {0x0E, 0x00}, {0x01, 0x40, 0x00}, "AB", 0, {line(50, 50, 58, 50)}},
      // At 90 degrees the vertical-text move after code 14 is skipped, operands included.
      {"skipped move at 90 degrees", {0x01, 0x40, 0x0E, 0x08, 0xFE, 0x03, 0x00}, {}, "A", 90, {line(50, 50, 50, 58)}},
  });
}

// Position and scale are shared with the caller, while pen state, save slot and skip belong to
// each shape's own run. In the scale case the caller draws 16 pixels at x2, the subshape 8 at
// scale 1, and the caller's next vector is also 8, because its x2 is not put back.
TEST(SpecialCodes, SubshapesDrawAnotherShapeAndKeepTheCallersState) {
  check_cases({
      {"subshape at angle 0", {0x01, 0x40, 0x07, 0x42, 0x00}, {0x01, 0x40, 0x00}, "A", 0,
       {line(50, 50, 58, 50), line(58, 50, 66, 50)}},
      {"the subshape starts at 21 / above and the caller goes on with what it left",
       {0x01, 0x04, 0x02, 0x40, 0x07, 0x42, 0x40, 0x00}, {0x01, 0x40, 0x00}, "A", 0,
       {line(50, 50, 66, 50), line(66, 50, 74, 50), line(74, 50, 82, 50)}},
      {"the subshape lifts only its own pen", {0x01, 0x07, 0x42, 0x40, 0x00}, {0x02, 0x40, 0x00}, "A", 0,
       {line(58, 50, 66, 50)}},
      {"the subshape starts with its own pen up", {0x01, 0x07, 0x42, 0x40, 0x00}, {0x40, 0x00}, "A", 0,
       {line(58, 50, 66, 50)}},
      {"the subshape's save leaves the caller's slot", {0x05, 0x07, 0x42, 0x06, 0x01, 0x40, 0x00}, {0x40, 0x05, 0x00},
       "A", 0, {line(50, 50, 58, 50)}},
      {"the subshape's skip stays inside it", {0x01, 0x07, 0x42, 0x40, 0x00}, {0x0E, 0x00}, "A", 0,
       {line(50, 50, 58, 50)}},
      {"subshape number 0 draws nothing", {0x01, 0x40, 0x07, 0x00, 0x40, 0x00}, {}, "A", 0,
       {line(50, 50, 58, 50), line(58, 50, 66, 50)}},
      {"the subshape draws no marker", {0x07, 0x42, 0x00}, {0x01, 0x40, 0x00}, "A", 0, {line(50, 50, 58, 50)}},
  });
}

// Mended: a subshape without a shape is a character with an empty shape. The
// scale is reset for it and stays reset; number 0 leaves even the scale.
TEST(SpecialCodes, SubshapeWithoutAShapeResetsOnlyTheScale) {
  // The number is a byte so that it can go straight into the shape as the operand of code 7.
  struct NumberCase {
    std::uint8_t number;
    Calls lines;
  };
  const NumberCase cases[] = {
      {0x43, {line(50, 50, 54, 50), line(54, 50, 56, 50)}},  // no entry for 67
      {0xFF, {line(50, 50, 54, 50), line(54, 50, 56, 50)}},  // 255 has no slot
      {0x00, {line(50, 50, 54, 50), line(54, 50, 58, 50)}},  // the empty text
  };
  // The shape doubles the scale, draws one unit, calls the subshape and draws one unit more. The
  // first line is 4 pixels, 50 to 54. The second tells what became of the scale: 2 pixels, to 56,
  // after a reset, or 4, to 58, when x2 survived.
  for (const NumberCase& c : cases) {
    install_font({{65, {0x01, 0x04, 0x02, 0x10, 0x07, c.number, 0x10, 0x00}}});
    const DrawResult run = draw("A");
    // Without int{} the number would be printed as a character.
    EXPECT_EQ(after_marker(run.calls), c.lines) << "subshape number " << int{c.number} << ":\n" << joined(run.calls);
  }
}

// The faults of the scale commands and of huge scales at the pixel conversion,
// compared together with what was drawn before them.
TEST(SpecialCodes, FaultsOfScaleAndConversion) {
  struct FaultCase {
    const char* name;
    Bytes shape;
    // Empty when the drawing must run to its end.
    std::optional<FloatFault> fault;
    Calls lines;
  };
  // Builds a shape that puts the pen down, multiplies the scale by 127 count times and goes on
  // with tail. The tail has to bring the closing 0 itself.
  auto times_127 = [](int count, Bytes tail) {
    Bytes shape{0x01};
    for (int i = 0; i < count; ++i) shape.insert(shape.end(), {0x04, 0x7F});
    shape.insert(shape.end(), tail.begin(), tail.end());
    return shape;
  };
  // A fault stops the drawing but keeps what came before it: "/0" still has its first line and
  // lacks the second. Zero over zero is a domain fault, not a division by zero. In the last vector
  // case 127^9 is about 8.6e18, and one unit doubles it to 1.7e19, beyond 2^63 (9.2e18).
  const FaultCase cases[] = {
      {"/0", {0x01, 0x40, 0x03, 0x00, 0x40, 0x00}, FloatFault::divide_by_zero, {line(50, 50, 58, 50)}},
      {"0/0 after x0", {0x01, 0x04, 0x00, 0x03, 0x00, 0x40, 0x00}, FloatFault::domain, {}},
      // 127^18 = 7.4e37 still fits a single; the nineteenth product, 9.4e39, does not.
      {"x127 eighteen times", times_127(18, {0x00}), std::nullopt, {}},
      {"x127 nineteen times", times_127(19, {0x40, 0x00}), FloatFault::overflow, {}},
      // scale 127^8 rounded to single = 67675232747388928: a vector of 30 * scale = 2.0e18 < 2^63
      // is no fault; it wraps, and as a multiple of 65536 it wraps back to 50 ...
      {"vector just below 2^63", times_127(8, {0xF0, 0x00}), std::nullopt, {line(50, 50, 50, 50)}},
      // ... a displacement of 254 * scale = 1.7e19 reaches 2^63: an invalid conversion.
      {"displacement beyond 2^63", times_127(8, {0x08, 0x7F, 0x00, 0x00}), FloatFault::domain, {}},
      {"vector beyond 2^63", times_127(9, {0x10, 0x00}), FloatFault::domain, {}},
      {"a skipped /0 is no fault", {0x01, 0x0E, 0x03, 0x00, 0x40, 0x00}, std::nullopt, {line(50, 50, 58, 50)}},
  };
  for (const FaultCase& c : cases) {
    install_font({{65, c.shape}});
    const DrawResult run = draw("A");
    EXPECT_EQ(run.fault, c.fault) << c.name;
    EXPECT_EQ(after_marker(run.calls), c.lines) << c.name << ", drawn:\n" << joined(run.calls);
  }
}

}  // namespace
