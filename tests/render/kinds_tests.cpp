// Unifonts and bigfonts drawn as the format means them, and the same reading
// chosen for shapes fonts: the pen down at each character's start, subshapes
// inline (the caller's scale, pen and saved positions), code 7 per kind, the
// extended bigfont's parts, two fonts in one text, and every bound in force.
// Fonts are above 21 unless said otherwise, so that one vector unit is 2 pixels.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "render_test_support.h"
#include "tests/support/shx_builder.h"
#include "tests/support/real_fonts.h"

namespace {

using namespace render_test;
using render::Reading;
using render::TextCode;
using shx_test::definition;

font::Font font_of(const Bytes& image) {
  const font::ParseResult parsed = font::parse_font(image);
  if (!parsed.font) {
    ADD_FAILURE() << "fixture refused: " << parsed.refusal;
    return {};
  }
  return {image, *parsed.font};
}

font::Font unifont(const std::vector<shx_test::Shape>& shapes, int above = 21) {
  return font_of(shx_test::build_unifont(definition("u", {static_cast<std::uint8_t>(above), 7, 2, 0, 0, 0}), shapes));
}

font::Font bigfont(const std::vector<shx_test::Shape>& shapes, int height = 21, int cell_width = 0) {
  const auto h = static_cast<std::uint8_t>(height);
  const Bytes description = cell_width == 0 ? definition("b", {h, 0, 2, 0})
                                            : definition("b", {h, 0, 2, static_cast<std::uint8_t>(cell_width), 0});
  return font_of(shx_test::build_bigfont({{0x81, 0x9F}, {0xFD, 0xFE}}, description, shapes,
                                         static_cast<unsigned>(2 * shapes.size() + 3)));
}

font::Font shapes_font(const std::vector<shx_test::Shape>& shapes) {
  std::vector<shx_test::Shape> all{{0, definition("s", {21, 7, 0, 0})}};
  all.insert(all.end(), shapes.begin(), shapes.end());
  return font_of(shx_test::build_font(all));
}

struct Drawn {
  Calls lines;  // after the start marker
  std::optional<platform::FloatFault> fault;
  render::RunReport report;
};

Drawn draw_with(const render::Fonts& fonts, const std::vector<TextCode>& codes, Reading reading = Reading::old,
                int angle = 0) {
  const DrawResult run = draw_from(fonts, codes, reading, angle);
  Drawn drawn;
  drawn.fault = run.fault;
  drawn.report = render::last_run_report();
  for (const std::string& call : run.calls) {
    if (call.rfind("line ", 0) == 0) drawn.lines.push_back(call);
  }
  return drawn;
}

Drawn draw_one(const font::Font& font, std::vector<TextCode> codes, Reading reading = Reading::old, int angle = 0) {
  return draw_with({&font, nullptr}, codes, reading, angle);
}

std::vector<TextCode> codes_of(std::initializer_list<std::uint32_t> codes) {
  std::vector<TextCode> text;
  for (const std::uint32_t code : codes) text.push_back({code, code > 0xFF});
  return text;
}

struct Case {
  const char* name;
  font::Font font;
  std::vector<TextCode> text;
  Calls lines;
  Reading reading = Reading::old;
  int angle = 0;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Drawn drawn = draw_one(c.font, c.text, c.reading, c.angle);
    EXPECT_FALSE(drawn.fault) << c.name;
    EXPECT_EQ(drawn.lines, c.lines) << c.name << ", drawn:\n" << joined(drawn.lines);
  }
}

// ---- Pen and subshapes ----------------------------------------------------------------

TEST(FormatReading, EachCharacterStartsWithThePenDown) {
  const std::vector<shx_test::Shape> pen_less = {{0x41, definition("", {0x40, 0x00})}};
  expect_cases({
      {"unifont", unifont(pen_less), codes_of({0x41}), {line(50, 50, 58, 50)}},
      {"bigfont", bigfont({{0x8140, definition("", {0x40, 0x00})}}), codes_of({0x8140}), {line(50, 50, 58, 50)}},
      {"shapes font, old reading", shapes_font(pen_less), codes_of({0x41}), {}},
      {"shapes font, format reading", shapes_font(pen_less), codes_of({0x41}), {line(50, 50, 58, 50)},
       Reading::format},
  });
}

