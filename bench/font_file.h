// For the benchmarks: a compiled shapes font read from a file into the
// loader's program-wide font, as load_font leaves it.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "font/font.h"

namespace bench_support {

// False, with the font left as it was, when the file is missing or refused.
inline bool install_font_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const font::FontImage bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const font::ParseResult parsed = font::parse_font(bytes);
  if (bytes.empty() || !parsed.font) return false;
  font::zeichen = bytes;
  font::buchst_array = parsed.font->table;
  font::above = parsed.font->above;
  return true;
}

}  // namespace bench_support
