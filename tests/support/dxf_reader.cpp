/*
 * Turns DXF text into pairs of group code and value, then into the parts that tests look at.
 * read_dxf pairs the lines and refuses malformed text before any structure is read. read_structure
 * then walks the finished groups once, carrying the current section and the open polyline from
 * group to group.
 */
#include "tests/support/dxf_reader.h"

#include <cstdlib>
#include <sstream>

namespace test_support {
namespace {

// Takes off the '\r' of CRLF line ends and the spaces that pad group codes.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

void read_structure(DxfFile& file) {
  std::string section;
  // Points into file.polylines, which may move when it grows. Each group 0 clears it, and it is
  // set again only after the new element is in place.
  DxfPolyline* polyline = nullptr;
  for (std::size_t i = 0; i < file.groups.size(); ++i) {
    const DxfGroup& g = file.groups[i];
    const bool next_is_name = i + 1 < file.groups.size() && file.groups[i + 1].code == 2;
    if (g.code == 0) polyline = nullptr;
    if (g.code == 0 && g.value == "SECTION" && next_is_name) {
      section = file.groups[i + 1].value;
      file.sections.push_back(section);
      // Falling through would list "SECTION" itself among the entity kinds when ENTITIES opens.
      continue;
    }
    if (g.code == 9 && g.value == "$ACADVER" && i + 1 < file.groups.size()) file.version = file.groups[i + 1].value;
    if (section != "ENTITIES") continue;
    if (g.code == 0 && g.value != "ENDSEC") {
      file.entity_kinds.push_back(g.value);
      if (g.value == "LWPOLYLINE") {
        file.polylines.emplace_back();
        polyline = &file.polylines.back();
      }
      continue;
    }
    if (polyline == nullptr) continue;
    const double number = std::strtod(g.value.c_str(), nullptr);
    switch (g.code) {
      case 8: polyline->layer = g.value; break;
      case 90: polyline->declared_count = std::atol(g.value.c_str()); break;
      case 70: polyline->flags = std::atol(g.value.c_str()); break;
      case 420: polyline->true_colour = std::atol(g.value.c_str()); break;
      // Group 10 opens a vertex and groups 20 and 42 complete the latest one, so their order
      // matters.
      case 10: polyline->vertices.push_back({number, 0, 0}); break;
      case 20:
        if (!polyline->vertices.empty()) polyline->vertices.back().y = number;
        break;
      case 42:
        if (!polyline->vertices.empty()) polyline->vertices.back().bulge = number;
        break;
    }
  }
}

}  // namespace

std::optional<DxfFile> read_dxf(const std::string& text, std::string& error) {
  DxfFile file;
  std::istringstream in(text);
  std::string code_line, value_line;
  while (std::getline(in, code_line)) {
    if (!std::getline(in, value_line)) {
      error = "a group code without its value";
      return std::nullopt;
    }
    const std::string code = trimmed(code_line);
    char* end = nullptr;
    const long number = std::strtol(code.c_str(), &end, 10);
    // strtol accepts an empty string and stops quietly at trailing text, so both are checked.
    if (code.empty() || *end != '\0') {
      error = "not a group code: \"" + code + "\"";
      return std::nullopt;
    }
    file.groups.push_back({static_cast<int>(number), trimmed(value_line)});
  }
  if (file.groups.empty() || file.groups.back().code != 0 || file.groups.back().value != "EOF") {
    error = "the file does not end with 0 EOF";
    return std::nullopt;
  }
  read_structure(file);
  return file;
}

}  // namespace test_support
