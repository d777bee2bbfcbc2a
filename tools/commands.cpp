// The command lines of shxc and shxdump: arguments, files and messages.
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>

#include "platform/output_file.h"
#include "tools/input.h"
#include "tools/notation.h"
#include "tools/tools.h"

namespace tools {
namespace {

constexpr std::string_view version = "1.0";

constexpr std::string_view shxc_usage =
    "usage: shxc [-o OUT.shx] SOURCE\n"
    "Compiles shape source text into an SHX font (shapes, unifont or bigfont).\n"
    "SOURCE - reads standard input.\n"
    "\n"
    "  -o, --output FILE  write the font to FILE (- for standard output); without\n"
    "                     it, SOURCE with its ending replaced by .shx, or standard\n"
    "                     output when SOURCE is -\n"
    "      --help         print this help and exit\n"
    "      --version      print the version and exit\n";

constexpr std::string_view shxdump_usage =
    "usage: shxdump [--code C|C1-C2] FONT\n"
    "Prints an SHX font (shapes, unifont or bigfont) as shape source that shxc\n"
    "compiles back to the same bytes. FONT - reads standard input.\n"
    "\n"
    "  -c, --code C|C1-C2  print only the shapes of code C, or of C1 to C2\n"
    "                      (decimal, or hexadecimal after 0x); may be repeated\n"
    "      --help          print this help and exit\n"
    "      --version       print the version and exit\n";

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
  if (source == "-") return "-";
  const std::size_t slash = source.rfind('/');
  const std::size_t dot = source.rfind('.');
  const bool has_ending = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_ending ? source.substr(0, dot) : source) + ".shx";
}

// How a file is named in messages.
std::string shown_name(const std::string& path) { return path == "-" ? "<stdin>" : path; }

// ---- Options ---------------------------------------------------------------

// The arguments of one command line: options with a value (short "-o FILE"
// or "-oFILE", long "--output FILE" or "--output=FILE"), --help, --version,
// "--" before operands, and the operands.
struct Option {
  char short_name;
  std::string_view long_name;
};

struct Parsed {
  bool help = false;
  bool version = false;
  std::vector<std::pair<char, std::string>> values;  // option and value, in order
  std::vector<std::string> operands;
  std::string failure;  // the reason for a usage error
};

Parsed parse_arguments(std::span<const std::string> arguments, std::span<const Option> options) {
  Parsed parsed;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size() && parsed.failure.empty(); ++i) {
    const std::string& argument = arguments[i];
    if (options_end || argument == "-" || !argument.starts_with("-")) {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
    } else if (argument == "--help") {
      parsed.help = true;
    } else if (argument == "--version") {
      parsed.version = true;
    } else {
      const Option* option = nullptr;
      std::optional<std::string> value;
      for (const Option& candidate : options) {
        const std::string long_form = "--" + std::string(candidate.long_name);
        if (argument == long_form) {
          option = &candidate;
        } else if (argument.starts_with(long_form + "=")) {
          option = &candidate;
          value = argument.substr(long_form.size() + 1);
        } else if (argument.size() >= 2 && argument[1] == candidate.short_name) {
          option = &candidate;
          if (argument.size() > 2) value = argument.substr(2);
        }
        if (option) break;
      }
      if (!option) {
        parsed.failure = "unknown option '" + argument + "'";
      } else if (!value && i + 1 == arguments.size()) {
        parsed.failure = "option '" + argument + "' needs a value";
      } else {
        parsed.values.emplace_back(option->short_name, value ? *value : arguments[++i]);
      }
    }
  }
  return parsed;
}

// --help and --version: status 0 once the text is out, else 1 with the reason.
int print_or_fail(std::string_view program, const std::string& text, std::ostream& out, std::ostream& err) {
  const std::string failure = write_and_flush(out, text);
  if (failure.empty()) return 0;
  err << program << ": standard output: " << failure << "\n";
  return 1;
}

int usage_error(std::string_view program, const std::string& failure, std::string_view usage, std::ostream& err) {
  err << program << ": " << failure << "\n" << usage;
  return 2;
}

