// shxtext: draws one line of text in an SHX stroke font, turned by an angle.
// Command-line arguments are not used.
#include "app/driver.h"
#include "platform/console.h"
#include "platform/terminal.h"

int main() {
  platform::install_exit_guards();
  platform::setup_standard_output();
  return app::run();
}
