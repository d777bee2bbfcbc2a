// The command line with the terminal as its screen: on a pseudo-terminal the
// picture is shown there, the run waits for a key, and -o is written as well.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "shxtext_run.h"
#include "test_fonts.h"

namespace e2e {
namespace {

using CommandLineTerminalRun = ShxtextRun;

TEST_F(CommandLineTerminalRun, TerminalScreenWaitsForAKeyAndTheOutputIsWrittenToo) {
  write_file("font.shx", font_74());
  Environment run_environment = environment;
  run_environment.erase("SHXTEXT_SCREEN");
  run_environment["TERM"] = "xterm";
  TerminalChild child({SHXTEXT_PROGRAM, "--screen", "terminal", "--as-screen", "-o", "out.png", "font", "AB"}, run_environment,
                      directory);
  ASSERT_TRUE(child.wait_for_raw_mode()) << "the run waits for a key";
  EXPECT_TRUE(file_exists("out.png")) << "the output is written before the key wait";
  child.type("k");
  const Outcome run = child.wait();
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_NE(run.out.find("\x1b[?1049h"), std::string::npos) << "the terminal's alternate screen was used";
  std::string error;
  const auto picture = read_png(path("out.png"), error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(compare_pictures(*picture, picture_of_ab_at_0()), "");
}

}  // namespace
}  // namespace e2e
