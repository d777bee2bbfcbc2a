/*
 * Checks the conversions between UTF-8 and older code pages, and the decision whether the console
 * takes UTF-8, against tables of literal bytes. Most tests loop over a local table of cases and
 * print a row's own text when it fails, so one bad row does not hide the others. Results in code
 * page 850 are mostly compared as hex text, which keeps unprintable bytes readable in a failure
 * message. The locale tests change environment variables, which belong to the whole process, so
 * their fixture clears these first and restores them afterwards.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"

namespace {

using namespace std::string_literals;

// Writes each byte as two digits and a blank: the bytes 81 E1 become "81 E1 ". The cast matters
// where char is signed, since 0x81 would otherwise widen to a negative int and print as FFFFFF81,
// too long for the buffer of two digits, blank and terminator.
std::string hex(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02X ", static_cast<unsigned char>(c));
    text += pair;
  }
  return text;
}

TEST(ToCp850Test, CharactersTheCodePageHasBecomeItsBytes) {
  struct Case {
    std::string utf8;
    std::string cp850;
    const char* what;
  };
  // Some literals are split before a letter such as e because a hex escape takes in every hex
  // digit that follows: "\x9Fe" would be read as one escape, not as a byte and a letter.
  const Case cases[] = {
      {"\xC3\xA4", "\x84", "a umlaut"},
      {"\xC3\xB6", "\x94", "o umlaut"},
      {"\xC3\xBC", "\x81", "u umlaut"},
      {"\xC3\x84", "\x8E", "A umlaut"},
      {"\xC3\x96", "\x99", "O umlaut"},
      {"\xC3\x9C", "\x9A", "U umlaut"},
      {"\xC3\x9F", "\xE1", "sharp s"},
      {"\xC3\xA9", "\x82", "e acute"},
      {"\xC3\xB1", "\xA4", "n tilde"},
      {"\xC2\xB0", "\xF8", "degree sign"},
      {"\xC2\xB1", "\xF1", "plus-minus sign"},
      {"\xE2\x94\x80", "\xC4", "box drawing, a code page 850 character that Latin-1 lacks"},
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\x81\xE1" "e", "a word: ASCII around two converted letters"},
      {"M\xC3\xBCller 90\xC2\xB0", "M\x81ller 90\xF8", "letters, digits and a blank unchanged"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(platform::to_cp850(c.utf8)), hex(c.cp850)) << c.what;
  }
}

// Replacement counts characters, not bytes: the three bytes of the euro sign and the four of the
// last plane's example each give a single question mark.
TEST(ToCp850Test, CharactersTheCodePageLacksBecomeQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string cp850;
    const char* what;
  };
  const Case cases[] = {
      {"\xE2\x82\xAC", "?", "euro sign (code page 858 has it, 850 not)"},
      {"5\xE2\x82\xAC!", "5?!", "one question mark for the three bytes"},
      {"\xF0\x9F\x98\x80", "?", "a four-byte character"},
      {"\xC2\x80", "?", "a C1 control"},
      {"\xC5\x93\xC3\xA4", "?\x84", "oe ligature, then a letter the code page has"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(platform::to_cp850(c.utf8)), hex(c.cp850)) << c.what;
  }
}

TEST(ToCp850Test, BytesThatAreNotUtf8PassUnchanged) {
  struct Case {
    std::string input;
    std::string output;
    const char* what;
  };
  // Only well-formed sequences are converted, and a broken one costs no more than its own bytes.
  // In the last row the first C3 has no continuation byte after it and passes through, then C3 BC
  // is read afresh and becomes 81. The overlong and surrogate rows have the right bit patterns for
  // lead and continuation bytes, so checking those patterns alone would not reject them.
  const Case cases[] = {
      {"M\x81ller", "M\x81ller", "code page 850 text piped in"},
      {"\xFC" "ber \xC3\xBC", "\xFC" "ber \x81", "a Latin-1 byte beside a UTF-8 letter"},
      {"\xC3", "\xC3", "a lead byte at the end"},
      {"\xC3" "A", "\xC3" "A", "a lead byte before ASCII"},
      {"\xBC", "\xBC", "a stray continuation byte"},
      {"\xE2\x82", "\xE2\x82", "a three-byte sequence cut short"},
      {"\xE2\x82" "A", "\xE2\x82" "A", "a three-byte sequence broken by ASCII"},
      {"\xC0\x80", "\xC0\x80", "overlong NUL"},
      {"\xC1\xBF", "\xC1\xBF", "overlong two-byte form"},
      {"\xE0\x80\xAF", "\xE0\x80\xAF", "overlong three-byte form"},
      {"\xF0\x80\x80\xAF", "\xF0\x80\x80\xAF", "overlong four-byte form"},
      {"\xED\xA0\x80", "\xED\xA0\x80", "a UTF-16 surrogate"},
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "beyond U+10FFFF"},
      {"\xF5\x80\x80\x80", "\xF5\x80\x80\x80", "lead byte 0xF5"},
      {"\xFF\xFE", "\xFF\xFE", "bytes that never appear in UTF-8"},
      {"\xC3\xC3\xBC", "\xC3\x81", "a broken sequence, then a whole one"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(platform::to_cp850(c.input)), hex(c.output)) << c.what;
  }
}

// The count of replacements is one per byte, not one per broken sequence: ED A0 80 gives three. In
// E6 BC Z the two bytes give two, and Z survives because it is not taken as part of the sequence.
TEST(Utf8CodePoints, EachByteOutsideWellFormedUtf8BecomesTheReplacementCharacter) {
  struct Case {
    std::string utf8;
    std::u32string points;
    const char* what;
  };
  const Case cases[] = {
      {"A\xC3\xA4\xE6\xBC\xA2\xF0\x9F\x98\x80", U"A\u00E4\u6F22\U0001F600", "one to four bytes"},
      {"A\xFF" "B", U"A\uFFFD" "B", "a byte never in UTF-8"},
      {"\xC3", U"\uFFFD", "a sequence cut short at the end"},
      {"\xE6\xBCZ", U"\uFFFD\uFFFDZ", "a sequence cut short before ASCII"},
      {"\xC0\xAF", U"\uFFFD\uFFFD", "an overlong form"},
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", "a UTF-16 surrogate"},
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", "beyond U+10FFFF"},
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3), "NUL is a character"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::utf8_code_points_replacing(c.utf8), c.points) << c.what;
}

// The result has one entry for each input character, in order. A character the code page lacks
// gets an empty string and does not fail the call, whereas an unknown code page gives no result at
// all.
TEST(CodepageBytes, EachCharacterGetsItsOwnBytesOrNone) {
  const std::optional<std::vector<std::string>> bytes =
      platform::codepage_bytes_of_each(U"A\u4E2D\u00E4\uFF71", "SHIFT_JIS");
  // Must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, (std::vector<std::string>{"A", "\x92\x86", "", "\xB1"}));
  EXPECT_FALSE(platform::codepage_bytes_of_each(U"A", "NO-SUCH-CODEPAGE").has_value());
}

TEST(ToCp850Test, AsciiAndNulStayAsTheyAre) {
  std::string ascii;
  // The counter is an int so that it can reach 128 and end the loop, which a signed char could
  // not.
  for (int byte = 0; byte < 128; ++byte) ascii.push_back(static_cast<char>(byte));
  EXPECT_EQ(hex(platform::to_cp850(ascii)), hex(ascii));
  // The s suffix keeps the literal's full length. Built from a plain pointer, the string would end
  // at the NUL and the test would check only the A.
  EXPECT_EQ(hex(platform::to_cp850("A\0\xC3\xBC"s)), hex("A\0\x81"s)) << "a NUL does not end the conversion";
  EXPECT_EQ(platform::to_cp850(""), "");
}

// Sets the locale variables for one check and puts the old ones back.
class LocaleEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : variables) {
      const char* value = std::getenv(name);
      // The value is copied at once, since the pointer from getenv may not survive the unsetenv
      // that follows. An empty optional marks a variable that was not set, as distinct from one
      // set to an empty string.
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  // Runs after a failed assertion in the test body too, so later tests see the environment as it
  // was.
  void TearDown() override {
    for (std::size_t i = 0; i < std::size(variables); ++i) {
      if (saved_[i]) {
        ::setenv(variables[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(variables[i]);
      }
    }
  }
  // Listed from the strongest to the weakest in deciding the character type. The position here is
  // also the index into saved_.
  static constexpr const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

// The rows with xx_XX expect an answer for locales that are not installed, so the result has to
// follow from the name when the system cannot load the locale.
TEST_F(LocaleEnvironmentTest, UnicodeLocalesAreRecognisedAndOthersAreNot) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
    const char* what;
  };
  const Case cases[] = {
      {"C.UTF-8", nullptr, nullptr, true, "the UTF-8 locale every glibc has"},
      {nullptr, nullptr, "C.UTF-8", true, "from LANG"},
      {nullptr, "C.UTF-8", "C", true, "LC_CTYPE decides over LANG"},
      {"C", "C.UTF-8", "C.UTF-8", false, "LC_ALL decides over the others"},
      {"C", nullptr, nullptr, false, "the C locale"},
      {"POSIX", nullptr, nullptr, false, "the POSIX locale"},
      {nullptr, nullptr, nullptr, false, "no locale set"},
      {"xx_XX.UTF-8", nullptr, nullptr, true, "a UTF-8 locale that is not installed"},
      {"xx_XX.utf8@euro", nullptr, nullptr, true, "the codeset written another way, with a modifier"},
      {"xx_XX.ISO-8859-1", nullptr, nullptr, false, "a Latin-1 locale that is not installed"},
      {"xx_XX", nullptr, nullptr, false, "a locale name without a codeset"},
  };
  for (const Case& c : cases) {
    const std::pair<const char*, const char*> settings[] = {
        {"LC_ALL", c.lc_all}, {"LC_CTYPE", c.lc_ctype}, {"LANG", c.lang}};
    // Every row sets or clears all three variables, so nothing carries over from the row before.
    for (const auto& [name, value] : settings) {
      if (value) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    }
    EXPECT_EQ(platform::console_is_utf8(), c.utf8) << c.what;
  }
}

TEST_F(LocaleEnvironmentTest, TheProgramsOwnLocaleStaysC) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_TRUE(platform::console_is_utf8());
  // With a null name setlocale only reports the current locale and changes nothing. A C++ program
  // starts in "C", so another answer would mean that the call above had switched it.
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C") << "asking must not leave the user's locale in force";
}

// A description's bytes decoded: every character of the code page, a byte
// that starts none as U+FFFD, and the rest goes on.
TEST(CodepageTextTest, DecodesEachCharacterAndMarksWhatStartsNone) {
  struct Case {
    std::string bytes;
    std::string codepage;
    std::string utf8;
  };
  // In Big5 the second byte of a pair can be an ASCII value: 40 alone is an at sign, but A4 40 is
  // one character. The third row shows that decoding resumes directly after the bad byte, as FF
  // gives one mark and A4 40 is still read as a pair.
  const Case cases[] = {
      {"\xA4\x40\xA4\x41 big5", "BIG5", "一乙 big5"},
      {"\xC4\xE3\xBA\xC3", "GBK", "你好"},
      {"a\xFF\xA4\x40" "b", "BIG5", "a\xEF\xBF\xBD一b"},        // 0xFF starts no Big5 character
      {"\xA4", "BIG5", "\xEF\xBF\xBD"},                         // a lead byte cut off at the end
      {"Stra\xE1" "e", "CP850", "Straße"},
      {"caf\xE9", "NO-SUCH-PAGE", "caf\xEF\xBF\xBD"},           // unknown: ASCII kept
  };
  for (const Case& c : cases) EXPECT_EQ(platform::codepage_text_as_utf8(c.bytes, c.codepage), c.utf8) << c.utf8;
}

TEST(CodepageTextTest, UnicodeHelpersAgreeWithEachOther) {
  EXPECT_TRUE(platform::is_utf8("caf\xC3\xA9 \xE4\xB8\x80"));
  EXPECT_FALSE(platform::is_utf8("caf\xE9"));
  EXPECT_FALSE(platform::is_utf8("\xC0\x80"));  // overlong
  // Unlike utf8_code_points_replacing, this function keeps a byte outside UTF-8 as its own value,
  // here 0xFF, not U+FFFD.
  EXPECT_EQ(platform::utf8_code_points("a\xE4\xB8\x80\xFF"), (std::u32string{U'a', 0x4E00, 0xFF}));
  // One character for each encoded length from one to four bytes, taken to UTF-8 and back.
  for (const char32_t point : {U'A', char32_t{0xE9}, char32_t{0x4E00}, char32_t{0x1F600}}) {
    EXPECT_EQ(platform::utf8_code_points(platform::utf8_of(point)), std::u32string(1, point));
  }
}

}  // namespace
