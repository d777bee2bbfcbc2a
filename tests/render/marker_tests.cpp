// The start marker: a red line standing on (48, 50), as high as the font,
// turned with the text, drawn once per run before anything else.
#include <gtest/gtest.h>

#include "render_test_support.h"

namespace {

using namespace render_test;

Calls marker_to(int x, int y) {
  return {"setcolor 4", "moveto 48 50", "lineto " + std::to_string(x) + " " + std::to_string(y), "setcolor 15"};
}

// The end points come from the old order of operations with its two single
// temporaries (48c and 48s) and the inexact c and s at multiples of 90.
TEST(StartMarker, EndPointAtEachAngleForAboveTwentyOneAndTen) {
  struct Case {
    int angle;
    int x21, y21;  // above = 21, scale 1.0
    int x10, y10;  // above = 10, scale 2.0999999046325684
  };
  const Case cases[] = {
      {0, 48, 8, 48, 8},      {1, 48, 8, 48, 8},       {-1, 47, 8, 47, 8},   {30, 69, 13, 69, 13},
      {45, 77, 20, 77, 20},   {90, 89, 49, 89, 49},    {180, 48, 91, 48, 91}, {270, 6, 50, 6, 50},
      {-90, 5, 49, 6, 49},    {360, 47, 8, 47, 8},     {-360, 48, 7, 48, 8},
  };
  for (const Case& c : cases) {
    install_font({}, 21);
    EXPECT_EQ(draw("", c.angle).calls, marker_to(c.x21, c.y21)) << "above 21, angle " << c.angle;
    install_font({}, 10);
    EXPECT_EQ(draw("", c.angle).calls, marker_to(c.x10, c.y10)) << "above 10, angle " << c.angle;
  }
}

TEST(StartMarker, StandsOnItsOwnFootWhateverTheStartPoint) {
  install_font({{65, {0x01, 0x40, 0x00}}});
  const DrawResult run = draw("A", 0, 100, 200);
  Calls expected = marker_to(48, 8);
  expected.push_back(line(100, 200, 108, 200));
  EXPECT_EQ(run.calls, expected);
}

TEST(StartMarker, IsDrawnOnlyByTheFirstCallOfARun) {
  install_font({{65, {0x01, 0x40, 0x00}}});
  DrawResult run = draw("A");
  gfx::set_call_log(&run.calls);
  render::draw_text(50, 60, 0, "A");
  render::draw_text(50, 70, 90, "");
  gfx::set_call_log(nullptr);
  Calls expected = marker_to(48, 8);
  expected.push_back(line(50, 50, 58, 50));
  expected.push_back(line(50, 60, 58, 60));
  EXPECT_EQ(run.calls, expected);
}

TEST(StartMarker, HeightFollowsAbove) {
  struct Case {
    int above;
    int end_y;
  };
  // 50 - 2 above * (21 / above): 42 pixels whenever 21 / above is exact (21, 7, 12),
  // within 2e-6 of it otherwise: 21 / 255 rounds up in single, 510 * scale is
  // 42.0000013 and the top truncates to 7.
  const Case cases[] = {{21, 8}, {7, 8}, {12, 8}, {1, 8}, {255, 7}, {36, 8}, {32, 8}};
  for (const Case& c : cases) {
    install_font({}, c.above);
    EXPECT_EQ(draw("").calls, marker_to(48, c.end_y)) << "above " << c.above;
  }
}

TEST(StartMarker, AboveZeroFaultsAfterTheColourAndStartAreSet) {
  install_font({{65, {0x01, 0x40, 0x00}}}, 0);
  const DrawResult run = draw("A");
  EXPECT_EQ(run.fault, platform::FloatFault::divide_by_zero);
  EXPECT_EQ(run.calls, (Calls{"setcolor 4", "moveto 48 50"}));
}

}  // namespace
