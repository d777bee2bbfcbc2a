// The terminal as the screen, in a real terminal: a tmux server of the test's
// own runs the program in a pane, the keys are typed with send-keys, and the
// pane's screen is read with capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shxtext_run.h"
#include "test_fonts.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// One tmux server on a socket in the run's directory, with one pane whose
// shell prints a line of text, runs the program and then prints its status
// ("status 0"; 128 + the number for a signal) and waits: the pane's screen
// after the run is what a user would see.
class TmuxPane {
 public:
  // `script` is the shell's, with the program as "$0".
  TmuxPane(const std::string& tmux, const Environment& environment, const std::string& directory, int columns,
           int rows,
           const std::string& script =
               "printf '%s\\n' 'text before the run'; \"$0\"; echo \"status $?\"; exec sleep 3600")
      : tmux_(tmux), environment_(environment), directory_(directory), socket_(unused_socket(directory)) {
    const std::string configuration = directory + "/tmux.conf";
    std::ofstream(configuration) << "set -g status off\n";
    started_ = tmux_command({"-f", configuration, "new-session", "-d", "-s", "run", "-x", std::to_string(columns),
                             "-y", std::to_string(rows), "-c", directory, "sh", "-c", script, SHXTEXT_PROGRAM})
                   .exit_status == 0;
  }
  ~TmuxPane() { tmux_command({"kill-server"}); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }

