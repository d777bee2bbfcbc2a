// The temporary file lives in the target's own folder, so the rename stays
// on one file system and is atomic; it is named relative to that folder (held
// open), so its name is short and fixed in length whatever the target's is.
// A target that is no plain file is written in place: a rename would replace
// the device node or FIFO itself, as root even /dev/null.
#include "platform/output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int most_links_followed = 40;  // the kernel's own limit before ELOOP

// Read by the signal handlers: plain storage and a sig_atomic_t flag.
char unfinished_name[32];
volatile int unfinished_folder = -1;
volatile std::sig_atomic_t unfinished_exists = 0;

std::string reason_from(int error) { return std::strerror(error); }

// Holds back every signal while the temporary file comes into being or
// leaves, so that a handler finds the file recorded exactly while it exists.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// ".shxtmp-" and eight random letters or digits: 16 bytes, so any name the
// folder accepts for the target leaves room for the temporary beside it.
void choose_temporary_name(unsigned attempt) {
  constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char noise[8] = {};
  if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    // No random bytes yet (early boot): the clock and the process differ
    // enough, and O_EXCL makes a clash only cost another attempt.
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) * 2654435761u +
                                static_cast<std::uint64_t>(::getpid()) * 40503u + attempt;
    for (std::size_t i = 0; i < sizeof noise; ++i) noise[i] = static_cast<unsigned char>(mixed >> (8 * i));
  }
  std::memcpy(unfinished_name, ".shxtmp-", 8);
  for (std::size_t i = 0; i < sizeof noise; ++i) unfinished_name[8 + i] = letters[noise[i] % (sizeof letters - 1)];
  unfinished_name[16] = '\0';
}

