// The shape dumper: a compiled SHX font printed as shape source.
//
// The font is read twice. Once by its layout (identification text, lowest and
// highest shape number, n, the index of number and length pairs, the
// definitions back to back; 16-bit fields little-endian), which gives the
// blocks of the dump. And once by the program's own loader (font::parse_font),
// whose table is compared with the layout: where the two disagree the program
// would draw a shape from the wrong place, and that is reported as a problem.
//
// Each command is printed with the operands it consumes, in the notation that
// the compiler reads back to the same bytes: vector bytes in hexadecimal (0F4),
// displacements and bulges as signed decimals in parentheses, octant bytes as a
// sign and hexadecimal magnitude (-042 for 0xC2), subshape numbers in
// hexadecimal.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "font/font.h"
#include "tools/tools.h"

namespace tools {
namespace {

constexpr std::size_t header_size = 30;  // identification, lowest, highest, n
constexpr std::size_t identification_size = 24;
constexpr std::size_t line_width = 78;

unsigned read_u16(std::span<const std::uint8_t> font, std::size_t position) {
  return font[position] | (font[position + 1] << 8);
}

std::string hex_byte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0%02X", value & 0xFF);
  return text;
}

int signed_byte(std::uint8_t byte) { return byte < 128 ? byte : byte - 256; }

std::string octant_text(std::uint8_t byte) { return (byte & 0x80 ? "-" : "") + hex_byte(byte & 0x7F); }

// ---- The layout --------------------------------------------------------------

struct Entry {
  unsigned number = 0;
  std::size_t start = 0;   // position of the definition in the file
  std::size_t length = 0;  // as the index gives it
  bool complete = false;   // the whole definition lies inside the file
};

struct Layout {
  unsigned lowest = 0;
  unsigned highest = 0;
  unsigned count = 0;
  std::vector<Entry> entries;
  std::size_t end = 0;  // one past the last definition read
};

Layout read_layout(std::span<const std::uint8_t> font, std::vector<std::string>& problems) {
  Layout layout;
  if (font.size() < header_size) {
    problems.push_back("file of " + std::to_string(font.size()) + " bytes is shorter than the 30-byte header");
    return layout;
  }
  layout.lowest = read_u16(font, 24);
  layout.highest = read_u16(font, 26);
  layout.count = read_u16(font, 28);
  const std::size_t index_end = header_size + 4 * std::size_t{layout.count};
  if (index_end > font.size())
    problems.push_back("index of " + std::to_string(layout.count) + " entries runs past the end of the file");
  std::size_t start = index_end;
  for (unsigned j = 0; j < layout.count && header_size + 4 * j + 4 <= font.size(); ++j) {
    Entry entry;
    entry.number = read_u16(font, header_size + 4 * j);
    entry.length = read_u16(font, header_size + 4 * j + 2);
    entry.start = start;
    entry.complete = start <= font.size() && entry.length <= font.size() - start;
    if (!entry.complete) {
      problems.push_back("definition of shape " + std::to_string(entry.number) + " runs past the end of the file");
      layout.entries.push_back(entry);
      break;
    }
    start += entry.length;
    layout.entries.push_back(entry);
  }
  layout.end = std::min(start, font.size());
  return layout;
}

// Where the program should start reading each code's shape: its first
// specification byte; a later entry of the same number replaces an earlier one.
std::map<unsigned, std::size_t> specification_starts(std::span<const std::uint8_t> font, const Layout& layout) {
  std::map<unsigned, std::size_t> starts;
  for (const Entry& entry : layout.entries) {
    if (!entry.complete || entry.number == 0 || entry.number > 254) continue;
    std::size_t position = entry.start;
    while (position < entry.start + entry.length && font[position] != 0) ++position;
    starts[entry.number] = position + 1;
  }
  return starts;
}

void compare_with_loader(std::span<const std::uint8_t> font, const Layout& layout,
                         std::vector<std::string>& problems) {
  const font::ParseResult loaded = font::parse_font(font);
  if (!loaded.font) {
    problems.push_back("the program's loader refuses the font: " + loaded.refusal);
    return;
  }
  if (!layout.entries.empty() && layout.entries.front().number != 0)
    problems.push_back("the font description (shape 0) is not the first index entry");
  for (const Entry& entry : layout.entries) {
    if (entry.number > 254)
      problems.push_back("shape " + std::to_string(entry.number) +
                         " has no place in the program's table (codes 1 to 254)");
  }
  std::map<unsigned, int> appearances;
  for (const Entry& entry : layout.entries) {
    if (++appearances[entry.number] == 2)
      problems.push_back("shape " + std::to_string(entry.number) + " appears more than once in the index; the last one is drawn");
  }
  const std::map<unsigned, std::size_t> starts = specification_starts(font, layout);
  for (unsigned code = 1; code < loaded.font->table.size(); ++code) {
    const std::size_t seen = loaded.font->table[code];
    const auto expected = starts.find(code);
    if (expected == starts.end()) {
      if (seen != 0)
        problems.push_back("code " + std::to_string(code) + ": the program reads a shape from position " +
                           std::to_string(seen) + ", the index has none");
    } else if (seen == 0) {
      problems.push_back("code " + std::to_string(code) + ": the program finds no shape, the index gives one at " +
                         std::to_string(expected->second));
    } else if (seen != expected->second) {
      problems.push_back("code " + std::to_string(code) + ": the program reads its shape from position " +
                         std::to_string(seen) + ", its shape bytes begin at " +
                         std::to_string(expected->second));
    }
  }
}

// ---- One shape's commands ----------------------------------------------------

class CommandWalker {
 public:
  CommandWalker(std::span<const std::uint8_t> bytes, unsigned number, std::vector<std::string>& problems)
      : bytes_(bytes), number_(number), problems_(problems) {}

