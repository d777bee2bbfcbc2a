// The command lines of shxc and shxdump: files, standard input and output,
// options, messages and exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/shx_builder.h"
#include "tests/support/temporary_directory.h"
#include "tools/tools.h"

namespace {

namespace fs = std::filesystem;

// Runs both tools inside the test process through their entry functions, with string streams in
// place of the standard ones. Each test has a fixture and so a directory of its own, whose listing
// shows whatever a tool left there.
class CommandTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (directory_.path() / name).string(); }

  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a tool opens it.
  void write(const std::string& name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }

  std::vector<std::string> files() const { return directory_.entries(); }

  // Gives an empty string for a file that cannot be opened.
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  int shxc(const std::vector<std::string>& arguments, const std::string& input = "") {
    return run(tools::run_shxc, arguments, input);
  }
  int shxdump(const std::vector<std::string>& arguments, const std::string& input = "") {
    return run(tools::run_shxdump, arguments, input);
  }

  test_support::TemporaryDirectory directory_{"shxtools"};
  std::ostringstream out_;
  std::ostringstream err_;

 private:
  // Takes either entry function; both are called with arguments, input, output and errors, and
  // return the exit status.
  template <typename Tool>
  int run(Tool tool, const std::vector<std::string>& arguments, const std::string& input) {
    // Emptied before each run, so the streams hold the text of the latest run alone. A test that
    // needs earlier output must copy it first.
    out_.str("");
    err_.str("");
    std::istringstream in(input);
    return tool(arguments, in, out_, err_);
  }
};

// Compiles without errors or warnings: shapes 0 and 65, each with a header that gives the four
// bytes following it.
const std::string good_source = "*0,4,demo\n21,7,0,0\n*65,4,\n2,1,040,0\n";

// The expected font comes from the compiler the tools library offers. Comparing with it shows that
// the command delivers those bytes unchanged, not that the bytes themselves are right. Errors in
// the result are not looked at, so pass only source that compiles.
std::string compiled(const std::string& source) {
  const tools::CompileResult result = tools::compile_shape_source(source);
  return std::string(result.font.begin(), result.font.end());
}

TEST_F(CommandTest, ShxcWritesTheFontBesideTheSourceOrWhereToldAndNothingElse) {
  write("demo.shp", good_source);
  // An ASSERT, because the outputs further down are compared with this run's demo.shx.
  ASSERT_EQ(shxc({path("demo.shp")}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(read("demo.shx"), compiled(good_source));

  // The spellings of the output option: a separate value, a value joined to -o and given after the
  // source, the long form with `--` ending the options, and the long form with `=`.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"-o", path("a.font"), path("demo.shp")},
                                             {path("demo.shp"), "-o" + path("b.font")},
                                             {"--output", path("c.font"), "--", path("demo.shp")},
                                             {"--output=" + path("d.font"), path("demo.shp")}}) {
    EXPECT_EQ(shxc(arguments), 0) << arguments[0] << ": " << err_.str();
  }
  for (const char* name : {"a.font", "b.font", "c.font", "d.font"}) EXPECT_EQ(read(name), read("demo.shx")) << name;
  // No temporary file is left behind.
  EXPECT_EQ(directory_.entries(),
            (std::vector<std::string>{"a.font", "b.font", "c.font", "d.font", "demo.shp", "demo.shx"}));
}

