// The shape dumper: the notation of each command, fonts of every kind and
// every oddity the program's loader accepts coming back byte for byte through
// a dump and a compile, the problems of malformed fonts, and files that are
// no font at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/shx_builder.h"
#include "tests/tools/round_trip.h"
#include "tools/tools.h"

namespace {

using tools_test::Bytes;
using tools_test::expect_round_trip;
using tools_test::lines_of;

// Tests the shape dumper on fonts held in memory. Some come from the shape compiler, others are
// assembled byte by byte in layouts it would not write itself, and many are spoiled by changing
// bytes at known offsets. Expected dumps are compared as text, while the round-trip tests compile
// the dump again and compare bytes. Problems and warnings arrive through a report passed into the
// dump call, so a test looks at the report only after dumping. The builders fix the offsets that
// the edited cases count on, and a change to a header or a definition's length moves them.
Bytes compiled(const std::string& source) {
  const tools::CompileResult result = tools::compile_shape_source(source);
  EXPECT_TRUE(result.errors.empty()) << tools_test::messages_of(result);
  return result.font;
}

// With no code ranges given the whole font is dumped; the report is filled by the call and belongs
// to the caller.
std::string dump_of(const Bytes& font, tools::DumpReport& report, std::vector<tools::CodeRange> codes = {}) {
  return tools::dump_font(font, tools::DumpOptions{std::move(codes)}, report);
}

// A plain literal converts to a view that stops at its first NUL. Cases with zeros inside
// therefore pass a view with an explicit length, as in "EOF\x1a\0\r\n" with 7.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Low byte first: 0x4E9C becomes 9C 4E. Bits above the sixteenth are dropped, so larger values
// have to be split by the caller.
void put_le16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// A font of the description and two shapes: the shape bytes of 65 at
// bytes 52..60 of the file, that of 66 at 62..65, then "EOF".
const std::string two_shapes =
    "*0,4,test\n21,7,0,0\n"
    "*65,9,\n2,014,8,(-3,4),1,0F0,2,0\n"
    "*66,4,\n2,1,044,0\n";

// ---- Layouts built byte by byte, as other compilers may have written them ------

struct Record {
  // The definition is the whole record body, name and NUL included, and its size is what goes into
  // the length field.
  unsigned code;
  Bytes definition;
};

// Writes the 25 bytes of identification, then the count at 25, a zero word at 27, the
// description's length at 29 and the description from 31. Each record follows with its own code
// and length. There is no index, so a reader must walk the records in order.
Bytes unifont(const Bytes& description, const std::vector<Record>& records, const Bytes& trailer = {}) {
  Bytes font = bytes_of("AutoCAD-86 unifont 1.0\r\n\x1a");
  // The count includes the description, which is why one shape record gives 2.
  put_le16(font, static_cast<unsigned>(records.size() + 1));
  put_le16(font, 0);
  put_le16(font, static_cast<unsigned>(description.size()));
  append(font, description);
  for (const Record& record : records) {
    put_le16(font, record.code);
    put_le16(font, static_cast<unsigned>(record.definition.size()));
    append(font, record.definition);
  }
  append(font, trailer);
  return font;
}

struct Entry {
  // The position in the index, chosen by the test and independent of the order in which the
  // definitions are stored; it must be below the slot count passed to bigfont.
  unsigned slot;
  unsigned code;
  Bytes definition;
};

// The definitions in the order given, each named by its slot.
Bytes bigfont(unsigned slot_count, const std::vector<unsigned>& ranges, const std::vector<Entry>& entries,
              const Bytes& trailer = {}) {
  // After 25 bytes of identification come the entry size 8, the slot count and the number of
  // ranges, then from byte 31 the ranges, 4 bytes apiece, and the index. With 5 slots and no
  // ranges the index fills 31 to 70 and the first definition starts at 71.
  Bytes font = bytes_of("AutoCAD-86 bigfont 1.0\r\n\x1a");
  put_le16(font, 8);
  put_le16(font, slot_count);
  // The ranges arrive as a flat list of first and last lead bytes, so {0x81, 0x9F} counts as one.
  put_le16(font, static_cast<unsigned>(ranges.size() / 2));
  for (unsigned lead : ranges) put_le16(font, lead);
  const std::size_t index = font.size();
  // Slots that no entry claims stay zero.
  font.resize(index + 8 * slot_count, 0);
  std::size_t position = font.size();
  // Positions are computed before the definitions are written, so this loop and the one that
  // appends them must go through the entries in the same order.
  for (const Entry& entry : entries) {
    Bytes slot;
    put_le16(slot, entry.code);
    put_le16(slot, static_cast<unsigned>(entry.definition.size()));
    // A position takes 32 bits, low word first: 70000 (0x11170) is stored as 0x1170 and then
    // 0x0001.
    put_le16(slot, static_cast<unsigned>(position & 0xFFFF));
    put_le16(slot, static_cast<unsigned>(position >> 16));
    std::copy(slot.begin(), slot.end(), font.begin() + static_cast<std::ptrdiff_t>(index + 8 * entry.slot));
    position += entry.definition.size();
  }
  for (const Entry& entry : entries) append(font, entry.definition);
  append(font, trailer);
  return font;
}

// A definition is its name, a NUL and the shape bytes. The NUL is there even for an empty name, so
// definition("", {0x14, 0}) is 3 bytes long.
Bytes definition(std::string_view name, const Bytes& shape_bytes) {
  Bytes bytes(name.begin(), name.end());
  bytes.push_back(0);
  append(bytes, shape_bytes);
  return bytes;
}

// The trailer goes behind the last definition, where no index entry covers it.
Bytes shapes_font(const std::vector<shx_test::Shape>& shapes, const Bytes& trailer = {}) {
  Bytes font = shx_test::build_font(shapes);
  append(font, trailer);
  return font;
}

// 9 bytes: four of name, the NUL and four values. The positions expected in the bigfont gap case
// depend on this length.
const Bytes description_bytes = definition("test", {21, 7, 0, 0});

// Shape bytes of every kind of value, deterministic: random lengths, random
// bytes, sometimes a name of random bytes other than NUL.
std::vector<Bytes> random_definitions(unsigned seed, int count) {
  // The standard fixes the sequence of mt19937 but not the results of its distributions, so the
  // plain remainder keeps the bytes equal on every platform. Adding or removing a draw changes the
  // definitions after it.
  std::mt19937 random(seed);
  std::vector<Bytes> definitions;
  for (int i = 0; i < count; ++i) {
    Bytes bytes;
    // About one definition in four can get a name, of 0 to 5 bytes; 1 + random() % 255 gives 1 to
    // 255, since a NUL would end the name early.
    if (random() % 4 == 0) {
      for (unsigned n = random() % 6; n > 0; --n) bytes.push_back(static_cast<std::uint8_t>(1 + random() % 255));
    }
    bytes.push_back(0);
    // Up to 39 bytes with no regard to meaning, so commands may be cut off and zeros may stand in
    // the middle.
    for (unsigned n = random() % 40; n > 0; --n) bytes.push_back(static_cast<std::uint8_t>(random() % 256));
    // Half get a closing 0; the others mostly end without one, which the dump has to preserve.
    if (random() % 2 == 0) bytes.push_back(0);
    definitions.push_back(std::move(bytes));
  }
  return definitions;
}

// ---- The notation -----------------------------------------------------------

TEST(DumpFont, WritesEachCommandWithTheOperandsItConsumes) {
  // The shape for 65 uses the commands with operands of fixed number (8, 10, 11, 12), those that
  // run until a (0,0) pair (9 and 13), and those that take one value (3, 4, 7). The header's 46 is
  // the number of bytes, so any edit to the shape must adjust it.
  const Bytes font = compiled(
      "*0,4,test; with a semicolon\n21,7,0,0\n"
      "*65,46,\n"
      "2,0F4,8,(-3,4),9,(1,2),(-1,0),(0,0),10,(5,-042),10,(1,000),11,(0,28,0,5,044),\n"
      "12,(1,-2,53),13,(3,0,-127),(0,0),7,041,3,2,4,-1,5,6,14,15,1,0\n"
      "*132,2,MARK\n014,0\n");
  tools::DumpReport report;
  const std::string dump = dump_of(font, report);
  // The whole text is compared, blank lines and comments included. The closing remark about 3
  // bytes comes from the "EOF" the compiler adds itself.
  EXPECT_EQ(dump,
            "; identification \"AutoCAD-86 shapes 1.0\\x0d\\x0a\\x1a\"; shapes 0 to 132, 3 in the index\n"
            "\n"
            "*0,4,test; with a semicolon\n"
            "21,7,0,0\n"
            "\n"
            "; A\n"
            "*65,46,\n"
            // lines of at most 78 characters, broken after a comma between commands
            "2,0F4,8,(-3,4),9,(1,2),(-1,0),(0,0),10,(5,-042),10,(1,000),11,(0,28,0,5,044),\n"
            "12,(1,-2,53),13,(3,0,-127),(0,0),7,041,3,2,4,-1,5,6,14,15,1,0\n"
            "\n"
            "; ä\n"  // code 132 in code page 850
            "*132,2,MARK\n"
            "014,0\n"
            "\n"
            "; 3 bytes after the last definition: \"EOF\"\n");
  EXPECT_TRUE(report.problems.empty()) << lines_of(report.problems);
  EXPECT_TRUE(report.warnings.empty()) << lines_of(report.warnings);
}

TEST(DumpFont, WritesUnifontsAndBigfontsWithTheirHeadersAndSubshapeForms) {
  // In a unifont a subshape number takes two bytes, high byte first, so 7, 0, 0x41 is dumped as
  // 7,(000,041); in a shapes font the 7 would take just one.
  const Bytes uni = unifont(definition("uni", {21, 7, 0, 0, 0, 0}),
                            {{0x41, definition("", {0x14, 0})}, {0x4E9C, definition("", {7, 0, 0x41, 0})}});
  tools::DumpReport report;
  EXPECT_EQ(dump_of(uni, report),
            "; identification \"AutoCAD-86 unifont 1.0\\x0d\\x0a\\x1a\"; unifont of 2 shapes\n"
            "\n"
            "*UNIFONT,6,uni\n21,7,0,0,0,0\n"
            "\n"
            "; A\n*00041,2,\n014,0\n"
            "\n"
            "; U+4E9C 亜\n*04E9C,4,\n7,(000,041),0\n"
            "\n");
  EXPECT_TRUE(report.problems.empty()) << lines_of(report.problems);

  // Seven slots: 0x8140's home slot is 0, taken by the description, so it
  // stands in 1; 0x41 (home 1) was put in slot 4 by its maker.
  const Bytes big = bigfont(7, {0x81, 0x9F},
                            {{0, 0, definition("big", {15, 0, 2, 14, 0})},
                             {1, 0x8140, definition("", {7, 0x41, 7, 0, 0x81, 0x40, 1, 2, 3, 4, 0})},
                             {4, 0x41, definition("", {0x14, 0})}});
  // The lines starting with ;@ record what the shape text alone would lose. The definitions are
  // not in code order, hence keep-order. 0x8140 needs no slot line, because stepping on from its
  // occupied home leads to slot 1 anyway; 0x41 needs one, as the same rule would put it in 2 and
  // not in 4. After code 7 a zero announces the long form, two code bytes and four more values.
  EXPECT_EQ(dump_of(big, report),
            "; identification \"AutoCAD-86 bigfont 1.0\\x0d\\x0a\\x1a\"; bigfont of 3 definitions in 7 index slots\n"
            "\n"
            ";@keep-order\n"
            ";@slots 7\n"
            "*BIGFONT 2,1,081,09F\n"
            "\n"
            "*00000,5,big\n15,0,2,14,0\n"
            "\n"
            "*08140,11,\n7,041,7,(0,081,040,1,2,3,4),0\n"
            "\n"
            ";@slot 4\n"
            "; A\n*00041,2,\n014,0\n"
            "\n");
  EXPECT_TRUE(report.problems.empty()) << lines_of(report.problems);
}

// A comment names each character: code page 850 in a shapes font, Unicode in
// a unifont, the code page a bigfont's lead-byte ranges show.
TEST(DumpFont, NamesEachCodesCharacterInAComment) {
  const Bytes a = definition("", {0x14, 0});
  tools::DumpReport report;
  const std::string shapes = dump_of(shapes_font({{0, description_bytes}, {0x84, a}, {0xE1, a}, {0xFF, a}}), report);
  const std::string uni = dump_of(unifont(definition("u", {21, 7, 0, 0, 0, 0}), {{0xE4, a}, {0x3042, a}, {0xE000, a}}), report);
  // These lead-byte ranges are those of Shift_JIS, so the codes are named by that code page; 0xB1
  // is a single-byte katakana there and 0x889F a two-byte kanji.
  const std::string sjis = dump_of(
      bigfont(7, {0x81, 0x9F, 0xE0, 0xEA}, {{0, 0, description_bytes}, {1, 0x41, a}, {2, 0xB1, a}, {3, 0x889F, a}, {4, 0x8140, a}}),
      report);
  const std::string escapes = dump_of(bigfont(5, {0x7E, 0x7E}, {{0, 0, description_bytes}, {1, 0x7E41, a}}), report);
  struct Case {
    // A reference to one of the dumps above, which must outlive the table.
    const std::string& dump;
    const char* text;
    bool present;
  };
  // Each text with a name reaches into the header line below it, so the comment must stand
  // directly above its shape. Two newlines before a header prove the opposite, that no comment
  // stands there.
  const Case cases[] = {
      {shapes, "; ä\n*132,", true},       {shapes, "; ß\n*225,", true},  {shapes, "\n*255,", true},
      {shapes, "; \xC2\xA0", false},      // the no-break space is not named
      {uni, "; U+00E4 ä\n*000E4,", true}, {uni, "; U+3042 あ\n*03042,", true}, {uni, "U+E000", false},
      {sjis, "; A\n*00041,", true},       {sjis, "; ｱ\n*000B1,", true},  {sjis, "; 亜\n*0889F,", true},
      {sjis, "\n\n*08140,", true},       // the ideographic space is not named
      {escapes, "\n\n*07E41,", true},     // a private scheme has no characters to name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.dump.find(c.text) != std::string::npos, c.present) << c.text << " in\n" << c.dump;
  }
}

// ---- Every font the loader accepts comes back ---------------------------------------

TEST(DumpFont, EveryOddityOfAShapesFontSurvivesADumpAndACompile) {
  const Bytes a = definition("", {2, 0x14, 0});
  // 3000 bytes force the dumper to break its lines many times, and the compiler to join them
  // again.
  const Bytes long_shape = [] {
    Bytes bytes(3000, 0x14);
    bytes.back() = 0;
    return definition("", bytes);
  }();
  // Puts the description in front as shape 0. The list is taken by value, so random_shapes below
  // is left as it was.
  auto with = [&](std::vector<shx_test::Shape> shapes) {
    shapes.insert(shapes.begin(), {0, description_bytes});
    return shapes;
  };
  // Works on a copy, so plain can serve several cases.
  auto edited = [](Bytes font, auto change) {
    change(font);
    return font;
  };
  const Bytes plain = shapes_font(with({{65, a}}), bytes_of("EOF"));
  struct Case {
    const char* what;
    Bytes font;
  };
  // The edits hit the fixed header: byte 20 is the last digit of the version, 24 and 26 begin the
  // lowest and highest number. Setting 26 to 0 and 27 to 1 claims 256 as the highest, which must
  // come back although no shape has it. The longest definition is 65534 bytes plus the NUL, 65535
  // in all, the most a 16-bit length can say.
  const std::vector<Case> cases = {
      {"compiled by shxc", compiled(two_shapes)},
      {"no trailer", shapes_font(with({{65, a}}))},
      {"another trailer", shapes_font(with({{65, a}}), bytes_of(std::string_view("EOF\x1a\0\r\n", 7)))},
      {"a long trailer", shapes_font(with({{65, a}}), Bytes(200, 0xE5))},
      {"version 1.1", edited(plain, [](Bytes& f) { f[20] = '1'; })},
      {"an identification of no kind", edited(plain, [](Bytes& f) { std::fill(f.begin(), f.begin() + 24, 0xFF); })},
      {"lowest and highest as found", edited(plain, [](Bytes& f) { f[24] = 9, f[26] = 0, f[27] = 1; })},
      {"index out of order", shapes_font(with({{66, a}, {65, a}, {33, a}}))},
      {"a number twice", shapes_font(with({{65, a}, {65, definition("", {0x24, 0})}}))},
      {"no shape 0", shapes_font({{65, definition("", {21, 7, 0, 0})}, {66, a}})},
      {"description second", shapes_font({{65, a}, {0, description_bytes}})},
      {"description of 5 bytes", shapes_font({{0, definition("x", {21, 7, 0, 0, 9})}, {65, a}})},
      {"description of 1 byte", shapes_font({{0, definition("", {21})}, {65, a}})},
      {"a later shape 0 without bytes", shapes_font({{65, a}, {0, definition("x", {})}})},
      {"bytes after a final 0", shapes_font(with({{65, definition("", {2, 0, 0x14, 8, 0})}}))},
      {"no final 0", shapes_font(with({{65, definition("", {2, 0x14})}}))},
      {"operands cut off", shapes_font(with({{65, definition("", {2, 8, 1})}, {66, definition("", {9, 1, 2, 3})}}))},
      {"subshape at the end", shapes_font(with({{65, definition("", {7})}}))},
      {"no shape bytes", shapes_font(with({{65, definition("", {})}}))},
      {"empty definition", shapes_font(with({{65, {}}}))},
      {"no NUL", shapes_font(with({{65, bytes_of("AB\x14")}}))},
      {"names a line cannot hold", shapes_font(with({{65, definition("A\rB", {0})}, {66, definition("C\nD\x1a", {0})},
                                                     {67, definition(" E ", {0})}, {68, definition("lower", {0})},
                                                     {69, definition("\\\"", {0})}, {70, definition("\x84;,", {0})}}))},
      {"a description name with blanks", shapes_font({{0, definition(" font ", {21, 7, 0, 0})}})},
      {"a long definition", shapes_font(with({{65, long_shape}}))},
      {"the longest definition", shapes_font(with({{65, definition("", Bytes(65534, 0x14))}}))},
      {"radius 0", shapes_font(with({{65, definition("", {10, 0, 0x12, 11, 0, 0, 0, 0, 0x12, 0})}}))},
      {"saves and restores unpaired", shapes_font(with({{65, definition("", {5, 5, 0})}, {66, definition("", {6, 0})},
                                                        {67, definition("", {5, 5, 5, 5, 5, 6, 0})}}))},
      {"odd operands", shapes_font(with({{65, definition("", {12, 1, 1, 0x80, 10, 1, 0x8F, 10, 1, 0x7F, 3, 0xFF, 0})}}))},
      {"numbers beyond the table", shapes_font(with({{255, a}, {300, a}, {65535, a}}))},
  };
  for (const Case& c : cases) expect_round_trip(c.what, c.font);

  std::vector<shx_test::Shape> random_shapes;
  // Numbering starts at 1 because 0 is the description; 400 shapes reach past 254, the last code
  // the program's table holds.
  unsigned code = 1;
  for (Bytes& bytes : random_definitions(9, 400)) random_shapes.push_back({code++, std::move(bytes)});
  expect_round_trip("random shape bytes", shapes_font(with(random_shapes), bytes_of("EOF")));
}

TEST(DumpFont, EveryOddityOfAUnifontOrBigfontSurvivesADumpAndACompile) {
  const Bytes uni_description = definition("uni", {21, 7, 0, 0, 0, 0});
  const Bytes big_description = definition("big", {15, 0, 2, 0});
  const Bytes a = definition("", {2, 0x14, 0});
  std::vector<Record> random_records;
  // The description takes slot 0, so the random shapes must keep clear of it.
  std::vector<Entry> random_entries = {{0, 0, big_description}};
  std::vector<bool> taken(4099, false);
  taken[0] = true;
  // 500 codes in steps of 131 end at 32 + 499 * 131 = 65401, so they are distinct and still fit in
  // 16 bits.
  unsigned code = 0x20;
  for (Bytes& bytes : random_definitions(12, 500)) {
    // Copied here, because the same bytes are moved into the bigfont entry further down.
    random_records.push_back({code, bytes});
    // The home slot is the code with its bytes swapped, modulo the slot count: 0x20 becomes 0x2000
    // = 8192, and 8192 % 4099 = 4093. If that is taken the next free slot is used, wrapping at the
    // end; with 501 of 4099 slots filled the search always finds one.
    unsigned slot = ((code & 0xFF) << 8 | code >> 8) % 4099;
    while (taken[slot]) slot = (slot + 1) % 4099;
    taken[slot] = true;
    random_entries.push_back({slot, code, std::move(bytes)});
    code += 131;
  }
  struct Case {
    const char* what;
    Bytes font;
  };
  // Slot numbers are chosen with care. With 5 slots 0x41 has home 0x4100 % 5 = 0, which the
  // description holds, so slot 1 is the natural place and slot 3 in "away from home" is not. In
  // "in no order" a shape is stored before the description.
  const std::vector<Case> cases = {
      {"unifont", unifont(uni_description, {{0x41, a}, {0xC4, definition("", {7, 0, 0x41, 0})}})},
      {"unifont out of order", unifont(uni_description, {{0x42, a}, {0x41, a}})},
      {"unifont with a trailer", unifont(uni_description, {{0x41, a}}, Bytes(5, 0))},
      {"unifont description of 4 bytes", unifont(definition("u\x01", {21, 7, 0, 0}), {{0x41, a}})},
      {"unifont names", unifont(uni_description, {{0x41, definition("x", {0})}, {0x42, definition("\r", {0})}})},
      {"unifont shape 0", unifont(uni_description, {{0, a}})},
      {"unifont random shapes", unifont(uni_description, random_records)},
      {"bigfont", bigfont(5, {0x81, 0x9F}, {{0, 0, big_description}, {1, 0x41, a}})},
      {"bigfont extended", bigfont(5, {0x81, 0x9F, 0xE0, 0xEA},
                                   {{0, 0, definition("x", {15, 0, 2, 14, 0})},
                                    {2, 0xFD40, definition("", {7, 0, 0xFD, 0x41, 0, 0, 14, 15, 7, 0x41, 0})},
                                    {1, 0x41, a}})},
      {"bigfont slot away from home", bigfont(5, {0x81, 0x9F}, {{0, 0, big_description}, {3, 0x41, a}})},
      {"bigfont in no order", bigfont(7, {}, {{1, 0x41, a}, {0, 0, big_description}})},
      {"bigfont of an escape byte", bigfont(5, {0x7E, 0x7E}, {{0, 0, big_description}, {1, 0x7E41, a}})},
      {"bigfont named so only in its identification's first line", [&] {
         Bytes font = bigfont(5, {}, {{0, 0, big_description}});
         const std::string_view text = "A)toCAD-86 bigfont 9\r\n\x1a\0\0";
         std::copy(text.begin(), text.end(), font.begin());
         return font;
       }()},
      {"bigfont with a trailer", bigfont(5, {0x81, 0x9F}, {{0, 0, big_description}}, bytes_of("rest"))},
      {"bigfont cut subshape", bigfont(5, {}, {{0, 0, big_description}, {1, 0x41, definition("", {7, 0, 0xFD})}})},
      {"bigfont random shapes", bigfont(4099, {0x81, 0x9F}, random_entries)},
  };
  // The case name appears in the failure text, so one failing font is told from the rest.
  for (const Case& c : cases) expect_round_trip(c.what, c.font);
}

// ---- Problems and warnings -------------------------------------------------------------

TEST(DumpFont, ReportsMalformedFontsAsTheLoaderSeesThem) {
  // Its index starts at byte 30 with 4 bytes per entry, number and then length: the description at
  // 30, shape 65 at 34, shape 66 at 38. The definitions follow from 42.
  const Bytes valid = compiled(two_shapes);
  struct Case {
    const char* what;
    Bytes font;
    std::string problem;  // among those reported, if set
    std::string warning;  // among those reported, if set
  };
  // Starts from a fresh copy of the valid font each time, so the cases do not build on one
  // another.
  auto changed = [&](auto change) {
    Bytes font = valid;
    change(font);
    return font;
  };
  // Numbers are stored low byte first, so 0x2C and 0x01 make 300. Cutting 5 bytes removes the 3 of
  // "EOF" and the last two of shape 66. A length of 5 at byte 32 leaves the description with
  // "test" and its NUL alone. Writing 8 and 1 at bytes 59 and 60 puts a command that needs two
  // operands at byte 7 of the shape (59 - 52) with just one behind it.
  const Case cases[] = {
      {"300 shapes claimed", changed([](Bytes& f) { f[28] = 0x2C, f[29] = 0x01; }),
       "index of 300 entries runs past the end of the file", ""},
      {"cut in shape 66", changed([](Bytes& f) { f.resize(f.size() - 5); }),
       "definition of shape 66 runs past the end of the file", ""},
      {"shorter than the header", Bytes(valid.begin(), valid.begin() + 20),
       "file of 20 bytes is shorter than the 30-byte header", ""},
      {"description without bytes", changed([](Bytes& f) { f[32] = 5; }),
       "the program's loader refuses the font: font description has no specification byte", ""},
      {"final 0 of 65 replaced", changed([](Bytes& f) { f[60] = 0x14; }), "", "shape 65: missing final 0"},
      {"a 0 inside 65", changed([](Bytes& f) { f[53] = 0; }), "", "shape 65: bytes after its final 0"},
      {"code 8 at the end of 65", changed([](Bytes& f) { f[59] = 8, f[60] = 1; }), "",
       "shape 65: code 8 at byte 7 lacks operands; the bytes from there are kept as they stand"},
      {"shape 66 numbered 300", changed([](Bytes& f) { f[38] = 0x2C, f[39] = 0x01; }), "",
       "shape 300 has no place in the program's table (codes 1 to 254)"},
      {"shape 66 numbered 65", changed([](Bytes& f) { f[38] = 65; }), "",
       "shape 65 appears more than once in the index; the last one is drawn"},
      {"description second", changed([](Bytes& f) { f[30] = 65, f[34] = 0; }), "",
       "shape 65 stands at index entry 0, where the program takes the font description"},
  };
  for (const Case& c : cases) {
    tools::DumpReport report;
    dump_of(c.font, report);
    // A case without an expected problem demands that there be none, so a mere warning must not be
    // raised to a problem.
    if (!c.problem.empty()) {
      EXPECT_NE(std::find(report.problems.begin(), report.problems.end(), c.problem), report.problems.end())
          << c.what << ": \"" << c.problem << "\" not among\n" << lines_of(report.problems);
    } else {
      EXPECT_TRUE(report.problems.empty()) << c.what << ":\n" << lines_of(report.problems);
    }
    if (!c.warning.empty()) {
      // The message must match in full, but other warnings beside it are allowed.
      EXPECT_NE(std::find(report.warnings.begin(), report.warnings.end(), c.warning), report.warnings.end())
          << c.what << ": \"" << c.warning << "\" not among\n" << lines_of(report.warnings);
    }
  }
}

TEST(DumpFont, SaysWhatTheLayoutCannotGiveBack) {
  Bytes counted = unifont(description_bytes, {{0x41, definition("", {0x14, 0})}});
  counted[25] = 5;  // five records claimed, two present
  // Byte 71, where the definitions began, now holds the stray 0xAA. The slots at 31 and 39 keep
  // their positions 4 bytes in, and raising both by one (71 to 72, 80 to 81) keeps them pointing
  // at their definitions, so the gap is the only oddity.
  const Bytes gap = [] {
    Bytes font = bigfont(5, {}, {{0, 0, description_bytes}, {1, 0x41, definition("", {0x14, 0})}});
    font.insert(font.begin() + 31 + 40, 0xAA);  // a byte between the index and the definitions
    for (std::size_t slot : {31u, 39u}) ++font[slot + 4];
    return font;
  }();
  struct Case {
    const char* what;
    Bytes font;
    const char* problem;  // how one of the problems begins
  };
  // The unifont count is reported without the description: 5 in the header means 4 shape records.
  const Case cases[] = {
      {"unifont count", counted, "the header counts 4 shape records, the file holds 1"},
      {"bigfont gap", gap, "slot 0: definition of shape 00000 at position 72 does not follow the one before it (71)"},
      {"bigfont without description", bigfont(5, {}, {{1, 0x41, definition("", {0})}}),
       "the program's loader refuses the font: no font description"},
      {"bigfont code twice", bigfont(5, {}, {{0, 0, description_bytes}, {1, 0x41, {0}}, {2, 0x41, {0}}}),
       "shape 00041 appears twice; shxc refuses that"},
      {"unifont description without bytes", unifont(definition("u", {}), {}),
       "the program's loader refuses the font: font description has no specification byte"},
  };
  for (const Case& c : cases) {
    tools::DumpReport report;
    dump_of(c.font, report);
    // Only the beginning has to match, and further problems may stand beside it.
    const bool found = std::any_of(report.problems.begin(), report.problems.end(),
                                   [&](const std::string& problem) { return problem.starts_with(c.problem); });
    EXPECT_TRUE(found) << c.what << ":\n" << lines_of(report.problems);
  }
}

TEST(DumpFont, NamesTheKindOfAFileThatIsNoFont) {
  struct Case {
    const char* what;
    Bytes file;
    const char* problem;
  };
  // The binary case has 0x0101 = 257 as its entry count, so its index would need 30 + 4 * 257 =
  // 1058 bytes of a 40-byte file, which gives the reason quoted in the message.
  const Case cases[] = {
      {"empty", {}, "not an SHX font: an empty file"},
      {"png", bytes_of(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), "not an SHX font: a PNG image"},
      {"lff", bytes_of("# Format:            LibreCAD Font 1\n# Name: ISO\n[0021] !\n0,0;0,9\n"),
       "not an SHX font: a LibreCAD font (LFF text)"},
      {"shape source", bytes_of(";; a font\n*0,4,demo\n21,7,0,0\n"),
       "not an SHX font: shape source text (compile it with shxc)"},
      {"text", bytes_of("Dear reader,\nthis is a letter.\n"), "not an SHX font: a text file"},
      {"bigfont source", bytes_of(";; a bigfont\n*BIGFONT 1,0\n*0,4,b\n15,0,2,0\n"),
       "not an SHX font: shape source text (compile it with shxc)"},
      {"binary", Bytes(40, 0x01),
       "not an SHX font: the identification text names no kind of SHX font, and read as a shapes font it is "
       "refused (index runs past the end of the file)"},
  };
  for (const Case& c : cases) {
    tools::DumpReport report;
    EXPECT_EQ(dump_of(c.file, report), "") << c.what;
    // ASSERT, because the next line reads the first problem and must not do so on an empty list.
    ASSERT_EQ(report.problems.size(), 1u) << c.what << ":\n" << lines_of(report.problems);
    EXPECT_EQ(report.problems[0], c.problem) << c.what;
  }
}

// ---- Choosing shapes ------------------------------------------------------------

TEST(DumpFont, PrintsJustTheShapesOfTheCodesAskedFor) {
  // Leaves a gap between 67 and 300, which the last check of this test asks for.
  const Bytes font = compiled(two_shapes + "*67,2,\n024,0\n*300,2,\n034,0\n");
  struct Case {
    std::vector<tools::CodeRange> codes;
    std::vector<std::string> shown;
  };
  // Both ends of a range are included and several ranges add up. Code 0 picks the description,
  // which is not shown unless asked for, and a range may reach far beyond the last shape.
  const Case cases[] = {
      {{{66, 66}}, {"*66,"}},
      {{{65, 67}}, {"*65,", "*66,", "*67,"}},
      {{{0, 0}, {300, 0xFFFF}}, {"*0,", "*300,"}},
  };
  for (const Case& c : cases) {
    tools::DumpReport report;
    const std::string dump = dump_of(font, report, c.codes);
    EXPECT_TRUE(report.problems.empty()) << lines_of(report.problems);
    std::vector<std::string> headers;
    // Collects the headers in dump order. The text taken starts at the star and ends with the
    // comma, so "*66," cannot be mistaken for the start of a longer number.
    for (std::size_t at = dump.find("\n*"); at != std::string::npos; at = dump.find("\n*", at + 1))
      headers.push_back(dump.substr(at + 1, dump.find(',', at) - at));
    EXPECT_EQ(headers, c.shown) << dump;
    // A choice of shapes leaves out the remark on the trailer, though this font has one.
    EXPECT_EQ(dump.find("bytes after the last definition"), std::string::npos) << dump;
  }
  tools::DumpReport report;
  dump_of(font, report, {{68, 299}});
  // The ranges are valid but match nothing, and that must be reported as the sole problem instead
  // of giving a silently empty result.
  EXPECT_EQ(report.problems, std::vector<std::string>{"no shape with the codes asked for"});
}

}  // namespace
