// What the two tools warn about, and what they leave alone: a save in a
// character restored by the shared subshape it calls is the format's own
// device; warnings name a unifont's or bigfont's codes as the dump writes them;
// a description in another script is decoded in the dump's comments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/round_trip.h"
#include "tools/tools.h"

namespace {

using tools_test::lines_of;

std::vector<std::string> compile_warnings(const std::string& source) {
  const tools::CompileResult result = tools::compile_shape_source(source);
  EXPECT_TRUE(result.errors.empty()) << tools_test::messages_of(result);
  std::vector<std::string> warnings;
  for (const tools::SourceError& warning : result.warnings) {
    warnings.push_back(std::to_string(warning.line) + ": " + warning.message);
  }
  return warnings;
}

std::vector<std::string> dump_warnings(const std::string& source, std::string* dump = nullptr) {
  const tools::CompileResult result = tools::compile_shape_source(source);
  tools::DumpReport report;
  const std::string text = tools::dump_font(result.font, {}, report);
  if (dump != nullptr) *dump = text;
  EXPECT_TRUE(report.problems.empty()) << lines_of(report.problems);
  return report.warnings;
}

// Each character saves the pen and calls subshape 0x80, which draws and restores it.
const std::string shared_restore =
    "*UNIFONT,6,shared\n21,7,0,0,0,0\n"
    "*00041,6,\n5,7,(0,080),014,0\n"
    "*00042,5,\n5,7,(0,080),0\n"
    "*00080,3,\n010,6,0\n";

TEST(ToolWarnings, ASaveRestoredInTheSharedSubshapeItCallsIsNoFault) {
  EXPECT_EQ(compile_warnings(shared_restore), std::vector<std::string>{}) << lines_of(compile_warnings(shared_restore));
  EXPECT_EQ(dump_warnings(shared_restore), std::vector<std::string>{}) << lines_of(dump_warnings(shared_restore));
  const std::string bigfont =
      "*BIGFONT 2,1,081,0FE\n*0,4,big\n21,0,2,0\n"
      "*08140,4,\n5,7,080,0\n"
      "*00080,3,\n010,6,0\n";
  EXPECT_EQ(compile_warnings(bigfont), std::vector<std::string>{});
  EXPECT_EQ(dump_warnings(bigfont), std::vector<std::string>{});
}

TEST(ToolWarnings, AnUnbalancedSaveOrRestoreWithNoSubshapeStillIsOne) {
  // 0x41 saves and calls nothing; 0x43 restores and nothing calls it.
  const std::string source =
      "*UNIFONT,6,unbalanced\n21,7,0,0,0,0\n"
      "*00041,3,\n5,014,0\n"
      "*00042,4,\n7,(0,080),0\n"
      "*00043,3,\n6,014,0\n"
      "*00080,3,\n6,010,0\n"
      "*00044,6,\n5,014,7,(0,080),0\n";  // saves after ... calls: fine
  EXPECT_EQ(compile_warnings(source),
            (std::vector<std::string>{"4: save (code 5) without a restore", "8: restore (code 6) without a save"}));
  // The dump names the codes in hexadecimal, as its headers write them.
  EXPECT_EQ(dump_warnings(source), (std::vector<std::string>{"shape 00041: save (code 5) without a restore",
                                                             "shape 00043: restore (code 6) without a save"}));
  const std::string unended = "*UNIFONT,6,u\n21,7,0,0,0,0\n*0A440,1,\n014\n";
  EXPECT_EQ(dump_warnings(unended), std::vector<std::string>{"shape 0A440: missing final 0"});
}

TEST(ToolWarnings, TheDumpDecodesADescriptionInAnotherScriptAndKeepsItsBytes) {
  struct Case {
    const char* what;
    std::string source;
    std::string comment;
  };
  const Case cases[] = {
      {"a Big5 bigfont", "*BIGFONT 1,1,081,0FE\n*0,4,\xA4\x40\xA4\x41 big\n21,0,2,0\n*0A440,2,\n014,0\n",
       "; description: 一乙 big\n"},
      {"a shapes font in code page 850", "*0,4,Stra\xE1" "e\n21,7,0,0\n*65,2,\n014,0\n", "; description: Straße\n"},
      {"a unifont in UTF-8", "*UNIFONT,6,caf\xC3\xA9\n21,7,0,0,0,0\n*00041,2,\n014,0\n", "; description: café\n"},
      {"a unifont in code page 1252", "*UNIFONT,6,caf\xE9\n21,7,0,0,0,0\n*00041,2,\n014,0\n", "; description: café\n"},
  };
  for (const Case& c : cases) {
    std::string dump;
    dump_warnings(c.source, &dump);
    EXPECT_NE(dump.find(c.comment), std::string::npos) << c.what << ":\n" << dump;
    const tools::CompileResult again = tools::compile_shape_source(dump);
    EXPECT_EQ(again.font, tools::compile_shape_source(c.source).font) << c.what << ": the dump compiles to the font";
  }
  std::string ascii;
  dump_warnings(shared_restore, &ascii);
  EXPECT_EQ(ascii.find("; description:"), std::string::npos) << "a plain name needs no comment";
}

}  // namespace
