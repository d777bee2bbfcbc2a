// Typed text turned into the codes of the fonts it is drawn in: code points
// for a unifont, the bigfont's code page split at its lead bytes, the bytes as
// typed for a private escape-byte scheme, and the old rules for shapes fonts.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <optional>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/support/shx_builder.h"
#include "tests/support/temporary_directory.h"

namespace {

using render::TextCode;
using shx_test::definition;

// Sets an environment variable for one scope, and puts the old value back.
class ScopedVariable {
 public:
  // A null value unsets the variable. The name is kept as a pointer, so it must outlive the
  // object; the string literals used here do.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied because setenv and unsetenv may invalidate what getenv returned. An
    // unset variable leaves old_ empty, which differs from one set to an empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Objects in one scope are destroyed in reverse order, so nested changes of the same variable
  // unwind to the first value.
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, perhaps over a later change.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Whether the locale of the environment can be had and has that codeset; the
// program's own locale is put back.
bool locale_codeset_is(const std::string& codeset) {
  // Copied before the next setlocale call, which may overwrite the string returned here.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  // nl_langinfo describes the locale in force, so it is asked only after the environment's locale
  // has been taken on, and before the old one returns.
  const bool usable = std::setlocale(LC_CTYPE, "") != nullptr && codeset == ::nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, previous.c_str());
  return usable;
}

// Parses a built image and keeps the bytes together with the result. A refused fixture is reported
// as a failure without stopping, and an empty parsed font stands in so that there is still
// something to return.
font::Font font_of(const shx_test::Bytes& image) {
  const font::ParseResult parsed = font::parse_font(image);
  if (!parsed.font) ADD_FAILURE() << "fixture refused: " << parsed.refusal;
  return {image, parsed.font.value_or(font::ParsedFont{})};
}

// These two fonts live at namespace scope because the case tables hold their addresses in
// render::Fonts.
const font::Font a_unifont =
    font_of(shx_test::build_unifont(definition("u", {21, 7, 2, 0, 0, 0}), {{0x41, definition("", {0x40, 0})}}));
const font::Font a_shapes_font =
    font_of(shx_test::build_font({{0, definition("s", {21, 7, 0, 0})}, {0x41, definition("", {0x40, 0})}}));

// The one shape, 0x41, is the same in each of these bigfonts, so differences in the chosen code
// page come from the lead-byte ranges alone.
font::Font bigfont_with(const std::vector<shx_test::LeadRange>& ranges) {
  return font_of(shx_test::build_bigfont(ranges, definition("b", {21, 0, 2, 0}), {{0x41, definition("", {0x40, 0})}}, 3));
}

// Shortens the expected lists: each pair is a code and whether it comes from the bigfont.
std::vector<TextCode> codes(std::initializer_list<std::pair<std::uint32_t, bool>> list) {
  std::vector<TextCode> text;
  for (const auto& [code, from_bigfont] : list) text.push_back({code, from_bigfont});
  return text;
}

// Text for failure messages: the code 0x8ABF from a bigfont becomes "big:8ABF ". The longest item
// is 4 + 8 + 1 characters and the NUL, 14 in all, so it fits the buffer.
std::string describe(const std::vector<TextCode>& text) {
  std::string out;
  char item[24];
  for (const TextCode& code : text) {
    std::snprintf(item, sizeof item, "%s%X ", code.from_bigfont ? "big:" : "", static_cast<unsigned>(code.code));
    out += item;
  }
  return out.empty() ? "(none)" : out;
}

// The sizes are compared first, since the loop uses the index of a for both lists.
bool same(const std::vector<TextCode>& a, const std::vector<TextCode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || a[i].from_bigfont != b[i].from_bigfont) return false;
  }
  return true;
}