// A composed Ä: the subshape A, named high byte first (0x0141, not 0x4101),
// then a save, a pen-up move, a dot and the restore.
TEST(FormatReading, AUnifontSubshapeTakesTwoBytesHighByteFirst) {
  const font::Font composed = unifont({
      {0x0141, definition("", {0x40, 0x00})},
      {0x4101, definition("", {0x44, 0x00})},
      {0xC4, definition("", {0x07, 0x01, 0x41, 0x05, 0x02, 0x08, 0xFD, 0x04, 0x01, 0x10, 0x06, 0x02, 0x10, 0x00})},
  });
  expect_cases({{"composed", composed, codes_of({0xC4}), {line(50, 50, 58, 50), line(52, 42, 54, 42)}}});
}

// Scale and pen pass into a subshape and come back out of it, in every kind
// read the format's way; the old reading of a shapes font keeps its rules.
TEST(FormatReading, ASubshapeRunsWithTheCallersScaleAndPen) {
  // Scale x2, then the subshape's vector, then the caller's; and a subshape
  // that lifts the pen lifts it for the caller.
  const std::vector<shx_test::Shape> scaled = {{0x42, definition("", {0x40, 0x00})},
                                               {0x41, definition("", {0x01, 0x04, 0x02, 0x40, 0x07, 0x42, 0x40, 0x00})}};
  const std::vector<shx_test::Shape> lifting = {{0x42, definition("", {0x02, 0x40, 0x00})},
                                                {0x41, definition("", {0x01, 0x07, 0x42, 0x40, 0x00})}};
  const std::vector<shx_test::Shape> unifont_scaled = {
      {0x42, definition("", {0x40, 0x00})}, {0x41, definition("", {0x01, 0x04, 0x02, 0x40, 0x07, 0x00, 0x42, 0x40, 0x00})}};
  const Calls inline_scaled = {line(50, 50, 66, 50), line(66, 50, 82, 50), line(82, 50, 98, 50)};
  expect_cases({
      {"shapes, old: the subshape at 21 / above with the pen up, the caller at the scale it left",
       shapes_font(scaled), codes_of({0x41}), {line(50, 50, 66, 50), line(74, 50, 82, 50)}},
      {"shapes, format", shapes_font(scaled), codes_of({0x41}), inline_scaled, Reading::format},
      {"unifont", unifont(unifont_scaled), codes_of({0x41}), inline_scaled},
      {"shapes, old: the subshape lifts only its own pen", shapes_font(lifting), codes_of({0x41}),
       {line(58, 50, 66, 50)}},
      {"shapes, format: the pen stays up", shapes_font(lifting), codes_of({0x41}), {}, Reading::format},
  });
}

// A bigfont frames its character with an opening and a closing subshape, each
// named by one byte: the opening one doubles the scale, the character saves
// its position and draws, and the closing one restores it, moves to the
// advance and halves the scale again. The second character starts there.
TEST(FormatReading, ASaveInTheCharacterMeetsTheRestoreInAClosingSubshape) {
  const font::Font framed = bigfont({
      {0x21, definition("", {0x04, 0x02, 0x02, 0x00})},
      {0x22, definition("", {0x06, 0x02, 0x20, 0x03, 0x02, 0x00})},
      {0x8140, definition("", {0x07, 0x21, 0x05, 0x01, 0x40, 0x07, 0x22, 0x00})},
  });
  expect_cases({{"two framed characters", framed, codes_of({0x8140, 0x8140}),
                 {line(50, 50, 66, 50), line(58, 50, 74, 50)}}});
  const render::PenPosition end = render::current_point();
  EXPECT_EQ(end.x, 66);
  EXPECT_EQ(end.y, 50);
}

// Saves are a stack four deep: a fifth save drops the oldest, and a restore
// with none outstanding leaves the point where it is. Five saves 2 pixels
// apart, then five restores, each followed by a mark 2 pixels up.
TEST(FormatReading, SavesFormAStackOfFour) {
  Bytes shape{0x02, 0x05, 0x10, 0x05, 0x10, 0x05, 0x10, 0x05, 0x10, 0x05};
  for (int i = 0; i < 5; ++i) shape.insert(shape.end(), {0x06, 0x01, 0x14, 0x02});
  shape.push_back(0x00);
  Bytes definition_bytes{0};
  definition_bytes.insert(definition_bytes.end(), shape.begin(), shape.end());
  expect_cases({{"five saves, five restores", unifont({{0x41, definition_bytes}}), codes_of({0x41}),
                 {line(58, 50, 58, 48), line(56, 50, 56, 48), line(54, 50, 54, 48), line(52, 50, 52, 48),
                  line(52, 48, 52, 46)}}});
}

