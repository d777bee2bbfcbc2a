/*
 * Starts a program by fork and execve on three pipes or on a pseudo-terminal, then collects what
 * it writes and how it ended. Both classes do their reading in short poll rounds inside loops
 * bounded by a steady-clock time, so that a full pipe or terminal buffer does not stall the
 * program while the test waits for it. Text gathers in the object across calls and is copied into
 * the Outcome by wait. A descriptor or pid of -1 means closed or already reaped, which lets the
 * destructors run after wait without closing or killing twice.
 */
#include "child_process.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// argv and the environment as execve wants them, built before fork: the
// child may only make async-signal-safe calls.
struct ExecArguments {
  // Pointers are taken only after both string vectors are complete: a later push_back could
  // reallocate, and a short string keeps its characters inside the object that moves. The null
  // pointers end the arrays for execve.
  ExecArguments(const std::vector<std::string>& argv, const Environment& environment) {
    for (const std::string& argument : argv) arguments.push_back(argument);
    for (const auto& [name, value] : environment) settings.push_back(name + "=" + value);
    for (std::string& argument : arguments) argument_pointers.push_back(argument.data());
    argument_pointers.push_back(nullptr);
    for (std::string& setting : settings) setting_pointers.push_back(setting.data());
    setting_pointers.push_back(nullptr);
  }
  std::vector<std::string> arguments;
  std::vector<std::string> settings;
  std::vector<char*> argument_pointers;
  std::vector<char*> setting_pointers;
};

// The test process ignores SIGPIPE, so that writing to a program that has
// stopped reading fails with EPIPE instead of ending the test run.
void ignore_broken_pipes() {
  // The initialiser of a static local runs once per process, however many children are started.
  static const bool done = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)done;
}

// In the child, after fork: signals as at a fresh login (ignored signals
// would stay ignored across exec, and the program keeps ignored ones so),
// then the program itself.
[[noreturn]] void exec_in_child(ExecArguments& exec, const std::string& directory) {
  // SIGKILL and SIGSTOP are left out because their handling cannot be changed. The loop also
  // undoes the ignored SIGPIPE inherited from the test process.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) std::signal(signal_number, SIG_DFL);
  }
  // The signal mask survives exec as well, so a signal blocked in the test would otherwise stay
  // blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Failures show up as exit statuses: 126 for the directory, 127 for the exec. _exit skips exit
  // handlers and the flushing of stdio buffers copied from the test process.
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  ::execve(exec.argument_pointers[0], exec.argument_pointers.data(), exec.setting_pointers.data());
  ::_exit(127);
}

void make_pipe(int ends[2]) {
  // Without close-on-exec the program would inherit the write end of its own standard input and
  // never see end of file there.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Appends what `fd` has; closes it at the end of its data.
void read_available(int& fd, std::string& into) {
  // One read per call, made after poll has reported the descriptor, so it takes what is there and
  // does not wait for the buffer to fill.
  char buffer[65536];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    close_fd(fd);
  }
}

// Capped at 100 ms so that callers look at the clock again soon: 60 s left gives 100, 40 ms gives
// 40, a passed deadline gives 0.
int milliseconds_left(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 100));
}

