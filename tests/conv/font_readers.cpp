/*
 * Turns LFF text and SVG font XML back into plain stroke lists, so that both formats can be
 * compared with the geometry in the same way. read_lff works line by line and adds the strokes of
 * referenced characters once all glyphs are known. read_svg_font lets libxml2 build the tree and
 * keeps each glyph's path as checked commands, which strokes_of later converts to vertices with
 * bulges. Both readers return nullopt and set `error` on input they do not accept. Callers pass
 * `error` in empty, because read_svg_font also uses it as its stop signal.
 */
#include "tests/conv/font_readers.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace conv_test {
namespace {

// Accepts a text only if strtod consumes all of it, so "1.5x" gives nullopt.
std::optional<double> number(const std::string& text) {
  // For an empty text strtod stops where it began, which is also the end, so without this test ""
  // would pass as 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return value;
}

// Empty parts between separators are kept, but a separator at the very end adds none: "a;;b" gives
// three parts and "a;" one. An empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// Strips spaces and tabs only. A blank text is handled first, since there is no first character to
// cut from.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads vertices such as "0,0;3.6,9;9,4.5,A1": the first two have bulge 0, and the third ends an
// arc of bulge 1. One bad field rejects the whole stroke.
std::optional<ReadStroke> lff_stroke(const std::string& line) {
  ReadStroke stroke;
  for (const std::string& vertex : split(line, ';')) {
    const std::vector<std::string> fields = split(vertex, ',');
    if (fields.size() != 2 && fields.size() != 3) return std::nullopt;
    const std::optional<double> x = number(fields[0]);
    const std::optional<double> y = number(fields[1]);
    std::optional<double> bulge = 0.0;
    // A third field without the leading A becomes nullopt, which the next check treats like an
    // unreadable number.
    if (fields.size() == 3) bulge = fields[2].starts_with("A") ? number(fields[2].substr(1)) : std::nullopt;
    if (!x || !y || !bulge) return std::nullopt;
    stroke.push_back({*x, *y, *bulge});
  }
  return stroke;
}

// ---- SVG font ----------------------------------------------------------------

std::string attribute(xmlNode* node, const char* name, bool* present = nullptr) {
  // xmlGetProp returns an allocated copy that the caller must release, so the text is copied into
  // a string before xmlFree.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  // A missing attribute and an empty one both yield "", and only this flag tells them apart.
  if (present) *present = value != nullptr;
  if (value == nullptr) return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// The type is tested first because text and comment nodes also stand among the children and carry
// names of their own.
bool named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// Searches depth first in document order, so a <font> nested inside <defs> is found too. The start
// node itself is not tested.
xmlNode* find_element(xmlNode* node, const char* name) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (named(child, name)) return child;
    if (xmlNode* inner = find_element(child, name)) return inner;
  }
  return nullptr;
}

// A missing or malformed number reads as 0 here, so a test sees it as a wrong value and not as a
// read error.
double number_or_zero(const std::string& text) { return number(text).value_or(0); }

// "M1 2 L3 4 A1 1 0 0 1 5 6": letters, then space-separated numbers.
std::optional<std::vector<PathCommand>> parse_path(const std::string& d) {
  std::vector<PathCommand> commands;
  std::string token;
  // Ends the number collected so far and gives it to the latest command. An empty token is fine,
  // as after a letter or between two separators, but a number before the first letter is refused.
  const auto flush = [&]() -> bool {
    if (token.empty()) return true;
    const std::optional<double> value = number(token);
    token.clear();
    if (!value || commands.empty()) return false;
    commands.back().numbers.push_back(*value);
    return true;
  };
  for (const char c : d) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      if (!flush()) return std::nullopt;
      commands.push_back({c, {}});
    } else if (c == ' ' || c == ',') {
      if (!flush()) return std::nullopt;
    } else {
      token += c;
    }
  }
  // The last number has no separator after it, so it is still in the token here.
  if (!flush()) return std::nullopt;
  for (const PathCommand& command : commands) {
    // An A takes rx, ry, rotation, the large-arc and sweep flags, x and y. Checking the counts
    // here lets strokes_of index the numbers without further tests. Repeated pairs after one
    // letter, as in "L1 2 3 4", are refused.
    const std::size_t wanted = command.command == 'A' ? 7 : 2;
    if ((command.command != 'M' && command.command != 'L' && command.command != 'A') ||
        command.numbers.size() != wanted) {
      return std::nullopt;
    }
  }
  return commands;
}

}  // namespace

