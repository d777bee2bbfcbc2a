// Reading the command line: what each accepted form asks for, and the one
// line that says what is wrong with a refused one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

using app::CommandLine;
using app::PictureFormat;
using Arguments = std::vector<std::string>;

// Brackets keep the arguments apart in failure messages: {"f", "  two"} shows as [f][  two], so
// blanks inside a word can be told from the breaks between words.
std::string joined(const Arguments& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "[" + argument + "]";
  return text;
}

TEST(CommandLineTest, AcceptedFormsSayWhatToDraw) {
  struct Case {
    Arguments arguments;
    CommandLine::Mode mode;
    std::string font;
    // The operands after the font, joined by one blank: "Hallo" and "Welt" give "Hallo Welt".
    // Blanks inside an argument are kept as they are.
    std::string text;
    // 0 when not given. The option takes the next argument even if that starts with a minus sign,
    // so "--angle", "-45" is an angle and not two options; the short form may also carry its
    // value, as in "-a-32768".
    int angle;
    std::string output;  // "" for none
    // Taken from the output's ending in either letter case, so a.SVG is svg, or from --format for
    // a name without an ending. With no output, or with "-" and no --format, it is png.
    PictureFormat format;
    // False also for the row with "--fit" after "--": from there on options are plain words, so
    // the text becomes "-5 --fit".
    bool fit;
  };
  using M = CommandLine::Mode;
  const PictureFormat png = PictureFormat::png, svg = PictureFormat::svg;
  const Case cases[] = {
      {{"f", "Hallo", "Welt"}, M::draw, "f", "Hallo Welt", 0, "", png, false},
      {{"f", "  two  blanks "}, M::draw, "f", "  two  blanks ", 0, "", png, false},
      {{"f", ""}, M::draw, "f", "", 0, "", png, false},
      // A whole number of degrees from -32768 to 32767, leading zeros allowed.
      {{"--angle", "-45", "f", "t"}, M::draw, "f", "t", -45, "", png, false},
      {{"-a", "+45", "f", "t"}, M::draw, "f", "t", 45, "", png, false},
      {{"--angle=32767", "f", "t"}, M::draw, "f", "t", 32767, "", png, false},
      {{"-a-32768", "f", "t"}, M::draw, "f", "t", -32768, "", png, false},
      {{"-a", "-0000000000000000000090", "f", "t"}, M::draw, "f", "t", -90, "", png, false},
      // Options after the operands, and "--" before words that look like options.
      {{"f", "t", "-o", "a.SVG"}, M::draw, "f", "t", 0, "a.SVG", svg, false},
      {{"-o", "out.png", "--", "f", "-5", "--fit"}, M::draw, "f", "-5 --fit", 0, "out.png", png, false},
      {{"--fit", "--output=-", "f", "t"}, M::draw, "f", "t", 0, "-", png, true},
      {{"--format", "svg", "-o", "-", "f", "t"}, M::draw, "f", "t", 0, "-", svg, false},
      {{"--format=png", "-o", "picture", "f", "t"}, M::draw, "f", "t", 0, "picture", png, false},
      {{"--table", "f", "-o", "sheet.svg"}, M::table, "f", "", 0, "sheet.svg", svg, false},
      {{"f", "t", "-o", "a.pdf"}, M::draw, "f", "t", 0, "a.pdf", PictureFormat::pdf, false},
      {{"f", "t", "-o", "plot.DXF"}, M::draw, "f", "t", 0, "plot.DXF", PictureFormat::dxf, false},
      {{"--format", "dxf", "-o", "-", "f", "t"}, M::draw, "f", "t", 0, "-", PictureFormat::dxf, false},
      {{"--info", "--codepage", "BIG5", "f"}, M::info, "f", "", 0, "", png, false},
      {{"-V"}, M::version, "", "", 0, "", png, false},
  };
  for (const Case& c : cases) {
    const app::ParsedCommandLine parsed = app::parse_command_line(c.arguments);
    // ASSERT, since the next line dereferences the command, which is empty when the line is
    // refused; the parser's error then shows the reason.
    ASSERT_TRUE(parsed.command) << joined(c.arguments) << ": " << parsed.error;
    const CommandLine& command = *parsed.command;
    EXPECT_EQ(command.mode, c.mode) << joined(c.arguments);
    EXPECT_EQ(command.font, c.font) << joined(c.arguments);
    EXPECT_EQ(command.text, c.text) << joined(c.arguments);
    EXPECT_EQ(command.angle_degrees, c.angle) << joined(c.arguments);
    EXPECT_EQ(command.output.value_or(""), c.output) << joined(c.arguments);
    EXPECT_EQ(command.format, c.format) << joined(c.arguments);
    EXPECT_EQ(command.fit, c.fit) << joined(c.arguments);
  }
}

