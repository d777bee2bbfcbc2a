// Runs on a pseudo-terminal, as at a console: the key wait's single raw key,
// and the terminal's settings put back however the program ends.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "shxtext_run.h"
#include "test_fonts.h"
#include "tests/support/shx_builder.h"

namespace e2e {
namespace {

std::string differences(const struct termios& before, const struct termios& after) {
  std::string changed;
  if (before.c_iflag != after.c_iflag) changed += " c_iflag";
  if (before.c_oflag != after.c_oflag) changed += " c_oflag";
  if (before.c_cflag != after.c_cflag) changed += " c_cflag";
  if (before.c_lflag != after.c_lflag) changed += " c_lflag";
  if (std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) != 0) changed += " c_cc";
  return changed;
}

class TerminalTest : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("font.shx", font_74());
  }

  // Answers the three questions and waits until the program waits for its key.
  void reach_key_wait(TerminalChild& child) {
    ASSERT_TRUE(child.wait_for_output(name_prompt));
    child.type("font\n");
    ASSERT_TRUE(child.wait_for_output("Text zum Ausgeben : "));
    child.type("AB\n");
    ASSERT_TRUE(child.wait_for_output("Ausgabewinkel: "));
    child.type("0\n");
    ASSERT_TRUE(child.wait_for_raw_mode()) << "the terminal never left line mode";
  }

  // Whatever is left in the terminal's input after the run, as the shell would read it next.
  static std::string left_unread(TerminalChild& child) {
    struct termios settings = child.settings();
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    child.set_settings(settings);
    return child.read_input_side();
  }
};

TEST_F(TerminalTest, KeyWaitTakesOneKeyWithoutEchoAndRestoresTheTerminal) {
  TerminalChild child({SHXTEXT_PROGRAM}, environment, directory);
  const struct termios before = child.settings();
  reach_key_wait(child);
  const struct termios waiting = child.settings();
  EXPECT_EQ(waiting.c_lflag & ECHO, 0u) << "the key is not echoed";
  EXPECT_EQ(waiting.c_lflag & ISIG, 0u) << "control-c must reach the program as a key";
  EXPECT_EQ(trace().size(), 9u) << "drawn and waiting, closegraph not yet called";
  child.type("k");
  const Outcome run = child.wait();
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(differences(before, child.settings()), "") << "settings left changed";
  EXPECT_EQ(trace(), trace_of_ab_at_0());
  // On a terminal the prompts are not buffered: each was there before its answer.
  EXPECT_EQ(run.out.find("Name der SHX-Datei : font\r\nText zum Ausgeben : AB\r\nAusgabewinkel: 0\r\n"), 0u)
      << run.out;
}

TEST_F(TerminalTest, TheTerminalScreenDrawsOnlyBetweenInitgraphAndClosegraph) {
  if (!SHXTEXT_TERMINAL_SCREEN) GTEST_SKIP() << "this build has no terminal screen";
  Environment on_terminal = environment;
  on_terminal["SHXTEXT_SCREEN"] = "terminal";
  on_terminal["TERM"] = "xterm-256color";
  TerminalChild child({SHXTEXT_PROGRAM}, on_terminal, directory);
  const struct termios before = child.settings();
  reach_key_wait(child);
  // The picture is up while the key wait waits: the marker's red, in symbols.
  ASSERT_TRUE(child.wait_for_output("\x1b[31")) << "no red in the picture";
  child.type("k");
  const Outcome run = child.wait();
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(differences(before, child.settings()), "") << "settings left changed";

  const std::string enter = "\x1b[?1049h\x1b[?25l";  // alternate screen, cursor hidden
  const std::string leave = "\x1b[0m\x1b[?1049l\x1b[?25h";
  const std::size_t entered = run.out.find(enter);
  ASSERT_NE(entered, std::string::npos) << run.out;
  EXPECT_EQ(run.out.substr(0, entered), "Name der SHX-Datei : font\r\nText zum Ausgeben : AB\r\nAusgabewinkel: 0\r\n")
      << "only the dialogue comes before the switch";
  ASSERT_GE(run.out.size(), entered + enter.size() + leave.size());
  EXPECT_EQ(run.out.substr(run.out.size() - leave.size()), leave) << "nothing comes after the way back";
  EXPECT_EQ(run.out.find("\x1b[?1049l"), run.out.size() - leave.size() + 4) << "the main screen comes back once";
  EXPECT_EQ(trace(), trace_of_ab_at_0());
  // SHXTEXT_IMAGE saves the picture beside the terminal screen, without a word.
  if (const auto saved = picture()) {
    EXPECT_EQ(compare_pictures(*saved, picture_of_ab_at_0()), "");
  }
  EXPECT_EQ(run.out.find("picture saved"), std::string::npos);
}

