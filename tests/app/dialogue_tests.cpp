// End-to-end runs of the built program with piped input: the dialogue, the
// exit statuses, the trace and the picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "shxtext_run.h"
#include "test_fonts.h"

namespace e2e {
namespace {

using namespace std::string_literals;

// Runs that draw with the 74-byte font, typed as "font".
class DialogueTest : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("font.shx", font_74());
  }
};

std::vector<std::string> lines_drawn(const std::vector<std::string>& trace) {
  std::vector<std::string> drawn;
  for (const std::string& call : trace) {
    if (call.rfind("line ", 0) == 0 || call.rfind("lineto ", 0) == 0) drawn.push_back(call);
  }
  return drawn;
}

TEST_F(DialogueTest, NormalRunDrawsTheMarkerAndTheTextAndEndsWithStatus0) {
  const Outcome run = run_shxtext("font\nAB\n0\n");
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.out, all_prompts);
  EXPECT_EQ(run.err, picture_saved_note(path("picture.png")));
  EXPECT_EQ(trace(), trace_of_ab_at_0());
  if (const auto saved = picture()) {
    EXPECT_EQ(compare_pictures(*saved, picture_of_ab_at_0()), "");
  }
}

// The lines and the marker of one run, for inputs that differ only in how
// the lines are ended, cut short or padded.
TEST_F(DialogueTest, InputLinesFollowTheTextModeRules) {
  const std::vector<std::string> ab_at_0 = {"lineto 48 8", "line 50 48 58 48", "line 58 48 58 44",
                                            "line 58 44 62 44"};
  const std::vector<std::string> ab_at_90 = {"lineto 89 49", "line 52 49 52 57", "line 52 57 56 57",
                                             "line 56 57 56 61"};
  const std::vector<std::string> a_at_0 = {"lineto 48 8", "line 50 48 58 48"};
  const std::vector<std::string> a_at_90 = {"lineto 89 49", "line 52 49 52 57"};
  const std::vector<std::string> marker_only = {"lineto 48 8"};
  struct Case {
    std::string input;
    std::vector<std::string> drawn;
    const char* rule;
  };
  const Case cases[] = {
      {"font\nAB\n90\n", ab_at_90, "plain lines"},
      {"font\r\nAB\r\n90\r\n", ab_at_90, "CRLF reads as LF"},
      {"font\nAB\n90", ab_at_90, "the input ends the angle line"},
      {"font\nAB", ab_at_0, "end of input at the angle prompt: angle 0"},
      {"font\n", marker_only, "end of input at the text prompt: empty text, angle 0"},
      {"font", marker_only, "end of input inside the name"},
      {"font\nA\x1a" "B\n90\n", a_at_0, "control-z in the text ends it and the input: angle 0"},
      {"font\nAB\x1a\n90\n", ab_at_0, "control-z at the end of the text"},
      {"font\nAB\n30\x1a" "5\n", {"lineto 69 13", "line 51 48 57 52", "line 57 52 59 48", "line 59 48 63 50"},
       "control-z in the angle: 30 degrees, not 305"},
      {"font\nA\0B\n90\n"s, a_at_90, "the text ends at its first NUL"},
      {"font\n\x80\xFF" "AB\xC3\xBC\n0\n", ab_at_0, "codes without a shape, 255 included, draw nothing"},
      {"font\nAB\n" + std::string(1u << 20, ' ') + "90\n", ab_at_90, "a megabyte of blanks before the angle"},
      {"font\nAB\n90 " + std::string(1u << 20, 'x') + "\n", ab_at_90, "a megabyte after the angle"},
      {"font\n" + std::string(1u << 20, 'x') + "AB\n90\n", ab_at_90,
       "a megabyte of codes without a shape before the text's end"},
  };
  for (const Case& c : cases) {
    const Outcome run = run_shxtext(c.input);
    EXPECT_EQ(run.exit_status, 0) << c.rule << ": " << describe(run);
    EXPECT_EQ(run.out, all_prompts) << c.rule;
    EXPECT_EQ(lines_drawn(trace()), c.drawn) << c.rule;
    std::filesystem::remove(path("trace.txt"));
  }
}