TEST_F(CommandTest, ShxcReadsStandardInputAndWritesStandardOutput) {
  ASSERT_EQ(shxc({"-"}, good_source), 0) << err_.str();
  EXPECT_EQ(out_.str(), compiled(good_source));
  ASSERT_EQ(shxc({"-", "-o", path("in.shx")}, good_source), 0) << err_.str();
  EXPECT_EQ(read("in.shx"), compiled(good_source));
  write("demo.shp", good_source);
  ASSERT_EQ(shxc({path("demo.shp"), "-o", "-"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), compiled(good_source));
  // The run that sent the font to standard output must not have written demo.shx beside the source
  // as well.
  EXPECT_EQ(directory_.entries(), (std::vector<std::string>{"demo.shp", "in.shx"}));

  // A source that fails must put nothing on standard output, not even the part before the error.
  // The bad number is on the fourth line of the input, which goes by the name <stdin>.
  EXPECT_EQ(shxc({"-", "-o", "-"}, "*0,4,x\n21,7,0,0\n*65,2,\n1A,0\n"), 1);
  EXPECT_EQ(err_.str(), "<stdin>:4: '1A' is not a number\n");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(CommandTest, ShxcReportsErrorsAndWarningsAsFileAndLine) {
  write("bad.shp", "*0,4,demo\n21,7,0,0\n*65,3,\n2,1,040,0\n*66,2,\n6,0\n");
  EXPECT_EQ(shxc({path("bad.shp")}), 1);
  EXPECT_EQ(err_.str(), path("bad.shp") + ":3: header gives 3 bytes, the shape has 4\n" + path("bad.shp") +
                            ":6: warning: restore (code 6) without a save\n");
  EXPECT_EQ(directory_.entries(), std::vector<std::string>{"bad.shp"});

  write("odd.shp", "*0,4,demo\n21,7,0,0\n*66,2,\n6,0\n");
  EXPECT_EQ(shxc({path("odd.shp")}), 0);
  EXPECT_EQ(err_.str(), path("odd.shp") + ":4: warning: restore (code 6) without a save\n");
  EXPECT_EQ(read("odd.shx"), compiled("*0,4,demo\n21,7,0,0\n*66,2,\n6,0\n"));
}

TEST_F(CommandTest, BothToolsAnswerHelpVersionAndWrongUsage) {
  struct Case {
    bool dump;
    std::vector<std::string> arguments;
    int status;
    std::string out_start;
    std::string err_start;
  };
  // Status 2 is for a wrong command line, as against 1 for an input or output that fails. The test
  // makes none of the files named here, so a usage error has to be reported ahead of any trouble
  // with a file. Among the refused codes are a range that runs backwards and 65536, one more than
  // 16 bits hold.
  const Case cases[] = {
      {false, {"--help"}, 0, "usage: shxc [-o OUT.shx] SOURCE\n", ""},
      {false, {"--version"}, 0, "shxc (shxtext) " SHXTEXT_VERSION "\n", ""},
      {false, {}, 2, "", "shxc: no SOURCE given; see shxc --help\n"},
      {false, {"a.shp", "b.shp"}, 2, "", "shxc: more than one SOURCE given; see shxc --help\n"},
      {false, {"a.shp", "-o"}, 2, "", "shxc: option '-o' needs a value; see shxc --help\n"},
      {false, {"-x", "a.shp"}, 2, "", "shxc: unknown option '-x'; see shxc --help\n"},
      {false, {"-o", "a", "-o", "b", "a.shp"}, 2, "", "shxc: more than one output given; see shxc --help\n"},
      {true, {"--help"}, 0, "usage: shxdump [--code C|C1-C2] FONT\n", ""},
      {true, {"--version"}, 0, "shxdump (shxtext) " SHXTEXT_VERSION "\n", ""},
      {true, {}, 2, "", "shxdump: no FONT given; see shxdump --help\n"},
      {true, {"--code", "66-65", "a.shx"}, 2, "", "shxdump: code '66-65' is not C or C1-C2"},
      {true, {"--code=x", "a.shx"}, 2, "", "shxdump: code 'x' is not C or C1-C2"},
      {true, {"-c", "65536", "a.shx"}, 2, "", "shxdump: code '65536' is not C or C1-C2"},
      {true, {"--font", "a.shx"}, 2, "", "shxdump: unknown option '--font'; see shxdump --help\n"},
  };
  for (const Case& c : cases) {
    const int status = c.dump ? shxdump(c.arguments) : shxc(c.arguments);
    const std::string what = (c.dump ? "shxdump" : "shxc") + std::string(c.arguments.empty() ? "" : " " + c.arguments[0]);
    EXPECT_EQ(status, c.status) << what;
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // exactly when the text begins as expected. That lets the table give just the start of the
    // help and of the longer messages.
    EXPECT_EQ(out_.str().rfind(c.out_start, 0), 0u) << what << ": " << out_.str();
    EXPECT_EQ(err_.str().rfind(c.err_start, 0), 0u) << what << ": " << err_.str();
    // Every text begins with the empty string, so a stream that must stay silent needs a check of
    // its own.
    if (c.out_start.empty()) {
      EXPECT_EQ(out_.str(), "") << what;
    }
    if (c.err_start.empty()) {
      EXPECT_EQ(err_.str(), "") << what;
    }
  }
}

TEST_F(CommandTest, UnreadableInputsGiveTheSystemsReasonOrTheBound) {
  // Ends in .shp like a real source, so the name gives no reason to refuse it.
  std::filesystem::create_directory(path("folder.shp"));
  struct Case {
    std::string input;
    std::string reason;
  };
  const Case cases[] = {
      {path("missing.shp"), "No such file or directory"},
      {path("folder.shp"), "Is a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shxc({c.input, "-o", path("out.shx")}), 1) << c.input;
    EXPECT_EQ(err_.str(), "shxc: " + c.input + ": " + c.reason + "\n");
    EXPECT_EQ(shxdump({c.input}), 1) << c.input;
    EXPECT_EQ(err_.str(), "shxdump: " + c.input + ": " + c.reason + "\n");
    EXPECT_EQ(out_.str(), "");
  }
  // A font as large as the loader takes, a source as large as its dump can be.
  EXPECT_EQ(shxc({"/dev/zero", "-o", path("out.shx")}), 1);
  EXPECT_EQ(err_.str(), "shxc: /dev/zero: larger than 128 MiB, the largest source the tools read\n");
  // /dev/zero has no end, and its file size does not tell, so the bound must be applied while
  // reading.
  EXPECT_EQ(shxdump({"/dev/zero"}), 1);
  EXPECT_EQ(err_.str(), "shxdump: /dev/zero: larger than 16 MiB, the largest font the tools read\n");
  // One byte over the bound, 16 * 1048576 + 1 = 16777217, the smallest input that must be refused.
  EXPECT_EQ(shxdump({"-"}, std::string((16 << 20) + 1, 'A')), 1);
  EXPECT_EQ(err_.str(), "shxdump: <stdin>: larger than 16 MiB, the largest font the tools read\n");
  // None of the failed runs of shxc may have left an out.shx.
  EXPECT_EQ(directory_.entries(), std::vector<std::string>{"folder.shp"});
}

TEST_F(CommandTest, ShxcRefusesToReplaceItsSourceOrWriteIntoNothing) {
  write("font.shx", good_source);  // the default output would be the source itself
  EXPECT_EQ(shxc({path("font.shx")}), 1);
  EXPECT_EQ(err_.str(), "shxc: " + path("font.shx") + ": the output would replace the source\n");

  write("demo.shp", good_source);
  EXPECT_EQ(shxc({path("demo.shp"), "-o", path("no/such/dir/demo.shx")}), 1);
  // Only the start is compared; the reason that follows the path is left open.
  EXPECT_EQ(err_.str().rfind("shxc: " + path("no/such/dir/demo.shx") + ": ", 0), 0u) << err_.str();
}

// The output is compared with the source as files, not as names: every
// spelling of the source, a link to it and a second hard link are refused,
// and the source stays as it was.
TEST_F(CommandTest, ShxcRefusesEveryNameOfTheSourceAsItsOutput) {
  write("a.shp", good_source);
  // Has to exist, or "sub/../a.shp" would not resolve to the source.
  fs::create_directory(directory_.path() / "sub");
  // A hard link is a second name for the same file, with nothing in its path that leads to a.shp.
  // The symbolic link's target is relative to the directory the link is in.
  fs::create_hard_link(path("a.shp"), path("hard.shp"));
  fs::create_symlink("a.shp", path("soft.shp"));
  const std::string outputs[] = {
      "a.shp", "./a.shp", path("a.shp"), path("sub/../a.shp"), directory_.path().string() + "//./a.shp",
      path("hard.shp"), path("soft.shp"),
  };
  // The working directory belongs to the whole process, so it is put back below for the tests that
  // follow. The checks in between are EXPECTs, which do not leave the test early and skip that
  // step.
  const fs::path previous = fs::current_path();
  fs::current_path(directory_.path());  // so that "./a.shp" names the source
  for (const std::string& output : outputs) {
    EXPECT_EQ(shxc({"a.shp", "-o", output}), 1) << output;
    EXPECT_EQ(err_.str(), "shxc: " + output + ": the output would replace the source\n");
    // Read after each attempt, since merely opening the output for writing could already have
    // emptied the source.
    EXPECT_EQ(read("a.shp"), good_source) << output;
  }
  fs::current_path(previous);
  EXPECT_EQ(files(), (std::vector<std::string>{"a.shp", "hard.shp", "soft.shp", "sub"}));
}

// A device named as the output is written to, never replaced by a file (as
// root a rename would replace it). Nodes of the kinds of /dev/null and
// /dev/full are made here, so nothing happens to the system's own.
TEST_F(CommandTest, ShxcWritesIntoADeviceAndReportsAFullOne) {
  struct Case {
    const char* name;
    unsigned minor;  // of the memory devices, major 1
    int status;
    std::string error;  // after "shxc: PATH"
  };
  const Case cases[] = {
      {"null", 3, 0, ""},
      {"full", 7, 1, ": No space left on device\n"},
  };
  write("demo.shp", good_source);
  for (const Case& row : cases) {
    // Making a device node takes privileges that an ordinary user lacks; the test is then skipped,
    // not failed.
    if (::mknod(path(row.name).c_str(), S_IFCHR | 0666, makedev(1, row.minor)) != 0) {
      GTEST_SKIP() << "cannot make a device node here";
    }
    EXPECT_EQ(shxc({path("demo.shp"), "-o", path(row.name)}), row.status) << row.name;
    EXPECT_EQ(err_.str(), row.error.empty() ? "" : "shxc: " + path(row.name) + row.error) << row.name;
    // symlink_status looks at the name itself, so a regular file moved over the node would show
    // here.
    EXPECT_EQ(fs::symlink_status(path(row.name)).type(), fs::file_type::character) << row.name << ": replaced";
    EXPECT_EQ(files(), (std::vector<std::string>{"demo.shp", row.name})) << row.name << ": something left behind";
    // Removed so that the next row's listing again holds just the source and its own node.
    fs::remove(path(row.name));
  }
}

TEST_F(CommandTest, ShxdumpPrintsTheSourceAndReportsProblemsWithStatus1) {
  // Shape 66 restores without a save, which earns a warning but leaves the status at 0.
  write("demo.shx", compiled(good_source + "*66,2,\n6,0\n"));
  EXPECT_EQ(shxdump({path("demo.shx")}), 0);
  EXPECT_EQ(err_.str(), path("demo.shx") + ": warning: shape 66: restore (code 6) without a save\n");
  EXPECT_NE(out_.str().find("; A\n*65,4,\n2,1,040,0\n"), std::string::npos) << out_.str();
  // Copied because the next run empties out_. The same font through standard input must give the
  // same dump; only the name in the warning changes.
  const std::string whole = out_.str();

  EXPECT_EQ(shxdump({"-"}, read("demo.shx")), 0);
  EXPECT_EQ(out_.str(), whole);
  EXPECT_EQ(err_.str(), "<stdin>: warning: shape 66: restore (code 6) without a save\n");

  // 0x41 is 65, so this asks for shape 65 in hexadecimal, and shape 66 must be absent.
  EXPECT_EQ(shxdump({"--code", "0x41", path("demo.shx")}), 0);
  EXPECT_NE(out_.str().find("*65,4,"), std::string::npos) << out_.str();
  EXPECT_EQ(out_.str().find("*66,"), std::string::npos) << out_.str();
  // The range may reach past the last shape: of 66 to 70 the font has only 66.
  EXPECT_EQ(shxdump({"-c", "66-70", path("demo.shx")}), 0);
  EXPECT_EQ(out_.str().find("*65,"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("*66,2,"), std::string::npos) << out_.str();

  std::string font = read("demo.shx");
  // The low byte of the shape count, which follows the 24 bytes of identification and the lowest
  // and highest numbers. Nine index entries would need 30 + 4 * 9 = 66 bytes, more than this file
  // has.
  font[28] = 9;  // nine shapes claimed
  write("broken.shx", font);
  EXPECT_EQ(shxdump({path("broken.shx")}), 1);
  EXPECT_EQ(err_.str(), path("broken.shx") + ": index of 9 entries runs past the end of the file\n");

  write("demo.shp", good_source);
  EXPECT_EQ(shxdump({path("demo.shp")}), 1);
  EXPECT_EQ(err_.str(), path("demo.shp") + ": not an SHX font: shape source text (compile it with shxc)\n");
  EXPECT_EQ(out_.str(), "");
}

}  // namespace

namespace {

// A unifont of 40,000 shapes of 140 bytes, about 5.6 MB: its dump is larger
// than 16 MiB, and it still compiles back to the same bytes.
TEST_F(CommandTest, ALargeUnifontMakesTheRoundTripThroughFiles) {
  std::vector<shx_test::Shape> shapes;
  // A fixed start value gives the same shapes on every run, so a failure can be repeated.
  std::uint32_t state = 16;
  // The last code is 33 + 39999 = 40032, which still fits the 16 bits of a record's shape number.
  for (unsigned code = 0x21; code < 0x21 + 40000; ++code) {
    // The first 0 ends an empty name. The closing 9 is the shape code that opens a run of dx, dy
    // pairs, which lasts until a pair (0,0).
    shx_test::Bytes definition = {0, 2, 14, 8, 0xF8, 0xEB, 1, 9};
    for (int i = 0; i < 64; ++i) {
      state = state * 1103515245u + 12345u;
      definition.push_back(static_cast<std::uint8_t>(1 + (state >> 16) % 9));         // dx 1..9: never (0,0)
      // Made signed before 9 is taken away, then stored in two's complement: -9 becomes 0xF7.
      definition.push_back(static_cast<std::uint8_t>(static_cast<int>((state >> 24) % 19) - 9));  // dy -9..9
    }
    // Two zeros close the run of pairs and the third ends the shape. That makes 8 + 2 * 64 + 3 =
    // 139 bytes, or 143 with the record's number and length.
    definition.insert(definition.end(), {0, 0, 0});
    shapes.push_back({code, definition});
  }
  const shx_test::Bytes font = shx_test::build_unifont(shx_test::definition("large", {21, 7, 0, 0, 0, 0}), shapes);
  ASSERT_GT(font.size(), std::size_t{5} << 20);
  write("large.shx", std::string(font.begin(), font.end()));
  ASSERT_EQ(shxdump({path("large.shx")}), 0) << err_.str();
  const std::string dump = out_.str();
  EXPECT_GT(dump.size(), std::size_t{16} << 20) << "more than the tools read before";
  // The dump is over the 16 MiB allowed for a font, so it can be read back only because sources
  // have the larger bound of 128 MiB.
  write("large.shp", dump);
  ASSERT_EQ(shxc({path("large.shp"), "-o", path("again.shx")}), 0) << err_.str();
  // Compared byte for byte with the font built above, so a loss in either the dump or the
  // compilation would show.
  EXPECT_EQ(read("again.shx"), std::string(font.begin(), font.end()));
}

}  // namespace