std::optional<CodeRange> parse_code_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  const std::optional<unsigned long> first = parse_option_number(text.substr(0, dash));
  const std::optional<unsigned long> last =
      dash == std::string_view::npos ? first : parse_option_number(text.substr(dash + 1));
  if (!first || !last || *first > *last || *last > 0xFFFF) return std::nullopt;
  return CodeRange{static_cast<unsigned>(*first), static_cast<unsigned>(*last)};
}

}  // namespace

int run_shxc(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr Option options[] = {{'o', "output"}};
  const Parsed parsed = parse_arguments(arguments, options);
  if (!parsed.failure.empty()) return usage_error("shxc", parsed.failure, shxc_usage, err);
  if (parsed.help) return print_or_fail("shxc", std::string(shxc_usage), out, err);
  if (parsed.version) return print_or_fail("shxc", "shxc (shxtext) " + std::string(version) + "\n", out, err);
  if (parsed.operands.size() != 1) {
    return usage_error("shxc", parsed.operands.empty() ? "no SOURCE given" : "more than one SOURCE given", shxc_usage,
                       err);
  }
  if (parsed.values.size() > 1) return usage_error("shxc", "more than one output given", shxc_usage, err);
  const std::string& source_path = parsed.operands[0];
  const std::string output = parsed.values.empty() ? default_output(source_path) : parsed.values[0].second;

  const Input source = read_input(source_path, in);
  if (!source.failure.empty()) {
    err << "shxc: " << shown_name(source_path) << ": " << source.failure << "\n";
    return 1;
  }
  const CompileResult compiled = compile_shape_source(source.bytes);
  const std::string name = shown_name(source_path);
  for (const SourceError& error : compiled.errors) err << name << ":" << error.line << ": " << error.message << "\n";
  for (const SourceError& warning : compiled.warnings)
    err << name << ":" << warning.line << ": warning: " << warning.message << "\n";
  if (!compiled.errors.empty()) return 1;
  if (output == "-") {
    const std::string failure =
        write_and_flush(out, std::string(reinterpret_cast<const char*>(compiled.font.data()), compiled.font.size()));
    if (failure.empty()) return 0;
    err << "shxc: standard output: " << failure << "\n";
    return 1;
  }
  if (source_path != "-" && platform::same_existing_file(output, source_path)) {
    err << "shxc: " << output << ": the output would replace the source\n";
    return 1;
  }
  const std::string failure = platform::put_file_in_place(output, compiled.font);
  if (!failure.empty()) {
    err << "shxc: " << output << ": " << failure << "\n";
    return 1;
  }
  return 0;
}

int run_shxdump(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr Option options[] = {{'c', "code"}};
  const Parsed parsed = parse_arguments(arguments, options);
  if (!parsed.failure.empty()) return usage_error("shxdump", parsed.failure, shxdump_usage, err);
  if (parsed.help) return print_or_fail("shxdump", std::string(shxdump_usage), out, err);
  if (parsed.version) return print_or_fail("shxdump", "shxdump (shxtext) " + std::string(version) + "\n", out, err);
  if (parsed.operands.size() != 1) {
    return usage_error("shxdump", parsed.operands.empty() ? "no FONT given" : "more than one FONT given",
                       shxdump_usage, err);
  }
  DumpOptions dump_options;
  for (const auto& [option, value] : parsed.values) {
    const std::optional<CodeRange> range = parse_code_range(value);
    if (!range) {
      return usage_error("shxdump", "code '" + value + "' is not C or C1-C2 with 0 <= C1 <= C2 <= 65535",
                         shxdump_usage, err);
    }
    dump_options.codes.push_back(*range);
  }
  const std::string& path = parsed.operands[0];
  const Input font = read_input(path, in);
  if (!font.failure.empty()) {
    err << "shxdump: " << shown_name(path) << ": " << font.failure << "\n";
    return 1;
  }
  DumpReport report;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(font.bytes.data());
  const std::string dump = dump_font(std::span<const std::uint8_t>(bytes, font.bytes.size()), dump_options, report);
  const std::string failure = write_and_flush(out, dump);
  for (const std::string& problem : report.problems) err << shown_name(path) << ": " << problem << "\n";
  for (const std::string& warning : report.warnings) err << shown_name(path) << ": warning: " << warning << "\n";
  if (!failure.empty()) {
    err << "shxdump: standard output: " << failure << "\n";
    return 1;
  }
  return report.problems.empty() ? 0 : 1;
}

}  // namespace tools
