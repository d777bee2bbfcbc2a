// Loading the font file: the name as typed, the file found the way the old
// platform found it, read whole, then the table built from the image (the
// file layout is described at the top of shx_format.cpp).
#include "font/font.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#if defined(__linux__) || defined(__APPLE__)
#include <dlfcn.h>
#endif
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

#ifndef SHXTEXT_INSTALLED_FONTS
#define SHXTEXT_INSTALLED_FONTS "/usr/local/share/shxtext/fonts"
#endif
constexpr const char* configured_fonts_folder = SHXTEXT_INSTALLED_FONTS;

// The folder of the running program, "" when the system does not say.
std::string directory_of_program() {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? "" : program.substr(0, slash);
}

#ifndef SHXTEXT_LIBRARY_TO_FONTS
#define SHXTEXT_LIBRARY_TO_FONTS "../share/shxtext/fonts"
#endif
#ifndef SHXTEXT_MODULE_TO_FONTS
#define SHXTEXT_MODULE_TO_FONTS "../../../share/shxtext/fonts"
#endif

// The fonts' folders where they are installed beside the shared object this
// code is part of: the C library (PREFIX/lib/libshxtext.so) or the Python
// module (PREFIX/lib/python3/dist-packages) finds PREFIX/share/shxtext/fonts.
// None when it is part of the program itself or the system does not say.
std::vector<std::string> fonts_beside_shared_object() {
#if defined(__linux__) || defined(__APPLE__)
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&directory_of_program), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string object = info.dli_fname;
  const std::size_t slash = object.rfind('/');
  if (slash == std::string::npos || object.find(".so", slash) == std::string::npos) return {};
  const std::string folder = object.substr(0, slash + 1);
  return {folder + SHXTEXT_LIBRARY_TO_FONTS, folder + SHXTEXT_MODULE_TO_FONTS};
#else
  return {};
#endif
}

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

// The entries of the name's directory whose names equal the name's last
// component regardless of case: how many, and the path of the first.
struct Namesakes {
  std::optional<std::string> first;
  int count = 0;
};

Namesakes case_insensitive_matches(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string_view wanted = slash == std::string::npos ? std::string_view(name)
                                                             : std::string_view(name).substr(slash + 1);
  Namesakes namesakes;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return namesakes;
  while (const dirent* entry = ::readdir(listing)) {
    if (equal_ignoring_case(entry->d_name, wanted) && ++namesakes.count == 1) namesakes.first = prefix + entry->d_name;
  }
  ::closedir(listing);
  return namesakes;
}

// What a name finds: a regular file, something else that has the name (a
// directory, a FIFO, a device, a name the system refuses, several namesakes),
// or nothing at all.
struct Lookup {
  std::optional<FoundFile> file;
  bool nothing_there = false;
  bool unsearchable = false;  // the system refused to look (the folder is a file, is closed, the path too long)
};

// The file a name stands for: exactly that name, or, when nothing at all has
// that name, its single case-insensitive namesake in the same directory
// (several are not found). Something that exists under the exact name but is
// no regular file (a directory, a FIFO, a device) is not found.
Lookup look_up(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) == 0) return {if_regular(name, info), false};
  if (errno != ENOENT) return {std::nullopt, false, true};  // a name too long, a file in place of a directory, ...
  const Namesakes namesakes = case_insensitive_matches(name);
  if (namesakes.count == 0) return {std::nullopt, true};
  if (namesakes.count > 1 || ::stat(namesakes.first->c_str(), &info) != 0) return {};
  return {if_regular(*namesakes.first, info), false};
}

std::optional<FoundFile> find_font_file(std::string_view typed) { return look_up(c_string_part(typed)).file; }

// The folders searched for a name without a folder that the current directory
// lacks: those of SHXTEXT_FONTS in order (empty entries skipped), then the
// project's installed fonts.
std::vector<std::string> font_folders() {
  std::vector<std::string> folders;
  const char* listed = std::getenv("SHXTEXT_FONTS");
  std::string_view rest = listed != nullptr ? listed : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  for (std::string& folder : installed_font_folders()) folders.push_back(std::move(folder));
  return folders;
}

