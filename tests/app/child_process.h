// Runs programs for the end-to-end tests: on pipes (input written, output and
// errors collected) or on a pseudo-terminal, always with a deadline so that a
// hanging program fails its test instead of stopping the run.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace e2e {

using Environment = std::map<std::string, std::string>;

struct Outcome {
  std::string out;
  std::string err;
  int exit_status = -1;  // set when the program exited
  int signal = 0;        // set when a signal ended it
  bool timed_out = false;
};

// "exit status 0", "killed by signal 15 (Terminated)", "timed out": for messages.
std::string describe(const Outcome& outcome);

constexpr std::chrono::seconds default_deadline{60};

// The full path of a program found on PATH, or nothing.
std::optional<std::string> find_program(const std::string& name);

// A program started on three pipes. Unless the test closes standard input,
// the program sees it open and waiting.
class PipedChild {
 public:
  // `extra_fd`, when given, becomes descriptor 3 of the program.
  PipedChild(const std::vector<std::string>& argv, const Environment& environment, const std::string& directory,
             std::optional<int> extra_fd = std::nullopt);
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  // Writes all of `input` while collecting output, so neither side can block
  // the other; input the program no longer reads is dropped.
  void write_input(std::string_view input, std::chrono::milliseconds deadline = default_deadline);
  void close_input();
  // Collects output until the program ends (killed after the deadline).
  Outcome wait(std::chrono::milliseconds deadline = default_deadline);
  pid_t pid() const { return pid_; }

 private:
  void pump(int timeout_ms, std::string_view* pending_input);
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::string out_;
  std::string err_;
};

// Starts, feeds all of `input`, closes standard input and waits.
Outcome run_piped(const std::vector<std::string>& argv, std::string_view input, const Environment& environment,
                  const std::string& directory, std::chrono::milliseconds deadline = default_deadline);

// A program whose standard input, output and error are one pseudo-terminal,
// its controlling terminal. The test keeps the terminal's slave side open,
// so its settings can be read before, during and after the run.
class TerminalChild {
 public:
  TerminalChild(const std::vector<std::string>& argv, const Environment& environment, const std::string& directory);
  ~TerminalChild();
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  // The terminal's settings as the program would read them.
  struct termios settings() const;
  void set_settings(const struct termios& settings);
  // What is waiting to be read on the program's side of the terminal (with
  // the settings made to return at once).
  std::string read_input_side();
  void type(std::string_view keys);
  // Reads the terminal's output until it contains `text`; false at the deadline.
  bool wait_for_output(std::string_view text, std::chrono::milliseconds deadline = default_deadline);
  // Waits until the program has put the terminal into single-key mode.
  bool wait_for_raw_mode(std::chrono::milliseconds deadline = default_deadline);
  void send_signal(int signal_number);
  Outcome wait(std::chrono::milliseconds deadline = default_deadline);

 private:
  void drain(int timeout_ms);
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  std::string out_;
};

}  // namespace e2e
