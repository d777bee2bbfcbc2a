// Putting a finished file in place: what each kind of output name becomes,
// the modes, and the temporary file on failures and signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/output_file.h"
#include "platform/terminal.h"
#include "tests/support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> new_bytes = {'n', 'e', 'w', 0, 0xff, '\n'};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// A memory device of major 1 (3 null, 7 full) made in the test's folder, so
// nothing happens to the system's own; false when this user cannot.
bool make_device(const fs::path& path, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

// Sets the umask for one scope: the modes below are judged against it.
class UmaskFor {
 public:
  explicit UmaskFor(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskFor() { ::umask(previous_); }

 private:
  mode_t previous_;
};

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()) << "cannot make a temporary directory"; }
  fs::path folder() const { return scratch_.path(); }

  test_support::TemporaryDirectory scratch_{"shxtext-output"};
};

TEST_F(OutputFileTest, EachKindOfOutputNameGetsTheBytesAndKeepsItsKind) {
  using Kinds = std::vector<std::pair<std::string, fs::file_type>>;
  struct Case {
    const char* name;
    // Prepares the folder and returns the name to write to.
    std::function<std::string(const fs::path&)> make;
    std::string reason;          // "" for success
    const char* holder;          // the file that holds the bytes afterwards, if any
    Kinds kinds;                 // entries and their kinds afterwards: nothing else is left
    bool needs_devices = false;  // rows that make device nodes
  };
  const std::string long_name(255, 'n');  // the longest name a folder takes
  std::vector<int> opened;                 // descriptors the rows open, closed at the end
  const Case cases[] = {
      {"new file", [](const fs::path& f) { return (f / "out.shx").string(); }, "", "out.shx",
       {{"out.shx", fs::file_type::regular}}},
      {"file replaced, a longer old one leaves no tail",
       [](const fs::path& f) {
         write_file(f / "out.shx", "old contents, longer than the new");
         return (f / "out.shx").string();
       },
       "", "out.shx", {{"out.shx", fs::file_type::regular}}},
      {"name of 255 bytes", [&](const fs::path& f) { return (f / long_name).string(); }, "", long_name.c_str(),
       {{long_name, fs::file_type::regular}}},
      {"symlink to a file: the file is replaced, the link stays",
       [](const fs::path& f) {
         write_file(f / "real.shx", "old");
         fs::create_symlink("real.shx", f / "link");
         return (f / "link").string();
       },
       "", "real.shx", {{"link", fs::file_type::symlink}, {"real.shx", fs::file_type::regular}}},
      {"relative links in a chain are read from each link's own folder",
       [](const fs::path& f) {
         fs::create_directory(f / "sub");
         write_file(f / "sub" / "real.shx", "old");
         fs::create_symlink("real.shx", f / "sub" / "inner");
         fs::create_symlink("sub/inner", f / "outer");
         return (f / "outer").string();
       },
       "", "sub/real.shx",
       {{"outer", fs::file_type::symlink},
        {"sub", fs::file_type::directory},
        {"sub/inner", fs::file_type::symlink},
        {"sub/real.shx", fs::file_type::regular}}},
      {"dangling symlink: the file it names is made",
       [](const fs::path& f) {
         fs::create_symlink("made.shx", f / "link");
         return (f / "link").string();
       },
       "", "made.shx", {{"link", fs::file_type::symlink}, {"made.shx", fs::file_type::regular}}},
      {"file reached through /proc/self/fd is replaced under its own name",
       [&](const fs::path& f) {
         write_file(f / "opened.shx", "old");
         opened.push_back(::open((f / "opened.shx").c_str(), O_RDONLY | O_CLOEXEC));
         return "/proc/self/fd/" + std::to_string(opened.back());
       },
       "", "opened.shx", {{"opened.shx", fs::file_type::regular}}},
      {"null device", [](const fs::path& f) { return make_device(f / "null", 3) ? (f / "null").string() : ""; }, "",
       nullptr, {{"null", fs::file_type::character}}, true},
      {"full device", [](const fs::path& f) { return make_device(f / "full", 7) ? (f / "full").string() : ""; },
       "No space left on device", nullptr, {{"full", fs::file_type::character}}, true},
      {"symlink to a device, as /dev/stdout",
       [](const fs::path& f) {
         if (!make_device(f / "null", 3)) return std::string();
         fs::create_symlink("null", f / "stdout");
         return (f / "stdout").string();
       },
       "", nullptr, {{"null", fs::file_type::character}, {"stdout", fs::file_type::symlink}}, true},
      {"folder",
       [](const fs::path& f) {
         fs::create_directory(f / "folder");
         return (f / "folder").string();
       },
       "Is a directory", nullptr, {{"folder", fs::file_type::directory}}},
      {"missing folder", [](const fs::path& f) { return (f / "no" / "out.shx").string(); },
       "No such file or directory", nullptr, {}},
      {"symlink loop",
       [](const fs::path& f) {
         fs::create_symlink("b", f / "a");
         fs::create_symlink("a", f / "b");
         return (f / "a").string();
       },
       "Too many levels of symbolic links", nullptr, {{"a", fs::file_type::symlink}, {"b", fs::file_type::symlink}}},
  };
  for (const Case& row : cases) {
    test_support::TemporaryDirectory scratch("shxtext-output");
    const fs::path f = scratch.path();
    const std::string target = row.make(f);
    if (row.needs_devices && target.empty()) {
      std::printf("skipped \"%s\": cannot make device nodes here\n", row.name);
      continue;
    }
    EXPECT_EQ(platform::put_file_in_place(target, new_bytes), row.reason) << row.name;
    if (row.holder != nullptr) {
      EXPECT_EQ(read_file(f / row.holder), std::string(new_bytes.begin(), new_bytes.end())) << row.name;
    }
    Kinds found;
    for (const auto& entry : fs::recursive_directory_iterator(f)) {
      found.emplace_back(entry.path().lexically_relative(f).string(), entry.symlink_status().type());
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, row.kinds) << row.name << ": kinds changed or something left behind";
  }
  for (const int descriptor : opened) ::close(descriptor);
}

