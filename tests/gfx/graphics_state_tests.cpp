// The calls' state, the exit on uninitialised graphics, and the trace.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "gfx/gfx.h"
#include "gfx_test_support.h"
#include "platform/console.h"

namespace {

using gfx_test::ChildResult;
using gfx_test::run_in_child;
using gfx_test::ScopedEnvironment;
using gfx_test::TemporaryDirectory;

constexpr const char* bgi_message = "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";

// The framebuffer is stored row by row, so with a width of 640 the pixel (100, 100) is element 100
// * 640 + 100 = 64100.
int pixel(int x, int y) { return gfx::framebuffer()[static_cast<std::size_t>(y * gfx::screen_width + x)]; }

void start_like_the_program() {
  std::int16_t driver = 9;
  std::int16_t mode = 2;
  gfx::registerbgidriver(gfx::egavga_driver);
  gfx::initgraph(&driver, &mode, "");
}

// Every test starts from program start, with the image as the screen in a
// directory of its own and no trace, whatever the environment that runs it.
class GraphicsTest : public ::testing::Test {
 protected:
  // The variables are set in the test's own process; children forked by the tests inherit them and
  // may override them for themselves.
  void SetUp() override {
    environment_.set("SHXTEXT_SCREEN", "image");
    environment_.set("SHXTEXT_IMAGE", (directory_.path() / "picture.png").string());
    environment_.set("SHXTEXT_TRACE", std::nullopt);
    gfx::reset_graphics();
  }
  // A log handed over by a test may be a local of its body and gone by now, so the pointer is
  // dropped before the reset.
  void TearDown() override {
    gfx::set_call_log(nullptr);
    gfx::reset_graphics();
  }

  std::string trace_path() const { return (directory_.path() / "trace.txt").string(); }

