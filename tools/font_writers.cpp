// The writers of LFF and SVG fonts, and the measures they take from the
// glyphs. Numbers are written by std::to_chars from doubles computed in a
// fixed order, so the files come out byte for byte the same everywhere.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/conversion.h"

namespace tools {
namespace {

// LFF puts the font's height at 9 units.
constexpr double lff_height = 9;
// These are upper limits, since append_number drops trailing zeros: 4.5 is written as 4.5, not
// 4.50000.
constexpr int lff_coordinate_decimals = 5;
constexpr int lff_bulge_decimals = 6;
constexpr int svg_decimals = 3;

// The vector comes by value so that sorting it leaves the caller's order alone. An even count
// gives the mean of the two middle values: 1, 2, 4, 10 gives 3. An empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string code_point_hex(char32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(character));
  return text;
}

// "uni0041" in the Basic Multilingual Plane, "u1F600" beyond it.
std::string glyph_name(char32_t character) {
  char text[16];
  if (character <= 0xFFFF) {
    std::snprintf(text, sizeof text, "uni%04X", static_cast<unsigned>(character));
  } else {
    std::snprintf(text, sizeof text, "u%X", static_cast<unsigned>(character));
  }
  return text;
}

// ---- LFF -------------------------------------------------------------------

void append_lff_stroke(std::string& out, const geometry::Stroke& stroke, double scale) {
  // A vertex's bulge belongs to the segment that arrives at it, so the first vertex is written
  // without one. From (0, 0) to (2, 0) with bulge 1 at scale 1 the line is 0,0;2,0,A1. The bulge
  // is a ratio, so it is not scaled.
  for (std::size_t i = 0; i < stroke.vertices.size(); ++i) {
    const geometry::Vertex& vertex = stroke.vertices[i];
    if (i > 0) out += ';';
    append_number(out, vertex.x * scale, lff_coordinate_decimals);
    out += ',';
    append_number(out, vertex.y * scale, lff_coordinate_decimals);
    if (i > 0 && vertex.bulge != 0) {
      out += ",A";
      append_number(out, vertex.bulge, lff_bulge_decimals);
    }
  }
  out += '\n';
}

void append_header_line(std::string& out, std::string_view key, std::string_view value) {
  std::string line = "# " + std::string(key) + ":";
  // Values line up at 21 characters, one space past the longest key in use, LineSpacingFactor. A
  // longer key would still get one space.
  line.resize(std::max<std::size_t>(line.size() + 1, 21), ' ');
  out += line;
  out += value;
  out += '\n';
}

// ---- SVG font ----------------------------------------------------------------

std::string svg_path(const geometry::Glyph& glyph, double scale) {
  std::string d;
  const auto number = [&](double value) {
    std::string text;
    append_number(text, value * scale, svg_decimals);
    return text;
  };
  for (const geometry::Stroke& stroke : glyph.strokes) {
    for (std::size_t i = 0; i < stroke.vertices.size(); ++i) {
      const geometry::Vertex& vertex = stroke.vertices[i];
      if (!d.empty()) d += ' ';
      // A bulged segment without length would become an arc of radius 0, so it is written as a
      // plain L. The test for a zero bulge must come before arc_circle, which divides by it.
      const bool arc = i > 0 && vertex.bulge != 0 &&
                       (vertex.x != stroke.vertices[i - 1].x || vertex.y != stroke.vertices[i - 1].y);
      if (i == 0) {
        d += "M";
      } else if (!arc) {
        d += "L";
      } else {
        const double radius = arc_circle(stroke.vertices[i - 1], vertex).radius;
        // The bulge is the tangent of a quarter of the arc's angle, so a magnitude above 1 is more
        // than half a circle and sets the large-arc flag. The sweep flag follows the sign: SVG
        // font glyphs have y pointing up, so y is not flipped and 1 turns counterclockwise. From
        // (0, 0) to (2, 0) with bulge 1 at scale 1 the path is M0 0 A1 1 0 0 1 2 0.
        d += "A" + number(radius) + " " + number(radius) + " 0 " + (std::abs(vertex.bulge) > 1 ? "1 " : "0 ") +
             (vertex.bulge > 0 ? "1 " : "0 ");
      }
      append_number(d, vertex.x * scale, svg_decimals);
      d += ' ';
      append_number(d, vertex.y * scale, svg_decimals);
    }
  }
  return d;
}

}  // namespace

// ---- Measures ------------------------------------------------------------------