  // The pane's lines as it shows them (the alternate screen while it is on).
  std::vector<std::string> screen() const {
    std::istringstream text(tmux_command({"capture-pane", "-p", "-t", "run"}).out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // The program's process: the one child of the pane's shell.
  pid_t program_pid() const {
    const std::string shell = format("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t pid = -1;
    children >> pid;
    return pid;
  }
  // A tmux format of the pane, e.g. "#{alternate_on}".
  std::string format(const std::string& format_text) const {
    std::string value = tmux_command({"display-message", "-p", "-t", "run", format_text}).out;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  void type_line(const std::string& text) const {
    if (!text.empty()) tmux_command({"send-keys", "-t", "run", "-l", text});
    tmux_command({"send-keys", "-t", "run", "Enter"});
  }
  void type(const std::string& text) const { tmux_command({"send-keys", "-t", "run", "-l", text}); }
  void resize(int columns, int rows) const {
    tmux_command({"resize-window", "-t", "run", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

 private:
  // A server of its own each time: one that was just told to end may still
  // hold its socket for a moment.
  static std::string unused_socket(const std::string& directory) {
    static int servers = 0;
    return directory + "/tmux-" + std::to_string(++servers) + ".socket";
  }

  Outcome tmux_command(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {tmux_, "-S", socket_});
    return run_piped(arguments, "", environment_, directory_, 30s);
  }

  std::string tmux_;
  Environment environment_;
  std::string directory_;
  std::string socket_;
  bool started_ = false;
};

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 30s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

// The lines with text on them.
std::vector<std::string> written_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> written;
  for (const std::string& line : lines) {
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    written.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return written;
}

// How many cells of a line of symbol art are lit (not blank).
int lit_cells(const std::string& line) {
  int lit = 0;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (line[i] != ' ') ++lit;
    i += length;
  }
  return lit;
}

// The rows of the picture that hold a long horizontal run of lit cells.
std::vector<int> rows_with_long_strokes(const std::vector<std::string>& lines, int least_cells) {
  std::vector<int> rows;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    if (lit_cells(lines[row]) >= least_cells) rows.push_back(static_cast<int>(row));
  }
  return rows;
}

// One long stroke: the pen up, 128 units (256 pixels) down from (50, 50),
// the pen down and 225 units (450 pixels) right: from (50, 306) to (500, 306).
std::string font_with_a_long_stroke() {
  std::vector<std::uint8_t> shape{0x02};
  shape.insert(shape.end(), 8, 0xFC);
  shape.insert(shape.end(), {0x8C, 0x01});
  shape.insert(shape.end(), 15, 0xF0);
  shape.push_back(0x00);
  return build_shx({{0, "stroke", {21, 7, 0, 0}}, {65, "", shape}});
}

// The text screen of a run with the font "font" and the text "AB" at angle 0.
std::vector<std::string> dialogue_of(const std::string& font, const std::string& text) {
  return {"text before the run", "Name der SHX-Datei : " + font, "Text zum Ausgeben : " + text, "Ausgabewinkel: 0"};
}

class TerminalScreenTest : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    tmux_ = find_program("tmux");
    if (!tmux_) GTEST_SKIP() << "needs tmux (the package tmux)";
    write_file("font.shx", font_74());
    // No screen named: a terminal without a display makes the terminal the screen.
    environment.erase("SHXTEXT_SCREEN");
    environment["TERM"] = "xterm-256color";  // for tmux itself; the pane gets tmux's own
  }

  // Answers the three questions, each when it is asked (capture-pane drops
  // the prompts' trailing blanks).
  void answer(const TmuxPane& pane, const std::string& font, const std::string& text, const std::string& angle) {
    ASSERT_TRUE(eventually([&] { return has_line_starting(pane.screen(), "Name der SHX-Datei :"); }))
        << ::testing::PrintToString(pane.screen());
    pane.type_line(font);
    ASSERT_TRUE(eventually([&] { return has_line_starting(pane.screen(), "Text zum Ausgeben :"); }));
    pane.type_line(text);
    ASSERT_TRUE(eventually([&] { return has_line_starting(pane.screen(), "Ausgabewinkel:"); }));
    pane.type_line(angle);
  }

  static void wait_for_the_picture(const TmuxPane& pane) {
    // The marker's top is in the first row.
    ASSERT_TRUE(eventually([&] {
      const std::vector<std::string> lines = pane.screen();
      return pane.format("#{alternate_on}") == "1" && !lines.empty() && lit_cells(lines[0]) > 0;
    })) << "no picture on the alternate screen";
  }

  static bool ended(const TmuxPane& pane) { return has_line_starting(pane.screen(), "status "); }

  std::optional<std::string> tmux_;
};

TEST_F(TerminalScreenTest, ThePictureIsShownUntilTheKeyAndTheTextScreenIsBackAfterIt) {
  TmuxPane pane(*tmux_, environment, directory, 100, 30);
  ASSERT_TRUE(pane.started());
  ASSERT_NO_FATAL_FAILURE(answer(pane, "font", "AB", "0"));
  ASSERT_NO_FATAL_FAILURE(wait_for_the_picture(pane));
  EXPECT_EQ(pane.format("#{cursor_flag}"), "0") << "the cursor is hidden on the picture";
  EXPECT_EQ(trace().size(), 9u) << "drawn and waiting, closegraph not yet called";

  pane.type("k");
  ASSERT_TRUE(eventually([&] { return ended(pane); }));
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1") << "main screen and cursor back";
  std::vector<std::string> expected = dialogue_of("font", "AB");
  expected.push_back("status 0");
  EXPECT_EQ(written_lines(pane.screen()), expected) << "the text screen as it was, and nothing more";
  EXPECT_EQ(trace(), trace_of_ab_at_0());
  if (const auto saved = picture()) {
    EXPECT_EQ(compare_pictures(*saved, picture_of_ab_at_0()), "") << "SHXTEXT_IMAGE saves it as well";
  }
}

TEST_F(TerminalScreenTest, ALongStrokeIsARowOfLitCellsAtItsHeightAlsoAfterAResize) {
  write_file("stroke.shx", font_with_a_long_stroke());
  TmuxPane pane(*tmux_, environment, directory, 120, 30);
  ASSERT_TRUE(pane.started());
  ASSERT_NO_FATAL_FAILURE(answer(pane, "stroke", "A", "0"));
  ASSERT_NO_FATAL_FAILURE(wait_for_the_picture(pane));
  // 30 rows are the picture's 480 pixels (it is as high as the pane; 4:3 of
  // that is narrower than 120 columns): y = 306 is in row 306 * 30 / 480 = 19.
  // The stroke is 450 of 640 pixels long; the picture is at least 30 columns wide.
  constexpr int least_cells = 20;
  std::vector<int> rows;
  const auto strokes_only_in = [&](int row) {
    return eventually([&] { return (rows = rows_with_long_strokes(pane.screen(), least_cells)) == std::vector{row}; });
  };
  EXPECT_TRUE(strokes_only_in(19)) << "long strokes in rows " << ::testing::PrintToString(rows);

  // 20 rows after the resize: row 306 * 20 / 480 = 12.
  pane.resize(120, 20);
  EXPECT_TRUE(strokes_only_in(12)) << "after the resize, long strokes in rows " << ::testing::PrintToString(rows);
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "1 0");

  pane.type(" ");
  ASSERT_TRUE(eventually([&] { return ended(pane); }));
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
  std::vector<std::string> expected = dialogue_of("stroke", "A");
  expected.push_back("status 0");
  EXPECT_EQ(written_lines(pane.screen()), expected);
}

// Stopped at the key wait (SIGTSTP) the terminal is the user's again: the
// main screen, the cursor, line mode with echo. Continued in the background
// (bg) it leaves the terminal to the shell; brought to the foreground (fg)
// it takes it back and shows the picture anew. The shell runs it as a job
// of its own, so that a shell is there to continue it.
TEST_F(TerminalScreenTest, AStopGivesTheTerminalBackAndContinuingShowsThePictureAgain) {
  const std::string script =
      "set -m; printf '%s\\n' 'text before the run'; \"$0\"; echo \"stopped $?\"; "
      "echo \"modes $(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo -e -echo | tr '\\n' ' ')\"; "
      "read answer; bg >/dev/null; sleep 0.5; echo 'in the background'; read answer; "
      "fg >/dev/null; echo \"status $?\"; exec sleep 3600";
  TmuxPane pane(*tmux_, environment, directory, 100, 30, script);
  ASSERT_TRUE(pane.started());
  ASSERT_NO_FATAL_FAILURE(answer(pane, "font", "AB", "0"));
  ASSERT_NO_FATAL_FAILURE(wait_for_the_picture(pane));
  const pid_t program = pane.program_pid();
  ASSERT_GT(program, 0);

  ::kill(program, SIGTSTP);
  ASSERT_TRUE(eventually([&] { return has_line_starting(pane.screen(), "modes "); }))
      << ::testing::PrintToString(pane.screen());
  EXPECT_TRUE(has_line_starting(pane.screen(), "stopped " + std::to_string(128 + SIGTSTP)))
      << ::testing::PrintToString(pane.screen());
  EXPECT_TRUE(has_line_starting(pane.screen(), "modes icanon echo")) << ::testing::PrintToString(pane.screen());
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1") << "main screen and cursor back while stopped";

  pane.type_line("");  // the shell continues the program in the background
  ASSERT_TRUE(eventually([&] { return has_line_starting(pane.screen(), "in the background"); }));
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1") << "the shell's terminal while in the background";

  pane.type_line("");  // and then in the foreground
  ASSERT_TRUE(eventually([&] { return pane.format("#{alternate_on}") == "1"; })) << "the alternate screen again";
  ASSERT_NO_FATAL_FAILURE(wait_for_the_picture(pane));
  EXPECT_EQ(pane.format("#{cursor_flag}"), "0") << "the cursor hidden again";
  pane.type("k");  // a raw key again: no Enter needed
  ASSERT_TRUE(eventually([&] { return ended(pane); })) << ::testing::PrintToString(pane.screen());
  EXPECT_TRUE(has_line_starting(pane.screen(), "status 0")) << ::testing::PrintToString(pane.screen());
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_EQ(trace(), trace_of_ab_at_0());
}

TEST_F(TerminalScreenTest, AFaultAStatus255ASignalAndAFailedSaveRestoreTheScreenToo) {
  write_file("flat.shx", font_above_0());
  enum class End { by_itself, by_the_key, by_sigterm_at_the_key_wait };
  struct Case {
    const char* name;
    Environment more;
    std::string font;
    End end;
    std::vector<std::string> afterwards;  // the lines after the dialogue, the status last
  };
  const Case cases[] = {
      {"a fault at the marker", {}, "flat", End::by_itself,
       {"Floating point error: Divide by 0.", "Abnormal program termination", "status 3"}},
      {"graphics not initialised", {{"SHXTEXT_SCREEN", "teletype"}}, "font", End::by_itself,
       {"shxtext: SHXTEXT_SCREEN must be \"window\", \"terminal\" or \"image\", not \"teletype\"",
        "BGI Error: Graphics not initialized (use 'initgraph')", "status 255"}},
      // The shell says how its child ended.
      {"SIGTERM at the key wait", {}, "font", End::by_sigterm_at_the_key_wait,
       {"Terminated", "status " + std::to_string(128 + SIGTERM)}},
      {"a picture that cannot be saved", {{"SHXTEXT_IMAGE", directory + "/missing/picture.png"}}, "font",
       End::by_the_key,
       {"shxtext: cannot save the picture to " + directory + "/missing/picture.png: No such file or directory",
        "status 2"}},
  };
  for (const Case& row : cases) {
    Environment run_environment = environment;
    for (const auto& [name, value] : row.more) run_environment[name] = value;
    TmuxPane pane(*tmux_, run_environment, directory, 200, 30);  // wide enough for the longest message
    ASSERT_TRUE(pane.started()) << row.name;
    const std::string text = row.font == "flat" ? "A" : "AB";
    ASSERT_NO_FATAL_FAILURE(answer(pane, row.font, text, "0")) << row.name;
    if (row.end != End::by_itself) {
      ASSERT_NO_FATAL_FAILURE(wait_for_the_picture(pane)) << row.name;
    }
    if (row.end == End::by_the_key) pane.type("k");
    if (row.end == End::by_sigterm_at_the_key_wait) ::kill(pane.program_pid(), SIGTERM);
    ASSERT_TRUE(eventually([&] { return ended(pane); })) << row.name;
    EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "0 1") << row.name;
    std::vector<std::string> expected = dialogue_of(row.font, text);
    expected.insert(expected.end(), row.afterwards.begin(), row.afterwards.end());
    EXPECT_EQ(written_lines(pane.screen()), expected) << row.name;
  }
}

}  // namespace
}  // namespace e2e