// A name with a folder is looked up there only; a bare name in the current
// directory, then in the font folders. A folder that cannot be searched (no
// folder at all, closed to this user, a path too long) is passed over.
std::optional<FoundFile> search_font_file(std::string_view typed) {
  const std::string name = c_string_part(typed);
  const Lookup here = look_up(name);
  if (!here.nothing_there || name.find('/') != std::string::npos || name.empty()) return here.file;
  for (const std::string& folder : font_folders()) {
    const Lookup there = look_up(folder + "/" + name);
    if (!there.nothing_there && !there.unsearchable) return there.file;
  }
  return std::nullopt;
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

FontsOutcome failure_of_fonts(std::string message) {
  FontsOutcome outcome;
  outcome.message = std::move(message);
  return outcome;
}

// A pair's failure names the part that failed, as typed, before the line end.
std::string naming_part(std::string message, const std::string& part) {
  if (!message.empty() && message.back() == '\n') message.pop_back();
  return message + " (" + part + ")\n";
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

std::vector<std::string> installed_font_folders() {
  std::vector<std::string> folders;
  const std::string program_directory = directory_of_program();
  if (!program_directory.empty()) folders.push_back(program_directory + "/../share/shxtext/fonts");
  for (std::string& folder : fonts_beside_shared_object()) folders.push_back(std::move(folder));
  folders.emplace_back(configured_fonts_folder);
  return folders;
}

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
  const std::optional<FoundFile> file = search_font_file(name);
  if (!file || file->size_bytes == 0) return failure("FSIZE: file not found\n");
  return load_font_file(file->path, file->size_bytes);
}

namespace {

// Whether the identification text (the first line) names one of the three
// kinds; a refused file that names none is no SHX font at all.
bool names_a_kind(const FontImage& image) {
  std::string_view text(reinterpret_cast<const char*>(image.data()), std::min<std::size_t>(image.size(), 128));
  text = text.substr(0, text.find_first_of(std::string_view("\r\n\x1a\0", 4)));
  return text.find("shapes") != std::string_view::npos || text.find("unifont") != std::string_view::npos ||
         text.find("bigfont") != std::string_view::npos;
}

}  // namespace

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
  if (!parsed.font) return failure("FORMAT: " + (names_a_kind(image) ? parsed.refusal : "not an SHX font") + "\n");

  LoadOutcome outcome;
  outcome.status = 0;
  outcome.image = std::move(image);
  outcome.font = std::move(*parsed.font);
  return outcome;
}

FontsOutcome load_fonts_named(std::string_view typed_name) {
  const std::string name = c_string_part(typed_name);
  const std::size_t comma = name.find(',');
  FontsOutcome outcome;
  if (comma == std::string::npos || search_font_file(with_shx_suffix(name))) {
    LoadOutcome single = load_font_named(name);
    if (single.status != 0) return failure_of_fonts(std::move(single.message));
    outcome.fonts.primary = {std::move(single.image), std::move(single.font)};
    outcome.status = 0;
    return outcome;
  }
  if (name.find(',', comma + 1) != std::string::npos) {
    return failure_of_fonts("FORMAT: a pair of fonts is two names, primary,bigfont (" + name + ")\n");
  }
  const std::string primary_name = name.substr(0, comma);
  const std::string bigfont_name = name.substr(comma + 1);
  LoadOutcome primary = load_font_named(primary_name);
  if (primary.status != 0) return failure_of_fonts(naming_part(primary.message, primary_name));
  if (primary.font.kind == FontKind::bigfont) {
    return failure_of_fonts(naming_part("FORMAT: a bigfont cannot be the first font of a pair\n", primary_name));
  }
  LoadOutcome bigfont = load_font_named(bigfont_name);
  if (bigfont.status != 0) return failure_of_fonts(naming_part(bigfont.message, bigfont_name));
  if (bigfont.font.kind != FontKind::bigfont) {
    return failure_of_fonts(naming_part("FORMAT: the second font of a pair is not a bigfont\n", bigfont_name));
  }
  outcome.fonts.primary = {std::move(primary.image), std::move(primary.font)};
  outcome.fonts.bigfont = Font{std::move(bigfont.image), std::move(bigfont.font)};
  outcome.status = 0;
  return outcome;
}

std::vector<std::string> font_file_paths(std::string_view typed_name) {
  const std::string name = c_string_part(typed_name);
  const std::size_t comma = name.find(',');
  std::vector<std::string> paths;
  const bool one_font = comma == std::string::npos || search_font_file(with_shx_suffix(name));
  for (const std::string& part : one_font ? std::vector<std::string>{name}
                                          : std::vector<std::string>{name.substr(0, comma), name.substr(comma + 1)}) {
    if (const std::optional<FoundFile> file = search_font_file(with_shx_suffix(part))) paths.push_back(file->path);
  }
  return paths;
}

std::optional<FontPair> load_fonts() {
  platform::print("Name der SHX-Datei : ");
  FontsOutcome outcome = load_fonts_named(platform::read_line());
  if (outcome.status != 0) {
    platform::print(outcome.message);
    return std::nullopt;
  }
  return std::move(outcome.fonts);
}

int load_font() {
  std::optional<FontPair> fonts = load_fonts();
  if (!fonts) return 1;
  zeichen = std::move(fonts->primary.image);
  buchst_array = fonts->primary.index.table;
  above = fonts->primary.index.above;
  return 0;
}

}  // namespace font
