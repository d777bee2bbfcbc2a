#include "platform/codepage.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>

namespace platform {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when
// the bytes there are not one. Well-formed as Unicode defines it: no overlong
// forms, no surrogates, nothing above U+10FFFF, so that exactly the bytes
// that name a character are converted and all others pass unchanged.
std::size_t utf8_sequence_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80u) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80u;  // the range the second byte must lie in
  unsigned char second_high = 0xBFu;
  if (lead >= 0xC2u && lead <= 0xDFu) {
    length = 2;
  } else if (lead >= 0xE0u && lead <= 0xEFu) {
    length = 3;
    if (lead == 0xE0u) second_low = 0xA0u;   // below: overlong
    if (lead == 0xEDu) second_high = 0x9Fu;  // above: surrogates
  } else if (lead >= 0xF0u && lead <= 0xF4u) {
    length = 4;
    if (lead == 0xF0u) second_low = 0x90u;   // below: overlong
    if (lead == 0xF4u) second_high = 0x8Fu;  // above: beyond U+10FFFF
  } else {
    return 0;  // a stray continuation byte, an overlong lead, or 0xF5..0xFF
  }
  if (text.size() < length) return 0;
  if (byte(1) < second_low || byte(1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
  }
  return length;
}

// One conversion descriptor for the whole run, opened on first use.
class Cp850Converter {
 public:
  Cp850Converter() : descriptor_(::iconv_open("CP850", "UTF-8")) {}
  ~Cp850Converter() {
    if (available()) ::iconv_close(descriptor_);
  }
  Cp850Converter(const Cp850Converter&) = delete;
  Cp850Converter& operator=(const Cp850Converter&) = delete;

  bool available() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // The code page 850 byte of one well-formed UTF-8 character, or '?' when
  // the code page has no such character.
  char convert(std::string_view character) {
    char input[4] = {};
    character.copy(input, sizeof input);
    char* in = input;
    std::size_t in_left = character.size();
    char output[4] = {};
    char* out = output;
    std::size_t out_left = sizeof output;
    ::iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
    // Some C libraries (musl) put a '*' in for a character the code page
    // lacks and count it as an irreversible conversion instead of failing.
    const std::size_t result = ::iconv(descriptor_, &in, &in_left, &out, &out_left);
    if (result != 0 || out - output != 1) return '?';
    return output[0];
  }

 private:
  iconv_t descriptor_;
};

// Compared as glibc compares codeset names: without regard to case, '-' or '_'.
bool codeset_is_utf8(std::string_view codeset) {
  std::string folded;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return folded == "utf8";
}

// The character set part of a locale name: "de_DE.UTF-8@euro" -> "UTF-8".
bool locale_name_says_utf8(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view codeset = name.substr(dot + 1);
  return codeset_is_utf8(codeset.substr(0, codeset.find('@')));
}

// The locale name that decides the character set, by the POSIX precedence.
std::string_view character_locale_from_environment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

// A conversion between two character sets, for one call's use.
class Conversion {
 public:
  Conversion(const std::string& to, const std::string& from) : descriptor_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Conversion() {
    if (available()) ::iconv_close(descriptor_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  bool available() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // The whole of `bytes` converted, or none when any of it cannot be.
  std::optional<std::string> convert(std::string_view bytes) {
    std::string input(bytes);
    char* in = input.data();
    std::size_t in_left = input.size();
    std::string output(4 * input.size() + 16, '\0');
    char* out = output.data();
    std::size_t out_left = output.size();
    ::iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);  // fresh shift state
    // A nonzero count is of irreversible conversions: characters some C
    // libraries (musl) replace with a '*' rather than fail on.
    if (::iconv(descriptor_, &in, &in_left, &out, &out_left) != 0) return std::nullopt;
    if (::iconv(descriptor_, nullptr, nullptr, &out, &out_left) != 0) return std::nullopt;
    output.resize(output.size() - out_left);
    return output;
  }

 private:
  iconv_t descriptor_;
};

}  // namespace

