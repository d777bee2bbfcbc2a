// 128-bit unsigned integer steps for the software extended arithmetic: a
// 64 x 64 -> 128 bit multiply and a 128 / 64 bit divide. Two implementations
// with one interface: `Native` on the compiler's unsigned __int128, and
// `Portable`, written with 32-bit halves, for compilers without it. `Selected`
// is the one the build uses; tests check `Portable` against `Native` where
// both exist.
#pragma once

#include <cstdint>

namespace platform::wide {

struct Uint128 {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

struct QuotientRemainder {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
};

struct Portable {
  static Uint128 multiply(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t half = 0xFFFFFFFFu;
    const std::uint64_t a_low = a & half;
    const std::uint64_t a_high = a >> 32;
    const std::uint64_t b_low = b & half;
    const std::uint64_t b_high = b >> 32;
    const std::uint64_t low_low = a_low * b_low;
    const std::uint64_t low_high = a_low * b_high;
    const std::uint64_t high_low = a_high * b_low;
    const std::uint64_t high_high = a_high * b_high;
    // The middle column: at most 3 * (2^32 - 1), so it cannot overflow.
    const std::uint64_t middle = (low_low >> 32) + (low_high & half) + (high_low & half);
    return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & half)};
  }

  // (n.high * 2^64 + n.low) / divisor for a divisor with its top bit set and
  // n.high < divisor, so that the quotient fits in 64 bits. Long division in
  // two 32-bit digits, each estimated from the divisor's top half and
  // corrected at most twice.
  static QuotientRemainder divide(Uint128 n, std::uint64_t divisor) {
    constexpr std::uint64_t digit_base = std::uint64_t{1} << 32;
    constexpr std::uint64_t half = digit_base - 1;
    const std::uint64_t divisor_high = divisor >> 32;
    const std::uint64_t divisor_low = divisor & half;
    const std::uint64_t n_digit1 = n.low >> 32;
    const std::uint64_t n_digit0 = n.low & half;

    std::uint64_t q1 = n.high / divisor_high;
    std::uint64_t rest = n.high - q1 * divisor_high;
    while (q1 >= digit_base || q1 * divisor_low > ((rest << 32) | n_digit1)) {
      --q1;
      rest += divisor_high;
      if (rest >= digit_base) break;
    }
    const std::uint64_t partial = ((n.high << 32) | n_digit1) - q1 * divisor;  // wraps on purpose: the true value is < divisor

    std::uint64_t q0 = partial / divisor_high;
    rest = partial - q0 * divisor_high;
    while (q0 >= digit_base || q0 * divisor_low > ((rest << 32) | n_digit0)) {
      --q0;
      rest += divisor_high;
      if (rest >= digit_base) break;
    }
    const std::uint64_t remainder = ((partial << 32) | n_digit0) - q0 * divisor;  // wraps on purpose, as above
    return {(q1 << 32) | q0, remainder};
  }
};

#if defined(__SIZEOF_INT128__)
struct Native {
  __extension__ using U128 = unsigned __int128;

  static Uint128 multiply(std::uint64_t a, std::uint64_t b) {
    const U128 product = static_cast<U128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
  }

  // As Portable::divide: a divisor with its top bit set and n.high < divisor.
  static QuotientRemainder divide(Uint128 n, std::uint64_t divisor) {
    const U128 dividend = (static_cast<U128>(n.high) << 64) | n.low;
    const auto quotient = static_cast<std::uint64_t>(dividend / divisor);
    // The remainder from the quotient rather than a second 128-bit division
    // (a library call on most processors); it is below the divisor, so the
    // low 64 bits of n - q * d are all of it.
    return {quotient, n.low - quotient * divisor};
  }
};
using Selected = Native;
#else
using Selected = Portable;
#endif

}  // namespace platform::wide
