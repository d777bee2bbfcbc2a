// The shape compiler: shape source text in, compiled SHX font out.
//
// Source format, line by line (a line ends at LF, CR LF or CR alone):
//   ;...                    a comment, to the end of the line
//   ;@word ...              a directive (below); other ;@ lines are comments
//   *UNIFONT,bytes,name     the font is a unifont; the line is its description,
//                           whose bytes follow (above, below, modes, encoding,
//                           embedding, 0)
//   *BIGFONT n,r,f,l,...    the font is a bigfont of n characters and r
//                           ranges of lead bytes, each first and last
//   *number,bytes,name      a shape header; the name is the rest of the line,
//                           semicolons included (no comment on a header line).
//                           A byte count of 0 is filled in.
//   items                   the shape bytes, comma-separated, on as many lines
//                           as needed up to the next header
// A line end separates items like a comma. Parentheses only group operands
// for the reader. Numbers are decimal, or hexadecimal when written with a
// leading 0 (014, 0F0, 00020); a minus sign may precede either. Vector bytes
// are written in hexadecimal (014: length 1, direction 4), special codes in
// decimal.
//
// Directives keep what a compiled font holds beyond its shapes, so that every
// font comes back byte for byte from its dump:
//   ;@identification "..."  the identification text (default: that of the kind)
//   ;@numbers low,high      shapes font: the header's lowest and highest number
//   ;@keep-order            the shapes in source order rather than by number
//   ;@trailer "..."         the bytes after the last definition; lines join up
//   ;@slots n               bigfont: the number of index slots
//   ;@name "..."            the next shape's name, byte for byte
//   ;@slot k                bigfont: the next shape's index slot
//   ;@definition "..."      the next shape's whole definition, byte for byte
//   ;@raw                   the rest of this shape's items are bytes as they
//                           stand, not commands
// Strings are double-quoted, with \\, \" and \xHH as escapes.
//
// What the bytes cannot hold as written is an error and no font is written;
// what the layout holds but is unusual (a save without a restore, bytes after
// the final 0, a missing shape 0 ...) is a warning.
#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>

#include "tools/layout.h"
#include "tools/notation.h"
#include "tools/tools.h"

namespace tools {
namespace {

constexpr std::size_t usual_longest_specification = 2000;  // the limit of other compilers
constexpr std::size_t longest_definition = 0xFFFF;          // its length is a 16-bit field
constexpr std::size_t most_shapes = 0xFFFF;                 // so is the count
constexpr int deepest_save = 4;
// Numbers larger than any field are cut off here so that nothing overflows;
// they are out of range wherever they stand.
constexpr long too_large = 1L << 24;

// ---- Numbers -----------------------------------------------------------------

// One number of the source as written: the sign apart, so that -000 (a
// clockwise octant byte with start 0 and count 0) keeps its sign.
struct Value {
  std::string_view text;
  int line = 0;
  long magnitude = 0;
  bool negative = false;
  bool hexadecimal = false;

