// End-to-end runs about where the pictures go: a standard output that
// appends to a log, an output that would replace a font of the run, a sheet's
// page files, and a folder named as a sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "shxtext_run.h"
#include "test_fonts.h"
#include "tests/support/shx_builder.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string as_text(const shx_test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A unifont of `count` characters from 0x100 on, each one stroke.
std::string unifont_of(unsigned count) {
  std::vector<shx_test::Shape> shapes;
  for (unsigned code = 0x100; code < 0x100 + count; ++code) shapes.push_back({code, shx_test::definition("", {0x14, 0})});
  return as_text(shx_test::build_unifont(shx_test::definition("many", {10, 2, 0, 0, 0, 0}), shapes));
}

std::size_t cells_in(const std::string& svg) {
  std::size_t count = 0;
  for (std::size_t at = svg.find("id=\"cell-"); at != std::string::npos; at = svg.find("id=\"cell-", at + 1)) ++count;
  return count;
}

class OutputFileRun : public ShxtextRun {
 protected:
  void SetUp() override {
    ShxtextRun::SetUp();
    write_file("font.shx", font_74());
  }

  // Runs shxtext through a shell, which opens what `redirection` says (as
  // ">> log.txt") for the program.
  Outcome run_redirected(const std::string& redirection, const std::vector<std::string>& arguments,
                         const Environment& more = {}) const {
    Environment run_environment = environment;
    for (const auto& [name, value] : more) run_environment[name] = value;
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" " + redirection, "sh", SHXTEXT_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_piped(argv, "", run_environment, directory, std::chrono::seconds(60));
  }

  Outcome run_with(const std::vector<std::string>& arguments) const { return run_redirected("", arguments); }

  std::string read_file(std::string_view name) const {
    std::ifstream file(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  std::vector<std::string> entries(std::string_view folder = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path(folder))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A name of the program's own standard output or error stands for the
// descriptor as the shell opened it: appending to a log, the picture goes
// after the log's lines.
TEST_F(OutputFileRun, NamesOfStandardOutputAndErrorAppendToTheLogTheyAppendTo) {
  struct Case {
    const char* name;
    std::string redirection;
    std::vector<std::string> arguments;
    Environment more;
    std::string picture_start;
  };
  const Case cases[] = {
      {"-o /dev/stdout", ">> log.txt", {"--format", "svg", "-o", "/dev/stdout", "font", "AB"}, {}, "<?xml"},
      {"-o /dev/fd/1", ">> log.txt", {"--format", "svg", "-o", "/dev/fd/1", "font", "AB"}, {}, "<?xml"},
      {"-o /proc/self/fd/1", ">> log.txt", {"--as-screen", "--format", "png", "-o", "/proc/self/fd/1", "font", "AB"}, {},
       "\x89PNG"},
      {"SHXTEXT_IMAGE=/dev/stderr", "2>> log.txt", {"font", "AB"}, {{"SHXTEXT_IMAGE", "/dev/stderr"}}, "\x89PNG"},
  };
  for (const Case& row : cases) {
    write_file("log.txt", "first line\n");
    const Outcome run = run_redirected(row.redirection, row.arguments, row.more);
    EXPECT_EQ(run.exit_status, 0) << row.name << ": " << describe(run) << run.err;
    const std::string log = read_file("log.txt");
    EXPECT_EQ(log.rfind("first line\n" + row.picture_start, 0), 0u) << row.name << ": " << log.substr(0, 40);
    EXPECT_GT(log.size(), 200u) << row.name << ": the whole picture";
  }
}

// As shxc refuses to replace its source, a picture may not replace a font
// the run reads, under any of its names.
TEST_F(OutputFileRun, AnOutputThatIsAFontOfTheRunIsRefused) {
  write_file("big.shx", as_text(shx_test::build_bigfont({{0x81, 0x9F}}, shx_test::definition("b", {30, 0, 2, 0}),
                                                        {{0x8140, shx_test::definition("", {0x14, 0})}}, 3)));
  fs::create_symlink("font.shx", path("link.png"));
  fs::create_hard_link(path("font.shx"), path("hard.svg"));
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* output;
    const char* font;  // the file that must stay as it was
  };
  const Case cases[] = {
      {"the font itself", {"--format", "png", "-o", "font.shx", "font", "AB"}, "font.shx", "font.shx"},
      {"a link to the font", {"-o", "link.png", "font", "AB"}, "link.png", "font.shx"},
      {"a hard link to the font", {"-o", "hard.svg", "font", "AB"}, "hard.svg", "font.shx"},
      {"a pair's bigfont", {"--format", "svg", "-o", "big.shx", "font,big", "AB"}, "big.shx", "big.shx"},
      {"a sheet over its font", {"--table", "--format", "svg", "-o", "font.shx", "font"}, "font.shx", "font.shx"},
  };
  const std::string font_bytes = read_file("font.shx");
  const std::string bigfont_bytes = read_file("big.shx");
  for (const Case& row : cases) {
    const Outcome run = run_with(row.arguments);
    EXPECT_EQ(run.exit_status, 2) << row.name << ": " << describe(run);
    EXPECT_EQ(run.err, "shxtext: cannot write the picture to " + std::string(row.output) + ": it is the font " +
                           row.font + " this run reads\n")
        << row.name;
    EXPECT_EQ(read_file("font.shx"), font_bytes) << row.name;
    EXPECT_EQ(read_file("big.shx"), bigfont_bytes) << row.name;
  }
}

// Page files have three-digit numbers whatever the page count, so a second
// run over another count writes the names of the first.
TEST_F(OutputFileRun, SheetPagesAreNamedAlikeWhateverTheirCount) {
  write_file("two.shx", unifont_of(300));
  write_file("eleven.shx", unifont_of(2600));
  fs::create_directory(path("pages"));
  const Outcome two = run_with({"--table", "two", "-o", "pages/sheet.svg"});
  ASSERT_EQ(two.exit_status, 0) << describe(two) << two.err;
  EXPECT_EQ(entries("pages"), (std::vector<std::string>{"sheet-001.svg", "sheet-002.svg"}));
  const Outcome eleven = run_with({"--table", "eleven", "-o", "pages/sheet.svg"});
  ASSERT_EQ(eleven.exit_status, 0) << describe(eleven) << eleven.err;
  std::vector<std::string> expected;
  for (const char* number : {"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011"}) {
    expected.push_back(std::string("sheet-") + number + ".svg");
  }
  EXPECT_EQ(entries("pages"), expected) << "the first run's pages are replaced, none left beside";
  EXPECT_EQ(cells_in(read_file("pages/sheet-002.svg")), 256u) << "page 2 is the second run's, full";
  EXPECT_EQ(cells_in(read_file("pages/sheet-011.svg")), 2600u - 10 * 256);
}

TEST_F(OutputFileRun, AFolderIsNoSheetsOutput) {
  write_file("two.shx", unifont_of(300));
  fs::create_directory(path("folder"));
  for (const std::string output : {"folder", "folder/", "new-folder/"}) {
    const Outcome run = run_with({"--table", "--format", "svg", "two", "-o", output});
    EXPECT_EQ(run.exit_status, 2) << output << ": " << describe(run);
    EXPECT_EQ(run.err, "shxtext: cannot write the sheet to " + output + ": it is a folder; name a file\n");
  }
  EXPECT_EQ(entries("folder"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(path("new-folder")));
}

}  // namespace
}  // namespace e2e