void record_status(int status, Outcome& outcome) {
  if (WIFEXITED(status)) outcome.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

// Waits for the program to end, killing it at the deadline.
void reap(pid_t& pid, Clock::time_point deadline, Outcome& outcome) {
  if (pid < 0) return;
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the program runs. The clock is looked at only after this, so a
    // program that has already ended is not reported as timed out.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // There is no such child to wait for; the outcome keeps its defaults, exit status -1 and
    // signal 0.
    if (done < 0 && errno != EINTR) {
      pid = -1;
      return;
    }
    if (Clock::now() >= deadline) {
      outcome.timed_out = true;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Also reached after a kill at the deadline, so such an outcome normally has both timed_out and
  // signal 9.
  record_status(status, outcome);
  pid = -1;
}

void kill_and_reap(pid_t& pid) {
  if (pid < 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace

std::string describe(const Outcome& outcome) {
  // Tested first because a program killed at the deadline may carry a signal too, and the deadline
  // is the real cause.
  if (outcome.timed_out) return "timed out";
  if (outcome.signal != 0) {
    return "killed by signal " + std::to_string(outcome.signal) + " (" + strsignal(outcome.signal) + ")";
  }
  return "exit status " + std::to_string(outcome.exit_status);
}

PipedChild::PipedChild(const std::vector<std::string>& argv, const Environment& environment,
                       const std::string& directory, std::optional<int> extra_fd) {
  ignore_broken_pipes();
  // Has to be complete before fork, since the child only reads it.
  ExecArguments exec(argv, environment);
  int input[2], output[2], errors[2];
  make_pipe(input);
  make_pipe(output);
  make_pipe(errors);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // dup2 leaves the new descriptors open across exec; the pipes' own ends close.
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    // Done after the three dup2 calls because descriptor 3 may itself be a pipe end, which has
    // been copied by then. dup2 of 3 onto itself would leave its close-on-exec flag set, hence the
    // fcntl.
    if (extra_fd) {
      if (*extra_fd == 3) {
        ::fcntl(3, F_SETFD, 0);
      } else {
        ::dup2(*extra_fd, 3);
      }
    }
    exec_in_child(exec, directory);
  }
  ::close(input[0]);
  ::close(output[1]);
  ::close(errors[1]);
  // The parent has just closed the child's ends; had it kept the write ends, its reads would never
  // reach end of data. Input is made non-blocking so that a large write takes what fits and
  // returns.
  input_ = input[1];
  output_ = output[0];
  errors_ = errors[0];
  ::fcntl(input_, F_SETFL, O_NONBLOCK);
}

PipedChild::~PipedChild() {
  kill_and_reap(pid_);
  close_fd(input_);
  close_fd(output_);
  close_fd(errors_);
}

// One round: waits up to timeout_ms for a ready descriptor, then reads or writes once on each that
// is. A hang-up also sets revents, and the read that follows finds the end and closes the
// descriptor.
void PipedChild::pump(int timeout_ms, std::string_view* pending_input) {
  pollfd watched[3];
  nfds_t count = 0;
  if (output_ >= 0) watched[count++] = {output_, POLLIN, 0};
  if (errors_ >= 0) watched[count++] = {errors_, POLLIN, 0};
  // Input is watched only while there is something to write; an idle pipe with room is always
  // ready, and poll would return at once each time.
  const bool writing = pending_input != nullptr && !pending_input->empty() && input_ >= 0;
  if (writing) watched[count++] = {input_, POLLOUT, 0};
  if (count == 0) return;
  if (::poll(watched, count, timeout_ms) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (watched[i].revents == 0) continue;
    if (watched[i].fd == output_) read_available(output_, out_);
    else if (watched[i].fd == errors_) read_available(errors_, err_);
    else if (watched[i].fd == input_) {
      const ssize_t written = ::write(input_, pending_input->data(), pending_input->size());
      if (written > 0) {
        pending_input->remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        *pending_input = {};  // the program has stopped reading (EPIPE)
        close_fd(input_);
      }
    }
  }
}

void PipedChild::write_input(std::string_view input, std::chrono::milliseconds deadline) {
  // The loop ends when all is written, the program stops reading or time runs out; what is left
  // then is dropped without an error.
  const Clock::time_point end = Clock::now() + deadline;
  while (!input.empty() && input_ >= 0 && Clock::now() < end) pump(milliseconds_left(end), &input);
}

void PipedChild::close_input() { close_fd(input_); }

Outcome PipedChild::wait(std::chrono::milliseconds deadline) {
  // Output is read to its end before reaping, because a program blocked on a full pipe could not
  // exit. Both steps share this one end time.
  const Clock::time_point end = Clock::now() + deadline;
  Outcome outcome;
  while ((output_ >= 0 || errors_ >= 0) && Clock::now() < end) pump(milliseconds_left(end), nullptr);
  reap(pid_, end, outcome);
  // Whatever was still in the pipes when the program ended or was killed.
  while (output_ >= 0 || errors_ >= 0) pump(100, nullptr);
  outcome.out = out_;
  outcome.err = err_;
  return outcome;
}

std::optional<std::string> find_program(const std::string& name) {
  const char* search = std::getenv("PATH");
  std::istringstream directories(search != nullptr ? search : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

Outcome run_piped(const std::vector<std::string>& argv, std::string_view input, const Environment& environment,
                  const std::string& directory, std::chrono::milliseconds deadline) {
  PipedChild child(argv, environment, directory);
  // Each of the two stages gets the full deadline. Input is closed in between, or a program that
  // reads to end of file would not finish.
  child.write_input(input, deadline);
  child.close_input();
  return child.wait(deadline);
}

TerminalChild::TerminalChild(const std::vector<std::string>& argv, const Environment& environment,
                             const std::string& directory) {
  ExecArguments exec(argv, environment);
  if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    ::close(master_);
    // A session of its own with the terminal as its controlling terminal, on 0, 1 and 2.
    if (::login_tty(slave_) != 0) ::_exit(125);
    exec_in_child(exec, directory);
  }
}

TerminalChild::~TerminalChild() {
  kill_and_reap(pid_);
  close_fd(master_);
  close_fd(slave_);
}

struct termios TerminalChild::settings() const {
  struct termios current {};
  ::tcgetattr(slave_, &current);
  // Read from the slave side, which stays open here, so this works after the program has ended
  // too.
  return current;
}

void TerminalChild::set_settings(const struct termios& settings) { ::tcsetattr(slave_, TCSANOW, &settings); }

std::string TerminalChild::read_input_side() {
  std::string waiting;
  char buffer[256];
  // Stops at the first read that returns nothing, which needs non-canonical mode with VMIN and
  // VTIME at 0; otherwise the read would block.
  for (ssize_t got; (got = ::read(slave_, buffer, sizeof buffer)) > 0;) waiting.append(buffer, static_cast<std::size_t>(got));
  return waiting;
}

void TerminalChild::type(std::string_view keys) {
  // Bytes written to the master arrive as keystrokes and pass through the terminal's settings,
  // such as echo and signal keys.
  while (!keys.empty()) {
    const ssize_t written = ::write(master_, keys.data(), keys.size());
    if (written <= 0) {
      if (errno == EINTR) continue;
      return;
    }
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TerminalChild::drain(int timeout_ms) {
  if (master_ < 0) return;
  pollfd watched{master_, POLLIN, 0};
  if (::poll(&watched, 1, timeout_ms) > 0) {
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) out_.append(buffer, static_cast<std::size_t>(got));
  }
}

bool TerminalChild::wait_for_output(std::string_view text, std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  // Searches everything collected since the start, so text split over two reads is found, and text
  // printed earlier matches at once.
  while (out_.find(text) == std::string::npos) {
    if (Clock::now() >= end) return false;
    drain(milliseconds_left(end));
  }
  return true;
}

bool TerminalChild::wait_for_raw_mode(std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  // Single-key mode is recognised by ICANON being off. Draining meanwhile keeps the program from
  // stalling on its output.
  while ((settings().c_lflag & ICANON) != 0) {
    if (Clock::now() >= end) return false;
    drain(5);
  }
  return true;
}

void TerminalChild::send_signal(int signal_number) { ::kill(pid_, signal_number); }

Outcome TerminalChild::wait(std::chrono::milliseconds deadline) {
  const Clock::time_point end = Clock::now() + deadline;
  Outcome outcome;
  int status = 0;
  // End of output cannot signal the end here, since the test's own open slave side keeps the
  // terminal alive; waitpid decides instead.
  for (;;) {
    drain(5);
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      record_status(status, outcome);
      pid_ = -1;
      break;
    }
    if (Clock::now() >= end) {
      outcome.timed_out = true;
      kill_and_reap(pid_);
      break;
    }
  }
  drain(0);
  // Standard error is the same terminal, so its text is mixed into out and err stays empty.
  outcome.out = out_;
  return outcome;
}

}  // namespace e2e
