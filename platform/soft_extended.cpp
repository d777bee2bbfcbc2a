#include "platform/soft_extended.h"

#include <bit>
#include <limits>

#include "platform/soft_extended_core.h"

namespace platform {
namespace {

// An IEEE binary format narrower than extended: float or double.
struct NarrowFormat {
  int significand_bits;  // with the hidden bit: 24 or 53
  int exponent_bits;
  int bias;
};
constexpr NarrowFormat single_format{24, 8, 127};
constexpr NarrowFormat double_format{53, 11, 1023};

// The bits of the narrow value that `value` rounds to, once, ties to even.
std::uint64_t round_to_narrow(SoftExtended value, NarrowFormat format) {
  const int fraction_bits = format.significand_bits - 1;
  const int max_biased = (1 << format.exponent_bits) - 1;
  const std::uint64_t fraction_mask = (std::uint64_t{1} << fraction_bits) - 1;
  const std::uint64_t sign = soft_core::is_negative(value) ? std::uint64_t{1} << (fraction_bits + format.exponent_bits) : 0;
  const std::uint64_t exponent_all_ones = static_cast<std::uint64_t>(max_biased) << fraction_bits;
  if (soft_core::holds_nan(value)) {
    // The NaN's top fraction bits, made quiet.
    const std::uint64_t fraction = (value.significand() >> (64 - format.significand_bits)) & fraction_mask;
    return sign | exponent_all_ones | fraction | (std::uint64_t{1} << (fraction_bits - 1));
  }
  if (soft_core::holds_infinity(value)) return sign | exponent_all_ones;
  if (soft_core::holds_zero(value)) return sign;

  const soft_core::Unpacked u = soft_core::unpack(value);
  int biased = u.exponent + format.bias;
  int discarded = 64 - format.significand_bits;
  if (biased <= 0) {
    discarded += 1 - biased;
    biased = 0;
  }
  std::uint64_t kept = 0;
  bool round_bit = false;
  bool sticky = true;
  if (discarded == 64) {
    round_bit = (u.significand >> 63) != 0;
    sticky = (u.significand << 1) != 0;
  } else if (discarded < 64) {
    kept = u.significand >> discarded;
    round_bit = ((u.significand >> (discarded - 1)) & 1) != 0;
    sticky = (u.significand & ((std::uint64_t{1} << (discarded - 1)) - 1)) != 0;
  }
  if (round_bit && (sticky || (kept & 1) != 0)) {
    ++kept;
    if (kept >> format.significand_bits != 0) {  // carried past the hidden bit
      kept >>= 1;
      ++biased;
    } else if (biased == 0 && (kept >> fraction_bits) != 0) {
      biased = 1;  // a subnormal rounded up to the smallest normal
    }
  }
  if (biased >= max_biased) return sign | exponent_all_ones;
  return sign | (static_cast<std::uint64_t>(biased) << fraction_bits) | (kept & fraction_mask);
}

}  // namespace

SoftExtended::SoftExtended(int value) {
  if (value == 0) return;
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) : static_cast<std::uint64_t>(value);
  *this = soft_core::pack_exact(value < 0, magnitude, 0);
}

SoftExtended::SoftExtended(float value) {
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

SoftExtended::SoftExtended(double value) {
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

SoftExtended operator+(SoftExtended a, SoftExtended b) { return soft_core::add(a, b); }
SoftExtended operator-(SoftExtended a, SoftExtended b) {
  // A NaN comes through with its own sign, so it is not negated.
  if (soft_core::holds_nan(a) || soft_core::holds_nan(b)) return soft_core::propagate_nan(a, b);
  return soft_core::add(a, -b);
}
SoftExtended operator*(SoftExtended a, SoftExtended b) { return soft_core::multiply<wide::Selected>(a, b); }
SoftExtended operator/(SoftExtended a, SoftExtended b) { return soft_core::divide<wide::Selected>(a, b); }

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) {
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

bool SoftExtended::is_nan() const { return soft_core::holds_nan(*this); }
bool SoftExtended::is_infinite() const { return soft_core::holds_infinity(*this); }

float SoftExtended::to_float() const {
  return std::bit_cast<float>(static_cast<std::uint32_t>(round_to_narrow(*this, single_format)));
}

double SoftExtended::to_double() const { return std::bit_cast<double>(round_to_narrow(*this, double_format)); }

std::int64_t SoftExtended::truncate_toward_zero() const {
  if (soft_core::holds_zero(*this)) return 0;
  const soft_core::Unpacked u = soft_core::unpack(*this);
  if (u.exponent < 0) return 0;
  if (u.exponent >= 63) return std::numeric_limits<std::int64_t>::min();  // -2^63, the one value defined there
  const std::uint64_t magnitude = u.significand >> (63 - u.exponent);
  // Converting the wrapped negation back is exact modulo 2^64 from C++20 on.
  return static_cast<std::int64_t>(u.negative ? 0 - magnitude : magnitude);
}

}  // namespace platform
