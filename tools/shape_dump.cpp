// The shape dumper: a compiled SHX font printed as shape source.
//
// The font is read by its layout (tools/layout.h) into a model that holds
// every field of the file; the dump prints the model so that the compiler
// gives back the same bytes, with directives (";@...") for whatever the
// compiler would otherwise write differently: another identification text,
// an index out of order, names that a source line cannot hold, the bytes
// after the last definition, a bigfont slot away from where hashing puts it.
// The font is also read by the program's own loader (font::parse_font); a
// shapes font's table is compared with the layout.
//
// Each command is printed with the operands it consumes, in the notation that
// the compiler reads back to the same bytes: vector bytes in hexadecimal (0F4),
// displacements and bulges as signed decimals in parentheses, octant bytes as a
// sign and hexadecimal magnitude (-042 for 0xC2), subshape numbers in
// hexadecimal. Shape bytes that do not form commands follow a ";@raw" line as
// plain numbers.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "app/glyphs.h"
#include "font/font.h"
#include "platform/codepage.h"
#include "render/render.h"
#include "tools/layout.h"
#include "tools/notation.h"
#include "tools/tools.h"

namespace tools {
namespace {

using File = std::span<const std::uint8_t>;

constexpr std::size_t line_width = 78;
constexpr std::size_t trailer_bytes_per_line = 48;

std::string hex_byte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0%02X", value & 0xFF);
  return text;
}

// A header field: 0XX, or 0XXXX where it takes more than a byte.
std::string hex_number(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, value > 0xFF ? "0%04X" : "0%02X", value & 0xFFFF);
  return text;
}

int signed_byte(std::uint8_t byte) { return byte < 128 ? byte : byte - 256; }

std::string octant_text(std::uint8_t byte) { return (byte & 0x80 ? "-" : "") + hex_byte(byte & 0x7F); }


// ---- What kind of file ---------------------------------------------------------

bool starts_with(File file, std::string_view prefix) {
  return file.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), file.begin(),
                    [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; });
}

// The kind of a file that is not an SHX font, as far as its first bytes tell.
std::string other_kind(File file) {
  if (file.empty()) return "an empty file";
  struct Signature {
    std::string_view bytes;
    const char* kind;
  };
  static constexpr Signature signatures[] = {
      {"\x89PNG\r\n\x1a\n", "a PNG image"}, {"GIF8", "a GIF image"},       {"\xFF\xD8\xFF", "a JPEG image"},
      {"%PDF", "a PDF document"},          {"PK\x03\x04", "a ZIP archive"}, {"\x1F\x8B", "a gzip-compressed file"},
      {"\x7F" "ELF", "an ELF program or library"},
  };
  for (const Signature& signature : signatures) {
    if (starts_with(file, signature.bytes)) return signature.kind;
  }
  const File head = file.first(std::min<std::size_t>(file.size(), 4096));
  const bool text = std::all_of(head.begin(), head.end(), [](std::uint8_t byte) {
    return byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == 0x1A;
  });
  if (!text) return {};
  const std::string_view start(reinterpret_cast<const char*>(head.data()), head.size());
  if (start.find("LibreCAD Font") != std::string_view::npos) return "a LibreCAD font (LFF text)";
  const bool has_header = start.starts_with("*") || start.find("\n*") != std::string_view::npos ||
                          start.find("\r*") != std::string_view::npos;
  if (has_header) return "shape source text (compile it with shxc)";
  return "a text file";
}

// ---- The program's loader --------------------------------------------------------

// Where the program should start reading each code's shape: its first shape
// byte; a later entry of the same number replaces an earlier one. Index entry
// 0 is the description, whatever its number.
std::map<unsigned, std::size_t> shape_byte_starts(const FontModel& model) {
  std::map<unsigned, std::size_t> starts;
  std::size_t position = 30 + 4 * model.shapes.size();
  for (std::size_t j = 0; j < model.shapes.size(); ++j) {
    const FontShape& shape = model.shapes[j];
    const File definition = model.bytes_of(shape);
    const auto nul = std::find(definition.begin(), definition.end(), 0);
    const bool character = j > 0 && shape.code >= 1 && shape.code <= 254;  // entry 0 is the description
    if (character && nul != definition.end() && nul + 1 != definition.end())
      starts[shape.code] = position + static_cast<std::size_t>(nul - definition.begin()) + 1;
    position += shape.length;
  }
  return starts;
}

