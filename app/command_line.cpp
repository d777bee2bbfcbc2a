// Reading the command line with getopt_long, and what each option allows.
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <getopt.h>

#include <iterator>
#include <span>
#include <utility>

#include <cstdint>

#ifndef SHXTEXT_VERSION
#error "the build defines SHXTEXT_VERSION"
#endif

namespace app {
namespace {

// Numbering starts at 256, above any letter, so these codes cannot meet a short option's in
// take_option's switch.
enum LongOnly { format_option = 256, fit_option, info_option, codepage_option };

// A colon after a letter means the option takes a value. The letters and their colons must agree
// with the last and second columns of the table below.
constexpr const char* short_options = "a:o:s:tr:p:hV";
const option screen_long_options[] = {
    {"angle", required_argument, nullptr, 'a'},  {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, format_option},
    {"fit", no_argument, nullptr, fit_option},   {"screen", required_argument, nullptr, 's'},
    {"table", no_argument, nullptr, 't'},        {"range", required_argument, nullptr, 'r'},
    {"page", required_argument, nullptr, 'p'},   {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"info", no_argument, nullptr, info_option}, {"codepage", required_argument, nullptr, codepage_option},
};

// The options above and the drawing options, ending in getopt_long's empty entry.
std::vector<option> all_long_options() {
  std::vector<option> all(std::begin(screen_long_options), std::end(screen_long_options));
  const std::span<const option> drawing = drawing_long_options();
  all.insert(all.end(), drawing.begin(), drawing.end());
  // getopt_long finds the table's end by this entry alone. Without it the search for an unknown
  // name would run past the vector.
  all.push_back({nullptr, 0, nullptr, 0});
  return all;
}

// What the options said before they are checked against each other.
struct Given {
  // Filled by take_option as the options come; the check and settle functions then complete its
  // mode, font, text and format.
  CommandLine command;
  bool help = false;
  bool version = false;
  bool table = false;
  bool info = false;
  // "--angle 0" leaves angle_degrees as if no angle were given, so this flag is what lets --table
  // and --info refuse it.
  bool angle = false;
  // Kept apart from command.format, whose default png could not be told from an explicit "--format
  // png".
  std::optional<PictureFormat> format;
  std::vector<std::string> operands;
};

// The empty command is what marks a failure; run_command_line tests that and not the error text.
ParsedCommandLine refused(std::string error) { return {std::nullopt, std::move(error)}; }

// Lowers just the letters A to Z of the name, so the suffix must be passed in lower case. For
// "Sheet.SVG" and ".svg" the comparison starts at index 9 - 4 = 5.
bool ends_with_ignoring_case(const std::string& name, const std::string& suffix) {
  // Also keeps the unsigned subtraction below from wrapping for a name shorter than the suffix.
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = name[name.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The match is exact, so "PNG" is refused here although a file suffix may be in capitals.
std::optional<PictureFormat> format_named(const std::string& name) {
  if (name == "png") return PictureFormat::png;
  if (name == "svg") return PictureFormat::svg;
  if (name == "pdf") return PictureFormat::pdf;
  if (name == "dxf") return PictureFormat::dxf;
  return std::nullopt;
}

// A code: decimal, or hexadecimal after "0x" or "U+".
std::optional<std::uint32_t> code_from(const std::string& text) {
  int base = 10;
  std::string digits = text;
  // More than two characters are required, so "0x" alone stays decimal and is refused for its x.
  // "U+0041" leaves "0041" in base 16, which is 65.
  if (text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0 ||
                          text.compare(0, 2, "U+") == 0 || text.compare(0, 2, "u+") == 0)) {
    base = 16;
    digits = text.substr(2);
  }
  // strtoul would itself skip blanks, take a sign and accept a second "0x". This test refuses all
  // three, so "-1" cannot wrap to a huge code. Leading zeros do not mean octal: "010" is ten.
  if (digits.empty() || digits.find_first_not_of(base == 16 ? "0123456789abcdefABCDEF" : "0123456789") !=
                            std::string::npos) {
    return std::nullopt;
  }
  // strtoul reports overflow through errno but does not clear it on success, so an older error
  // would otherwise refuse a good code.
  errno = 0;
  const unsigned long value = std::strtoul(digits.c_str(), nullptr, base);
  if (errno != 0 || value > largest_character_code) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// "FIRST-LAST", or one code alone.
std::optional<CodeRange> range_from(const std::string& text) {
  // Without a dash find gives npos, and substr(0, npos) is then the whole text, so "65" becomes 65
  // to 65. "0x41-0x5A" becomes 65 to 90.
  const std::size_t dash = text.find('-');
  const auto first = code_from(text.substr(0, dash));
  const auto last = dash == std::string::npos ? first : code_from(text.substr(dash + 1));
  // A missing end, as in "5-" or "-5", reaches code_from as an empty text and is refused. So are a
  // second dash and a range that runs backwards.
  if (!first || !last || *first > *last) return std::nullopt;
  return CodeRange{*first, *last};
}

// A whole number of degrees from -32768 to 32767: an optional sign and
// decimal digits, nothing else. Unlike the dialogue's angle line, a number
// outside that range is refused rather than wrapped to 16 bits.
std::optional<std::int16_t> angle_from(const std::string& text) {
  // The index of the first digit: 1 after a sign, otherwise 0. A lone sign or an empty text then
  // fails the size test below.
  const std::size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (text.size() <= digits || text.find_first_not_of("0123456789", digits) != std::string::npos) return std::nullopt;
  const std::string magnitude = text.substr(digits);
  const std::size_t first_nonzero = magnitude.find_first_not_of('0');
  // Leading zeros are not counted, so "0000090" passes while "100000" is refused. At most five
  // digits that count remain, up to 99999, which fits a long of any size, so strtol cannot
  // overflow. All zeros give npos and pass as 0.
  if (first_nonzero != std::string::npos && magnitude.size() - first_nonzero > 5) return std::nullopt;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::optional<int> page_from(const std::string& text) {
  // Six characters at most keep the value within 999999, so atoi cannot overflow an int. Leading
  // zeros count here: "0000001" is refused.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int page = std::atoi(text.c_str());
  if (page < 1) return std::nullopt;
  return page;
}

// Applies one option; the reason when its value is refused.
std::string take_option(int option, const char* value, Given& given) {
  CommandLine& command = given.command;
  // Drawing options are taken out first, so a code in drawing_long_options equal to one in the
  // switch below would hide that case.
  if (is_drawing_option(option)) return take_drawing_option(option, value, command.drawing);
  // value is getopt_long's optarg, which points to text just for options declared
  // required_argument. A case that reads it needs that in the table, and a colon in short_options
  // if it has a letter. An option given twice keeps its last value.
  switch (option) {
    case 'a': {
      const std::optional<std::int16_t> angle = angle_from(value);
      if (!angle) return "--angle takes a whole number of degrees from -32768 to 32767, not \"" + std::string(value) + "\"";
      command.angle_degrees = *angle;
      given.angle = true;
      return "";
    }
    case 'o': command.output = value; return "";
    case format_option:
      given.format = format_named(value);
      return given.format ? "" : "--format takes png, svg, pdf or dxf, not \"" + std::string(value) + "\"";
    case fit_option: command.fit = true; return "";
    case 's': {
      const std::string screen = value;
      if (screen != "window" && screen != "image" && screen != "terminal") {
        return "--screen takes window, image or terminal, not \"" + screen + "\"";
      }
      command.screen = screen;
      return "";
    }
    case 't': given.table = true; return "";
    case 'r':
      command.range = range_from(value);
      if (command.range) return "";
      return "--range takes FIRST-LAST (codes up to 65535 or 0xFFFF), not \"" + std::string(value) + "\"";
    case 'p':
      command.page = page_from(value);
      return command.page ? "" : "--page takes a page number from 1, not \"" + std::string(value) + "\"";
    case info_option: given.info = true; return "";
    case codepage_option:
      // "--codepage=" satisfies getopt_long with an empty value, so it is caught here. Whether
      // iconv knows the name is asked later, in run_command_line.
      if (value[0] == '\0') return "--codepage takes a code page's name";
      command.codepage = value;
      return "";
    case 'h': given.help = true; return "";
    case 'V': given.version = true; return "";
  }
  // Reached when a table entry has a code that neither the switch nor is_drawing_option knows.
  return "unknown option";
}

// The format of the output: --format, else the name's suffix; PNG for "-".
std::string settle_format(Given& given) {
  CommandLine& command = given.command;
  // An explicit format wins over the suffix: "--format svg -o a.png" writes SVG into a.png.
  if (given.format) {
    command.format = *given.format;
    return "";
  }
  // With no output, or with "-", there is no suffix to read, and command.format keeps its default
  // png. A ".png" name relies on the same default.
  if (!command.output || *command.output == "-") return "";
  if (ends_with_ignoring_case(*command.output, ".png")) return "";
  for (const auto& [suffix, format] : {std::pair{".svg", PictureFormat::svg}, std::pair{".pdf", PictureFormat::pdf},
                                      std::pair{".dxf", PictureFormat::dxf}}) {
    if (ends_with_ignoring_case(*command.output, suffix)) {
      command.format = format;
      return "";
    }
  }
  return "cannot tell the picture format of \"" + *command.output +
         "\": name it .png, .svg, .pdf or .dxf, or give --format";
}

std::string check_table(Given& given) {
  CommandLine& command = given.command;
  if (given.operands.size() != 1) return "--table takes one font and no text";
  // table() dereferences command.output without a test of its own, so this refusal must stay.
  if (!command.output) return "--table needs -o FILE";
  if (command.fit) return "--fit does not go with --table";
  if (given.angle) return "--angle does not go with --table";
  if (command.screen) return "--screen does not go with --table";
  // Mode and font are set after the last refusal, once the combination is known to be valid.
  command.mode = CommandLine::Mode::table;
  command.font = given.operands[0];
  return "";
}

std::string check_info(Given& given) {
  CommandLine& command = given.command;
  if (given.operands.size() != 1) return "--info takes one font and no text";
  // Uses the flags in Given for angle and format, since the command's own fields have defaults
  // that would hide an explicit option.
  if (given.table || command.output || command.fit || given.angle || command.screen || given.format ||
      command.range || command.page) {
    return "--info goes with --codepage only";
  }
  command.mode = CommandLine::Mode::info;
  command.font = given.operands[0];
  return "";
}

std::string check_drawing(Given& given) {
  CommandLine& command = given.command;
  // The mode stays at its default, draw, so this function has none to set.
  if (command.range || command.page) return "--range and --page go with --table only";
  if (given.operands.empty()) return "missing the font and the text";
  // With --text-file the font must be the sole operand; without it at least one word of text must
  // follow the font.
  if (command.drawing.text_file) {
    if (given.operands.size() > 1) return "--text-file and a TEXT both given";
  } else if (given.operands.size() == 1) {
    return "missing the text";
  }
  if (command.fit && !command.output) return "--fit needs -o FILE";
  // Comparing an optional with a text is false when the optional is empty, so no separate test is
  // needed. The picture's bytes and the terminal's output would otherwise mix in one stream.
  if (command.output == "-" && command.screen == "terminal") return "-o - and --screen terminal both write to standard output";
  command.font = given.operands[0];
  // Operand 0 is the font, so the words start at 1: "txt", "Hello", "world" gives the text "Hello
  // world". With --text-file the loop does not run and the text stays empty.
  for (std::size_t i = 1; i < given.operands.size(); ++i) {
    if (i > 1) command.text += ' ';
    command.text += given.operands[i];
  }
  return "";
}

// getopt_long's '?' (unknown, ambiguous, or a value where none is taken) or
// ':' (a value missing); optind has just passed the argument at fault.
std::string describe_bad_option(int result, const std::vector<char*>& argv) {
  // The bounds keep the index at argc - 1 or below, so the null that ends argv is never made into
  // a string.
  const std::string argument = optind >= 1 && static_cast<std::size_t>(optind) < argv.size() ? argv[optind - 1] : "";
  if (result == ':') return "option '" + argument + "' needs a value";
  // For "--help=x" getopt_long sets optopt to 'h', which looks like a letter at fault. The test
  // for "--" keeps such a long option out of this branch.
  const bool unknown_letter = optopt > 0 && optopt < 128 && argument.rfind("--", 0) != 0;
  if (unknown_letter) return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
  const std::string name = argument.substr(0, argument.find('='));
  const std::vector<option> long_options = all_long_options();
  for (const option& known : long_options) {
    // A full, known name ends up here when it was given a value it does not take: "--fit=3" is cut
    // to "--fit" and matches.
    if (known.name != nullptr && name == "--" + std::string(known.name)) return "option '" + name + "' takes no value";
  }
  if (name.rfind("--", 0) == 0) {
    int matches = 0;
    for (const option& known : long_options) {
      // rfind with position 0 tests for a prefix, since getopt_long accepts shortened names. "--f"
      // begins both "format" and "fit", so it counts at least two and is called ambiguous.
      matches += known.name != nullptr && std::string(known.name).rfind(name.substr(2), 0) == 0 ? 1 : 0;
    }
    if (matches > 1) return "ambiguous option '" + name + "'";
  }
  return "unknown option '" + name + "'";
}

}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
  // getopt_long wants writable C strings and keeps its place in globals.
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  // getopt_long starts at index 1 and takes entry 0 for the program's name, so the real arguments
  // must be shifted by one.
  storage.push_back("shxtext");
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv borrows the buffers of storage, so storage must not grow or change from here until the
  // operands have been copied out.
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  optind = 0;  // 0, not 1: glibc then starts afresh, as each call must
  // Stops getopt_long from printing its own messages; describe_bad_option words them instead.
  // These variables and optarg are global, so two calls of this function must not overlap.
  opterr = 0;

  Given given;
  // Leaves out the closing null, which getopt_long expects after the last argument but does not
  // count.
  const int argc = static_cast<int>(argv.size() - 1);
  // A leading ':' tells a missing value from an unknown option.
  const std::string options = std::string(":") + short_options;
  const std::vector<option> long_options = all_long_options();
  for (;;) {
    const int option = getopt_long(argc, argv.data(), options.c_str(), long_options.data(), nullptr);
    if (option == -1) break;
    // describe_bad_option reads optind and optopt, so it must run before another getopt_long call
    // changes them.
    if (option == '?' || option == ':') return refused(describe_bad_option(option, argv));
    const std::string reason = take_option(option, optarg, given);
    // The first refusal ends the parse and drops all that was gathered, so a half-filled command
    // never gets out.
    if (!reason.empty()) return refused(reason);
  }
  // glibc moves operands behind the options as it goes, so "txt.shx -a 90 Hi" leaves "txt.shx" and
  // "Hi" here in their given order. A word of text that starts with a dash needs "--" before it.
  for (int i = optind; i < argc; ++i) given.operands.push_back(argv[static_cast<std::size_t>(i)]);

  if (given.help) given.command.mode = CommandLine::Mode::help;
  // Answered before the operands and combinations are checked, so --help works without a font.
  // Help wins when both are given.
  if (given.help || given.version) {
    if (!given.help) given.command.mode = CommandLine::Mode::version;
    return {given.command, ""};
  }
  if (given.info) {
    const std::string reason = check_info(given);
    if (!reason.empty()) return refused(reason);
    return {given.command, ""};
  }
  // Each step runs just while no reason stands, so the user is told the first problem. The format
  // is settled before settle_drawing_options receives the command.
  std::string reason = given.table ? check_table(given) : check_drawing(given);
  if (reason.empty()) reason = settle_format(given);
  if (reason.empty()) reason = settle_drawing_options(given.command, given.table);
  if (!reason.empty()) return refused(reason);
  return {given.command, ""};
}

// Written with fwrite and not used as a printf format, so each "%%" below reaches the user as two
// percent signs.
std::string usage_text() {
  return "Usage: shxtext                    (the dialogue: asks for the font, the text and the angle)\n"
         "       shxtext [OPTION]... FONT TEXT...\n"
         "       shxtext --table FONT -o FILE [--range FIRST-LAST] [--page N]\n"
         "       shxtext --info FONT\n"
         "Draws TEXT, its words joined by blanks, in the SHX font FONT, or a sheet of\n"
         "every character of FONT. FONT is found as the dialogue finds it (.SHX added).\n"
         "With -o the file is a drawing of the font's own geometry in a CAD text style;\n"
         "without it, or with --as-screen, the old 640x480 screen's picture.\n"
         "\n"
         "  -a, --angle N          turn the text N whole degrees clockwise (default 0)\n"
         "  -o, --output FILE      write the drawing to FILE, PNG, SVG, PDF or DXF by its\n"
         "                         suffix; - writes it to standard output\n"
         "      --format FORMAT    png, svg, pdf or dxf when FILE's suffix does not say (- is PNG)\n"
         "      --as-screen        write the screen's picture (PNG or SVG) instead of a drawing\n"
         "      --fit              the screen's whole drawing, unclipped, in a picture fitted\n"
         "                         to it (implies --as-screen)\n"
         "  -s, --screen SCREEN    show the picture: window, image (shxtext.png) or terminal;\n"
         "                         without -o, the screen the dialogue would use\n"
         "  -t, --table            a specimen sheet: every character FONT defines, in cells\n"
         "                         (PNG, SVG, or PDF of all pages in one file)\n"
         "  -r, --range FIRST-LAST only the codes FIRST to LAST (decimal, or hex as 0x41)\n"
         "  -p, --page N           only page N of the sheet (256 characters a page);\n"
         "                         without it, more PNG or SVG pages go to FILE-001, FILE-002, ...\n"
         "      --info             what FONT is: kind, height, characters, code page,\n"
         "                         description, damaged shapes\n"
         "      --codepage NAME    the code page a bigfont's text is turned into (a name\n"
         "                         iconv knows), as SHXTEXT_CODEPAGE, which it overrides\n"
         "  -h, --help             show this help and end\n"
         "  -V, --version          show the version and end\n"
         "\n"
         "Drawings (-o FILE without --as-screen), in drawing units (a PNG pixel, a PDF point):\n"
         "      --height H         the text height (default 42)\n"
         "      --width-factor W   stretch the characters across by W (default 1)\n"
         "      --oblique DEG      slant them DEG degrees, to the right when positive\n"
         "      --align A          left, center or right of each line's advance\n"
         "      --valign V         baseline, bottom, middle or top\n"
         "      --line-spacing F   lines 5/3 of the height times F apart (default 1)\n"
         "      --text-file FILE   the text from FILE (- for standard input), its lines kept\n"
         "      --no-codes         take %%d, %%p, %%c, %%u, %%o and %%nnn literally\n"
         "      --stroke-width W   the pen's width (default a twelfth of the height)\n"
         "      --color C          the strokes' colour, #rrggbb or a name (default black)\n"
         "      --background C     a background colour, or none (default: white in a PNG,\n"
         "                         none in the others)\n"
         "\n"
         "Characters FONT has no shape for are named on standard error.\n"
         "\n"
         "Exit status: 0 done, 1 the font could not be loaded, 2 bad usage or an output\n"
         "that cannot be written, 3 a floating-point fault, 4 the drawing was cut short\n"
         "by the work bound (a drawing of the geometry is then not written), 255 no\n"
         "screen could be opened.\n";
}

// Carries its own line feed, as the caller prints it with fputs, which adds none.
std::string usage_error_line(const std::string& reason) { return "shxtext: " + reason + "; see shxtext --help\n"; }

// The parts are joined as adjacent literals, so the build must define SHXTEXT_VERSION as a quoted
// string.
std::string version_text() { return "shxtext " SHXTEXT_VERSION "\n"; }

}  // namespace app