Circle arc_circle(const geometry::Vertex& from, const geometry::Vertex& to) {
  // The bulge of the end vertex describes the arc. It must not be 0, since the offset and the
  // radius both divide by it.
  const double bulge = to.bulge;
  const double chord_x = to.x - from.x;
  const double chord_y = to.y - from.y;
  // The centre lies on the chord's perpendicular bisector, (1 - b^2) / (4 b)
  // chord lengths to the left of the chord.
  const double offset = (1 - bulge * bulge) / (4 * bulge);
  // IEEE 754 requires a correctly rounded square root but not a correctly rounded std::hypot,
  // which could change the last digits between platforms.
  const double chord = std::sqrt(chord_x * chord_x + chord_y * chord_y);
  Circle circle;
  // From (0, 0) to (2, 0) with bulge 0.5 the offset is 0.375, the centre (1, 0.75) and the radius
  // 1.25. A negative bulge, or one above 1, turns the offset negative and puts the centre right of
  // the chord; with both, it is left again.
  circle.centre_x = (from.x + to.x) / 2 - chord_y * offset;
  circle.centre_y = (from.y + to.y) / 2 + chord_x * offset;
  circle.radius = chord * (1 + bulge * bulge) / (4 * std::abs(bulge));
  return circle;
}

geometry::Box ink_box(const geometry::Glyph& glyph) { return geometry::ink_box(glyph.strokes); }

SpacingFit fit_spacing(const ConvertedFont& font) {
  // LFF sets the next glyph a fixed gap after the ink's right edge, while the source font gives
  // each glyph its own advance. The gap is the median of advance minus right edge, and the second
  // loop measures the error it leaves.
  SpacingFit fit;
  std::vector<double> gaps;
  std::vector<double> right_edges;
  std::vector<double> advances;
  std::vector<double> all_advances;
  for (const ConvertedGlyph& converted : font.glyphs) {
    all_advances.push_back(converted.glyph.advance.x);
    if (converted.character == U' ') fit.word_spacing = converted.glyph.advance.x;
    const geometry::Box box = ink_box(converted.glyph);
    if (box.empty) continue;
    gaps.push_back(converted.glyph.advance.x - box.max_x);
    right_edges.push_back(box.max_x);
    advances.push_back(converted.glyph.advance.x);
  }
  // Without a space glyph, or when its advance is 0, a typical advance stands in, with inkless
  // glyphs counted too.
  if (fit.word_spacing == 0) fit.word_spacing = median(all_advances);
  fit.letter_spacing = median(gaps);
  double total = 0;
  for (std::size_t i = 0; i < right_edges.size(); ++i) {
    // Right edges 4, 6, 5 with advances 6, 8, 9 give gaps 2, 2, 4 and a letter spacing of 2. At
    // height 10 the differences are 0, 0 and 0.2. Dividing by the height makes them independent of
    // the font's units, so the height must not be 0.
    const double difference = std::abs(right_edges[i] + fit.letter_spacing - advances[i]) / font.height;
    total += difference;
    fit.max_difference = std::max(fit.max_difference, difference);
  }
  fit.measured = right_edges.size();
  if (fit.measured > 0) fit.mean_difference = total / static_cast<double>(fit.measured);
  return fit;
}

// ---- Text ------------------------------------------------------------------------

void append_number(std::string& out, double value, int decimals) {
  // The value in units of the last decimal, rounded half away from zero: one
  // correctly rounded product and an exact rounding, so every processor with
  // IEEE doubles writes the same digits. Values too large for that are rare
  // and go through std::to_chars.
  static constexpr double powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  char text[400];
  char* end = text;
  // Below 2^53 a double holds every integer exactly and the result fits a long long. NaN and
  // infinity fail the comparison and go to the other branch, so std::llround never gets them. The
  // range test on decimals guards the index into powers.
  if (decimals >= 0 && decimals <= 9 && std::abs(value * powers[decimals]) < 0x1p53) {
    const long long units = std::llround(value * powers[decimals]);
    const unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units) : units;
    char digits[32];
    const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    if (units < 0) *end++ = '-';
    // 0.05 at three decimals is 50 units: two digits, so whole is -1, and one filler zero after
    // the point gives 0.050. 12.5 is 12500 units, whole is 2, and the text is 12.500.
    const int whole = count - decimals;  // digits before the point
    if (whole <= 0) {
      *end++ = '0';
    } else {
      end = std::copy(digits, digits + whole, end);
    }
    if (decimals > 0) {
      *end++ = '.';
      for (int i = whole; i < 0; ++i) *end++ = '0';
      end = std::copy(digits + std::max(whole, 0), digits + count, end);
    }
  } else {
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    end = result.ec == std::errc() ? result.ptr : text;
  }
  // Zeros are stripped only behind a point, so 100 at no decimals stays 100. The loop needs no
  // bound because the point itself stops it.
  if (std::find(text, end, '.') != end) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  // The branch above takes its sign from the rounded units, so it writes no negative zero.
  // std::to_chars can, and a failed conversion leaves the text empty; both become a plain 0.
  if (end == text || (end - text == 2 && text[0] == '-' && text[1] == '0')) {
    out += '0';
    return;
  }
  out.append(text, end);
}