// The same character gives different codes by font and setting: 中 is 0xD6D0 in GB2312, 0xC3E6 in
// EUC-JP and 0x9286 in Shift_JIS. So a code page wrongly chosen shows in the number.
TEST(TextCodes, TypedTextReachesTheCodesOfEachKind) {
  const font::Font sjis = bigfont_with({{0x81, 0x9F}, {0xE0, 0xEA}});
  const font::Font gb = bigfont_with({{0xA1, 0xFE}});
  // 0x7E is '~'. As the only lead byte it marks a private scheme, in which the typed bytes are not
  // converted to a code page.
  const font::Font escape = bigfont_with({{0x7E, 0x7E}});
  struct Case {
    const char* name;
    // One font, or a pair with the bigfont second; the first font of a pair then supplies the
    // single-byte characters.
    render::Fonts fonts;
    const char* locale;
    // Null removes the variable, so that a value set outside the test cannot change the result.
    const char* codepage;  // SHXTEXT_CODEPAGE
    // A std::string because the NUL case needs its length given; a plain literal would end at the
    // NUL.
    std::string typed;
    std::vector<TextCode> expected;
  };
  // In "a~bc~" the first '~' takes the b with it and gives 0x7E62, while the last has no byte
  // after it and stays the single code 0x7E. The half-width ｱ is the byte 0xB1 with the Shift_JIS
  // bigfont alone, but 0xFF71 when a unifont draws the single bytes.
  const Case cases[] = {
      {"unifont, UTF-8: code points, beyond 16 bits too", {&a_unifont}, "C.UTF-8", nullptr, "Aä漢😀",
       codes({{0x41, false}, {0xE4, false}, {0x6F22, false}, {0x1F600, false}})},
      {"unifont, UTF-8: a byte outside UTF-8 stands for itself", {&a_unifont}, "C.UTF-8", nullptr, "A\xFF",
       codes({{0x41, false}, {0xFF, false}})},
      {"unifont, C locale: each byte a code point", {&a_unifont}, "C", nullptr, "\xC3\xA4",
       codes({{0xC3, false}, {0xA4, false}})},
      {"shapes font, UTF-8: code page 850", {&a_shapes_font}, "C.UTF-8", nullptr, "Aü",
       codes({{0x41, false}, {0x81, false}})},
      {"shapes font, C locale: the bytes", {&a_shapes_font}, "C", nullptr, "A\xFC", codes({{0x41, false}, {0xFC, false}})},
      {"the text ends at its first NUL", {&a_unifont}, "C.UTF-8", nullptr, std::string("A\0B", 3),
       codes({{0x41, false}})},
      {"Shift_JIS bigfont alone: double-byte, single-byte, '?' for ä", {&sjis}, "C.UTF-8", nullptr, "A漢ｱä",
       codes({{0x41, false}, {0x8ABF, true}, {0xB1, false}, {'?', false}})},
      {"GB2312 bigfont alone", {&gb}, "C.UTF-8", nullptr, "中", codes({{0xD6D0, true}})},
      {"SHXTEXT_CODEPAGE chooses the code page", {&gb}, "C.UTF-8", "EUC-JP", "中", codes({{0xC3E6, true}})},
      {"a code page iconv does not know: the font's own", {&gb}, "C.UTF-8", "NO-SUCH-CODEPAGE", "中",
       codes({{0xD6D0, true}})},
      {"private escape byte: the bytes as typed", {&escape}, "C.UTF-8", nullptr, "a~bc~",
       codes({{0x61, false}, {0x7E62, true}, {0x63, false}, {0x7E, false}})},
      {"pair with a shapes font: single bytes from it", {&a_shapes_font, &sjis}, "C.UTF-8", nullptr, "A中",
       codes({{0x41, false}, {0x9286, true}})},
      {"pair with a shapes font, private scheme: the rest by the shapes rule", {&a_shapes_font, &escape}, "C.UTF-8",
       nullptr, "ü~b", codes({{0x81, false}, {0x7E62, true}})},
      {"pair with a unifont: single bytes as the code page's characters", {&a_unifont, &sjis}, "C.UTF-8", nullptr,
       "Aｱ中", codes({{0x41, false}, {0xFF71, false}, {0x9286, true}})},
  };
  for (const Case& c : cases) {
    // Both variables are set before text_codes runs and put back at the end of each pass, so no
    // case inherits the settings of the one before.
    const ScopedVariable locale("LC_ALL", c.locale);
    const ScopedVariable codepage("SHXTEXT_CODEPAGE", c.codepage);
    const std::vector<TextCode> got = render::text_codes(c.fonts, c.typed);
    EXPECT_TRUE(same(got, c.expected)) << c.name << ": got " << describe(got) << ", expected " << describe(c.expected);
  }
}