// /dev/stdout onto a file that was deleted: the link names no path, so the
// bytes go through it, and no file named after the link's text appears.
TEST_F(OutputFileTest, DeletedFileReachedThroughProcGetsTheBytesAndNothingIsMade) {
  write_file(folder() / "gone.shx", "old contents");
  const int descriptor = ::open((folder() / "gone.shx").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  fs::remove(folder() / "gone.shx");
  EXPECT_EQ(platform::put_file_in_place("/proc/self/fd/" + std::to_string(descriptor), new_bytes), "");
  char got[64] = {};
  const ssize_t length = ::pread(descriptor, got, sizeof got, 0);
  ::close(descriptor);
  EXPECT_EQ(std::string(got, static_cast<std::size_t>(std::max<ssize_t>(length, 0))),
            std::string(new_bytes.begin(), new_bytes.end()));
  EXPECT_EQ(scratch_.entries(), std::vector<std::string>{});
}

// A name of the process's own descriptor stands for the descriptor as it is
// open: standard output appending to a log gets the bytes after the log's
// lines, and the log is neither replaced nor emptied. Each row runs in a child
// whose standard output and error append to the log.
TEST_F(OutputFileTest, NamesOfOwnDescriptorsAppendThroughThemAsOpened) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> make;  // the name to write to, made in the child
  };
  const Case cases[] = {
      {"/dev/stdout", [](const fs::path&) { return std::string("/dev/stdout"); }},
      {"/dev/stderr", [](const fs::path&) { return std::string("/dev/stderr"); }},
      {"/dev/fd/1", [](const fs::path&) { return std::string("/dev/fd/1"); }},
      {"/proc/self/fd/1", [](const fs::path&) { return std::string("/proc/self/fd/1"); }},
      {"/proc/PID/fd/1", [](const fs::path&) { return "/proc/" + std::to_string(::getpid()) + "/fd/1"; }},
      {"a link of one's own to /dev/stdout",
       [](const fs::path& f) {
         fs::create_symlink("/dev/stdout", f / "out.png");
         return (f / "out.png").string();
       }},
  };
  for (const Case& row : cases) {
    const fs::path log = folder() / "log.txt";
    fs::remove(folder() / "out.png");
    write_file(log, "first line\n");
    const pid_t child = ::fork();
    if (child == 0) {
      const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
      if (appending < 0 || ::dup2(appending, 1) < 0 || ::dup2(appending, 2) < 0) ::_exit(10);
      const std::string reason = platform::put_file_in_place(row.make(folder()), new_bytes);
      ::_exit(reason.empty() ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child) << row.name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name << ": status " << status;
    EXPECT_EQ(read_file(log), "first line\n" + std::string(new_bytes.begin(), new_bytes.end())) << row.name;
    EXPECT_EQ(fs::symlink_status(log).type(), fs::file_type::regular) << row.name;
  }
}