// A word about the code page is said on the text screen, before the
// terminal's alternate screen hides it.
TEST_F(TerminalTest, TheCodePagesWarningComesBeforeTheTerminalScreen) {
  if (!SHXTEXT_TERMINAL_SCREEN) GTEST_SKIP() << "this build has no terminal screen";
  const shx_test::Bytes bigfont = shx_test::build_bigfont(
      {{0x81, 0x9F}}, shx_test::definition("b", {30, 0, 2, 0}), {{0x8140, shx_test::definition("", {0x14, 0})}}, 3);
  write_file("big.shx", std::string(bigfont.begin(), bigfont.end()));
  Environment on_terminal = environment;
  on_terminal["SHXTEXT_SCREEN"] = "terminal";
  on_terminal["TERM"] = "xterm-256color";
  on_terminal["SHXTEXT_CODEPAGE"] = "NO-SUCH-PAGE";
  TerminalChild child({SHXTEXT_PROGRAM}, on_terminal, directory);
  ASSERT_TRUE(child.wait_for_output(name_prompt));
  child.type("font,big\n");
  ASSERT_TRUE(child.wait_for_output("Text zum Ausgeben : "));
  child.type("AB\n");
  ASSERT_TRUE(child.wait_for_output("Ausgabewinkel: "));
  child.type("0\n");
  ASSERT_TRUE(child.wait_for_raw_mode());
  child.type("k");
  const Outcome run = child.wait();
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  const std::size_t warning = run.out.find("shxtext: SHXTEXT_CODEPAGE: iconv knows no code page \"NO-SUCH-PAGE\"");
  const std::size_t screen = run.out.find("\x1b[?1049h");
  ASSERT_NE(warning, std::string::npos) << run.out;
  EXPECT_LT(warning, screen) << "the warning must come before the alternate screen";
}

// Asked for, the terminal that cannot be the screen is refused with the real reason.
TEST_F(TerminalTest, ATerminalThatCannotBeTheScreenIsRefusedWithItsReason) {
  struct Case {
    std::optional<std::string> term;
    const char* reason;
  };
  const Case cases[] = {
      {std::nullopt, "TERM is not set, so the terminal's sequences are unknown"},
      {"", "TERM is not set, so the terminal's sequences are unknown"},
      {"dumb", "TERM is \"dumb\", a terminal that takes no sequences"},
  };
  for (const Case& c : cases) {
    Environment asked = environment;
    asked.erase("SHXTEXT_SCREEN");
    if (c.term) asked["TERM"] = *c.term;
    TerminalChild child({SHXTEXT_PROGRAM, "-s", "terminal", "font", "AB"}, asked, directory);
    const Outcome run = child.wait();
    EXPECT_EQ(run.exit_status, 255) << c.reason << ": " << describe(run);
    EXPECT_EQ(run.out, std::string("shxtext: cannot use the terminal as the screen: ") + c.reason + "\r\n");
  }
  Environment asked = environment;
  asked["TERM"] = "xterm";
  const Outcome piped = run_piped({SHXTEXT_PROGRAM, "-s", "terminal", "font", "AB"}, "", asked, directory);
  EXPECT_EQ(piped.exit_status, 255) << describe(piped);
  EXPECT_EQ(piped.err, "shxtext: cannot use the terminal as the screen: standard input and output are not terminals\n");
}

