// The shape compiler: shape source text in, compiled SHX font out.
//
// Source format, line by line:
//   ;...                    a comment, to the end of the line
//   *number,bytes,name      a shape header; the name is the rest of the line,
//                           semicolons included (no comment on a header line)
//   items                   the specification bytes, comma-separated, on as
//                           many lines as needed up to the next header
// A line end separates items like a comma, so a line ending in a comma and a
// line holding one command each continue the shape alike. Parentheses only
// group operands for the reader. Numbers are decimal, or hexadecimal when
// written with a leading 0 (014, 0F0, 00020); a minus sign may precede either.
// Vector bytes are written in hexadecimal (014: length 1, direction 4), special
// codes in decimal.
//
// Output layout (all 16-bit fields little-endian):
//   0   24 bytes  "AutoCAD-86 shapes 1.0\r\n\x1a"
//   24  2         lowest shape number
//   26  2         highest shape number
//   28  2         n, the number of shapes
//   30  4n        index: shape number, definition length
//   ..            definitions: name, NUL, specification bytes (last one 0)
//   ..  3         "EOF"
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>

#include "tools/tools.h"

namespace tools {
namespace {

constexpr std::string_view identification = "AutoCAD-86 shapes 1.0\r\n\x1a";
constexpr std::string_view trailer = "EOF";
constexpr int longest_specification = 2000;
constexpr int deepest_save = 4;

// ---- Reading the lines -------------------------------------------------------

// One number of the source as written: the sign apart, so that -000 (a
// clockwise octant byte with start 0 and count 0) keeps its sign.
struct Value {
  bool negative = false;
  long magnitude = 0;
  bool hexadecimal = false;
  int line = 0;
  std::string text;

  long signed_value() const { return negative ? -magnitude : magnitude; }
};

struct Shape {
  int header_line = 0;
  long number = 0;
  long declared_bytes = 0;
  std::string name;
  std::vector<Value> values;
  bool damaged = false;  // an error was reported while reading its lines
};

std::string trim(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  std::size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return std::string(text.substr(first, last - first));
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Numbers larger than any field are cut off here so that nothing overflows;
// they are out of range wherever they stand.
constexpr long too_large = 1L << 20;

std::optional<Value> parse_number(std::string_view text, int line) {
  Value value;
  value.line = line;
  value.text = std::string(text);
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    value.negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  value.hexadecimal = digits.size() > 1 && digits[0] == '0';
  const int base = value.hexadecimal ? 16 : 10;
  for (char c : digits) {
    const int digit = hex_digit(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value.magnitude = std::min(value.magnitude * base + digit, too_large);
  }
  return value;
}

struct LineReader {
  std::vector<SourceError>& errors;
  std::vector<Shape> shapes;
  bool in_group = false;
  bool expect_value = false;  // a comma was read: the next thing must be a value

  void error(int line, std::string message) { errors.push_back({line, std::move(message)}); }

  void damage(int line, std::string message) {
    if (!shapes.back().damaged) error(line, std::move(message));
    shapes.back().damaged = true;
  }

  void finish_block(int line) {
    if (shapes.empty()) return;
    if (in_group) damage(line, "unbalanced parentheses: '(' without ')'");
    in_group = false;
    expect_value = false;
  }

  void read_header(std::string_view text, int line) {
    finish_block(line);
    Shape shape;
    shape.header_line = line;
    text.remove_prefix(1);  // the '*'
    const std::size_t first_comma = text.find(',');
    const std::size_t second_comma =
        first_comma == std::string_view::npos ? std::string_view::npos : text.find(',', first_comma + 1);
    const std::string number_text = trim(text.substr(0, first_comma));
    const std::optional<Value> number = parse_number(number_text, line);
    if (!number || number->negative || first_comma == std::string_view::npos) {
      error(line, "shape header must be *number,bytes,name");
      shape.number = -1;  // its lines are read and dropped
      shape.damaged = true;
      shapes.push_back(std::move(shape));
      return;
    }
    const std::string bytes_text = trim(text.substr(first_comma + 1, second_comma - first_comma - 1));
    const std::optional<Value> bytes = parse_number(bytes_text, line);
    if (!bytes || bytes->negative) {
      error(line, "byte count '" + bytes_text + "' is not a number");
      shape.damaged = true;
    }
    shape.number = number->magnitude;
    shape.declared_bytes = bytes ? bytes->magnitude : 0;
    if (second_comma != std::string_view::npos) shape.name = trim(text.substr(second_comma + 1));
    if (shape.number > 0xFFFF) {
      error(line, "shape number " + number_text + " out of range 0 to 65535");
      shape.damaged = true;
    }
    shapes.push_back(std::move(shape));
  }

  void read_items(std::string_view text, int line) {
    if (shapes.empty()) {
      error(line, "specification bytes before the first shape header");
      shapes.push_back(Shape{line, -1, 0, {}, {}, true});  // absorbs the stray lines
      return;
    }
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == ',') {
        if (expect_value) damage(line, "value expected before ','");
        expect_value = true;
        ++i;
      } else if (c == '(') {
        if (in_group) damage(line, "unbalanced parentheses: '(' inside '('");
        in_group = true;
        ++i;
      } else if (c == ')') {
        if (!in_group) damage(line, "unbalanced parentheses: ')' without '('");
        if (expect_value) damage(line, "value expected before ')'");
        in_group = false;
        ++i;
      } else {
        std::size_t end = i;
        while (end < text.size() && text[end] != ',' && text[end] != '(' && text[end] != ')' &&
               !std::isspace(static_cast<unsigned char>(text[end])))
          ++end;
        const std::string_view word = text.substr(i, end - i);
        const bool follows_value = !shapes.back().values.empty() && !expect_value &&
                                   shapes.back().values.back().line == line;
        if (follows_value) damage(line, "',' expected before '" + std::string(word) + "'");
        if (std::optional<Value> value = parse_number(word, line)) {
          shapes.back().values.push_back(*value);
        } else {
          damage(line, "'" + std::string(word) + "' is not a number");
        }
        expect_value = false;
        i = end;
      }
    }
  }
};

// ---- Encoding the shape bytes ------------------------------------------------

// Walks one shape's values as the renderer will walk its bytes, checking each
// operand's range, and produces the specification bytes.
class Encoder {
 public:
  Encoder(const Shape& shape, std::vector<SourceError>& errors) : shape_(shape), errors_(errors) {}

