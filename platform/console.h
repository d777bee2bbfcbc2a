// The console as the old C runtime offered it: prompts on standard output,
// text-mode line input, and the one-key wait.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Standard output is unbuffered on a terminal and buffered in 512-byte blocks
// otherwise (written when a block is full or at exit). Call once at start.
void setup_standard_output();

// Writes through the buffered standard output stream.
void print(std::string_view text);

// Writes straight to file descriptor 1, ahead of anything still buffered.
// Async-signal-safe: only write(2), retried after EINTR and short writes.
void print_direct(std::string_view text);

// Reads one line from standard input with the text-mode rules: carriage
// returns dropped, the line feed ends the line and is not kept, control-z ends
// the input (every later read finds the end). At end of input the characters
// read so far form the line; with none, the line is empty. Lines are kept
// whole up to 16 MiB (`longest_line_bytes`); only an endless stream reaches
// that, and the input ends there.
std::string read_line();

// Waits for one key without echo and returns it (0..255), or -1 at end of input.
// On a terminal: one raw key, control-c an ordinary key; a key that sends
// several bytes ends the wait with its first, and the rest is dropped.
// Otherwise one byte read from descriptor 0 at the system level, past the line
// reader's buffer, returning at once at end of input.
// While a window key source is set, a key in the window (or closing it) also
// ends the wait, and the console is not read while the program is in the
// background of its terminal.
int getch();

// Waits for a key in the window (or its closing) alone, leaving standard
// input unread; false at once when no window key source is set.
bool wait_for_window_key();

// A second place a key can come from during `getch`: waits up to timeout_ms
// and returns true when a key was pressed in the window or it was closed.
using WindowKeyPoll = bool (*)(int timeout_ms);
void set_window_key_source(WindowKeyPoll poll);

}  // namespace platform
