// The arithmetic of the old machine's x87 coprocessor, as the renderer needs it.
//
// Model:
//  - Every intermediate value is an 80-bit extended value (64-bit significand,
//    round to nearest, ties to even), type `Extended`; the renderer writes one
//    statement per operation, in the order the old program evaluated them.
//  - Variables in memory are IEEE single (`float`) or double; a store rounds
//    to that format (`store_single`, `store_double`).
//  - A product of a 16-bit integer and a single-precision value is exact.
//  - Inexact results and underflow (denormals, zero) pass silently.
//  - Three faults end the run: division by zero ("Divide by 0"), an invalid
//    operation such as 0/0 or a conversion to an integer that does not fit
//    ("Domain"), and an overflow at a store into single precision
//    ("Overflow"). Each is raised through `raise_float_fault`.
//
// Two implementations of `Extended`, chosen here and nowhere else:
//  - hardware: `long double`, where it is the x87 format (x86 and x86-64 with
//    GCC or Clang), each operation rounding once. The default there.
//  - software: `SoftExtended` (platform/soft_extended.h), bit for bit the same
//    results, wherever long double is another format (ARM, s390x, ...), and on
//    x86 when the build sets SHXTEXT_SOFTWARE_EXTENDED (CMake option of that name).
// Both take int, float and double implicitly and have + - * / and comparisons,
// so the renderer is the same code with either.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/soft_extended.h"

#if defined(SHXTEXT_SOFTWARE_EXTENDED) || LDBL_MANT_DIG != 64 || LDBL_MAX_EXP != 16384
#define SHXTEXT_EXTENDED_IN_SOFTWARE 1
#endif

namespace platform {

#if defined(SHXTEXT_EXTENDED_IN_SOFTWARE)
using Extended = SoftExtended;
#else
using Extended = long double;
#endif

enum class FloatFault { divide_by_zero, domain, overflow };

// The word the old runtime printed for a fault: "Divide by 0", "Domain", "Overflow".
const char* float_fault_name(FloatFault fault);

// What happens on a fault. The program's handler writes the two lines of the
// old runtime to standard error, restores the terminal and ends with status 3
// without flushing buffered output. Tests and fuzzers install a handler that
// throws `FloatFaultError` instead. A handler must not return.
using FloatFaultHandler = void (*)(FloatFault);
void set_float_fault_handler(FloatFaultHandler handler);
[[noreturn]] void raise_float_fault(FloatFault fault);

// Ends the process the way the old runtime did after a fault. Installed by default.
[[noreturn]] void exit_on_float_fault(FloatFault fault);

struct FloatFaultError {
  FloatFault fault;
};
// A handler for tests and fuzzers: throws FloatFaultError.
[[noreturn]] void throw_on_float_fault(FloatFault fault);

// a / b in extended precision. b == 0 faults: "Domain" for 0/0, "Divide by 0" otherwise.
Extended divide(Extended a, Extended b);

// Rounds to single precision as a store into a float variable does;
// a result beyond the largest finite single faults with "Overflow".
float store_single(Extended value);

// Rounds to double precision as a store into a double variable does.
double store_double(Extended value);

// Converts to a pixel coordinate: truncates toward zero to a 64-bit integer and
// keeps the low 16 bits as a signed value.
//  - -32768 .. 32767 (after truncation): the exact truncation (-12.99 -> -12).
//  - beyond that, up to the 64-bit range: wraps modulo 65536 (483920 -> 25168).
//  - magnitude 2^63 or more (except exactly -2^63, which fits), or NaN:
//    an invalid operation, "Domain".
std::int16_t truncate_to_pixel(Extended value);

// The primitives the rules below are written with, for long double; those of
// SoftExtended are in platform/soft_extended.h. Meaningful for long double only
// where it is the x87 format (the differential tests use both).
inline bool is_nan(long double value) { return std::isnan(value); }
inline bool is_infinite(long double value) { return std::isinf(value); }
inline float to_float(long double value) { return static_cast<float>(value); }
inline double to_double(long double value) { return static_cast<double>(value); }
// The conversion from the value's bits rather than with fistp: a compiler
// without SSE3's fisttp switches the x87 rounding mode around every fistp,
// which cost most of the drawing time. For |value| < 2^63 and exactly -2^63
// (the callers check the range first); the x87 format's 64-bit significand
// holds its integer bit explicitly, so the integer part is one shift of it.
inline std::int64_t truncate_toward_zero(long double value) {
  static_assert(sizeof(long double) >= 10);
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof bytes);
  std::uint64_t significand = 0;
  std::memcpy(&significand, bytes, sizeof significand);
  const unsigned sign_and_exponent = bytes[8] | (unsigned{bytes[9]} << 8);
  const int exponent = static_cast<int>(sign_and_exponent & 0x7FFFu) - 16383;
  if (exponent < 0) return 0;  // below 1 in magnitude
  const int shift = 63 - exponent;
  const std::uint64_t magnitude = shift <= 0 ? significand : significand >> shift;
  // Two's complement by hand: the negation of 2^63 wraps to -2^63, as it should.
  const std::uint64_t bits = (sign_and_exponent & 0x8000u) != 0 ? ~magnitude + 1 : magnitude;
  return static_cast<std::int64_t>(bits);
}

// The fault rules of divide, store_single and truncate_to_pixel, written once
// for both implementations of Extended.
namespace rules {

template <typename Number>
Number divide(Number a, Number b) {
  if (b == Number(0)) {
    raise_float_fault(a == Number(0) || is_nan(a) ? FloatFault::domain : FloatFault::divide_by_zero);
  }
  return a / b;
}

template <typename Number>
float store_single(Number value) {
  const float stored = to_float(value);
  if (std::isinf(stored) && !is_infinite(value)) raise_float_fault(FloatFault::overflow);
  return stored;
}

template <typename Number>
std::int16_t truncate_to_pixel(Number value) {
  const Number two_to_63 = 9223372036854775808.0;  // exact as a double
  // -2^63 itself fits in a 64-bit integer; everything at or beyond +2^63,
  // below -2^63, and NaN is an invalid conversion on the x87.
  if (!(value < two_to_63) || value < -two_to_63) raise_float_fault(FloatFault::domain);
  const std::int64_t whole = truncate_toward_zero(value);
  // Keep the low 16 bits: larger coordinates wrap modulo 65536 on purpose.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole) & 0xFFFFu));
}

}  // namespace rules

}  // namespace platform