void compare_with_loader(File file, const FontModel& model, DumpReport& report) {
  const font::ParseResult loaded = font::parse_font(file);
  if (!loaded.font) {
    report.problems.push_back("the program's loader refuses the font: " + loaded.refusal);
    return;
  }
  if (!model.shapes.empty() && model.shapes.front().code != 0) {
    report.warnings.push_back("shape " + std::to_string(model.shapes.front().code) +
                              " stands at index entry 0, where the program takes the font description");
  }
  std::map<unsigned, int> appearances;
  for (const FontShape& shape : model.shapes) {
    if (shape.code > 254)
      report.warnings.push_back("shape " + std::to_string(shape.code) +
                                " has no place in the program's table (codes 1 to 254)");
    if (++appearances[shape.code] == 2)
      report.warnings.push_back("shape " + std::to_string(shape.code) +
                                " appears more than once in the index; the last one is drawn");
  }
  const std::map<unsigned, std::size_t> starts = shape_byte_starts(model);
  for (unsigned code = 1; code < loaded.font->table.size(); ++code) {
    const std::size_t seen = loaded.font->table[code];
    const auto expected = starts.find(code);
    const std::size_t wanted = expected == starts.end() ? 0 : expected->second;
    if (seen != wanted) {
      report.problems.push_back("code " + std::to_string(code) + ": the program reads its shape from position " +
                                std::to_string(seen) + ", the index gives " + std::to_string(wanted));
    }
  }
}

// The characters a bigfont's codes stand for in its code page (as the
// program turns text into its codes), in UTF-8, beside model.shapes; empty
// for ASCII, for codes the code page lacks, and for fonts with a private
// escape-byte scheme or that the program refuses (no code page).
std::vector<std::string> bigfont_characters(const FontModel& model, const std::string& codepage) {
  if (codepage.empty()) return {};
  std::vector<std::string> characters;
  for (const FontShape& shape : model.shapes) {
    std::string bytes;
    if (shape.code > 0xFF) bytes += static_cast<char>(shape.code >> 8);
    if (shape.code >= 0x80) bytes += static_cast<char>(shape.code & 0xFF);
    characters.push_back(std::move(bytes));
  }
  std::vector<std::string> texts = platform::codepage_characters_as_utf8(characters, codepage);
  for (std::string& text : texts) {
    if (!is_visible_character(text)) text.clear();
  }
  return texts;
}

// ---- One shape's commands ----------------------------------------------------

struct WalkedShape {
  std::vector<std::string> items;  // the commands with their operands
  std::vector<std::string> after;  // bytes after the final 0, as numbers
  std::vector<std::string> raw;    // bytes that do not form commands, as numbers
};

class CommandWalker {
 public:
  CommandWalker(FontKind kind, File bytes, std::string label, std::vector<std::string>& warnings)
      : kind_(kind), bytes_(bytes), label_(std::move(label)), warnings_(warnings) {}

  // The codes of the subshapes the shape calls.
  const std::vector<unsigned>& called() const { return called_; }
  // Whether the shape restores a save it did not make: a warning unless the
  // shape is itself a subshape, which may restore its caller's save.
  bool restores_without_save() const { return restores_without_save_; }

