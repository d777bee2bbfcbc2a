// Small SHX fonts for the end-to-end runs, laid out as the file format says:
// 24 bytes of identification, lowest and highest shape number, the count n,
// n index entries (shape number, definition length; little-endian 16-bit),
// then the definitions back to back, each a name, its NUL and the
// specification bytes ending in 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/shx_builder.h"

namespace e2e {

struct TestShape {
  unsigned number;
  std::string name;
  std::vector<std::uint8_t> shape_bytes;
};

inline std::string build_shx(const std::vector<TestShape>& shapes) {
  std::vector<shx_test::Shape> laid_out;
  for (const TestShape& shape : shapes) {
    shx_test::Bytes definition(shape.name.begin(), shape.name.end());
    definition.push_back(0);
    definition.insert(definition.end(), shape.shape_bytes.begin(), shape.shape_bytes.end());
    laid_out.push_back({shape.number, definition});
  }
  const shx_test::Bytes image = shx_test::build_font(laid_out);
  return std::string(image.begin(), image.end());
}

// The 74-byte font: above 21, so one vector unit is two pixels.
//   A (65): pen up, 1 unit up, pen down, 4 units right
//   B (66): pen down, 2 units up, 2 units right
//   a (97): 1 unit right with the pen up
// Drawn from (50, 50) at angle 0: A gives line 50 48 58 48; B, going on from
// (58, 48), gives line 58 48 58 44 and line 58 44 62 44.
inline std::string font_74() {
  return build_shx({
      {0, "ninechars", {21, 7, 0, 0}},
      {65, "", {0x02, 0x14, 0x01, 0x40, 0x00}},
      {66, "", {0x01, 0x24, 0x20, 0x00}},
      {97, "", {0x10, 0x00}},
  });
}

// The same font with above = 0: the start marker divides 21 by it.
inline std::string font_above_0() {
  return build_shx({
      {0, "ninechars", {0, 7, 0, 0}},
      {65, "", {0x02, 0x14, 0x01, 0x40, 0x00}},
  });
}

// Shapes only at the code page 850 codes of u umlaut (0x81) and sharp s
// (0xE1), none at the bytes of their UTF-8 forms (C3 BC, C3 9F) nor at ASCII,
// so the trace shows which bytes reached the renderer.
//   0x81: pen down, 4 units right  -> from (50, 50): line 50 50 58 50
//   0xE1: pen down, 3 units down   -> from (58, 50): line 58 50 58 56
inline std::string font_cp850_letters() {
  return build_shx({
      {0, "cp850", {21, 7, 0, 0}},
      {0x81, "", {0x01, 0x40, 0x00}},
      {0xE1, "", {0x01, 0x3C, 0x00}},
  });
}

}  // namespace e2e