TEST(CommandLineTest, HelpWinsOverEverythingElseGiven) {
  // Help wins wherever it stands: after the operands, after another mode, and beside a --table
  // that would be refused by itself for want of -o FILE.
  for (const Arguments& arguments : {Arguments{"--help"}, Arguments{"-h", "--table"}, Arguments{"f", "t", "-h"},
                                     Arguments{"--version", "--help"}}) {
    const app::ParsedCommandLine parsed = app::parse_command_line(arguments);
    ASSERT_TRUE(parsed.command) << joined(arguments) << ": " << parsed.error;
    EXPECT_EQ(parsed.command->mode, CommandLine::Mode::help) << joined(arguments);
  }
}

TEST(CommandLineTest, ScreenRangeAndPageAreReadAsGiven) {
  struct Case {
    Arguments arguments;
    std::string screen;
    // The codes may be written in decimal, with 0x or with U+. A single code makes a range of one,
    // so U+ffe5 gives 0xFFE5 as both first and last. A last of 0 marks a row that gives no range,
    // and the range is then not looked at.
    std::uint32_t first, last;
    // 0 marks a row with no --page; it cannot be mistaken for a real page, because the option
    // takes numbers from 1.
    int page;
  };
  const Case cases[] = {
      {{"-s", "window", "f", "t"}, "window", 0, 0, 0},
      {{"--screen=terminal", "f", "t"}, "terminal", 0, 0, 0},
      {{"-t", "f", "-o", "x.png", "--range", "65-90"}, "", 65, 90, 0},
      {{"-t", "f", "-o", "x.png", "-r", "0x4E00-0x4EFF", "-p", "2"}, "", 0x4E00, 0x4EFF, 2},
      {{"-t", "f", "-o", "x.png", "-r", "U+ffe5"}, "", 0xFFE5, 0xFFE5, 0},
  };
  for (const Case& c : cases) {
    const app::ParsedCommandLine parsed = app::parse_command_line(c.arguments);
    ASSERT_TRUE(parsed.command) << joined(c.arguments) << ": " << parsed.error;
    EXPECT_EQ(parsed.command->screen.value_or(""), c.screen) << joined(c.arguments);
    if (c.last != 0) {
      ASSERT_TRUE(parsed.command->range) << joined(c.arguments);
      EXPECT_EQ(parsed.command->range->first, c.first) << joined(c.arguments);
      EXPECT_EQ(parsed.command->range->last, c.last) << joined(c.arguments);
    }
    EXPECT_EQ(parsed.command->page.value_or(0), c.page) << joined(c.arguments);
  }
}

