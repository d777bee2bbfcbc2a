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

bool SoftExtended::is_nan() const { return soft_core::holds_nan(*this); }
bool SoftExtended::is_infinite() const { return soft_core::holds_infinity(*this); }

float SoftExtended::to_float() const {
  return std::bit_cast<float>(static_cast<std::uint32_t>(round_to_narrow(*this, single_format)));
}

double SoftExtended::to_double() const { return std::bit_cast<double>(round_to_narrow(*this, double_format)); }

}  // namespace platform
