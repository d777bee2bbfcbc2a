#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_mode.h"

namespace {

using namespace std::string_literals;

// Every line a reader delivers from `input`, read `reads` times, as the
// program's four readers (name, text, angle, and one more to show what a
// later read finds) would see them.
std::vector<std::string> read_lines(const std::string& input, int reads,
                                    std::size_t longest_line = platform::longest_line_bytes) {
  std::size_t position = 0;
  platform::TextModeReader reader(
      [&]() -> int {
        if (position == input.size()) return -1;
        return static_cast<unsigned char>(input[position++]);
      },
      longest_line);
  std::vector<std::string> lines;
  for (int i = 0; i < reads; ++i) lines.push_back(reader.read_line());
  return lines;
}

std::string describe(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += '[';
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 32 && byte < 127) {
        text += c;
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        text += escaped;
      }
    }
    text += ']';
  }
  return text;
}

TEST(TextModeReaderTest, LinesFollowTheOldRuntimesTextModeRules) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;  // the first four reads
    const char* rule;
  };
  const Case cases[] = {
      {"font\nHallo\n90\n", {"font", "Hallo", "90", ""}, "line feed ends a line and is not kept"},
      {"font\r\nHallo\r\n90\r\n", {"font", "Hallo", "90", ""}, "CRLF reads as LF"},
      {"a\rb\r\r\nc\n", {"ab", "c", "", ""}, "every carriage return is dropped, not only before LF"},
      {"\r\n\n", {"", "", "", ""}, "lines of nothing but a CR are empty"},
      {"", {"", "", "", ""}, "end of input before a line has begun: an empty line"},
      {"font\nHallo", {"font", "Hallo", "", ""}, "end of input ends the last line"},
      {"font\nHallo\r", {"font", "Hallo", "", ""}, "a CR before the end of input is dropped too"},
      {"\x1a" "font\nHallo\n", {"", "", "", ""}, "control-z first: nothing is read at all"},
      {"fo\x1a" "nt\nHallo\n", {"fo", "", "", ""}, "control-z inside a line ends it and the input"},
      {"font\x1a\nHallo\n", {"font", "", "", ""}, "control-z before the line feed"},
      {"font\n\x1aHallo\n", {"font", "", "", ""}, "control-z at the start of the second line"},
      {"font\nHallo\n\x1a", {"font", "Hallo", "", ""}, "control-z after the last line changes nothing"},
      {"font\r\x1a\n", {"font", "", "", ""}, "control-z between CR and LF"},
      {"A\0B\nC\n"s, {"A\0B"s, "C", "", ""}, "NUL bytes are kept in the line"},
      {"\0\n"s, {"\0"s, "", "", ""}, "a line of one NUL is not empty"},
      {"\x80\x81\xE1\xFF\n\xC3\xBC\n", {"\x80\x81\xE1\xFF", "\xC3\xBC", "", ""}, "bytes 128..255 pass as they are"},
      {"\t\v\f\x1b\x7f\n", {"\t\v\f\x1b\x7f", "", "", ""}, "other control characters are kept"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(read_lines(c.input, 4)), describe(c.lines)) << c.rule;
  }
}

TEST(TextModeReaderTest, ControlZInEveryPositionEndsTheInputThere) {
  // The three answers of a run with CRLF line ends, and a control-z put
  // before each of their bytes in turn (and after the last): the reader
  // must deliver exactly the lines of the bytes before it.
  const std::string answers = "font\r\nAB\r\n90\r\n";
  for (std::size_t cut = 0; cut <= answers.size(); ++cut) {
    const std::string input = answers.substr(0, cut) + '\x1a' + answers.substr(cut);
    std::vector<std::string> expected;
    std::string line;
    for (const char c : answers.substr(0, cut)) {
      if (c == '\n') {
        expected.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line.push_back(c);
      }
    }
    expected.push_back(line);  // the line the control-z ends, empty when none had begun
    expected.resize(4);        // every later read finds the end: empty lines
    EXPECT_EQ(describe(read_lines(input, 4)), describe(expected)) << "control-z before byte " << cut;
  }
}