  WalkedShape walk() {
    bool ended = false;
    while (next_ < bytes_.size()) {
      const std::size_t command_at = next_;
      const std::uint8_t command = bytes_[next_++];
      if (command == 0) {
        shape_.items.push_back("0");
        ended = true;
        break;
      }
      if (!walk_command(command)) {
        warning("code " + std::to_string(command) + " at byte " + std::to_string(command_at) +
                " lacks operands; the bytes from there are kept as they stand");
        shape_.raw = numbers_from(command_at);
        return shape_;
      }
    }
    if (ended && next_ < bytes_.size()) {
      warning("bytes after its final 0");
      shape_.after = numbers_from(next_);
    }
    if (!ended) warning("missing final 0");
    // A save whose restore lies in a subshape called after it is what the
    // format allows on purpose (a shared subshape restores every caller's save).
    if (depth_ > 0 && !called_after_save_) warning("save (code 5) without a restore");
    return shape_;
  }

 private:
  FontKind kind_;
  File bytes_;
  std::string label_;
  std::vector<std::string>& warnings_;
  WalkedShape shape_;
  std::size_t next_ = 0;
  int depth_ = 0;
  bool called_after_save_ = false;
  bool restores_without_save_ = false;
  std::vector<unsigned> called_;

  void note_call(unsigned code) {
    called_.push_back(code);
    if (depth_ > 0) called_after_save_ = true;
  }

  void warning(const std::string& text) { warnings_.push_back(label_ + ": " + text); }

  std::vector<std::string> numbers_from(std::size_t position) const {
    std::vector<std::string> numbers;
    for (std::size_t i = position; i < bytes_.size(); ++i) numbers.push_back(std::to_string(bytes_[i]));
    return numbers;
  }

  bool have(std::size_t count) const { return bytes_.size() - next_ >= count; }
  std::uint8_t take() { return bytes_[next_++]; }
  std::string take_signed() { return std::to_string(signed_byte(take())); }

  std::string take_operands(int count) {
    std::string text = take_signed();
    for (int i = 1; i < count; ++i) text += "," + take_signed();
    return text;
  }

  std::string take_bulge() {
    if (bytes_[next_] == 0x80) warning("bulge -128 lies outside -127 to 127");
    return take_signed();
  }

  std::string take_octants() {
    const std::uint8_t byte = take();
    if ((byte & 0x0F) > 8) warning("octant byte " + octant_text(byte) + " counts more than 8 octants");
    return octant_text(byte);
  }

  void push(std::string item) { shape_.items.push_back(std::move(item)); }

  bool walk_command(std::uint8_t command) {
    const std::string code = std::to_string(command);
    if (command >= 16) {
      push(hex_byte(command));
      return true;
    }
    switch (command) {
      case 3:
      case 4:
        if (!have(1)) return false;
        push(code + "," + take_signed());
        return true;
      case 5:
        if (++depth_ == 5) warning("more than four nested saves (code 5)");
        break;
      case 6:
        if (depth_ == 0) restores_without_save_ = true;
        else --depth_;
        break;
      case 7:
        return walk_subshape();
      case 8:
        if (!have(2)) return false;
        push(code + ",(" + take_operands(2) + ")");
        return true;
      case 9:
      case 13:
        return walk_list(command);
      case 10: {
        if (!have(2)) return false;
        if (bytes_[next_] == 0) warning("radius 0");
        const std::string radius = std::to_string(take());
        push(code + ",(" + radius + "," + take_octants() + ")");
        return true;
      }
      case 11: {
        if (!have(5)) return false;
        if (bytes_[next_ + 2] == 0 && bytes_[next_ + 3] == 0) warning("radius 0");
        std::string text = code + ",(";
        for (int i = 0; i < 4; ++i) text += std::to_string(take()) + ",";
        push(text + take_octants() + ")");
        return true;
      }
      case 12: {
        if (!have(3)) return false;
        const std::string displacement = take_operands(2);
        push(code + ",(" + displacement + "," + take_bulge() + ")");
        return true;
      }
      default:
        break;
    }
    push(code);
    return true;
  }

