#include "platform/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "platform/output_file.h"

namespace platform {
namespace {

struct termios saved_settings {};
struct termios raw_settings {};
volatile std::sig_atomic_t raw_mode_active = 0;
volatile std::sig_atomic_t raw_mode_stopped = 0;  // raw when a stop came, raw again on continuing
volatile ScreenResume screen_resume = nullptr;
volatile SignalCleanup signal_cleanup = nullptr;
volatile ScreenRestore screen_restore = nullptr;

// Every signal whose default action ends the process without a fault of its
// own: each must put the terminal back first.
constexpr int exit_signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM,
                                SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

void restore_at_exit() { restore_terminal(); }

void on_fatal_signal(int signal_number) {
  restore_terminal();
  remove_unfinished_output();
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

bool ignored_at_start(int signal_number);

// A stop: the terminal as the user had it, then the stop itself, by the
// signal's default action. The kernel drops that stop in a process group no
// shell can continue (an orphaned one); the run then simply goes on.
void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  const bool raw = raw_mode_active;
  restore_terminal();
  raw_mode_stopped = raw;
  struct sigaction default_action {};
  struct sigaction ours {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, &ours);
  sigset_t just_this;
  sigset_t previous;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  ::raise(signal_number);
  ::sigprocmask(SIG_UNBLOCK, &just_this, &previous);  // stops here until SIGCONT
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  ::sigaction(signal_number, &ours, nullptr);
  errno = saved_errno;
}

// Continued: raw keys again if the stop took them, and the screen back.
// Continued in the background (bg), the terminal stays the shell's until the
// program is brought to the foreground, which continues it once more.
void on_continue(int) {
  const int saved_errno = errno;
  const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  if (foreground != -1 && foreground != ::getpgrp()) {
    errno = saved_errno;
    return;
  }
  if (raw_mode_stopped && ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings) == 0) raw_mode_active = 1;
  raw_mode_stopped = 0;
  if (ScreenResume resume = screen_resume) resume();
  errno = saved_errno;
}

void install_stop_handlers() {
  // A signal that ends the process is not held back during a stop: its
  // handler restores the terminal itself.
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (!ignored_at_start(SIGTSTP)) {
    action.sa_handler = on_stop_signal;
    ::sigaction(SIGTSTP, &action, nullptr);
  }
  action.sa_handler = on_continue;
  ::sigaction(SIGCONT, &action, nullptr);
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
  raw_settings = raw;
  raw_mode_active = 1;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) raw_mode_active = 0;
}

void discard_rest_of_key() {
  if (::isatty(STDIN_FILENO)) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void leave_raw_key_mode() {
  if (!raw_mode_active) return;
  // The settings first, the flag after: a signal arriving in between finds
  // the flag still set and restores once more, which does no harm.
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  raw_mode_active = 0;
}

void restore_terminal() {
  if (ScreenRestore restore = screen_restore) restore();
  leave_raw_key_mode();
}

void set_screen_restore(ScreenRestore restore) { screen_restore = restore; }

void set_screen_resume(ScreenResume resume) { screen_resume = resume; }

void install_exit_guards() {
  std::atexit(restore_at_exit);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  // One handler at a time: a second signal waits until the first has ended the process.
  sigemptyset(&action.sa_mask);
  for (const int signal_number : exit_signals) sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : exit_signals) {
    // Started with the signal ignored (nohup, a background job): keep it so.
    if (ignored_at_start(signal_number)) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
  install_stop_handlers();
}

void set_signal_cleanup(SignalCleanup cleanup) { signal_cleanup = cleanup; }

}  // namespace platform
