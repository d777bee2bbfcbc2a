/*
 * Reads the line in one left-to-right pass, over space, sign and digits, and cuts the result to 16
 * bits at the very end.
 */
#include "app/angle.h"

namespace app {

namespace {
bool is_skipped_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::int16_t parse_angle(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_skipped_space(line[i])) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;  // wraps modulo 2^32, as the old 32-bit accumulator did
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    value = value * 10u + static_cast<std::uint32_t>(line[i] - '0');
  }
  if (negative) value = 0u - value;
  // "40000" gives 40000 - 65536 = -25536, and "-90" becomes 65446 and then -90.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}

}  // namespace app
