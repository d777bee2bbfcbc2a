// Dumping a font and compiling the dump must give back the font's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tools.h"

namespace tools_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string lines_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

inline std::string messages_of(const tools::CompileResult& result) {
  std::string text;
  for (const tools::SourceError& error : result.errors) text += std::to_string(error.line) + ": " + error.message + "\n";
  for (const tools::SourceError& warning : result.warnings)
    text += std::to_string(warning.line) + ": warning: " + warning.message + "\n";
  return text;
}

// The dump reports no problem and compiles, warnings at most, to the same bytes.
inline void expect_round_trip(const std::string& what, const Bytes& font) {
  tools::DumpReport report;
  const std::string dump = tools::dump_font(font, {}, report);
  EXPECT_TRUE(report.problems.empty()) << what << ":\n" << lines_of(report.problems);
  const tools::CompileResult again = tools::compile_shape_source(dump);
  ASSERT_TRUE(again.errors.empty()) << what << ":\n" << messages_of(again) << "\n" << dump.substr(0, 4000);
  EXPECT_TRUE(again.font == font) << what << ": the compiled dump differs from the font\n" << dump.substr(0, 4000);
}

}  // namespace tools_test