// A locale whose character set is neither UTF-8 nor ASCII: the typed bytes
// are decoded through iconv. The locale is compiled for the test (localedef)
// into a folder of its own, found through LOCPATH.
// The drawings' rule: Unicode text to codes with no locale, each code
// knowing the character it stands for.
TEST(TextCodes, UnicodeTextReachesTheCodesOfEachKindWithoutTheLocale) {
  const ScopedVariable locale("LC_ALL", "C");  // nothing here may depend on it
  // A decoy: if the variable were read, 中 in the GB2312 case would come out as 0xC3E6 instead of
  // 0xD6D0.
  const ScopedVariable chosen("SHXTEXT_CODEPAGE", "EUC-JP");
  const font::Font sjis = bigfont_with({{0x81, 0x9F}, {0xE0, 0xEA}});
  const font::Font escape = bigfont_with({{0x7E, 0x7E}});
  const font::Font gb = bigfont_with({{0xA1, 0xFE}});
  struct Case {
    const char* name;
    render::Fonts fonts;
    const char* codepage;
    std::u32string text;
    // The number is the index of the character in text, not of the code in the list. The two drift
    // apart when a character has no code or two characters share one.
    std::vector<std::pair<std::size_t, TextCode>> expected;  // (character, code)
  };
  // In the code page 850 case 日 gets no code, so B keeps index 3 though it is the third code. With
  // the escape byte, '~' and b make one code at index 1 and c follows at 3. A character the code
  // page lacks is left out here, as ä is with the Shift_JIS bigfont, where typed text gives '?'.
  const Case cases[] = {
      {"unifont: code points", {&a_unifont}, "", U"A\u00E4\U0001F600", {{0, {0x41}}, {1, {0xE4}}, {2, {0x1F600}}}},
      {"shapes font: code page 850, none for what it lacks", {&a_shapes_font}, "", U"A\u00FC\u65E5B",
       {{0, {0x41}}, {1, {0x81}}, {3, {0x42}}}},
      {"shapes font in another code page", {&a_shapes_font}, "CP1252", U"\u00FC\u20AC", {{0, {0xFC}}, {1, {0x80}}}},
      {"Shift_JIS bigfont alone", {&sjis}, "", U"A\u6F22\uFF71\u00E4", {{0, {0x41}}, {1, {0x8ABF, true}}, {2, {0xB1}}}},
      {"pair with a unifont: single bytes as their code points", {&a_unifont, &sjis}, "", U"\uFF71\u4E2D",
       {{0, {0xFF71}}, {1, {0x9286, true}}}},
      {"GB2312 bigfont, its own code page despite SHXTEXT_CODEPAGE", {&gb}, "", U"\u4E2D", {{0, {0xD6D0, true}}}},
      {"the code page given", {&gb}, "EUC-JP", U"\u4E2D", {{0, {0xC3E6, true}}}},
      {"private escape byte: a lead byte and the next character", {&a_unifont, &escape}, "", U"a~bc\u00E4~",
       {{0, {0x61}}, {1, {0x7E62, true}}, {3, {0x63}}, {4, {0xE4}}, {5, {0x7E}}}},
  };
  for (const Case& c : cases) {
    const std::vector<render::CharacterCode> got = render::unicode_text_codes(c.fonts, c.text, c.codepage);
    // ASSERT, because the loop below reads expected at every index of got.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].character, c.expected[i].first) << c.name << ", code " << i;
      EXPECT_EQ(got[i].code.code, c.expected[i].second.code) << c.name << ", code " << i;
      EXPECT_EQ(got[i].code.from_bigfont, c.expected[i].second.from_bigfont) << c.name << ", code " << i;
    }
  }
}