TEST(TextModeReaderTest, ReportsTheEndOnlyOnceItHasBeenMet) {
  struct Case {
    std::string input;
    int reads;
    bool at_end;
    const char* rule;
  };
  const Case cases[] = {
      {"a\nb\n", 2, false, "two full lines: the end not yet seen"},
      {"a\nb\n", 3, true, "the third read meets the end"},
      {"a\nb", 2, true, "the second line ended by the end of input"},
      {"a\x1a" "b\nc\n", 1, true, "control-z counts as the end though bytes follow"},
  };
  for (const Case& c : cases) {
    std::size_t position = 0;
    platform::TextModeReader reader([&]() -> int {
      if (position == c.input.size()) return -1;
      return static_cast<unsigned char>(c.input[position++]);
    });
    for (int i = 0; i < c.reads; ++i) reader.read_line();
    EXPECT_EQ(reader.at_end(), c.at_end) << c.rule;
  }
}

TEST(TextModeReaderTest, ControlZStopsReadingTheSourceForGood) {
  // After control-z the reader must not ask its source again: on a console
  // that would wait for more typing that the program then ignores.
  const std::string input = "ab\x1a" "cd\nef\n";
  std::size_t position = 0;
  int calls = 0;
  platform::TextModeReader reader([&]() -> int {
    ++calls;
    if (position == input.size()) return -1;
    return static_cast<unsigned char>(input[position++]);
  });
  EXPECT_EQ(reader.read_line(), "ab");
  EXPECT_EQ(reader.read_line(), "");
  EXPECT_EQ(reader.read_line(), "");
  EXPECT_EQ(calls, 3);
}

TEST(TextModeReaderTest, MegabyteLinesAreKeptWhole) {
  // Every byte value that is not CR, LF or control-z, in a pattern that shows
  // a lost, doubled or reordered block.
  std::string first;
  for (std::size_t i = 0; first.size() < (1u << 20) + 7; ++i) {
    const auto byte = static_cast<char>(i * 7 % 256);
    if (byte != '\r' && byte != '\n' && byte != '\x1a') first.push_back(byte);
  }
  const std::string second(3u << 20, 'x');
  const std::vector<std::string> lines = read_lines(first + "\r\n" + second + "\n90\n", 3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), first.size());
  EXPECT_TRUE(lines[0] == first) << "the first megabyte line came back changed";
  EXPECT_EQ(lines[1].size(), second.size());
  EXPECT_EQ(lines[2], "90") << "the line after two long ones";
}

TEST(TextModeReaderTest, AnEndlessLineEndsTheInputAtTheLongestLength) {
  // With a longest length of 8 in place of 16 MiB.
  struct Case {
    std::string input;
    std::vector<std::string> lines;
    const char* rule;
  };
  const Case cases[] = {
      {"abcdefgh\nxy\n", {"abcdefgh", "xy", ""}, "a line of exactly the longest length is whole"},
      {"abcdefg\r\r\nxy\n", {"abcdefg", "xy", ""}, "dropped CRs do not count"},
      {"abcdefghi\nxy\n", {"abcdefgh", "", ""}, "one byte more: the input ends after the longest line"},
      {std::string(100, '\0'), {std::string(8, '\0'), "", ""}, "an endless stream of NUL bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(read_lines(c.input, 3, 8)), describe(c.lines)) << c.rule;
  }
}

TEST(TextModeReaderTest, AnEndlessStreamIsReadOnlyUpToTheLongestLine) {
  std::size_t calls = 0;
  platform::TextModeReader reader([&] {
    ++calls;
    return 0;  // NUL bytes without end, as from /dev/zero
  });
  EXPECT_EQ(reader.read_line().size(), platform::longest_line_bytes);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.read_line(), "");
  EXPECT_EQ(calls, platform::longest_line_bytes + 1);
}

}  // namespace
