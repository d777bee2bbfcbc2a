/*
 * Parses the text into a libxml2 tree, checks the root, and copies what the tests compare into
 * plain structs. A recursive walk goes down through g elements only, recording groups that have a
 * stroke, and rectangles, in document order with an outer group before its inner ones. Transforms
 * are kept as text and not applied to the coordinates. The tree is freed before the document is
 * returned, so the structs own copies of their strings.
 */
#include "tests/support/svg_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <sstream>
#include <tuple>

namespace test_support {
namespace {

// A missing attribute and an empty one both give "". The value from xmlGetProp belongs to the
// caller, so it is freed once copied.
std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// The type is checked first because text and comments are siblings of the elements too. Only the
// local name is compared, without its namespace.
bool named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Reads the leading integer: "12.7" gives 12, and text without a number gives 0.
int integer(const std::string& text) { return std::atoi(text.c_str()); }

// Joins each corner to the one before it: "0,0 4,0 4,3" gives (0,0)-(4,0) and (4,0)-(4,3). Pairs
// are split at white space, so none may stand around the comma. Fewer than two corners give no
// segment.
std::vector<SvgSegment> polyline_segments(const std::string& points) {
  std::vector<std::pair<int, int>> corners;
  std::istringstream in(points);
  std::string pair;
  while (in >> pair) {
    const std::size_t comma = pair.find(',');
    corners.emplace_back(integer(pair.substr(0, comma)), integer(pair.substr(comma + 1)));
  }
  std::vector<SvgSegment> segments;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    segments.push_back({corners[i - 1].first, corners[i - 1].second, corners[i].first, corners[i].second});
  }
  return segments;
}

std::string text_of(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

void collect(xmlNode* node, SvgDocument& document) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (named(child, "g")) {
      if (!attribute(child, "stroke").empty()) {
        // The values follow the field order of SvgGroup; segments, title and paths start empty and
        // are filled from the children below.
        SvgGroup group{attribute(child, "id"), attribute(child, "stroke"), attribute(child, "transform"), {}, "",
                       attribute(child, "stroke-width"), {}};
        for (xmlNode* stroke = child->children; stroke != nullptr; stroke = stroke->next) {
          if (named(stroke, "title")) group.title = text_of(stroke);
          if (named(stroke, "path")) group.paths.push_back(attribute(stroke, "d"));
          if (named(stroke, "line")) {
            group.segments.push_back({integer(attribute(stroke, "x1")), integer(attribute(stroke, "y1")),
                                      integer(attribute(stroke, "x2")), integer(attribute(stroke, "y2"))});
          } else if (named(stroke, "polyline")) {
            const auto more = polyline_segments(attribute(stroke, "points"));
            group.segments.insert(group.segments.end(), more.begin(), more.end());
          }
        }
        document.groups.push_back(std::move(group));
      }
      // Done for groups without a stroke as well, so that stroked groups inside them are found. An
      // inner group's strokes are not added to the outer group.
      collect(child, document);
    } else if (named(child, "rect")) {
      SvgRectangle rectangle{attribute(child, "id"), attribute(child, "stroke"), attribute(child, "fill"), "",
                             std::atof(attribute(child, "x").c_str()), std::atof(attribute(child, "y").c_str()),
                             std::atof(attribute(child, "width").c_str()),
                             std::atof(attribute(child, "height").c_str())};
      for (xmlNode* inner = child->children; inner != nullptr; inner = inner->next) {
        if (named(inner, "title")) rectangle.title = text_of(inner);
      }
      document.rectangles.push_back(rectangle);
    }
  }
}

}  // namespace

bool SvgSegment::operator<(const SvgSegment& other) const {
  return std::tie(x1, y1, x2, y2) < std::tie(other.x1, other.y1, other.x2, other.y2);
}

void PrintTo(const SvgSegment& s, std::ostream* out) {
  *out << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

// Puts the smaller end first, by x and then by y: (5,0)-(1,2) becomes (1,2)-(5,0).
SvgSegment undirected(SvgSegment s) {
  if (std::tie(s.x2, s.y2) < std::tie(s.x1, s.y1)) return {s.x2, s.y2, s.x1, s.y1};
  return s;
}

// The first group with the id wins. The pointer leads into `groups`, so it is valid only while the
// document lives and that vector is unchanged.
const SvgGroup* SvgDocument::group(const std::string& id) const {
  for (const SvgGroup& g : groups) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

const SvgRectangle* SvgDocument::rectangle(const std::string& id) const {
  for (const SvgRectangle& r : rectangles) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

// Colours are compared as text, so "#fff" does not match "#FFFFFF".
std::vector<SvgSegment> SvgDocument::segments_in(const std::string& stroke) const {
  std::vector<SvgSegment> all;
  for (const SvgGroup& g : groups) {
    if (g.stroke == stroke) all.insert(all.end(), g.segments.begin(), g.segments.end());
  }
  return all;
}

std::optional<SvgDocument> read_svg(const std::string& text, std::string& error) {
  // The flags forbid network access and keep the parser from printing; the reason is fetched from
  // its last error instead.
  xmlDoc* parsed = xmlReadMemory(text.data(), static_cast<int>(text.size()), "picture.svg", nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (parsed == nullptr) {
    const xmlError* last = xmlGetLastError();
    error = last != nullptr && last->message != nullptr ? last->message : "not well-formed XML";
    return std::nullopt;
  }
  xmlNode* root = xmlDocGetRootElement(parsed);
  const bool svg_root = root != nullptr && named(root, "svg") && root->ns != nullptr &&
                        xmlStrcmp(root->ns->href, reinterpret_cast<const xmlChar*>("http://www.w3.org/2000/svg")) == 0;
  if (!svg_root) {
    error = "the root element is not <svg> in the SVG namespace";
    xmlFreeDoc(parsed);
    return std::nullopt;
  }
  SvgDocument document;
  document.width = std::atof(attribute(root, "width").c_str());
  document.height = std::atof(attribute(root, "height").c_str());
  std::istringstream view(attribute(root, "viewBox"));
  // Stops at the first thing that is not a number, so the values must be separated by white space.
  for (double value = 0; view >> value;) document.view_box.push_back(value);
  collect(root, document);
  xmlFreeDoc(parsed);
  return document;
}

}  // namespace test_support
