// The real program with a picture or trace file it cannot write: one line on
// standard error, status 2, never a success, and no picture (whole or cut)
// left under the target's name or beside it. The font tools likewise: a
// failed write is one line and status 1, and nothing is left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "../app/child_process.h"
#include "hostile_fonts.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view all_prompts = "Name der SHX-Datei : Text zum Ausgeben : Ausgabewinkel: ";
constexpr const char* setpriv = "/usr/bin/setpriv";
constexpr uid_t nobody = 65534;
const std::string font_source = "*0,4,demo\n21,7,0,0\n*65,4,\n2,1,040,0\n";

// PATH and the sanitizers' settings, passed on to every program run here.
e2e::Environment passed_on_environment() {
  e2e::Environment environment;
  for (const char* passed_on : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(passed_on)) environment[passed_on] = value;
  }
  return environment;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty()) << "cannot make a temporary directory";
    directory_ = scratch_.path();
    // Readable and searchable by every user, writable by its owner only.
    fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const hostile::Bytes font = hostile::font_of({{65, hostile::character({0x01, 0x40, 0x00})}});
    std::ofstream(directory_ / "font.shx", std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    std::ofstream(directory_ / "font.shp", std::ios::binary) << font_source;
  }
  // Runs shxtext on the font with the text "A"; the picture goes to the
  // image screen unless `environment` says otherwise.
  e2e::Outcome run(const e2e::Environment& settings, bool as_nobody) const {
    e2e::Environment environment = {{"SHXTEXT_SCREEN", "image"},
                                    {"SHXTEXT_IMAGE", (directory_ / "picture.png").string()}};
    for (const char* passed_on : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(passed_on)) environment[passed_on] = value;
    }
    for (const auto& [name, value] : settings) environment[name] = value;
    std::vector<std::string> argv{SHXTEXT_PROGRAM};
    if (as_nobody) argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
    return e2e::run_piped(argv, "font\nA\n0\n", environment, directory_.string());
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
      names.insert(entry.path().lexically_relative(directory_).string());
    }
    return names;
  }

  test_support::TemporaryDirectory scratch_{"shxtext-hostile"};
  fs::path directory_;
};

bool can_become_nobody() { return ::geteuid() == 0 && ::access(setpriv, X_OK) == 0; }

TEST_F(FileFailures, PictureOrTraceThatCannotBeWrittenIsOneLineAndStatus2) {
  struct Case {
    const char* name;
    e2e::Environment settings;
    bool as_nobody;
    std::string reason;  // the end of the one line
  };
  const std::string here = directory_.string();
  fs::create_directory(directory_ / "closed");
  fs::permissions(directory_ / "closed", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const Case cases[] = {
      {"picture in a folder that may not be written", {{"SHXTEXT_IMAGE", here + "/closed/picture.png"}}, true,
       "Permission denied"},
      {"trace in a folder that may not be written", {{"SHXTEXT_TRACE", here + "/closed/trace.txt"}}, true,
       "Permission denied"},
      {"picture under /proc", {{"SHXTEXT_IMAGE", "/proc/shxtext-picture.png"}}, false, "No such file or directory"},
      {"trace under /proc", {{"SHXTEXT_TRACE", "/proc/shxtext-trace.txt"}}, false, "No such file or directory"},
      {"trace on a full disk", {{"SHXTEXT_TRACE", "/dev/full"}}, false, "No space left on device"},
  };
  for (const Case& row : cases) {
    if (row.as_nobody && !can_become_nobody()) {
      std::printf("skipped \"%s\": needs root and %s to run as nobody\n", row.name, setpriv);
      continue;
    }
    const e2e::Outcome outcome = run(row.settings, row.as_nobody);
    SCOPED_TRACE(std::string(row.name) + ": " + e2e::describe(outcome) + "\nstderr: " + outcome.err);
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.out, all_prompts);
    EXPECT_EQ(outcome.err.rfind("shxtext: cannot ", 0), 0u);
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line";
    EXPECT_NE(outcome.err.find(row.reason + "\n"), std::string::npos);
    EXPECT_EQ(entries(), (std::set<std::string>{"closed", "font.shp", "font.shx"})) << "nothing left behind";
  }
}