  long signed_value() const { return negative ? -magnitude : magnitude; }
};

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<Value> parse_number(std::string_view text, int line) {
  Value value;
  value.line = line;
  value.text = text;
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

// A header or directive field: a number from 0 to `highest`.
std::optional<unsigned> parse_field(std::string_view text, long highest) {
  const std::optional<Value> value = parse_number(trim(text), 0);
  if (!value || (value->negative && value->magnitude != 0) || value->magnitude > highest) return std::nullopt;
  return static_cast<unsigned>(value->magnitude);
}

std::string quoted_text(std::string_view text) { return "'" + std::string(text) + "'"; }

// ---- Messages ----------------------------------------------------------------

struct Messages {
  std::vector<SourceError>& errors;
  std::vector<SourceError>& warnings;

  void error(int line, std::string message) { errors.push_back({line, std::move(message)}); }
  void warning(int line, std::string message) { warnings.push_back({line, std::move(message)}); }
};

// ---- Encoding the shape bytes ------------------------------------------------

// Walks one shape's values as the renderer will walk its bytes, checking each
// operand's range, and produces the shape bytes. Values from raw_from on are
// bytes as they stand.
class Encoder {
 public:
  Encoder(FontKind kind, std::span<const Value> values, std::size_t raw_from, int header_line, Messages& messages)
      : kind_(kind), values_(values), raw_from_(std::min(raw_from, values.size())), header_line_(header_line),
        messages_(messages) {}

  // The bytes, or nothing after reporting the shape's first error.
  std::optional<Bytes> encode_commands() {
    bool ended = false;
    while (next_ < raw_from_ && !failed_) {
      const Value& value = values_[next_++];
      if (value.negative || value.magnitude > 255) {
        out_of_range(value, "command byte", "0 to 255");
        break;
      }
      const int command = static_cast<int>(value.magnitude);
      if (command == 0) {
        bytes_.push_back(0);
        ended = true;
        if (next_ < raw_from_) warning(values_[next_].line, "bytes after the shape's final 0 are kept as they stand");
        break;
      }
      if (command < 16 && value.hexadecimal) {
        fail(value.line, "vector " + std::string(value.text) + " has length 0 (special codes are written in decimal)");
        break;
      }
      bytes_.push_back(static_cast<std::uint8_t>(command));
      if (command >= 16) continue;
      if (command == 5) {
        save_lines_.push_back(value.line);
        if (save_lines_.size() == deepest_save + 1) warning(value.line, "more than four nested saves (code 5)");
      } else if (command == 6) {
        if (save_lines_.empty() && !unmatched_restore_line_) unmatched_restore_line_ = value.line;
        if (!save_lines_.empty()) save_lines_.pop_back();
      } else {
        encode_operands(command, value.line);
      }
    }
    if (failed_) return std::nullopt;
    const bool has_raw = next_ < values_.size();
    put_raw_rest();
    if (failed_) return std::nullopt;
    if (!ended && !has_raw) warning(last_line(), "missing final 0");
    // A save whose restore lies in a subshape called after it is what the
    // format allows on purpose (a shared subshape restores every caller's save).
    if (!save_lines_.empty() && !called_after_save_) warning(save_lines_.back(), "save (code 5) without a restore");
    return bytes_;
  }

  // The codes of the subshapes the shape calls.
  const std::vector<unsigned>& called() const { return called_; }
  // The line of the first restore without a save of the shape's own: a
  // warning unless the shape is itself a subshape, which may restore its
  // caller's save.
  std::optional<int> unmatched_restore_line() const { return unmatched_restore_line_; }

  // A font description: plain bytes.
  std::optional<Bytes> encode_plain() {
    next_ = 0;
    raw_from_ = 0;
    put_raw_rest();
    if (failed_) return std::nullopt;
    return bytes_;
  }

 private:
  FontKind kind_;
  std::span<const Value> values_;
  std::size_t raw_from_;
  int header_line_;
  Messages& messages_;
  Bytes bytes_;
  std::size_t next_ = 0;
  bool failed_ = false;
  std::vector<int> save_lines_;  // the lines of the saves not yet restored
  bool called_after_save_ = false;
  std::optional<int> unmatched_restore_line_;
  std::vector<unsigned> called_;

  void fail(int line, std::string message) {
    if (!failed_) messages_.error(line, std::move(message));
    failed_ = true;
  }
  void warning(int line, std::string message) { messages_.warning(line, std::move(message)); }

  int last_line() const { return values_.empty() ? header_line_ : values_.back().line; }

  const Value* take(int command, std::string_view what, int command_line) {
    if (next_ >= raw_from_) {
      fail(command_line, "code " + std::to_string(command) + " lacks its " + std::string(what));
      return nullptr;
    }
    return &values_[next_++];
  }

  void out_of_range(const Value& value, std::string_view what, std::string_view range) {
    fail(value.line, std::string(what) + " " + std::string(value.text) + " out of range " + std::string(range));
  }

  bool put_unsigned(const Value& value, std::string_view what) {
    if ((value.negative && value.magnitude != 0) || value.magnitude > 255) {
      out_of_range(value, what, "0 to 255");
      return false;
    }
    bytes_.push_back(static_cast<std::uint8_t>(value.magnitude));
    return true;
  }

  void put_signed(const Value& value, std::string_view what) {
    const long v = value.signed_value();
    if (v < -128 || v > 127) return out_of_range(value, what, "-128 to 127");
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }

  // A byte written either way: -128 to 255.
  void put_byte(const Value& value, std::string_view what) {
    const long v = value.signed_value();
    if (v < -128 || v > 255) return out_of_range(value, what, "-128 to 255");
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }

  void put_raw_rest() {
    while (next_ < values_.size() && !failed_) put_byte(values_[next_++], "byte");
  }

  void put_bulge(const Value& value) {
    if (value.signed_value() == -128) warning(value.line, "bulge -128 lies outside -127 to 127");
    put_signed(value, "bulge");
  }

  // The octant byte keeps the direction in bit 7 as a sign, not as a
  // two's-complement sign: -042 is 0xC2, clockwise from octant 4 over 2.
  void put_octants(const Value& value) {
    if (value.magnitude > 0x7F) {
      return fail(value.line, "octant byte " + std::string(value.text) +
                                  " out of range: start 0 to 7, count 0 to 8 (-07 to 078)");
    }
    if ((value.magnitude & 0x0F) > 8)
      warning(value.line, "octant byte " + std::string(value.text) + " counts more than 8 octants");
    bytes_.push_back(static_cast<std::uint8_t>(value.magnitude | (value.negative ? 0x80 : 0)));
  }

  void encode_operands(int command, int line) {
    switch (command) {
      case 3:
      case 4:
        if (const Value* factor = take(command, "scale factor", line)) put_byte(*factor, "scale factor");
        break;
      case 7:
        encode_subshape(line);
        break;
      case 8:
        encode_displacement(command, line);
        break;
      case 9:
        encode_list(command, line, false);
        break;
      case 10: {
        const Value* radius = take(command, "radius", line);
        if (radius && put_unsigned(*radius, "radius") && radius->magnitude == 0) warning(radius->line, "radius 0");
        if (const Value* octants = take(command, "octant byte", line)) put_octants(*octants);
        break;
      }
      case 11:
        encode_fractional_arc(line);
        break;
      case 12:
        encode_displacement(command, line);
        if (const Value* bulge = take(command, "bulge", line)) put_bulge(*bulge);
        break;
      case 13:
        encode_list(command, line, true);
        break;
      default:  // 1, 2, 14, 15: the code alone
        break;
    }
  }

  // Code 7's operands depend on the kind: one byte in a shapes font; two,
  // high byte first, in a unifont; in a bigfont one byte, or 0 followed by
  // the part's number (high, low) and its box (x, y, width, height).
  void encode_subshape(int line) {
    const Value* first = take(7, "subshape number", line);
    if (!first) return;
    if (kind_ == FontKind::unifont) {
      if (!put_unsigned(*first, "subshape number high byte")) return;
      const Value* low = take(7, "subshape number low byte", line);
      if (low && put_unsigned(*low, "subshape number low byte")) note_call(256 * first->magnitude + low->magnitude);
      return;
    }
    if (!put_unsigned(*first, "subshape number")) return;
    if (kind_ != FontKind::bigfont || first->magnitude != 0) return note_call(first->magnitude);
    unsigned part = 0;
    int index = 0;
    for (const char* what : {"part number high byte", "part number low byte", "part x", "part y", "part width",
                             "part height"}) {
      const Value* operand = take(7, what, line);
      if (!operand || !put_unsigned(*operand, what)) return;
      if (index++ < 2) part = 256 * part + static_cast<unsigned>(operand->magnitude);
    }
    note_call(part);
  }

  void note_call(long code) {
    called_.push_back(static_cast<unsigned>(code));
    if (!save_lines_.empty()) called_after_save_ = true;
  }

  void encode_displacement(int command, int line) {
    if (const Value* dx = take(command, "dx", line)) put_signed(*dx, "dx");
    if (const Value* dy = take(command, "dy", line)) put_signed(*dy, "dy");
  }

  // Codes 9 and 13: pairs (or triples with a bulge) until the pair (0,0).
  void encode_list(int command, int line, bool with_bulge) {
    while (!failed_) {
      if (next_ + 2 > raw_from_) {
        next_ = raw_from_;
        fail(line, "code " + std::to_string(command) + " list not ended by (0,0)");
        return;
      }
      const Value& dx = values_[next_++];
      const Value& dy = values_[next_++];
      put_signed(dx, "dx");
      put_signed(dy, "dy");
      if (dx.magnitude == 0 && dy.magnitude == 0) return;
      if (with_bulge) {
        if (const Value* bulge = take(command, "bulge", line)) put_bulge(*bulge);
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
    if (!failed_ && high->magnitude == 0 && low->magnitude == 0) warning(low->line, "radius 0");
    put_octants(*octants);
  }
};

// ---- Reading the source ------------------------------------------------------

// A block of the source: a shape, or a unifont's description.
struct Block {
  bool unifont_description = false;
  int header_line = 0;
  long number = 0;
  long declared_bytes = 0;
  Bytes name;
  bool name_given = false;  // by ;@name: the header's name is not used
  std::optional<Bytes> whole_definition;
  std::optional<unsigned> slot;
  std::vector<Value> values;
  std::size_t raw_from = std::string_view::npos;
  bool damaged = false;  // an error was reported while reading its lines
  bool in_group = false;
  bool expect_value = false;  // a comma was read: the next thing must be a value
};

// What the source says about a shape beyond its bytes.
struct ShapeSource {
  int header_line = 0;
  bool slot_given = false;
};

bool has_lower_case(std::span<const std::uint8_t> name) {
  return std::any_of(name.begin(), name.end(), [](std::uint8_t c) { return c >= 'a' && c <= 'z'; });
}

bool keyword_is(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  }
  return text.size() == keyword.size() || text[keyword.size()] == ',' ||
         std::isspace(static_cast<unsigned char>(text[keyword.size()]));
}

class Compiler {
 public:
  explicit Compiler(CompileResult& result) : result_(result), messages_{result.errors, result.warnings} {}

  void read(std::string_view source) {
    // A byte order mark before the first line, and a DOS end-of-file mark
    // (control-Z) with whatever follows it, are not part of the text.
    if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
    source = source.substr(0, source.find('\x1A'));
    int line = 0;
    while (!source.empty()) {
      ++line;
      const std::size_t end = source.find_first_of("\r\n");
      const std::string_view text = source.substr(0, end);
      std::size_t next = end == std::string_view::npos ? source.size() : end + 1;
      if (end != std::string_view::npos && source[end] == '\r' && next < source.size() && source[next] == '\n') ++next;
      source.remove_prefix(next);
      read_line(text, line);
    }
    last_line_ = std::max(line, 1);
    finish_block();
    if (pending_line_ != 0) error(pending_line_, "directive not followed by a shape header");
  }

  void finish() {
    for (const auto& [code, line] : unmatched_restores_) {
      if (called_codes_.count(code) == 0) warning(line, "restore (code 6) without a save");
    }
    if (!result_.errors.empty()) return;
    model_.kind = kind_;
    if (identification_) {
      if (identification_->size() != default_identification(kind_).size()) {
        return error(identification_line_, "identification text of " + std::to_string(identification_->size()) +
                                               " bytes; this kind of font has " +
                                               std::to_string(default_identification(kind_).size()));
      }
      model_.identification.assign(identification_->begin(), identification_->end());
    } else {
      model_.identification = default_identification(kind_);
    }
    model_.trailer = trailer_ ? *trailer_ : default_trailer(kind_);
    if (numbers_line_ != 0 && kind_ != FontKind::shapes) return error(numbers_line_, ";@numbers is for shapes fonts");
    if (slots_line_ != 0 && kind_ != FontKind::bigfont) return error(slots_line_, ";@slots is for bigfonts");
    if (!keep_order_) sort_by_code();
    check_duplicates();
    if (!result_.errors.empty()) return;
    switch (kind_) {
      case FontKind::shapes:
        finish_shapes();
        break;
      case FontKind::unifont:
        finish_unifont();
        break;
      case FontKind::bigfont:
        finish_bigfont();
        break;
    }
    if (result_.errors.empty()) result_.font = write_font_layout(model_);
  }

 private:
  CompileResult& result_;
  Messages messages_;
  FontModel model_;
  std::set<unsigned> called_codes_;  // every subshape any shape calls
  std::vector<std::pair<unsigned, int>> unmatched_restores_;  // a shape's code and the line of its restore
  std::vector<ShapeSource> sources_;  // beside model_.shapes
  FontKind kind_ = FontKind::shapes;
  int kind_line_ = 0;
  int shape_headers_ = 0;
  int last_line_ = 1;
  std::optional<Block> block_;
  // Directives for the whole font.
  std::optional<Bytes> identification_;
  int identification_line_ = 0;
  int numbers_line_ = 0;
  bool keep_order_ = false;
  std::optional<Bytes> trailer_;
  std::optional<unsigned> slot_count_;
  int slots_line_ = 0;
  // The *BIGFONT line.
  long declared_characters_ = 0;
  // Directives for the next shape.
  std::optional<Bytes> next_name_;
  std::optional<Bytes> next_definition_;
  std::optional<unsigned> next_slot_;
  int pending_line_ = 0;

  void error(int line, std::string message) { messages_.error(line, std::move(message)); }
  void warning(int line, std::string message) { messages_.warning(line, std::move(message)); }

  void damage(int line, std::string message) {
    if (!block_->damaged) error(line, std::move(message));
    block_->damaged = true;
  }

  void read_line(std::string_view text, int line) {
    const std::string_view trimmed = trim(text);
    if (trimmed.starts_with(";@") && read_directive(trimmed.substr(2), line)) return;
    // A header's name runs to the end of its line: font descriptions often
    // hold a semicolon. Everywhere else a semicolon starts a comment.
    if (!trimmed.empty() && trimmed[0] == '*') return read_header(trimmed.substr(1), line);
    const std::string_view items = trim(text.substr(0, text.find(';')));
    if (!items.empty()) read_items(items, line);
  }

  // ---- Directives ----

  // False when the line is a comment that merely begins with ;@.
  bool read_directive(std::string_view text, int line) {
    const std::size_t word_end = std::min(text.find_first_of(" \t"), text.size());
    const std::string_view word = text.substr(0, word_end);
    const std::string_view rest = trim(text.substr(word_end));
    if (word == "raw") {
      if (!block_ || block_->unifont_description) error(line, ";@raw outside a shape");
      else if (block_->raw_from == std::string_view::npos) block_->raw_from = block_->values.size();
    } else if (word == "keep-order") {
      keep_order_ = true;
    } else if (word == "identification") {
      if (std::optional<Bytes> bytes = string_operand(rest, line)) identification_ = std::move(bytes);
      identification_line_ = line;
    } else if (word == "trailer") {
      if (std::optional<Bytes> bytes = string_operand(rest, line)) {
        if (!trailer_) trailer_.emplace();
        trailer_->insert(trailer_->end(), bytes->begin(), bytes->end());
      }
    } else if (word == "numbers") {
      read_numbers(rest, line);
    } else if (word == "slots") {
      slot_count_ = parse_field(rest, 0xFFFF);
      if (!slot_count_ || *slot_count_ == 0) error(line, ";@slots needs a number from 1 to 65535");
      slots_line_ = line;
    } else if (word == "name") {
      if ((next_name_ = string_operand(rest, line))) pending_line_ = line;
    } else if (word == "definition") {
      if ((next_definition_ = string_operand(rest, line))) pending_line_ = line;
    } else if (word == "slot") {
      next_slot_ = parse_field(rest, 0xFFFE);
      if (!next_slot_) error(line, ";@slot needs a number from 0 to 65534");
      pending_line_ = line;
    } else {
      return false;
    }
    return true;
  }

  std::optional<Bytes> string_operand(std::string_view text, int line) {
    Unquoted result = unquoted(text);
    if (!result.failure.empty()) {
      error(line, result.failure);
      return std::nullopt;
    }
    return std::move(result.bytes);
  }

  void read_numbers(std::string_view text, int line) {
    numbers_line_ = line;
    const std::size_t comma = text.find(',');
    const std::optional<unsigned> lowest = parse_field(text.substr(0, comma), 0xFFFF);
    const std::optional<unsigned> highest =
        comma == std::string_view::npos ? std::nullopt : parse_field(text.substr(comma + 1), 0xFFFF);
    if (!lowest || !highest) return error(line, ";@numbers needs lowest,highest, each 0 to 65535");
    model_.lowest = *lowest;
    model_.highest = *highest;
  }

  // ---- Headers ----

  void read_header(std::string_view text, int line) {
    finish_block();
    if (keyword_is(text, "UNIFONT")) return read_unifont_header(text.substr(7), line);
    if (keyword_is(text, "BIGFONT")) return read_bigfont_header(text.substr(7), line);
    ++shape_headers_;
    Block block;
    block.header_line = line;
    take_pending(block);
    const std::size_t first_comma = text.find(',');
    const std::string_view number_text = trim(text.substr(0, first_comma));
    const std::optional<Value> number = parse_number(number_text, line);
    if (!number || number->negative || first_comma == std::string_view::npos) {
      error(line, "shape header must be *number,bytes,name");
      block.number = -1;  // its lines are read and dropped
      block.damaged = true;
      block_ = std::move(block);
      return;
    }
    block.number = number->magnitude;
    if (block.number > 0xFFFF) {
      error(line, "shape number " + std::string(number_text) + " out of range 0 to 65535");
      block.damaged = true;
    }
    read_count_and_name(text.substr(first_comma + 1), line, block);
    block_ = std::move(block);
  }

  // "bytes,name" of a header.
  void read_count_and_name(std::string_view text, int line, Block& block) {
    const std::size_t comma = text.find(',');
    const std::string_view bytes_text = trim(text.substr(0, comma));
    const std::optional<Value> bytes = parse_number(bytes_text, line);
    if (!bytes || (bytes->negative && bytes->magnitude != 0) || bytes->magnitude > 0xFFFF) {
      if (!block.damaged) error(line, "byte count " + quoted_text(bytes_text) + " is not a number from 0 to 65535");
      block.damaged = true;
    } else {
      block.declared_bytes = bytes->magnitude;
    }
    if (!block.name_given && comma != std::string_view::npos) {
      const std::string_view name = trim(text.substr(comma + 1));
      block.name.assign(name.begin(), name.end());
      // Lower-case names of character shapes are labels for the reader only;
      // the compiled font keeps the name of a description and upper-case names.
      const bool description = block.unifont_description || (block.number == 0 && kind_ != FontKind::unifont);
      if (!description && has_lower_case(block.name)) block.name.clear();
    }
  }

  void take_pending(Block& block) {
    if (next_name_) {
      block.name = std::move(*next_name_);
      block.name_given = true;
    }
    block.whole_definition = std::move(next_definition_);
    block.slot = next_slot_;
    if (block.slot && kind_ != FontKind::bigfont) error(pending_line_, ";@slot is for bigfonts");
    next_name_.reset();
    next_definition_.reset();
    next_slot_.reset();
    pending_line_ = 0;
  }

  bool kind_header_allowed(std::string_view keyword, int line) {
    if (kind_line_ != 0) {
      error(line, std::string(keyword) + ": the kind of font is already given at line " + std::to_string(kind_line_));
      return false;
    }
    if (shape_headers_ != 0) {
      error(line, std::string(keyword) + " must come before the first shape");
      return false;
    }
    kind_line_ = line;
    return true;
  }

  void read_unifont_header(std::string_view text, int line) {
    if (!kind_header_allowed("*UNIFONT", line)) return;
    kind_ = FontKind::unifont;
    Block block;
    block.unifont_description = true;
    block.header_line = line;
    take_pending(block);
    if (block.whole_definition || block.slot) error(line, "a unifont's description takes only ;@name");
    text = trim(text);
    if (!text.starts_with(",")) {
      error(line, "unifont header must be *UNIFONT,bytes,name");
      block.damaged = true;
    } else {
      read_count_and_name(text.substr(1), line, block);
    }
    block_ = std::move(block);
  }

  void read_bigfont_header(std::string_view text, int line) {
    if (!kind_header_allowed("*BIGFONT", line)) return;
    kind_ = FontKind::bigfont;
    text = trim(text.substr(0, text.find(';')));
    if (text.starts_with(",")) text.remove_prefix(1);
    std::vector<std::string_view> fields;
    while (true) {
      const std::size_t comma = text.find(',');
      fields.push_back(trim(text.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      text.remove_prefix(comma + 1);
    }
    const std::optional<unsigned> characters = parse_field(fields[0], 0xFFFF);
    const std::optional<unsigned> ranges = fields.size() > 1 ? parse_field(fields[1], 0xFFFF) : std::nullopt;
    if (!characters || !ranges) return error(line, "bigfont header must be *BIGFONT characters,ranges,first,last,...");
    declared_characters_ = *characters;
    if (fields.size() != 2 + 2 * std::size_t{*ranges}) {
      return error(line, "*BIGFONT gives " + std::to_string(*ranges) + " ranges but " +
                             std::to_string(fields.size() - 2) + " lead bytes");
    }
    for (std::size_t i = 2; i < fields.size(); ++i) {
      const std::optional<unsigned> lead = parse_field(fields[i], 0xFFFF);
      if (!lead) return error(line, "lead byte " + quoted_text(fields[i]) + " out of range 0 to 65535");
      model_.ranges.push_back(*lead);
    }
  }

  // ---- Items ----

  void read_items(std::string_view text, int line) {
    if (!block_) {
      error(line, "shape bytes before the first shape header");
      Block stray;  // absorbs the stray lines
      stray.number = -1;
      stray.damaged = true;
      block_ = std::move(stray);
      return;
    }
    Block& block = *block_;
    std::size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == ',') {
        if (block.expect_value) damage(line, "value expected before ','");
        block.expect_value = true;
        ++i;
      } else if (c == '(') {
        if (block.in_group) damage(line, "unbalanced parentheses: '(' inside '('");
        block.in_group = true;
        ++i;
      } else if (c == ')') {
        if (!block.in_group) damage(line, "unbalanced parentheses: ')' without '('");
        if (block.expect_value) damage(line, "value expected before ')'");
        block.in_group = false;
        ++i;
      } else {
        std::size_t end = i;
        while (end < text.size() && text[end] != ',' && text[end] != '(' && text[end] != ')' &&
               !std::isspace(static_cast<unsigned char>(text[end])))
          ++end;
        const std::string_view word = text.substr(i, end - i);
        const bool follows_value = !block.values.empty() && !block.expect_value && block.values.back().line == line;
        if (follows_value) damage(line, "',' expected before " + quoted_text(word));
        if (std::optional<Value> value = parse_number(word, line)) {
          block.values.push_back(*value);
        } else {
          damage(line, quoted_text(word) + " is not a number");
        }
        block.expect_value = false;
        i = end;
      }
    }
  }

  // ---- One block done ----

  void finish_block() {
    if (!block_) return;
    Block block = std::move(*block_);
    block_.reset();
    if (block.in_group && !block.damaged) error(block.header_line, "unbalanced parentheses: '(' without ')'");
    if (block.in_group || block.damaged || block.number < 0) return;
    std::optional<Bytes> definition = definition_of(block);
    if (!definition) return;
    if (block.unifont_description) {
      model_.description = model_.add(0, *definition);
      return;
    }
    // A unifont counts its records in 32 bits; its codes allow 65536.
    if (model_.shapes.size() == (kind_ == FontKind::unifont ? most_shapes + 1 : most_shapes)) {
      error(block.header_line, "more than " + std::to_string(model_.shapes.size()) + " shapes");
      return;
    }
    model_.shapes.push_back(model_.add(static_cast<unsigned>(block.number), *definition));
    if (block.slot) model_.shapes.back().slot = *block.slot;
    sources_.push_back({block.header_line, block.slot.has_value()});
  }

  bool is_description(const Block& block) const {
    return block.unifont_description || (block.number == 0 && kind_ != FontKind::unifont);
  }

  std::optional<Bytes> definition_of(const Block& block) {
    const int line = block.header_line;
    if (block.whole_definition) {
      if (!block.values.empty()) {
        error(line, "a shape given whole by ;@definition has no items of its own");
        return std::nullopt;
      }
      if (block.whole_definition->size() > longest_definition) {
        error(line, "definition of " + std::to_string(block.whole_definition->size()) +
                        " bytes does not fit its 16-bit length");
        return std::nullopt;
      }
      return block.whole_definition;
    }
    if (std::find(block.name.begin(), block.name.end(), 0) != block.name.end()) {
      error(line, "NUL byte in the name; a NUL ends a name in the font");
      return std::nullopt;
    }
    if (block.name.size() >= longest_definition) {
      error(line, "name of " + std::to_string(block.name.size()) + " bytes; a definition holds at most 65535");
      return std::nullopt;
    }
    Encoder encoder(kind_, block.values, block.raw_from, line, messages_);
    std::optional<Bytes> shape_bytes = is_description(block) ? encoder.encode_plain() : encoder.encode_commands();
    if (!shape_bytes) return std::nullopt;
    called_codes_.insert(encoder.called().begin(), encoder.called().end());
    if (const std::optional<int> restore = encoder.unmatched_restore_line()) {
      unmatched_restores_.push_back({static_cast<unsigned>(block.number), *restore});
    }
    const std::size_t count = shape_bytes->size();
    if (block.declared_bytes != 0 && static_cast<std::size_t>(block.declared_bytes) != count) {
      error(line, "header gives " + std::to_string(block.declared_bytes) + " bytes, the shape has " +
                      std::to_string(count));
      return std::nullopt;
    }
    const std::size_t length = block.name.size() + 1 + count;
    if (length > longest_definition) {
      error(line, "definition of " + std::to_string(length) + " bytes does not fit its 16-bit length");
      return std::nullopt;
    }
    if (is_description(block)) check_description(*shape_bytes, line);
    else if (count > usual_longest_specification)
      warning(line, "shape of " + std::to_string(count) + " bytes; other compilers stop at 2000");
    Bytes definition = block.name;
    definition.push_back(0);
    definition.insert(definition.end(), shape_bytes->begin(), shape_bytes->end());
    return definition;
  }

  void check_description(const Bytes& bytes, int line) {
    // A shapes font's description is whatever shape comes first; finish_shapes checks that one.
    if (bytes.empty() && kind_ != FontKind::shapes)
      return error(line, "font description without bytes; the first is the font's height");
    const bool usual = !bytes.empty() && bytes.back() == 0 && (kind_ == FontKind::shapes    ? bytes.size() == 4
                                             : kind_ == FontKind::unifont ? bytes.size() == 6
                                                                          : bytes.size() == 4 || bytes.size() == 5);
    if (!usual) {
      const char* form = kind_ == FontKind::shapes    ? "above, below, mode, 0"
                         : kind_ == FontKind::unifont ? "above, below, modes, encoding, embedding, 0"
                                                      : "height, below, modes, 0 (or height, 0, modes, width, 0)";
      warning(line, "font description of " + std::to_string(bytes.size()) + " bytes; the usual form is " + form);
    }
  }

  // ---- The whole font ----

  void sort_by_code() {
    std::vector<std::size_t> order(model_.shapes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return model_.shapes[a].code < model_.shapes[b].code; });
    std::vector<FontShape> shapes;
    std::vector<ShapeSource> sources;
    for (std::size_t i : order) {
      shapes.push_back(model_.shapes[i]);
      sources.push_back(sources_[i]);
    }
    model_.shapes = std::move(shapes);
    sources_ = std::move(sources);
  }

  void check_duplicates() {
    std::map<unsigned, int> line_of;
    for (std::size_t i = 0; i < model_.shapes.size(); ++i) {
      const int line = sources_[i].header_line;
      const auto [earlier, is_new] = line_of.emplace(model_.shapes[i].code, line);
      if (is_new) continue;
      const std::string text = "shape " + code_text(kind_, model_.shapes[i].code) + " already defined at line " +
                               std::to_string(earlier->second);
      // A shapes font may hold a number twice: the program draws the later one.
      // The other kinds look codes up and would find only one.
      if (kind_ == FontKind::shapes) warning(line, text + "; the program draws the later one");
      else error(line, text);
    }
  }

  void finish_shapes() {
    if (model_.shapes.empty()) return error(last_line_, "no shapes");
    // The program's loader takes the first definition for the description
    // and its first byte after the name for the height; it refuses a font
    // without them.
    const std::span<const std::uint8_t> first = model_.bytes_of(model_.shapes.front());
    const auto nul = std::find(first.begin(), first.end(), 0);
    if (nul == first.end() || nul + 1 == first.end()) {
      return error(sources_.front().header_line,
                   "the first shape, which the program takes for the font description, has no byte after its name");
    }
    if (numbers_line_ == 0) {
      const auto [lowest, highest] = std::minmax_element(
          model_.shapes.begin(), model_.shapes.end(), [](const FontShape& a, const FontShape& b) { return a.code < b.code; });
      model_.lowest = lowest->code;
      model_.highest = highest->code;
    }
    if (model_.shapes.front().code != 0) {
      const bool has_description = std::any_of(model_.shapes.begin(), model_.shapes.end(),
                                               [](const FontShape& shape) { return shape.code == 0; });
      warning(has_description ? sources_.front().header_line : 1,
              std::string(has_description ? "the font description (shape 0) is not the first shape"
                                          : "no font description (shape 0)") +
                  "; the program takes the first shape's first byte as the font's height");
    }
  }

  void finish_unifont() {
    if (model_.shapes.size() + 1 > 0xFFFFFFFFu) return error(last_line_, "too many shapes");
    model_.record_count = static_cast<std::uint32_t>(model_.shapes.size() + 1);
  }

  void finish_bigfont() {
    const auto description = std::find_if(model_.shapes.begin(), model_.shapes.end(),
                                          [](const FontShape& shape) { return shape.code == 0; });
    if (description == model_.shapes.end()) return error(kind_line_, "a bigfont needs its font description (shape 0)");
    const std::size_t characters = model_.shapes.size() - 1;
    if (declared_characters_ != 0 && static_cast<std::size_t>(declared_characters_) != characters) {
      warning(kind_line_, "*BIGFONT gives " + std::to_string(declared_characters_) + " characters, the font has " +
                              std::to_string(characters));
    }
    model_.slot_count = slot_count_ ? *slot_count_ : default_slot_count(model_.shapes.size());
    if (model_.slot_count < model_.shapes.size()) {
      return error(slots_line_ != 0 ? slots_line_ : kind_line_,
                   std::to_string(model_.shapes.size()) + " shapes do not fit " +
                       std::to_string(model_.slot_count) + " index slots");
    }
    std::vector<bool> taken(model_.slot_count, false);
    for (std::size_t i = 0; i < model_.shapes.size(); ++i) {
      FontShape& shape = model_.shapes[i];
      if (!sources_[i].slot_given) {
        shape.slot = probe_slot(shape.code, taken);
      } else if (shape.slot >= model_.slot_count || taken[shape.slot]) {
        return error(sources_[i].header_line, "slot " + std::to_string(shape.slot) +
                                                  (shape.slot >= model_.slot_count ? " lies outside the index"
                                                                                    : " is already taken"));
      }
      taken[shape.slot] = true;
    }
  }
};

}  // namespace

CompileResult compile_shape_source(std::string_view source) {
  CompileResult result;
  Compiler compiler(result);
  compiler.read(source);
  compiler.finish();
  if (!result.errors.empty()) result.font.clear();
  const auto by_line = [](const SourceError& a, const SourceError& b) { return a.line < b.line; };
  std::stable_sort(result.errors.begin(), result.errors.end(), by_line);
  std::stable_sort(result.warnings.begin(), result.warnings.end(), by_line);
  return result;
}

}  // namespace tools
