#include <gtest/gtest.h>

#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/console.h"

namespace {

// What reaches the reading end when a process sets up its standard output on
// `write_end`, prints `buffered` through the stream and `direct` straight to
// the descriptor, and then ends by _exit, which writes out nothing buffered.
std::string output_seen(int write_end, int read_end, const std::string& buffered, const std::string& direct) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(read_end);
    ::dup2(write_end, STDOUT_FILENO);
    platform::setup_standard_output();
    platform::print(buffered);
    platform::print_direct(direct);
    ::_exit(0);
  }
  ::close(write_end);
  std::string seen;
  char chunk[4096];
  for (ssize_t got; (got = ::read(read_end, chunk, sizeof chunk)) > 0;) seen.append(chunk, static_cast<std::size_t>(got));
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(read_end);
  return seen;
}

TEST(StandardOutputTest, RedirectedOutputIsWrittenIn512ByteBlocks) {
  struct Case {
    std::size_t printed;
    std::size_t written;  // before the process ends
  };
  const Case cases[] = {
      {56, 0},      // the three prompts stay in the buffer
      {511, 0},     // one byte short of a block
      {512, 512},   // a full block is written
      {600, 512},   // only whole blocks
      {1100, 1024},
  };
  for (const Case& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string printed(c.printed, 'p');
    // The direct text comes after the blocks written so far, ahead of the rest.
    EXPECT_EQ(output_seen(ends[1], ends[0], printed, "!"), std::string(c.written, 'p') + "!")
        << c.printed << " bytes printed";
  }
}

TEST(StandardOutputTest, TerminalOutputIsUnbuffered) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Read through the terminal, each byte comes as written (no CR added to these).
  const std::string seen = output_seen(slave, master, "Text zum Ausgeben : ", "!");
  EXPECT_EQ(seen.substr(0, seen.find('!') + 1), "Text zum Ausgeben : !");
}

}  // namespace