TEST_F(DialogueTest, EveryByteOfAMegabyteTextReachesTheRenderer) {
  // A megabyte of blocks of 15 'x' (no shape: nothing drawn, the pen stays)
  // and one 'a' (the pen moves 2 pixels right, up). The 65536 'a' move it
  // 131072 pixels, a multiple of 65536, so the 16-bit position wraps back
  // to x = 50 and A and B are drawn where they would be alone. A block lost
  // or doubled anywhere in the line would move them.
  std::string blocks;
  for (int i = 0; i < 65536; ++i) blocks += std::string(15, 'x') + "a";
  const Outcome run = run_shxtext("font\n" + blocks + "AB\n0\n");
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  const std::vector<std::string> expected = {"lineto 48 8", "line 50 48 58 48", "line 58 48 58 44",
                                             "line 58 44 62 44"};
  EXPECT_EQ(lines_drawn(trace()), expected);
}

TEST_F(DialogueTest, EndlessInputWithoutLineEndsEndsTheRun) {
  // /dev/zero: NUL bytes without end. The name line stops at the longest
  // line the reader keeps and the input ends there; the name, up to its
  // first NUL, is empty, so the font is ".SHX".
  const Outcome run = run_piped({"/bin/sh", "-c", "exec \"$0\" < /dev/zero", SHXTEXT_PROGRAM}, "", environment,
                                directory);
  EXPECT_EQ(run.exit_status, 1) << describe(run);
  EXPECT_EQ(run.out, std::string(name_prompt) + "FSIZE: file not found\n");
}

TEST_F(DialogueTest, KeyWaitOnAnOpenPipeReadsOneByte) {
  PipedChild child({SHXTEXT_PROGRAM}, environment, directory);
  child.write_input("font\nAB\n0\n");
  // Drawn and waiting: the picture is finished, closegraph not yet called.
  for (int tries = 0; tries < 2000 && trace().size() < 9; ++tries) ::usleep(5000);
  ASSERT_EQ(trace().size(), 9u) << "the drawing did not finish";
  ::usleep(200000);
  EXPECT_EQ(trace().size(), 9u) << "the key wait ended without a key";
  child.write_input("k");
  const Outcome run = child.wait();
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(trace(), trace_of_ab_at_0());
}

