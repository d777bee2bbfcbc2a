// The C library's drawings of texts, for the web module's tests to compare
// with: reads one case a line from standard input and writes one JSON line
// each. A case is tab-separated:
//   font  bigfont(or -)  height  width-factor  oblique  rotation  halign  valign
//   tolerance  arcs(0/1)  text as hexadecimal UTF-8 bytes
// and its answer {"strokes":[[x0,y0,x1,y1,...],...]} (x,y,bulge per vertex
// with arcs), or {"error":code,"message":"..."}. Numbers are printed with 17
// significant digits, so that they read back as the same doubles.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "shxtext/shxtext.h"

namespace {

// A path that cannot be opened gives an empty vector: the stream then yields no bytes, and nothing
// is reported here, so the failure only shows in what shx_font_open_memory answers.
std::vector<char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes two hexadecimal digits for each byte, so "c3a9" becomes the two bytes of é; an odd digit
// left at the end is ignored. std::stoi throws on a pair that does not start with a hexadecimal
// digit.
std::string from_hex(const std::string& hex) {
  std::string text;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return text;
}

void append_number(std::string& out, double value) {
  // The longest a double gets with %.17g is 24 characters (sign, 17 digits, point, an exponent
  // such as e-308), so 40 hold it with its terminating zero.
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  out += text;
}

// Collects the strokes of one case. The drawing callbacks get it through their `user` pointer, so
// it must outlive the draw call.
struct Output {
  std::string json;
  // Decides whether a comma goes before the next stroke; JSON allows none before the first or
  // after the last.
  bool first = true;
  void open_stroke() {
    json += first ? "[" : ",[";
    first = false;
  }
};

int add_points(void* user, const double* xy, size_t count) {
  auto& out = *static_cast<Output*>(user);
  out.open_stroke();
  // `xy` holds x and y in turn, so `count` points are 2 * count numbers: the points (0,0) and
  // (1,2) give [0,0,1,2].
  for (size_t i = 0; i < 2 * count; ++i) {
    if (i != 0) out.json += ',';
    append_number(out.json, xy[i]);
  }
  out.json += ']';
  return 0;
}

int add_vertices(void* user, const shx_vertex* vertices, size_t count) {
  auto& out = *static_cast<Output*>(user);
  out.open_stroke();
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) out.json += ',';
    append_number(out.json, vertices[i].x);
    out.json += ',';
    append_number(out.json, vertices[i].y);
    out.json += ',';
    append_number(out.json, vertices[i].bulge);
  }
  out.json += ']';
  return 0;
}

std::string error_json(const shx_error& error) {
  std::string message;
  for (const char c : std::string(error.message)) {
    if (c == '"' || c == '\\') message += '\\';
    // Control characters are dropped, since JSON strings may not hold them raw. Without the cast,
    // bytes from 0x80 up would be negative where char is signed, and UTF-8 text would vanish.
    if (static_cast<unsigned char>(c) >= 0x20) message += c;
  }
  return "{\"error\":" + std::to_string(error.code) + ",\"message\":\"" + message + "\"}";
}

// One table serves both directions, so center and bottom share 1, and right and middle share 2.
// Other names, such as left or baseline, give 0.
int align_of(const std::string& name) {
  if (name == "center" || name == "bottom") return 1;
  if (name == "right" || name == "middle") return 2;
  if (name == "top") return 3;
  return 0;
}

std::string answer(const std::vector<std::string>& fields) {
  const std::vector<char> primary = file_bytes(fields[0]);
  const std::vector<char> bigfont = fields[1] == "-" ? std::vector<char>() : file_bytes(fields[1]);
  shx_error error;
  shx_font* font = shx_font_open_memory(primary.data(), primary.size(), fields[1] == "-" ? nullptr : bigfont.data(),
                                        bigfont.size(), &error);
  if (font == nullptr) return error_json(error);
  shx_style style;
  shx_style_init(&style);
  style.height = std::stod(fields[2]);
  style.width_factor = std::stod(fields[3]);
  style.oblique = std::stod(fields[4]);
  style.rotation = std::stod(fields[5]);
  style.halign = align_of(fields[6]);
  style.valign = align_of(fields[7]);
  const double tolerance = std::stod(fields[8]);
  const std::string text = from_hex(fields[10]);
  Output out;
  out.json = "{\"strokes\":[";
  const int result = fields[9] == "1"
                         ? shx_draw_arcs(font, text.c_str(), &style, tolerance, add_vertices, &out, &error)
                         : shx_draw(font, text.c_str(), &style, tolerance, add_points, &out, &error);
  shx_font_close(font);
  // A draw that fails midway may already have added strokes; they are discarded, so the line holds
  // either strokes or an error.
  if (result != 0) return error_json(error);
  return out.json + "]}";
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    // std::getline yields no field after a final tab, so a case whose text is empty arrives with
    // ten fields.
    if (fields.size() == 10) fields.emplace_back();  // the empty text
    if (fields.size() != 11) {
      std::cout << "{\"error\":-1,\"message\":\"a case has " << fields.size() << " fields, not 11\"}\n";
      // The error line has already answered this case, so the answers stay in step with the input
      // lines.
      continue;
    }
    std::cout << answer(fields) << '\n';
  }
  return 0;
}
