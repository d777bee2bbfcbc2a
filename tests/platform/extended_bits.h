// The 80 bits of an extended value, for building operands and for failure
// messages: long double (where it is the x87 format) and SoftExtended alike.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/soft_extended.h"

namespace extended_test {

struct Bits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  bool operator==(const Bits&) const = default;
};

inline Bits bits_of(platform::SoftExtended value) { return {value.sign_exponent(), value.significand()}; }
inline platform::SoftExtended soft_from(Bits bits) {
  return platform::SoftExtended::from_bits(bits.sign_exponent, bits.significand);
}

inline constexpr bool long_double_is_x87 = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

// Meaningful only where long_double_is_x87 (little-endian x86: significand, then sign and exponent).
inline Bits bits_of(long double value) {
  Bits bits;
  std::memcpy(&bits.significand, &value, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const unsigned char*>(&value) + 8, sizeof bits.sign_exponent);
  return bits;
}
inline long double hardware_from(Bits bits) {
  long double value = 0;
  std::memcpy(&value, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &bits.sign_exponent, sizeof bits.sign_exponent);
  return value;
}

inline std::string hex(Bits bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x:%016llx", bits.sign_exponent, static_cast<unsigned long long>(bits.significand));
  return text;
}
template <typename Number>
std::string hex_bits(Number value) {
  return hex(bits_of(value));
}

// A case count from the environment variable `name` when it is set, else the
// build's default: emulated runs ask for fewer.
inline long case_count(const char* name, long build_default) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return build_default;
  return std::strtol(value, nullptr, 10);
}

}  // namespace extended_test
