// The command lines of shxc and shxdump: arguments, files and messages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "tools/tools.h"

namespace tools {
namespace {

constexpr std::string_view shxc_usage = "usage: shxc SOURCE [-o OUT.shx]\n";
constexpr std::string_view shxdump_usage = "usage: shxdump FONT.shx\n";

struct FileContents {
  std::string bytes;
  std::string failure;  // set when the file could not be read
};

FileContents read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {{}, std::strerror(errno)};
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) return {{}, "read error"};
  return {contents.str(), {}};
}

bool write_all(int descriptor, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Writes a temporary file next to the target and renames it into place, so
// that a reader (or a second build compiling the same font at the same time)
// sees either the old file or the whole new one, never a part.
std::string write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return std::strerror(errno);
  bool written = ::fchmod(descriptor, 0644) == 0 && write_all(descriptor, bytes);
  const int saved_errno = errno;
  written = ::close(descriptor) == 0 && written;
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return {};
  const std::string failure = std::strerror(written ? errno : saved_errno);
  std::remove(temporary.c_str());
  return failure;
}

// SOURCE with its ending replaced by .shx (or .shx appended to a name without one).
std::string default_output(const std::string& source) {
  const std::size_t slash = source.rfind('/');
  const std::size_t dot = source.rfind('.');
  const bool has_ending = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_ending ? source.substr(0, dot) : source) + ".shx";
}

struct ShxcArguments {
  std::string source;
  std::string output;
};

std::optional<ShxcArguments> parse_shxc_arguments(std::span<const std::string> arguments) {
  ShxcArguments parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "-o" && i + 1 < arguments.size() && parsed.output.empty()) {
      parsed.output = arguments[++i];
    } else if (!arguments[i].empty() && arguments[i][0] != '-' && parsed.source.empty()) {
      parsed.source = arguments[i];
    } else {
      return std::nullopt;
    }
  }
  if (parsed.source.empty()) return std::nullopt;
  if (parsed.output.empty()) parsed.output = default_output(parsed.source);
  return parsed;
}

}  // namespace

int run_shxc(std::span<const std::string> arguments, std::ostream& err) {
  const std::optional<ShxcArguments> parsed = parse_shxc_arguments(arguments);
  if (!parsed) {
    err << shxc_usage;
    return 2;
  }
  const FileContents source = read_file(parsed->source);
  if (!source.failure.empty()) {
    err << "shxc: " << parsed->source << ": " << source.failure << "\n";
    return 1;
  }
  const CompileResult compiled = compile_shape_source(source.bytes);
  for (const SourceError& error : compiled.errors) err << parsed->source << ":" << error.line << ": " << error.message << "\n";
  if (!compiled.errors.empty()) return 1;
  if (parsed->output == parsed->source) {
    err << "shxc: " << parsed->output << ": the output would replace the source\n";
    return 1;
  }
  const std::string failure = write_file_atomically(parsed->output, compiled.font);
  if (!failure.empty()) {
    err << "shxc: " << parsed->output << ": " << failure << "\n";
    return 1;
  }
  return 0;
}

int run_shxdump(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') {
    err << shxdump_usage;
    return 2;
  }
  const std::string& path = arguments[0];
  const FileContents font = read_file(path);
  if (!font.failure.empty()) {
    err << "shxdump: " << path << ": " << font.failure << "\n";
    return 1;
  }
  std::vector<std::string> problems;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(font.bytes.data());
  out << dump_font(std::span<const std::uint8_t>(bytes, font.bytes.size()), problems);
  for (const std::string& problem : problems) err << path << ": " << problem << "\n";
  return problems.empty() ? 0 : 1;
}

}  // namespace tools