std::string compact_number(double value, int decimals) {
  std::string number;
  append_number(number, value, decimals);
  return number;
}

std::string utf8_of(char32_t character) {
  std::string out;
  // U+00E9 becomes the bytes C3 A9. Surrogates and values above U+10FFFF are not tested here;
  // gather_glyphs has dropped them through printable.
  const auto c = static_cast<std::uint32_t>(character);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string xml_attribute(std::string_view text) {
  std::string out;
  // Working byte by byte is enough, since bytes of multi-byte UTF-8 characters are 0x80 or more
  // and pass unchanged. Apostrophes need no escape because svg_font puts attributes in double
  // quotes.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;  // XML cannot hold most of them; none is needed
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// ---- The formats -----------------------------------------------------------------

std::string lff_font(const ConvertedFont& font, std::string_view creator) {
  const double scale = lff_height / font.height;
  // The fit is in font units, so both spacings are scaled when written. The two differences are
  // already fractions of the height and are written as they are.
  const SpacingFit fit = fit_spacing(font);
  std::string out;
  append_header_line(out, "Format", "LibreCAD Font 1");
  append_header_line(out, "Creator", creator);
  append_header_line(out, "Version", "1");
  append_header_line(out, "Name", font.family);
  append_header_line(out, "Encoding", "UTF-8");
  append_header_line(out, "LetterSpacing", compact_number(fit.letter_spacing * scale, lff_coordinate_decimals));
  append_header_line(out, "WordSpacing", compact_number(fit.word_spacing * scale, lff_coordinate_decimals));
  append_header_line(out, "LineSpacingFactor", "1");
  append_header_line(out, "Author", "unknown (converted from an SHX font)");
  append_header_line(out, "License", "that of the SHX font");
  out += "#\n";
  out += "# Notes: text set with LetterSpacing strays from the SHX font's advances by\n";
  out += "#        " + compact_number(fit.mean_difference, 4) + " of the height on average, " +
         compact_number(fit.max_difference, 4) + " at most.\n";
  for (const ConvertedGlyph& converted : font.glyphs) {
    if (ink_box(converted.glyph).empty) continue;  // LFF advances by ink; the space is WordSpacing
    out += "\n[" + code_point_hex(converted.character) + "] " + utf8_of(converted.character) + "\n";
    for (const geometry::Stroke& stroke : converted.glyph.strokes) append_lff_stroke(out, stroke, scale);
  }
  return out;
}

double svg_units_per_font_unit(const ConvertedFont& font) {
  // The factor brings the em near 1000 units and is whole, so whole coordinates stay whole. Height
  // 21 and descent 7 give 1000 / 28, rounded to 36, and an em of 1008. For an em above 2000 the
  // quotient rounds to 0, and the factor stays 1.
  const double em = font.height + font.descent;
  return std::max(1.0, std::round(1000 / em));
}

std::string svg_font(const ConvertedFont& font) {
  const double scale = svg_units_per_font_unit(font);
  const auto number = [&](double value) { return compact_number(value * scale, svg_decimals); };
  std::vector<double> advances;
  for (const ConvertedGlyph& converted : font.glyphs) advances.push_back(converted.glyph.advance.x);
  // The median advance serves both the font's default and the missing glyph.
  const std::string default_advance = number(median(advances));
  const std::string family = xml_attribute(font.family);

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n<defs>\n";
  out += "<font id=\"shxconv\" horiz-adv-x=\"" + default_advance + "\">\n";
  out += "<font-face font-family=\"" + family + "\" units-per-em=\"" +
         compact_number(std::round(scale * (font.height + font.descent)), 0) + "\" ascent=\"" + number(font.height) +
         "\" descent=\"" + number(font.descent) + "\" cap-height=\"" + number(font.height) + "\"/>\n";
  out += "<missing-glyph horiz-adv-x=\"" + default_advance + "\"/>\n";
  for (const ConvertedGlyph& converted : font.glyphs) {
    out += "<glyph unicode=\"" + xml_attribute(utf8_of(converted.character)) + "\" glyph-name=\"" +
           glyph_name(converted.character) + "\" horiz-adv-x=\"" + number(converted.glyph.advance.x) + "\"";
    const std::string d = svg_path(converted.glyph, scale);
    // A glyph without strokes, such as a space, keeps its element for the advance and just has no
    // path.
    if (!d.empty()) out += " d=\"" + d + "\"";
    out += "/>\n";
  }
  out += "</font>\n</defs>\n</svg>\n";
  return out;
}

}  // namespace tools