  // The bytes, or nothing after reporting the shape's first error.
  std::optional<std::vector<std::uint8_t>> encode() {
    if (shape_.number == 0) return encode_description();
    return encode_commands();
  }

 private:
  const Shape& shape_;
  std::vector<SourceError>& errors_;
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
  bool failed_ = false;

  void fail(int line, std::string message) {
    if (!failed_) errors_.push_back({line, std::move(message)});
    failed_ = true;
  }

  int last_line() const { return shape_.values.empty() ? shape_.header_line : shape_.values.back().line; }

  bool at_end() const { return next_ >= shape_.values.size(); }

  const Value* take(int command, std::string_view what, int command_line) {
    if (at_end()) {
      fail(command_line, "code " + std::to_string(command) + " lacks its " + std::string(what));
      return nullptr;
    }
    return &shape_.values[next_++];
  }

  void out_of_range(const Value& value, std::string_view what, std::string_view range) {
    fail(value.line, std::string(what) + " " + value.text + " out of range " + std::string(range));
  }

  void put_unsigned(const Value& value, std::string_view what, long lowest = 0) {
    if (value.negative && value.magnitude != 0) return out_of_range(value, what, std::to_string(lowest) + " to 255");
    if (value.magnitude < lowest || value.magnitude > 255)
      return out_of_range(value, what, std::to_string(lowest) + " to 255");
    bytes_.push_back(static_cast<std::uint8_t>(value.magnitude));
  }

  void put_signed(const Value& value, std::string_view what, long lowest = -128) {
    const long v = value.signed_value();
    if (v < lowest || v > 127) return out_of_range(value, what, std::to_string(lowest) + " to 127");
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }

  // The octant byte keeps the direction in bit 7 as a sign, not as a
  // two's-complement sign: -042 is 0xC2, clockwise from octant 4 over 2.
  void put_octants(const Value& value) {
    if (value.magnitude > 0x78 || (value.magnitude & 0x0F) > 8)
      return fail(value.line, "octant byte " + value.text + " out of range: start 0 to 7, count 0 to 8 (-07 to 078)");
    bytes_.push_back(static_cast<std::uint8_t>(value.magnitude | (value.negative ? 0x80 : 0)));
  }

  std::optional<std::vector<std::uint8_t>> result() {
    if (failed_) return std::nullopt;
    return bytes_;
  }

