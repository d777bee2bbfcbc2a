#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include "platform/terminal.h"
#include "platform/text_mode.h"

namespace platform {
namespace {

constexpr std::size_t output_block_bytes = 512;

// Standard input read in blocks, as the old runtime's stream did; the key wait
// bypasses this buffer and reads the descriptor itself.
class StandardInput {
 public:
  int next_byte() {
    if (position_ == length_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[position_++]);
  }

 private:
  bool refill() {
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (got > 0) {
        position_ = 0;
        length_ = static_cast<std::size_t>(got);
        return true;
      }
      if (got < 0 && errno == EINTR) continue;
      return false;
    }
  }

  char buffer_[4096];
  std::size_t position_ = 0;
  std::size_t length_ = 0;
};

StandardInput standard_input;
TextModeReader line_reader([] { return standard_input.next_byte(); });
WindowKeyPoll window_key_poll = nullptr;

int read_one_byte() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

// Ready also at the end of input or on an error: the read then ends the wait.
bool standard_input_ready(int timeout_ms) {
  struct pollfd request {STDIN_FILENO, POLLIN, 0};
  return ::poll(&request, 1, timeout_ms) > 0;
}

// False while the program runs in the background of its terminal (after a
// stop, continued with bg): a read would stop it, and the keys are the shell's.
bool in_foreground() {
  const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == ::getpgrp();
}

// Watches the console and the window until one of them delivers a key; a key
// in the window (or closing it) counts as key 0. The window is asked often
// enough to repaint it when it is uncovered.
int read_console_or_window_key() {
  constexpr int window_poll_ms = 15;
  for (;;) {
    if (in_foreground() && standard_input_ready(0)) return read_one_byte();
    if (window_key_poll(window_poll_ms)) return 0;
  }
}

}  // namespace

void setup_standard_output() {
  if (::isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  } else {
    // The buffer is given, not only its size: glibc ignores the size when it
    // allocates the buffer itself and takes the file's block size instead.
    static char block[output_block_bytes];
    std::setvbuf(stdout, block, _IOFBF, sizeof block);
  }
}

void print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void print_direct(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

std::string read_line() { return line_reader.read_line(); }

int getch() {
  enter_raw_key_mode();
  const int key = window_key_poll == nullptr ? read_one_byte() : read_console_or_window_key();
  discard_rest_of_key();
  leave_raw_key_mode();
  return key;
}

bool wait_for_window_key() {
  constexpr int window_poll_ms = 15;
  if (window_key_poll == nullptr) return false;
  while (!window_key_poll(window_poll_ms)) {
  }
  return true;
}

void set_window_key_source(WindowKeyPoll poll) { window_key_poll = poll; }

}  // namespace platform
