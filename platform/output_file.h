// Putting a finished file in place, for the picture and the compiled font:
// never a cut file under the target's name, never a device, FIFO or link
// replaced by a plain file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Writes `bytes` as the file `path` and returns "" on success, else the
// system's reason (nothing left behind beside the target).
// - A name of one of the process's own open descriptors (/dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N, or a link to
//   one) that takes writes is written through that descriptor as it is
//   open, so a standard output that appends to a file appends the bytes.
// - A device or FIFO (also one reached through a link) is written to directly.
// - A symbolic link is followed: the file it names is replaced (or created,
//   when the link dangles) and the link stays.
// - Otherwise the bytes go to a temporary file in the target's own folder,
//   are flushed to disk and renamed over the target, so a reader sees the
//   old file or the whole new one; when the folder refuses the temporary
//   file but the existing target may be written, the target is emptied and
//   written in place instead. The new file keeps the mode of the file it
//   replaces, or gets the mode a new file gets under the umask. A signal that
//   ends the process meanwhile removes the temporary (see
//   `remove_unfinished_output`).
std::string put_file_in_place(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes all of `bytes` to an open descriptor, retrying after interruptions;
// "" on success, else the reason.
std::string write_to_descriptor(int descriptor, std::span<const std::uint8_t> bytes);

// True when both paths name one existing file (the same device and inode),
// however they are spelt: through links, "./", "..", or as two hard links.
bool same_existing_file(const std::string& first, const std::string& second);

// Removes the temporary file of a write still under way. Async-signal-safe;
// the fatal-signal handlers call it before the process ends.
void remove_unfinished_output();

}  // namespace platform