// Creates the temporary file in `folder` and records it for the signal
// handlers; -1 with errno set on failure. Called with signals held.
int create_temporary(int folder, mode_t mode) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    choose_temporary_name(attempt);
    const int descriptor = ::openat(folder, unfinished_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (descriptor >= 0) {
      unfinished_folder = folder;
      unfinished_exists = 1;
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

void forget_temporary() {
  unfinished_exists = 0;
  unfinished_folder = -1;
}

struct Resolved {
  std::string path;
  int error = 0;
};

// The path the symbolic link `path` names, a relative one read from the
// link's own folder; nullopt when `path` is no link, or with `error` set when
// the link cannot be read.
std::optional<std::string> link_target(const std::string& path, int& error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  error = length < 0 ? errno : length == 0 ? ENOENT : static_cast<std::size_t>(length) == sizeof target ? ENAMETOOLONG : 0;
  if (error != 0) return std::nullopt;
  const std::string text(target, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return text[0] == '/' || slash == std::string::npos ? text : path.substr(0, slash + 1) + text;
}

// Where a chain of symbolic links named as the output ends. A path that is no
// link is its own end.
Resolved follow_links(std::string path) {
  for (int followed = 0; followed <= most_links_followed; ++followed) {
    int error = 0;
    std::optional<std::string> next = link_target(path, error);
    if (error != 0) return {path, error};
    if (!next) return {path, 0};
    path = std::move(*next);
  }
  return {path, ELOOP};
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The descriptor a name of the process's own descriptors stands for:
// /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, and N under /proc/self/fd,
// /proc/thread-self/fd or /proc/PID/fd with this process's PID.
std::optional<int> descriptor_named(const std::string& path) {
  if (path == "/dev/stdin") return 0;
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  const std::string own_folder = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(own_folder)}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view number = std::string_view(path).substr(folder.size());
    if (!all_digits(number)) return std::nullopt;
    return std::stoi(std::string(number));
  }
  return std::nullopt;
}

// The open descriptor, taking writes, that `path` names, itself or through
// links (a link to /dev/stdout). Such a name stands for the descriptor, not
// for the file's name the kernel shows behind it: standard output appending
// to a log must get the bytes at its end, not see the log replaced.
std::optional<int> own_writable_descriptor(std::string path) {
  for (int followed = 0; followed <= most_links_followed; ++followed) {
    if (const std::optional<int> descriptor = descriptor_named(path)) {
      const int flags = ::fcntl(*descriptor, F_GETFL);
      if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return std::nullopt;
      return descriptor;
    }
    int error = 0;
    std::optional<std::string> next = link_target(path, error);
    if (!next) return std::nullopt;
    path = std::move(*next);
  }
  return std::nullopt;
}

bool names_file(const std::string& path, const struct stat& file) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_dev == file.st_dev && info.st_ino == file.st_ino;
}

std::string write_in_place(const std::string& path, std::span<const std::uint8_t> bytes, bool regular_file) {
  // A plain file is emptied first, so no tail of its old contents stays.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regular_file ? O_TRUNC : 0));
  if (descriptor < 0) return reason_from(errno);
  std::string reason = write_to_descriptor(descriptor, bytes);
  if (::close(descriptor) != 0 && reason.empty()) reason = reason_from(errno);
  return reason;
}

// Writes at the descriptor's own position (at the end when it appends). A
// plain file that does not append ends with the bytes, so no tail of older
// contents stays beyond them.
std::string write_through(int descriptor, std::span<const std::uint8_t> bytes) {
  // What the program has printed to the stream of that descriptor comes first.
  if (descriptor == STDOUT_FILENO) std::fflush(stdout);
  if (descriptor == STDERR_FILENO) std::fflush(stderr);
  std::string reason = write_to_descriptor(descriptor, bytes);
  struct stat info {};
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (!reason.empty() || flags < 0 || (flags & O_APPEND) != 0) return reason;
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return reason;
  const off_t end = ::lseek(descriptor, 0, SEEK_CUR);
  if (end >= 0 && ::ftruncate(descriptor, end) != 0) reason = reason_from(errno);
  return reason;
}

std::string write_temporary(int descriptor, const struct stat* replaced, std::span<const std::uint8_t> bytes) {
  // The permission bits only: a set-user-ID bit must not pass to a file now owned by whoever writes it.
  if (replaced != nullptr && ::fchmod(descriptor, replaced->st_mode & 0777) != 0) return reason_from(errno);
  std::string reason = write_to_descriptor(descriptor, bytes);
  // On disk before the rename, so a crash of the machine cannot leave an empty file under the name.
  if (reason.empty() && ::fsync(descriptor) != 0) reason = reason_from(errno);
  return reason;
}

// Writes a temporary file beside `path` and renames it over `path`.
// `replaced` is the file there now, if any.
std::string replace_by_rename(const std::string& path, const struct stat* replaced,
                              std::span<const std::uint8_t> bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string folder_path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return reason_from(EISDIR);
  const int folder = ::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return reason_from(errno);

  int descriptor = -1;
  int create_error = 0;
  {
    const SignalsHeld held;
    // A new file gets 0666 less the umask from the system itself; a replaced
    // one starts private and takes the old file's mode before any byte is in.
    descriptor = create_temporary(folder, replaced != nullptr ? 0600 : 0666);
    create_error = errno;
  }
  if (descriptor < 0) {
    ::close(folder);
    // A folder this user may not write to can still hold a file they may
    // write: that file is written in place, without the rename's safety.
    const bool folder_closed_to_us = create_error == EACCES || create_error == EPERM;
    if (folder_closed_to_us && replaced != nullptr && ::access(path.c_str(), W_OK) == 0) {
      return write_in_place(path, bytes, true);
    }
    return reason_from(create_error);
  }
  std::string reason = write_temporary(descriptor, replaced, bytes);
  if (::close(descriptor) != 0 && reason.empty()) reason = reason_from(errno);
  {
    const SignalsHeld held;
    if (reason.empty() && ::renameat(folder, unfinished_name, folder, name.c_str()) != 0) reason = reason_from(errno);
    if (!reason.empty()) ::unlinkat(folder, unfinished_name, 0);
    forget_temporary();
  }
  ::close(folder);
  return reason;
}

}  // namespace

std::string write_to_descriptor(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return reason_from(errno);
    if (written == 0) return reason_from(ENOSPC);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return "";
}

std::string put_file_in_place(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path.empty()) return reason_from(ENOENT);
  if (const std::optional<int> descriptor = own_writable_descriptor(path)) return write_through(*descriptor, bytes);
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (!exists && errno != ENOENT) return reason_from(errno);
  if (exists && S_ISDIR(target.st_mode)) return reason_from(EISDIR);
  if (exists && !S_ISREG(target.st_mode)) return write_in_place(path, bytes, false);

  const Resolved resolved = follow_links(path);
  if (resolved.error != 0) return reason_from(resolved.error);
  // A link the kernel resolves to no name of this file (/dev/stdout onto a
  // deleted file, or one seen from elsewhere): the file is written through it.
  if (exists && !names_file(resolved.path, target)) return write_in_place(path, bytes, true);
  return replace_by_rename(resolved.path, exists ? &target : nullptr, bytes);
}

bool same_existing_file(const std::string& first, const std::string& second) {
  struct stat one {};
  struct stat other {};
  return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

void remove_unfinished_output() {
  if (unfinished_exists) ::unlinkat(unfinished_folder, unfinished_name, 0);  // async-signal-safe
}

}  // namespace platform
