// Helpers for the graphics tests: a child process whose exit and output can be
// checked, environment variables set for one test, and a scratch directory.
#pragma once

#include "tests/support/temporary_directory.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gfx_test {

struct ChildResult {
  bool exited = false;   // false: killed by a signal
  int exit_status = -1;
  std::string standard_output;
  std::string standard_error;
};

// Runs `body` in a forked child with standard output and error captured; a
// body that returns ends the child with status 0 after flushing stdout.
ChildResult run_in_child(const std::function<void()>& body);

// Sets (or with nullopt unsets) environment variables, restoring them when it ends.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

using test_support::TemporaryDirectory;

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace gfx_test
