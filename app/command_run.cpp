// What the command line does: draw a text without the dialogue, or a
// specimen sheet, and write the picture where it was asked for.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/font_info.h"
#include "app/glyphs.h"
#include "app/missing_characters.h"
#include "app/specimen.h"
#include "drawing/drawing.h"
#include "geometry/geometry.h"
#include "gfx/gfx.h"
#include "gfx/vector_picture.h"
#include "font/font.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/x87.h"
#include "render/render.h"

namespace app {
namespace {

constexpr int status_font = 1;
constexpr int status_usage_or_output = 2;
constexpr int status_fault = 3;
constexpr int status_cut_short = 4;
constexpr int status_no_screen = 255;

void say(const std::string& line) { std::fprintf(stderr, "shxtext: %s\n", line.c_str()); }

// Standard output written and flushed; false when it could not be.
bool print_checked(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int print_or_fail(const std::string& text) {
  if (print_checked(text)) return 0;
  say("cannot write to standard output");
  return status_usage_or_output;
}

// The screen the drawing gets. With -o and no --screen (or --screen image,
// since the output is the image) it is drawn in memory only; with --screen,
// that screen as SHXTEXT_SCREEN would name it; without either the
// environment decides, as in the dialogue (nullopt).
std::optional<gfx::ScreenChoice> screen_for(const CommandLine& command) {
  gfx::ScreenChoice in_memory;
  in_memory.plan = gfx::ScreenPlan::memory;
  if (command.output && (!command.screen || *command.screen == "image")) return in_memory;
  if (!command.screen) return std::nullopt;
  gfx::ScreenEnvironment environment = gfx::screen_environment();
  environment.screen = *command.screen;
  return gfx::choose_screen(environment);
}

// Lines logged and faults thrown while the text is drawn, both undone however it ends.
class DrawingCapture {
 public:
  explicit DrawingCapture(std::vector<gfx::DrawnLine>& lines) {
    gfx::set_line_log(&lines);
    platform::set_float_fault_handler(platform::throw_on_float_fault);
  }
  ~DrawingCapture() {
    platform::set_float_fault_handler(nullptr);
    gfx::set_line_log(nullptr);
  }
  DrawingCapture(const DrawingCapture&) = delete;
  DrawingCapture& operator=(const DrawingCapture&) = delete;
};

// The picture of the drawing in the format asked for: the screen as it is, or
// every line fitted.
std::string picture_bytes(const CommandLine& command, const std::vector<gfx::DrawnLine>& lines,
                          std::vector<std::uint8_t>& bytes) {
  if (command.format == PictureFormat::svg) {
    const std::string svg = gfx::svg_document(command.fit ? gfx::fitted_picture(lines) : gfx::screen_picture(lines));
    bytes.assign(svg.begin(), svg.end());
    return "";
  }
  if (!command.fit) return gfx::encode_screen_png(bytes);
  return gfx::encode_canvas_png(gfx::rasterize(gfx::fitted_picture(lines)), bytes);
}

// The font files a run reads, which no output may replace.
using ReadFiles = std::vector<std::string>;

int write_or_fail(const std::string& path, const std::string& encoding_failure, const std::vector<std::uint8_t>& bytes,
                  const ReadFiles& read_files) {
  for (const std::string& read_file : read_files) {
    if (path == "-" || !platform::same_existing_file(path, read_file)) continue;
    say("cannot write the picture to " + path + ": it is the font " + read_file + " this run reads");
    return status_usage_or_output;
  }
  std::string reason = encoding_failure;
  if (reason.empty()) reason = gfx::write_output_file(path, bytes);
  if (reason.empty()) return 0;
  say("cannot write the picture to " + (path == "-" ? std::string("standard output") : path) + ": " + reason);
  return status_usage_or_output;
}

std::optional<LoadedFont> load_or_say(const std::string& name) {
  std::string message;
  std::optional<LoadedFont> font = load_font_quietly(name, message);
  if (!font) say("cannot load the font " + name + ": " + message);
  return font;
}

// Graphics with the screen chosen, as the dialogue opens it.
bool open_graphics(const std::optional<gfx::ScreenChoice>& screen) {
  std::int16_t graphics_driver = 9;  // VGA
  std::int16_t graphics_mode = 2;    // 640x480, 16 colours
  gfx::request_screen(screen);
  gfx::registerbgidriver(gfx::egavga_driver);
  gfx::initgraph(&graphics_driver, &graphics_mode, "");
  gfx::request_screen(std::nullopt);
  return gfx::graphics_open();  // initgraph has said why not
}

// The wait while the screen shows the picture. A window waits for a key in
// it also when standard input is no terminal (a launcher's, or </dev/null),
// whose end would otherwise close the window before it is seen.
void wait_for_key() {
  if (::isatty(STDIN_FILENO) || !platform::wait_for_window_key()) platform::getch();
}

// Units of work the drawing may spend for each character of the text, on top
// of the dialogue's bound: the heaviest character of the real test fonts
// spends 477, so a long text of real characters is drawn to its end.
constexpr std::uint32_t work_per_character = 4096;

std::uint32_t work_budget_for(std::size_t characters) {
  const std::uint64_t budget = render::work_budget + std::uint64_t{work_per_character} * characters;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(budget, UINT32_MAX));
}

// The code page a bigfont text is read in: --codepage, else SHXTEXT_CODEPAGE,
// else the font's own. A SHXTEXT_CODEPAGE iconv does not know is said once.
render::CodepageChoice codepage_for(const CommandLine& command, const render::Fonts& fonts) {
  if (command.codepage) return render::choose_codepage(fonts, *command.codepage, "--codepage");
  return render::codepage_from_environment(fonts);
}

// The old program's way: the screen, and with --as-screen -o the screen's
// picture. `name_missing`: say which characters the font lacks (unless a
// drawing of the same text has said it).
int draw_screen(const CommandLine& command, bool name_missing) {
  const std::optional<LoadedFont> font = load_or_say(command.font);
  if (!font) return status_font;
  // The text becomes the fonts' codes as a typed text does in the dialogue.
  const render::Fonts drawing = font->drawing();
  const render::CodepageChoice codepage = codepage_for(command, drawing);
  const std::vector<render::TextCode> codes = render::text_codes(drawing, command.text, codepage);
  const std::string missing =
      missing_characters_message(command.font, missing_characters(drawing, command.text, codepage));
  if (name_missing && !missing.empty()) say(missing);

  if (!open_graphics(screen_for(command))) return status_no_screen;

  std::vector<gfx::DrawnLine> lines;
  bool cut_short = false;
  try {
    const DrawingCapture capture(lines);
    render::set_work_budget(work_budget_for(codes.size()));
    render::draw_codes(drawing, start_x, start_y, command.angle_degrees, codes,
                       render::shapes_reading_from_environment());
    cut_short = render::last_run_report().budget_exhausted;
  } catch (const platform::FloatFaultError& error) {
    say(std::string("Floating point error: ") + platform::float_fault_name(error.fault) + ".");
    return status_fault;
  }
  if (cut_short) {
    say("the work bound (" + std::to_string(work_per_character) +
        " units a character) ended the drawing before the text's end");
  }

  if (command.output) {
    std::vector<std::uint8_t> bytes;
    const std::string failure = picture_bytes(command, lines, bytes);
    if (const int status = write_or_fail(*command.output, failure, bytes, font::font_file_paths(command.font));
        status != 0) {
      return status;
    }
  }
  if (gfx::picture_shown()) wait_for_key();
  gfx::closegraph();  // saves the image screen's picture, or ends with status 2
  return cut_short ? status_cut_short : 0;
}

// ---- Drawings of the geometry --------------------------------------------------

// The most of --text-file read: a text longer than this is refused, so a
// device or an endless pipe cannot take memory without end.
constexpr std::size_t text_file_bound = std::size_t{1} << 20;

// The text of --text-file ("-" standard input), a line feed at its end left
// out and CR LF read as LF; nullopt after saying why it cannot be read. At
// most one byte past the bound is read, from a file of any kind.
std::optional<std::string> text_from_file(const std::string& path) {
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    say("cannot read the text file " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  while (text.size() <= text_file_bound) {
    const std::size_t wanted = std::min(sizeof buffer, text_file_bound + 1 - text.size());
    const std::size_t got = std::fread(buffer, 1, wanted, file);
    if (got == 0) break;
    text.append(buffer, got);
  }
  const bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) {
    say("cannot read the text file " + path);
    return std::nullopt;
  }
  if (text.size() > text_file_bound) {
    say("the text file " + path + " holds more than 1 MiB of text");
    return std::nullopt;
  }
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}

geometry::Style style_of(const CommandLine& command) {
  const DrawingOptions& options = command.drawing;
  geometry::Style style;
  style.height = options.height;
  style.width_factor = options.width_factor;
  style.oblique_degrees = options.oblique_degrees;
  style.rotation_degrees = -static_cast<double>(command.angle_degrees);  // --angle turns clockwise as seen
  style.halign = options.halign;
  style.valign = options.valign;
  style.line_spacing = options.line_spacing;
  style.control_codes = options.control_codes;
  return style;
}

drawing::Look look_of(const CommandLine& command) {
  const DrawingOptions& options = command.drawing;
  drawing::Look look;
  look.colour = options.colour;
  look.background = options.background;
  // A PNG is white paper unless asked otherwise; the other formats have none.
  if (command.format == PictureFormat::png && !options.background && !options.background_none) {
    look.background = drawing::Colour{255, 255, 255};
  }
  look.stroke_width = options.stroke_width.value_or(stroke_width_for(options.height));
  look.margin = options.height / 10;
  return look;
}

std::string drawing_bytes(PictureFormat format, const drawing::Page& page, std::vector<std::uint8_t>& bytes) {
  std::string text;
  switch (format) {
    case PictureFormat::png: return drawing::png_image(page, bytes);
    case PictureFormat::pdf: return drawing::pdf_document({&page, 1}, bytes);
    case PictureFormat::svg: text = drawing::svg_document(page); break;
    case PictureFormat::dxf: text = drawing::dxf_document(page); break;
  }
  bytes.assign(text.begin(), text.end());
  return "";
}

void say_missing(const std::string& font_name, const geometry::Drawing& drawn) {
  std::vector<MissingCharacter> missing;
  for (const geometry::MissingCharacter& character : drawn.missing) {
    missing.push_back({platform::utf8_of(character.character), character.character});
  }
  const std::string message = missing_characters_message(font_name, missing);
  if (!message.empty()) say(message);
}

// Glyphs drawn only in part are named too, by their codes.
void say_faulty(const std::string& font_name, const geometry::Drawing& drawn) {
  if (drawn.faulty.empty()) return;
  std::string codes;
  for (const render::TextCode& code : drawn.faulty) {
    codes += (codes.empty() ? "" : ", ") + (code.from_bigfont ? "bigfont " : std::string()) + code_in_hex(code.code);
  }
  say(font_name + " drew these glyphs only in part (damaged, or ended by the work bound): " + codes);
}

int write_drawing(const CommandLine& command) {
  const std::optional<LoadedFont> font = load_or_say(command.font);
  if (!font) return status_font;
  const std::string codepage = codepage_for(command, font->drawing()).name;
  std::optional<std::string> text = command.text;
  if (command.drawing.text_file) text = text_from_file(*command.drawing.text_file);
  if (!text) return status_usage_or_output;

  const geometry::FontSet fonts{&font->fonts.primary, font->fonts.bigfont ? &*font->fonts.bigfont : nullptr};
  const geometry::Style style = style_of(command);
  const geometry::Drawing drawn =
      geometry::draw(fonts, *text, style, style.height / 2000, codepage);
  say_missing(command.font, drawn);
  say_faulty(command.font, drawn);
  if (drawn.budget_exhausted) {
    say("the text's work budget ran out before its end (a text too long, or glyphs too costly): nothing was written");
    return status_cut_short;
  }
  std::vector<std::uint8_t> bytes;
  const std::string failure = drawing_bytes(command.format, drawing::page_of(drawn, look_of(command), style.height), bytes);
  return write_or_fail(*command.output, failure, bytes, font::font_file_paths(command.font));
}

// A drawing to its file, and the old screen when one is asked for too.
int draw(const CommandLine& command) {
  if (!command.writes_drawing()) return draw_screen(command, true);
  if (const int status = write_drawing(command); status != 0) return status;
  if (!command.screen) return 0;
  CommandLine screen_only = command;
  screen_only.output.reset();
  return draw_screen(screen_only, false);
}

std::vector<render::TextCode> codes_in_range(const std::vector<render::TextCode>& codes,
                                             const std::optional<CodeRange>& range) {
  if (!range) return codes;
  std::vector<render::TextCode> kept;
  for (const render::TextCode& code : codes) {
    if (code.code >= range->first && code.code <= range->last) kept.push_back(code);
  }
  return kept;
}

// A sheet's pages are named after the output, so it must name a file.
bool names_folder(const std::string& path) {
  struct stat info {};
  return path.ends_with('/') || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

int table(const CommandLine& command) {
  const std::optional<LoadedFont> font = load_or_say(command.font);
  if (!font) return status_font;
  const std::optional<std::string> label_path = find_label_font();
  if (!label_path) {
    say("cannot find the label font shxsans.shx (is shxtext installed, or built?)");
    return status_font;
  }
  const std::optional<LoadedFont> label_font = load_or_say(*label_path);
  if (!label_font) return status_font;

  const LabelFont labels = LabelFont::capture(*label_font);

  const std::vector<render::TextCode> codes = codes_in_range(defined_codes(*font), command.range);
  if (codes.empty() && command.range) {
    say("the font " + command.font + " has no character from 0x" + code_in_hex(command.range->first) + " to 0x" +
        code_in_hex(command.range->last));
    return status_usage_or_output;
  }
  std::vector<SheetPage> pages = sheet_pages(codes);
  if (command.page) {
    if (*command.page > static_cast<int>(pages.size())) {
      say("the sheet has " + std::to_string(pages.size()) + (pages.size() == 1 ? " page" : " pages") + ", not " +
          std::to_string(*command.page));
      return status_usage_or_output;
    }
    pages = {pages[static_cast<std::size_t>(*command.page - 1)]};
  }
  const bool one_file = command.format == PictureFormat::pdf;  // a PDF holds every page
  if (!one_file && pages.size() > 1 && *command.output == "-") {
    say("the sheet has " + std::to_string(pages.size()) + " pages: give --page N to write one to standard output");
    return status_usage_or_output;
  }
  if (names_folder(*command.output)) {
    say("cannot write the sheet to " + *command.output + ": it is a folder; name a file");
    return status_usage_or_output;
  }
  ReadFiles read_files = font::font_file_paths(command.font);
  read_files.push_back(*label_path);
  const SheetFont sheet = sheet_font(*font, codepage_for(command, font->drawing()).name);
  if (one_file) {
    std::vector<drawing::Page> drawn;
    for (const SheetPage& page : pages) drawn.push_back(specimen_page(sheet, page, labels));
    std::vector<std::uint8_t> bytes;
    const std::string failure = drawing::pdf_document(drawn, bytes);
    return write_or_fail(*command.output, failure, bytes, read_files);
  }
  for (const SheetPage& page : pages) {
    std::vector<std::uint8_t> bytes;
    const std::string failure = drawing_bytes(command.format, specimen_page(sheet, page, labels), bytes);
    const bool numbered = !command.page && page.count > 1;
    const std::string path = numbered ? page_file_name(*command.output, page.number) : *command.output;
    if (const int status = write_or_fail(path, failure, bytes, read_files); status != 0) return status;
  }
  return 0;
}

int info(const CommandLine& command) {
  const std::optional<LoadedFont> font = load_or_say(command.font);
  if (!font) return status_font;
  const render::CodepageChoice codepage = codepage_for(command, font->drawing());
  return print_or_fail(font_info(*font, command.font, codepage));
}

}  // namespace

int run_command_line(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parse_command_line(arguments);
  if (!parsed.command) {
    std::fputs(usage_error_line(parsed.error).c_str(), stderr);
    return status_usage_or_output;
  }
  const CommandLine& command = *parsed.command;
  if (command.codepage && !platform::codepage_known(*command.codepage)) {
    std::fputs(usage_error_line("--codepage: iconv knows no code page \"" + *command.codepage + "\"").c_str(), stderr);
    return status_usage_or_output;
  }
  switch (command.mode) {
    case CommandLine::Mode::help: return print_or_fail(usage_text());
    case CommandLine::Mode::version: return print_or_fail(version_text());
    case CommandLine::Mode::table: return table(command);
    case CommandLine::Mode::info: return info(command);
    case CommandLine::Mode::draw: return draw(command);
  }
  return status_usage_or_output;
}

}  // namespace app