TEST(FormatReading, ASubshapeTheFontLacksDrawsNothing) {
  expect_cases({
      {"unifont", unifont({{0x41, definition("", {0x07, 0x12, 0x34, 0x40, 0x00})}}), codes_of({0x41}),
       {line(50, 50, 58, 50)}},
      {"bigfont, one byte", bigfont({{0x8140, definition("", {0x07, 0x30, 0x40, 0x00})}}), codes_of({0x8140}),
       {line(50, 50, 58, 50)}},
      {"ordinary bigfont, 7 0", bigfont({{0x8140, definition("", {0x07, 0x00, 0x40, 0x00})}}), codes_of({0x8140}),
       {line(50, 50, 58, 50)}},
  });
}

// ---- Extended bigfont parts -------------------------------------------------------------

// Cell width 14, height 21. The part 0xFD41 draws 14 units across and 5 up.
// Placed at (2, 3) units with the box 7 wide and 42 high it is drawn at half
// the scale across and twice the scale up; afterwards the current point and
// the pen are back as before the 7, so the character's last move starts at 50.
TEST(FormatReading, AnExtendedBigfontDrawsItsPartsIntoBoxes) {
  const std::vector<shx_test::Shape> parts = {
      {0xFD41, definition("", {0x01, 0x08, 14, 0, 0x08, 0, 5, 0x00})},
      {0x41FD, definition("", {0x01, 0x4C, 0x00})},  // the part read low byte first: must not be drawn
  };
  auto with = [&](Bytes character) {
    std::vector<shx_test::Shape> shapes = parts;
    shapes.push_back({0x8140, definition("", {})});
    shapes.back().definition.insert(shapes.back().definition.end(), character.begin(), character.end());
    return bigfont(shapes, 21, 14);
  };
  expect_cases({
      {"a part, then the advance", with({0x07, 0x00, 0xFD, 0x41, 2, 3, 7, 42, 0x08, 9, 0, 0x00}), codes_of({0x8140}),
       {line(54, 44, 68, 44), line(68, 44, 68, 24), line(50, 50, 68, 50)}},
      {"a skipped part consumes all its bytes", with({0x0E, 0x07, 0x00, 0xFD, 0x41, 2, 3, 7, 42, 0x40, 0x00}),
       codes_of({0x8140}), {line(50, 50, 58, 50)}},
  });
}

// ---- Two fonts in one text ---------------------------------------------------------------

// Each font is scaled by its own height: a shapes font of above 21 and a
// bigfont of height 42 draw 8 pixels from 4 and from 8 units.
TEST(FontPairs, EachFontIsScaledByItsOwnHeight) {
  const font::Font primary = shapes_font({{0x41, definition("", {0x01, 0x40, 0x00})}});
  const font::Font big = bigfont({{0x8140, definition("", {0x80, 0x00})}, {0x41, definition("", {0x44, 0x00})}}, 42);
  const Drawn drawn = draw_with({&primary, &big}, codes_of({0x41, 0x8140, 0x41}));
  EXPECT_EQ(drawn.lines, (Calls{line(50, 50, 58, 50), line(58, 50, 66, 50), line(66, 50, 74, 50)}))
      << joined(drawn.lines);
}

// A bigfont of height 0 is drawn at the height measured from its glyphs: here
// the top of its one character's ink, 2 units, so a unit is 21 pixels.
TEST(FontPairs, ABigfontOfHeightZeroIsDrawnAtItsMeasuredHeight) {
  const font::Font primary = shapes_font({{0x41, definition("", {0x01, 0x40, 0x00})}});
  const font::Font big = bigfont({{0x8140, definition("", {0x24, 0x80, 0x00})}}, 0);
  const Drawn drawn = draw_with({&primary, &big}, codes_of({0x41, 0x8140}));
  EXPECT_FALSE(drawn.fault);
  EXPECT_EQ(drawn.lines, (Calls{line(50, 50, 58, 50), line(58, 50, 58, 8), line(58, 8, 226, 8)}))
      << joined(drawn.lines);
}

