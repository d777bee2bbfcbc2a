// Reads an ASCII DXF file back as its group codes and values, and its
// LWPOLYLINE entities as strokes with their bulges.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct DxfGroup {
  int code = 0;
  std::string value;
};

struct DxfVertex {
  double x = 0, y = 0;
  double bulge = 0;  // of the piece that starts here, as DXF keeps it
};

struct DxfPolyline {
  std::string layer;
  long declared_count = -1;  // group 90
  long flags = 0;            // group 70
  long true_colour = -1;     // group 420
  std::vector<DxfVertex> vertices;
};

struct DxfFile {
  std::vector<DxfGroup> groups;
  std::vector<std::string> sections;  // the names, in order
  std::string version;                // $ACADVER
  std::vector<DxfPolyline> polylines;
  std::vector<std::string> entity_kinds;  // every entity of ENTITIES, in order
};

// nullopt, with the reason, when the text is not pairs of lines with integer
// codes ending in "0 EOF".
std::optional<DxfFile> read_dxf(const std::string& text, std::string& error);

}  // namespace test_support
