// Vector bytes, pen codes, rotation and truncation: the character loop.
#include <gtest/gtest.h>

#include "render_test_support.h"

namespace {

using namespace render_test;

// Codes 65 (0x02 0x14 0x01 0x40) and 66 (0x01 0x24 0x20) at the angles whose
// results depend on c and s not being exact: c is 4.9e-12 at 90 degrees and s
// is -2e-11 at 360, and truncation toward zero turns those into whole pixels.
TEST(CharacterLoop, TextAtEachAngleGivesTheOldSegments) {
  struct Case {
    int angle;
    Calls lines;
  };
  const Case cases[] = {
      {0, {line(50, 48, 58, 48), line(58, 48, 58, 44), line(58, 44, 62, 44)}},
      // (50, 48) turns to (50 + 2s - 2c.., 50 - 2c..): 49.99999999999 truncates to 49.
      {90, {line(52, 49, 52, 57), line(52, 57, 56, 57), line(56, 57, 56, 61)}},
      {360, {line(49, 48, 57, 47), line(57, 47, 57, 43), line(57, 43, 61, 43)}},
      {180, {line(50, 52, 42, 52), line(42, 52, 42, 56), line(42, 56, 38, 56)}},
      {-90, {line(48, 49, 48, 41), line(48, 41, 44, 41), line(44, 41, 44, 37)}},
      {270, {line(48, 50, 47, 42), line(47, 42, 43, 42), line(43, 42, 43, 38)}},
      {30, {line(51, 48, 57, 52), line(57, 52, 59, 48), line(59, 48, 63, 50)}},
  };
  install_ab_font();
  for (const Case& c : cases) {
    const DrawResult run = draw("AB", c.angle);
    EXPECT_FALSE(run.fault) << "angle " << c.angle;
    EXPECT_EQ(after_marker(run.calls), c.lines) << "angle " << c.angle << ", drawn:\n" << joined(run.calls);
    // Positions are kept unrotated: the pen ends where it ends at angle 0.
    EXPECT_EQ(render::current_point().x, 62) << "angle " << c.angle;
    EXPECT_EQ(render::current_point().y, 44) << "angle " << c.angle;
  }
}

TEST(CharacterLoop, ShapesAndPenRules) {
  struct Case {
    const char* name;
    std::vector<FixtureShape> shapes;
    int above;
    std::string text;
    Calls lines;
    int end_x, end_y;
  };
  const Case cases[] = {
      // scale = 21/10 = 2.0999999046325684 in single precision: 50 + 30 * 2.0999999 = 112.999997.
      {"truncation toward zero, positive", {{65, {0x01, 0xF0, 0x00}}}, 10, "A", {line(50, 50, 112, 50)}, 112, 50},
      // 50 - 62.999997 = -12.999997 truncates to -12, then -12 - 62.999997 to -74.
      {"truncation toward zero, negative",
       {{65, {0x01, 0xF8, 0xF8, 0x00}}}, 10, "A", {line(50, 50, -12, 50), line(-12, 50, -74, 50)}, -74, 50},
      // Every direction once, length 1, at scale 1: the table of half units.
      {"the sixteen directions",
       {{65, {0x01, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
              0x00}}},
       21, "A",
       {line(50, 50, 52, 50), line(52, 50, 54, 49), line(54, 49, 56, 47), line(56, 47, 57, 45),
        line(57, 45, 57, 43), line(57, 43, 56, 41), line(56, 41, 54, 39), line(54, 39, 52, 38),
        line(52, 38, 50, 38), line(50, 38, 48, 39), line(48, 39, 46, 41), line(46, 41, 45, 43),
        line(45, 43, 45, 45), line(45, 45, 46, 47), line(46, 47, 48, 49), line(48, 49, 50, 50)},
       50, 50},
      {"each character starts with the pen up",
       {{65, {0x01, 0x40, 0x00}}, {66, {0x40, 0x00}}}, 21, "AB", {line(50, 50, 58, 50)}, 66, 50},
      {"each character starts at 21 / above",
       {{65, {0x04, 0x02, 0x00}}, {66, {0x01, 0x40, 0x00}}}, 21, "AB", {line(50, 50, 58, 50)}, 58, 50},
      {"pen up and down again", {{65, {0x01, 0x20, 0x02, 0x20, 0x01, 0x20, 0x00}}}, 21, "A",
       {line(50, 50, 54, 50), line(58, 50, 62, 50)}, 62, 50},
      {"an empty shape leaves the pen",
       {{65, {0x01, 0x40, 0x00}}, {67, {0x00}}}, 21, "ACA", {line(50, 50, 58, 50), line(58, 50, 66, 50)}, 66, 50},
      // Mended: no table entry draws nothing (not the file's identification text).
      {"a code without a shape leaves the pen",
       {{65, {0x01, 0x40, 0x00}}}, 21, "A" + text_of({68, 255}) + "A", {line(50, 50, 58, 50), line(58, 50, 66, 50)},
       66, 50},
      // Mended: the last shape of the image has no 0; it ends with the image.
      {"a shape that runs to the end of the image",
       {{66, {0x01, 0x14, 0x00}}, {65, {0x01, 0x40}}}, 21, "AB", {line(50, 50, 58, 50), line(58, 50, 58, 48)}, 58,
       48},
  };
  for (const Case& c : cases) {
    install_font(c.shapes, c.above);
    const DrawResult run = draw(c.text);
    EXPECT_FALSE(run.fault) << c.name;
    EXPECT_EQ(after_marker(run.calls), c.lines) << c.name << ", drawn:\n" << joined(run.calls);
    EXPECT_EQ(render::current_point().x, c.end_x) << c.name;
    EXPECT_EQ(render::current_point().y, c.end_y) << c.name;
  }
}

TEST(CharacterLoop, EmptyTextDrawsOnlyTheMarkerAndLeavesThePenAtTheStart) {
  install_ab_font();
  const DrawResult run = draw("", 0, 100, 200);
  EXPECT_EQ(run.calls, (Calls{"setcolor 4", "moveto 48 50", "lineto 48 8", "setcolor 15"}));
  EXPECT_EQ(render::current_point().x, 100);
  EXPECT_EQ(render::current_point().y, 200);
}

TEST(CharacterLoop, ShapePositionAtTheEndOfTheImageDrawsNothing) {
  install_font({{65, {0x01, 0x40, 0x00}}});
  font::buchst_array[66] = static_cast<std::uint32_t>(font::zeichen.size());
  font::buchst_array[67] = 0xFFFFFFFFu;
  const DrawResult run = draw("BAC");
  EXPECT_FALSE(run.fault);
  EXPECT_EQ(after_marker(run.calls), (Calls{line(50, 50, 58, 50)}));
  EXPECT_EQ(render::current_point().x, 58);
}

TEST(CharacterLoop, LinesAreDrawnInTheColourTheMarkerLeft) {
  install_ab_font();
  draw("AB");
  // The marker's red line first, then the text in white (15).
  const gfx::Framebuffer& pixels = gfx::framebuffer();
  EXPECT_EQ(pixels[20 * gfx::screen_width + 48], 4);
  EXPECT_EQ(pixels[48 * gfx::screen_width + 54], 15);
}

}  // namespace
