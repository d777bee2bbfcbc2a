#include "platform/terminal.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

struct termios saved_settings {};
volatile std::sig_atomic_t raw_mode_active = 0;
volatile SignalCleanup signal_cleanup = nullptr;
volatile ScreenRestore screen_restore = nullptr;

void restore_at_exit() { restore_terminal(); }

void on_fatal_signal(int signal_number) {
  restore_terminal();
  if (SignalCleanup cleanup = signal_cleanup) cleanup();
  // End with the signal's conventional status: die by the same signal, which
  // is delivered with its default action as soon as it is unblocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::_exit(128 + signal_number);  // not reached
}

bool ignored_at_start(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

}  // namespace

void enter_raw_key_mode() {
  if (raw_mode_active || !::isatty(STDIN_FILENO)) return;
  if (::tcgetattr(STDIN_FILENO, &saved_settings) != 0) return;
  struct termios raw = saved_settings;
  // No line editing, no echo, and no signal keys, so control-c arrives as
  // the byte 3; no flow control and no CR-to-LF translation either, so every
  // key arrives as the byte it sends.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_mode_active = 1;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) raw_mode_active = 0;
}

void discard_rest_of_key() {
  if (::isatty(STDIN_FILENO)) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void leave_raw_key_mode() {
  if (!raw_mode_active) return;
  raw_mode_active = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

void restore_terminal() {
  if (ScreenRestore restore = screen_restore) restore();
  leave_raw_key_mode();
}

void set_screen_restore(ScreenRestore restore) { screen_restore = restore; }

void install_exit_guards() {
  std::atexit(restore_at_exit);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // Started with the signal ignored (nohup, a background job): keep it so.
    if (ignored_at_start(signal_number)) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

void set_signal_cleanup(SignalCleanup cleanup) { signal_cleanup = cleanup; }

}  // namespace platform
