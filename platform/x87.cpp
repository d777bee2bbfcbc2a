#include "platform/x87.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include "platform/terminal.h"

namespace platform {
namespace {

FloatFaultHandler current_handler = exit_on_float_fault;

void write_all(int fd, const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  while (length > 0) {
    const ssize_t written = ::write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

}  // namespace

const char* float_fault_name(FloatFault fault) {
  switch (fault) {
    case FloatFault::divide_by_zero: return "Divide by 0";
    case FloatFault::domain: return "Domain";
    case FloatFault::overflow: return "Overflow";
  }
  return "Domain";
}

void set_float_fault_handler(FloatFaultHandler handler) {
  current_handler = handler != nullptr ? handler : exit_on_float_fault;
}

void raise_float_fault(FloatFault fault) {
  current_handler(fault);
  // A handler must not return; if one does, end as the default would.
  exit_on_float_fault(fault);
}

void exit_on_float_fault(FloatFault fault) {
  // Only async-signal-safe calls: this also runs from inside the renderer's
  // deepest recursion, and nothing buffered may be written out. The terminal
  // comes back first, so the message is on its main screen, not on the
  // alternate screen that the terminal screen drew on.
  restore_terminal();
  write_all(STDERR_FILENO, "Floating point error: ");
  write_all(STDERR_FILENO, float_fault_name(fault));
  write_all(STDERR_FILENO, ".\n");
  write_all(STDERR_FILENO, "Abnormal program termination\r\n");
  ::_exit(3);
}

void throw_on_float_fault(FloatFault fault) { throw FloatFaultError{fault}; }

Extended divide(Extended a, Extended b) {
  if (b == 0) {
    raise_float_fault(a == 0 || std::isnan(a) ? FloatFault::domain : FloatFault::divide_by_zero);
  }
  return a / b;
}

float store_single(Extended value) {
  const float stored = static_cast<float>(value);
  if (std::isinf(stored) && !std::isinf(value)) raise_float_fault(FloatFault::overflow);
  return stored;
}

double store_double(Extended value) { return static_cast<double>(value); }

std::int16_t truncate_to_pixel(Extended value) {
  constexpr Extended two_to_63 = 9223372036854775808.0L;
  // -2^63 itself fits in a 64-bit integer; everything at or beyond +2^63,
  // below -2^63, and NaN is an invalid conversion on the x87.
  if (!(value < two_to_63) || value < -two_to_63) raise_float_fault(FloatFault::domain);
  const std::int64_t whole = static_cast<std::int64_t>(value);  // truncates toward zero
  // Keep the low 16 bits: larger coordinates wrap modulo 65536 on purpose.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole) & 0xFFFFu));
}

}  // namespace platform