  // One byte in a shapes font; two, high byte first, in a unifont; in a
  // bigfont one byte, or 0 and the part's number and box.
  bool walk_subshape() {
    if (kind_ == FontKind::unifont) {
      if (!have(2)) return false;
      note_call(256u * bytes_[next_] + bytes_[next_ + 1]);
      const std::string high = hex_byte(take());
      push("7,(" + high + "," + hex_byte(take()) + ")");
      return true;
    }
    if (!have(1)) return false;
    if (kind_ != FontKind::bigfont || bytes_[next_] != 0) {
      note_call(bytes_[next_]);
      push("7," + hex_byte(take()));
      return true;
    }
    if (!have(7)) return false;
    take();
    note_call(256u * bytes_[next_] + bytes_[next_ + 1]);
    const std::string high = hex_byte(take());
    const std::string low = hex_byte(take());
    std::string text = "7,(0," + high + "," + low;
    for (int i = 0; i < 4; ++i) text += "," + std::to_string(take());
    push(text + ")");
    return true;
  }

  // Codes 9 and 13: pairs (with a bulge for 13) up to the pair (0,0).
  bool walk_list(std::uint8_t command) {
    std::string text = std::to_string(command);
    while (true) {
      if (!have(2)) return false;
      const std::uint8_t dx = take();
      const std::uint8_t dy = take();
      text += ",(" + std::to_string(signed_byte(dx)) + "," + std::to_string(signed_byte(dy));
      if (dx == 0 && dy == 0) break;
      if (command == 13) {
        if (!have(1)) return false;
        text += "," + take_bulge();
      }
      text += ")";
    }
    push(text + ")");
    return true;
  }
};

// ---- Printing ----------------------------------------------------------------

// Joins the items with commas into lines of at most line_width characters;
// a line that ends in a comma continues the shape on the next. `more` says
// that further items follow on later lines.
void print_items(const std::vector<std::string>& items, bool more, std::string& out) {
  std::string line;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string item = items[i] + (i + 1 < items.size() || more ? "," : "");
    if (!line.empty() && line.size() + item.size() > line_width) {
      out += line + "\n";
      line.clear();
    }
    line += item;
  }
  if (!line.empty()) out += line + "\n";
}

// A name that a header line gives back as it stands: no control bytes, no
// blanks at its ends, and, for a character shape, no lower-case letter (the
// compiler takes such a name for a label).
bool plain_name(File name, bool description) {
  if (name.empty()) return true;
  if (name.front() == ' ' || name.back() == ' ') return false;
  for (std::uint8_t byte : name) {
    if (byte < 0x20 || byte == 0x7F) return false;
    if (!description && byte >= 'a' && byte <= 'z') return false;
  }
  return true;
}

bool has_control_bytes(File name) {
  return std::any_of(name.begin(), name.end(), [](std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; });
}

std::string name_text(File name) { return std::string(name.begin(), name.end()); }

class Printer {
 public:
  Printer(const FontModel& model, std::vector<std::string> characters, std::string description_codepage,
          DumpReport& report)
      : model_(model),
        characters_(std::move(characters)),
        description_codepage_(std::move(description_codepage)),
        report_(report) {}

  std::string& out() { return out_; }

  void font_header() {
    const FontKind kind = model_.kind;
    const std::size_t start = out_.size();
    if (model_.identification != default_identification(kind))
      out_ += ";@identification " + quoted(bytes(model_.identification)) + "\n";
    if (kind == FontKind::shapes && !model_.shapes.empty()) {
      const auto [lowest, highest] = std::minmax_element(
          model_.shapes.begin(), model_.shapes.end(), [](const FontShape& a, const FontShape& b) { return a.code < b.code; });
      if (model_.lowest != lowest->code || model_.highest != highest->code)
        out_ += ";@numbers " + std::to_string(model_.lowest) + "," + std::to_string(model_.highest) + "\n";
    }
    const bool ascending = std::is_sorted(model_.shapes.begin(), model_.shapes.end(),
                                          [](const FontShape& a, const FontShape& b) { return a.code < b.code; });
    if (!ascending) out_ += ";@keep-order\n";
    if (kind == FontKind::bigfont) bigfont_header();
    if (kind == FontKind::unifont) unifont_header();
    if (out_.size() != start) out_ += "\n";
  }

