// shxtext: draws one line of text in an SHX stroke font, turned by an angle.
// Without arguments it is the dialogue; with them, the command line says
// what to draw (see app/command_line.h).
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/driver.h"
#include "platform/console.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  platform::install_exit_guards();
  platform::setup_standard_output();
  if (argc > 1) return app::run_command_line(std::vector<std::string>(argv + 1, argv + argc));
  return app::run();
}