std::string utf8_of(char32_t code_point) {
  std::string bytes;
  const auto add = [&](unsigned value) { bytes.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    add(code_point);
  } else if (code_point < 0x800) {
    add(0xC0 | code_point >> 6);
    add(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    add(0xE0 | code_point >> 12);
    add(0x80 | ((code_point >> 6) & 0x3F));
    add(0x80 | (code_point & 0x3F));
  } else {
    add(0xF0 | code_point >> 18);
    add(0x80 | ((code_point >> 12) & 0x3F));
    add(0x80 | ((code_point >> 6) & 0x3F));
    add(0x80 | (code_point & 0x3F));
  }
  return bytes;
}

namespace {

// The code point of the well-formed UTF-8 sequence of `length` bytes.
char32_t decode_utf8(std::string_view sequence, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (length == 1) return byte(0);
  char32_t value = byte(0) & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) value = value << 6 | (byte(i) & 0x3Fu);
  return value;
}

}  // namespace

std::u32string utf8_code_points(std::string_view text) {
  std::u32string points;
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    points.push_back(length == 0 ? static_cast<unsigned char>(text[0]) : decode_utf8(text, length));
    text.remove_prefix(length == 0 ? 1 : length);
  }
  return points;
}

namespace {


std::u32string latin1_code_points(std::string_view text) {
  std::u32string points;
  for (const char c : text) points.push_back(static_cast<unsigned char>(c));
  return points;
}

// The locale's character set as nl_langinfo names it; empty when the locale
// cannot be had.
std::string locale_codeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codeset = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, previous.c_str());
  }
  return codeset;
}

// Each character converted on its own, so that one the locale's character set
// cannot turn into Unicode stands for its byte alone and the rest goes on.
std::u32string locale_code_points(std::string_view text, const std::string& codeset) {
  Conversion conversion("UTF-8", codeset);
  if (!conversion.available()) return latin1_code_points(text);
  std::u32string points;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t taken = 1;
    std::optional<std::string> utf8;
    for (; taken <= 4 && i + taken <= text.size(); ++taken) {
      utf8 = conversion.convert(text.substr(i, taken));
      if (utf8 && !utf8->empty()) break;
    }
    if (!utf8 || utf8->empty() || taken > 4) {
      points.push_back(static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    const std::u32string decoded = utf8_code_points(*utf8);
    points += decoded;
    i += taken;
  }
  return points;
}

}  // namespace

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80u; });
}

std::string to_cp850(std::string_view utf8) {
  // iconv loads its code page module (a shared library) only for a text that needs it.
  if (is_ascii(utf8)) return std::string(utf8);
  static Cp850Converter converter;
  if (!converter.available()) return std::string(utf8);
  std::string converted;
  converted.reserve(utf8.size());
  while (!utf8.empty()) {
    const std::size_t length = utf8_sequence_length(utf8);
    if (length == 1) {
      converted.push_back(utf8[0]);  // ASCII
    } else if (length == 0) {
      converted.push_back(utf8[0]);  // not UTF-8: passed on as typed
      utf8.remove_prefix(1);
      continue;
    } else {
      converted.push_back(converter.convert(utf8.substr(0, length)));
    }
    utf8.remove_prefix(length);
  }
  return converted;
}

bool console_is_utf8() {
  // Only the character-set category is asked: it alone decides the codeset,
  // and a broken setting of another category must not hide it.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = codeset_is_utf8(::nl_langinfo(CODESET));
    std::setlocale(LC_CTYPE, previous.c_str());
  } else {
    utf8 = locale_name_says_utf8(character_locale_from_environment());
  }
  return utf8;
}

}  // namespace platform

