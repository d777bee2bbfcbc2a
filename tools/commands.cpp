// The command lines of shxc, shxdump and shxconv: arguments, files and messages.
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "platform/codepage.h"
#include "platform/output_file.h"
#include "tools/conversion.h"
#include "tools/input.h"
#include "tools/layout.h"
#include "tools/notation.h"
#include "tools/tools.h"

namespace tools {
namespace {

#ifndef SHXTEXT_VERSION
#error "the build defines SHXTEXT_VERSION"
#endif
// The project's version, which shxtext prints too.
constexpr std::string_view version = SHXTEXT_VERSION;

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

// The figures here repeat what the code does: the 1/12 is pen_width's starting value in
// run_shxconv, and the endings are those format_of accepts. Change them together.
constexpr std::string_view shxconv_usage =
    "usage: shxconv [OPTIONS] FONT -o OUT\n"
    "Converts an SHX font, or a pair PRIMARY,BIGFONT, into a font other programs\n"
    "read; OUT's ending picks the format:\n"
    "  .lff        LibreCAD stroke font\n"
    "  .svg        SVG font of single strokes (y upward, arcs kept)\n"
    "  .otf, .ttf  OpenType or TrueType, each stroke drawn with a round pen\n"
    "              (needs FontForge: Debian's fontforge and python3-fontforge)\n"
    "\n"
    "  -o, --output FILE        the converted font\n"
    "  -r, --range C1-C2        convert only the codes C1 to C2 (or one code C;\n"
    "                           decimal, or hexadecimal after 0x); may be repeated\n"
    "  -p, --codepage NAME      the code page of a shapes font or bigfont's codes,\n"
    "                           any name iconv knows (default: CP850 for a shapes\n"
    "                           font, the one a bigfont's lead bytes show)\n"
    "  -w, --stroke-width W     the pen of .otf and .ttf, in the font's height\n"
    "                           (default 1/12 = 0.0833)\n"
    "      --help               print this help and exit\n"
    "      --version            print the version and exit\n";

// Writes `text` and flushes it, so a full disk or a closed pipe shows here
// and not unseen at exit; "" when it all went out, else the reason.
std::string write_and_flush(std::ostream& out, const std::string& text) {
  // A stream need not set errno when it fails, so an old value is cleared first; otherwise the
  // message could name an unrelated earlier error.
  errno = 0;
  out << text;
  out.flush();
  if (out) return {};
  return errno != 0 ? std::strerror(errno) : "write error";
}

// SOURCE with its ending replaced by .shx (or .shx appended to a name without one).
std::string default_output(const std::string& source) {
  // Source from standard input has no name to derive one from, so the font goes to standard
  // output.
  if (source == "-") return "-";
  const std::size_t slash = source.rfind('/');
  const std::size_t dot = source.rfind('.');
  // The dot must belong to the file's name, not to a folder's, and not be the first character
  // after the slash. "fonts.d/txt.shp" gives "fonts.d/txt.shx", "fonts.d/txt" gives
  // "fonts.d/txt.shx", and "dir/.shp" gives "dir/.shp.shx".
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
  // Both names are stored without their dashes. An option in these tables takes a value; --help
  // and --version take none and are handled in parse_arguments itself.
  char short_name;
  std::string_view long_name;
};

// The three programs look at `failure` first, then `help`, then `version`, and only then count the
// operands. So --help works without a file, but a bad option beside it is still a usage error.
struct Parsed {
  bool help = false;
  bool version = false;
  std::vector<std::pair<char, std::string>> values;  // option and value, in order
  std::vector<std::string> operands;
  std::string failure;  // the reason for a usage error
};

// Goes through the arguments once and stops at the first failure. "-o out.shx a.shp" gives the
// value ('o', "out.shx") and the operand "a.shp". How many operands or repeated options are
// allowed is left to the callers.
Parsed parse_arguments(std::span<const std::string> arguments, std::span<const Option> options) {
  Parsed parsed;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size() && parsed.failure.empty(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" is an operand because it stands for standard input, although it starts with a
    // dash. After "--" every argument is an operand, so files whose names start with a dash can be
    // given.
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
          // The 1 skips the equals sign: in "--output=x.shx" the long form is 8 characters and the
          // value starts at index 9. "--output=" gives an empty value, which still counts as
          // given, so the next argument is not taken.
          value = argument.substr(long_form.size() + 1);
        } else if (argument.size() >= 2 && argument[1] == candidate.short_name) {
          option = &candidate;
          // In "-ox.shx" the value is the rest of the argument. For a bare "-o" it stays unset,
          // and the next argument is used below.
          if (argument.size() > 2) value = argument.substr(2);
        }
        if (option) break;
      }
      if (!option) {
        parsed.failure = "unknown option '" + argument + "'";
      } else if (!value && i + 1 == arguments.size()) {
        // Must be tested before the next branch, which reads arguments[i + 1] when the option
        // carries no value of its own.
        parsed.failure = "option '" + argument + "' needs a value";
      } else {
        // The increment consumes the next argument, so the loop does not see it as an operand. It
        // is taken whatever it looks like: "-o -" means standard output, and "-o --help" names a
        // file called --help.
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

// One line, and where the whole usage is.
int usage_error(std::string_view program, const std::string& failure, std::ostream& err) {
  err << program << ": " << failure << "; see " << program << " --help\n";
  return 2;
}

// Reads a single code as a range of one: "65" gives 65 to 65, and "0x41-0x5A" gives 65 to 90.
// Nothing is returned for a part that is no number, and the callers turn that into a usage error.
std::optional<CodeRange> parse_code_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  const std::optional<unsigned long> first = parse_option_number(text.substr(0, dash));
  const std::optional<unsigned long> last =
      dash == std::string_view::npos ? first : parse_option_number(text.substr(dash + 1));
  // Only the last code is compared with 0xFFFF, since the first is not above it. After this check
  // the casts to unsigned lose nothing.
  if (!first || !last || *first > *last || *last > 0xFFFF) return std::nullopt;
  return CodeRange{static_cast<unsigned>(*first), static_cast<unsigned>(*last)};
}

// ---- shxconv -----------------------------------------------------------------

enum class Format { lff, svg, otf, ttf };

// `ending` must be given in lower case, as only the letters of `text` are folded: "FONT.LFF"
// matches ".lff". Only A to Z are changed, whatever the locale.
bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = text[text.size() - ending.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

std::optional<Format> format_of(const std::string& output) {
  if (ends_with_ignoring_case(output, ".lff")) return Format::lff;
  if (ends_with_ignoring_case(output, ".svg")) return Format::svg;
  if (ends_with_ignoring_case(output, ".otf")) return Format::otf;
  if (ends_with_ignoring_case(output, ".ttf")) return Format::ttf;
  return std::nullopt;
}

// A fraction: "0.05" or "1/12".
std::optional<double> parse_fraction(std::string_view text) {
  const auto number = [](std::string_view part) -> std::optional<double> {
    double value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The number must fill the whole part, so "0.05x" is refused, as are an empty part ("1/") and
    // a leading space. std::from_chars reads a point as the decimal sign in every locale.
    if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
  };
  const std::size_t slash = text.find('/');
  // Only the first slash divides: in "1/2/3" the denominator would be "2/3", which is not a
  // number, so the whole is refused.
  if (slash == std::string_view::npos) return number(text);
  const std::optional<double> numerator = number(text.substr(0, slash));
  const std::optional<double> denominator = number(text.substr(slash + 1));
  if (!numerator || !denominator || *denominator == 0) return std::nullopt;
  return *numerator / *denominator;
}

// One line: shxconv takes no long usage text on errors.
int conversion_usage_error(const std::string& failure, std::ostream& err) {
  err << "shxconv: " << failure << " (shxconv --help shows the usage)\n";
  return 2;
}

// The names a font part may have been found under, as typed and with the suffix.
std::vector<std::string> typed_font_names(const std::string& typed) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // The bound includes the size, so the part after a last comma is listed even when empty.
  // std::min turns "no comma found" into the end of the text, which puts `start` one past the size
  // and ends the loop.
  while (start <= typed.size()) {
    const std::size_t comma = std::min(typed.find(',', start), typed.size());
    const std::string part = typed.substr(start, comma - start);
    names.push_back(part);
    names.push_back(font::with_shx_suffix(part));
    start = comma + 1;
  }
  names.push_back(typed);
  return names;
}

// True when writing `output` would replace a font being converted: the same
// file by any of its typed names, or a file holding one of the fonts' very
// bytes (the font may have been found in a search folder, or the output is
// a link to it).
bool would_replace_source(const std::string& output, const std::string& typed, const app::LoadedFont& font) {
  // The names come first because they need no reading; the comparison of contents below catches a
  // font that was found somewhere else than where it was typed.
  for (const std::string& name : typed_font_names(typed)) {
    if (platform::same_existing_file(output, name)) return true;
  }
  std::error_code failed;
  const std::uintmax_t size = std::filesystem::file_size(output, failed);
  // When the size cannot be had, as when no such file exists yet, there are no contents to
  // compare.
  if (failed) return false;
  const auto holds = [&](const font::Font& source) {
    // Differing sizes settle it without reading the file, and also keep the read below within the
    // font's own length.
    if (size != source.image.size()) return false;
    std::ifstream existing(output, std::ios::binary);
    std::vector<char> bytes(source.image.size());
    existing.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is false after a short read, so a file that could not be read in full does not
    // count as equal. The cast matters where char is signed: the byte 0xE1 would be -31 there and
    // never equal 225.
    return existing && std::equal(bytes.begin(), bytes.end(), source.image.begin(),
                                  [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  return holds(font.fonts.primary) || (font.fonts.bigfont && holds(*font.fonts.bigfont));
}

}  // namespace

// Returns 2 for a wrong command line, 1 when reading, compiling or writing fails, and 0 once the
// font is out. The output is touched only after compiling has succeeded and the size has been
// checked, so a source with errors leaves an earlier font as it was.
int run_shxc(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr Option options[] = {{'o', "output"}};
  const Parsed parsed = parse_arguments(arguments, options);
  if (!parsed.failure.empty()) return usage_error("shxc", parsed.failure, err);
  if (parsed.help) return print_or_fail("shxc", std::string(shxc_usage), out, err);
  if (parsed.version) return print_or_fail("shxc", "shxc (shxtext) " + std::string(version) + "\n", out, err);
  if (parsed.operands.size() != 1) {
    return usage_error("shxc", parsed.operands.empty() ? "no SOURCE given" : "more than one SOURCE given", err);
  }
  if (parsed.values.size() > 1) return usage_error("shxc", "more than one output given", err);
  const std::string& source_path = parsed.operands[0];
  const std::string output = parsed.values.empty() ? default_output(source_path) : parsed.values[0].second;

  const Input source = read_input(source_path, in, largest_source_bytes, "source");
  if (!source.failure.empty()) {
    err << "shxc: " << shown_name(source_path) << ": " << source.failure << "\n";
    return 1;
  }
  const CompileResult compiled = compile_shape_source(source.bytes);
  const std::string name = shown_name(source_path);
  // Messages have the form compilers use, such as "a.shp:4: warning: save (code 5) without a
  // restore". Errors and warnings are both printed before the errors end the run; warnings alone
  // do not stop the font from being written.
  for (const SourceError& error : compiled.errors) err << name << ":" << error.line << ": " << error.message << "\n";
  for (const SourceError& warning : compiled.warnings)
    err << name << ":" << warning.line << ": warning: " << warning.message << "\n";
  if (!compiled.errors.empty()) return 1;
  // run_shxdump reads fonts under this same limit, so a larger font is refused here instead of
  // being written and then rejected. The shift by 20 turns bytes into MiB.
  if (compiled.font.size() > largest_font_bytes) {
    err << "shxc: " << name << ": the font would be " << compiled.font.size() << " bytes, larger than the "
        << (largest_font_bytes >> 20) << " MiB the program loads\n";
    return 1;
  }
  if (output == "-") {
    // The length is passed along because the font is binary: a string built from the pointer alone
    // would end at the first zero byte.
    const std::string failure =
        write_and_flush(out, std::string(reinterpret_cast<const char*>(compiled.font.data()), compiled.font.size()));
    if (failure.empty()) return 0;
    err << "shxc: standard output: " << failure << "\n";
    return 1;
  }
  // Catches -o naming the source itself, which would overwrite the text the font was made from.
  // Standard input has no file to lose.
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

// Prints what could be dumped even when the font has problems: the text goes to `out`, the
// messages to `err`, and the status tells whether it was complete. The status is 2 for a wrong
// command line and 1 for a failed read or write or a reported problem.
int run_shxdump(std::span<const std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  static constexpr Option options[] = {{'c', "code"}};
  const Parsed parsed = parse_arguments(arguments, options);
  if (!parsed.failure.empty()) return usage_error("shxdump", parsed.failure, err);
  if (parsed.help) return print_or_fail("shxdump", std::string(shxdump_usage), out, err);
  if (parsed.version) return print_or_fail("shxdump", "shxdump (shxtext) " + std::string(version) + "\n", out, err);
  if (parsed.operands.size() != 1) {
    return usage_error("shxdump", parsed.operands.empty() ? "no FONT given" : "more than one FONT given",
                       err);
  }
  DumpOptions dump_options;
  // -c is the only option in the table, so the letter is not tested. Ranges add up in the order
  // given; with none, the list stays empty.
  for (const auto& [option, value] : parsed.values) {
    const std::optional<CodeRange> range = parse_code_range(value);
    if (!range) {
      return usage_error("shxdump", "code '" + value + "' is not C or C1-C2 with 0 <= C1 <= C2 <= 65535",
                         err);
    }
    dump_options.codes.push_back(*range);
  }
  const std::string& path = parsed.operands[0];
  const Input font = read_input(path, in, largest_font_bytes, "font");
  if (!font.failure.empty()) {
    err << "shxdump: " << shown_name(path) << ": " << font.failure << "\n";
    return 1;
  }
  DumpReport report;
  // This points into `font.bytes` without copying, so `font` must stay unchanged while dump_font
  // reads it.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(font.bytes.data());
  const std::string dump = dump_font(std::span<const std::uint8_t>(bytes, font.bytes.size()), dump_options, report);
  // The result is kept until the problems and warnings are printed, so a closed pipe does not hide
  // what was found in the font.
  const std::string failure = write_and_flush(out, dump);
  for (const std::string& problem : report.problems) err << shown_name(path) << ": " << problem << "\n";
  for (const std::string& warning : report.warnings) err << shown_name(path) << ": warning: " << warning << "\n";
  if (!failure.empty()) {
    err << "shxdump: standard output: " << failure << "\n";
    return 1;
  }
  // Problems make the status 1 although the dump was written; warnings leave it at 0.
  return report.problems.empty() ? 0 : 1;
}

// Takes no input stream, because the font is loaded by name through app::load_font_quietly. The
// command line is checked in full before that, so a wrong one returns 2 without loading anything;
// later failures return 1.
int run_shxconv(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  static constexpr Option options[] = {{'o', "output"}, {'r', "range"}, {'p', "codepage"}, {'w', "stroke-width"}};
  const Parsed parsed = parse_arguments(arguments, options);
  if (!parsed.failure.empty()) return conversion_usage_error(parsed.failure, err);
  if (parsed.help) return print_or_fail("shxconv", std::string(shxconv_usage), out, err);
  if (parsed.version) return print_or_fail("shxconv", "shxconv (shxtext) " + std::string(version) + "\n", out, err);
  if (parsed.operands.size() != 1) {
    return conversion_usage_error(parsed.operands.empty() ? "no FONT given" : "more than one FONT given", err);
  }
  GatherOptions gather_options;
  std::optional<std::string> output;
  double pen_width = 1.0 / 12;
  // Repeats are treated differently: a second -o is an error, each -r adds a range, and for -p and
  // -w the last one given holds.
  for (const auto& [option, value] : parsed.values) {
    if (option == 'o') {
      if (output) return conversion_usage_error("more than one output given", err);
      output = value;
    } else if (option == 'r') {
      const std::optional<CodeRange> range = parse_code_range(value);
      if (!range) {
        return conversion_usage_error("range '" + value + "' is not C or C1-C2 with 0 <= C1 <= C2 <= 65535", err);
      }
      gather_options.codes.push_back(*range);
    } else if (option == 'p') {
      // Asked here, so an unknown name is a usage error and not a failure in the middle of
      // gathering the glyphs.
      if (!platform::codepage_known(value)) return conversion_usage_error("iconv knows no code page '" + value + "'", err);
      gather_options.codepage = value;
    } else {
      // Only -w is left at this point; a new entry in `options` needs its own branch above, or its
      // value would be read as a width.
      const std::optional<double> width = parse_fraction(value);
      // Written as !(width > 0) because std::from_chars also accepts "nan", which would pass a
      // test for width <= 0. "1/12" is accepted as 0.0833..., while "0" and "3/2" are refused.
      if (!width || !(*width > 0) || *width > 1) {
        return conversion_usage_error("stroke width '" + value + "' is not a number above 0 and at most 1", err);
      }
      pen_width = *width;
    }
  }
  if (!output) return conversion_usage_error("no output given (-o OUT.lff, .svg, .otf or .ttf)", err);
  // This also refuses "-", which has none of the endings, so shxconv does not write fonts to
  // standard output.
  const std::optional<Format> format = format_of(*output);
  if (!format) return conversion_usage_error("output '" + *output + "' does not end in .lff, .svg, .otf or .ttf", err);

  const std::string& typed = parsed.operands[0];
  std::string message;
  const std::optional<app::LoadedFont> font = app::load_font_quietly(typed, message);
  if (!font) {
    err << "shxconv: " << typed << ": " << message << "\n";
    return 1;
  }
  // Needs the loaded font, since it compares the fonts' bytes as well as the names, and must come
  // before put_file_in_place replaces anything.
  if (would_replace_source(*output, typed, *font)) {
    err << "shxconv: " << *output << ": the output would replace the font\n";
    return 1;
  }
  ConversionNotes notes;
  const ConvertedFont converted = gather_glyphs(*font, gather_options, notes);
  // Printed before the check for an empty result, so the reasons glyphs were left out appear even
  // when none remain. Notes alone do not change the status.
  for (const std::string& line : notes.lines) err << "shxconv: " << line << "\n";
  if (converted.glyphs.empty()) {
    err << "shxconv: " << typed << ": no character to convert\n";
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  // The two text formats are built in memory and copied to bytes, so all four formats share the
  // single write below. Only the LFF writer is given the program's name and version.
  if (*format == Format::lff || *format == Format::svg) {
    const std::string text =
        *format == Format::lff ? lff_font(converted, "shxconv " + std::string(version)) : svg_font(converted);
    bytes.assign(text.begin(), text.end());
  } else {
    OpenTypeResult opentype = opentype_font(converted, pen_width, *format == Format::ttf);
    if (!opentype.failure.empty()) {
      err << "shxconv: " << opentype.failure << "\n";
      return 1;
    }
    bytes = std::move(opentype.bytes);
  }
  // Reached only with a finished font in `bytes`, so a conversion that fails earlier leaves an
  // existing output file untouched.
  const std::string failure = platform::put_file_in_place(*output, bytes);
  if (!failure.empty()) {
    err << "shxconv: " << *output << ": " << failure << "\n";
    return 1;
  }
  return 0;
}

}  // namespace tools