// The two typed bytes 0xB4 0xC1 have to be understood as one character before they can become
// 0x6F22 for the unifont or 0x8ABF for the Shift_JIS bigfont. Machines that cannot make or load
// the locale skip the test.
TEST(TextCodes, TextTypedInAnotherLocalesCharacterSetIsDecoded) {
  const test_support::TemporaryDirectory folder;
  const std::string locale = (folder.path() / "ja_JP.EUC-JP").string();
  const std::string make = "localedef -i ja_JP -f EUC-JP " + locale + " >/dev/null 2>&1";
  // The empty path is tested first, so that localedef is not run with a target outside the
  // temporary folder.
  if (folder.path().empty() || std::system(make.c_str()) != 0) GTEST_SKIP() << "localedef cannot make ja_JP.EUC-JP";
  // Declared after folder, so LOCPATH is put back before the folder object is destroyed.
  const ScopedVariable path("LOCPATH", folder.path().c_str());
  const ScopedVariable all("LC_ALL", "ja_JP.EUC-JP");
  // Must follow both variables: the check loads the locale that LC_ALL names, from the folder that
  // LOCPATH names.
  if (!locale_codeset_is("EUC-JP")) GTEST_SKIP() << "this C library cannot use the locale localedef made";
  const font::Font sjis = bigfont_with({{0x81, 0x9F}, {0xE0, 0xEA}});
  // The literal is split because a hex escape takes as many hex digits as follow; "\xC1A" would be
  // read as one escape.
  const std::string typed = "\xB4\xC1" "A";  // 漢 and A in EUC-JP
  EXPECT_TRUE(same(render::text_codes({&a_unifont}, typed), codes({{0x6F22, false}, {0x41, false}})));
  EXPECT_TRUE(same(render::text_codes({&sjis}, typed), codes({{0x8ABF, true}, {0x41, false}})));
  EXPECT_TRUE(same(render::text_codes({&a_shapes_font}, typed), codes({{0xB4, false}, {0xC1, false}, {0x41, false}})))
      << "a shapes font gets the bytes as typed";
}

TEST(TextCodes, TheCodePageIsChosenFromTheLeadByteRanges) {
  // An empty codepage stands for a private scheme, which has no code page.
  struct Case {
    std::vector<shx_test::LeadRange> ranges;
    const char* codepage;
  };
  // Small differences in the ranges decide: 0xA1 to 0xFE gives GB2312, while 0xA1 to 0xC8 gives
  // EUC-KR. In the entries that expect an empty name each range is a single byte, and the last of
  // them shows that such bytes need not be ASCII.
  const Case cases[] = {
      {{{0x81, 0x9F}, {0xE0, 0xEA}}, "SHIFT_JIS"},
      {{{0x81, 0x9F}, {0xE0, 0xEA}, {0xFD, 0xFE}}, "SHIFT_JIS"},
      {{{0x81, 0xA0}, {0xE0, 0xFF}}, "CP932"},
      {{{0x80, 0x9E}}, "SHIFT_JIS"},
      {{{0xA1, 0xFE}}, "GB2312"},
      {{{0xA1, 0xC8}}, "EUC-KR"},
      {{{0x80, 0xFF}}, "BIG5"},  // no trail byte from 0x80 to 0xA0 among the fixture's codes
      {{{0x7E, 0x7E}}, ""},
      {{{0x5C, 0x5C}, {0x60, 0x60}, {0x7C, 0x7C}, {0x7E, 0x7E}}, ""},
      {{{0xCA, 0xCA}, {0xDC, 0xDC}, {0xE6, 0xE6}, {0xF0, 0xF0}}, ""},
  };
  for (const Case& c : cases) {
    const font::Font big = bigfont_with(c.ranges);
    // For the failure message only; the bounds appear in decimal, 0x81 to 0x9F as "129-159".
    std::string ranges;
    for (const auto& range : c.ranges) ranges += std::to_string(range.first) + "-" + std::to_string(range.last) + " ";
    EXPECT_EQ(render::bigfont_codepage(big.index), c.codepage) << ranges;
  }
  // Trail bytes 0x80..0xA0 under lead bytes from 0x81 show GBK.
  const font::Font gbk = font_of(shx_test::build_bigfont({{0x81, 0xFE}}, definition("b", {21, 0, 2, 0}),
                                                         {{0x8180, definition("", {0x40, 0})}}, 3));
  EXPECT_EQ(render::bigfont_codepage(gbk.index), "GBK");
}