// Runs `work` as an ordinary user and returns what it returns: in this
// process when it is one, else in a child that gives up root for the user
// 65534, who is made the owner of everything in `folder`.
std::string as_ordinary_user(const fs::path& folder, const std::function<std::string()>& work) {
  if (::geteuid() != 0) return work();
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    ::chmod(folder.parent_path().c_str(), 0711);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      (void)!::lchown(entry.path().c_str(), 65534, 65534);
    }
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    const std::string result = work();
    (void)!::write(pipe_ends[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string result;
  char chunk[256];
  for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) result.append(chunk, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "the child could not give up root";
}

// A file this user may write, in a folder they may not: no temporary file can
// be made beside it, so the file itself takes the bytes. A file they may not
// write, and a new file, are refused with the system's reason.
TEST_F(OutputFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  const fs::path closed = folder() / "closed";
  fs::create_directory(closed);
  write_file(closed / "out.png", "old contents, longer than the new");
  write_file(closed / "locked.png", "locked");
  const std::string reasons = as_ordinary_user(closed, [&] {
    ::chmod((closed / "locked.png").c_str(), 0444);
    ::chmod(closed.c_str(), 0555);
    std::string found;
    for (const char* name : {"out.png", "locked.png", "new.png"}) {
      found += "[" + platform::put_file_in_place((closed / name).string(), new_bytes) + "]";
    }
    ::chmod(closed.c_str(), 0755);
    return found;
  });
  EXPECT_EQ(reasons, "[][Permission denied][Permission denied]");
  EXPECT_EQ(read_file(closed / "out.png"), std::string(new_bytes.begin(), new_bytes.end()));
  EXPECT_EQ(read_file(closed / "locked.png"), "locked");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(closed)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"locked.png", "out.png"})) << "nothing made in the closed folder";
}

