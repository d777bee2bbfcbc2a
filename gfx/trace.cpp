// The trace: one line per graphics call, written through at once. Each line
// goes out with a single write(2) on a descriptor opened with O_APPEND, so
// nothing waits in a buffer when a fault ends the process with _exit, and
// lines from a second writer of the same file are never interleaved mid-line.
#include "gfx/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "gfx/gfx.h"

namespace gfx {
namespace {

enum class TraceFile { not_yet_opened, none, open };

TraceFile trace_state = TraceFile::not_yet_opened;
int trace_descriptor = -1;
std::string trace_path;
std::vector<std::string>* call_log = nullptr;

[[noreturn]] void fail(const char* what, const char* reason) {
  std::fprintf(stderr, "shxtext: cannot %s the trace file %s: %s\n", what, trace_path.c_str(), reason);
  std::exit(2);
}

void open_trace_from_environment() {
  const char* path = std::getenv("SHXTEXT_TRACE");
  if (path == nullptr || *path == '\0') {
    trace_state = TraceFile::none;
    return;
  }
  trace_path = path;
  trace_descriptor = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (trace_descriptor < 0) fail("open", std::strerror(errno));
  trace_state = TraceFile::open;
}

std::string format_call(const char* name, std::initializer_list<int> arguments) {
  std::string text = name;
  for (int argument : arguments) {
    text += ' ';
    text += std::to_string(argument);
  }
  return text;
}

void write_line(const std::string& text) {
  const std::string line = text + '\n';
  for (;;) {
    const ssize_t written = ::write(trace_descriptor, line.data(), line.size());
    if (written == static_cast<ssize_t>(line.size())) return;
    if (written < 0 && errno == EINTR) continue;
    fail("write", written < 0 ? std::strerror(errno) : "only part of a line was written");
  }
}

}  // namespace

void trace_call(const char* name, std::initializer_list<int> arguments) {
  if (trace_state == TraceFile::not_yet_opened) open_trace_from_environment();
  if (trace_state != TraceFile::open && call_log == nullptr) return;  // nothing to format for
  const std::string text = format_call(name, arguments);
  if (trace_state == TraceFile::open) write_line(text);
  if (call_log != nullptr) call_log->push_back(text);
}

void close_trace() {
  if (trace_descriptor >= 0) ::close(trace_descriptor);
  trace_descriptor = -1;
  trace_state = TraceFile::not_yet_opened;
  trace_path.clear();
}

void set_call_log(std::vector<std::string>* log) { call_log = log; }

}  // namespace gfx
