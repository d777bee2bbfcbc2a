// A vector picture as an SVG document. Strokes keep the coordinates they were
// drawn in; a group that was placed gets that placement as its transform, and
// one translation by half a pixel puts every stroke through pixel centres, as
// the screen draws them. Square line caps make a stroke cover its end pixels
// (and a one-point stroke one pixel).
#include <cmath>
#include <cstdio>
#include <string>

#include "gfx/vector_picture.h"

namespace gfx {
namespace {

// Whole numbers without a fraction, others with at most six decimals.
std::string number(double value) {
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  std::string written = text;
  while (written.back() == '0') written.pop_back();
  if (written.back() == '.') written.pop_back();
  return written;
}

std::string colour_of(std::uint8_t index) {
  const Rgb rgb = vga_palette[index & 0x0F];
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.red, rgb.green, rgb.blue);
  return text;
}

// For attribute values and text: the five characters XML reserves escaped,
// every byte from 0x80 a character reference of its own value (as if it were
// Latin-1), so the document is valid UTF-8 whatever bytes a name holds, and
// control characters, which XML cannot hold, as '?'.
std::string escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (byte >= 0x20 && byte < 0x7F) {
          out += c;
        } else if (byte >= 0x80) {
          out += "&#" + std::to_string(byte) + ";";
        } else {
          out += '?';  // control characters have no place in XML 1.0
        }
    }
  }
  return out;
}

std::string id_attribute(const std::string& id) { return id.empty() ? "" : " id=\"" + escaped(id) + "\""; }

std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Segments that each start where the one before ended form one polyline.
void write_segments(std::string& out, const std::vector<Segment>& segments) {
  std::size_t first = 0;
  while (first < segments.size()) {
    std::size_t last = first;
    while (last + 1 < segments.size() && segments[last + 1].x1 == segments[last].x2 &&
           segments[last + 1].y1 == segments[last].y2) {
      ++last;
    }
    const Segment& start = segments[first];
    if (last == first) {
      out += "<line x1=\"" + std::to_string(start.x1) + "\" y1=\"" + std::to_string(start.y1) + "\" x2=\"" +
             std::to_string(start.x2) + "\" y2=\"" + std::to_string(start.y2) + "\"/>\n";
    } else {
      out += "<polyline points=\"" + point(start.x1, start.y1);
      for (std::size_t i = first; i <= last; ++i) out += " " + point(segments[i].x2, segments[i].y2);
      out += "\"/>\n";
    }
    first = last + 1;
  }
}

// One pixel of the picture, whatever the group's scale; or of the viewer.
std::string stroke_attributes(const VectorPicture& picture, const Placement& placement) {
  if (picture.hairlines) return " stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"";
  return " stroke-width=\"" + number(placement.scale > 0 ? 1.0 / placement.scale : 1.0) + "\"";
}

void write_group(std::string& out, const VectorPicture& picture, const StrokeGroup& group) {
  const Placement& place = group.placement;
  out += "<g" + id_attribute(group.id) + " stroke=\"" + colour_of(group.colour) + "\"" +
         stroke_attributes(picture, place);
  if (place.scale != 1.0 || place.dx != 0.0 || place.dy != 0.0) {
    out += " transform=\"matrix(" + number(place.scale) + " 0 0 " + number(place.scale) + " " + number(place.dx) +
           " " + number(place.dy) + ")\"";
  }
  out += ">\n";
  write_segments(out, group.segments);
  out += "</g>\n";
}

void write_frame(std::string& out, const Frame& frame) {
  out += "<rect" + id_attribute(frame.id) + " x=\"" + std::to_string(frame.left) + "\" y=\"" +
         std::to_string(frame.top) + "\" width=\"" + std::to_string(frame.right - frame.left) + "\" height=\"" +
         std::to_string(frame.bottom - frame.top) + "\" stroke=\"" + colour_of(frame.colour) + "\"";
  if (frame.title.empty()) {
    out += "/>\n";
  } else {
    out += "><title>" + escaped(frame.title) + "</title></rect>\n";
  }
}

}  // namespace

std::string svg_document(const VectorPicture& picture) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(picture.width_pixels) +
         "\" height=\"" + std::to_string(picture.height_pixels) + "\" viewBox=\"" + number(picture.view_x) + " " +
         number(picture.view_y) + " " + number(picture.view_width) + " " + number(picture.view_height) + "\">\n";
  out += "<rect x=\"" + number(picture.view_x) + "\" y=\"" + number(picture.view_y) + "\" width=\"" +
         number(picture.view_width) + "\" height=\"" + number(picture.view_height) + "\" fill=\"" +
         colour_of(picture.background) + "\"/>\n";
  out += "<g transform=\"translate(0.5 0.5)\" fill=\"none\" stroke-linecap=\"square\" stroke-linejoin=\"round\">\n";
  if (!picture.frames.empty()) {
    out += "<g stroke-width=\"1\">\n";
    for (const Frame& frame : picture.frames) write_frame(out, frame);
    out += "</g>\n";
  }
  for (const StrokeGroup& group : picture.groups) write_group(out, picture, group);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace gfx
