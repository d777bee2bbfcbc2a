// Any bytes, read twice. As a font: when the dump reports no problem, the
// compiled dump gives back exactly those bytes. As shape source: the compiler
// never fails other than with a message, and a font it writes comes back
// from its own dump byte for byte.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "tools/tools.h"

namespace {

void expect_round_trip(std::span<const std::uint8_t> font) {
  tools::DumpReport report;
  const std::string dump = tools::dump_font(font, {}, report);
  if (!report.problems.empty()) return;
  const tools::CompileResult again = tools::compile_shape_source(dump);
  if (!again.errors.empty()) std::abort();  // the dump must compile
  if (!std::equal(again.font.begin(), again.font.end(), font.begin(), font.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  expect_round_trip(bytes);
  const tools::CompileResult compiled =
      tools::compile_shape_source(std::string_view(reinterpret_cast<const char*>(data), size));
  if (compiled.errors.empty() == compiled.font.empty()) std::abort();  // a font, or errors that say why
  for (const tools::SourceError& error : compiled.errors) {
    if (error.message.empty() || error.line < 1) std::abort();
  }
  if (!compiled.font.empty()) expect_round_trip(compiled.font);
  return 0;
}