// A picture path that names a device is written to, not replaced: the
// program must never rename a file over /dev/null or /dev/full. Nodes of
// their kinds are made here, so that nothing happens to the system's own; on
// the one that is always full the write fails as on a full disk.
// Found here: the picture writer renamed its temporary file over the device.
TEST_F(FileFailures, PictureOnADeviceIsWrittenToAndTheDeviceStays) {
  struct Case {
    const char* name;
    unsigned minor;  // of the memory devices, major 1
    int exit_status;
    std::string error_after_path;
  };
  const Case cases[] = {
      {"null", 3, 0, "\n"},
      {"full", 7, 2, ": No space left on device\n"},
  };
  for (const Case& row : cases) {
    const fs::path device = directory_ / row.name;
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, row.minor)) != 0) {
      GTEST_SKIP() << "cannot make a device node here";
    }
    const e2e::Outcome outcome = run({{"SHXTEXT_IMAGE", device.string()}}, false);
    EXPECT_EQ(outcome.exit_status, row.exit_status) << row.name << ": " << e2e::describe(outcome);
    const std::string expected_error = row.exit_status == 0
                                           ? "shxtext: picture saved to " + device.string() + "\n"
                                           : "shxtext: cannot save the picture to " + device.string() + row.error_after_path;
    EXPECT_EQ(outcome.err, expected_error) << row.name;
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0) << row.name;
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << row.name << ": the device was replaced by a file";
    EXPECT_EQ(entries(), (std::set<std::string>{"font.shp", "font.shx", row.name})) << row.name << ": nothing left behind";
    fs::remove(device);
  }
}

// A disk that is really full: a small file system filled up before the run,
// in a mount namespace of the run's own, so it vanishes with the run. What
// the folder holds afterwards is listed from inside, after the program ends.
TEST_F(FileFailures, PictureOrTraceOnAFullFileSystem) {
  struct Case {
    const char* name;
    const char* variable;
    const char* file;
    const char* left_behind;  // the listing of the full folder afterwards
  };
  const Case cases[] = {
      {"picture", "SHXTEXT_IMAGE", "picture.png", "filler\n"},
      {"trace", "SHXTEXT_TRACE", "trace.txt", "filler\ntrace.txt\n"},  // created, nothing written
  };
  const std::string script =
      "mount -t tmpfs -o size=16k tmpfs \"$2\" || exit 99\n"
      "dd if=/dev/zero of=\"$2/filler\" bs=1k 2>/dev/null\n"
      "\"$1\"; status=$?\n"
      "ls -A \"$2\"\n"
      "exit $status\n";
  const fs::path full = directory_ / "full";
  fs::create_directory(full);
  for (const Case& row : cases) {
    e2e::Environment environment = {{"SHXTEXT_SCREEN", "image"},
                                    {"SHXTEXT_IMAGE", (directory_ / "picture.png").string()}};
    environment[row.variable] = (full / row.file).string();
    for (const char* passed_on : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(passed_on)) environment[passed_on] = value;
    }
    const e2e::Outcome outcome = e2e::run_piped({"/usr/bin/unshare", "--mount", "/bin/sh", "-c", script, "sh",
                                                 SHXTEXT_PROGRAM, full.string()},
                                                "font\nA\n0\n", environment, directory_.string());
    if (outcome.exit_status == 99 || outcome.err.rfind("unshare:", 0) == 0) {
      GTEST_SKIP() << "cannot mount a small file system here: " << outcome.err;
    }
    SCOPED_TRACE(std::string(row.name) + ": " + e2e::describe(outcome) + "\nstderr: " + outcome.err);
    EXPECT_EQ(outcome.exit_status, 2);
    EXPECT_EQ(outcome.out, std::string(all_prompts) + row.left_behind);
    const std::string what = std::string(row.name) == "picture" ? "save the picture to " : "write the trace file ";
    EXPECT_EQ(outcome.err, "shxtext: cannot " + what + (full / row.file).string() + ": No space left on device\n");
    EXPECT_FALSE(fs::exists(directory_ / "picture.png"));
  }
}

