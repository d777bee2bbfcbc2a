// A font, a text and an angle drawn into the memory screen. Input layout:
// 2 bytes angle (little-endian), 1 byte text length t, t text bytes, the rest
// the font file. A floating-point fault is one of the program's defined ends,
// so it is caught here as an outcome, not reported as a crash. Whatever the
// font, a run stays within the renderer's bounds: at most
// max_active_invocations nested calls and its budget of work. The budget is
// set to a 64th of the program's: what a longer run does is mostly more of
// the same, and at the full budget such runs took most of the fuzzer's time.
// The calls go to the trace too (into /dev/null), as in the program.
// A shapes font is drawn from load_font's globals with draw_text, read the old
// program's way at an even angle and the format's way (through draw_codes) at
// an odd one; a unifont or bigfont through draw_codes, with the text's bytes
// as codes (render::byte_codes).
#include <cstdint>
#include <cstdlib>
#include <stdlib.h>
#include <span>
#include <string>
#include <vector>

#include "font/font.h"
#include "gfx/gfx.h"
#include "platform/x87.h"
#include "render/render.h"

namespace {
constexpr std::uint32_t fuzz_work_budget = render::work_budget / 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool traced = ::setenv("SHXTEXT_TRACE", "/dev/null", 1) == 0;
  (void)traced;
  if (size < 3) return 0;
  const auto angle = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const std::size_t text_length = data[2];
  if (size < 3 + text_length) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 3), text_length);
  const std::span<const std::uint8_t> file(data + 3 + text_length, size - 3 - text_length);

  const font::ParseResult parsed = font::parse_font(file);
  if (!parsed.font) return 0;
  const bool from_globals = parsed.font->kind == font::FontKind::shapes && angle % 2 == 0;
  // Exactly as long as the file, so AddressSanitizer sees any read behind it.
  font::Font value;
  if (from_globals) {
    font::zeichen.assign(file.begin(), file.end());
    font::zeichen.shrink_to_fit();
    font::buchst_array = parsed.font->table;
    font::above = parsed.font->above;
  } else {
    value.image.assign(file.begin(), file.end());
    value.image.shrink_to_fit();
    value.index = *parsed.font;
  }

  platform::set_float_fault_handler(platform::throw_on_float_fault);
  gfx::reset_graphics();
  gfx::init_memory_screen();
  render::reset_draw_state();
  render::set_work_budget(fuzz_work_budget);
  try {
    if (from_globals) {
      render::draw_text(50, 50, angle, text.c_str());
    } else {
      render::draw_codes({&value, nullptr}, 50, 50, angle, render::byte_codes(value.index, text),
                         render::Reading::format);
    }
  } catch (const platform::FloatFaultError&) {
  }
  const render::RunReport report = render::last_run_report();
  if (report.deepest_nesting > render::max_active_invocations) std::abort();
  if (report.work_spent > fuzz_work_budget) std::abort();
  return 0;
}
