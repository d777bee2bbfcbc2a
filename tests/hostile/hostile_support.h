// Runs a font file through the loader and the renderer the way the program
// does, but in memory: the image is installed exactly as long as the file (so
// AddressSanitizer catches a read behind it), faults are caught as outcomes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/x87.h"
#include "render/render.h"

namespace hostile {

struct RunResult {
  std::optional<std::string> refusal;       // the loader refused the font
  std::optional<platform::FloatFault> fault;
  std::vector<std::string> lines;           // the "line ..." calls, in order
  render::RunReport report;
};


// Runs `draw` on a fresh memory screen and collects what it did.
template <typename Draw>
RunResult run_drawing(Draw draw) {
  RunResult run;
  std::vector<std::string> calls;
  platform::set_float_fault_handler(platform::throw_on_float_fault);
  gfx::reset_graphics();
  gfx::init_memory_screen();
  gfx::set_call_log(&calls);
  render::reset_draw_state();
  try {
    draw();
  } catch (const platform::FloatFaultError& error) {
    run.fault = error.fault;
  }
  gfx::set_call_log(nullptr);
  platform::set_float_fault_handler(nullptr);
  run.report = render::last_run_report();
  for (std::string& call : calls) {
    if (call.rfind("line ", 0) == 0) run.lines.push_back(std::move(call));
  }
  return run;
}

// Draws `codes` from the font value from (50, 50) at `angle`.
inline RunResult draw_font_value(const font::Font& font, const std::vector<render::TextCode>& codes, int angle,
                                 render::Reading reading = render::Reading::old) {
  return run_drawing(
      [&] { render::draw_codes({&font, nullptr}, 50, 50, static_cast<std::int16_t>(angle), codes, reading); });
}

// Loads `file` as the loader would (refusal or table) and, when it loads,
// draws `text` from (50, 50) at `angle` on a fresh memory screen: a shapes
// font from load_font's globals with draw_text, a unifont or bigfont (or a
// shapes font read the format's way) as a font value with draw_codes (codes
// as render::byte_codes gives them).
inline RunResult load_and_draw(std::span<const std::uint8_t> file, const std::string& text, int angle,
                               render::Reading reading = render::Reading::old) {
  const font::ParseResult parsed = font::parse_font(file);
  if (!parsed.font) {
    RunResult run;
    run.refusal = parsed.refusal;
    return run;
  }
  if (parsed.font->kind == font::FontKind::shapes && reading == render::Reading::old) {
    font::zeichen.assign(file.begin(), file.end());
    font::zeichen.shrink_to_fit();
    font::buchst_array = parsed.font->table;
    font::above = parsed.font->above;
    return run_drawing([&] { render::draw_text(50, 50, static_cast<std::int16_t>(angle), text.c_str()); });
  }
  font::Font value;
  value.image.assign(file.begin(), file.end());
  value.image.shrink_to_fit();
  value.index = *parsed.font;
  return draw_font_value(value, render::byte_codes(value.index, text), angle, reading);
}

}  // namespace hostile