TEST(CommandLineTest, RefusedFormsSayWhatIsWrong) {
  struct Case {
    Arguments arguments;
    // The whole message, compared exactly. The parser gives only the reason: the program itself
    // puts "shxtext: " in front and the pointer to --help behind, as its run with "--angel" shows.
    std::string error;
  };
  // Some rows rule out one particular mistake. 65566 is 65536 + 30, so an angle cut to 16 bits
  // would pass as 30, and 32768 would turn into -32768; the long row of nines does not fit 64 bits
  // either. After "-a" the word "-o" is taken as the value and refused, so a forgotten angle does
  // not go unnoticed. A range must not fall, as 90-65 does, and 0x10000 is 65536, one above the
  // highest code.
  const Case cases[] = {
      {{"f"}, "missing the text"},
      {{"-o", "x.png"}, "missing the font and the text"},
      {{"--bogus", "f", "t"}, "unknown option '--bogus'"},
      {{"--f", "f", "t"}, "ambiguous option '--f'"},  // --fit or --format?
      {{"--fit=yes", "-o", "x.png", "f", "t"}, "option '--fit' takes no value"},
      {{"-x", "f", "t"}, "unknown option '-x'"},
      {{"f", "t", "-o"}, "option '-o' needs a value"},
      {{"f", "t", "--angle"}, "option '--angle' needs a value"},
      // The angle is a whole number or nothing: not a word, not empty, not the next option.
      {{"-a", "abc", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"abc\""},
      {{"-a", "", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"\""},
      {{"-a", "-o", "e.png", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"-o\""},
      {{"-a", "45.9", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"45.9\""},
      {{"-a", "-", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"-\""},
      {{"-a", " 45", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \" 45\""},
      // Out of range, it is refused rather than wrapped or saturated to 16 bits.
      {{"-a", "32768", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"32768\""},
      {{"-a", "-32769", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"-32769\""},
      {{"-a", "65566", "f", "t"}, "--angle takes a whole number of degrees from -32768 to 32767, not \"65566\""},
      {{"-a", "99999999999999999999", "f", "t"},
       "--angle takes a whole number of degrees from -32768 to 32767, not \"99999999999999999999\""},
      {{"--info", "f", "t"}, "--info takes one font and no text"},
      {{"--info", "-o", "x.png", "f"}, "--info goes with --codepage only"},
      {{"--codepage=", "f", "t"}, "--codepage takes a code page's name"},
      {{"-o", "x.jpg", "f", "t"}, "cannot tell the picture format of \"x.jpg\": name it .png, .svg, .pdf or .dxf, or give --format"},
      {{"--format", "gif", "-o", "-", "f", "t"}, "--format takes png, svg, pdf or dxf, not \"gif\""},
      {{"--screen", "printer", "f", "t"}, "--screen takes window, image or terminal, not \"printer\""},
      {{"--fit", "f", "t"}, "--fit needs -o FILE"},
      {{"-s", "terminal", "-o", "-", "f", "t"}, "-o - and --screen terminal both write to standard output"},
      {{"f", "t", "--range", "1-9"}, "--range and --page go with --table only"},
      {{"--table", "f"}, "--table needs -o FILE"},
      {{"--table", "f", "t", "-o", "x.png"}, "--table takes one font and no text"},
      {{"--table", "-o", "x.png"}, "--table takes one font and no text"},
      {{"--table", "--fit", "f", "-o", "x.png"}, "--fit does not go with --table"},
      {{"--table", "-a", "9", "f", "-o", "x.png"}, "--angle does not go with --table"},
      {{"--table", "-s", "window", "f", "-o", "x.png"}, "--screen does not go with --table"},
      {{"-t", "f", "-o", "x.png", "-r", "90-65"}, "--range takes FIRST-LAST (codes up to 65535 or 0xFFFF), not \"90-65\""},
      {{"-t", "f", "-o", "x.png", "-r", "0x10000"}, "--range takes FIRST-LAST (codes up to 65535 or 0xFFFF), not \"0x10000\""},
      {{"-t", "f", "-o", "x.png", "-r", "A-Z"}, "--range takes FIRST-LAST (codes up to 65535 or 0xFFFF), not \"A-Z\""},
      {{"-t", "f", "-o", "x.png", "-p", "0"}, "--page takes a page number from 1, not \"0\""},
      {{"-t", "f", "-o", "x.png", "-p", "-1"}, "--page takes a page number from 1, not \"-1\""},
  };
  for (const Case& c : cases) {
    const app::ParsedCommandLine parsed = app::parse_command_line(c.arguments);
    // EXPECT is enough here, as nothing is dereferenced: the message is compared even when a line
    // was wrongly accepted, and both results are reported together.
    EXPECT_FALSE(parsed.command) << joined(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << joined(c.arguments);
  }
}

TEST(CommandLineTest, DrawingOptionsSetTheStyleAndTheLook) {
  // Many drawing options at once, to show that they do not disturb each other, with values given
  // both as the next argument and after "=". "-15" follows --oblique as its value, just as a
  // negative angle follows -a.
  const app::ParsedCommandLine parsed = app::parse_command_line(
      {"--height", "100", "--width-factor=0.75", "--oblique", "-15", "--align", "center", "--valign", "top",
       "--line-spacing", "1.5", "--no-codes", "--stroke-width", "0.25", "--color", "#FF8000", "--background", "none",
       "-a", "30", "f", "t", "-o", "x.svg"});
  ASSERT_TRUE(parsed.command) << parsed.error;
  const app::DrawingOptions& d = parsed.command->drawing;
  // An output file and no --fit make this a drawing; the last checks of this test show that --fit,
  // or a screen and no output, makes it none.
  EXPECT_TRUE(parsed.command->writes_drawing());
  EXPECT_EQ(d.height, 100);
  // Exact comparison of doubles holds here because 0.75, like 1.5 and 0.25 below, is a sum of
  // powers of two and is stored without rounding.
  EXPECT_EQ(d.width_factor, 0.75);
  EXPECT_EQ(d.oblique_degrees, -15);
  EXPECT_EQ(d.halign, geometry::HAlign::center);
  EXPECT_EQ(d.valign, geometry::VAlign::top);
  EXPECT_EQ(d.line_spacing, 1.5);
  EXPECT_FALSE(d.control_codes);
  EXPECT_EQ(d.stroke_width, 0.25);
  EXPECT_EQ(d.colour, (drawing::Colour{0xFF, 0x80, 0x00}));
  // "none" is held in two fields: no colour is set, and a flag says that this was asked for. A
  // change to one must keep the other in step.
  EXPECT_FALSE(d.background);
  EXPECT_TRUE(d.background_none);
  EXPECT_EQ(parsed.command->angle_degrees, 30);

  const app::ParsedCommandLine defaults = app::parse_command_line({"f", "t", "-o", "x.png"});
  ASSERT_TRUE(defaults.command) << defaults.error;
  // No drawing option was given, so these are the defaults that plain commands rely on; a change
  // to one changes what such commands draw.
  EXPECT_EQ(defaults.command->drawing.height, 42);
  EXPECT_TRUE(defaults.command->drawing.control_codes);
  // Unset rather than 0, a width that the option itself refuses; code that reads it must be ready
  // to find no value.
  EXPECT_FALSE(defaults.command->drawing.stroke_width);
  EXPECT_EQ(defaults.command->drawing.colour, (drawing::Colour{0, 0, 0}));

  // The text from a file takes the place of the words; --fit asks for the screen's picture.
  const app::ParsedCommandLine from_file = app::parse_command_line({"--text-file", "lines.txt", "f", "-o", "x.dxf"});
  ASSERT_TRUE(from_file.command) << from_file.error;
  // Only the font is left as an operand; without --text-file the line would lack its text, which
  // is an error.
  EXPECT_EQ(from_file.command->drawing.text_file, "lines.txt");
  const app::ParsedCommandLine fitted = app::parse_command_line({"--fit", "f", "t", "-o", "x.svg"});
  ASSERT_TRUE(fitted.command) << fitted.error;
  EXPECT_FALSE(fitted.command->writes_drawing());
  const app::ParsedCommandLine screen = app::parse_command_line({"f", "t", "-s", "window"});
  ASSERT_TRUE(screen.command) << screen.error;
  EXPECT_FALSE(screen.command->writes_drawing());
}

TEST(CommandLineTest, RefusedDrawingOptionsSayWhatIsWrong) {
  struct Case {
    Arguments arguments;
    std::string error;
  };
  // The upper limit itself is refused: 1e6 is 1000000, and the height must be below it. NaN has
  // rows of its own because every ordered comparison with it is false, so a check for "too small
  // or too large" lets it through, while one for "within the limits" does not. "-0" equals 0 in
  // floating point and so is not above it. "middle" belongs to --valign only and "center" to
  // --align only. --fit with --color is answered in the name of --as-screen, since fitting works
  // on the screen's picture.
  const Case cases[] = {
      {{"--height", "0", "f", "t", "-o", "x.svg"}, "--height takes a height above 0 and below 1000000 (drawing units), not \"0\""},
      {{"--height", "12pt", "f", "t", "-o", "x.svg"}, "--height takes a height above 0 and below 1000000 (drawing units), not \"12pt\""},
      {{"--height", "nan", "f", "t", "-o", "x.svg"}, "--height takes a height above 0 and below 1000000 (drawing units), not \"nan\""},
      {{"--width-factor", "-1", "f", "t", "-o", "x.svg"}, "--width-factor takes a factor above 0 and below 100, not \"-1\""},
      {{"--oblique", "90", "f", "t", "-o", "x.svg"}, "--oblique takes degrees from -85 to 85, not \"90\""},
      {{"--align", "middle", "f", "t", "-o", "x.svg"}, "--align takes left, center or right, not \"middle\""},
      {{"--valign", "center", "f", "t", "-o", "x.svg"}, "--valign takes baseline, bottom, middle or top, not \"center\""},
      {{"--height", "1e6", "f", "t", "-o", "x.svg"},
       "--height takes a height above 0 and below 1000000 (drawing units), not \"1e6\""},
      // A pen of no width draws nothing: it is refused with the negative, the infinite and NaN.
      {{"--stroke-width", "-0.5", "f", "t", "-o", "x.svg"},
       "--stroke-width takes a width above 0 and below 1000000 (drawing units), not \"-0.5\""},
      {{"--stroke-width", "0", "f", "t", "-o", "x.svg"},
       "--stroke-width takes a width above 0 and below 1000000 (drawing units), not \"0\""},
      {{"--stroke-width", "-0", "f", "t", "-o", "x.pdf"},
       "--stroke-width takes a width above 0 and below 1000000 (drawing units), not \"-0\""},
      {{"--stroke-width", "inf", "f", "t", "-o", "x.png"},
       "--stroke-width takes a width above 0 and below 1000000 (drawing units), not \"inf\""},
      {{"--stroke-width", "nan", "f", "t", "-o", "x.png"},
       "--stroke-width takes a width above 0 and below 1000000 (drawing units), not \"nan\""},
      {{"--color", "#12345", "f", "t", "-o", "x.svg"},
       "--color takes a colour (#rrggbb, #rgb or a name such as black), not \"#12345\""},
      {{"--background", "transparent", "f", "t", "-o", "x.svg"},
       "--background takes a colour (#rrggbb, #rgb or a name such as white) or none, not \"transparent\""},
      {{"--height", "50", "f", "t"}, "--height needs -o FILE (a drawing)"},
      {{"--as-screen", "f", "t"}, "--as-screen needs -o FILE"},
      {{"--as-screen", "--oblique", "10", "f", "t", "-o", "x.png"}, "--oblique does not go with --as-screen"},
      {{"--fit", "--color", "red", "f", "t", "-o", "x.png"}, "--color does not go with --as-screen"},
      {{"--as-screen", "f", "t", "-o", "x.pdf"}, "--as-screen writes PNG or SVG"},
      {{"--text-file", "a.txt", "f", "t", "-o", "x.svg"}, "--text-file and a TEXT both given"},
      {{"--table", "f", "-o", "x.dxf"}, "--table writes PNG, SVG or PDF, not DXF"},
      {{"--table", "--height", "9", "f", "-o", "x.pdf"}, "--height does not go with --table"},
      {{"--table", "--as-screen", "f", "-o", "x.png"}, "--as-screen does not go with --table"},
  };
  for (const Case& c : cases) {
    const app::ParsedCommandLine parsed = app::parse_command_line(c.arguments);
    // A refused line gives no command at all, not a partly filled one, so a caller cannot act on
    // options that were only half read.
    EXPECT_FALSE(parsed.command) << joined(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << joined(c.arguments);
  }
}

}  // namespace
