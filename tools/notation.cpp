/*
 * Converts bytes, option numbers and character codes to and from text, keeping no state between
 * calls. What quoted writes, unquoted reads back to the same bytes, so a directive can carry a
 * name or trailer exactly. character_comment goes from a code to UTF-8, while is_visible_character
 * goes from UTF-8 back to a code point; for unifont codes above ASCII both rest on the same
 * visibility test. Input that does not fit is answered through the return value: an empty
 * optional, an empty string or a failure text.
 */
#include "tools/notation.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace tools {
namespace {

// Gives -1 for anything but a hexadecimal digit, so a caller must test the sign before it shifts
// the value into a byte.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Code page 850, codes 128 to 255: the letters and signs of the DOS console
// the program's fonts were made for. The soft hyphen (0xF0) and the no-break
// space (0xFF) are invisible and have no comment.
constexpr std::array<std::string_view, 128> cp850_upper_half = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "ø", "£", "Ø", "×", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "®", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "Á", "Â", "À", "©", "╣", "║", "╗", "╝", "¢", "¥", "┐",
    "└", "┴", "┬", "├", "─", "┼", "ã", "Ã", "╚", "╔", "╩", "╦", "╠", "═", "╬", "¤",
    "ð", "Ð", "Ê", "Ë", "È", "ı", "Í", "Î", "Ï", "┘", "┌", "█", "▄", "¦", "Ì", "▀",
    "Ó", "ß", "Ô", "Ò", "õ", "Õ", "µ", "þ", "Þ", "Ú", "Û", "Ù", "ý", "Ý", "¯", "´",
    "",  "±", "‗", "¾", "¶", "§", "÷", "¸", "°", "¨", "·", "¹", "³", "²", "■", "",
};

// Writes at most three bytes, so it holds for code points up to 0xFFFF; character_comment passes
// only visible ones, which end at 0xFFFD. Example: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes
// C3 A9.
std::string utf8(unsigned code_point) {
  std::string text;
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    text += static_cast<char>(0xC0 | code_point >> 6);
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | code_point >> 12);
    text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return text;
}

bool is_visible_code_point(unsigned code_point) {
  if (code_point <= 0x20 || (code_point >= 0x7F && code_point <= 0xA0)) return false;  // controls, blanks
  if ((code_point >= 0x2000 && code_point <= 0x200F) || code_point == 0x3000 || code_point == 0xFEFF)
    return false;                                                                       // more blanks
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;                      // surrogates
  if (code_point >= 0xE000 && code_point <= 0xF8FF) return false;                      // private use
  return code_point <= 0xFFFD;
}

// The code point of a UTF-8 text of exactly one character, or none.
std::optional<unsigned> only_code_point(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  // The lead byte alone fixes the length. A continuation byte (0x80 to 0xBF) cannot start a
  // character and gets 0, which the next line refuses together with text that is too short or too
  // long.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  // The mask drops the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 starts as 3, then 3 << 6 | 0x29 gives 0xE9.
  unsigned code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) code_point = code_point << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
  return code_point;
}

}  // namespace

bool is_visible_character(std::string_view utf8) {
  const std::optional<unsigned> code_point = only_code_point(utf8);
  return code_point && is_visible_code_point(*code_point);
}

std::string quoted(std::span<const std::uint8_t> bytes) {
  std::string text = "\"";
  for (std::uint8_t byte : bytes) {
    // Tested before the printable range, which contains both of these bytes and would let them
    // through without a backslash.
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      char escape[8];
      // Two digits are written even for small values, because unquoted takes exactly two after \x;
      // a digit that follows in the text stays a character of its own.
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    }
  }
  return text + "\"";
}

Unquoted unquoted(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The length test keeps a lone quote from passing as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return {{}, "a double-quoted string expected"};
  text = text.substr(1, text.size() - 2);
  Bytes bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escaped quote is consumed together with its backslash further down, so one met here
    // stands bare, as in "a" "b".
    if (c == '"') return {{}, "'\"' inside the string must be written \\\""};
    if (c != '\\') {
      bytes.push_back(static_cast<std::uint8_t>(c));
      continue;
    }
    // The bounds matter when a backslash comes last, as in "abc\": with its closing quote cut off
    // nothing follows it, and it ends as an unknown escape.
    if (i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      bytes.push_back(static_cast<std::uint8_t>(text[++i]));
    } else if (i + 3 < text.size() && text[i + 1] == 'x' && hex_digit(text[i + 2]) >= 0 &&
               hex_digit(text[i + 3]) >= 0) {
      // Example: \x1a gives 1 << 4 | 10 = 26. The step of 3 below and the loop's own step then
      // pass all four characters.
      bytes.push_back(static_cast<std::uint8_t>(hex_digit(text[i + 2]) << 4 | hex_digit(text[i + 3])));
      i += 3;
    } else {
      return {{}, "unknown escape in the string (\\\\, \\\" and \\xHH are known)"};
    }
  }
  return {std::move(bytes), {}};
}

std::optional<unsigned long> parse_option_number(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // A bare 0x leaves nothing to read, a value too large sets error, and a tail as in 12ab leaves
  // end short of the text. A sign is refused too, since from_chars takes no minus for an unsigned
  // type.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string character_comment(FontKind kind, unsigned code) {
  // ASCII means the same in all three kinds, so it is settled before the switch; the bounds leave
  // out the blank and DEL.
  if (code > 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
  switch (kind) {
    case FontKind::shapes:
      if (code >= 0x80 && code <= 0xFF) return std::string(cp850_upper_half[code - 0x80]);
      return {};
    case FontKind::unifont:
      if (!is_visible_code_point(code)) return {};
      return "U+" + [&] {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", code);
        return std::string(hex);
      }() + " " + utf8(code);
    case FontKind::bigfont:
      // Beyond ASCII a bigfont code depends on the font's code page, which is not known here; the
      // dumper looks those characters up itself.
      break;
  }
  return {};
}

}  // namespace tools
