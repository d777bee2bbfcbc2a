// The console terminal's settings, and putting them back on every way out.
#pragma once

namespace platform {

// Puts the terminal on standard input into raw single-key mode (no line
// editing, no echo, control-c an ordinary key) until `restore_terminal`.
// Does nothing when standard input is not a terminal.
void enter_raw_key_mode();

// Drops what the terminal holds beyond the key just read: the rest of a
// function or cursor key's sequence, which would otherwise reach the shell
// as typed text after the program ends. Does nothing when standard input is
// not a terminal (a pipe's next byte stays unread).
void discard_rest_of_key();

// Puts back the settings saved by `enter_raw_key_mode`, ending the key wait's
// single-key mode. Async-signal-safe and idempotent.
void leave_raw_key_mode();

// Restores the terminal on the way out: the screen (through the registered
// screen restore), then the settings. Async-signal-safe and idempotent;
// called on normal exit, on faults, on exit 255 and from signal handlers.
void restore_terminal();

// Puts the screen itself back: the main screen and the cursor, when the
// terminal is the screen. Must be async-signal-safe and idempotent.
using ScreenRestore = void (*)();
void set_screen_restore(ScreenRestore restore);

// Takes the screen back after the program was stopped and continued: the
// alternate screen and the cursor as they were, and the picture shown anew.
// Must be async-signal-safe.
using ScreenResume = void (*)();
void set_screen_resume(ScreenResume resume);

// Installs the handlers that restore the terminal, remove an unfinished
// output file and run the registered cleanup (the window closes) on exit and
// on every signal that ends a process by default without a fault: SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
// SIGPROF, SIGXCPU and SIGXFSZ. The signal then ends the process with its
// conventional status. A signal that was ignored at start stays ignored.
// A stop (SIGTSTP) puts the terminal back as for an exit before the process
// stops, and SIGCONT takes it back as the program had it (raw keys, the
// screen through the registered screen resume).
void install_exit_guards();

// A cleanup the signal handlers run before the process ends (the window closes).
using SignalCleanup = void (*)();
void set_signal_cleanup(SignalCleanup cleanup);

}  // namespace platform
