/*
 * Builds, in memory, shape fonts that are damaged, recursive or extreme, and pairs them with a
 * text, an angle and the result a run must give. Small byte helpers make a shape's definition,
 * font_of, unifont_of and bigfont_of assemble definitions into a file image, and the expectation
 * helpers fill in what is checked. The add functions append such cases to one vector that
 * hostile_fonts owns and returns. Two cases that use up the work budget and three well-formed
 * fonts rich in commands have functions of their own. No state is kept between calls, so the
 * functions can be called in any order.
 */
#include "hostile_fonts.h"

#include <algorithm>
#include <string_view>

#include "tests/support/shx_builder.h"

namespace hostile {
namespace {

using shx_test::identification;
using shx_test::put_le16;

// ---- Expectations --------------------------------------------------------------

Expected refused(std::string reason) {
  // The outcome and the reason are enough here: the check of a refused font compares the reason
  // text and returns before it looks at lines, budget or nesting.
  Expected expected;
  expected.outcome = Outcome::refused;
  expected.refusal = std::move(reason);
  return expected;
}

// Lines drawn before the fault stay unchecked unless the caller also sets a count, as the font of
// height 0 does to prove that nothing was drawn first.
Expected faults(platform::FloatFault fault) {
  Expected expected;
  expected.outcome = Outcome::fault;
  expected.fault = fault;
  return expected;
}

// The line count is exact. The outcome keeps its default, a drawing, and the first line is
// compared only when one is given.
Expected draws(std::size_t lines, std::optional<std::string> first_line = std::nullopt) {
  Expected expected;
  expected.lines = lines;
  expected.first_line = std::move(first_line);
  return expected;
}

// Both numbers are exact, so a nesting limit that is one too high fails as surely as one that is
// too low.
Expected nests(std::size_t lines, int deepest) {
  Expected expected = draws(lines);
  expected.deepest_nesting = deepest;
  return expected;
}

// How many lines fit into the budget depends on what the drawing costs, so the count is left open
// here and callers add the bound that suits their font.
Expected exhausts_budget() {
  Expected expected;
  expected.budget_exhausted = true;
  return expected;
}

// For drawings whose coordinates wrap or whose piece count is not worked out: the font must load
// and draw without a fault, and a caller may still add an upper bound.
Expected draws_some() { return Expected{}; }

// Takes numbers so that codes such as 1 and 255 can be written without hex escapes, which would
// swallow a hex digit that follows them.
std::string text_of(std::initializer_list<int> codes) {
  std::string text;
  for (const int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

// The 74-byte font of the loader's examples: A = 02 14 01 40, B = 01 24 20, a = 10.
Bytes small_font() {
  // A draws one line, since its first step is made with the pen up, and B draws two. The step of
  // 'a' comes before any pen code and adds no line, so a text with all three gives 3.
  return font_of({{65, character({0x02, 0x14, 0x01, 0x40, 0x00})},
                  {66, character({0x01, 0x24, 0x20, 0x00})},
                  {97, character({0x10, 0x00})}});
}

// ---- Refused files ---------------------------------------------------------------

Bytes header_only(unsigned shape_count) {
  // The count goes into bytes 28 and 29, low byte first, and the index would start at byte 30.
  // Nothing follows the count, so any number above 0 is a claim the image does not back up.
  Bytes image(identification.begin(), identification.end());
  image.resize(30);
  put_le16(image, 28, shape_count);
  return image;
}

void add_refusals(std::vector<HostileFont>& set) {
  const Bytes valid = small_font();
  // The last two bytes are 21 and 1, not 21 and 0, because a zero anywhere in the definition would
  // end the name and miss the case.
  Bytes no_nul = build_font({{0, {'n', 'a', 'm', 'e', 21, 1}}});
  Bytes no_shape_bytes = build_font({{0, {'n', 'a', 'm', 'e', 0}}});
  Bytes index_cut = header_only(65535);
  // An index of 65535 entries of 4 bytes would end at 30 + 262140 = 262170. These 100 bytes hold
  // 17 and a half entries.
  index_cut.resize(100, 0);
  Bytes definition_cut = font_of({{65, character({0x01, 0x10, 0x00})}});
  // The offset skips the 30-byte header, the description's 4-byte entry and the 2-byte shape
  // number, which leads to byte 36, the length field of the second entry.
  put_le16(definition_cut, 30 + 4 * 1 + 2, 0xFFFF);  // shape 65 claims 65535 bytes
  set.push_back({"empty file", {}, "A", 0, refused("file too short for its header")});
  // 29 bytes is the longest image that is still too short: the header needs 30, and the high byte
  // of the shape count is missing.
  set.push_back({"cut inside the header", Bytes(valid.begin(), valid.begin() + 29), "A", 0,
                 refused("file too short for its header")});
  // Exactly 30 bytes long, so it passes the length check and is refused for its count.
  set.push_back({"no shapes", header_only(0), "A", 0, refused("no shapes")});
  set.push_back({"n = 65535 without its index", index_cut, "A", 0, refused("index runs past the end of the file")});
  set.push_back({"definition of 65535 bytes in a short file", definition_cut, "A", 0,
                 refused("definition runs past the end of the file")});
  set.push_back({"cut inside the last definition", Bytes(valid.begin(), valid.end() - 1), "A", 0,
                 refused("definition runs past the end of the file")});
  set.push_back({"description name without NUL", no_nul, "A", 0,
                 refused("font description's name has no NUL in its definition")});
  set.push_back({"description without shape bytes", no_shape_bytes, "A", 0,
                 refused("font description has no specification byte")});
}

// ---- Recursion -----------------------------------------------------------------------

void add_recursion(std::vector<HostileFont>& set) {
  // A draws a step, calls itself, draws a step: the sixteenth call is ignored.
  set.push_back({"subshape that draws itself", font_of({{65, character({0x01, 0x10, 0x07, 0x41, 0x10, 0x00})}}), "A",
                 0, nests(32, 16)});
  // Here the call is the last thing a shape does, so 16 active shapes give 16 lines. The shape
  // above also draws after its call returns, which doubles the count to 32.
  set.push_back({"two shapes that draw each other",
                 font_of({{65, character({0x01, 0x10, 0x07, 0x42, 0x00})}, {66, character({0x01, 0x14, 0x07, 0x41, 0x00})}}),
                 "A", 0, nests(16, 16)});
  std::vector<Shape> ring;
  // The remainder closes the ring: 253 leads to 254, and 254 % 254 + 1 leads back to 1. The first
  // 16 shapes are all different, so this shows that the limit counts depth and not repeats of one
  // shape.
  for (unsigned code = 1; code <= 254; ++code) {
    ring.push_back({code, character({0x01, 0x10, 0x07, static_cast<std::uint8_t>(code % 254 + 1), 0x00})});
  }
  set.push_back({"a ring of subshapes through all 254 codes", font_of(ring), text_of({1}), 0, nests(16, 16)});

  // The depth limit alone does not end this in useful time: 64 calls on each of 15 levels make
  // 64^15 innermost runs. The first call goes straight down, so the full depth of 16 is reached
  // before the budget is spent.
  Expected branching = exhausts_budget();
  branching.deepest_nesting = 16;
  set.push_back({"a shape that calls itself 64 times",
                 font_of({{65, character(joined({{0x01, 0x10}, repeated({0x07, 0x41}, 64), {0x00}}))}}), "A", 0, branching});
  // One A asks for 4^15, about a billion, innermost runs and draws nothing. B would draw a line at
  // once, so a count of 0 shows that the budget belongs to the whole text and is not renewed for
  // the next character.
  Expected after_budget = exhausts_budget();
  after_budget.lines = 0;
  set.push_back({"99 characters of four-way recursion, then a line",
                 font_of({{65, character({0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x07, 0x41, 0x00})},
                          {66, character({0x01, 0x40, 0x00})}}),
                 std::string(99, 'A') + "B", 0, after_budget});
  // 255 has no slot and 200 no shape: each is an empty character.
  set.push_back({"subshapes 255 and one without a shape",
                 font_of({{65, character({0x01, 0x10, 0x07, 0xFF, 0x10, 0x07, 0xC8, 0x10, 0x00})}}), "A", 0, draws(3)});
}

// ---- Shapes that run into the end of the image ----------------------------------------

void add_runaway(std::vector<HostileFont>& set) {
  // The shape is the last in the image, so its 1000 steps end where the image ends. A unit is 2
  // pixels at this font height, hence the first step from 50 to 52.
  set.push_back({"shape without its final 0", font_of({{65, character(joined({{0x01}, repeated({0x10}, 1000)}))}}), "A",
                 0, draws(1000, "line 50 50 52 50")});
  set.push_back({"shape that is the image's last byte", font_of({{65, character({0x01})}}), "AA", 0, draws(0)});
  // A command cut off before its operands are complete. The bytes must stay the last of the image,
  // or what follows would be read as the missing operands.
  struct Tail {
    const char* name;
    Bytes bytes;
  };
  const Tail tails[] = {
      {"code 3 without its factor", {0x03}},
      {"code 4 without its factor", {0x04}},
      {"code 7 without its number", {0x07}},
      {"code 8 with one of two operands", {0x08, 0x01}},
      {"code 9 with half a pair", {0x09, 0x01}},
      {"code 10 without its octant byte", {0x0A, 0x05}},
      {"code 11 with four of five operands", {0x0B, 0x00, 0x00, 0x00, 0x05}},
      {"code 12 without its bulge", {0x0C, 0x01, 0x00}},
      {"code 13 triple without its bulge", {0x0D, 0x01, 0x00}},
      {"code 14 as the last byte", {0x0E}},
  };
  // Each A draws its one step 0x10 and then meets the cut command, which adds no line. The text
  // has two of them to show that the next character still draws, which makes 2 lines.
  for (const Tail& tail : tails) {
    set.push_back({std::string(tail.name) + " at the image's end",
                   font_of({{65, character(joined({{0x01, 0x10}, tail.bytes}))}}), "AA", 0, draws(2)});
  }
  // Without the pair 0, 0 the list goes on to the image's end: 2000 pairs, one line for each.
  set.push_back({"displacement list without its end pair",
                 font_of({{65, character(joined({{0x01, 0x09}, repeated({0x01, 0x00}, 2000)}))}}), "A", 0, draws(2000)});
  // A bulge of 0 makes a straight piece, so the 500 triples give 500 lines and not a number that
  // depends on how arcs are divided.
  set.push_back({"bulge arc list without its end pair",
                 font_of({{65, character(joined({{0x01, 0x0D}, repeated({0x01, 0x00, 0x00}, 500)}))}}), "A", 0,
                 draws(500)});
}

// ---- Scales ----------------------------------------------------------------------------

Bytes times_127(std::size_t count) { return repeated({0x04, 0x7F}, count); }

void add_scales(std::vector<HostileFont>& set) {
  using platform::FloatFault;
  // 127^19 is about 9.4e39, past the largest float of about 3.4e38, so the multiplication itself
  // faults and no move is needed. One factor fewer still fits, which the next case uses.
  set.push_back({"nineteen multiplications by 127", font_of({{65, character(joined({times_127(19), {0x00}}))}}), "A", 0,
                 faults(FloatFault::overflow)});
  // 127^18 is about 7.4e37: a move of 2 * scale is past 2^63.
  set.push_back({"a move at 127^18", font_of({{65, character(joined({times_127(18), {0x01, 0x10, 0x00}}))}}), "A", 0,
                 faults(FloatFault::domain)});
  // 30 * 16129 = 483870, and 50 + 483870 = 483920 wraps to 25168.
  set.push_back({"scale 16129 wraps the coordinate", font_of({{65, character(joined({{0x01}, times_127(2), {0xF0, 0x00}}))}}),
                 "A", 0, draws(1, "line 50 50 25168 50")});
  // 30 * 127^8 is about 2.0e18, short of 2^63: it wraps without a fault.
  set.push_back({"a move just short of 2^63", font_of({{65, character(joined({times_127(8), {0x01, 0xF0, 0x00}}))}}), "A",
                 0, draws(1)});
  set.push_back({"division by 0", font_of({{65, character({0x01, 0x03, 0x00, 0x10, 0x00})}}), "A", 0,
                 faults(FloatFault::divide_by_zero)});
  // The scale is first multiplied to 0, which turns the division into 0 / 0. That is an invalid
  // operation and is reported as a domain fault, unlike the nonzero scale divided by 0 above.
  set.push_back({"0 divided by 0", font_of({{65, character({0x04, 0x00, 0x03, 0x00, 0x00})}}), "A", 0,
                 faults(FloatFault::domain)});
  // The count of 0 lines proves that the fault comes before the first step, although the shape
  // itself is an ordinary one.
  Expected flat = faults(FloatFault::divide_by_zero);
  flat.lines = 0;
  set.push_back({"font height 0", font_of({{65, character({0x01, 0x10, 0x00})}}, 0), "A", 0, flat});
  // 127^25 is about 10^52, and the smallest float is about 10^-45, so the scale sinks to 0 without
  // a fault. The move then has no length but still counts as a line, from 50 to 50.
  set.push_back({"scale divided down to nothing",
                 font_of({{65, character(joined({repeated({0x03, 0x7F}, 25), {0x01, 0xF0, 0x00}}))}}), "A", 0,
                 draws(1, "line 50 50 50 50")});
  // The byte 0x80 is read as signed: one unit of 2 pixels times -128 is -256, and 50 - 256 = -206.
  // Read as unsigned it would end at 306.
  set.push_back({"factor -128", font_of({{65, character({0x01, 0x04, 0x80, 0x10, 0x00})}}), "A", 0,
                 draws(1, "line 50 50 -206 50")});
  // Radius 255 units at 127^7: about 2.7e17 pixels, every piece wraps.
  Expected circle = draws_some();
  // Wrapped end points are of no use for a check, so only the number of pieces is bounded, by the
  // 1024 a circle may have.
  circle.max_lines = 1024;
  set.push_back({"full circle at 127^7", font_of({{65, character(joined({times_127(7), {0x01, 0x0A, 0xFF, 0x00, 0x00}}))}}),
                 "A", 0, circle});
  // One more factor of 127 takes the radius from 2.7e17 to about 3.5e19 pixels, past 2^63 at about
  // 9.2e18, and the wrapping turns into a fault.
  set.push_back({"full circle at 127^8", font_of({{65, character(joined({times_127(8), {0x01, 0x0A, 0xFF, 0x00, 0x00}}))}}),
                 "A", 0, faults(FloatFault::domain)});
  // The radius is two bytes, high byte first: 0xFF, 0xFF is 65535 units or 131070 pixels, which is
  // beyond 16-bit coordinates but far from a fault.
  Expected wide = draws_some();
  wide.max_lines = 1024;
  set.push_back({"fractional arc of radius 65535", font_of({{65, character({0x01, 0x0B, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00})}}),
                 "A", 0, wide});
  // -128 is the one signed byte whose size goes past 127, the bulge of a half circle.
  set.push_back({"bulge -128", font_of({{65, character({0x01, 0x0C, 0x10, 0x00, 0x80, 0x00})}}), "A", 0, draws_some()});
  // The lowest 16-bit angle, whose negation does not fit into 16 bits. The count is that of the
  // unturned text: 1 line for A and 2 for B.
  set.push_back({"angle -32768", small_font(), "AB", -32768, draws(3)});
}

// ---- Giant lines ------------------------------------------------------------------------

// With above 1 a vector byte of length 15 moves 30 * 21 = 630 pixels.
Bytes across_and_back(std::size_t pairs) { return joined({{0x01}, repeated({0xF0, 0xF8}, pairs), {0x00}}); }

void add_giant_lines(std::vector<HostileFont>& set) {
  // The strokes of a pair cancel out, so each character starts at x = 50 again and no line wraps.
  // The 198000 lines must fit into the budget, which makes this the counterpart of
  // full_screen_lines_font.
  set.push_back({"99 characters of 2000 lines across the screen", font_of({{65, character(across_and_back(1000))}}, 1),
                 std::string(99, 'A'), 0, draws(99 * 2000, "line 50 50 680 50")});
}

// ---- Index extremes ------------------------------------------------------------------------

void add_index_extremes(std::vector<HostileFont>& set) {
  // Code 0 is left out and 255 is included, which makes the text 255 characters long, just what
  // the length byte of a fuzz input can hold.
  std::string every_code;
  for (int code = 1; code <= 255; ++code) every_code.push_back(static_cast<char>(code));
  set.push_back({"every code with the 74-byte font", small_font(), every_code, 0, draws(3)});

  // 321's low byte is 65, 65535's is 255: neither stands in for a code.
  set.push_back({"shape numbers 0, 255, 256, 321 and 65535 get no slot",
                 font_of({{0, character({0x01, 0x40, 0x00})},
                          {255, character({0x01, 0x40, 0x00})},
                          {256, character({0x01, 0x40, 0x00})},
                          {321, character({0x01, 0x40, 0x00})},
                          {65535, character({0x01, 0x40, 0x00})},
                          {66, character({0x01, 0x10, 0x00})}}),
                 text_of({65, 255, 1, 66}), 0, draws(1, "line 50 50 52 50")});

  // Numbers 1 to 65534 and the description that font_of adds make 65535 shapes, the most a 16-bit
  // count can state. Only 65 has a step, so "AB" gives one line.
  std::vector<Shape> full_index;
  for (unsigned number = 1; number < 65535; ++number) {
    full_index.push_back({number, number == 65 ? character({0x01, 0x10, 0x00}) : character({0x00})});
  }
  set.push_back({"n = 65535 with its whole index", font_of(full_index), "AB", 0, draws(1)});

  // Shape 66 then starts past 64 KB.
  set.push_back({"a definition of 65535 bytes, the next shape past 64 KB",
                 font_of({{65, character(joined({{0x01}, repeated({0x10}, 65532), {0x00}}))},
                          {66, character({0x01, 0x14, 0x00})}}),
                 "AB", 0, draws(65533)});
}

}  // namespace

// The leading 0 is an empty name and counts towards the definition's length: with a pen code,
// 65532 steps and a final 0 it makes 65535 bytes. The final 0 is left to the caller, so that
// shapes without one can be built.
Bytes character(const Bytes& shape_bytes) {
  Bytes bytes{0x00};
  bytes.insert(bytes.end(), shape_bytes.begin(), shape_bytes.end());
  return bytes;
}

// The conversion to Bytes picks the overload above. Passing the list on as it is would call this
// function again without end.
Bytes character(std::initializer_list<std::uint8_t> shape_bytes) { return character(Bytes(shape_bytes)); }

// Number 0 marks the description. Its height is the first byte after the name's NUL and is cut to
// 8 bits, so 256 would become 0 and divide by zero.
Shape description(int above) {
  return {0, {'h', 'o', 's', 't', 'i', 'l', 'e', 0, static_cast<std::uint8_t>(above), 0, 0, 0}};
}

// The description goes first and the characters keep their order, so the last one passed in ends
// the image. The shapes that run past their end rely on this.
Bytes font_of(const std::vector<Shape>& characters, int above) {
  std::vector<Shape> shapes{description(above)};
  shapes.insert(shapes.end(), characters.begin(), characters.end());
  return build_font(shapes);
}

Bytes repeated(const Bytes& bytes, std::size_t count) {
  Bytes result;
  result.reserve(bytes.size() * count);
  for (std::size_t i = 0; i < count; ++i) result.insert(result.end(), bytes.begin(), bytes.end());
  return result;
}

// In a call, an inner {0x00} is a list of one zero byte and not an empty vector, so a closing 0
// can be written as a part of its own.
Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes result;
  for (const Bytes& part : parts) result.insert(result.end(), part.begin(), part.end());
  return result;
}

// Between them the four shapes use the codes 0 to 15. B undoes its doubling and its push, and C
// draws A as a subshape. In D the pair 0, 0 that ends the bulge list has no bulge of its own, so
// the 0x0E behind it is the next code.
Bytes every_command_font() {
  return font_of({
      {65, character({0x01, 0x34, 0x30, 0x3C, 0x02, 0x20, 0x00})},
      {66, character({0x05, 0x01, 0x04, 0x02, 0x24, 0x03, 0x02, 0x06, 0x08, 0x04, 0xFE, 0x09, 0x02, 0x02, 0xFE,
                      0x00, 0x00, 0x00})},
      {67, character({0x07, 0x41, 0x01, 0x0A, 0x04, 0x24, 0x0B, 0x10, 0x20, 0x00, 0x05, 0x12, 0x02, 0x00})},
      {68, character({0x01, 0x0C, 0x08, 0x00, 0x7F, 0x0D, 0x04, 0x04, 0x40, 0xFC, 0x04, 0xC0, 0x00, 0x00, 0x0E,
                      0x08, 0xFC, 0xF0, 0x0F, 0x10, 0x00})},
  });
}

// ---- Unifonts and bigfonts ------------------------------------------------------------

Bytes unifont_of(const std::vector<Shape>& characters, int above = 21) {
  return shx_test::build_unifont(shx_test::definition("hostile", {static_cast<std::uint8_t>(above), 7, 2, 0, 0, 0}),
                                 characters);
}

// Lead bytes 0x81..0x9F and 0xFD; cell width 0 for an ordinary bigfont.
Bytes bigfont_of(const std::vector<Shape>& characters, int height = 21, int cell_width = 0) {
  // A cell width adds a fifth byte to the description, before its last 0. Fonts built with one
  // write a subshape as 7, 0, a two-byte number and a box of four bytes, and those without write 7
  // and one byte.
  const auto h = static_cast<std::uint8_t>(height);
  const Bytes description = cell_width == 0
                                ? shx_test::definition("hostile", {h, 0, 2, 0})
                                : shx_test::definition("hostile", {h, 0, 2, static_cast<std::uint8_t>(cell_width), 0});
  // 2n + 3 gives more slots than characters, so the index also has empty ones.
  return shx_test::build_bigfont({{0x81, 0x9F}, {0xFD, 0xFD}}, description, characters,
                                 static_cast<unsigned>(2 * characters.size() + 3));
}

void add_kinds(std::vector<HostileFont>& set) {
  // The last definition is 3 bytes long, an empty name, 0x40 and 0, and the cut takes as many.
  const Bytes unifont = unifont_of({{65, character({0x40, 0x00})}});
  set.push_back({"unifont: its last record cut", Bytes(unifont.begin(), unifont.end() - 3), "A", 0,
                 refused("definition runs past the end of the file")});
  Bytes far_slot = bigfont_of({{0x8140, character({0x40, 0x00})}});
  // The offset passes 31 bytes of header, two lead byte ranges of 4 bytes, and the slot's 2-byte
  // number and 2-byte length, then goes to the highest of the position's 4 bytes. The position
  // becomes at least 0x7F000000, still positive as a signed 32-bit number.
  far_slot[31 + 8 + 4 + 3] = 0x7F;  // slot 0's position, high byte: far behind the file
  set.push_back({"bigfont: a slot far past the end of the file", far_slot, "A", 0,
                 refused("definition runs past the end of the file")});
  // Pen down at the start: A draws a step, calls itself (two bytes) and draws a step.
  set.push_back({"unifont subshape that draws itself", unifont_of({{65, character({0x10, 0x07, 0x00, 0x41, 0x10, 0x00})}}),
                 "A", 0, nests(32, 16)});
  // The call names its shape with one byte, so 0x8140 cannot call itself. It calls 0x41 instead,
  // which does, and the recursion runs there.
  Expected branching = exhausts_budget();
  branching.deepest_nesting = 16;
  set.push_back({"bigfont shape that calls itself 64 times",
                 bigfont_of({{0x8140, character(joined({{0x10}, repeated({0x07, 0x41}, 64), {0x00}}))},
                             {0x41, character(joined({{0x10}, repeated({0x07, 0x41}, 64), {0x00}}))}}),
                 "\x81\x40", 0, branching});
  // Each part draws a step and then itself in a box 255 times as wide as the
  // cell of width 1: the scale across grows 255-fold a level until it passes
  // 2^100 (thirteen levels deep), where the character ends as damaged; the
  // steps beyond the screen are drawn at its edge.
  set.push_back({"extended bigfont part nested in itself, 255 times wider each time",
                 bigfont_of({{0xFD41, character({0x10, 0x07, 0x00, 0xFD, 0x41, 0, 0, 0xFF, 21, 0x00})},
                             {0x8140, character({0x07, 0x00, 0xFD, 0x41, 0, 0, 1, 21, 0x00})}},
                            21, 1),
                 "\x81\x40", 0, draws(13, "line 50 50 52 50")});
  // The second shape is a trap: the X of its name is 0x58, a vector code, so reading on past the
  // first definition would draw more than 300 lines.
  set.push_back({"bigfont shape without its final 0 ends with its definition",
                 bigfont_of({{0x8140, character(joined({{0x01}, repeated({0x10}, 300)}))},
                             {0x8141, shx_test::definition("XXXX", {0x10, 0x00})}}),
                 "\x81\x40", 0, draws(300, "line 50 50 52 50")});
  // Its height is measured from its glyphs; with no ink above the baseline it is 1.
  set.push_back({"bigfont of height 0", bigfont_of({{0x8140, character({0x10, 0x00})}}, 0), "\x81\x40", 0,
                 draws(1, "line 50 50 92 50")});
}

// Subshape numbers take two bytes here, high byte first. The shape 0x3042 also calls itself
// between a push and a pop, so it runs down to the nesting limit and unwinds the saved positions
// on its way back.
Bytes every_command_unifont() {
  return unifont_of({
      {65, character({0x01, 0x34, 0x30, 0x3C, 0x02, 0x20, 0x00})},
      {66, character({0x05, 0x01, 0x04, 0x02, 0x24, 0x03, 0x02, 0x06, 0x08, 0x04, 0xFE, 0x09, 0x02, 0x02, 0xFE,
                      0x00, 0x00, 0x00})},
      {67, character({0x07, 0x00, 0x41, 0x01, 0x0A, 0x04, 0x24, 0x0B, 0x10, 0x20, 0x00, 0x05, 0x12, 0x02, 0x00})},
      {68, character({0x01, 0x0C, 0x08, 0x00, 0x7F, 0x0D, 0x04, 0x04, 0x40, 0xFC, 0x04, 0xC0, 0x00, 0x00, 0x0E,
                      0x08, 0xFC, 0xF0, 0x0F, 0x10, 0x00})},
      {0x3042, shx_test::definition("hiragana a", {0x07, 0x00, 0x43, 0x05, 0x07, 0x30, 0x42, 0x06, 0x40, 0x00})},
  });
}

// 0x21 doubles the scale and 0x22 halves it again, and the pop in 0x22 answers the push in 0x8140,
// so the order of these calls matters. 0x8141 sets two parts of width 7 side by side in the cell
// of 14. The mask turns -6 into 250, because a negative constant in a list of unsigned bytes would
// not compile.
Bytes every_command_bigfont() {
  return bigfont_of(
      {
          {0x21, character({0x04, 0x02, 0x02, 0x00})},
          {0x22, character({0x06, 0x02, 0x20, 0x03, 0x02, 0x00})},
          {0xFD41, character({0x01, 0x08, 14, 0, 0x08, 0, 15, 0x0A, 0x03, 0x02, 0x00})},
          {0xFD42, character({0x01, 0x09, 3, 4, 5, -6 & 0xFF, 0x00, 0x00, 0x0C, 0x03, 0xFD, 0x40, 0x00})},
          {0x8140, character({0x07, 0x21, 0x05, 0x01, 0x40, 0x0E, 0x08, 0x01, 0x02, 0x07, 0x22, 0x00})},
          {0x8141, character({0x07, 0x00, 0xFD, 0x41, 0, 0, 7, 15, 0x07, 0x00, 0xFD, 0x42, 7, 0, 7, 8, 0x08, 18, 0,
                              0x00})},
          {0x41, character({0x01, 0x07, 0x21, 0x40, 0x07, 0x22, 0x00})},
      },
      15, 14);
}

// The whole set is built anew on each call, the font of 65535 shapes included, so a caller should
// keep the result and not call this in a loop.
std::vector<HostileFont> hostile_fonts() {
  std::vector<HostileFont> set;
  add_refusals(set);
  add_recursion(set);
  add_runaway(set);
  add_scales(set);
  add_giant_lines(set);
  add_index_extremes(set);
  add_kinds(set);
  return set;
}

// The text asks for 99 * 6000 = 594000 lines, about 1.19 million units of work, so the budget ends
// it late in the text.
HostileFont full_screen_lines_font() {
  Expected expected = exhausts_budget();
  expected.min_lines = 500000;  // nearly every unit of work draws a line: 2 units per line
  return {"99 characters of 6000 lines across the screen", font_of({{65, character(across_and_back(3000))}}, 1),
          std::string(99, 'A'), 0, expected};
}

HostileFont wrapped_circles_font() {
  // Radius 255 at 127^7 is about 2.7e17 pixels: each circle is 1024 pieces
  // for one unit of work each.
  Expected expected = exhausts_budget();
  // The first character alone asks for 1500 * 1024 = 1536000 pieces, so this bound is met long
  // before the text ends.
  expected.min_lines = 1000000;
  return {"99 characters of 1500 wrapped full circles",
          font_of({{65, character(joined({times_127(7), {0x01}, repeated({0x0A, 0xFF, 0x00}, 1500), {0x00}}))}}),
          std::string(99, 'A'), 0, expected};
}

// Packs a case as two bytes of angle, low byte first, one byte of text length, the text and then
// the font, which takes the rest and needs no length. Longer texts are cut to 255 characters to
// fit the length byte. An angle of -32768 becomes 0x8000 and is written as 0x00, 0x80.
Bytes draw_text_fuzz_input(const HostileFont& font) {
  const std::string text = font.text.substr(0, 255);
  const auto angle = static_cast<std::uint16_t>(static_cast<std::int16_t>(font.angle));
  Bytes input{static_cast<std::uint8_t>(angle & 0xFF), static_cast<std::uint8_t>(angle >> 8),
              static_cast<std::uint8_t>(text.size())};
  input.insert(input.end(), text.begin(), text.end());
  input.insert(input.end(), font.font.begin(), font.font.end());
  return input;
}

}  // namespace hostile
