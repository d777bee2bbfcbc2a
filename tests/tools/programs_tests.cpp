// The built shxc, shxdump and shxconv programs on pipes: a font compiled from
// standard input to standard output and dumped back, and converted; help on
// standard output, and the bound on inputs that never end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/app/child_process.h"
#include "tests/support/temporary_directory.h"

namespace {

// Runs the built command line tools as child processes and judges them by exit status, standard
// output and standard error. The helper writes the input, closes the pipe so that a program
// reading it sees the end, and only then waits for the outcome. The tests chain such runs, feeding
// the output of one program to the next, either through memory or through files in a temporary
// directory. Where the kind of standard output matters, a small shell command redirects it before
// the program takes the shell's place.
e2e::Outcome run(const std::vector<std::string>& argv, const std::string& input = "") {
  e2e::PipedChild child(argv, {}, ".");
  child.write_input(input);
  child.close_input();
  return child.wait();
}

// The byte counts in both shape headers are 0 although the shapes have bytes; the compiler must
// accept that and work out the real ones, 5 for 0C4 (7, 0, 041, 6, 0). The lone 6 stands on the
// sixth line, which is where the expected warning points.
const std::string source = "*UNIFONT,6,pipe\n21,7,0,0,0,0\n*041,0,\n2,014,0\n*0C4,0,\n7,(0,041),6,0\n";

TEST(ToolPrograms, CompileFromAPipeAndDumpBackThroughAnother) {
  const e2e::Outcome compiled = run({SHXC_PROGRAM, "-"}, source);
  ASSERT_EQ(compiled.exit_status, 0) << e2e::describe(compiled) << compiled.err;
  EXPECT_EQ(compiled.err, "<stdin>:6: warning: restore (code 6) without a save\n");
  // rfind with position 0 can match only at the start, so this tests a prefix without searching
  // the binary rest.
  ASSERT_EQ(compiled.out.rfind("AutoCAD-86 unifont 1.0\r\n\x1a", 0), 0u);

  const e2e::Outcome dumped = run({SHXDUMP_PROGRAM, "-"}, compiled.out);
  ASSERT_EQ(dumped.exit_status, 0) << e2e::describe(dumped) << dumped.err;
  EXPECT_NE(dumped.out.find("*UNIFONT,6,pipe\n21,7,0,0,0,0\n"), std::string::npos) << dumped.out;
  // The dump carries the corrected count 5 and writes the two-byte subshape number as a pair in
  // parentheses.
  EXPECT_NE(dumped.out.find("; U+00C4 Ä\n*000C4,5,\n7,(000,041),6,0\n"), std::string::npos) << dumped.out;

  const e2e::Outcome again = run({SHXC_PROGRAM, "-", "-o", "-"}, dumped.out);
  ASSERT_EQ(again.exit_status, 0) << e2e::describe(again) << again.err;
  // The dump differs from the first source in its counts and comments, yet must give the same
  // bytes.
  EXPECT_EQ(again.out, compiled.out);
}

TEST(ToolPrograms, HelpOnStandardOutputAndEndlessInputsRefused) {
  for (const char* program : {SHXC_PROGRAM, SHXDUMP_PROGRAM, SHXCONV_PROGRAM}) {
    const e2e::Outcome help = run({program, "--help"});
    EXPECT_EQ(help.exit_status, 0) << program;
    EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << program << ": " << help.out;
    EXPECT_EQ(help.err, "") << program;
  }
  // /dev/zero has no end, so only the size limit lets the program finish; without it this run
  // would hang or exhaust memory.
  const e2e::Outcome compiled = run({SHXC_PROGRAM, "/dev/zero", "-o", "-"});
  EXPECT_EQ(compiled.exit_status, 1) << e2e::describe(compiled);
  EXPECT_EQ(compiled.err, "shxc: /dev/zero: larger than 128 MiB, the largest source the tools read\n");
  const e2e::Outcome dumped = run({SHXDUMP_PROGRAM, "/dev/zero"});
  EXPECT_EQ(dumped.exit_status, 1) << e2e::describe(dumped);
  EXPECT_EQ(dumped.err, "shxdump: /dev/zero: larger than 16 MiB, the largest font the tools read\n");
  // A refusal must leave standard output empty, so that a pipe behind the program receives no
  // partial result.
  for (const e2e::Outcome& outcome : {compiled, dumped}) EXPECT_EQ(outcome.out, "");
}

// The three programs print one version, the project's.
TEST(ToolPrograms, AllThreeProgramsPrintTheProjectsVersion) {
  const std::pair<const char*, std::string> programs[] = {
      {SHXTEXT_PROGRAM, "shxtext " SHXTEXT_VERSION "\n"},
      {SHXC_PROGRAM, "shxc (shxtext) " SHXTEXT_VERSION "\n"},
      {SHXDUMP_PROGRAM, "shxdump (shxtext) " SHXTEXT_VERSION "\n"},
  };
  for (const auto& [program, expected] : programs) {
    const e2e::Outcome version = run({program, "--version"});
    EXPECT_EQ(version.exit_status, 0) << program;
    EXPECT_EQ(version.out, expected) << program;
  }
}

// Help and version that cannot be written are a failure, as any output is;
// and -o naming standard output appends to the log it appends to.
TEST(ToolPrograms, HelpToAFullDeviceFailsAndStandardOutputByNameAppends) {
  for (const char* program : {SHXC_PROGRAM, SHXDUMP_PROGRAM, SHXCONV_PROGRAM}) {
    for (const char* option : {"--help", "--version"}) {
      // The word "sh" fills $0, so "$@" is exactly the program and its option. Writes to /dev/full
      // fail with the error for a full disk, and exec makes the exit status the program's own.
      const e2e::Outcome full = run({"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh", program, option});
      EXPECT_EQ(full.exit_status, 1) << program << " " << option << ": " << e2e::describe(full);
      EXPECT_NE(full.err.find("standard output: No space left on device"), std::string::npos) << full.err;
    }
  }
  const std::string log = ::testing::TempDir() + "shxc-appended-log.txt";
  // The temporary stream is destroyed at the end of the statement, so the line is in the file
  // before the child opens it.
  std::ofstream(log, std::ios::binary) << "first line\n";
  // Here the log path is passed as $0 and opened by >>. Opening /dev/stdout by name can reopen the
  // file behind it, and truncating or writing from offset 0 would lose the first line.
  const e2e::Outcome appended =
      run({"/bin/sh", "-c", "exec \"$@\" >> \"$0\"", log, SHXC_PROGRAM, "-", "-o", "/dev/stdout"}, source);
  EXPECT_EQ(appended.exit_status, 0) << e2e::describe(appended) << appended.err;
  std::ifstream in(log, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written.rfind("first line\nAutoCAD-86 unifont 1.0\r\n\x1a", 0), 0u) << written.substr(0, 40);
  std::remove(log.c_str());
}

TEST(ToolPrograms, ACompiledFontConvertedToLff) {
  const test_support::TemporaryDirectory directory{"shxconv"};
  const std::string font = (directory.path() / "pipe.shx").string();
  const std::string lff = (directory.path() / "pipe.lff").string();
  // Both counts are right this time: 044,2,040,0 is 4 bytes, a stroke 4 up and a pen-up move 4 to
  // the right, and 7,(0,041),0 is 4 as well.
  const std::string strokes = "*UNIFONT,6,pipe\n21,7,0,0,0,0\n*041,4,\n044,2,040,0\n*0C4,4,\n7,(0,041),0\n";
  const e2e::Outcome compiled = run({SHXC_PROGRAM, "-", "-o", font}, strokes);
  ASSERT_EQ(compiled.exit_status, 0) << e2e::describe(compiled) << compiled.err;
  const e2e::Outcome converted = run({SHXCONV_PROGRAM, font, "-o", lff});
  ASSERT_EQ(converted.exit_status, 0) << e2e::describe(converted) << converted.err;
  EXPECT_EQ(converted.out, "");
  std::ifstream in(lff);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("# Name:              pipe\n"), std::string::npos) << text;
  // A line of 4 units up at 9 units to the height 21, then Ä: the same A as a subshape.
  EXPECT_NE(text.find("\n[0041] A\n0,0;0,1.71429\n\n[00c4] \xC3\x84\n0,0;0,1.71429\n"), std::string::npos) << text;
  // The move of 4 units scales like the stroke: 4 * 9 / 21 = 1.71429.
  EXPECT_NE(text.find("# LetterSpacing:     1.71429\n"), std::string::npos) << "A advances 4 units: " << text;

  // An output name ending in .txt is a usage error, told apart from a failed run by status 2
  // instead of 1.
  const e2e::Outcome refused = run({SHXCONV_PROGRAM, font, "-o", (directory.path() / "pipe.txt").string()});
  EXPECT_EQ(refused.exit_status, 2) << e2e::describe(refused);
  // The first newline must be the last character, so a second line of text would fail.
  EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line: " << refused.err;
}

}  // namespace