  void shape(const FontShape& shape, std::size_t index) {
    const FontKind kind = model_.kind;
    const File definition = model_.bytes_of(shape);
    const std::string number = code_text(kind, shape.code);
    if (kind == FontKind::bigfont && fixed_slot_[index]) out_ += ";@slot " + std::to_string(shape.slot) + "\n";
    const bool named = index < characters_.size() && !characters_[index].empty();
    const std::string character = named ? characters_[index] : character_comment(kind, shape.code);
    if (!character.empty()) out_ += "; " + character + "\n";
    const auto nul = std::find(definition.begin(), definition.end(), 0);
    const std::string label = "shape " + number;
    if (nul == definition.end()) {
      report_.warnings.push_back(label + ": definition without the NUL that ends its name");
      out_ += ";@definition " + quoted(definition) + "\n*" + number + ",0,\n\n";
      return;
    }
    const File name = definition.first(static_cast<std::size_t>(nul - definition.begin()));
    const File shape_bytes = definition.subspan(name.size() + 1);
    const bool description = shape.code == 0 && kind != FontKind::unifont;
    if (description) describe_name(name);
    print_header("*" + number, name, shape_bytes.size(), description);
    if (description) {
      print_items(plain_numbers(shape_bytes), false, out_);
    } else {
      CommandWalker walker(kind, shape_bytes, label, report_.warnings);
      const WalkedShape walked = walker.walk();
      called_codes_.insert(walker.called().begin(), walker.called().end());
      if (walker.restores_without_save()) restores_without_save_.push_back({shape.code, label});
      print_items(walked.items, !walked.after.empty() || !walked.raw.empty(), out_);
      if (!walked.after.empty()) {
        out_ += "; bytes after the final 0\n";
        print_items(walked.after, false, out_);
      }
      if (!walked.raw.empty()) {
        out_ += ";@raw\n";
        print_items(walked.raw, false, out_);
      }
    }
    out_ += "\n";
  }

  // The warnings that wait for every shape: a restore without a save in a
  // shape that no shape calls.
  void warn_after_all_shapes() {
    for (const auto& [code, label] : restores_without_save_) {
      if (called_codes_.count(code) == 0) report_.warnings.push_back(label + ": restore (code 6) without a save");
    }
  }

  void trailer() {
    const Bytes& trailer = model_.trailer;
    if (model_.kind == FontKind::shapes || !trailer.empty()) {
      out_ += "; " + std::to_string(trailer.size()) + " bytes after the last definition";
      const std::size_t shown = std::min<std::size_t>(trailer.size(), 32);
      if (!trailer.empty())
        out_ += ": " + quoted(File(trailer).first(shown)) + (trailer.size() > shown ? "..." : "");
      out_ += "\n";
    }
    if (trailer == default_trailer(model_.kind)) return;
    if (trailer.empty()) out_ += ";@trailer \"\"\n";
    for (std::size_t i = 0; i < trailer.size(); i += trailer_bytes_per_line)
      out_ += ";@trailer " + quoted(File(trailer).subspan(i, std::min(trailer_bytes_per_line, trailer.size() - i))) + "\n";
  }

  // Which shapes of a bigfont sit away from the slot the compiler would
  // probe for them, placing them in definition order.
  void find_fixed_slots() {
    fixed_slot_.assign(model_.shapes.size(), false);
    if (model_.kind != FontKind::bigfont || model_.slot_count == 0) return;
    std::vector<bool> taken(model_.slot_count, false);
    for (std::size_t i = 0; i < model_.shapes.size(); ++i) {
      const FontShape& shape = model_.shapes[i];
      if (taken[shape.slot]) continue;  // a slot named twice: the layout check reports it
      fixed_slot_[i] = probe_slot(shape.code, taken) != shape.slot;
      taken[shape.slot] = true;
    }
  }

 private:
  const FontModel& model_;
  std::vector<std::string> characters_;  // a bigfont's characters beside model_.shapes, if known
  std::string description_codepage_;     // a bigfont's, to decode its description in
  DumpReport& report_;
  std::string out_;
  std::vector<bool> fixed_slot_;
  std::set<unsigned> called_codes_;  // every subshape any shape calls
  std::vector<std::pair<unsigned, std::string>> restores_without_save_;  // code and label

