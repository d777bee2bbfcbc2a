// OpenType and TrueType through FontForge: the SVG font written to a
// temporary folder, the project's script run on it with Debian's Python,
// and the font it made read back.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "font/font.h"
#include "platform/output_file.h"
#include "tools/conversion.h"

// Declared by hand because POSIX has programs do so; run_program passes it on so that the child
// inherits the environment.
extern char** environ;

namespace tools {
namespace {

#ifndef SHXTEXT_SOURCE_TOOLS_DIR
// Used when the build defines no folder. Being relative, it is resolved against the working
// directory.
#define SHXTEXT_SOURCE_TOOLS_DIR "tools"
#endif

constexpr const char* script_name = "shx_to_otf.py";
// The exit status by which the script says that FontForge is missing; both sides must keep the
// same number.
constexpr int status_fontforge_missing = 3;

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// A folder of our own under TMPDIR, removed with everything in it.
class TemporaryFolder {
 public:
  // mkdtemp overwrites the X's in place, hence the writable string. On failure path_ stays empty,
  // which made() reports and the destructor respects. An empty TMPDIR counts as unset.
  TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/shxconv.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    // Files go first because rmdir removes only an empty folder. A name that was handed out but
    // never written merely makes unlink fail; a file not named through file() would keep the
    // folder in place.
    for (const std::string& file : files_) ::unlink(file.c_str());
    if (!path_.empty()) ::rmdir(path_.c_str());
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  bool made() const { return !path_.empty(); }
  // The path of a file in the folder, removed with it.
  std::string file(const std::string& name) {
    // Recorded before the file exists, so it is removed even when the child process is the one
    // that writes it.
    files_.push_back(path_ + "/" + name);
    return files_.back();
  }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty text, which opentype_font relies on when it looks
  // for the output.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_whole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the state is tested, since a write error such as a full disk may show only when
  // the buffer is flushed.
  out.close();
  return static_cast<bool>(out);
}

// The last line the script wrote on standard error, for the message.
std::string last_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // A Python traceback ends with the exception itself, so this line tells the most. Line ends at
  // the tail are already stripped, or the result would be empty.
  const std::size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

// Runs the program with its standard output discarded and its standard
// error into `log`; its exit status, 127 when it could not be started, -1
// when it ended by a signal.
int run_program(const std::vector<std::string>& arguments, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  // The pointers lead into the strings of arguments, which must stay alive and unchanged until the
  // spawn returns.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  // No shell takes part, so a family name with blanks or quotes arrives as one argument. PATH is
  // not searched either: the first argument must be a path to the program.
  const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 127;
  int status = 0;
  // A signal handled by this process can interrupt the wait; stopping then would leave the child
  // running while its files are removed.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<std::string> find_opentype_script() {
  std::vector<std::string> places;
  // The parent of each installed font folder is tried first and the source folder last, so an
  // installed script wins over the one in the source tree.
  for (const std::string& fonts : font::installed_font_folders()) places.push_back(fonts + "/..");
  places.emplace_back(SHXTEXT_SOURCE_TOOLS_DIR);
  for (const std::string& place : places) {
    if (readable(place + "/" + script_name)) return place + "/" + script_name;
  }
  return std::nullopt;
}

OpenTypeResult opentype_font(const ConvertedFont& font, double pen_width, bool truetype) {
  OpenTypeResult result;
  const std::optional<std::string> script = find_opentype_script();
  if (!script) {
    result.failure = std::string("cannot find ") + script_name + " (is shxtext installed, or built?)";
    return result;
  }
  // Lives until the function returns, so every exit below removes the files; the font's bytes are
  // copied into the result before that.
  TemporaryFolder folder;
  if (!folder.made()) {
    result.failure = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return result;
  }
  const std::string svg = folder.file("font.svg");
  // The extension is all that tells the script which format is wanted; no other argument repeats
  // it.
  const std::string output = folder.file(truetype ? "font.ttf" : "font.otf");
  const std::string log = folder.file("fontforge.log");
  if (!write_whole(svg, svg_font(font))) {
    result.failure = "cannot write the temporary SVG font";
    return result;
  }
  const double scale = svg_units_per_font_unit(font);
  const char* chosen_python = std::getenv("SHXCONV_PYTHON");
  const std::string python = chosen_python && chosen_python[0] ? chosen_python : "/usr/bin/python3";
  // The script receives these by position. The pen width is a fraction of the font's height,
  // brought to SVG units like the height and descent: 0.05 with a scaled height of 1000 gives 50.
  const int status = run_program({python, *script, svg, output, compact_number(pen_width * scale * font.height, 3),
                                  font.family, compact_number(scale * font.height, 3),
                                  compact_number(scale * font.descent, 3)},
                                 log);
  // Comes before the general failure test, which would also match these two and leave
  // fontforge_missing unset. 127 means that Python itself could not be started.
  if (status == status_fontforge_missing || status == 127) {
    result.fontforge_missing = true;
    result.failure = "FontForge is not installed (Debian: fontforge and python3-fontforge); .otf and .ttf need it";
    return result;
  }
  if (status != 0) {
    // An end by a signal (-1) lands here as well; the log may then be empty, and the message goes
    // without a reason.
    const std::string reason = last_line(read_whole(log));
    result.failure = "FontForge failed" + (reason.empty() ? std::string() : ": " + reason);
    return result;
  }
  const std::string bytes = read_whole(output);
  // Exit status 0 alone is not taken as success: an output that is absent or empty still counts as
  // a failure.
  if (bytes.empty()) {
    result.failure = "FontForge wrote no font";
    return result;
  }
  result.bytes.assign(bytes.begin(), bytes.end());
  return result;
}

}  // namespace tools
