// The steps of SoftExtended's arithmetic, written over a 128-bit integer
// policy (platform/wide_uint.h) so that the portable policy can be tested on
// machines that use the native one, and SoftExtended's operators on them,
// inline because the renderer uses them in every statement. Included by
// platform/soft_extended.h.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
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

// Rounds m, whose top bit is set, at a biased exponent of at least 1: the
// common case of round_and_pack, without its normalising and subnormal steps.
inline SoftExtended round_normal(bool negative, int biased, Uint128 m, bool sticky) {
  std::uint64_t kept = m.high;
  if ((m.low >> 63) != 0 && ((m.low << 1) != 0 || sticky || (kept & 1) != 0)) {
    if (++kept == 0) {  // carried out of the significand
      kept = integer_bit;
      ++biased;
    }
  }
  if (biased >= max_biased_exponent) return infinity(negative);
  return SoftExtended::from_bits(static_cast<std::uint16_t>((negative ? sign_bit : 0) | biased), kept);
}

inline bool is_normal_biased(int biased) { return biased >= 1 && biased < max_biased_exponent; }

// The sum of two normal numbers, `big` the larger in magnitude, given as
// biased exponent and significand: the common case of add.
inline SoftExtended add_normal(bool big_negative, int big_biased, std::uint64_t big, bool small_negative, int small_biased,
                               std::uint64_t small) {
  const int distance = big_biased - small_biased;
  // Below a quarter of big's last place the small one cannot change the rounding.
  if (distance > 65) return SoftExtended::from_bits(static_cast<std::uint16_t>((big_negative ? sign_bit : 0) | big_biased), big);
  Uint128 aligned{small, 0};
  bool sticky = false;
  if (distance >= 64) {
    aligned = {0, small >> (distance - 64)};
    sticky = distance == 65 && (small & 1) != 0;
  } else if (distance > 0) {
    aligned = {small >> distance, small << (64 - distance)};
  }
  int biased = big_biased;
  if (big_negative == small_negative) {
    Uint128 sum = add({big, 0}, aligned);
    if (sum.high < big) {  // carried out: one bit down, into the sticky bit
      sticky = sticky || (sum.low & 1) != 0;
      sum = {(sum.high >> 1) | integer_bit, (sum.low >> 1) | (sum.high << 63)};
      ++biased;
    }
    return round_normal(big_negative, biased, sum, sticky);
  }
  // The bits lost from the smaller one are subtracted as a borrow of one
  // lowest bit, the sticky bit then standing for the part of it given back.
  Uint128 difference = subtract({big, 0}, aligned);
  if (sticky) difference = subtract(difference, {0, 1});
  if (is_zero(difference) && !sticky) return signed_zero(false);
  const int shift = leading_zeros(difference);
  if (shift >= biased) return round_and_pack(big_negative, biased - exponent_bias, difference, sticky);
  return round_normal(big_negative, biased - shift, shift_left(difference, shift), sticky);
}

