// Unifont and bigfont files read into their glyph lists: the kind told by the
// identification text, above and the cell width, every character's shape
// bytes found by code, and the refusals of damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "font/font.h"
#include "tests/support/shx_builder.h"
#include "tests/support/real_fonts.h"

namespace {

using shx_test::Bytes;
using shx_test::definition;

// The first number after the name is the height that the tests expect back as above: 21 here, 15
// in the two bigfont descriptions. The name in front has to be skipped to reach it.
const Bytes unifont_description = definition("uni", {21, 7, 2, 0, 0, 0});
const Bytes bigfont_description = definition("big", {15, 0, 2, 0});
// One byte longer than the plain bigfont form. The fourth number, 14, is expected back as the cell
// width, while the four-byte form gives a width of 0.
const Bytes extended_description = definition("ext", {15, 0, 2, 14, 0});

// Codes 0x41 and 0x3042 (a named character: the reader must skip its name),
// and 0x0A.
Bytes small_unifont() {
  // The damage cases below depend on 0x3042 being the last record and on the length of its name,
  // so a change to either moves their cut points.
  return shx_test::build_unifont(unifont_description, {{0x0A, definition("", {0x02, 0x8C, 0x00})},
                                                       {0x41, definition("", {0x01, 0x40, 0x00})},
                                                       {0x3042, definition("hiragana a", {0x01, 0x04, 0x00})}});
}

// Lead bytes 0x81..0x9F and 0xE0..0xEA, 11 slots: the description in slot 0;
// 0x889F and 0x41 (a named character) both have home slot 8 and take 8 and 9,
// 0xE040 (home 9) takes 10, and 0x9F40 (home 10) wraps around to slot 1.
Bytes small_bigfont(const Bytes& description = bigfont_description) {
  // The home slot is the code with its two bytes swapped, modulo the slot count: 0x889F gives
  // 0x9F88 mod 11 = 8, 0x41 gives 0x4100 mod 11 = 8, 0xE040 gives 0x40E0 mod 11 = 9 and 0x9F40
  // gives 0x409F mod 11 = 10. The order of the list matters too, since a character whose home is
  // taken moves on to the next free slot.
  return shx_test::build_bigfont({{0x81, 0x9F}, {0xE0, 0xEA}}, description,
                                 {{0x889F, definition("", {0x01, 0x40, 0x00})},
                                  {0x41, definition("A", {0x01, 0x04, 0x00})},
                                  {0xE040, definition("", {0x02, 0x10, 0x00})},
                                  {0x9F40, definition("", {0x01, 0x4C, 0x00})}},
                                 11);
}

// The shape bytes of `code`, from its first byte after the name to the end of its definition.
std::optional<Bytes> shape_bytes(const Bytes& image, const font::ParsedFont& font, std::uint32_t code) {
  // The result holds positions into the image, not bytes, so `image` must be the same one that
  // `font` was parsed from.
  const std::optional<font::ShapeBytes> shape = font::find_shape(font, image.size(), code);
  // An absent code stays distinct from a character with no shape bytes, which would give an empty
  // Bytes.
  if (!shape) return std::nullopt;
  // `end` is one past the last byte, so the copy holds end - start bytes.
  return Bytes(image.begin() + static_cast<std::ptrdiff_t>(shape->start),
               image.begin() + static_cast<std::ptrdiff_t>(shape->end));
}

TEST(FontKinds, UnifontCharactersAreFoundByCodePoint) {
  const Bytes image = small_unifont();
  const font::ParseResult parsed = font::parse_font(image);
  ASSERT_TRUE(parsed.font) << parsed.refusal;
  EXPECT_EQ(parsed.font->kind, font::FontKind::unifont);
  EXPECT_EQ(parsed.font->above, 21);
  EXPECT_EQ(parsed.font->cell_width, 0);
  EXPECT_EQ(shape_bytes(image, *parsed.font, 0x41), (Bytes{0x01, 0x40, 0x00}));
  EXPECT_EQ(shape_bytes(image, *parsed.font, 0x3042), (Bytes{0x01, 0x04, 0x00}));
  EXPECT_EQ(shape_bytes(image, *parsed.font, 0x0A), (Bytes{0x02, 0x8C, 0x00}));
  // 0x42 and 0x3041 lie right beside codes that exist. 0x10041 has 0x41 in its low 16 bits, so a
  // lookup that cut the code to 16 bits would wrongly find the letter. Code 0 must not give a
  // character either.
  for (const std::uint32_t absent : {0x00u, 0x42u, 0x3041u, 0x10041u}) {
    EXPECT_FALSE(shape_bytes(image, *parsed.font, absent)) << std::hex << absent;
  }
}

TEST(FontKinds, BigfontCharactersAreFoundWhereverTheirSlotIs) {
  // Both description forms go through the same checks, since the longer one moves the definitions
  // behind it and must change nothing but the cell width.
  for (const bool extended : {false, true}) {
    const Bytes image = small_bigfont(extended ? extended_description : bigfont_description);
    const font::ParseResult parsed = font::parse_font(image);
    ASSERT_TRUE(parsed.font) << parsed.refusal;
    EXPECT_EQ(parsed.font->kind, font::FontKind::bigfont);
    EXPECT_EQ(parsed.font->above, 15) << "the height byte in both description forms";
    EXPECT_EQ(parsed.font->cell_width, extended ? 14 : 0);
    // For a bigfont this counts the slots of the index, not the characters: 11 slots, of which
    // four hold characters and one the description.
    EXPECT_EQ(parsed.font->shape_count, 11);
    EXPECT_EQ(shape_bytes(image, *parsed.font, 0x889F), (Bytes{0x01, 0x40, 0x00}));
    EXPECT_EQ(shape_bytes(image, *parsed.font, 0x41), (Bytes{0x01, 0x04, 0x00}));
    EXPECT_EQ(shape_bytes(image, *parsed.font, 0xE040), (Bytes{0x02, 0x10, 0x00}));
    EXPECT_EQ(shape_bytes(image, *parsed.font, 0x9F40), (Bytes{0x01, 0x4C, 0x00}));
    // Code 0 is the description's slot, which must not be handed out as a character.
    EXPECT_FALSE(shape_bytes(image, *parsed.font, 0));
    // Both ends of each range belong to it.
    for (const int lead : {0x81, 0x9F, 0xE0, 0xEA}) EXPECT_TRUE(font::is_lead_byte(*parsed.font, lead)) << lead;
    // 0x80, 0xA0, 0xDF and 0xEB are the direct neighbours of the two ranges. 0x41 is a character
    // of this font, but a single-byte one, so it leads nothing.
    for (const int other : {0x41, 0x80, 0xA0, 0xDF, 0xEB}) EXPECT_FALSE(font::is_lead_byte(*parsed.font, other)) << other;
  }
}

// Only the identification text tells the kind, and only up to its line end:
// a shapes font whose text names another kind after that stays a shapes font.
TEST(FontKinds, TheIdentificationTextTellsTheKind) {
  // Overwrites the start of the image in place, so its length and all later positions stay as they
  // were. The two texts used below are 23 bytes each and end before the shape count at offset 28
  // of a shapes font.
  const auto with_text = [](Bytes image, std::string_view text) {
    std::copy(text.begin(), text.end(), image.begin());
    return image;
  };
  struct Case {
    const char* name;
    Bytes image;
    font::FontKind kind;
  };
  const Case cases[] = {
      {"unifont", small_unifont(), font::FontKind::unifont},
      {"bigfont", small_bigfont(), font::FontKind::bigfont},
      {"shapes", shx_test::small_font(), font::FontKind::shapes},
      {"bigfont named after the line end", with_text(shx_test::small_font(), "AutoCAD-86 1.0\r\nbigfont"),
       font::FontKind::shapes},
      {"unifont named after the end-of-file mark", with_text(shx_test::small_font(), "AutoCAD-86\x1a unifont 1.0"),
       font::FontKind::shapes},
  };
  for (const Case& c : cases) {
    const font::ParseResult parsed = font::parse_font(c.image);
    ASSERT_TRUE(parsed.font) << c.name << ": " << parsed.refusal;
    EXPECT_EQ(parsed.font->kind, c.kind) << c.name;
  }
}

// A later definition of a code replaces an earlier one, as in shapes fonts.
TEST(FontKinds, TheLastOfTwoRecordsOfACodeStands) {
  // Both records have the same length, so only the second shape byte, 0x40 or 0x44, shows which
  // one was kept.
  const Bytes image = shx_test::build_unifont(
      unifont_description, {{0x41, definition("", {0x01, 0x40, 0x00})}, {0x41, definition("", {0x01, 0x44, 0x00})}});
  const font::ParseResult parsed = font::parse_font(image);
  ASSERT_TRUE(parsed.font) << parsed.refusal;
  EXPECT_EQ(shape_bytes(image, *parsed.font, 0x41), (Bytes{0x01, 0x44, 0x00}));
}

// Takes the image by value, so each case damages its own copy and the caller's image stays whole.
Bytes with_le16(Bytes image, std::size_t at, unsigned value) {
  shx_test::put_le16(image, at, value);
  return image;
}

// `size` must not exceed the image's own size, or the end iterator would lie outside it.
Bytes cut(const Bytes& image, std::size_t size) { return Bytes(image.begin(), image.begin() + static_cast<long>(size)); }

TEST(FontKinds, DamagedFilesAreRefusedWithTheirReason) {
  const Bytes unifont = small_unifont();
  const Bytes bigfont = small_bigfont();
  // The ranges start at offset 31 and take four bytes each, two 16-bit bounds, so the index starts
  // at 39. The second bound of the first range is at 33, which is the one a case below raises to
  // 0x0100.
  const std::size_t bigfont_index = 31 + 2 * 4;  // two ranges
  // A slot is eight bytes: the code at +0, the definition's length at +2 and its position at +4
  // (low half) and +6 (high half). Slot 8 therefore starts at 39 + 64 = 103.
  const std::size_t slot_8 = bigfont_index + 8 * 8;  // 0x889F
  struct Case {
    const char* name;
    Bytes image;
    const char* reason;
  };
  // Most cases sit just past a limit, such as a header of 30 bytes where 31 are needed, or an
  // index one byte short. The cut by 3 + 12 + 2 = 17 bytes takes the last unifont definition, 14
  // bytes with its name and NUL, and three bytes more, so it ends inside that record's header. A
  // count of 5 is too large because the file holds only the description and three characters. The
  // case without a description overwrites the code 0 of slot 0 with 0x42.
  const Case cases[] = {
      {"unifont: header cut", cut(unifont, 30), "file too short for its header"},
      {"unifont: no records", with_le16(unifont, 25, 0), "no shapes"},
      {"unifont: description longer than the file", with_le16(unifont, 29, 0xFFFF),
       "font description runs past the end of the file"},
      {"unifont: description without NUL", shx_test::build_unifont({'u', 'n', 'i'}, {}),
       "font description's name has no NUL in its definition"},
      {"unifont: description ends at its NUL", shx_test::build_unifont({'u', 0}, {}),
       "font description has no specification byte"},
      {"unifont: a record header cut", cut(unifont, unifont.size() - 3 - 12 - 2),
       "shape record runs past the end of the file"},
      {"unifont: a definition cut", cut(unifont, unifont.size() - 1), "definition runs past the end of the file"},
      {"unifont: more records than the file holds", with_le16(unifont, 25, 5),
       "shape record runs past the end of the file"},
      {"bigfont: header cut", cut(bigfont, 30), "file too short for its header"},
      {"bigfont: no slots", with_le16(bigfont, 27, 0), "no shapes"},
      {"bigfont: ranges cut", with_le16(bigfont, 29, 0x4000), "lead-byte ranges run past the end of the file"},
      {"bigfont: a range bound beyond a byte", with_le16(bigfont, 33, 0x0100), "lead-byte range beyond 0xFF"},
      {"bigfont: index cut", cut(bigfont, bigfont_index + 8 * 11 - 1), "index runs past the end of the file"},
      {"bigfont: a slot's definition longer than the file", with_le16(bigfont, slot_8 + 2, 0xFFFF),
       "definition runs past the end of the file"},
      {"bigfont: a definition cut", cut(bigfont, bigfont.size() - 1), "definition runs past the end of the file"},
      {"bigfont: a slot far past the end", with_le16(bigfont, slot_8 + 6, 0x7FFF),
       "definition runs past the end of the file"},
      {"bigfont: no description", with_le16(bigfont, bigfont_index, 0x42), "no font description"},
      {"bigfont: description ends at its NUL", shx_test::build_bigfont({{0x81, 0x9F}}, {'b', 0}, {}, 3),
       "font description has no specification byte"},
      {"bigfont: description without NUL",
       shx_test::build_bigfont({{0x81, 0x9F}}, {'b', 'i', 'g'}, {}, 3), "font description's name has no NUL in its definition"},
  };
  for (const Case& c : cases) {
    const font::ParseResult parsed = font::parse_font(c.image);
    EXPECT_FALSE(parsed.font) << c.name;
    // The exact text is compared, so a file refused for some other reason than the intended one
    // fails here.
    EXPECT_EQ(parsed.refusal, c.reason) << c.name;
  }
}

// Only a shape's own bytes damaged: the font loads and the shape ends with
// its definition (the renderer tests show it drawn that way).
TEST(FontKinds, AShapeWithoutItsFinalZeroEndsWithItsDefinition) {
  // 0x8140 lacks the final zero while 0x8141 has one, so the file has a further definition that
  // the first shape must not run into.
  const Bytes image = shx_test::build_bigfont(
      {{0x81, 0x9F}}, bigfont_description,
      {{0x8140, definition("", {0x01, 0x40, 0x44})}, {0x8141, definition("", {0x01, 0x48, 0x00})}}, 5);
  const font::ParseResult parsed = font::parse_font(image);
  ASSERT_TRUE(parsed.font) << parsed.refusal;
  // The end comes from the definition's length. A search for a zero byte would go on beyond these
  // three bytes.
  EXPECT_EQ(shape_bytes(image, *parsed.font, 0x8140), (Bytes{0x01, 0x40, 0x44}));
}

// Definitions anywhere up to 16 MiB are found: slot positions are 32 bits.
TEST(FontKinds, ABigfontOf16MiBLoadsAndOneByteMoreIsRefused) {
  Bytes image = shx_test::build_bigfont({{0x81, 0x9F}}, bigfont_description, {{0x8140, definition("", {0x02, 0x00})}}, 3);
  const std::size_t slot_1 = 31 + 4 + 8 * 1;  // the home slot of 0x8140: 0x4081 mod 3
  // The patches below write to fixed offsets, so this first makes sure that the character really
  // is in slot 1.
  ASSERT_EQ(shx_test::get_le16(image, slot_1), 0x8140u);
  const Bytes far_definition = definition("", {0x01, 0x40, 0x00});
  const std::size_t sixteen_mib = std::size_t{16} << 20;
  // The definition is four bytes, its NUL and three shape bytes, so it starts at 16777212
  // (0xFFFFFC) and its last byte is the last one allowed.
  const std::size_t far_position = sixteen_mib - far_definition.size();
  // Zeros fill the gap up to that position. The original definition of 0x8140 stays in the file,
  // but its slot no longer points to it.
  image.resize(far_position, 0);
  image.insert(image.end(), far_definition.begin(), far_definition.end());
  shx_test::put_le16(image, slot_1 + 2, static_cast<unsigned>(far_definition.size()));
  // The position 0xFFFFFC is split into 0xFFFC here and 0x00FF in the next line. A reader that
  // took only the low half would look at 65532, among the zeros.
  shx_test::put_le16(image, slot_1 + 4, static_cast<unsigned>(far_position & 0xFFFF));
  shx_test::put_le16(image, slot_1 + 6, static_cast<unsigned>(far_position >> 16));
  const font::ParseResult parsed = font::parse_font(image);
  ASSERT_TRUE(parsed.font) << parsed.refusal;
  EXPECT_EQ(shape_bytes(image, *parsed.font, 0x8140), (Bytes{0x01, 0x40, 0x00}));
  // The image now has 16777217 bytes. Its index and definitions are unchanged, so the size alone
  // causes the refusal.
  image.push_back(0);
  EXPECT_EQ(font::parse_font(image).refusal, "file larger than 16 MiB");
}

// ---- The real fonts ------------------------------------------------------------

const std::string fonts_dir = test_support::real_fonts_folder();

Bytes read_file(const std::string& name) {
  // The name is joined straight to the folder, so the folder's text must bring its own separator.
  // A file that cannot be opened gives empty Bytes, which then shows up as a refusal by the
  // parser.
  std::ifstream in(fonts_dir + name, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FontKinds, TheRealUnifontAndBigfontLoadWhole) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS("kst32b.shx", "kst32b-sjis.shx");
  const Bytes unifont = read_file("kst32b.shx");
  const Bytes bigfont = read_file("kst32b-sjis.shx");
  const font::ParseResult uni = font::parse_font(unifont);
  const font::ParseResult big = font::parse_font(bigfont);
  ASSERT_TRUE(uni.font) << uni.refusal;
  ASSERT_TRUE(big.font) << big.refusal;
  EXPECT_EQ(uni.font->kind, font::FontKind::unifont);
  EXPECT_EQ(uni.font->above, 32);
  EXPECT_EQ(uni.font->glyphs.size(), 6721u);
  EXPECT_EQ(uni.font->glyphs.front().code, 0x000A);
  EXPECT_EQ(uni.font->glyphs.back().code, 0xFFE5);
  EXPECT_EQ(big.font->kind, font::FontKind::bigfont);
  EXPECT_EQ(big.font->above, 32);
  // Slots again, not characters: 8663 slots against 6494 glyphs leaves 2169 slots that add no
  // glyph of their own.
  EXPECT_EQ(big.font->shape_count, 8663);
  EXPECT_EQ(big.font->glyphs.size(), 6494u);
  ASSERT_EQ(big.font->lead_bytes.size(), 2u);
  EXPECT_EQ(big.font->lead_bytes[0].first, 0x81);
  EXPECT_EQ(big.font->lead_bytes[0].last, 0x9F);
  EXPECT_EQ(big.font->lead_bytes[1].first, 0xE0);
  EXPECT_EQ(big.font->lead_bytes[1].last, 0xEA);
  // 亜 and A: the same bytes under the code point and under the Shift_JIS code
  // (亜 is 0x889F in Shift_JIS, as iconv gives it).
  for (const auto& [code_point, sjis] : {std::pair{0x4E9Cu, 0x889Fu}, std::pair{0x41u, 0x41u}}) {
    const std::optional<Bytes> from_unifont = shape_bytes(unifont, *uni.font, code_point);
    // Two empty optionals compare equal, so without this check a character absent from both fonts
    // would pass the comparison below.
    ASSERT_TRUE(from_unifont) << std::hex << code_point;
    EXPECT_EQ(from_unifont, shape_bytes(bigfont, *big.font, sjis)) << std::hex << sjis;
  }
}

}  // namespace
