// What the command line does: draw a text without the dialogue, or a
// specimen sheet, and write the picture where it was asked for.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/glyphs.h"
#include "app/specimen.h"
#include "gfx/gfx.h"
#include "gfx/vector_picture.h"
#include "font/font.h"
#include "platform/console.h"
#include "platform/output_file.h"
#include "platform/x87.h"
#include "render/render.h"

namespace app {
namespace {

constexpr int status_font = 1;
constexpr int status_usage_or_output = 2;
constexpr int status_fault = 3;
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

std::string vector_picture_bytes(PictureFormat format, const gfx::VectorPicture& picture,
                                 std::vector<std::uint8_t>& bytes) {
  if (format == PictureFormat::png) return gfx::encode_canvas_png(gfx::rasterize(picture), bytes);
  const std::string svg = gfx::svg_document(picture);
  bytes.assign(svg.begin(), svg.end());
  return "";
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

int draw(const CommandLine& command) {
  const std::optional<LoadedFont> font = load_or_say(command.font);
  if (!font) return status_font;
  // The text becomes the fonts' codes as a typed text does in the dialogue.
  const render::Fonts drawing = font->drawing();
  const std::vector<render::TextCode> codes = render::text_codes(drawing, command.text);

  if (!open_graphics(screen_for(command))) return status_no_screen;

  std::vector<gfx::DrawnLine> lines;
  try {
    const DrawingCapture capture(lines);
    render::draw_codes(drawing, start_x, start_y, command.angle_degrees, codes,
                       render::shapes_reading_from_environment());
  } catch (const platform::FloatFaultError& error) {
    say(std::string("Floating point error: ") + platform::float_fault_name(error.fault) + ".");
    return status_fault;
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
  return 0;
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

  gfx::ScreenChoice in_memory;
  in_memory.plan = gfx::ScreenPlan::memory;
  if (!open_graphics(in_memory)) return status_no_screen;
  const LabelFont labels = LabelFont::capture(*label_font);

  std::vector<SheetPage> pages = sheet_pages(codes_in_range(defined_codes(*font), command.range));
  if (command.page) {
    if (*command.page > static_cast<int>(pages.size())) {
      say("the sheet has " + std::to_string(pages.size()) + (pages.size() == 1 ? " page" : " pages") + ", not " +
          std::to_string(*command.page));
      return status_usage_or_output;
    }
    pages = {pages[static_cast<std::size_t>(*command.page - 1)]};
  }
  if (pages.size() > 1 && *command.output == "-") {
    say("the sheet has " + std::to_string(pages.size()) + " pages: give --page N to write one to standard output");
    return status_usage_or_output;
  }
  if (names_folder(*command.output)) {
    say("cannot write the sheet to " + *command.output + ": it is a folder; name a file");
    return status_usage_or_output;
  }
  ReadFiles read_files = font::font_file_paths(command.font);
  read_files.push_back(*label_path);
  const FontDescription description = describe(*font);
  for (const SheetPage& page : pages) {
    std::vector<std::uint8_t> bytes;
    const std::string failure = vector_picture_bytes(command.format, specimen_page(*font, description, page, labels), bytes);
    const bool numbered = !command.page && page.count > 1;
    const std::string path = numbered ? page_file_name(*command.output, page.number) : *command.output;
    if (const int status = write_or_fail(path, failure, bytes, read_files); status != 0) return status;
  }
  gfx::closegraph();
  return 0;
}

}  // namespace

int run_command_line(const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parse_command_line(arguments);
  if (!parsed.command) {
    say(parsed.error);
    std::fputs(usage_text().c_str(), stderr);
    return status_usage_or_output;
  }
  const CommandLine& command = *parsed.command;
  switch (command.mode) {
    case CommandLine::Mode::help: return print_or_fail(usage_text());
    case CommandLine::Mode::version: return print_or_fail(version_text());
    case CommandLine::Mode::table: return table(command);
    case CommandLine::Mode::draw: return draw(command);
  }
  return status_usage_or_output;
}

}  // namespace app
