// The window screen under a virtual X server: the picture shown in the
// window, and a key pressed in the window ending the key wait. Also the
// window where SDL cannot be loaded.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shxtext_run.h"
#include "test_fonts.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A virtual X server of its own, on the first free display number.
class VirtualDisplay {
 public:
  VirtualDisplay(const std::string& xvfb, const Environment& environment, const std::string& directory) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    // -displayfd: the server picks a free display and writes its number
    // there once it accepts connections, so no number is guessed or raced for.
    server_.emplace(std::vector<std::string>{xvfb, "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                    environment, directory, ready[1]);
    ::close(ready[1]);
    std::string number;
    char c = 0;
    pollfd waiting{ready[0], POLLIN, 0};
    while (::poll(&waiting, 1, 30000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    ::close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (!server_) return;
    ::kill(server_->pid(), SIGTERM);  // lets it remove its socket and lock file
    server_->wait(10s);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  std::optional<PipedChild> server_;
  std::string name_;
};

// The window's pixels as the X server holds them.
std::optional<Picture> capture_window(const std::string& display_name, unsigned long window_id, std::string& error) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) {
    error = "cannot connect to " + display_name;
    return std::nullopt;
  }
  std::optional<Picture> captured;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window_id, &attributes)) {
    error = "no such window";
  } else if (attributes.width != Picture::width || attributes.height != Picture::height) {
    error = "the window is " + std::to_string(attributes.width) + "x" + std::to_string(attributes.height);
  } else if (XImage* image = XGetImage(display, window_id, 0, 0, Picture::width, Picture::height, AllPlanes, ZPixmap)) {
    const auto channel = [](unsigned long pixel, unsigned long mask) {
      int shift = 0;
      while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
      }
      return static_cast<std::uint8_t>((pixel >> shift) & 0xFFu);
    };
    captured.emplace();
    for (int y = 0; y < Picture::height; ++y) {
      for (int x = 0; x < Picture::width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        captured->set(x, y, Rgb{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                channel(pixel, image->blue_mask)});
      }
    }
    XDestroyImage(image);
  } else {
    error = "XGetImage failed";
  }
  XCloseDisplay(display);
  return captured;
}

class WindowTest : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("font.shx", font_74());
  }
};

