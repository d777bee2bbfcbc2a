// The steps of SoftExtended's arithmetic, written over a 128-bit integer
// policy (platform/wide_uint.h) so that the portable policy can be tested on
// machines that use the native one. Only soft_extended.cpp and its tests
// include this.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "platform/soft_extended.h"
#include "platform/wide_uint.h"

namespace platform::soft_core {

using wide::Uint128;

constexpr int exponent_bias = 16383;
constexpr int max_biased_exponent = 0x7FFF;  // infinities and NaNs
constexpr std::uint16_t sign_bit = 0x8000;
constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;
constexpr std::uint64_t quiet_bit = std::uint64_t{1} << 62;

inline bool is_negative(SoftExtended v) { return (v.sign_exponent() & sign_bit) != 0; }
inline int biased_exponent(SoftExtended v) { return v.sign_exponent() & 0x7FFF; }
inline bool holds_nan(SoftExtended v) {
  return biased_exponent(v) == max_biased_exponent && (v.significand() << 1) != 0;
}
inline bool holds_infinity(SoftExtended v) {
  return biased_exponent(v) == max_biased_exponent && (v.significand() << 1) == 0;
}
inline bool holds_zero(SoftExtended v) { return biased_exponent(v) == 0 && v.significand() == 0; }

inline SoftExtended signed_zero(bool negative) { return SoftExtended::from_bits(negative ? sign_bit : 0, 0); }
inline SoftExtended infinity(bool negative) {
  return SoftExtended::from_bits(static_cast<std::uint16_t>((negative ? sign_bit : 0) | max_biased_exponent), integer_bit);
}
// The x87's answer to an invalid operation.
inline SoftExtended indefinite() { return SoftExtended::from_bits(0xFFFF, integer_bit | quiet_bit); }

inline SoftExtended quieted(SoftExtended nan) {
  return SoftExtended::from_bits(nan.sign_exponent(), nan.significand() | quiet_bit);
}

// The NaN an operation with a NaN operand gives.
inline SoftExtended propagate_nan(SoftExtended a, SoftExtended b) {
  if (!holds_nan(b)) return quieted(a);
  if (!holds_nan(a)) return quieted(b);
  const bool a_quiet = (a.significand() & quiet_bit) != 0;
  const bool b_quiet = (b.significand() & quiet_bit) != 0;
  if (a_quiet != b_quiet) return a_quiet ? a : b;
  if (a.significand() != b.significand()) return quieted(a.significand() > b.significand() ? a : b);
  return quieted(is_negative(a) ? b : a);
}

// A finite nonzero value as sign, significand with its top bit set, and
// exponent: value = significand * 2^(exponent - 63).
struct Unpacked {
  bool negative = false;
  int exponent = 0;
  std::uint64_t significand = 0;
};

inline Unpacked unpack(SoftExtended v) {
  const int biased = biased_exponent(v);
  if (biased != 0) return {is_negative(v), biased - exponent_bias, v.significand()};
  const int shift = std::countl_zero(v.significand());
  return {is_negative(v), 1 - exponent_bias - shift, v.significand() << shift};
}

// The exact value n * 2^power (n > 0), which the caller knows to fit: a
// float, a double or an int.
inline SoftExtended pack_exact(bool negative, std::uint64_t n, int power) {
  const int shift = std::countl_zero(n);
  const int biased = power - shift + 63 + exponent_bias;
  return SoftExtended::from_bits(static_cast<std::uint16_t>((negative ? sign_bit : 0) | biased), n << shift);
}

inline bool is_zero(Uint128 v) { return v.high == 0 && v.low == 0; }

inline Uint128 shift_left(Uint128 v, int count) {  // 0 <= count < 128
  if (count == 0) return v;
  if (count >= 64) return {v.low << (count - 64), 0};
  return {(v.high << count) | (v.low >> (64 - count)), v.low << count};
}

// Shifts right by `count` (any count >= 0); `sticky` becomes set when a 1 bit falls off.
inline Uint128 shift_right_jam(Uint128 v, int count, bool& sticky) {
  if (count == 0) return v;
  if (count >= 128) {
    sticky = sticky || !is_zero(v);
    return {};
  }
  if (count >= 64) {
    const int within = count - 64;
    const std::uint64_t lost_high = within == 0 ? 0 : v.high << (64 - within);
    sticky = sticky || v.low != 0 || lost_high != 0;
    return {0, v.high >> within};
  }
  sticky = sticky || (v.low << (64 - count)) != 0;
  return {v.high >> count, (v.low >> count) | (v.high << (64 - count))};
}

inline Uint128 add(Uint128 a, Uint128 b) {
  const std::uint64_t low = a.low + b.low;
  return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

inline Uint128 subtract(Uint128 a, Uint128 b) {  // a >= b
  return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

inline int leading_zeros(Uint128 v) {
  return v.high != 0 ? std::countl_zero(v.high) : 64 + std::countl_zero(v.low);
}

// The one rounding of every operation. The exact result is
// m * 2^(exponent - 127), plus, when `sticky`, something positive below m's
// lowest bit (callers set it only where normalising shifts m by fewer than
// 64 bits). m is not 0.
inline SoftExtended round_and_pack(bool negative, int exponent, Uint128 m, bool sticky) {
  const int shift = leading_zeros(m);
  m = shift_left(m, shift);
  exponent -= shift;
  int biased = exponent + exponent_bias;
  if (biased <= 0) {
    // Below the normal range: onto the subnormal grid, rounded only there.
    m = shift_right_jam(m, 1 - biased, sticky);
    biased = 0;
  }
  std::uint64_t kept = m.high;
  const bool round_bit = (m.low >> 63) != 0;
  const bool below_round_bit = (m.low << 1) != 0 || sticky;
  if (round_bit && (below_round_bit || (kept & 1) != 0)) {
    ++kept;
    if (kept == 0) {  // carried out of the significand
      kept = integer_bit;
      ++biased;
    } else if (biased == 0 && (kept & integer_bit) != 0) {
      biased = 1;  // a subnormal rounded up to the smallest normal
    }
  }
  if (biased >= max_biased_exponent) return infinity(negative);
  return SoftExtended::from_bits(static_cast<std::uint16_t>((negative ? sign_bit : 0) | biased), kept);
}

inline SoftExtended add(SoftExtended a, SoftExtended b) {
  if (holds_nan(a) || holds_nan(b)) return propagate_nan(a, b);
  if (holds_infinity(a)) return holds_infinity(b) && is_negative(a) != is_negative(b) ? indefinite() : a;
  if (holds_infinity(b)) return b;
  if (holds_zero(a) && holds_zero(b)) return signed_zero(is_negative(a) && is_negative(b));
  if (holds_zero(a)) return b;
  if (holds_zero(b)) return a;
  Unpacked larger = unpack(a);
  Unpacked smaller = unpack(b);
  if (smaller.exponent > larger.exponent ||
      (smaller.exponent == larger.exponent && smaller.significand > larger.significand)) {
    std::swap(larger, smaller);
  }
  // Both significands times 2^63, so that a carry has room at the top.
  const Uint128 big{larger.significand >> 1, larger.significand << 63};
  bool sticky = false;
  const Uint128 little =
      shift_right_jam({smaller.significand >> 1, smaller.significand << 63}, larger.exponent - smaller.exponent, sticky);
  if (larger.negative == smaller.negative) {
    return round_and_pack(larger.negative, larger.exponent + 1, add(big, little), sticky);
  }
  // The bits lost from the smaller one are subtracted as a borrow of one
  // lowest bit, the sticky bit then standing for the part of it given back.
  Uint128 difference = subtract(big, little);
  if (sticky) difference = subtract(difference, {0, 1});
  if (is_zero(difference) && !sticky) return signed_zero(false);
  return round_and_pack(larger.negative, larger.exponent + 1, difference, sticky);
}

template <typename Wide>
SoftExtended multiply(SoftExtended a, SoftExtended b) {
  if (holds_nan(a) || holds_nan(b)) return propagate_nan(a, b);
  const bool negative = is_negative(a) != is_negative(b);
  if (holds_infinity(a) || holds_infinity(b)) {
    return holds_zero(a) || holds_zero(b) ? indefinite() : infinity(negative);
  }
  if (holds_zero(a) || holds_zero(b)) return signed_zero(negative);
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  return round_and_pack(negative, x.exponent + y.exponent + 1, Wide::multiply(x.significand, y.significand), false);
}

template <typename Wide>
SoftExtended divide(SoftExtended a, SoftExtended b) {
  if (holds_nan(a) || holds_nan(b)) return propagate_nan(a, b);
  const bool negative = is_negative(a) != is_negative(b);
  if (holds_infinity(a)) return holds_infinity(b) ? indefinite() : infinity(negative);
  if (holds_infinity(b)) return signed_zero(negative);
  if (holds_zero(b)) return holds_zero(a) ? indefinite() : infinity(negative);
  if (holds_zero(a)) return signed_zero(negative);
  const Unpacked x = unpack(a);
  const Unpacked y = unpack(b);
  // A 64-bit quotient with its top bit set: the dividend's significand is
  // placed 63 or 64 bits up, whichever keeps the quotient below 2^64.
  const bool not_smaller = x.significand >= y.significand;
  const Uint128 dividend = not_smaller ? Uint128{x.significand >> 1, x.significand << 63} : Uint128{x.significand, 0};
  const int exponent = x.exponent - y.exponent - (not_smaller ? 0 : 1);
  const wide::QuotientRemainder division = Wide::divide(dividend, y.significand);
  // The remainder only needs to say whether the rest is 0, below, at or
  // above one half of the quotient's last bit.
  std::uint64_t rest = 0;
  if (division.remainder != 0) {
    const std::uint64_t to_divisor = y.significand - division.remainder;
    rest = division.remainder > to_divisor ? 0xC000000000000000u
           : division.remainder == to_divisor ? 0x8000000000000000u
                                              : 0x4000000000000000u;
  }
  return round_and_pack(negative, exponent, {division.quotient, rest}, false);
}

}  // namespace platform::soft_core