  // The items of the shape bytes, each a command with its operands.
  std::vector<std::string> walk() {
    while (next_ < bytes_.size()) {
      const std::size_t command_at = next_;
      const std::uint8_t command = bytes_[next_++];
      if (command == 0) {
        items_.push_back("0");
        if (next_ < bytes_.size()) return raw_rest("ends at byte " + std::to_string(command_at) +
                                                   ", before the last byte of its definition");
        break;
      }
      if (!walk_command(command)) {
        next_ = command_at;
        return raw_rest("code " + std::to_string(command) + " at byte " + std::to_string(command_at) +
                        " lacks operands");
      }
    }
    if (bytes_.empty() || bytes_.back() != 0 || items_.back() != "0") problem("missing final 0");
    if (depth_ > 0) problem("save (code 5) without a restore");
    return items_;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  unsigned number_;
  std::vector<std::string>& problems_;
  std::vector<std::string> items_;
  std::size_t next_ = 0;
  int depth_ = 0;

  void problem(const std::string& text) { problems_.push_back("shape " + std::to_string(number_) + ": " + text); }

  std::vector<std::string> raw_rest(const std::string& why) {
    problem(why);
    items_.push_back("\n; the bytes from here are not commands that end in 0\n" + std::to_string(bytes_[next_]));
    for (std::size_t i = next_ + 1; i < bytes_.size(); ++i) items_.push_back(std::to_string(bytes_[i]));
    return items_;
  }

  bool have(std::size_t count) const { return bytes_.size() - next_ >= count; }
  std::uint8_t take() { return bytes_[next_++]; }
  std::string take_signed() { return std::to_string(signed_byte(take())); }

  // Signed operands joined by commas, taken in order (the operands of a +
  // chain are not evaluated in a fixed order, so each is taken on its own).
  std::string take_operands(int count) {
    std::string text = take_signed();
    for (int i = 1; i < count; ++i) text += "," + take_signed();
    return text;
  }

  std::string take_bulge() {
    if (bytes_[next_] == 0x80) problem("bulge -128 out of range -127 to 127");
    return take_signed();
  }

  std::string take_octants() {
    const std::uint8_t byte = take();
    if ((byte & 0x0F) > 8) problem("octant byte " + octant_text(byte) + " counts more than 8 octants");
    return octant_text(byte);
  }

  bool walk_command(std::uint8_t command) {
    const std::string code = std::to_string(command);
    if (command >= 16) {
      items_.push_back(hex_byte(command));
      return true;
    }
    switch (command) {
      case 3:
      case 4:
        if (!have(1)) return false;
        items_.push_back(code + "," + take_signed());
        return true;
      case 5:
        if (++depth_ > 4) problem("more than four nested saves (code 5)");
        break;
      case 6:
        if (depth_ == 0) problem("restore (code 6) without a save");
        else --depth_;
        break;
      case 7:
        if (!have(1)) return false;
        items_.push_back(code + "," + hex_byte(take()));
        return true;
      case 8:
        if (!have(2)) return false;
        items_.push_back(code + ",(" + take_operands(2) + ")");
        return true;
      case 9:
      case 13:
        return walk_list(command);
      case 10: {
        if (!have(2)) return false;
        if (bytes_[next_] == 0) problem("radius 0");
        const std::string radius = std::to_string(take());
        items_.push_back(code + ",(" + radius + "," + take_octants() + ")");
        return true;
      }
      case 11: {
        if (!have(5)) return false;
        std::string text = code + ",(";
        for (int i = 0; i < 4; ++i) text += std::to_string(take()) + ",";
        items_.push_back(text + take_octants() + ")");
        return true;
      }
      case 12: {
        if (!have(3)) return false;
        const std::string displacement = take_operands(2);
        items_.push_back(code + ",(" + displacement + "," + take_bulge() + ")");
        return true;
      }
      default:
        break;
    }
    items_.push_back(code);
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
    items_.push_back(text + ")");
    return true;
  }
};

// ---- Printing ----------------------------------------------------------------

// Joins the items with commas into lines of at most line_width characters;
// a line that ends in a comma continues the shape on the next.
void print_items(const std::vector<std::string>& items, std::string& out) {
  std::string line;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string item = items[i] + (i + 1 < items.size() ? "," : "");
    const std::size_t forced_break = item.rfind('\n');
    if (forced_break != std::string::npos) {
      out += line + item.substr(0, forced_break + 1);
      line.clear();
      item.erase(0, forced_break + 1);
    }
    if (!line.empty() && line.size() + item.size() > line_width) {
      out += line + "\n";
      line.clear();
    }
    line += item;
  }
  out += line + "\n";
}

std::string printable(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (byte >= 32 && byte < 127) {
      text += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    }
  }
  return text;
}