TEST_F(TerminalTest, OnATerminalThatTakesSequencesTheTerminalIsTheScreenByDefault) {
  if (!SHXTEXT_TERMINAL_SCREEN) GTEST_SKIP() << "this build has no terminal screen";
  struct Case {
    std::optional<std::string> term;
    bool terminal_is_the_screen;
  };
  const Case cases[] = {{"xterm-256color", true}, {"linux", true}, {"dumb", false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    const std::string what = "TERM " + c.term.value_or("unset");
    Environment by_default = environment;
    by_default.erase("SHXTEXT_SCREEN");
    if (c.term) by_default["TERM"] = *c.term;
    TerminalChild child({SHXTEXT_PROGRAM}, by_default, directory);
    reach_key_wait(child);
    child.type("k");
    const Outcome run = child.wait();
    EXPECT_EQ(run.exit_status, 0) << what << ": " << describe(run);
    EXPECT_EQ(run.out.find("\x1b[?1049h") != std::string::npos, c.terminal_is_the_screen) << what;
    // With the image as the screen it says where the picture went.
    EXPECT_EQ(run.out.find("picture saved to") != std::string::npos, !c.terminal_is_the_screen) << what;
  }
}

TEST_F(TerminalTest, ControlCFunctionAndCursorKeysEndTheWaitLikeAnyKey) {
  struct Case {
    std::string keys;
    const char* what;
  };
  const Case cases[] = {
      {"\x03", "control-c"},
      {"\x1b[A", "cursor up, three bytes"},
      {"\x1bOP", "F1, three bytes"},
      {"\x1b[15~", "F5, five bytes"},
      {std::string("\0H", 2), "the old two-byte form, a zero byte and a scan code"},
  };
  for (const Case& c : cases) {
    TerminalChild child({SHXTEXT_PROGRAM}, environment, directory);
    const struct termios before = child.settings();
    reach_key_wait(child);
    child.type(c.keys);
    const Outcome run = child.wait();
    EXPECT_EQ(run.exit_status, 0) << c.what << ": " << describe(run);
    EXPECT_EQ(differences(before, child.settings()), "") << c.what << ": settings left changed";
    // The key's other bytes would reach the shell as typed text.
    EXPECT_EQ(left_unread(child), "") << c.what;
  }
}

TEST_F(TerminalTest, SignalsEndTheRunWithTheirOwnStatusAndRestoreTheTerminal) {
  struct Case {
    int signal_number;
    bool at_key_wait;  // else while the text is being typed
  };
  // Every signal whose default action ends a process without a fault of its own.
  const Case cases[] = {
      {SIGTERM, true},   {SIGINT, true},  {SIGHUP, true},  {SIGQUIT, true},   {SIGPIPE, true},
      {SIGALRM, true},   {SIGUSR1, true}, {SIGUSR2, true}, {SIGVTALRM, true}, {SIGPROF, true},
      {SIGXCPU, true},   {SIGXFSZ, true}, {SIGTERM, false}, {SIGHUP, false},  {SIGUSR1, false},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(strsignal(c.signal_number)) + (c.at_key_wait ? " at the key wait" : " in the dialogue");
    TerminalChild child({SHXTEXT_PROGRAM}, environment, directory);
    const struct termios before = child.settings();
    if (c.at_key_wait) {
      reach_key_wait(child);
    } else {
      ASSERT_TRUE(child.wait_for_output(name_prompt)) << what;
      child.type("font\n");
      ASSERT_TRUE(child.wait_for_output("Text zum Ausgeben : ")) << what;
      child.type("half a te");
    }
    child.send_signal(c.signal_number);
    const Outcome run = child.wait();
    EXPECT_EQ(run.signal, c.signal_number) << what << ": " << describe(run);
    EXPECT_EQ(differences(before, child.settings()), "") << what << ": settings left changed";
  }
}

// Started with a signal ignored (as nohup does for SIGHUP), the program
// keeps it ignored: the signal changes nothing and the key still ends the run.
TEST_F(TerminalTest, ASignalIgnoredAtStartStaysIgnored) {
  TerminalChild child({"/bin/sh", "-c", "trap '' USR1 HUP; exec \"$0\"", SHXTEXT_PROGRAM}, environment, directory);
  const struct termios before = child.settings();
  reach_key_wait(child);
  child.send_signal(SIGUSR1);
  child.send_signal(SIGHUP);
  child.type("k");
  const Outcome run = child.wait();
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(differences(before, child.settings()), "");
  EXPECT_EQ(trace(), trace_of_ab_at_0()) << "the run went to its end";
}

TEST_F(TerminalTest, ControlCWhileTypingInterruptsTheProgram) {
  // In the dialogue the terminal is in its own line mode, where control-c is
  // the interrupt key: the run ends by SIGINT, as any program's would.
  TerminalChild child({SHXTEXT_PROGRAM}, environment, directory);
  const struct termios before = child.settings();
  ASSERT_TRUE(child.wait_for_output(name_prompt));
  child.type("fo\x03");
  const Outcome run = child.wait();
  EXPECT_EQ(run.signal, SIGINT) << describe(run);
  EXPECT_EQ(differences(before, child.settings()), "");
  EXPECT_FALSE(file_exists("trace.txt"));
}

TEST_F(TerminalTest, FaultAtTheFirstStrokeLeavesTheTerminalAsItWas) {
  write_file("flat.shx", font_above_0());
  TerminalChild child({SHXTEXT_PROGRAM}, environment, directory);
  const struct termios before = child.settings();
  ASSERT_TRUE(child.wait_for_output(name_prompt));
  child.type("flat\nA\n0\n");
  const Outcome run = child.wait();
  EXPECT_EQ(run.exit_status, 3) << describe(run);
  // The terminal turns each line feed into CR LF.
  EXPECT_NE(run.out.find("Floating point error: Divide by 0.\r\nAbnormal program termination\r\r\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(differences(before, child.settings()), "");
}

}  // namespace
}  // namespace e2e
