// The SHX index read into the character table: what ordinary and odd fonts
// load as, and which fonts are refused. Where the old program's one-byte-off,
// high-byte-first reading of the index gave something else, the case says what.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "font/font.h"
#include "tests/support/shx_builder.h"

namespace {

using shx_test::build_font;
using shx_test::Bytes;
using shx_test::definition;
using shx_test::put_le16;
using shx_test::small_font;

using Entries = std::map<int, std::uint32_t>;  // code -> position, the nonzero entries only

Entries entries_of(const font::CharTable& table) {
  Entries entries;
  for (std::size_t code = 0; code < table.size(); ++code) {
    if (table[code] != 0) entries[static_cast<int>(code)] = table[code];
  }
  return entries;
}

std::string describe(const Entries& entries) {
  std::string text;
  for (const auto& [code, position] : entries) text += std::to_string(code) + "->" + std::to_string(position) + " ";
  return text.empty() ? "(none)" : text;
}

Bytes concatenated(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A definition of `length` bytes: empty name, vector bytes, the final 0.
Bytes long_character(std::size_t length) {
  Bytes bytes(length, 0x11);
  bytes.front() = 0;
  bytes.back() = 0;
  return bytes;
}

const Bytes plain_description = definition("D", {21, 7, 0, 0});  // 6 bytes, above 21

TEST(ParseFont, AcceptedFontsLoadAsLaidOut) {
  struct Case {
    const char* name;
    Bytes image;
    int above;
    Entries entries;
  };
  const Case cases[] = {
      // Definitions from 46: description 46..59 with above at 56 (after the
      // nine-letter name and its NUL); 65 at 60, 66 at 66, 97 at 71, each
      // position one past the empty name's NUL. The old reading agrees.
      {"74-byte font", small_font(), 21, {{65, 61}, {66, 67}, {97, 72}}},
      {"bytes behind the last definition are ignored", concatenated(small_font(), {0xFF, 0x12, 0x00}), 21,
       {{65, 61}, {66, 67}, {97, 72}}},
      {"the description alone", build_font({{0, definition("Only", {9, 2, 0, 0})}}), 9, {}},
      // 38: 'D', NUL, 10, 3, 0, 0; 44: "ABC", NUL at 47, 0x14 at 48.
      // The old reading stored 45, the name's second letter.
      {"character shape with a name", build_font({{0, definition("D", {10, 3, 0, 0})}, {65, definition("ABC", {0x14, 0})}}),
       10, {{65, 48}}},
      // 42: description; 48: first 65, 51: second 65.
      {"later duplicate wins",
       build_font({{0, plain_description}, {65, definition("", {0x14, 0})}, {65, definition("", {0x24, 0})}}), 21,
       {{65, 52}}},
      {"above 0 is passed on", build_font({{0, definition("D", {0, 7, 0, 0})}, {65, definition("", {0x14, 0})}}), 0,
       {{65, 45}}},
      // Description "D", NUL, 33 at 34..36: above is the byte behind the NUL.
      // The old reading took the fourth-last byte of the description, here
      // position 33, a byte of the index.
      {"description with a single specification byte", build_font({{0, definition("D", {33})}}), 33, {}},
      // 46: description; 52: 65 (300 bytes); 352: 66; 355: 67.
      // The old reading added only the low byte of 300 (44), gave index entry 2
      // the key 322 (no slot) and code 67 the position 100, 256 bytes short.
      {"definition of 300 bytes",
       build_font({{0, plain_description},
                   {65, long_character(300)},
                   {66, definition("", {0x14, 0})},
                   {67, definition("", {0x24, 0})}}),
       21, {{65, 53}, {66, 353}, {67, 356}}},
      // 61 bytes: 46: description; 52: 65; 55: 321 (no slot); 58: 66.
      // The old reading gave code 65 the position 56 (inside shape 321) and
      // code 66 the position 315, past the end of the image.
      {"shape number 321 has no slot",
       build_font({{0, plain_description},
                    {65, definition("", {0x14, 0})},
                    {321, definition("", {0x24, 0})},
                    {66, definition("", {0x34, 0})}}),
       21, {{65, 53}, {66, 59}}},
      // 54: description; 60: number 0, 63: 255, 66: 65535, 69: 1, 72: 254.
      {"numbers 0, 255 and 65535 have no slot; 1 and 254 do",
       build_font({{0, plain_description},
                   {0, definition("", {0x14, 0})},
                   {255, definition("", {0x14, 0})},
                   {65535, definition("", {0x14, 0})},
                   {1, definition("", {0x14, 0})},
                   {254, definition("", {0x14, 0})}}),
       21, {{1, 70}, {254, 73}}},
      // Index (65, 3), (0, 6), (66, 3): definitions from 42. Index entry 0 is
      // the description whatever its number: above is the byte behind its NUL
      // at 42. The old reading gave code 0 the position 46 and took above from
      // position 41, a byte of the index.
      {"description is index entry 0 whatever its number",
       build_font({{65, definition("", {0x14, 0})}, {0, plain_description}, {66, definition("", {0x24, 0})}}), 0x14,
       {{66, 52}}},
      // 46: description; 60: 65; 66..68: 66 without NUL; 69: 97.
      {"character name without NUL gets no entry",
       build_font({{0, definition("Test font", {21, 7, 0, 0})},
                   {65, definition("", {0x02, 0x14, 0x01, 0x40, 0x00})},
                   {66, Bytes{'A', 'B', 0x14}},
                   {97, definition("", {0x10, 0x00})}}),
       21, {{65, 61}, {97, 70}}},
      // 66 is its NUL alone (at 66): nothing to draw, so no entry. The old
      // reading pointed it at 67, the first byte of shape 97's definition.
      {"character with nothing behind its NUL gets no entry",
       build_font({{0, definition("Test font", {21, 7, 0, 0})},
                   {65, definition("", {0x02, 0x14, 0x01, 0x40, 0x00})},
                   {66, definition("", {})},
                   {97, definition("", {0x10, 0x00})}}),
       21, {{65, 61}, {97, 68}}},
      {"character definition of length 0 gets no entry",
       build_font({{0, definition("Test font", {21, 7, 0, 0})},
                   {65, definition("", {0x02, 0x14, 0x01, 0x40, 0x00})},
                   {66, Bytes{}},
                   {97, definition("", {0x10, 0x00})}}),
       21, {{65, 61}, {97, 67}}},
      // 46: description; 52: 65; 60052: 66; 120052: 67. Cut to 16 bits, as
      // the old positions were, 67's would be 54517.
      {"positions past 65535",
       build_font({{0, plain_description},
                   {65, long_character(60000)},
                   {66, long_character(60000)},
                   {67, definition("", {0x14, 0})}}),
       21, {{65, 53}, {66, 60053}, {67, 120053}}},
  };
  for (const Case& c : cases) {
    const font::ParseResult result = font::parse_font(c.image);
    ASSERT_TRUE(result.font) << c.name << ": refused with " << result.refusal;
    EXPECT_EQ(result.font->above, c.above) << c.name;
    EXPECT_EQ(describe(entries_of(result.font->table)), describe(c.entries)) << c.name;
  }
}

// 256 and 300 shapes: numbers 0 (the description) and 1 .. n - 1, each
// character defined as NUL, its number's low byte, 0.
TEST(ParseFont, FontsOfManyShapesFillEverySlot) {
  struct Case {
    unsigned n;
    const char* old_reading;
  };
  const Case cases[] = {
      {256, "byte 28 is 0, so the old reading wrote no entry and took above from byte 32"},
      {300, "the old reading counted 44 shapes, the low byte of 300"},
  };
  for (const Case& c : cases) {
    std::vector<shx_test::Shape> shapes{{0, plain_description}};
    for (unsigned number = 1; number < c.n; ++number) {
      shapes.push_back({number, definition("", {static_cast<std::uint8_t>(number & 0xFF), 0})});
    }
    const Bytes image = build_font(shapes);
    const font::ParseResult result = font::parse_font(image);
    ASSERT_TRUE(result.font) << c.n << " shapes: refused with " << result.refusal;
    EXPECT_EQ(result.font->shape_count, static_cast<int>(c.n));
    EXPECT_EQ(result.font->above, 21) << c.n << " shapes; " << c.old_reading;
    // Definitions start at 30 + 4n; the description takes 6 bytes, then
    // character k starts at 30 + 4n + 6 + 3(k - 1) with its byte one later.
    for (unsigned code = 1; code <= 254; ++code) {
      const std::uint32_t expected = 30 + 4 * c.n + 6 + 3 * (code - 1) + 1;
      ASSERT_EQ(result.font->table[code], expected) << c.n << " shapes, code " << code << "; " << c.old_reading;
      ASSERT_EQ(image[expected], code) << c.n << " shapes, code " << code;
    }
    EXPECT_EQ(result.font->table[0], 0u) << c.n << " shapes";
  }
}

TEST(ParseFont, RefusesBrokenFontsWithTheirReason) {
  struct Case {
    const char* name;
    void (*change)(Bytes&);
    const char* reason;
  };
  const Case cases[] = {
      {"empty file", [](Bytes& f) { f.clear(); }, "file too short for its header"},
      {"cut at byte 29", [](Bytes& f) { f.resize(29); }, "file too short for its header"},
      {"n = 0", [](Bytes& f) { put_le16(f, 28, 0); }, "no shapes"},
      {"n = 300 with no room for its index", [](Bytes& f) { put_le16(f, 28, 300); },
       "index runs past the end of the file"},
      {"n = 65535", [](Bytes& f) { put_le16(f, 28, 0xFFFF); }, "index runs past the end of the file"},
      // 30 + 4·11 = 74: the index ends with the file and the description, said
      // to start there, has no room.
      {"n = 11: index fills the file", [](Bytes& f) { put_le16(f, 28, 11); },
       "definition runs past the end of the file"},
      {"length 0xFFFF for shape 65", [](Bytes& f) { put_le16(f, 36, 0xFFFF); },
       "definition runs past the end of the file"},
      {"last definition cut by one byte", [](Bytes& f) { f.pop_back(); }, "definition runs past the end of the file"},
      {"description of length 9: its name without the NUL", [](Bytes& f) { put_le16(f, 32, 9); },
       "font description's name has no NUL in its definition"},
      {"description of length 0", [](Bytes& f) { put_le16(f, 32, 0); },
       "font description's name has no NUL in its definition"},
      {"description of length 10: name and NUL only", [](Bytes& f) { put_le16(f, 32, 10); },
       "font description has no specification byte"},
  };
  for (const Case& c : cases) {
    Bytes image = small_font();
    c.change(image);
    image.shrink_to_fit();
    const font::ParseResult result = font::parse_font(image);
    EXPECT_FALSE(result.font) << c.name << ": loaded";
    EXPECT_EQ(result.refusal, c.reason) << c.name;
  }
}

// Whatever the header and index say, every entry written points inside the
// image, behind a NUL and behind the index: the renderer may start reading
// there. Each image is exactly as long as the file, so a read past it shows
// under AddressSanitizer.
TEST(ParseFont, CorruptHeaderOrIndexNeverLeadsOutsideTheImage) {
  const Bytes valid = small_font();
  int loaded = 0;
  for (std::size_t pos = 28; pos < 46; ++pos) {
    for (unsigned value = 0; value <= 0xFF; ++value) {
      Bytes image = valid;
      image[pos] = static_cast<std::uint8_t>(value);
      const font::ParseResult result = font::parse_font(image);
      if (!result.font) {
        ASSERT_FALSE(result.refusal.empty()) << "byte " << pos << " = " << value;
        continue;
      }
      ++loaded;
      const std::size_t index_end = 30 + 4 * static_cast<std::size_t>(result.font->shape_count);
      for (std::uint32_t position : result.font->table) {
        if (position == 0) continue;
        ASSERT_LT(position, image.size()) << "byte " << pos << " = " << value;
        ASSERT_GT(position, index_end) << "byte " << pos << " = " << value;
        ASSERT_EQ(image[position - 1], 0) << "byte " << pos << " = " << value;
      }
    }
  }
  EXPECT_GT(loaded, 0);  // the loop did reach fonts that load
}

TEST(ParseFont, EveryTruncationIsRefused) {
  const Bytes valid = small_font();
  for (std::size_t size = 0; size < valid.size(); ++size) {
    const Bytes image(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(size));
    const font::ParseResult result = font::parse_font(image);
    EXPECT_FALSE(result.font) << size << " bytes";
    const char* expected = size < 30   ? "file too short for its header"
                           : size < 46 ? "index runs past the end of the file"
                                       : "definition runs past the end of the file";
    EXPECT_EQ(result.refusal, expected) << size << " bytes";
  }
}

}  // namespace
