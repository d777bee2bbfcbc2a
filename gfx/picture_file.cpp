// Saving the picture: the bytes go to a temporary file in the target's own
// directory (so the rename stays on one file system and is atomic), then the
// rename puts it in place. A run that is interrupted leaves either the old
// file or the whole new one; a signal during the write removes the temporary.
// A target that is no file but a device or FIFO (/dev/null, /dev/full,
// /dev/stdout) is written to in place: a rename would replace the device
// node itself, as root even /dev/null.
#include "gfx/picture_file.h"
#include "gfx/vector_picture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal.h"

namespace gfx {
namespace {

// Read by the signal cleanup, so plain storage and a sig_atomic_t flag.
char temporary_path[4096];
volatile std::sig_atomic_t temporary_exists = 0;

void remove_temporary_on_signal() {
  if (temporary_exists) ::unlink(temporary_path);  // unlink is async-signal-safe
}

std::string reason_from_errno() { return std::strerror(errno); }

void forget_temporary(bool remove) {
  if (remove && temporary_exists) ::unlink(temporary_path);
  temporary_exists = 0;
  platform::set_signal_cleanup(nullptr);
}

// mkstemp creates the file 0600; a saved picture gets the usual 0666 less umask.
bool give_usual_permissions(int descriptor) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(descriptor, 0666 & ~mask) == 0;
}

bool write_all(int descriptor, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::string write_temporary(int descriptor, const std::vector<std::uint8_t>& bytes) {
  if (!give_usual_permissions(descriptor)) return reason_from_errno();
  if (!write_all(descriptor, bytes)) return reason_from_errno();
  // On disk before the rename, so a crash of the machine cannot leave an empty picture under the name.
  if (::fsync(descriptor) != 0) return reason_from_errno();
  return "";
}

// Exists and is neither a regular file nor a directory (which the rename
// refuses with its own reason).
bool names_a_device_or_fifo(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::string write_in_place(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return reason_from_errno();
  std::string reason = write_all(descriptor, bytes) ? "" : reason_from_errno();
  if (::close(descriptor) != 0 && reason.empty()) reason = reason_from_errno();
  return reason;
}

}  // namespace

std::string replace_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (names_a_device_or_fifo(path)) return write_in_place(path, bytes);
  const std::string pattern = path + ".tmp-XXXXXX";
  if (pattern.size() >= sizeof temporary_path) return "the path is too long";
  std::memcpy(temporary_path, pattern.c_str(), pattern.size() + 1);

  platform::set_signal_cleanup(remove_temporary_on_signal);
  const int descriptor = ::mkostemp(temporary_path, O_CLOEXEC);
  if (descriptor < 0) {
    const std::string reason = reason_from_errno();
    forget_temporary(false);
    return reason;
  }
  temporary_exists = 1;

  std::string reason = write_temporary(descriptor, bytes);
  if (::close(descriptor) != 0 && reason.empty()) reason = reason_from_errno();
  if (reason.empty() && ::rename(temporary_path, path.c_str()) != 0) reason = reason_from_errno();
  forget_temporary(!reason.empty());  // after a rename there is nothing left to remove
  return reason;
}

std::string write_output_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (path != "-") return replace_file(path, bytes);
  if (!write_all(STDOUT_FILENO, bytes)) return reason_from_errno();
  return "";
}

}  // namespace gfx
