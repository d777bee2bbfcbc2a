// Loading the font file: the name as typed, the file found the way the old
// platform found it, read whole, then the table built from the image (the
// file layout is described at the top of shx_format.cpp).
#include "font/font.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"

namespace font {

FontImage zeichen;
CharTable buchst_array{};
int above = 0;

namespace {

constexpr std::string_view shx_suffix = ".SHX";

// ---- Names -----------------------------------------------------------------

char fold_to_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only ASCII letters are folded, as the old runtime's comparison did.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_to_upper(a[i]) != fold_to_upper(b[i])) return false;
  }
  return true;
}

// A name reaches the system as a C string, so it ends at its first NUL.
std::string c_string_part(std::string_view name) { return std::string(name.substr(0, name.find('\0'))); }

// ---- Finding the file --------------------------------------------------------

// Sizes of files beyond 2 GiB, on 32-bit systems too (the build asks for
// 64-bit file offsets), so that no font is "not found" for its size.
static_assert(sizeof(off_t) >= 8, "build with -D_FILE_OFFSET_BITS=64");

struct FoundFile {
  std::string path;
  std::int64_t size_bytes = 0;
};

std::optional<FoundFile> if_regular(const std::string& path, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  return FoundFile{path, static_cast<std::int64_t>(info.st_size)};
}

// The one entry of the name's directory whose name equals the name's last
// component regardless of case; none when there are none or several.
std::optional<std::string> single_case_insensitive_match(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string_view wanted = slash == std::string::npos ? std::string_view(name)
                                                             : std::string_view(name).substr(slash + 1);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> match;
  int matches = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (equal_ignoring_case(entry->d_name, wanted) && ++matches == 1) match = prefix + entry->d_name;
  }
  ::closedir(listing);
  if (matches != 1) return std::nullopt;
  return match;
}

// The file a name stands for: exactly that name, or, when nothing at all has
// that name, its single case-insensitive namesake in the same directory.
// Something that exists under the exact name but is no regular file (a
// directory, a FIFO, a device) is not found.
std::optional<FoundFile> find_font_file(std::string_view typed) {
  const std::string name = c_string_part(typed);
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) return if_regular(name, info);
  if (errno != ENOENT) return std::nullopt;  // a name too long, a file in place of a directory, ...
  const std::optional<std::string> namesake = single_case_insensitive_match(name);
  if (!namesake || ::stat(namesake->c_str(), &info) != 0) return std::nullopt;
  return if_regular(*namesake, info);
}

// ---- Reading the file --------------------------------------------------------

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Opens for reading only. O_NONBLOCK keeps the open from hanging should the
// name have become a FIFO since it was checked; the descriptor is checked
// again to be a regular file, on which O_NONBLOCK changes nothing.
int open_regular_for_reading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads up to `count` bytes, going on after short reads until end of file.
// Returns the bytes read, or -1 when a read fails.
std::int64_t read_fully(int fd, std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, into + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

// True when the whole file, exactly size bytes, went into the image: it ended
// neither earlier (it shrank) nor later (it grew since its size was taken).
bool read_whole_file(int fd, FontImage& image) {
  if (read_fully(fd, image.data(), image.size()) != static_cast<std::int64_t>(image.size())) return false;
  std::uint8_t beyond = 0;
  return read_fully(fd, &beyond, 1) == 0;
}

// ---- Messages ----------------------------------------------------------------

LoadOutcome failure(std::string message) {
  LoadOutcome outcome;
  outcome.message = std::move(message);
  return outcome;
}

// A size as the old runtime's 32-bit size held it, the largest beyond that.
std::int32_t size_in_32_bits(std::int64_t size_bytes) {
  constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t smallest = std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(size_bytes > largest ? largest : size_bytes < smallest ? smallest : size_bytes);
}

// The size as a signed 32-bit number on every system, also where `long` has 64 bits.
std::string read_message(std::int64_t size_bytes) {
  char text[80];
  std::snprintf(text, sizeof text, "READ: can't read %" PRId32 " bytes from file\n", size_in_32_bits(size_bytes));
  return text;
}

}  // namespace

std::string with_shx_suffix(std::string name) {
  const bool has_suffix =
      name.size() >= shx_suffix.size() && equal_ignoring_case(std::string_view(name).substr(name.size() - shx_suffix.size()), shx_suffix);
  if (!has_suffix) name += shx_suffix;
  return name;
}

std::int32_t fsize(const std::string& name) {
  const std::optional<FoundFile> file = find_font_file(name);
  if (!file) return 0;
  return size_in_32_bits(file->size_bytes);
}

LoadOutcome load_font_named(std::string_view typed_name) {
  const std::string name = with_shx_suffix(c_string_part(typed_name));
  const std::optional<FoundFile> file = find_font_file(name);
  if (!file || file->size_bytes == 0) return failure("FSIZE: file not found\n");
  return load_font_file(file->path, file->size_bytes);
}

LoadOutcome load_font_file(const std::string& path, std::int64_t size_bytes) {
  if (size_bytes < 0 || size_bytes > max_font_file_bytes) return failure(read_message(size_bytes));

  FontImage image;
  try {
    image.resize(static_cast<std::size_t>(size_bytes));
  } catch (const std::bad_alloc&) {
    return failure("CALLOC: not enough memory (zeichen)\n");
  }

  {
    const FileHandle handle(open_regular_for_reading(path));
    if (handle.fd() < 0) return failure("OPEN: can't open file\n");
    if (!read_whole_file(handle.fd(), image)) return failure(read_message(size_bytes));
  }  // closed here, before the table is built

  ParseResult parsed;
  try {
    parsed = parse_font(image);
  } catch (const std::bad_alloc&) {
    return failure("CALLOC: not enough memory (buchst_array)\n");
  }
  if (!parsed.font) return failure("FORMAT: " + parsed.refusal + "\n");

  LoadOutcome outcome;
  outcome.status = 0;
  outcome.image = std::move(image);
  outcome.font = *parsed.font;
  return outcome;
}

int load_font() {
  platform::print("Name der SHX-Datei : ");
  LoadOutcome outcome = load_font_named(platform::read_line());
  if (outcome.status != 0) {
    platform::print(outcome.message);
    return 1;
  }
  zeichen = std::move(outcome.image);
  buchst_array = outcome.font.table;
  above = outcome.font.above;
  return 0;
}

}  // namespace font
