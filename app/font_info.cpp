/*
 * Builds the report on a loaded font, or on both fonts of a pair, as lines of a label and a value.
 * font_info splits the given name and has block write one section for each font. block combines
 * the header facts from describe_font, the height from the geometry code and the result of
 * characters_of, which runs the geometry of each listed glyph to find the damaged ones. The small
 * helpers turn single values into text, with "-" where an optional value is absent.
 */
#include "app/font_info.h"

#include <cstdio>

#include "app/specimen.h"
#include "geometry/geometry.h"

namespace app {
namespace {

// The identification is the start of the file image up to a line end, 0x1A or NUL. The limit of 64
// characters keeps a file without such an end from filling the report, and bytes outside printable
// ASCII become '?'.
std::string identification_of(const font::Font& font) {
  std::string text;
  for (const std::uint8_t byte : font.image) {
    if (byte == '\r' || byte == '\n' || byte == 0x1A || byte == 0 || text.size() == 64) break;
    text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  }
  return text;
}

// A text for the terminal: control characters, which would move its cursor, as '?'.
std::string printable(std::string text) {
  for (char& c : text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
    // control characters, which would destroy UTF-8 letters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

std::string hex_byte(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

std::string mode_text(const std::optional<int>& mode) {
  if (!mode) return "-";
  if (*mode == 0) return "0 (horizontal)";
  if (*mode == 2) return "2 (horizontal and vertical)";
  return std::to_string(*mode);
}

std::string number_or_dash(const std::optional<int>& value) { return value ? std::to_string(*value) : "-"; }

std::string lead_byte_text(const font::ParsedFont& font) {
  std::string text;
  for (const font::LeadByteRange& range : font.lead_bytes) {
    if (!text.empty()) text += ", ";
    text += hex_byte(range.first);
    // A range of one byte is written once, as "0x81", a longer one as "0x81-0x9F".
    if (range.last != range.first) text += "-" + hex_byte(range.last);
  }
  return text.empty() ? "none" : text;
}

// The codes of one font of the pair that are drawn from it, and how many of
// them are damaged: read the format's way, their bytes end inside a command,
// or they spend a glyph's whole work budget.
struct Characters {
  std::vector<render::TextCode> codes;
  std::size_t damaged = 0;
  std::vector<std::string> damaged_codes;  // the first few, in hex
};

Characters characters_of(const LoadedFont& font, bool bigfont) {
  Characters characters;
  for (const render::TextCode& code : defined_codes(font)) {
    // defined_codes lists both fonts of a pair together; the flag picks out those drawn from the
    // font being reported.
    if (code.from_bigfont == bigfont) characters.codes.push_back(code);
  }
  // Asking for the bigfont dereferences the optional, so `bigfont` may be true only when the pair
  // has one.
  const font::Font& own = bigfont ? *font.fonts.bigfont : font.fonts.primary;
  for (const render::TextCode& code : characters.codes) {
    const geometry::GlyphEnd end = geometry::glyph(own, code.code).end;
    if (end != geometry::GlyphEnd::damaged && end != geometry::GlyphEnd::work_bound) continue;
    ++characters.damaged;
    // At most eight codes are kept for display, while the count above goes on.
    if (characters.damaged_codes.size() < 8) characters.damaged_codes.push_back(code_in_hex(code.code));
  }
  return characters;
}

std::string block(const LoadedFont& font, const font::Font& one, bool as_bigfont, const std::string& title,
                  const render::CodepageChoice& codepage) {
  const FontDescription description = describe_font(one);
  // The kind and the place in the pair are separate questions: a bigfont in the primary place has
  // is_bigfont true and as_bigfont false. The first decides which lines are shown, the second
  // which codes are counted.
  const bool is_bigfont = one.index.kind == font::FontKind::bigfont;
  std::string text = title + "\n";
  const auto line = [&](const char* label, const std::string& value) {
    char start[32];
    // Two spaces and a label padded to 13 characters make the values start in the same column.
    std::snprintf(start, sizeof start, "  %-13s", label);
    text += start + value + "\n";
  };
  line("kind", description.kind + " (identification \"" + identification_of(one) + "\")");
  // Only a bigfont's description depends on the chosen code page. Decoding comes before printable,
  // so control characters are replaced in the text that is really shown.
  line("description", printable(description_utf8(one, is_bigfont ? codepage.name : std::string())));
  const geometry::FontHeight height = geometry::font_height(one);
  if (height.measured) {
    char units[128];
    std::snprintf(units, sizeof units, "%.4g units above the baseline (measured from its glyphs: its height byte is %d)",
                  height.units, description.above);
    line("height", units);
  } else {
    line("height", std::to_string(description.above) + " units above the baseline (read)");
  }
  line("below", number_or_dash(description.below));
  line("modes", mode_text(description.mode));
  const Characters characters = characters_of(font, as_bigfont);
  std::string count = std::to_string(characters.codes.size());
  // front and back need at least one code; a font without any shows just "0".
  if (!characters.codes.empty()) {
    count += ", 0x" + code_in_hex(characters.codes.front().code) + " to 0x" + code_in_hex(characters.codes.back().code);
  }
  line("characters", count);
  if (is_bigfont) {
    line("lead bytes", lead_byte_text(one.index));
    line("code page", (codepage.name.empty() ? std::string("none, the bytes as typed") : codepage.name) + " (" +
                          codepage.reason + ")");
    line("extended", one.index.cell_width != 0 ? "yes, cells " + std::to_string(one.index.cell_width) + " wide" : "no");
  }
  std::string damaged = std::to_string(characters.damaged);
  if (characters.damaged > 0) {
    damaged += " (";
    for (std::size_t i = 0; i < characters.damaged_codes.size(); ++i) damaged += (i ? " " : "") + characters.damaged_codes[i];
    // The dots appear when more glyphs are damaged than were kept: with 11 damaged, eight codes
    // are followed by " ...)".
    damaged += characters.damaged > characters.damaged_codes.size() ? " ...)" : ")";
  }
  line("damaged", damaged + " (cut inside a command, or ending at the work bound)");
  return text;
}

}  // namespace

std::string font_info(const LoadedFont& font, const std::string& name, const render::CodepageChoice& codepage) {
  if (!font.fonts.bigfont) return block(font, font.fonts.primary, false, name, codepage);
  // "txt,kanji" gives "txt" and "kanji", split at the first comma. Without a comma both blocks
  // carry the whole name.
  const std::size_t comma = name.find(',');
  const std::string primary_name = comma == std::string::npos ? name : name.substr(0, comma);
  const std::string bigfont_name = comma == std::string::npos ? name : name.substr(comma + 1);
  return block(font, font.fonts.primary, false, primary_name + " (the pair's primary font)", codepage) +
         block(font, *font.fonts.bigfont, true, bigfont_name + " (the pair's bigfont)", codepage);
}

}  // namespace app
