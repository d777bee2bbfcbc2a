// The generated hostile fonts, each loaded and drawn as the program would:
// every one ends in its expected way (a refusal, a fault or a drawing) and
// stays within the renderer's bounds.
#include <gtest/gtest.h>

#include <sstream>

#include "hostile_fonts.h"
#include "hostile_support.h"

namespace {

using hostile::Expected;
using hostile::HostileFont;
using hostile::Outcome;
using hostile::RunResult;

std::string describe(const RunResult& run) {
  std::ostringstream text;
  if (run.refusal) text << "refused: " << *run.refusal << "; ";
  if (run.fault) text << "fault: " << platform::float_fault_name(*run.fault) << "; ";
  text << run.lines.size() << " lines";
  if (!run.lines.empty()) text << ", first " << run.lines.front() << ", last " << run.lines.back();
  text << "; work " << run.report.work_spent << (run.report.budget_exhausted ? " (budget spent)" : "")
       << "; nesting " << run.report.deepest_nesting;
  return text.str();
}

void check_outcome(const HostileFont& font, const RunResult& run) {
  const Expected& expected = font.expected;
  SCOPED_TRACE(font.name + ": " + describe(run));
  switch (expected.outcome) {
    case Outcome::refused:
      EXPECT_EQ(run.refusal.value_or("(loaded)"), expected.refusal);
      return;
    case Outcome::fault:
      ASSERT_FALSE(run.refusal);
      ASSERT_TRUE(run.fault) << "no fault";
      EXPECT_STREQ(platform::float_fault_name(*run.fault), platform::float_fault_name(expected.fault));
      break;
    case Outcome::drawn:
      ASSERT_FALSE(run.refusal);
      EXPECT_FALSE(run.fault);
      break;
  }
  if (expected.lines) {
    EXPECT_EQ(run.lines.size(), *expected.lines);
  }
  if (expected.min_lines) {
    EXPECT_GE(run.lines.size(), *expected.min_lines);
  }
  if (expected.max_lines) {
    EXPECT_LE(run.lines.size(), *expected.max_lines);
  }
  if (expected.first_line) {
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), *expected.first_line);
  }
  EXPECT_EQ(run.report.budget_exhausted, expected.budget_exhausted);
  if (expected.deepest_nesting) {
    EXPECT_EQ(run.report.deepest_nesting, *expected.deepest_nesting);
  }
}

TEST(HostileFonts, EachEndsAsExpectedWithinTheBounds) {
  for (const HostileFont& font : hostile::hostile_fonts()) {
    const RunResult run = hostile::load_and_draw(font.font, font.text, font.angle);
    check_outcome(font, run);
    // Whatever the font: never more work than the budget, never deeper than the limit.
    EXPECT_LE(run.report.work_spent, render::work_budget) << font.name;
    EXPECT_LE(run.report.deepest_nesting, render::max_active_invocations) << font.name;
  }
}

// Every line of the costliest font runs across the screen: the budget bounds
// lines that each cost the most a line can.
TEST(HostileFonts, TheCostliestFontsEndByTheBudget) {
  const HostileFont circles = hostile::wrapped_circles_font();
  check_outcome(circles, hostile::load_and_draw(circles.font, circles.text, circles.angle));

  const HostileFont font = hostile::full_screen_lines_font();
  const RunResult run = hostile::load_and_draw(font.font, font.text, font.angle);
  check_outcome(font, run);
  for (const std::string& line : run.lines) {
    if (line != "line 50 50 680 50" && line != "line 680 50 50 50") {
      ADD_FAILURE() << "unexpected " << line;
      break;
    }
  }
}

// The fuzzer's smaller budget holds for the runs after it is set, and a
// reset brings back the program's own.
TEST(HostileFonts, ASmallerBudgetLastsUntilTheReset) {
  const hostile::Bytes font = hostile::font_of({{65, hostile::character(hostile::repeated({0x01, 0x10}, 300))}});
  font::zeichen.assign(font.begin(), font.end());
  const font::ParseResult parsed = font::parse_font(font);
  ASSERT_TRUE(parsed.font);
  font::buchst_array = parsed.font->table;
  font::above = parsed.font->above;
  gfx::reset_graphics();
  gfx::init_memory_screen();
  render::reset_draw_state();
  render::set_work_budget(100);
  render::draw_text(50, 50, 0, "A");
  EXPECT_TRUE(render::last_run_report().budget_exhausted);
  EXPECT_EQ(render::last_run_report().work_spent, 100u);

  render::reset_draw_state();
  render::draw_text(50, 50, 0, "A");
  EXPECT_FALSE(render::last_run_report().budget_exhausted);
  EXPECT_EQ(render::last_run_report().work_spent, 900u);  // 300 pen codes, 300 vectors and their 300 steps
}

}  // namespace