void print_definition(std::span<const std::uint8_t> font, const Entry& entry, std::string& out,
                      std::vector<std::string>& problems) {
  const std::span<const std::uint8_t> definition = font.subspan(entry.start, entry.length);
  std::size_t name_end = 0;
  while (name_end < definition.size() && definition[name_end] != 0) ++name_end;
  const std::string number = std::to_string(entry.number);
  if (name_end == definition.size()) {
    problems.push_back("shape " + number + ": definition without the NUL that ends its name");
    out += "; shape " + number + ", " + std::to_string(entry.length) + " bytes without a NUL: " +
           printable(definition) + "\n\n";
    return;
  }
  const std::span<const std::uint8_t> shape_bytes = definition.subspan(name_end + 1);
  const std::string name(definition.begin(), definition.begin() + static_cast<std::ptrdiff_t>(name_end));
  if (entry.number != 0 && std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    problems.push_back("shape " + number + ": name \"" + printable(std::span<const std::uint8_t>(definition.first(name_end))) +
                       "\" has lower-case letters, which the compiler treats as a label and drops");
  if (entry.number >= 33 && entry.number <= 126) out += "; " + std::string(1, static_cast<char>(entry.number)) + "\n";
  out += "*" + number + "," + std::to_string(shape_bytes.size()) + "," + name + "\n";
  std::vector<std::string> items;
  if (entry.number == 0) {
    for (std::uint8_t byte : shape_bytes) items.push_back(std::to_string(byte));
    if (shape_bytes.size() != 4 || shape_bytes.back() != 0)
      problems.push_back("shape 0: font description is not the 4 bytes above, below, mode, 0");
  } else {
    items = CommandWalker(shape_bytes, entry.number, problems).walk();
  }
  print_items(items, out);
  out += "\n";
}

}  // namespace

std::string dump_font(std::span<const std::uint8_t> font, std::vector<std::string>& problems) {
  const Layout layout = read_layout(font, problems);
  std::string out;
  if (font.size() < header_size) return out;
  compare_with_loader(font, layout, problems);
  out += "; identification \"" + printable(font.first(identification_size)) + "\"; shapes " +
         std::to_string(layout.lowest) + " to " + std::to_string(layout.highest) + ", " +
         std::to_string(layout.count) + " in the index\n\n";
  for (const Entry& entry : layout.entries) {
    if (entry.complete) print_definition(font, entry, out, problems);
  }
  if (layout.end < font.size()) {
    // The compiler writes "EOF" here; other bytes are shown, the first few only.
    const std::span<const std::uint8_t> rest = font.subspan(layout.end);
    out += "; " + std::to_string(rest.size()) + " bytes after the last definition: \"" +
           printable(rest.first(std::min<std::size_t>(rest.size(), 32))) + (rest.size() > 32 ? "..." : "") + "\"\n";
  }
  return out;
}

}  // namespace tools
