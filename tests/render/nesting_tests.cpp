// Nested saves, subshapes in rotated text, and the bounds that keep a run of
// a hostile font finite.
#include <gtest/gtest.h>

#include "render_test_support.h"

namespace {

using namespace render_test;

TEST(NestedSaves, RestoresTakeBackTheLatestOutstandingSave) {
  struct Case {
    const char* name;
    std::vector<FixtureShape> shapes;
    std::string text;
    Calls lines;
  };
  const Case cases[] = {
      // Save (50), move, save (52), move, restore -> 52, restore -> 50; one slot would give 52 twice.
      {"two deep", {{65, {0x05, 0x10, 0x05, 0x10, 0x06, 0x01, 0x14, 0x02, 0x06, 0x01, 0x14, 0x00}}}, "A",
       {line(52, 50, 52, 48), line(50, 50, 50, 48)}},
      // Saves at 50, 52, 54, 56, 58: the fifth drops 50; restores give 58, 56, 54, 52, then the slot 52.
      {"a fifth save drops the oldest",
       {{65, {0x05, 0x10, 0x05, 0x10, 0x05, 0x10, 0x05, 0x10, 0x05, 0x10,  //
              0x06, 0x01, 0x14, 0x02, 0x06, 0x01, 0x14, 0x02, 0x06, 0x01, 0x14, 0x02,
              0x06, 0x01, 0x14, 0x02, 0x06, 0x01, 0x14, 0x00}}},
       "A",
       {line(58, 50, 58, 48), line(56, 50, 56, 48), line(54, 50, 54, 48), line(52, 50, 52, 48),
        line(52, 50, 52, 48)}},
      // Two saves, one restore: the slot is left at the first save (50), which the next character restores.
      {"the slot follows the stack into the next character",
       {{65, {0x05, 0x10, 0x05, 0x10, 0x06, 0x00}}, {66, {0x06, 0x01, 0x14, 0x00}}}, "AB", {line(50, 50, 50, 48)}},
      // The stack belongs to the character: the next one's restore uses the slot alone.
      {"the stack starts empty in each character",
       {{65, {0x05, 0x10, 0x00}}, {66, {0x10, 0x05, 0x10, 0x06, 0x06, 0x01, 0x14, 0x00}}}, "AB",
       {line(54, 50, 54, 48)}},
      // Mended: a restore before any save goes back to the invocation's start point.
      {"restore before any save", {{65, {0x20, 0x00}}, {66, {0x20, 0x06, 0x01, 0x14, 0x00}}}, "AB",
       {line(50, 50, 50, 48)}},
      // In a subshape the start point is where the subshape began (54, 50).
      {"restore before any save in a subshape", {{65, {0x20, 0x07, 0x42, 0x00}}, {66, {0x20, 0x06, 0x01, 0x14, 0x00}}},
       "A", {line(54, 50, 54, 48)}},
  };
  for (const Case& c : cases) {
    install_font(c.shapes);
    const DrawResult run = draw(c.text);
    EXPECT_EQ(after_marker(run.calls), c.lines) << c.name << ":\n" << joined(run.calls);
  }
}

// Mended: a subshape turns about the text's start point, so a composed letter
// draws its base letter where the base letter alone would be drawn.
TEST(Subshapes, ComposedLetterDrawsItsBaseWhereTheBaseLetterIs) {
  const Bytes advance{0x02, 0x60, 0x00};                                   // 65: moves 12 pixels right
  const Bytes base{0x01, 0x24, 0x20, 0x2C, 0x02, 0x30, 0x00};              // 66: a small hook
  const Bytes accent{0x02, 0x08, 0x01, 0x0A, 0x01, 0x12, 0x02, 0x00};       // 68: the accent alone
  const Bytes composed{0x05, 0x02, 0x08, 0x01, 0x0A, 0x01, 0x12, 0x02, 0x06, 0x07, 0x42, 0x00};  // 67: accent, base
  install_font({{65, advance}, {66, base}, {67, composed}, {68, accent}});
  for (int angle : {0, 90, 30, -45, 200}) {
    const Calls base_alone = after_marker(draw("AB", angle).calls);
    const Calls accent_alone = after_marker(draw("AD", angle).calls);
    const Calls composed_letter = after_marker(draw("AC", angle).calls);
    Calls expected = accent_alone;
    expected.insert(expected.end(), base_alone.begin(), base_alone.end());
    EXPECT_EQ(composed_letter, expected) << "angle " << angle << ":\n" << joined(composed_letter);
  }
}

TEST(Subshapes, SubshapeInRotatedTextTurnsAboutTheTextsStart) {
  install_font({{65, {0x01, 0x40, 0x07, 0x42, 0x00}}, {66, {0x01, 0x40, 0x00}}});
  struct Case {
    int angle;
    Calls lines;
  };
  const Case cases[] = {
      {0, {line(50, 50, 58, 50), line(58, 50, 66, 50)}},
      // (58, 50) and (66, 50) turned about (50, 50), not the subshape about its own start.
      {90, {line(50, 50, 50, 58), line(50, 58, 50, 66)}},
      // (66, 50) at 30 degrees: (50 + 16 cos 30, 50 + 16 sin 30) = (63.86, 58.0).
      {30, {line(50, 50, 56, 54), line(56, 54, 63, 58)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(after_marker(draw("A", c.angle).calls), c.lines) << "angle " << c.angle;
  }
}

TEST(RunBounds, SelfRecursiveShapeNestsSixteenDeepAndGoesOn) {
  // 65 draws one step, calls itself, then draws another step: the sixteenth
  // invocation ignores the call (its operand 0x41 is not read as a vector).
  install_font({{65, {0x01, 0x10, 0x07, 0x41, 0x10, 0x00}}});
  const DrawResult run = draw("A");
  Calls expected;
  for (int i = 0; i < 2 * render::max_active_invocations; ++i) expected.push_back(line(50 + 2 * i, 50, 52 + 2 * i, 50));
  EXPECT_EQ(after_marker(run.calls), expected);
  EXPECT_EQ(render::last_run_report().deepest_nesting, render::max_active_invocations);
  EXPECT_FALSE(render::last_run_report().budget_exhausted);
}

TEST(RunBounds, MutuallyRecursiveShapesFinish) {
  install_font({{65, {0x01, 0x10, 0x07, 0x42, 0x00}}, {66, {0x01, 0x14, 0x07, 0x41, 0x00}}});
  const DrawResult run = draw("A");
  const Calls lines = after_marker(run.calls);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines.front(), line(50, 50, 52, 50));
  EXPECT_EQ(lines.back(), line(66, 36, 66, 34));  // eight steps right and eight up
}

// Two calls per shape nest to a tree of 2^16 - 1 invocations: within the budget,
// so all of them draw. Four calls per shape would be 4^15: the budget stops it.
TEST(RunBounds, BranchingRecursionDrawsWhileTheBudgetLasts) {
  install_font({{65, {0x01, 0x10, 0x07, 0x41, 0x07, 0x41, 0x00}}});
  DrawResult run = draw("A");
  EXPECT_EQ(after_marker(run.calls).size(), 65535u);
  // Each invocation spends 5 units: pen down, the vector and its segment step, two calls.
  EXPECT_EQ(render::last_run_report().work_spent, 5u * 65535u);
  EXPECT_FALSE(render::last_run_report().budget_exhausted);

  install_font({{65, {0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x00}}, {66, {0x01, 0x40, 0x00}}});
  run = draw("AB");
  EXPECT_TRUE(render::last_run_report().budget_exhausted);
  EXPECT_EQ(render::last_run_report().work_spent, render::work_budget);
  // The rest of the run draws nothing more: B's line is not drawn.
  EXPECT_EQ(after_marker(run.calls), Calls{});
}

TEST(RunBounds, BudgetStartsAfreshWithEachOutermostCall) {
  install_font({{65, {0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x00}}, {66, {0x01, 0x40, 0x00}}});
  draw("A");
  ASSERT_TRUE(render::last_run_report().budget_exhausted);
  std::vector<std::string> calls;
  gfx::set_call_log(&calls);
  render::draw_text(50, 50, 0, "B");
  gfx::set_call_log(nullptr);
  EXPECT_EQ(calls, Calls{line(50, 50, 58, 50)});
}

// Mended: an operand past the end of the image ends the character without the
// command; the next character draws as usual.
TEST(RunBounds, OperandPastTheEndOfTheImageEndsTheCharacter) {
  struct Case {
    const char* name;
    Bytes tail;  // after 0x01 0x40, at the end of the image
    Calls extra;
  };
  const Case cases[] = {
      {"code 3 without its factor", {0x03}, {}},
      {"code 4 without its factor", {0x04}, {}},
      {"code 7 without its number", {0x07}, {}},
      {"code 8 with one byte", {0x08, 0x03}, {}},
      {"code 9 pair cut off", {0x09, 0x02, 0x00, 0x03}, {line(58, 50, 62, 50)}},
      {"code 9 without its end pair", {0x09, 0x02, 0x00}, {line(58, 50, 62, 50)}},
  };
  for (const Case& c : cases) {
    Bytes shape{0x01, 0x40};
    shape.insert(shape.end(), c.tail.begin(), c.tail.end());
    install_font({{66, {0x01, 0x14, 0x00}}, {65, shape}});
    const DrawResult run = draw("AB");
    Calls expected{line(50, 50, 58, 50)};
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    const render::PenPosition end = render::current_point();
    expected.push_back(line(end.x, end.y + 2, end.x, end.y));
    EXPECT_FALSE(run.fault) << c.name;
    EXPECT_EQ(after_marker(run.calls), expected) << c.name << ":\n" << joined(run.calls);
  }
}

}  // namespace
