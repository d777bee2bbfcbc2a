// The text renderer: turns a text into strokes of the loaded font, scaled to
// 42 pixels above the baseline and rotated about the start point.
#pragma once

#include <cstdint>

namespace render {

// Draws `text` (NUL-terminated bytes) from (x, y), turned `angle_degrees`
// clockwise on the screen. The first call of a run draws the start marker.
void draw_text(std::int16_t x, std::int16_t y, std::int16_t angle_degrees, const char* text);

// For tests and fuzzing: the renderer's program-wide state as at program start.
void reset_draw_state();

// The bounds that keep one run finite whatever the font holds.
//
// A subshape command is ignored (its operand still consumed) while this many
// invocations of draw_text are active: a shape that draws itself, directly or
// through others, would otherwise nest without end.
inline constexpr int max_active_invocations = 16;

// Units of work one outermost call of draw_text may spend: one per command
// byte, one per pair or triple of a displacement or arc list, one per segment
// step (every straight piece of an arc is one). When they are spent, the rest
// of the run draws nothing more: mutually recursive shapes within the nesting
// bound could otherwise take exponential time. 2^20 lets every real font draw
// completely: the heaviest character of the seven real test fonts (a bold
// composed letter) spends 477 units, so 99 characters ten times as heavy still
// fit, while the worst hostile font stops after about half a million lines
// (0.3 s in an optimised build).
inline constexpr std::uint32_t work_budget = std::uint32_t{1} << 20;

// For fuzzing: a smaller budget for the runs that follow, so that a fuzzer
// spends its time on many inputs rather than on long runs of a few; back to
// work_budget at reset_draw_state.
void set_work_budget(std::uint32_t units);

// What the last outermost call of draw_text did, for tests and benchmarks.
struct RunReport {
  std::uint32_t work_spent = 0;
  bool budget_exhausted = false;
  int deepest_nesting = 0;  // most invocations active at once
};
RunReport last_run_report();

// The current pen position, unrotated (where the next character starts).
struct PenPosition {
  std::int16_t x = 0;
  std::int16_t y = 0;
};
PenPosition current_point();

}  // namespace render