// The picture goes to a temporary file beside the target first: a run that
// fails never leaves a cut picture, and one that succeeds leaves exactly it.
TEST_F(FileFailures, ASavedPictureIsWholeAndAloneInItsFolder) {
  const e2e::Outcome outcome = run({}, false);
  ASSERT_EQ(outcome.exit_status, 0) << e2e::describe(outcome) << outcome.err;
  EXPECT_EQ(entries(), (std::set<std::string>{"font.shp", "font.shx", "picture.png"}));
  std::ifstream picture(directory_ / "picture.png", std::ios::binary);
  std::string signature(8, '\0');
  picture.read(signature.data(), 8);
  EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");
  picture.seekg(-12, std::ios::end);  // the last chunk, IEND: the file is whole
  std::string last_chunk(12, '\0');
  picture.read(last_chunk.data(), 12);
  EXPECT_EQ(last_chunk.substr(4, 4), "IEND");
}

// The tools on a device that is always full and on a file system that
// really is, mounted as in the test above: the dump's last buffered bytes
// fail only at the final flush, the compiled font already at its write.
TEST_F(FileFailures, ToolsOnAFullDeviceOrFileSystemFailWithOneLine) {
  const fs::path full = directory_ / "full";
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::string standard_output;  // where the command's output goes
    std::string error;
    const char* left_behind;  // the listing of the full folder afterwards
  };
  const Case cases[] = {
      {"shxdump onto /dev/full", {SHXDUMP_PROGRAM, "font.shx"}, "/dev/full",
       "shxdump: standard output: No space left on device\n", "filler\n"},
      {"shxdump onto a full file system", {SHXDUMP_PROGRAM, "font.shx"}, (full / "dump.txt").string(),
       "shxdump: standard output: No space left on device\n", "dump.txt\nfiller\n"},
      {"shxc onto a full file system", {SHXC_PROGRAM, "font.shp", "-o", (full / "font.shx").string()}, "/dev/null",
       "shxc: " + (full / "font.shx").string() + ": No space left on device\n", "filler\n"},
  };
  const std::string script =
      "full=$1 out=$2; shift 2\n"
      "mount -t tmpfs -o size=16k tmpfs \"$full\" || exit 99\n"
      "dd if=/dev/zero of=\"$full/filler\" bs=1k 2>/dev/null\n"
      "\"$@\" > \"$out\"; status=$?\n"
      "ls -A \"$full\"\n"
      "exit $status\n";
  fs::create_directory(full);
  for (const Case& row : cases) {
    std::vector<std::string> argv = {"/usr/bin/unshare", "--mount", "/bin/sh", "-c", script, "sh", full.string(),
                                     row.standard_output};
    argv.insert(argv.end(), row.command.begin(), row.command.end());
    const e2e::Outcome outcome = e2e::run_piped(argv, "", passed_on_environment(), directory_.string());
    if (outcome.exit_status == 99 || outcome.err.rfind("unshare:", 0) == 0) {
      GTEST_SKIP() << "cannot mount a small file system here: " << outcome.err;
    }
    SCOPED_TRACE(std::string(row.name) + ": " + e2e::describe(outcome) + "\nstderr: " + outcome.err);
    EXPECT_EQ(outcome.exit_status, 1);
    EXPECT_EQ(outcome.err, row.error);
    EXPECT_EQ(outcome.out, row.left_behind);
  }
}

