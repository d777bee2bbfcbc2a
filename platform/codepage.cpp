#include "platform/codepage.h"

#include <algorithm>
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
    const std::size_t result = ::iconv(descriptor_, &in, &in_left, &out, &out_left);
    if (result == static_cast<std::size_t>(-1) || out - output != 1) return '?';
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
