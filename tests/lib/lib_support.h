// For the C library's tests: the fonts they open, and strokes collected
// through the C interface.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shxtext/shxtext.h"

namespace lib_test {

// The project's own fonts, compiled by the build into the source tree.
inline std::string project_font(const std::string& name) { return SHXTEXT_SOURCE_DIR "/fonts/" + name; }

// A real test font's path, or empty when the folder of real fonts is absent
// (SHXTEXT_TEST_FONTS names another).
inline std::string real_font(const std::string& name) {
  const char* folder = std::getenv("SHXTEXT_TEST_FONTS");
  const std::filesystem::path path = std::filesystem::path(folder ? folder : SHXTEXT_SOURCE_DIR "/../shared/fonts") / name;
  return std::filesystem::is_regular_file(path) ? path.string() : std::string();
}

inline std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Closes the font at the end of its scope.
struct FontCloser {
  void operator()(shx_font* font) const { shx_font_close(font); }
};
using FontHandle = std::unique_ptr<shx_font, FontCloser>;

inline FontHandle open_font(const std::string& name) {
  shx_error error;
  return FontHandle(shx_font_open(name.c_str(), &error));
}

using Points = std::vector<double>;  // x0, y0, x1, y1, ...

inline int collect_points(void* user, const double* xy, size_t count) {
  static_cast<std::vector<Points>*>(user)->emplace_back(xy, xy + 2 * count);
  return 0;
}

struct Vertices {
  std::vector<shx_vertex> vertices;
};

inline int collect_vertices(void* user, const shx_vertex* vertices, size_t count) {
  static_cast<std::vector<Vertices>*>(user)->push_back({{vertices, vertices + count}});
  return 0;
}

// The text's strokes through shx_draw; empty after a failure (which *error holds).
inline std::vector<Points> strokes_of(const shx_font* font, const std::string& text, const shx_style& style,
                                      double tolerance, shx_error* error = nullptr) {
  std::vector<Points> strokes;
  if (shx_draw(font, text.c_str(), &style, tolerance, collect_points, &strokes, error) != 0) strokes.clear();
  return strokes;
}

inline shx_style default_style() {
  shx_style style;
  shx_style_init(&style);
  return style;
}

}  // namespace lib_test
