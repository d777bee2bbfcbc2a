// Fixture fonts and drawing helpers for the renderer tests. A fixture font is
// set straight into the loader's globals: an image made of a few filler bytes
// and the given shapes back to back (nothing behind the last, so a read past
// the image's end shows under AddressSanitizer), and a table pointing at them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/x87.h"
#include "render/render.h"

namespace render_test {

using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

struct FixtureShape {
  int code;     // 1..254
  Bytes bytes;  // the shape's bytes, its final 0 included when it has one
};

// Installs the shapes as the font, with `above` as the font's height.
inline void install_font(const std::vector<FixtureShape>& shapes, int above = 21) {
  // Filler at position 0, so that no shape starts at 0 (which means "no shape").
  font::zeichen.assign({'F', 'I', 'X', 0});
  font::buchst_array.fill(0);
  for (const FixtureShape& shape : shapes) {
    font::buchst_array.at(static_cast<std::size_t>(shape.code)) = static_cast<std::uint32_t>(font::zeichen.size());
    font::zeichen.insert(font::zeichen.end(), shape.bytes.begin(), shape.bytes.end());
  }
  font::above = above;
}

// The small font of the edge cases: code 65 = 0x02 0x14 0x01 0x40, 66 = 0x01 0x24 0x20.
inline void install_ab_font() {
  install_font({{65, {0x02, 0x14, 0x01, 0x40, 0x00}}, {66, {0x01, 0x24, 0x20, 0x00}}});
}

// What one run did: every graphics call, and the fault that ended it, if any.
struct DrawResult {
  Calls calls;
  std::optional<platform::FloatFault> fault;
};

// A fresh run (program-wide state as at start, memory screen) of `draw`.
template <typename Draw>
DrawResult fresh_run(Draw draw) {
  DrawResult run;
  platform::set_float_fault_handler(platform::throw_on_float_fault);
  gfx::reset_graphics();
  gfx::init_memory_screen();
  gfx::set_call_log(&run.calls);
  render::reset_draw_state();
  try {
    draw();
  } catch (const platform::FloatFaultError& error) {
    run.fault = error.fault;
  }
  gfx::set_call_log(nullptr);
  platform::set_float_fault_handler(nullptr);
  return run;
}

// A fresh run that draws `text` from the installed font.
inline DrawResult draw(const std::string& text, int angle_degrees = 0, int x = 50, int y = 50) {
  return fresh_run([&] {
    render::draw_text(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::int16_t>(angle_degrees), text.c_str());
  });
}

// A fresh run that draws codes from font values with draw_codes.
inline DrawResult draw_from(const render::Fonts& fonts, const std::vector<render::TextCode>& codes,
                            render::Reading reading = render::Reading::old, int angle_degrees = 0) {
  return fresh_run(
      [&] { render::draw_codes(fonts, 50, 50, static_cast<std::int16_t>(angle_degrees), codes, reading); });
}

inline std::string line(int x1, int y1, int x2, int y2) {
  return "line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
         std::to_string(y2);
}

// The calls after the start marker of the run's first call (setcolor 4,
// moveto, lineto, setcolor 15), which the caller has checked or does not care about.
inline Calls after_marker(const Calls& calls) {
  constexpr std::size_t marker_calls = 4;
  if (calls.size() < marker_calls || calls[0] != "setcolor 4" || calls[3] != "setcolor 15") {
    ADD_FAILURE() << "the run does not begin with the start marker";
    return calls;
  }
  return Calls(calls.begin() + marker_calls, calls.end());
}

inline std::string joined(const Calls& calls) {
  std::string text;
  for (const std::string& call : calls) text += "  " + call + "\n";
  return text.empty() ? "  (none)\n" : text;
}

inline std::string text_of(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

// The end points of a "line x1 y1 x2 y2" call.
struct Segment {
  int x1, y1, x2, y2;
};
inline std::optional<Segment> parse_line(const std::string& call) {
  Segment segment{};
  if (std::sscanf(call.c_str(), "line %d %d %d %d", &segment.x1, &segment.y1, &segment.x2, &segment.y2) != 4) {
    return std::nullopt;
  }
  return segment;
}

}  // namespace render_test
