/*
 * Reads a file or a stream whole into memory, in chunks, and stops once more than the allowed
 * number of bytes has arrived. Both paths grow the buffer by a chunk, read into it and cut it back
 * to what came. Any failure returns empty bytes with a reason, so callers never get part of an
 * input.
 */
#include "tools/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>

#include "tools/layout.h"

namespace tools {
namespace {

constexpr std::size_t chunk_bytes = std::size_t{64} << 10;

std::string too_large(std::size_t largest, const std::string& what) {
  return "larger than " + std::to_string(largest >> 20) + " MiB, the largest " + what + " the tools read";
}

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }

 private:
  int descriptor_;
};

Input read_stream(std::istream& in, std::size_t largest, const std::string& what) {
  Input input;
  while (input.bytes.size() <= largest) {
    const std::size_t had = input.bytes.size();
    input.bytes.resize(had + chunk_bytes);
    in.read(input.bytes.data() + had, static_cast<std::streamsize>(chunk_bytes));
    input.bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    // A short last chunk sets the fail state too, so its bytes are counted before this test. Only
    // bad() afterwards means a real error.
    if (!in) break;
  }
  if (in.bad()) return {{}, "read error"};
  if (input.bytes.size() > largest) return {{}, too_large(largest, what)};
  return input;
}

}  // namespace

Input read_input(const std::string& path, std::istream& in, std::size_t largest, const std::string& what) {
  if (path == "-") return read_stream(in, largest, what);
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return {{}, std::strerror(errno)};
  Input input;
  struct stat status {};
  // The size allows an early refusal, but the loop keeps its own bound, since a file can grow and
  // a device has no useful size.
  if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode)) {
    if (static_cast<std::uint64_t>(status.st_size) > largest) return {{}, too_large(largest, what)};
    input.bytes.reserve(static_cast<std::size_t>(status.st_size) + chunk_bytes);  // room for the read that finds the end
  }
  while (input.bytes.size() <= largest) {
    const std::size_t had = input.bytes.size();
    input.bytes.resize(had + chunk_bytes);
    const ssize_t count = ::read(file.get(), input.bytes.data() + had, chunk_bytes);
    if (count < 0 && errno == EINTR) {
      // Takes back the unused chunk before the interrupted read is tried again.
      input.bytes.resize(had);
      continue;
    }
    if (count < 0) return {{}, std::strerror(errno)};
    input.bytes.resize(had + static_cast<std::size_t>(count));
    if (count == 0) break;
  }
  if (input.bytes.size() > largest) return {{}, too_large(largest, what)};
  return input;
}

}  // namespace tools
