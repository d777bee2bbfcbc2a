#include "platform/x87.h"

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

Extended divide(Extended a, Extended b) { return rules::divide(a, b); }

float store_single(Extended value) { return rules::store_single(value); }

double store_double(Extended value) { return to_double(value); }

std::int16_t truncate_to_pixel(Extended value) { return rules::truncate_to_pixel(value); }

}  // namespace platform