  std::optional<std::vector<std::uint8_t>> encode_description() {
    for (const Value& value : shape_.values) put_unsigned(value, "font description byte");
    if (!failed_ && (bytes_.size() != 4 || bytes_.back() != 0))
      fail(last_line(), "font description must be 4 bytes: above, below, mode, 0");
    return result();
  }

  std::optional<std::vector<std::uint8_t>> encode_commands() {
    std::vector<int> save_lines;  // the lines of the saves not yet restored
    while (!at_end() && !failed_) {
      const Value& value = shape_.values[next_++];
      if (value.negative || value.magnitude > 255) {
        out_of_range(value, "command byte", "0 to 255");
        break;
      }
      const int command = static_cast<int>(value.magnitude);
      if (command == 0) {
        bytes_.push_back(0);
        if (!at_end()) fail(shape_.values[next_].line, "bytes after the shape's final 0");
        break;
      }
      if (command < 16 && value.hexadecimal) {
        fail(value.line, "vector " + value.text + " has length 0 (special codes are written in decimal)");
        break;
      }
      bytes_.push_back(static_cast<std::uint8_t>(command));
      if (command >= 16) continue;
      if (command == 5) {
        save_lines.push_back(value.line);
        if (save_lines.size() > deepest_save) fail(value.line, "more than four nested saves (code 5)");
      } else if (command == 6) {
        if (save_lines.empty()) fail(value.line, "restore (code 6) without a save");
        else save_lines.pop_back();
      } else {
        encode_operands(command, value.line);
      }
    }
    if (failed_) return std::nullopt;
    if (bytes_.empty() || bytes_.back() != 0) {
      fail(last_line(), "missing final 0");
    } else if (!save_lines.empty()) {
      fail(save_lines.back(), "save (code 5) without a restore");
    }
    return result();
  }

  void encode_operands(int command, int line) {
    switch (command) {
      case 3:
      case 4:
        if (const Value* factor = take(command, "scale factor", line)) put_signed(*factor, "scale factor");
        break;
      case 7:
        if (const Value* number = take(command, "subshape number", line)) put_unsigned(*number, "subshape number");
        break;
      case 8:
        encode_displacement(command, line);
        break;
      case 9:
        encode_list(command, line, false);
        break;
      case 10:
        if (const Value* radius = take(command, "radius", line)) put_unsigned(*radius, "radius", 1);
        if (const Value* octants = take(command, "octant byte", line)) put_octants(*octants);
        break;
      case 11:
        encode_fractional_arc(line);
        break;
      case 12:
        encode_displacement(command, line);
        if (const Value* bulge = take(command, "bulge", line)) put_signed(*bulge, "bulge", -127);
        break;
      case 13:
        encode_list(command, line, true);
        break;
      default:  // 1, 2, 14, 15: the code alone
        break;
    }
  }

  void encode_displacement(int command, int line) {
    if (const Value* dx = take(command, "dx", line)) put_signed(*dx, "dx");
    if (const Value* dy = take(command, "dy", line)) put_signed(*dy, "dy");
  }

  // Codes 9 and 13: pairs (or triples with a bulge) until the pair (0,0).
  void encode_list(int command, int line, bool with_bulge) {
    while (!failed_) {
      if (next_ + 2 > shape_.values.size()) {
        next_ = shape_.values.size();
        fail(line, "code " + std::to_string(command) + " list not ended by (0,0)");
        return;
      }
      const Value& dx = shape_.values[next_++];
      const Value& dy = shape_.values[next_++];
      put_signed(dx, "dx");
      put_signed(dy, "dy");
      if (dx.magnitude == 0 && dy.magnitude == 0) return;
      if (with_bulge) {
        if (const Value* bulge = take(command, "bulge", line)) put_signed(*bulge, "bulge", -127);
      }
    }
  }