// A font laid out in Big5 (一, 乙 ... under 0xA4, and codes under 0xB0 that GBK
// also has) with one stray code, 0x928D, that only GBK has: the whole font
// decides, Big5.
TEST(TextCodes, ABig5FontWithOneStrayGbkCodeIsReadAsBig5) {
  // 16 codes under 0xA4, the stray one and 16 under 0xB0 make 33. BIG5 decodes the two runs, 32;
  // GBK decodes the second run and the stray, 17. These are the counts in the expected reason.
  std::vector<shx_test::Shape> shapes;
  for (std::uint32_t code = 0xA440; code < 0xA450; ++code) shapes.push_back({code, definition("", {0x40, 0})});
  shapes.push_back({0x928D, definition("", {0x40, 0})});
  for (std::uint32_t code = 0xB040; code < 0xB050; ++code) shapes.push_back({code, definition("", {0x40, 0})});
  const font::Font big5 =
      font_of(shx_test::build_bigfont({{0x81, 0xFE}}, definition("b", {21, 0, 2, 0}), shapes, 40));
  const render::CodepageChoice choice = render::bigfont_codepage_choice(big5.index);
  EXPECT_EQ(choice.name, "BIG5");
  EXPECT_EQ(choice.reason, "of its 33 double-byte codes BIG5 decodes 32, GBK 17");

  const render::Fonts fonts{&big5};
  // An empty setting leaves the choice to the font. The last argument names where the setting came
  // from and appears in the reason.
  EXPECT_EQ(render::choose_codepage(fonts, "", "SHXTEXT_CODEPAGE").name, "BIG5");
  const render::CodepageChoice set = render::choose_codepage(fonts, "GBK", "--codepage");
  EXPECT_EQ(set.name, "GBK");
  EXPECT_EQ(set.reason, "set by --codepage");
  // An unknown name falls back to the font's own choice and is flagged, so a caller can tell it
  // from no setting at all.
  const render::CodepageChoice refused = render::choose_codepage(fonts, "NO-SUCH-PAGE", "--codepage");
  EXPECT_EQ(refused.name, "BIG5");
  EXPECT_TRUE(refused.setting_refused);

  // 一 typed is drawn from its Big5 code, and the environment still overrides.
  const ScopedVariable locale("LC_ALL", "C.UTF-8");
  // The skip comes this late because the checks above do not need the locale and should run in any
  // case.
  if (!locale_codeset_is("UTF-8")) GTEST_SKIP() << "the typed text needs a UTF-8 locale";
  EXPECT_TRUE(same(render::text_codes(fonts, "一"), codes({{0xA440, true}})));
  // From here on the stray code can be reached: read as GBK, 拲 is 0x928D.
  const ScopedVariable gbk("SHXTEXT_CODEPAGE", "GBK");
  EXPECT_TRUE(same(render::text_codes(fonts, "拲"), codes({{0x928D, true}})));
}

// Only the exact word "format" selects the other reading. Unset, empty and differently cased
// values all give the old one.
TEST(TextCodes, SHXTEXT_READINGChoosesTheReadingOfShapesFonts) {
  const std::pair<const char*, render::Reading> cases[] = {
      {nullptr, render::Reading::old}, {"", render::Reading::old}, {"old", render::Reading::old},
      {"format", render::Reading::format}, {"FORMAT", render::Reading::old},
  };
  for (const auto& [value, reading] : cases) {
    const ScopedVariable variable("SHXTEXT_READING", value);
    // A null pointer must not be streamed, hence the word for the unset case.
    EXPECT_EQ(render::shapes_reading_from_environment(), reading) << (value ? value : "unset");
  }
}

}  // namespace