// ---- Damaged shapes and bounds ----------------------------------------------------------------

// A shape without its final 0 ends with its definition: the named definition
// behind it ("X" is a vector byte) is not drawn.
TEST(FormatReading, AShapeWithoutItsFinalZeroEndsWithItsDefinition) {
  const Bytes image = shx_test::build_bigfont({{0x81, 0x9F}}, definition("b", {21, 0, 2, 0}),
                                              {{0x8140, definition("", {0x01, 0x40, 0x44})},
                                               {0x8141, definition("X", {0x01, 0x00})}},
                                              5);
  const font::Font damaged = font_of(image);
  expect_cases({{"cut shape", damaged, codes_of({0x8140}), {line(50, 50, 58, 50), line(58, 50, 58, 42)}}});
}

TEST(FormatReading, SubshapesStayWithinTheNestingBoundAndTheBudget) {
  // Draws a line and calls itself: one line per active level.
  const font::Font itself = unifont({{0x41, definition("", {0x10, 0x07, 0x00, 0x41, 0x00})}});
  const Drawn deep = draw_one(itself, codes_of({0x41}));
  EXPECT_EQ(deep.report.deepest_nesting, render::max_active_invocations);
  EXPECT_EQ(deep.lines.size(), static_cast<std::size_t>(render::max_active_invocations));
  // Three calls of each other per shape: 3^15 calls, stopped by the budget.
  const font::Font mutual = unifont({{0x41, definition("", {0x07, 0, 0x42, 0x07, 0, 0x42, 0x07, 0, 0x42, 0x00})},
                                     {0x42, definition("", {0x07, 0, 0x41, 0x07, 0, 0x41, 0x07, 0, 0x41, 0x10, 0x00})}});
  const Drawn wide = draw_one(mutual, codes_of({0x41, 0x41}));
  EXPECT_TRUE(wide.report.budget_exhausted);
  EXPECT_LE(wide.report.work_spent, render::work_budget);
}

// ---- From the geometry onto the screen ------------------------------------------------------

// Above 32: a unit is 1.3125 pixels. Truncated per move, 32 characters of one
// unit each would advance 32 pixels; from the exact pen they advance 42, each
// stroke's ends rounded only as it is drawn.
TEST(GeometryOnScreen, ThePenStaysExactAcrossCharacters) {
  const font::Font font = unifont({{0x41, definition("", {0x10, 0x00})}}, 32);
  const Drawn drawn = draw_one(font, std::vector<TextCode>(32, TextCode{0x41, false}));
  ASSERT_EQ(drawn.lines.size(), 32u);
  EXPECT_EQ(drawn.lines.front(), line(50, 50, 51, 50));
  EXPECT_EQ(drawn.lines[1], line(51, 50, 53, 50));  // 51.3125 to 52.625
  EXPECT_EQ(drawn.lines.back(), line(91, 50, 92, 50));
  const render::PenPosition end = render::current_point();
  EXPECT_EQ(end.x, 92);
  EXPECT_EQ(end.y, 50);
}

// Up and down by a unit each, sixteen times: the line stays level, every top
// on the pixel nearest to 1.3125 above the baseline, and ends on the baseline.
TEST(GeometryOnScreen, ALineOfSmallMovesDoesNotClimb) {
  const font::Font font = unifont({{0x41, definition("", {0x13, 0x1D, 0x00})}}, 32);
  const Drawn drawn = draw_one(font, std::vector<TextCode>(16, TextCode{0x41, false}));
  ASSERT_EQ(drawn.lines.size(), 32u);
  for (const std::string& call : drawn.lines) {
    const auto segment = parse_line(call);
    ASSERT_TRUE(segment);
    EXPECT_TRUE(segment->y1 == 49 || segment->y1 == 50) << call;
    EXPECT_TRUE(segment->y2 == 49 || segment->y2 == 50) << call;
  }
  EXPECT_EQ(drawn.lines.back(), line(70, 49, 71, 50));
  EXPECT_EQ(render::current_point().y, 50);
}

