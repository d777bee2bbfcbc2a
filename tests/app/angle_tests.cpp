/*
 * Checks app::parse_angle against a table of typed lines, each with the 16-bit angle it must give
 * and the reason. The rows follow the parse: leading blanks skipped, one optional sign, digits up
 * to the first other character, then the result cut to its low 16 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/angle.h"

namespace {

using namespace std::string_literals;

TEST(ParseAngleTest, ConvertsAsTheOldRuntimesAtoiDid) {
  struct Case {
    // A std::string, so that the rows with the s suffix keep the bytes behind a NUL and the parser
    // is really given them.
    std::string line;
    std::int16_t angle;
    const char* why;
  };
  // Some literals are split after an escape because \x takes in every hex digit that follows, and
  // \0 would join a following 5 into one octal escape.
  const Case cases[] = {
      {"90", 90, "plain number"},
      {"  -45", -45, "two blanks, then a minus"},
      {"+30", 30, "a plus sign"},
      {"45.9", 45, "digits end at the point, no rounding"},
      {"12abc", 12, "digits end at the first letter"},
      {"1e3", 1, "no exponent"},
      {"- 5", 0, "a blank after the sign ends the number"},
      {"+-5", 0, "only one sign"},
      {"--5", 0, "only one sign, twice minus"},
      {"abc", 0, "no digits"},
      {"", 0, "an empty line"},
      {"   ", 0, "blanks only"},
      {"-", 0, "a sign alone"},
      {"-0", 0, "negative zero"},
      {"32767", 32767, "largest angle as typed"},
      {"32768", -32768, "wraps to the smallest"},
      {"65535", -1, "wraps to -1"},
      {"65536", 0, "wraps to 0"},
      {"65626", 90, "65536 + 90"},
      {"-32768", -32768, "smallest as typed"},
      {"-32769", 32767, "below the smallest wraps to the largest"},
      {"-65536", 0, "negative wrap to 0"},
      {"4294967296", 0, "2^32: the 32-bit accumulator wraps too"},
      {"4294967386", 90, "2^32 + 90"},
      {"99999999999999999999", -1, "10^20 - 1 modulo 2^32 is 1661992959, whose low 16 bits are 65535"},
      {"400", 400, "no normalisation to 0..359"},
      {"-90", -90, "negative angles kept"},
      {"007", 7, "leading zeros"},
      {"\t\n\v\f\r 15", 15, "tab, LF, VT, FF, CR and blank are skipped"},
      {"\x1c" "15", 0, "other control characters are not skipped"},
      {"\xA0" "15", 0, "a no-break space is not skipped"},
      {"1\0" "5"s, 1, "the NUL ends the number as it ended the C string"},
      {"\0" "5"s, 0, "a NUL first: an empty string"},
      {"90 degrees", 90, "the rest of the line plays no part"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one failing row does not hide the later ones.
    EXPECT_EQ(app::parse_angle(c.line), c.angle) << '"' << c.line << "\": " << c.why;
  }
}

}  // namespace
