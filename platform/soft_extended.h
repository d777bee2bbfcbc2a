// The x87 80-bit extended format computed in software, for machines whose
// long double is something else (and, by choice, on x86 too).
//
// A value is held exactly as the x87 holds it: a sign and a 15-bit biased
// exponent (bias 16383) in one 16-bit word, and a 64-bit significand whose
// top bit is the explicit integer bit. Encodings are always canonical: the
// integer bit is set for every normal number and clear for subnormals
// (exponent 0), as every x87 arithmetic result is.
//
// Behaviour, that of the x87 with precision control at 64 bits, rounding to
// nearest even and every exception masked:
//  - +, -, *, / round once, to a 64-bit significand, ties to even; a result
//    below the normal range is rounded once onto the subnormal grid (or to a
//    signed zero); beyond the range it becomes an infinity.
//  - An exact sum of opposite values is +0; the sign of a product or quotient
//    is the exclusive or of the operands' signs, zeros included.
//  - x / 0 is a signed infinity, 0 / 0, inf / inf, 0 * inf and inf - inf
//    give the "indefinite" quiet NaN (sign set, significand C000...0).
//  - A NaN operand gives that NaN made quiet; of two NaNs, a quiet one wins
//    over a signalling one, else the larger significand, else the positive one.
//  - Construction from int, float and double is exact.
// The faults the program raises are not decided here but in platform/x87.h.
#pragma once

#include <compare>
#include <cstdint>

namespace platform {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  inline SoftExtended(int value);     // NOLINT(google-explicit-constructor): used as a number, like long double
  inline SoftExtended(float value);   // NOLINT(google-explicit-constructor)
  inline SoftExtended(double value);  // NOLINT(google-explicit-constructor)

  static constexpr SoftExtended from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    SoftExtended value;
    value.sign_exponent_ = sign_exponent;
    value.significand_ = significand;
    return value;
  }
  std::uint16_t sign_exponent() const { return sign_exponent_; }
  std::uint64_t significand() const { return significand_; }

  SoftExtended operator-() const { return from_bits(static_cast<std::uint16_t>(sign_exponent_ ^ 0x8000u), significand_); }
  inline SoftExtended& operator+=(SoftExtended other);
  inline SoftExtended& operator-=(SoftExtended other);
  inline SoftExtended& operator*=(SoftExtended other);
  inline SoftExtended& operator/=(SoftExtended other);

  bool is_nan() const;
  bool is_infinite() const;
  // Rounded once to the narrower format, ties to even: subnormal results on
  // its own grid, beyond its range an infinity, a NaN made quiet (its top bits kept).
  float to_float() const;
  double to_double() const;
  // Truncated toward zero. Defined for magnitudes below 2^63 and for -2^63.
  inline std::int64_t truncate_toward_zero() const;

 private:
  std::uint16_t sign_exponent_ = 0;
  std::uint64_t significand_ = 0;
};

// The operators + - * / and the comparisons (IEEE: NaN is unordered with
// everything, -0 equals +0) are defined inline with the steps they use, in
// platform/soft_extended_core.h, included below: the renderer calls them in
// every statement.
inline SoftExtended operator+(SoftExtended a, SoftExtended b);
inline SoftExtended operator-(SoftExtended a, SoftExtended b);
inline SoftExtended operator*(SoftExtended a, SoftExtended b);
inline SoftExtended operator/(SoftExtended a, SoftExtended b);
inline std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);
inline bool operator==(SoftExtended a, SoftExtended b);

// The primitives the fault rules of platform/x87.h are written with; the
// long double overloads sit beside them there.
inline bool is_nan(SoftExtended value) { return value.is_nan(); }
inline bool is_infinite(SoftExtended value) { return value.is_infinite(); }
inline float to_float(SoftExtended value) { return value.to_float(); }
inline double to_double(SoftExtended value) { return value.to_double(); }
inline std::int64_t truncate_toward_zero(SoftExtended value) { return value.truncate_toward_zero(); }

}  // namespace platform

#include "platform/soft_extended_core.h"