  void encode_fractional_arc(int line) {
    const Value* start = take(11, "start offset", line);
    const Value* end = take(11, "end offset", line);
    const Value* high = take(11, "radius high byte", line);
    const Value* low = take(11, "radius low byte", line);
    const Value* octants = take(11, "octant byte", line);
    if (failed_) return;
    put_unsigned(*start, "start offset");
    put_unsigned(*end, "end offset");
    put_unsigned(*high, "radius high byte");
    put_unsigned(*low, "radius low byte");
    if (!failed_ && high->magnitude == 0 && low->magnitude == 0) fail(low->line, "radius 0 out of range 1 to 65535");
    put_octants(*octants);
  }
};

// Lower-case names of character shapes are labels for the reader only; the
// compiled font keeps the name of the description and upper-case names.
std::string kept_name(const Shape& shape) {
  if (shape.number == 0) return shape.name;
  const bool labels_only =
      std::any_of(shape.name.begin(), shape.name.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
  return labels_only ? std::string() : shape.name;
}

// ---- Writing the font --------------------------------------------------------

struct Definition {
  long number = 0;
  std::vector<std::uint8_t> bytes;  // name, NUL, shape bytes
};

void put_u16(std::vector<std::uint8_t>& out, long value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::vector<std::uint8_t> write_font(std::vector<Definition> definitions) {
  std::sort(definitions.begin(), definitions.end(),
            [](const Definition& a, const Definition& b) { return a.number < b.number; });
  std::vector<std::uint8_t> out(identification.begin(), identification.end());
  put_u16(out, definitions.front().number);
  put_u16(out, definitions.back().number);
  put_u16(out, static_cast<long>(definitions.size()));
  for (const Definition& definition : definitions) {
    put_u16(out, definition.number);
    put_u16(out, static_cast<long>(definition.bytes.size()));
  }
  for (const Definition& definition : definitions)
    out.insert(out.end(), definition.bytes.begin(), definition.bytes.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

std::vector<Shape> read_lines(std::string_view source, std::vector<SourceError>& errors) {
  // A byte order mark before the first line, and a DOS end-of-file mark
  // (control-Z) with whatever follows it, are not part of the text.
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  source = source.substr(0, source.find('\x1A'));
  LineReader reader{errors, {}};
  int line = 0;
  while (!source.empty()) {
    ++line;
    const std::size_t newline = source.find('\n');
    std::string_view text = source.substr(0, newline);
    source.remove_prefix(newline == std::string_view::npos ? source.size() : newline + 1);
    // A header's name runs to the end of its line: font descriptions often
    // hold a semicolon. Everywhere else a semicolon starts a comment.
    std::string trimmed = trim(text);
    if (!trimmed.empty() && trimmed[0] == '*') {
      reader.read_header(trimmed, line);
      continue;
    }
    trimmed = trim(text.substr(0, text.find(';')));
    if (!trimmed.empty()) reader.read_items(trimmed, line);
  }
  reader.finish_block(line);
  return std::move(reader.shapes);
}

}  // namespace

CompileResult compile_shape_source(std::string_view source) {
  CompileResult result;
  std::vector<Shape> shapes = read_lines(source, result.errors);
  std::map<long, int> header_line_of;
  std::vector<Definition> definitions;
  for (const Shape& shape : shapes) {
    if (shape.number < 0) continue;  // stray lines, or a header that could not be read
    const auto [earlier, is_new] = header_line_of.emplace(shape.number, shape.header_line);
    if (!is_new) {
      result.errors.push_back({shape.header_line, "shape " + std::to_string(shape.number) +
                                                      " already defined at line " + std::to_string(earlier->second)});
      continue;
    }
    if (shape.damaged) continue;
    std::optional<std::vector<std::uint8_t>> shape_bytes = Encoder(shape, result.errors).encode();
    if (!shape_bytes) continue;
    const long count = static_cast<long>(shape_bytes->size());
    if (count > longest_specification) {
      result.errors.push_back({shape.header_line, "definition of " + std::to_string(count) +
                                                      " bytes, more than the limit of 2000"});
      continue;
    }
    if (count != shape.declared_bytes) {
      result.errors.push_back({shape.header_line, "header gives " + std::to_string(shape.declared_bytes) +
                                                      " bytes, the shape has " + std::to_string(count)});
      continue;
    }
    Definition definition{shape.number, {}};
    const std::string name = kept_name(shape);
    definition.bytes.assign(name.begin(), name.end());
    definition.bytes.push_back(0);
    definition.bytes.insert(definition.bytes.end(), shape_bytes->begin(), shape_bytes->end());
    definitions.push_back(std::move(definition));
  }
  if (result.errors.empty() && !header_line_of.contains(0))
    result.errors.push_back({shapes.empty() ? 1 : shapes.front().header_line, "no font description (shape 0)"});
  if (result.errors.empty()) result.font = write_font(std::move(definitions));
  std::stable_sort(result.errors.begin(), result.errors.end(),
            [](const SourceError& a, const SourceError& b) { return a.line < b.line; });
  return result;
}

}  // namespace tools
