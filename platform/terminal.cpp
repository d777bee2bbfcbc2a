#include "platform/terminal.h"

#include <csignal>
#include <initializer_list>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

struct termios saved_settings {};
volatile std::sig_atomic_t raw_mode_active = 0;
volatile SignalCleanup signal_cleanup = nullptr;

void restore_at_exit() { restore_terminal(); }

void on_fatal_signal(int signal_number) {
  restore_terminal();
  if (SignalCleanup cleanup = signal_cleanup) cleanup();
  // End with the signal's conventional status: die by the same signal.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void enter_raw_key_mode() {
  if (raw_mode_active || !::isatty(STDIN_FILENO)) return;
  if (::tcgetattr(STDIN_FILENO, &saved_settings) != 0) return;
  struct termios raw = saved_settings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_mode_active = 1;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) raw_mode_active = 0;
}

void restore_terminal() {
  if (!raw_mode_active) return;
  raw_mode_active = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

void install_exit_guards() {
  std::atexit(restore_at_exit);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
}

void set_signal_cleanup(SignalCleanup cleanup) { signal_cleanup = cleanup; }

}  // namespace platform