// Loader failures: the name prompt, one message, status 1, nothing else.
TEST_F(DialogueTest, FontThatCannotBeLoadedEndsAfterTheNamePromptWithStatus1) {
  write_file("empty.shx", "");
  std::filesystem::create_directory(path("folder.shx"));
  write_file("short.shx", font_74().substr(0, 20));
  // 16 MiB and one byte, the first size past the largest font that is read;
  // sparse, so it costs no disk.
  write_file("huge.shx", "");
  ASSERT_EQ(::truncate(path("huge.shx").c_str(), (16 << 20) + 1), 0);
  // Opening a FIFO for reading would wait for a writer: it must not be opened at all.
  ASSERT_EQ(::mkfifo(path("pipe.shx").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", path("device.shx"));
  struct Case {
    std::string name;
    std::string message;
    const char* what;
  };
  const Case cases[] = {
      {"missing", "FSIZE: file not found\n", "no such file"},
      {"", "FSIZE: file not found\n", "an empty name is .SHX"},
      {"empty", "FSIZE: file not found\n", "an empty file"},
      {"folder", "FSIZE: file not found\n", "a directory"},
      {"huge", "READ: can't read 16777217 bytes from file\n", "a file too large to be read whole"},
      {"pipe", "FSIZE: file not found\n", "a FIFO"},
      {"device", "FSIZE: file not found\n", "a link to a device"},
      {std::string(4000, 'n'), "FSIZE: file not found\n", "a name of 4000 characters"},
  };
  for (const Case& c : cases) {
    const Outcome run = run_shxtext(c.name + "\nAB\n0\n");
    EXPECT_EQ(run.exit_status, 1) << c.what << ": " << describe(run);
    EXPECT_EQ(run.out, std::string(name_prompt) + c.message) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_FALSE(file_exists("trace.txt")) << c.what << ": graphics must not be started";
  }

  // The FORMAT reason is the loader's own wording: one line after the prompt.
  const Outcome refused = run_shxtext("short\nAB\n0\n");
  EXPECT_EQ(refused.exit_status, 1) << describe(refused);
  EXPECT_EQ(refused.out.rfind(std::string(name_prompt) + "FORMAT: ", 0), 0u) << refused.out;
  EXPECT_EQ(refused.out.find('\n'), refused.out.size() - 1) << refused.out;
  EXPECT_FALSE(file_exists("trace.txt"));
}

TEST_F(DialogueTest, LinkToAFontIsFollowed) {
  std::filesystem::create_directory(path("fonts"));
  std::filesystem::create_symlink("../font.shx", path("fonts/linked.shx"));
  const Outcome run = run_shxtext("fonts/linked\nAB\n0\n");
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(trace(), trace_of_ab_at_0());
}

TEST_F(DialogueTest, FontThatCannotBeOpenedGivesTheOpenMessage) {
  // Root opens any file, except a sysfs attribute that has no read operation:
  // then a link to one stands in for a file without read permission.
  if (::geteuid() == 0) {
    const char* write_only = "/sys/bus/pci/rescan";
    struct stat info {};
    const int probe = ::open(write_only, O_RDONLY);
    if (probe >= 0) ::close(probe);
    if (::stat(write_only, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0 || probe >= 0) {
      GTEST_SKIP() << "running as root and " << write_only << " is not a write-only file here";
    }
    std::filesystem::create_symlink(write_only, path("locked.shx"));
  } else {
    write_file("locked.shx", font_74());
    ASSERT_EQ(::chmod(path("locked.shx").c_str(), 0), 0);
  }
  const Outcome run = run_shxtext("locked\nAB\n0\n");
  EXPECT_EQ(run.exit_status, 1) << describe(run);
  EXPECT_EQ(run.out, std::string(name_prompt) + "OPEN: can't open file\n");
  EXPECT_FALSE(file_exists("trace.txt"));
}

TEST_F(DialogueTest, WindowWithoutDisplayIsUninitialisedGraphicsWithStatus255) {
  const Outcome run = run_shxtext("font\nAB\n0\n", {{"SHXTEXT_SCREEN", "window"}});
  EXPECT_EQ(run.exit_status, 255) << describe(run);
  // Written straight to the descriptor, ahead of the prompts still buffered.
  EXPECT_EQ(run.out, std::string(bgi_message) + std::string(all_prompts));
  // The program's own line says why, last; libraries SDL probes for a
  // display may have complained before it (Wayland's client library does
  // when XDG_RUNTIME_DIR is unset, as outside a login session).
  const std::size_t last_line = run.err.rfind('\n', run.err.size() - 2) + 1;  // 0 when it is the only one
  EXPECT_EQ(run.err.substr(last_line).rfind("shxtext: cannot open a window", 0), 0u) << run.err;
  const std::vector<std::string> expected = {"registerbgidriver", "initgraph 9 2", "setcolor 4"};
  EXPECT_EQ(trace(), expected) << "the first drawing call ends the run";
  EXPECT_FALSE(file_exists("picture.png"));
}

TEST_F(DialogueTest, FloatingPointFaultEndsWithStatus3AndLosesBufferedOutput) {
  write_file("flat.shx", font_above_0());
  const Outcome run = run_shxtext("flat\nA\n0\n");
  EXPECT_EQ(run.exit_status, 3) << describe(run);
  EXPECT_EQ(run.out, "") << "the prompts were still in the buffer";
  EXPECT_EQ(run.err, "Floating point error: Divide by 0.\nAbnormal program termination\r\n");
  const std::vector<std::string> expected = {"registerbgidriver", "initgraph 9 2", "setcolor 4", "moveto 48 50"};
  EXPECT_EQ(trace(), expected) << "the trace is written through up to the fault";
  EXPECT_FALSE(file_exists("picture.png"));
}

TEST_F(DialogueTest, PictureOrTraceThatCannotBeWrittenEndsWithStatus2) {
  struct Case {
    Environment more;
    const char* what;
  };
  const Case cases[] = {
      {{{"SHXTEXT_IMAGE", path("missing/picture.png")}}, "picture in a missing directory"},
      {{{"SHXTEXT_TRACE", path("missing/trace.txt")}}, "trace in a missing directory"},
      {{{"SHXTEXT_IMAGE", directory}}, "picture path that is a directory"},
  };
  for (const Case& c : cases) {
    const Outcome run = run_shxtext("font\nAB\n0\n", c.more);
    EXPECT_EQ(run.exit_status, 2) << c.what << ": " << describe(run);
    EXPECT_EQ(run.out, all_prompts) << c.what;
    EXPECT_EQ(run.err.find("shxtext: "), 0u) << c.what << ": " << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.what << ": one line, not " << run.err;
    EXPECT_EQ(run.err.find("saved"), std::string::npos) << c.what << ": a failed save is no success";
  }
}

// Text typed on a UTF-8 console reaches the font as code page 850.
class CodePageTest : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("cp.shx", font_cp850_letters());
  }
};

TEST_F(CodePageTest, TextTypedInUtf8ReachesTheFontAsCodePage850) {
  const std::vector<std::string> u_umlaut_and_sharp_s = {"lineto 48 8", "line 50 50 58 50", "line 58 50 58 56"};
  const std::vector<std::string> nothing_but_the_marker = {"lineto 48 8"};
  struct Case {
    Environment locale;
    std::string text;
    std::vector<std::string> drawn;
    const char* what;
  };
  const Case cases[] = {
      {{{"LC_ALL", "C.UTF-8"}}, "Gr\xC3\xBC\xC3\x9F" "e", u_umlaut_and_sharp_s, "UTF-8 locale: ü and ß become 0x81, 0xE1"},
      {{{"LANG", "C.UTF-8"}}, "Gr\xC3\xBC\xC3\x9F" "e", u_umlaut_and_sharp_s, "the locale taken from LANG"},
      {{{"LC_ALL", "C"}}, "Gr\xC3\xBC\xC3\x9F" "e", nothing_but_the_marker, "C locale: the UTF-8 bytes pass unconverted"},
      {{}, "Gr\xC3\xBC\xC3\x9F" "e", nothing_but_the_marker, "no locale set: unconverted"},
      {{{"LC_ALL", "C.UTF-8"}}, "Gr\x81\xE1" "e", u_umlaut_and_sharp_s, "code page 850 bytes piped in pass as they are"},
      {{{"LC_ALL", "C.UTF-8"}}, "\xE2\x82\xAC", nothing_but_the_marker, "a character code page 850 lacks: '?', no shape"},
  };
  for (const Case& c : cases) {
    const Outcome run = run_shxtext("cp\n" + c.text + "\n0\n", c.locale);
    EXPECT_EQ(run.exit_status, 0) << c.what << ": " << describe(run);
    EXPECT_EQ(run.out, all_prompts) << c.what;
    EXPECT_EQ(lines_drawn(trace()), c.drawn) << c.what;
    std::filesystem::remove(path("trace.txt"));
  }
}

TEST_F(CodePageTest, FontNameAndAngleAreUsedAsTyped) {
  // The file name's bytes are UTF-8 on disk; converted, "grüße" would not be found.
  write_file("gr\xC3\xBC\xC3\x9F" "e.shx", font_74());
  const Outcome run = run_shxtext("gr\xC3\xBC\xC3\x9F" "e\nAB\n90\xC2\xB0\n", {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(run.out, all_prompts);
  // The degree sign after the 90 plays no part.
  const std::vector<std::string> ab_at_90 = {"lineto 89 49", "line 52 49 52 57", "line 52 57 56 57",
                                             "line 56 57 56 61"};
  EXPECT_EQ(lines_drawn(trace()), ab_at_90);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// An installed program finds the installed fonts beside it, under whatever
// prefix it was installed to: PREFIX/bin/shxtext reads PREFIX/share/shxtext/fonts.
TEST_F(ShxtextRun, AnInstalledProgramFindsTheFontsInstalledBesideIt) {
  if (SHXTEXT_EMULATED) GTEST_SKIP() << "under emulation the program is a script that starts the real one";
  namespace fs = std::filesystem;
  const fs::path prefix = path("prefix");
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/shxtext/fonts");
  fs::copy_file(SHXTEXT_PROGRAM, prefix / "bin/shxtext");
  write_file("prefix/share/shxtext/fonts/installed.shx", font_74());

  const Outcome run = run_piped({(prefix / "bin/shxtext").string()}, "installed\nAB\n0\n", environment, directory);
  EXPECT_EQ(run.exit_status, 0) << describe(run);
  EXPECT_EQ(trace(), trace_of_ab_at_0());
}

}  // namespace
}  // namespace e2e