namespace platform {

std::vector<ConsoleCharacter> console_characters(std::string_view typed) {
  std::vector<ConsoleCharacter> characters;
  if (is_ascii(typed)) {
    for (std::size_t i = 0; i < typed.size(); ++i) characters.push_back({typed.substr(i, 1), static_cast<unsigned char>(typed[i])});
    return characters;
  }
  const bool utf8 = console_is_utf8();
  while (!typed.empty()) {
    const std::size_t length = utf8 ? std::max<std::size_t>(utf8_sequence_length(typed), 1) : 1;
    const std::string_view bytes = typed.substr(0, length);
    char32_t point = static_cast<unsigned char>(bytes[0]);
    if (utf8 && length > 1) {
      point = decode_utf8(bytes, length);
    } else if (!utf8) {
      const std::u32string points = console_code_points(bytes);
      if (!points.empty()) point = points.front();
    }
    characters.push_back({bytes, point});
    typed.remove_prefix(length);
  }
  return characters;
}

std::u32string console_code_points(std::string_view typed) {
  if (console_is_utf8()) return utf8_code_points(typed);
  const std::string codeset = locale_codeset();
  if (codeset.empty() || codeset == "ANSI_X3.4-1968") return latin1_code_points(typed);  // the C locale
  return locale_code_points(typed, codeset);
}

std::optional<std::string> to_codepage(std::u32string_view text, const std::string& codepage) {
  Conversion conversion(codepage, "UTF-8");
  if (!conversion.available()) return std::nullopt;
  std::string converted;
  for (const char32_t point : text) {
    if (point < 0x80) {
      converted.push_back(static_cast<char>(point));
      continue;
    }
    const std::optional<std::string> bytes = conversion.convert(utf8_of(point));
    converted += bytes && !bytes->empty() ? *bytes : "?";
  }
  return converted;
}

std::u32string utf8_code_points_replacing(std::string_view utf8) {
  std::u32string points;
  points.reserve(utf8.size());
  while (!utf8.empty()) {
    const std::size_t length = utf8_sequence_length(utf8);
    points.push_back(length == 0 ? U'\uFFFD' : decode_utf8(utf8, length));
    utf8.remove_prefix(length == 0 ? 1 : length);
  }
  return points;
}

std::optional<std::vector<std::string>> codepage_bytes_of_each(std::u32string_view text, const std::string& codepage) {
  Conversion conversion(codepage, "UTF-8");
  if (!conversion.available()) return std::nullopt;
  std::vector<std::string> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < 0x80) {
      bytes[i] = std::string(1, static_cast<char>(text[i]));
    } else if (std::optional<std::string> converted = conversion.convert(utf8_of(text[i]))) {
      bytes[i] = std::move(*converted);
    }
  }
  return bytes;
}

bool codepage_known(const std::string& codepage) { return Conversion(codepage, "UTF-8").available(); }

std::optional<char32_t> codepage_byte_as_code_point(std::uint8_t byte, const std::string& codepage) {
  if (byte < 0x80) return byte;
  Conversion conversion("UTF-8", codepage);
  if (!conversion.available()) return std::nullopt;
  const std::optional<std::string> utf8 = conversion.convert(std::string(1, static_cast<char>(byte)));
  if (!utf8 || utf8->empty()) return std::nullopt;
  const std::u32string points = utf8_code_points(*utf8);
  if (points.size() != 1) return std::nullopt;
  return points[0];
}

std::vector<std::string> codepage_characters_as_utf8(const std::vector<std::string>& characters,
                                                     const std::string& codepage) {
  std::vector<std::string> texts(characters.size());
  Conversion conversion("UTF-8", codepage);
  if (!conversion.available()) return texts;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (std::optional<std::string> utf8 = conversion.convert(characters[i])) texts[i] = std::move(*utf8);
  }
  return texts;
}

std::string codepage_text_as_utf8(std::string_view bytes, const std::string& codepage) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  const iconv_t descriptor = ::iconv_open("UTF-8", codepage.c_str());
  std::string text;
  if (descriptor == reinterpret_cast<iconv_t>(-1)) {
    for (const char byte : bytes) text += static_cast<unsigned char>(byte) < 0x80 ? std::string(1, byte) : std::string(replacement);
    return text;
  }
  std::string input(bytes);
  char* in = input.data();
  std::size_t in_left = input.size();
  while (in_left > 0) {
    char output[256];
    char* out = output;
    std::size_t out_left = sizeof output;
    const std::size_t result = ::iconv(descriptor, &in, &in_left, &out, &out_left);
    text.append(output, static_cast<std::size_t>(out - output));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      text += replacement;  // an invalid or cut-off sequence: its first byte is passed over
      ++in;
      --in_left;
      ::iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
  }
  ::iconv_close(descriptor);
  return text;
}

bool is_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = utf8_sequence_length(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace platform