// The sum when an operand is 0, subnormal, infinite or NaN; out of line, so
// that add's common case stays small enough to inline.
[[gnu::noinline]] inline SoftExtended add_unusual(SoftExtended a, SoftExtended b) {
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

inline SoftExtended add(SoftExtended a, SoftExtended b) {
  const int a_biased = biased_exponent(a);
  const int b_biased = biased_exponent(b);
  if (!is_normal_biased(a_biased) || !is_normal_biased(b_biased)) return add_unusual(a, b);
  if (b_biased > a_biased || (b_biased == a_biased && b.significand() > a.significand())) {
    return add_normal(is_negative(b), b_biased, b.significand(), is_negative(a), a_biased, a.significand());
  }
  return add_normal(is_negative(a), a_biased, a.significand(), is_negative(b), b_biased, b.significand());
}

template <typename Wide>
SoftExtended multiply(SoftExtended a, SoftExtended b) {
  const bool negative = is_negative(a) != is_negative(b);
  const int a_biased = biased_exponent(a);
  const int b_biased = biased_exponent(b);
  if (is_normal_biased(a_biased) && is_normal_biased(b_biased)) {
    // The product of two significands with their top bits set is at least 2^126.
    Uint128 product = Wide::multiply(a.significand(), b.significand());
    int biased = a_biased + b_biased - exponent_bias + 1;
    if ((product.high & integer_bit) == 0) {
      product = shift_left(product, 1);
      --biased;
    }
    if (biased >= 1) return round_normal(negative, biased, product, false);
    return round_and_pack(negative, biased - exponent_bias, product, false);
  }
  if (holds_nan(a) || holds_nan(b)) return propagate_nan(a, b);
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

namespace platform {

// ---- SoftExtended's construction, operators and comparisons --------------------

inline SoftExtended::SoftExtended(int value) {
  if (value == 0) return;
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) : static_cast<std::uint64_t>(value);
  *this = soft_core::pack_exact(value < 0, magnitude, 0);
}

inline SoftExtended::SoftExtended(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    *this = fraction == 0 ? soft_core::infinity(negative)
                          : from_bits(static_cast<std::uint16_t>((negative ? soft_core::sign_bit : 0) | soft_core::max_biased_exponent),
                                      soft_core::integer_bit | soft_core::quiet_bit | (fraction << 40));
  } else if (biased == 0) {
    *this = fraction == 0 ? soft_core::signed_zero(negative) : soft_core::pack_exact(negative, fraction, -149);
  } else {
    *this = soft_core::pack_exact(negative, fraction | (std::uint64_t{1} << 23), biased - 150);
  }
}

inline SoftExtended::SoftExtended(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) {
    *this = fraction == 0 ? soft_core::infinity(negative)
                          : from_bits(static_cast<std::uint16_t>((negative ? soft_core::sign_bit : 0) | soft_core::max_biased_exponent),
                                      soft_core::integer_bit | soft_core::quiet_bit | (fraction << 11));
  } else if (biased == 0) {
    *this = fraction == 0 ? soft_core::signed_zero(negative) : soft_core::pack_exact(negative, fraction, -1074);
  } else {
    *this = soft_core::pack_exact(negative, fraction | (std::uint64_t{1} << 52), biased - 1075);
  }
}

inline SoftExtended operator+(SoftExtended a, SoftExtended b) { return soft_core::add(a, b); }
inline SoftExtended operator-(SoftExtended a, SoftExtended b) {
  // A NaN comes through with its own sign, so it is not negated.
  if (soft_core::holds_nan(a) || soft_core::holds_nan(b)) return soft_core::propagate_nan(a, b);
  return soft_core::add(a, -b);
}
inline SoftExtended operator*(SoftExtended a, SoftExtended b) { return soft_core::multiply<wide::Selected>(a, b); }
inline SoftExtended operator/(SoftExtended a, SoftExtended b) { return soft_core::divide<wide::Selected>(a, b); }

inline std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
  if (soft_core::holds_nan(a) || soft_core::holds_nan(b)) return std::partial_ordering::unordered;
  if (soft_core::holds_zero(a) && soft_core::holds_zero(b)) return std::partial_ordering::equivalent;
  const bool a_negative = soft_core::is_negative(a);
  if (a_negative != soft_core::is_negative(b)) return a_negative ? std::partial_ordering::less : std::partial_ordering::greater;
  // Canonical encodings order by magnitude as (exponent field, significand).
  const int a_exponent = soft_core::biased_exponent(a);
  const int b_exponent = soft_core::biased_exponent(b);
  std::partial_ordering magnitude = std::partial_ordering::equivalent;
  if (a_exponent != b_exponent) {
    magnitude = a_exponent < b_exponent ? std::partial_ordering::less : std::partial_ordering::greater;
  } else if (a.significand() != b.significand()) {
    magnitude = a.significand() < b.significand() ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  if (!a_negative || magnitude == 0) return magnitude;
  return magnitude < 0 ? std::partial_ordering::greater : std::partial_ordering::less;
}

inline bool operator==(SoftExtended a, SoftExtended b) { return (a <=> b) == 0; }

inline std::int64_t SoftExtended::truncate_toward_zero() const {
  if (soft_core::holds_zero(*this)) return 0;
  const soft_core::Unpacked u = soft_core::unpack(*this);
  if (u.exponent < 0) return 0;
  if (u.exponent >= 63) return std::numeric_limits<std::int64_t>::min();  // -2^63, the one value defined there
  const std::uint64_t magnitude = u.significand >> (63 - u.exponent);
  // Converting the wrapped negation back is exact modulo 2^64 from C++20 on.
  return static_cast<std::int64_t>(u.negative ? 0 - magnitude : magnitude);
}

inline SoftExtended& SoftExtended::operator+=(SoftExtended other) { return *this = *this + other; }
inline SoftExtended& SoftExtended::operator-=(SoftExtended other) { return *this = *this - other; }
inline SoftExtended& SoftExtended::operator*=(SoftExtended other) { return *this = *this * other; }
inline SoftExtended& SoftExtended::operator/=(SoftExtended other) { return *this = *this / other; }

}  // namespace platform
