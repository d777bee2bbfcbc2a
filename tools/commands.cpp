// The command lines of shxc and shxdump: arguments, files and messages.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/output_file.h"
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

// Writes `text` and flushes it, so a full disk or a closed pipe shows here
// and not unseen at exit; "" when it all went out, else the reason.
std::string write_and_flush(std::ostream& out, const std::string& text) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return {};
  return errno != 0 ? std::strerror(errno) : "write error";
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
  if (platform::same_existing_file(parsed->output, parsed->source)) {
    err << "shxc: " << parsed->output << ": the output would replace the source\n";
    return 1;
  }
  const std::string failure = platform::put_file_in_place(parsed->output, compiled.font);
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
  const std::string dump = dump_font(std::span<const std::uint8_t>(bytes, font.bytes.size()), problems);
  const std::string failure = write_and_flush(out, dump);
  for (const std::string& problem : problems) err << path << ": " << problem << "\n";
  if (!failure.empty()) {
    err << "shxdump: standard output: " << failure << "\n";
    return 1;
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace tools