std::optional<LffFont> read_lff(const std::string& text, std::string& error) {
  LffFont font;
  bool in_glyph = false;
  // References wait until the end so that one may name a character that comes later in the file.
  // The glyph is kept as an index because the vector may move its elements as it grows.
  std::vector<std::pair<std::size_t, char32_t>> references;  // glyph, character it takes in
  for (const std::string& line : split(text, '\n')) {
    if (line.starts_with("#")) {
      // The comma expression sets `error` and then returns nullopt, as do the other refusals in
      // this function.
      if (in_glyph) return error = "a header line among the glyphs: " + line, std::nullopt;
      const std::size_t colon = line.find(':');
      // "# LetterSpacing: 3" becomes the key "LetterSpacing" with the value "3". A line without a
      // colon is skipped as a plain comment.
      if (colon != std::string::npos) font.header[trimmed(line.substr(1, colon - 1))] = trimmed(line.substr(colon + 1));
    } else if (line.empty()) {
      continue;
    } else if (line.starts_with("[")) {
      const std::size_t close = line.find(']');
      // In "[0041] A" the bracket closes at index 5, so fewer than four digits are refused. The
      // length is tested before line[close + 1] is read.
      if (close == std::string::npos || close < 5 || line.size() < close + 2 || line[close + 1] != ' ') {
        return error = "a bad character line: " + line, std::nullopt;
      }
      const std::string hex = line.substr(1, close - 1);
      char* end = nullptr;
      const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
      if (end != hex.c_str() + hex.size()) return error = "a bad code: " + line, std::nullopt;
      font.glyphs.push_back({static_cast<char32_t>(code), line.substr(close + 2), {}});
      in_glyph = true;
    } else if (line.starts_with("C") && in_glyph) {
      // Another character's strokes, by its code: drawn in place here.
      char* end = nullptr;
      const unsigned long code = std::strtoul(line.c_str() + 1, &end, 16);
      if (end != line.c_str() + line.size()) return error = "a bad reference: " + line, std::nullopt;
      references.emplace_back(font.glyphs.size() - 1, static_cast<char32_t>(code));
    } else {
      if (!in_glyph) return error = "a stroke before any character: " + line, std::nullopt;
      const std::optional<ReadStroke> stroke = lff_stroke(line);
      // A stroke needs two vertices, since a single one draws neither a line nor an arc.
      if (!stroke || stroke->size() < 2) return error = "a bad stroke: " + line, std::nullopt;
      font.glyphs.back().strokes.push_back(*stroke);
    }
  }
  for (const auto& [glyph, character] : references) {
    // If a character occurs twice, the first glyph in the file is taken.
    const auto taken = std::find_if(font.glyphs.begin(), font.glyphs.end(),
                                    [&](const LffGlyph& candidate) { return candidate.character == character; });
    if (taken == font.glyphs.end()) return error = "a reference to a missing character", std::nullopt;
    // The copy matters when a glyph refers to itself, since a vector must not insert a range of
    // its own elements.
    const std::vector<ReadStroke> strokes = taken->strokes;
    font.glyphs[glyph].strokes.insert(font.glyphs[glyph].strokes.end(), strokes.begin(), strokes.end());
  }
  return font;
}

