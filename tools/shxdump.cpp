// shxdump [--code C|C1-C2] FONT: prints an SHX font as shape source.
#include <iostream>
#include <string>
#include <vector>

#include "tools/tools.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tools::run_shxdump(arguments, std::cin, std::cout, std::cerr);
}