// A size limit of a few bytes makes SIGXFSZ arrive in the middle of the
// write: a signal at a known point. It ends the program or tool by that
// signal, and the temporary file is gone; the old file stays whole.
TEST_F(FileFailures, ASignalDuringTheWriteLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* name;
    std::vector<std::string> command;
    const char* output;
  };
  const Case cases[] = {
      {"shxc", {SHXC_PROGRAM, "font.shp", "-o", "out.shx"}, "out.shx"},
      {"shxtext's picture", {SHXTEXT_PROGRAM}, "picture.png"},
  };
  for (const Case& row : cases) {
    std::ofstream(directory_ / row.output) << "old";
    std::vector<std::string> argv = {"/usr/bin/prlimit", "--fsize=16", "--core=0"};
    argv.insert(argv.end(), row.command.begin(), row.command.end());
    e2e::Environment environment = passed_on_environment();
    environment["SHXTEXT_SCREEN"] = "image";
    environment["SHXTEXT_IMAGE"] = (directory_ / "picture.png").string();
    const e2e::Outcome outcome = e2e::run_piped(argv, "font\nA\n0\n", environment, directory_.string());
    EXPECT_EQ(outcome.signal, SIGXFSZ) << row.name << ": " << e2e::describe(outcome) << "\n" << outcome.err;
    EXPECT_EQ(read_file(directory_ / row.output), "old") << row.name;
    EXPECT_EQ(entries(), (std::set<std::string>{"font.shp", "font.shx", row.output})) << row.name << ": temporary left";
    fs::remove(directory_ / row.output);
  }
}

// A link named as the picture is followed: the file it names gets the
// picture and the link stays. The second row is /dev/stdout's own kind of
// link, made here so that the system's stays untouched: as root the picture
// writer used to rename a file over the link itself. It stands for the
// standard output as it is open, so the file holds what the program wrote
// there, the prompts, and then the picture.
TEST_F(FileFailures, PictureThroughALinkGoesWhereItLeadsAndTheLinkStays) {
  struct Case {
    const char* name;
    const char* link_target;
    bool standard_output_to_file;  // the program's standard output goes to "named.png"
  };
  const Case cases[] = {
      {"link to a file", "named.png", false},
      {"link to the standard output, which is a file", "/proc/self/fd/1", true},
  };
  for (const Case& row : cases) {
    std::ofstream(directory_ / "named.png") << "old";
    fs::create_symlink(row.link_target, directory_ / "link");
    e2e::Environment environment = passed_on_environment();
    environment["SHXTEXT_SCREEN"] = "image";
    environment["SHXTEXT_IMAGE"] = (directory_ / "link").string();
    std::vector<std::string> argv = {SHXTEXT_PROGRAM};
    if (row.standard_output_to_file) {
      argv = {"/bin/sh", "-c", "exec \"$0\" > named.png", SHXTEXT_PROGRAM};
    }
    const e2e::Outcome outcome = e2e::run_piped(argv, "font\nA\n0\n", environment, directory_.string());
    EXPECT_EQ(outcome.exit_status, 0) << row.name << ": " << e2e::describe(outcome) << "\n" << outcome.err;
    EXPECT_EQ(fs::symlink_status(directory_ / "link").type(), fs::file_type::symlink) << row.name;
    const std::string prompts = row.standard_output_to_file ? "Name der SHX-Datei : Text zum Ausgeben : Ausgabewinkel: " : "";
    const std::string written = read_file(directory_ / "named.png");
    EXPECT_EQ(written.substr(0, prompts.size()), prompts) << row.name;
    EXPECT_EQ(written.substr(prompts.size(), 8), "\x89PNG\r\n\x1a\n") << row.name;
    EXPECT_EQ(entries(), (std::set<std::string>{"font.shp", "font.shx", "link", "named.png"})) << row.name;
    fs::remove(directory_ / "link");
    fs::remove(directory_ / "named.png");
  }
}

}  // namespace
