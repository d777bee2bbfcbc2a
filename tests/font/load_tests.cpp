// Loading a font by its typed name: the suffix rule, finding the file the way
// the old platform did, reading it whole, and the one message of each failure.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "font/font.h"
#include "tests/support/shx_builder.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using shx_test::Bytes;

TEST(ShxSuffix, AppendedUnlessTheNameEndsInIt) {
  struct Case {
    const char* typed;
    const char* used;
  };
  const Case cases[] = {
      {"", ".SHX"},                   // an empty line
      {"a", "a.SHX"},                 // one to three characters always get it
      {"SHX", "SHX.SHX"},
      {"HX", "HX.SHX"},
      {".SHX", ".SHX"},               // exactly the suffix
      {"fonts/demo", "fonts/demo.SHX"},
      {"demo.SHX", "demo.SHX"},
      {"demo.shx", "demo.shx"},       // lower or mixed case: used as typed
      {"demo.sHx", "demo.sHx"},
      {"demo.shx ", "demo.shx .SHX"}, // a trailing blank is part of the name
      {"demoSHX", "demoSHX.SHX"},     // the dot belongs to the suffix
      {"demo.SHY", "demo.SHY.SHX"},
      {"demo.shx.bak", "demo.shx.bak.SHX"},
      {"demo.\xD3HX", "demo.\xD3HX.SHX"},  // only a..z are folded, no other byte
  };
  for (const Case& c : cases) EXPECT_EQ(font::with_shx_suffix(c.typed), c.used) << "typed \"" << c.typed << "\"";
}

// A scratch directory of fonts and things that are not fonts.
class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty()) << "cannot make a temporary directory";
    dir_ = scratch_.path();
    write("font.shx", valid_);
  }

  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  const Bytes valid_ = shx_test::small_font();  // 74 bytes
  test_support::TemporaryDirectory scratch_{"font_tests"};
  fs::path dir_;
};

TEST_F(FontFiles, FsizeFindsRegularFilesOnly) {
  write("empty.shx", {});
  write("Mixed.Shx", Bytes(11));
  write("twin.shx", Bytes(12));
  write("TWIN.shx", Bytes(13));
  fs::create_directory(dir_ / "subdir");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  fs::create_symlink(dir_ / "font.shx", dir_ / "link.shx");
  fs::create_symlink(dir_ / "missing.shx", dir_ / "dangling.shx");

  struct Case {
    std::string name;
    std::int32_t size;
  };
  const Case cases[] = {
      {path("font.shx"), 74},
      {path("link.shx"), 74},               // a symbolic link is followed
      {path("subdir/../font.shx"), 74},
      {path("FONT.SHX"), 74},               // the single namesake regardless of case
      {path("mixed.shx"), 11},
      {path("twin.shx"), 12},               // the exact name wins over its namesakes
      {path("TWIN.shx"), 13},
      {path("Twin.shx"), 0},                // two namesakes: neither is taken
      {path("empty.shx"), 0},
      {path("subdir"), 0},                  // a directory
      {path("SUBDIR"), 0},                  // a directory found by its namesake
      {path("fifo"), 0},
      {"/dev/null", 0},                     // a device
      {path("dangling.shx"), 0},
      {path("missing.shx"), 0},
      {path("nodir/font.shx"), 0},
      {path("font.shx/font.shx"), 0},       // a file where a directory should be
      {path(std::string(4000, 'x')), 0},    // too long for the system
      {path("font.shx") + std::string(1, '\0') + "junk", 74},  // the name ends at its NUL
  };
  for (const Case& c : cases) EXPECT_EQ(font::fsize(c.name), c.size) << c.name;
}

TEST_F(FontFiles, LoadMessagesByTypedName) {
  write("empty.shx", {});
  write("twin.shx", valid_);
  write("TWIN.SHx", valid_);
  Bytes no_shapes = valid_;
  shx_test::put_le16(no_shapes, 28, 0);
  write("noshapes.shx", no_shapes);
  Bytes short_description = valid_;
  shx_test::put_le16(short_description, 32, 10);
  write("noheight.SHX", short_description);
  fs::create_directory(dir_ / "folder.SHX");
  ASSERT_EQ(::mkfifo(path("pipe.SHX").c_str(), 0644), 0);

  struct Case {
    std::string typed;
    const char* message;  // empty: loads
  };
  const Case cases[] = {
      {path("font"), ""},      // font.SHX is not there, its namesake font.shx is
      {path("font.shx"), ""},
      {path("FONT.shx"), ""},
      {path("font") + std::string(1, '\0') + ".txt", ""},  // the typed line ends at its NUL
      {path("missing"), "FSIZE: file not found\n"},
      {path("empty"), "FSIZE: file not found\n"},  // an empty file is not found
      {path("folder"), "FSIZE: file not found\n"},
      {path("pipe"), "FSIZE: file not found\n"},
      {path("twin"), "FSIZE: file not found\n"},   // twin.shx and TWIN.SHx: ambiguous
      {path(std::string(4000, 'x')), "FSIZE: file not found\n"},
      {path("noshapes"), "FORMAT: no shapes\n"},
      {path("noheight"), "FORMAT: font description has no specification byte\n"},
  };
  for (const Case& c : cases) {
    const font::LoadOutcome outcome = font::load_font_named(c.typed);
    EXPECT_EQ(outcome.message, c.message) << c.typed;
    EXPECT_EQ(outcome.status, *c.message ? 1 : 0) << c.typed;
    if (outcome.status == 0) {
      EXPECT_EQ(outcome.image, valid_) << c.typed;
      EXPECT_EQ(outcome.font.above, 21) << c.typed;
      EXPECT_EQ(outcome.font.table[97], 72u) << c.typed;
    }
  }
}

