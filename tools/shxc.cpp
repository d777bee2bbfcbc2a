// shxc [-o OUT.shx] SOURCE: compiles a shape source file to an SHX font.
#include <iostream>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "tools/tools.h"

int main(int argc, char** argv) {
  // A signal that ends the compiler while it writes removes its temporary file.
  platform::install_exit_guards();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tools::run_shxc(arguments, std::cin, std::cout, std::cerr);
}