  static File bytes(const std::string& text) {
    return File(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }

  static std::vector<std::string> plain_numbers(File bytes) {
    std::vector<std::string> numbers;
    for (std::uint8_t byte : bytes) numbers.push_back(std::to_string(byte));
    return numbers;
  }

  // A description's name in another script, decoded to UTF-8 in a comment;
  // the header keeps its bytes, so the source compiles to the same font.
  void describe_name(File name) {
    const std::string_view bytes(reinterpret_cast<const char*>(name.data()), name.size());
    if (std::all_of(name.begin(), name.end(), [](std::uint8_t byte) { return byte < 0x80; })) return;
    std::string text = app::description_name_as_utf8(bytes, model_.kind, description_codepage_);
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';  // a line end would end the comment
    }
    out_ += "; description: " + text + "\n";
  }

  void print_header(const std::string& start, File name, std::size_t byte_count, bool description) {
    if (!plain_name(name, description)) out_ += ";@name " + quoted(name) + "\n";
    const std::string shown = has_control_bytes(name) ? std::string() : name_text(name);
    out_ += start + "," + std::to_string(byte_count) + "," + shown + "\n";
  }

  void unifont_header() {
    const File definition = model_.bytes_of(model_.description);
    const auto nul = std::find(definition.begin(), definition.end(), 0);
    if (nul == definition.end()) {
      report_.problems.push_back("the font description has no NUL after its name; shxc cannot write it back");
      return;
    }
    const File name = definition.first(static_cast<std::size_t>(nul - definition.begin()));
    const File description_bytes = definition.subspan(name.size() + 1);
    describe_name(name);
    print_header("*UNIFONT", name, description_bytes.size(), true);
    print_items(plain_numbers(description_bytes), false, out_);
    if (model_.record_count != model_.shapes.size() + 1) {
      report_.problems.push_back("the header counts " + std::to_string(model_.record_count) +
                                 " records, the description and " + std::to_string(model_.shapes.size()) +
                                 " shapes were read; shxc writes the count they make");
    }
  }

  void bigfont_header() {
    if (model_.slot_count != default_slot_count(model_.shapes.size()))
      out_ += ";@slots " + std::to_string(model_.slot_count) + "\n";
    const std::size_t characters = model_.shapes.empty() ? 0 : model_.shapes.size() - 1;
    out_ += "*BIGFONT " + std::to_string(characters) + "," + std::to_string(model_.ranges.size() / 2);
    for (unsigned lead : model_.ranges) out_ += "," + hex_number(lead);
    out_ += "\n";
    if (model_.header_word != 8) {
      report_.problems.push_back("the header word at position 25 is " + std::to_string(model_.header_word) +
                                 ", not 8; shxc writes 8");
    }
  }
};

// What shxc refuses in a unifont or bigfont although its layout can hold it:
// a code given twice (these kinds look codes up), a bigfont without its
// description, a description without bytes.
void check_compilable(const FontModel& model, DumpReport& report) {
  if (model.kind == FontKind::shapes) return;
  std::vector<bool> seen(0x10000, false);
  for (const FontShape& shape : model.shapes) {
    if (seen[shape.code]) report.problems.push_back("shape " + code_text(model.kind, shape.code) + " appears twice; shxc refuses that");
    seen[shape.code] = true;
  }
  const auto has_bytes = [&](const FontShape& shape) {
    const File definition = model.bytes_of(shape);
    const auto nul = std::find(definition.begin(), definition.end(), 0);
    return nul != definition.end() && nul + 1 != definition.end();
  };
  if (model.kind == FontKind::bigfont) {
    const auto description = std::find_if(model.shapes.begin(), model.shapes.end(),
                                          [](const FontShape& shape) { return shape.code == 0; });
    if (description == model.shapes.end()) {
      report.problems.push_back("no font description (code 0); shxc refuses a bigfont without it");
    } else if (!has_bytes(*description)) {
      report.problems.push_back("the font description has no bytes after its name; shxc refuses that");
    }
  } else if (!has_bytes(model.description)) {
    report.problems.push_back("the font description has no bytes after its name; shxc refuses that");
  }
}