TEST_F(FontFiles, NameWithoutDirectoryIsLookedUpInTheCurrentOne) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  const font::LoadOutcome outcome = font::load_font_named("Font");
  fs::current_path(previous);
  EXPECT_EQ(outcome.status, 0) << outcome.message;
  EXPECT_EQ(outcome.image, valid_);
}

// Files are loaded whole up to 16 MiB; beyond that the READ message names the
// size as fsize's signed 32 bits hold it, the largest for a larger file (not
// wrapped to a negative number). Sparse files keep this cheap.
TEST_F(FontFiles, SizeLimits) {
  struct Case {
    const char* name;
    std::int64_t size;
    std::int32_t fsize;
    const char* message;
  };
  const Case cases[] = {
      {"limit", std::int64_t{16} << 20, 16 << 20, ""},
      {"over", (std::int64_t{16} << 20) + 1, (16 << 20) + 1, "READ: can't read 16777217 bytes from file\n"},
      {"huge", std::int64_t{3} << 30, INT32_MAX, "READ: can't read 2147483647 bytes from file\n"},
  };
  for (const Case& c : cases) {
    const std::string file = path(std::string(c.name) + ".shx");
    write(std::string(c.name) + ".shx", valid_);  // the font, then zeros behind it
    ASSERT_EQ(::truncate(file.c_str(), c.size), 0) << c.name;
    EXPECT_EQ(font::fsize(file), c.fsize) << c.name;
    const font::LoadOutcome outcome = font::load_font_named(file);
    EXPECT_EQ(outcome.message, c.message) << c.name;
    if (outcome.status == 0) {
      EXPECT_EQ(static_cast<std::int64_t>(outcome.image.size()), c.size) << c.name;
      EXPECT_EQ(outcome.font.table[66], 67u) << c.name;
    }
    fs::remove(file);
  }
}

// The file changed between the size check and the read: it is never loaded in
// part, nor cut to the old size.
TEST_F(FontFiles, FileNotOfTheCheckedSizeGivesTheReadMessage) {
  struct Case {
    std::int64_t checked_size;
    const char* message;
  };
  const Case cases[] = {
      {73, "READ: can't read 73 bytes from file\n"},  // it grew by one byte
      {75, "READ: can't read 75 bytes from file\n"},  // it shrank by one byte
      {74, ""},
  };
  for (const Case& c : cases) {
    const font::LoadOutcome outcome = font::load_font_file(path("font.shx"), c.checked_size);
    EXPECT_EQ(outcome.message, c.message) << c.checked_size;
  }
}

// Something that became a directory or a FIFO after its size was taken is not
// opened as a font, and the FIFO does not make the open wait for a writer.
TEST_F(FontFiles, NoRegularFileAtOpenGivesTheOpenMessage) {
  fs::create_directory(dir_ / "subdir");
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  for (const char* name : {"subdir", "fifo", "missing"}) {
    EXPECT_EQ(font::load_font_file(path(name), 74).message, "OPEN: can't open file\n") << name;
  }
}

// Root reads any file, so as root the check runs in a child that has given
// up root for the user nobody.
TEST_F(FontFiles, FileWithoutReadPermissionGivesTheOpenMessage) {
  ASSERT_EQ(::chmod(path("font.shx").c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(font::load_font_named(path("font")).message, "OPEN: can't open file\n");
    return;
  }
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    constexpr uid_t nobody = 65534;
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) _exit(2);
    const std::string message = font::load_font_named(path("font")).message;
    const bool written = ::write(report[1], message.data(), message.size()) == static_cast<ssize_t>(message.size());
    _exit(written ? 0 : 3);
  }
  ::close(report[1]);
  std::string message;
  char buffer[256];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(got));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot give up root here (setuid to nobody failed)";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(message, "OPEN: can't open file\n");
}

}  // namespace
