// Lines: first the cases that need no walk, then one Bresenham walk that is
// clipped before it starts, so a line costs only its visible part.
#include "gfx/line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace gfx {
namespace {

using std::int64_t;

constexpr int64_t last_x = screen_width - 1;
constexpr int64_t last_y = screen_height - 1;

bool on_screen(int64_t x, int64_t y) { return x >= 0 && x <= last_x && y >= 0 && y <= last_y; }

// The old library subtracted the end points in 16 bits before it clipped, and
// drew nothing of a line to be clipped whose difference did not fit.
bool fits_16_bits(int64_t difference) { return difference >= -32768 && difference <= 32767; }

bool beyond_one_edge(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return (x1 < 0 && x2 < 0) || (x1 > last_x && x2 > last_x) || (y1 < 0 && y2 < 0) ||
         (y1 > last_y && y2 > last_y);
}

std::ptrdiff_t index_of(int64_t x, int64_t y) { return static_cast<std::ptrdiff_t>(y * screen_width + x); }

int64_t sign_of(int64_t value) { return value < 0 ? -1 : 1; }

int64_t magnitude(int64_t value) { return value < 0 ? -value : value; }

// Lights `count` pixels, `stride` apart, from `start`.
void fill_run(Framebuffer& pixels, std::uint8_t colour, std::ptrdiff_t start, int64_t count,
              std::ptrdiff_t stride) {
  for (int64_t lit = 0; lit < count; ++lit, start += stride) pixels[static_cast<std::size_t>(start)] = colour;
}

void draw_vertical(Framebuffer& pixels, std::uint8_t colour, int64_t x, int64_t y1, int64_t y2) {
  if (x < 0 || x > last_x) return;
  const int64_t top = std::max<int64_t>(std::min(y1, y2), 0);
  const int64_t bottom = std::min(std::max(y1, y2), last_y);
  if (top <= bottom) fill_run(pixels, colour, index_of(x, top), bottom - top + 1, screen_width);
}

void draw_horizontal(Framebuffer& pixels, std::uint8_t colour, int64_t y, int64_t x1, int64_t x2) {
  if (y < 0 || y > last_y) return;
  const int64_t left = std::max<int64_t>(std::min(x1, x2), 0);
  const int64_t right = std::min(std::max(x1, x2), last_x);
  if (left <= right) fill_run(pixels, colour, index_of(left, y), right - left + 1, 1);
}

// A sloped line seen along its axes. The major axis is the longer one; the
// walk starts at the end with the smaller major coordinate and takes
// `major_length` steps. At step i the minor coordinate is
//   minor_start + minor_sign * q(i),  q(i) = floor((2 i minor_length + major_length - 1) / (2 major_length)),
// which is i * minor_length / major_length rounded to the nearest integer,
// halves toward the start. q never decreases from one step to the next.
struct Walk {
  int64_t major_start;
  int64_t minor_start;
  int64_t major_length;  // > 0
  int64_t minor_length;  // 1 .. major_length
  int64_t minor_sign;    // +1 or -1
  int64_t major_last;    // the screen's last coordinate on each axis
  int64_t minor_last;
};

int64_t numerator_at(const Walk& walk, int64_t step) {
  return 2 * step * walk.minor_length + walk.major_length - 1;
}

// The first step at which q(step) >= k.
int64_t first_step_reaching(const Walk& walk, int64_t k) {
  if (k <= 0) return 0;
  // q(i) >= k  <=>  2 i m + L - 1 >= 2 L k  <=>  i >= (2 L k - L + 1) / (2 m); the
  // right side is positive for k >= 1, so this is a plain rounded-up division.
  const int64_t dividend = 2 * walk.major_length * k - walk.major_length + 1;
  const int64_t divisor = 2 * walk.minor_length;
  return (dividend + divisor - 1) / divisor;
}

struct StepRange {
  int64_t first;
  int64_t last;  // empty when first > last
};

// The steps whose pixels lie on screen. Because q is monotone, the steps that
// keep the minor coordinate on screen form one range, found by two divisions.
StepRange visible_steps(const Walk& walk) {
  StepRange steps{std::max<int64_t>(0, -walk.major_start),
                  std::min(walk.major_length, walk.major_last - walk.major_start)};
  // minor_start + minor_sign * q in 0..minor_last, as a range of q.
  const int64_t q_low = walk.minor_sign > 0 ? -walk.minor_start : walk.minor_start - walk.minor_last;
  const int64_t q_high = walk.minor_sign > 0 ? walk.minor_last - walk.minor_start : walk.minor_start;
  if (q_high < 0) return {1, 0};
  steps.first = std::max(steps.first, first_step_reaching(walk, q_low));
  steps.last = std::min(steps.last, first_step_reaching(walk, q_high + 1) - 1);
  return steps;
}

// Walks only the visible steps, entering the walk at its first one with the
// quotient and remainder the full walk would have there.
void walk_visible(Framebuffer& pixels, std::uint8_t colour, const Walk& walk, bool x_major) {
  const StepRange steps = visible_steps(walk);
  if (steps.first > steps.last) return;

  const int64_t two_major = 2 * walk.major_length;
  const int64_t two_minor = 2 * walk.minor_length;
  const int64_t numerator = numerator_at(walk, steps.first);
  const int64_t major = walk.major_start + steps.first;
  const int64_t minor = walk.minor_start + walk.minor_sign * (numerator / two_major);
  int64_t remainder = numerator % two_major;

  std::ptrdiff_t index = x_major ? index_of(major, minor) : index_of(minor, major);
  const std::ptrdiff_t major_stride = x_major ? 1 : screen_width;
  const std::ptrdiff_t minor_stride = static_cast<std::ptrdiff_t>(walk.minor_sign) * (x_major ? screen_width : 1);
  for (int64_t step = steps.first;; ++step) {
    pixels[static_cast<std::size_t>(index)] = colour;
    if (step == steps.last) break;
    index += major_stride;
    remainder += two_minor;
    if (remainder >= two_major) {  // minor_length <= major_length: at most one carry per step
      remainder -= two_major;
      index += minor_stride;
    }
  }
}

// The walk of a sloped line, from the end with the smaller major coordinate.
Walk walk_of(int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool& x_major) {
  x_major = magnitude(x2 - x1) >= magnitude(y2 - y1);
  if ((x_major ? x2 - x1 : y2 - y1) < 0) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  return x_major ? Walk{x1, y1, x2 - x1, magnitude(y2 - y1), sign_of(y2 - y1), last_x, last_y}
                 : Walk{y1, x1, y2 - y1, magnitude(x2 - x1), sign_of(x2 - x1), last_y, last_x};
}

// The checks made before any pixel: false when nothing of the line is drawn.
bool passes_early_exits(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  const bool needs_clipping = !on_screen(ax, ay) || !on_screen(bx, by);
  if (needs_clipping && (!fits_16_bits(bx - ax) || !fits_16_bits(by - ay))) return false;
  return !beyond_one_edge(ax, ay, bx, by);  // also every point off screen
}

void draw_sloped(Framebuffer& pixels, std::uint8_t colour, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  bool x_major = true;
  const Walk walk = walk_of(x1, y1, x2, y2, x_major);
  walk_visible(pixels, colour, walk, x_major);
}

}  // namespace

void draw_line(Framebuffer& pixels, std::uint8_t colour, int x1, int y1, int x2, int y2) {
  const int64_t ax = x1, ay = y1, bx = x2, by = y2;
  if (!passes_early_exits(ax, ay, bx, by)) return;
  if (ax == bx && ay == by) {
    pixels[static_cast<std::size_t>(index_of(ax, ay))] = colour;
  } else if (ax == bx) {
    draw_vertical(pixels, colour, ax, ay, by);
  } else if (ay == by) {
    draw_horizontal(pixels, colour, ay, ax, bx);
  } else {
    draw_sloped(pixels, colour, ax, ay, bx, by);
  }
}

bool line_visible(int x1, int y1, int x2, int y2) {
  const int64_t ax = x1, ay = y1, bx = x2, by = y2;
  if (!passes_early_exits(ax, ay, bx, by)) return false;
  // A point, or a vertical or horizontal line not beyond an edge, is on screen.
  if (ax == bx || ay == by) return true;
  bool x_major = true;
  const StepRange steps = visible_steps(walk_of(ax, ay, bx, by, x_major));
  return steps.first <= steps.last;
}

}  // namespace gfx
