// The arithmetic of the old machine's x87 coprocessor, as the renderer needs it.
//
// Model:
//  - Every intermediate value is an 80-bit extended value (64-bit significand,
//    round to nearest, ties to even). On x86 GCC and Clang, `long double` is
//    exactly that format and each operation rounds once, so `Extended` is
//    `long double` and the renderer writes one statement per operation, in
//    the order the old program evaluated them.
//  - Variables in memory are IEEE single (`float`) or double; a store rounds
//    to that format (`store_single`, `store_double`).
//  - A product of a 16-bit integer and a single-precision value is exact.
//  - Inexact results and underflow (denormals, zero) pass silently.
//  - Three faults end the run: division by zero ("Divide by 0"), an invalid
//    operation such as 0/0 or a conversion to an integer that does not fit
//    ("Domain"), and an overflow at a store into single precision
//    ("Overflow"). Each is raised through `raise_float_fault`.
#pragma once

#include <cfloat>
#include <cstdint>

static_assert(LDBL_MANT_DIG == 64,
              "shxtext needs long double to be the x87 80-bit extended format "
              "(64-bit significand), as on x86 and x86-64 with GCC or Clang");

namespace platform {

using Extended = long double;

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

}  // namespace platform