TEST_F(WindowTest, WindowShowsThePictureAndAKeyInItEndsTheWait) {
  const std::optional<std::string> xvfb = find_program("Xvfb");
  const std::optional<std::string> xdotool = find_program("xdotool");
  if (!xvfb || !xdotool) GTEST_SKIP() << "needs Xvfb and xdotool (the packages xvfb and xdotool)";
  const VirtualDisplay display(*xvfb, environment, directory);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  Environment on_display = environment;
  on_display["DISPLAY"] = display.name();

  Environment run_environment = environment;
  run_environment["DISPLAY"] = display.name();
  run_environment["SHXTEXT_SCREEN"] = "window";
  // SDL's D-Bus and display libraries keep allocations until exit that the
  // leak checker would report as the program's.
  run_environment["ASAN_OPTIONS"] = "detect_leaks=0";
  PipedChild program({SHXTEXT_PROGRAM}, run_environment, directory);
  // Standard input stays open: the wait must end by the window's key, not at
  // the end of the input.
  program.write_input("font\nAB\n0\n");

  const Outcome search = run_piped({*xdotool, "search", "--sync", "--onlyvisible", "--name", "^shxtext$"}, "",
                                   on_display, directory, 30s);
  ASSERT_EQ(search.exit_status, 0) << "no window named shxtext appeared: " << describe(search) << search.err;
  const unsigned long window_id = std::stoul(search.out);

  // The picture is drawn into the window while the program runs; give the
  // server a moment to have it all.
  const Picture expected = picture_of_ab_at_0();
  std::string difference = "never captured";
  for (int attempt = 0; attempt < 100 && !difference.empty(); ++attempt) {
    std::string error;
    const std::optional<Picture> shown = capture_window(display.name(), window_id, error);
    difference = shown ? compare_pictures(*shown, expected) : error;
    if (!difference.empty()) std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(difference, "") << "the window does not show the picture";
  EXPECT_EQ(trace().size(), 9u) << "still waiting for the key, closegraph not yet called";

  // xdotool's own status is not the test: when the window has the focus it
  // presses the key through the server and then addresses the window again
  // for the release, which fails (BadWindow) when the program has already
  // ended the wait and closed it. The program's end shows the key arrived.
  const Outcome key = run_piped({*xdotool, "key", "--window", std::to_string(window_id), "space"}, "", on_display,
                                directory, 30s);
  const Outcome run = program.wait(30s);
  EXPECT_EQ(run.exit_status, 0) << describe(run) << "\n" << run.err << "\nxdotool: " << describe(key) << key.err;
  EXPECT_EQ(run.out, all_prompts);
  EXPECT_EQ(trace(), trace_of_ab_at_0());
  if (const auto saved = picture()) {
    EXPECT_EQ(compare_pictures(*saved, expected), "") << "the picture saved beside the window";
  }
}

// From the command line with standard input at its end (</dev/null, a
// launcher), the window still waits for a key in it.
TEST_F(WindowTest, CommandLineWindowWaitsForItsKeyWhenStandardInputHasEnded) {
  const std::optional<std::string> xvfb = find_program("Xvfb");
  const std::optional<std::string> xdotool = find_program("xdotool");
  if (!xvfb || !xdotool) GTEST_SKIP() << "needs Xvfb and xdotool (the packages xvfb and xdotool)";
  const VirtualDisplay display(*xvfb, environment, directory);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  Environment on_display = environment;
  on_display["DISPLAY"] = display.name();
  Environment run_environment = on_display;
  run_environment["ASAN_OPTIONS"] = "detect_leaks=0";  // SDL's libraries, as above
  PipedChild program({SHXTEXT_PROGRAM, "-s", "window", "font", "AB"}, run_environment, directory);
  program.close_input();

  const Outcome search = run_piped({*xdotool, "search", "--sync", "--onlyvisible", "--name", "^shxtext$"}, "",
                                   on_display, directory, 30s);
  ASSERT_EQ(search.exit_status, 0) << "no window named shxtext appeared: " << describe(search) << search.err;
  const unsigned long window_id = std::stoul(search.out);
  std::this_thread::sleep_for(300ms);
  int status = 0;
  EXPECT_EQ(::waitpid(program.pid(), &status, WNOHANG), 0) << "the program ended without a key";

  const Outcome key = run_piped({*xdotool, "key", "--window", std::to_string(window_id), "space"}, "", on_display,
                                directory, 30s);
  const Outcome run = program.wait(30s);
  EXPECT_EQ(run.exit_status, 0) << describe(run) << "\n" << run.err << "\nxdotool: " << describe(key) << key.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(trace(), trace_of_ab_at_0());
}

// SDL is opened only when a window is asked for; where it cannot be, the
// window fails as it does without a display, and the image takes its place
// where the choice was left to the program.
TEST_F(WindowTest, SdlThatCannotBeLoadedIsNoWindow) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make_library;
    const char* reason;  // in the loader's words
  };
  const Case cases[] = {
      {"not a library", [](const std::filesystem::path& file) { std::ofstream(file) << std::string(100, 'x'); },
       "invalid ELF header"},
      {"a library without SDL's functions",
       [](const std::filesystem::path& file) { std::filesystem::create_symlink(NOT_SDL_LIBRARY, file); },
       "undefined symbol: SDL_"},
  };
  for (const Case& row : cases) {
    const std::filesystem::path libraries = path("libraries");
    std::filesystem::remove_all(libraries);
    std::filesystem::create_directory(libraries);
    row.make_library(libraries / "libSDL2-2.0.so.0");
    // The search path comes before the system's, so this file is what the
    // program finds under SDL's name; DISPLAY is never reached.
    const Environment no_sdl = {{"LD_LIBRARY_PATH", libraries.string()}, {"DISPLAY", ":99"}};

    Environment window_asked_for = no_sdl;
    window_asked_for["SHXTEXT_SCREEN"] = "window";
    const Outcome failed = run_shxtext("font\nAB\n0\n", window_asked_for);
    EXPECT_EQ(failed.exit_status, 255) << row.name << ": " << describe(failed);
    EXPECT_EQ(failed.out, std::string(bgi_message) + std::string(all_prompts)) << row.name;
    EXPECT_EQ(failed.err.rfind("shxtext: cannot open a window: ", 0), 0u) << row.name << ": " << failed.err;
    EXPECT_NE(failed.err.find(row.reason), std::string::npos) << row.name << ": " << failed.err;
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << row.name << ": " << failed.err;
    const std::vector<std::string> until_the_first_drawing = {"registerbgidriver", "initgraph 9 2", "setcolor 4"};
    EXPECT_EQ(trace(), until_the_first_drawing) << row.name;
    EXPECT_FALSE(file_exists("picture.png")) << row.name;
    std::filesystem::remove(path("trace.txt"));

    Environment screen_left_open = no_sdl;
    screen_left_open["SHXTEXT_SCREEN"] = "";
    const Outcome imaged = run_shxtext("font\nAB\n0\n", screen_left_open);
    EXPECT_EQ(imaged.exit_status, 0) << row.name << ": " << describe(imaged) << imaged.err;
    EXPECT_EQ(imaged.err, picture_saved_note(path("picture.png"))) << row.name;
    EXPECT_EQ(trace(), trace_of_ab_at_0()) << row.name;
    if (const auto saved = picture()) {
      EXPECT_EQ(compare_pictures(*saved, picture_of_ab_at_0()), "") << row.name;
    }
    std::filesystem::remove(path("picture.png"));
    std::filesystem::remove(path("trace.txt"));
  }
}

}  // namespace
}  // namespace e2e