  // Members are destroyed in reverse order, so the environment is restored first and the directory
  // its variables point into goes afterwards.
  TemporaryDirectory directory_;
  ScopedEnvironment environment_;
};

TEST_F(GraphicsTest, InitgraphLeavesABlackScreenWhiteAndTheOrigin) {
  // The memory screen allows drawing before initgraph. Colour, position and pixels are all moved
  // away from their starting values, so the checks below fail if initgraph leaves one of them as
  // it was.
  gfx::init_memory_screen();
  gfx::setcolor(4);
  gfx::moveto(100, 100);
  gfx::line(0, 5, 639, 5);
  start_like_the_program();
  EXPECT_EQ(gfx::framebuffer(), gfx::Framebuffer{}) << "screen not black after initgraph";
  gfx::lineto(10, 0);  // from the current position, which must be (0, 0), in colour 15
  for (int x = 0; x <= 10; ++x) EXPECT_EQ(pixel(x, 0), 15) << "x = " << x;
  // The line covers both its ends, eleven pixels from 0 to 10, and must stop there. A line begun
  // at the old position would have coloured (100, 100) instead.
  EXPECT_EQ(pixel(11, 0), 0);
  EXPECT_EQ(pixel(100, 100), 0);
}

// The screen is blackened only when something was drawn since it last was:
// each drawing call must count, and each way of starting over must blacken.
TEST_F(GraphicsTest, StartingOverBlackensWhatEitherDrawingCallDrew) {
  const std::pair<const char*, std::function<void()>> drawings[] = {
      {"line", [] { gfx::line(0, 5, 639, 5); }},
      {"lineto", [] { gfx::lineto(639, 479); }},
  };
  const std::pair<const char*, std::function<void()>> restarts[] = {
      {"initgraph", start_like_the_program},
      {"reset_graphics", gfx::reset_graphics},
      {"init_memory_screen", gfx::init_memory_screen},
  };
  // Each of the two drawings is paired with each of the three restarts, six combinations, so a
  // failure names the pair that broke.
  for (const auto& [drawing, draw] : drawings) {
    for (const auto& [restart_name, restart] : restarts) {
      gfx::init_memory_screen();
      draw();
      // The restart proves something only if the screen was not black before it.
      ASSERT_NE(gfx::framebuffer(), gfx::Framebuffer{}) << drawing << " drew nothing";
      restart();
      EXPECT_EQ(gfx::framebuffer(), gfx::Framebuffer{}) << restart_name << " after " << drawing;
    }
  }
}

// Both arguments are passed by pointer, so initgraph could overwrite them; the values must come
// back unchanged.
TEST_F(GraphicsTest, InitgraphLeavesDriverAndModeAsPassed) {
  std::int16_t driver = 9;
  std::int16_t mode = 2;
  gfx::initgraph(&driver, &mode, "");
  EXPECT_EQ(driver, 9);
  EXPECT_EQ(mode, 2);
}

// The failing call ends its process, so each case runs in a child of its own and is judged by exit
// status and captured output.
TEST_F(GraphicsTest, DrawingWithoutGraphicsWritesTheBgiMessageAheadOfBufferedOutputAndExits255) {
  struct Case {
    const char* name;
    void (*before)();  // brings graphics to the uninitialised state
    void (*call)();
  };
  // Lambdas without captures convert to the plain function pointers in Case. The second one brings
  // graphics up and closes it again, to show that closegraph leads back to the same failure as
  // never having started.
  const auto never_started = [] {};
  const auto after_closegraph = [] {
    start_like_the_program();
    gfx::closegraph();
  };
  const Case cases[] = {
      {"setcolor", never_started, [] { gfx::setcolor(4); }},
      {"moveto", never_started, [] { gfx::moveto(48, 50); }},
      {"lineto", never_started, [] { gfx::lineto(48, 8); }},
      {"line", never_started, [] { gfx::line(50, 48, 58, 48); }},
      {"setcolor after closegraph", after_closegraph, [] { gfx::setcolor(15); }},
  };
  for (const Case& row : cases) {
    const ChildResult result = run_in_child([&] {
      row.before();
      // A prompt still in the stdio buffer: the message goes out before it.
      platform::print("Ausgabewinkel: ");
      row.call();
    });
    EXPECT_TRUE(result.exited) << row.name;
    EXPECT_EQ(result.exit_status, 255) << row.name;
    // The prompt was printed first but must come second: it is still written, only after the
    // message.
    EXPECT_EQ(result.standard_output, std::string(bgi_message) + "Ausgabewinkel: ") << row.name;
  }
}

// initgraph itself returns when no screen can be had and leaves its reason on stderr. The setcolor
// after it is what ends the child, with status 255 and the usual message on stdout, so both
// streams are checked.
TEST_F(GraphicsTest, AScreenThatCannotBeHadLeavesGraphicsUninitialised) {
  struct Case {
    const char* name;
    const char* screen;
    const char* video_driver;    // SDL_VIDEODRIVER, nullptr: unset
    std::string expected_error;  // the one line on stderr (only its start when SDL words the reason)
    bool whole_line;
  };
  const Case cases[] = {
      {"unknown screen", "printer", "dummy",
       "shxtext: SHXTEXT_SCREEN must be \"window\", \"terminal\" or \"image\", not \"printer\"\n", true},
#if SHXTEXT_WINDOW
      // SDL's dummy driver opens "windows" nobody sees: that is no display.
      {"window, only the dummy driver", "window", "dummy",
       "shxtext: cannot open a window: SDL's video driver \"dummy\" shows nothing\n", true},
#else
      {"window, built without it", "window", "x11",
       "shxtext: cannot open a window: this shxtext is built without the window\n", true},
#endif
      {"window, X11 without a display", "window", "x11", "shxtext: cannot open a window: ", false},
      {"window, no display named", "window", nullptr,
       "shxtext: cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n", true},
  };
  for (const Case& row : cases) {
    // The variables are changed inside the child, so nothing carries over to the next case and
    // nothing needs restoring.
    const ChildResult result = run_in_child([&] {
      ::setenv("SHXTEXT_SCREEN", row.screen, 1);
      if (row.video_driver != nullptr) {
        ::setenv("SDL_VIDEODRIVER", row.video_driver, 1);
      } else {
        ::unsetenv("SDL_VIDEODRIVER");
      }
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      start_like_the_program();
      gfx::setcolor(4);
    });
    EXPECT_EQ(result.exit_status, 255) << row.name;
    EXPECT_EQ(result.standard_output, bgi_message) << row.name;
    if (row.whole_line) {
      EXPECT_EQ(result.standard_error, row.expected_error) << row.name;
    } else {
      // Searching backwards from position 0 can match only at the very start, so a result of 0
      // means that the text begins with the expected words.
      EXPECT_EQ(result.standard_error.rfind(row.expected_error, 0), 0u) << row.name << ": " << result.standard_error;
      // One newline in total, and that one at the end, means exactly one line, whatever words SDL
      // supplied.
      EXPECT_EQ(std::count(result.standard_error.begin(), result.standard_error.end(), '\n'), 1) << row.name;
      EXPECT_EQ(result.standard_error.back(), '\n') << row.name;
    }
  }
}

TEST_F(GraphicsTest, TraceAppendsOneLinePerCallAndTheCallLogGetsTheSame) {
  // The earlier line must still be there afterwards, which shows that the trace is appended to and
  // not started anew.
  gfx_test::write_file(trace_path(), "from an earlier run\n");
  environment_.set("SHXTEXT_TRACE", trace_path());
  const ChildResult result = run_in_child([] {
    // The log lives in the child's memory, out of the parent's reach, so its entries are printed
    // and compared through standard output. The bar marks where each entry ends.
    std::vector<std::string> log;
    gfx::set_call_log(&log);
    start_like_the_program();
    gfx::setcolor(4);
    gfx::moveto(48, 50);
    gfx::lineto(48, 8);
    gfx::setcolor(15);
    gfx::line(50, 48, 58, 48);
    // The smallest and largest 16-bit values must reach the trace with sign and digits intact.
    gfx::line(-32768, 32767, 0, -1);
    gfx::closegraph();
    for (const std::string& entry : log) platform::print(entry + "|");
  });
  const std::string calls =
      "registerbgidriver\n"
      "initgraph 9 2\n"
      "setcolor 4\n"
      "moveto 48 50\n"
      "lineto 48 8\n"
      "setcolor 15\n"
      "line 50 48 58 48\n"
      "line -32768 32767 0 -1\n"
      "closegraph\n";
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(gfx_test::read_file(trace_path()), "from an earlier run\n" + std::string(calls));
  std::string logged = calls;
  // Turning each newline into a bar lets one expected text serve both the trace file and the
  // printed log.
  for (char& c : logged) c = c == '\n' ? '|' : c;
  EXPECT_EQ(result.standard_output, logged);
}

// Ending with _exit skips exit handlers and the flushing of stdio buffers. Lines found in the file
// afterwards must therefore have been handed to the system before the process ended, not left for
// a normal exit to write.
TEST_F(GraphicsTest, TraceIsCompleteWhenTheProcessEndsWithoutExitProcessing) {
  environment_.set("SHXTEXT_TRACE", trace_path());
  const ChildResult result = run_in_child([] {
    start_like_the_program();
    gfx::setcolor(4);
    gfx::line(1, 2, 3, 4);
    ::_exit(3);  // as a floating-point fault ends the run
  });
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(gfx_test::read_file(trace_path()), "registerbgidriver\ninitgraph 9 2\nsetcolor 4\nline 1 2 3 4\n");
}

// The moveto fails and ends the run, yet its line must be in the file, so the trace has to be
// written before the check for initialised graphics.
TEST_F(GraphicsTest, TraceShowsTheCallThatFoundGraphicsUninitialised) {
  environment_.set("SHXTEXT_TRACE", trace_path());
  const ChildResult result = run_in_child([] {
    gfx::registerbgidriver(gfx::egavga_driver);
    gfx::moveto(48, 50);
  });
  EXPECT_EQ(result.exit_status, 255);
  EXPECT_EQ(gfx_test::read_file(trace_path()), "registerbgidriver\nmoveto 48 50\n");
}

TEST_F(GraphicsTest, ATraceThatCannotBeWrittenEndsTheRunWithStatus2) {
  struct Case {
    const char* name;
    std::string path;
    std::string expected_error;
  };
  // The directory "missing" is never created, so opening a file within it fails.
  const std::string missing = (directory_.path() / "missing" / "trace.txt").string();
  const Case cases[] = {
      {"cannot open", missing, "shxtext: cannot open the trace file " + missing + ": No such file or directory\n"},
      {"disk full", "/dev/full", "shxtext: cannot write the trace file /dev/full: No space left on device\n"},
  };
  for (const Case& row : cases) {
    // Writes to this device fail as if the disk were full, while opening it succeeds, which
    // separates the two error messages. Where it is absent or not writable the case is skipped.
    if (row.path == "/dev/full" && ::access("/dev/full", W_OK) != 0) continue;
    const ChildResult result = run_in_child([&] {
      ::setenv("SHXTEXT_TRACE", row.path.c_str(), 1);
      // One traced call is enough to meet the failure, and as it is not a drawing call, status 2
      // cannot be confused with the 255 of uninitialised graphics.
      gfx::registerbgidriver(gfx::egavga_driver);
    });
    EXPECT_EQ(result.exit_status, 2) << row.name;
    EXPECT_EQ(result.standard_error, row.expected_error) << row.name;
    EXPECT_EQ(result.standard_output, "") << row.name;
  }
}

}  // namespace