TEST_F(OutputFileTest, AFifoIsWrittenToAndStays) {
  const fs::path fifo = folder() / "fifo";
  const fs::path second_name = folder() / "fifo-link";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A hard link, so the reader can be released even when the FIFO's name
  // was taken by a plain file and nothing ever opened the FIFO for writing.
  fs::create_hard_link(fifo, second_name);
  std::string received;
  std::thread reader([&] { received = read_file(fifo); });
  const std::string reason = platform::put_file_in_place(fifo.string(), new_bytes);
  const int release = ::open(second_name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (release >= 0) ::close(release);
  reader.join();
  EXPECT_EQ(reason, "");
  EXPECT_EQ(received, std::string(new_bytes.begin(), new_bytes.end()));
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(scratch_.entries(), (std::vector<std::string>{"fifo", "fifo-link"}));
}

TEST_F(OutputFileTest, ANewFileGetsTheUmaskModeAReplacedOneKeepsItsOwn) {
  struct Case {
    const char* name;
    int old_mode;  // -1: no file there before
    mode_t expected;
  };
  const Case cases[] = {
      {"new file under umask 027", -1, 0640},
      {"replaced file of mode 0604", 0604, 0604},
      {"replaced file of mode 0400, read-only", 0400, 0400},
      {"replaced set-user-ID file: the permission bits only", 04755, 0755},
  };
  const UmaskFor umask(027);
  for (const Case& row : cases) {
    const fs::path out = folder() / "out.shx";
    fs::remove(out);
    if (row.old_mode >= 0) {
      write_file(out, "old");
      ASSERT_EQ(::chmod(out.c_str(), static_cast<mode_t>(row.old_mode)), 0) << row.name;
    }
    ASSERT_EQ(platform::put_file_in_place(out.string(), new_bytes), "") << row.name;
    EXPECT_EQ(mode_of(out), row.expected) << row.name << ": mode " << std::oct << mode_of(out);
  }
}

// SIGXFSZ arrives in the middle of the write when the file outgrows the
// process's size limit: a signal at a known point. Ended by it, the process
// leaves no temporary file; with it ignored, the write fails with a reason.
TEST_F(OutputFileTest, ASignalOrAFailureDuringTheWriteLeavesNoTemporary) {
  struct Case {
    const char* name;
    bool ignore_signal;
    int signal;           // that ends the process, or 0
    std::string reason;   // with which the write fails, when it returns
  };
  const Case cases[] = {
      {"ended by SIGXFSZ", false, SIGXFSZ, ""},
      {"SIGXFSZ ignored", true, 0, "File too large"},
  };
  const std::vector<std::uint8_t> big(4096, 'x');
  for (const Case& row : cases) {
    write_file(folder() / "out.shx", "old");
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_ends[0]);
      const struct rlimit no_core {0, 0};
      const struct rlimit small_files {1000, 1000};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::setrlimit(RLIMIT_FSIZE, &small_files);
      if (row.ignore_signal) ::signal(SIGXFSZ, SIG_IGN);
      platform::install_exit_guards();
      const std::string reason = platform::put_file_in_place((folder() / "out.shx").string(), big);
      (void)!::write(pipe_ends[1], reason.data(), reason.size());
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string reported;
    char chunk[256];
    for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;) {
      reported.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child) << row.name;
    if (row.signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << row.name << ": status " << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status)) << row.name << ": status " << status;
      EXPECT_EQ(reported, row.reason) << row.name;
    }
    EXPECT_EQ(scratch_.entries(), std::vector<std::string>{"out.shx"}) << row.name << ": temporary left";
    EXPECT_EQ(read_file(folder() / "out.shx"), "old") << row.name << ": the old file must stay whole";
  }
}

TEST_F(OutputFileTest, SameExistingFileComparesTheFilesNotTheNames) {
  const fs::path source = folder() / "a.shp";
  write_file(source, "source");
  write_file(folder() / "copy.shp", "source");
  fs::create_directory(folder() / "sub");
  fs::create_hard_link(source, folder() / "hard.shp");
  fs::create_symlink("a.shp", folder() / "soft.shp");
  struct Case {
    std::string other;
    bool same;
  };
  const std::string f = folder().string();
  const Case cases[] = {
      {f + "/a.shp", true},      {f + "/./a.shp", true},    {f + "/sub/../a.shp", true}, {f + "//a.shp", true},
      {f + "/hard.shp", true},   {f + "/soft.shp", true},   {f + "/copy.shp", false},    {f + "/missing.shp", false},
      {f + "/sub", false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(platform::same_existing_file(source.string(), row.other), row.same) << row.other;
  }
  EXPECT_FALSE(platform::same_existing_file(f + "/missing.shp", f + "/missing.shp")) << "nothing there is no file";
}

}  // namespace