std::optional<SvgFont> read_svg_font(const std::string& text, std::string& error) {
  // XML_PARSE_NONET keeps libxml2 off the network. The file name only labels the document, as the
  // text comes from memory.
  xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "font.svg", nullptr, XML_PARSE_NONET);
  if (document == nullptr) {
    const xmlError* last = xmlGetLastError();
    error = last && last->message ? last->message : "not well-formed XML";
    return std::nullopt;
  }
  std::optional<SvgFont> result;
  xmlNode* root = xmlDocGetRootElement(document);
  xmlNode* font_element = root && named(root, "svg") ? find_element(root, "font") : nullptr;
  if (font_element == nullptr) {
    error = "no <font> in an <svg>";
  } else {
    SvgFont font;
    font.default_advance = number_or_zero(attribute(font_element, "horiz-adv-x"));
    // Only direct children of the font element are read, and the first error ends the loop.
    for (xmlNode* child = font_element->children; child != nullptr && error.empty(); child = child->next) {
      if (named(child, "font-face")) {
        font.family = attribute(child, "font-family");
        font.units_per_em = number_or_zero(attribute(child, "units-per-em"));
        font.ascent = number_or_zero(attribute(child, "ascent"));
        font.descent = number_or_zero(attribute(child, "descent"));
      } else if (named(child, "missing-glyph")) {
        font.has_missing_glyph = true;
      } else if (named(child, "glyph")) {
        SvgFontGlyph glyph;
        glyph.unicode = attribute(child, "unicode");
        glyph.name = attribute(child, "glyph-name");
        // The advance stays 0 when the attribute is absent. The font's default is not filled in,
        // and has_advance tells the caller which case it is.
        glyph.advance = number_or_zero(attribute(child, "horiz-adv-x", &glyph.has_advance));
        const std::optional<std::vector<PathCommand>> path = parse_path(attribute(child, "d"));
        if (!path) error = "a bad path in glyph " + glyph.name;
        else glyph.path = *path;
        font.glyphs.push_back(glyph);
      }
    }
    if (error.empty()) result = font;
  }
  // Every outcome after a successful parse passes here, so the tree is freed once. The result
  // holds only copied strings and numbers and outlives it.
  xmlFreeDoc(document);
  return result;
}

// Each L or A extends the latest stroke, so the path must begin with an M.
std::vector<ReadStroke> strokes_of(const std::vector<PathCommand>& path) {
  std::vector<ReadStroke> strokes;
  for (const PathCommand& command : path) {
    const std::vector<double>& n = command.numbers;
    if (command.command == 'M') {
      strokes.push_back({{n[0], n[1], 0}});
    } else if (command.command == 'L') {
      strokes.back().push_back({n[0], n[1], 0});
    } else {
      // This reference is only read before push_back, which may move the stroke's vertices.
      const ReadPoint& from = strokes.back().back();
      // Chord / (2 * radius) is the sine of half the sweep. It is capped at 1 because rounded
      // coordinates can push a half circle slightly above that, where asin gives NaN.
      const double chord = std::hypot(n[5] - from.x, n[6] - from.y);
      // The half sweep from the chord and the radius; the flags say which way.
      double half_sweep = std::asin(std::min(1.0, chord / (2 * n[0])));
      // asin yields at most a quarter turn, so the large-arc flag selects the other solution. With
      // radius 5 and chord 7.071 that is 135 degrees instead of 45.
      if (n[3] != 0) half_sweep = M_PI - half_sweep;
      // The bulge is the tangent of a quarter of the sweep: a half circle has a half sweep of 90
      // degrees, hence tan(45 degrees) = 1.
      const double bulge = std::tan(half_sweep / 2);
      // Glyph coordinates have y pointing up, so a set sweep flag means counterclockwise, the
      // positive bulge.
      strokes.back().push_back({n[5], n[6], n[4] != 0 ? bulge : -bulge});
    }
  }
  return strokes;
}

}  // namespace conv_test
