// The angle the user types, as the old runtime converted it.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

// The typed angle line as whole degrees, the way the old runtime's atoi read it:
// leading blanks, tabs and line-control characters skipped, one optional sign,
// then decimal digits up to the first other character, accumulated modulo 2^32
// and kept as the low 16 bits, signed. No digits give 0.
std::int16_t parse_angle(std::string_view line);

}  // namespace app
