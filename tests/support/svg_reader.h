// Reads the SVG documents shxtext writes back with a real XML parser
// (libxml2): the strokes of each group and the outlined rectangles.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace test_support {

struct SvgSegment {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const SvgSegment&) const = default;
  bool operator<(const SvgSegment& other) const;
};

// For test failure messages: "(x1,y1)-(x2,y2)".
void PrintTo(const SvgSegment& segment, std::ostream* out);

// A <g> with a stroke colour and the <line> and <polyline> strokes directly in it.
struct SvgGroup {
  std::string id;
  std::string stroke;     // "#FFFFFF"
  std::string transform;  // as written, "" for none
  std::vector<SvgSegment> segments;  // a polyline of n points gives n - 1
  std::string title;                 // of a <title> directly in the group
  std::string stroke_width;          // as written
  std::vector<std::string> paths;    // the d of each <path> directly in it
};

struct SvgRectangle {
  std::string id;
  std::string stroke;  // "" for the filled background
  std::string fill;
  std::string title;
  double x = 0, y = 0, width = 0, height = 0;
};

struct SvgDocument {
  double width = 0, height = 0;
  std::vector<double> view_box;  // x, y, width, height
  std::vector<SvgGroup> groups;
  std::vector<SvgRectangle> rectangles;

  const SvgGroup* group(const std::string& id) const;
  const SvgRectangle* rectangle(const std::string& id) const;
  // Every segment of every group of that stroke colour.
  std::vector<SvgSegment> segments_in(const std::string& stroke) const;
};

// nullopt, with libxml2's reason in `error`, when the text is not well-formed
// XML or its root is not an <svg> element in the SVG namespace.
std::optional<SvgDocument> read_svg(const std::string& text, std::string& error);

// The segment with its ends ordered, for comparing strokes drawn either way.
SvgSegment undirected(SvgSegment segment);

}  // namespace test_support
