/*
 * Runs a test body in a forked process and collects what it printed, and changes environment
 * variables so that they can be put back. The child's output goes to two temporary files, which
 * the parent reads once the child has ended. Variables set through ScopedEnvironment change the
 * calling process, so a child forked later inherits them.
 */
#include "gfx_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace gfx_test {
namespace {

std::string read_descriptor_file(std::FILE* file) {
  // The child wrote through duplicates of this descriptor, which share its file offset, so reading
  // has to go back to the start.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

std::optional<std::string> current_value(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void set_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& body) {
  std::FILE* output = std::tmpfile();
  std::FILE* error = std::tmpfile();
  ChildResult result;
  if (output == nullptr || error == nullptr) return result;
  // Text still buffered here would be copied by the fork and written a second time by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fileno(output), STDOUT_FILENO);
    ::dup2(fileno(error), STDERR_FILENO);
    body();
    std::fflush(stdout);
    ::_exit(0);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  result.exited = child > 0 && WIFEXITED(status);
  result.exit_status = result.exited ? WEXITSTATUS(status) : -1;
  result.standard_output = read_descriptor_file(output);
  result.standard_error = read_descriptor_file(error);
  return result;
}

ScopedEnvironment::~ScopedEnvironment() {
  // Newest first: a variable set twice has two entries, and the older one, holding the value from
  // before the first change, must be applied last.
  for (auto entry = saved_.rbegin(); entry != saved_.rend(); ++entry) set_variable(entry->first, entry->second);
}

void ScopedEnvironment::set(const std::string& name, const std::optional<std::string>& value) {
  saved_.push_back(std::make_pair(name, current_value(name)));
  set_variable(name, value);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
}

}  // namespace gfx_test
