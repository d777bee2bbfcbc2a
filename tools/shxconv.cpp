// shxconv [OPTIONS] FONT -o OUT: converts an SHX font into LFF, an SVG font, OpenType or TrueType.
#include <iostream>
#include <string>
#include <vector>

#include "tools/tools.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return tools::run_shxconv(arguments, std::cout, std::cerr);
}