bool selected(const DumpOptions& options, unsigned code) {
  if (options.codes.empty()) return true;
  return std::any_of(options.codes.begin(), options.codes.end(),
                     [&](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

std::string summary(const FontModel& model) {
  std::string text = "; identification " +
                     quoted(File(reinterpret_cast<const std::uint8_t*>(model.identification.data()),
                                 model.identification.size()));
  switch (model.kind) {
    case FontKind::shapes:
      return text + "; shapes " + std::to_string(model.lowest) + " to " + std::to_string(model.highest) + ", " +
             std::to_string(model.shapes.size()) + " in the index\n";
    case FontKind::unifont:
      return text + "; unifont of " + std::to_string(model.shapes.size()) + " shapes\n";
    case FontKind::bigfont:
      return text + "; bigfont of " + std::to_string(model.shapes.size()) + " definitions in " +
             std::to_string(model.slot_count) + " index slots\n";
  }
  return text + "\n";
}

}  // namespace

std::string dump_font(File font, const DumpOptions& options, DumpReport& report) {
  const FontKind kind = font::kind_of(font);
  if (!starts_with(font, "AutoCAD-86 ")) {
    // A text that merely mentions "bigfont" in its first line is still a text.
    const std::string other = other_kind(font);
    if (!other.empty()) {
      report.problems.push_back("not an SHX font: " + other);
      return {};
    }
  }
  if (kind == FontKind::shapes && !starts_with(font, "AutoCAD-86 shapes")) {
    const font::ParseResult loaded = font::parse_font(font);
    if (!loaded.font) {
      report.problems.push_back("not an SHX font: the identification text names no kind of SHX font, and read "
                                "as a shapes font it is refused (" + loaded.refusal + ")");
      return {};
    }
    report.warnings.push_back("the identification text names no kind of SHX font; read as a shapes font, as the "
                              "program reads it");
  }
  const FontModel model = read_font_layout(font, kind, report.problems);
  if (report.problems.empty()) {
    if (kind == FontKind::shapes) {
      compare_with_loader(font, model, report);
    } else if (const font::ParseResult loaded = font::parse_font(font); !loaded.font) {
      report.problems.push_back("the program's loader refuses the font: " + loaded.refusal);
    }
  }
  if (report.problems.empty()) check_compilable(model, report);
  if (report.problems.empty()) {
    const Bytes written = write_font_layout(model);
    if (!std::equal(written.begin(), written.end(), font.begin(), font.end())) {
      const auto [differs, unused] = std::mismatch(written.begin(), written.end(), font.begin(), font.end());
      (void)unused;
      report.problems.push_back("the layout does not give back the file's bytes (first difference at byte " +
                                std::to_string(differs - written.begin()) + "); a compiled dump will differ");
    }
  }
  std::string codepage;  // a bigfont's, decided once for its characters and description
  if (kind == FontKind::bigfont) {
    if (const font::ParseResult loaded = font::parse_font(font); loaded.font) codepage = render::bigfont_codepage(*loaded.font);
  }
  Printer printer(model, bigfont_characters(model, codepage), codepage, report);
  printer.find_fixed_slots();
  std::string& out = printer.out();
  out += summary(model) + "\n";
  if (options.codes.empty()) printer.font_header();
  bool any = false;
  for (std::size_t i = 0; i < model.shapes.size(); ++i) {
    if (!selected(options, model.shapes[i].code)) continue;
    printer.shape(model.shapes[i], i);
    any = true;
  }
  if (options.codes.empty()) {
    printer.warn_after_all_shapes();  // which shapes are subshapes needs them all
    printer.trailer();
  }
  else if (!any) report.problems.push_back("no shape with the codes asked for");
  return std::move(out);
}

}  // namespace tools