TEST(GeometryOnScreen, TurnedWithTheOldAngleAndRoundedToTheNearestPixel) {
  const font::Font font = unifont({{0x41, definition("", {0x40, 0x24, 0x00})}});
  expect_cases({
      {"0 degrees", font, codes_of({0x41}), {line(50, 50, 58, 50), line(58, 50, 58, 46)}},
      {"90 degrees", font, codes_of({0x41}), {line(50, 50, 50, 58), line(50, 58, 54, 58)}, Reading::old, 90},
      {"30 degrees", font, codes_of({0x41}), {line(50, 50, 57, 54), line(57, 54, 59, 51)}, Reading::old, 30},
  });
}

// A circle of radius 5 units (10 pixels) about (40, 50), flattened: every
// chord's ends on the circle's pixels, and it closes where it began.
TEST(GeometryOnScreen, ArcsAreFlattenedOntoTheirCircle) {
  const font::Font font = unifont({{0x41, definition("", {0x0A, 0x05, 0x00, 0x00})}});
  const Drawn drawn = draw_one(font, codes_of({0x41}));
  ASSERT_GE(drawn.lines.size(), 16u);  // a sixteenth of a turn strays 0.19 pixels from a radius of 10
  for (const std::string& call : drawn.lines) {
    const auto segment = parse_line(call);
    ASSERT_TRUE(segment);
    EXPECT_NEAR(std::hypot(segment->x2 - 40, segment->y2 - 50), 10, 0.75) << call;
  }
  EXPECT_EQ(drawn.lines.front().substr(0, 11), "line 50 50 ");
  const auto last = parse_line(drawn.lines.back());
  EXPECT_EQ(last->x2, 50);
  EXPECT_EQ(last->y2, 50);
}

// A tolerance font's diameter sign: pen up, a move down, then a subshape that
// draws its slash at once; the subshape starts with the pen down.
TEST(GeometryOnScreen, ASubshapeStartsWithThePenDown) {
  const font::Font font = unifont({{0x6E, definition("", {0x02, 0x08, 0x00, 0xFB, 0x07, 0x00, 0x03, 0x00})},
                                   {0x03, definition("", {0x08, 0x05, 0x0A, 0x02, 0x08, 0xFB, 0xF6, 0x01, 0x00})}});
  expect_cases({{"diameter", font, codes_of({0x6E}), {line(50, 60, 60, 40)}}});
}

// A shapes font in the old reading and a bigfont of height 32 share the
// current point: each character by its own interpreter, the bigfont's pen
// exact across its characters, the shapes font going on from the nearest pixel.
TEST(GeometryOnScreen, APairSharesTheCurrentPoint) {
  const font::Font primary = shapes_font({{0x41, definition("", {0x01, 0x10, 0x00})}});
  const font::Font big = bigfont({{0x8140, definition("", {0x10, 0x00})}}, 32);
  const Drawn drawn = draw_with({&primary, &big}, codes_of({0x41, 0x8140, 0x8140, 0x41}));
  EXPECT_EQ(drawn.lines, (Calls{line(50, 50, 52, 50), line(52, 50, 53, 50), line(53, 50, 55, 50), line(55, 50, 57, 50)}))
      << joined(drawn.lines);
}

// ---- The shapes path through font values ------------------------------------------------------

// A shapes font drawn from a Font value in the old reading gives the very calls
// draw_text gives from load_font's globals: every character of every real
// shapes font, at two angles.
TEST(FontValues, AShapesFontDrawsAsFromTheGlobals) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS();
  const std::string folder = test_support::real_fonts_folder();
  int fonts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".shx") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const font::Font value = font_of(image);
    if (value.index.kind != font::FontKind::shapes) continue;
    ++fonts;
    font::zeichen = image;
    font::buchst_array = value.index.table;
    font::above = value.index.above;
    for (const int angle : {0, 30}) {
      for (int code = 1; code <= 255; ++code) {
        const std::string text = text_of({code, 'A', code});
        const DrawResult from_globals = draw(text, angle);
        const Calls from_value =
            draw_from({&value, nullptr},
                      codes_of({static_cast<std::uint32_t>(code), 'A', static_cast<std::uint32_t>(code)}), Reading::old,
                      angle)
                .calls;
        ASSERT_EQ(from_value, from_globals.calls) << entry.path().filename() << " code " << code << " angle " << angle;
      }
    }
  }
  EXPECT_GE(fonts, 7);
}

}  // namespace
