// The SVG of a page. Paths use absolute M, L and A and a Z where a stroke
// closes with a straight piece; a bulge becomes an arc of radius
// |chord| (1 + b^2) / (4 |b|), never more than a half turn, so its large-arc
// flag is 0. Numbers are the shortest decimals that read back exactly.
#include <charconv>
#include <cmath>
#include <string>

#include "drawing/drawing.h"

namespace drawing {
namespace {

std::string hex_colour(const Colour& colour) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "#";
  for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
    text += digits[part >> 4];
    text += digits[part & 0x0F];
  }
  return text;
}

// The length of the UTF-8 sequence that starts at text[i], or 0 when it is not one.
std::size_t utf8_length(const std::string& text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// For attribute values and text: the five characters XML reserves escaped,
// UTF-8 sequences kept, any other byte from 0x80 a character reference of its
// own value (as if it were Latin-1), control characters as '?'.
std::string escaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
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
          if (const std::size_t length = utf8_length(text, i); length != 0) {
            out.append(text, i, length);
            i += length - 1;
          } else {
            out += "&#" + std::to_string(byte) + ";";
          }
        } else {
          out += '?';  // control characters have no place in XML 1.0
        }
    }
  }
  return out;
}

// The shortest decimal that reads back as `value`, -0 as 0, appended.
void append_number(std::string& out, double value) {
  if (value == 0) {
    out += '0';  // -0 too
    return;
  }
  char text[32];
  // Whole numbers below 10,000, common in drawings, the quick way: the
  // shortest form of such a number is its digits.
  const bool small_whole = std::fabs(value) < 10000 && value == std::trunc(value);
  const auto result = small_whole ? std::to_chars(text, text + sizeof text, static_cast<int>(value))
                                  : std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void append_point(std::string& out, double x, double y) {
  append_number(out, x);
  out += ' ';
  append_number(out, -y);
}

void append_path_data(std::string& d, const geometry::Stroke& stroke) {
  const std::vector<geometry::Vertex>& v = stroke.vertices;
  if (v.empty()) return;
  d += 'M';
  append_point(d, v[0].x, v[0].y);
  const bool closes = v.size() > 2 && v.back().x == v.front().x && v.back().y == v.front().y && v.back().bulge == 0;
  const std::size_t last = closes ? v.size() - 1 : v.size();
  for (std::size_t i = 1; i < last; ++i) {
    const double bulge = v[i].bulge;
    if (bulge == 0) {
      d += 'L';
    } else {
      const double dx = v[i].x - v[i - 1].x, dy = v[i].y - v[i - 1].y;
      const double chord = std::sqrt(dx * dx + dy * dy);
      const double radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
      // Counterclockwise with y upward is counterclockwise as seen, SVG's sweep flag 0.
      d += 'A';
      append_number(d, radius);
      d += ' ';
      append_number(d, radius);
      d += bulge > 0 ? " 0 0 0 " : " 0 0 1 ";
    }
    append_point(d, v[i].x, v[i].y);
  }
  if (closes) d += 'Z';
}

void write_layer(std::string& out, const Layer& layer) {
  out += "<g";
  if (!layer.id.empty()) out += " id=\"" + escaped(layer.id) + "\"";
  out += " stroke=\"" + hex_colour(layer.colour) + "\" stroke-width=\"" + number(layer.stroke_width) + "\">\n";
  if (!layer.title.empty()) out += "<title>" + escaped(layer.title) + "</title>\n";
  for (const geometry::Stroke& stroke : layer.strokes) {
    out += "<path d=\"";
    append_path_data(out, stroke);
    out += "\"/>\n";
  }
  if (layer.font) {
    for (const Label& label : layer.labels) {
      for (const geometry::Stroke& stroke : label_strokes(*layer.font, label)) {
        out += "<path d=\"";
        append_path_data(out, stroke);
        out += "\"/>\n";
      }
    }
  }
  out += "</g>\n";
}

}  // namespace

std::string number(double value) {
  std::string text;
  append_number(text, value);
  return text;
}

std::string svg_document(const Page& page) {
  const geometry::Box& f = page.frame;
  const std::string x = number(f.min_x), y = number(-f.max_y);
  const std::string width = number(f.max_x - f.min_x), height = number(f.max_y - f.min_y);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\"" + height +
         "\" viewBox=\"" + x + " " + y + " " + width + " " + height + "\">\n";
  if (page.background) {
    out += "<rect id=\"background\" x=\"" + x + "\" y=\"" + y + "\" width=\"" + width + "\" height=\"" + height +
           "\" fill=\"" + hex_colour(*page.background) + "\"/>\n";
  }
  out += "<g fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const Layer& layer : page.layers) write_layer(out, layer);
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace drawing
