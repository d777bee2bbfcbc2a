// From a typed text to the character codes of the fonts it is drawn in.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "render/render.h"

namespace render {
namespace {

using font::FontKind;
using font::ParsedFont;

// ASCII (platform::is_ascii) reads the same in every character set and code
// page here, so such a text needs neither the locale (whose files asking it
// reads) nor iconv.
void add_byte_codes(std::string_view bytes, std::vector<TextCode>& codes) {
  for (const char byte : bytes) codes.push_back({static_cast<std::uint8_t>(byte), false});
}

// The old program's rule: each byte a code, code page 850 on a UTF-8 console.
void add_shapes_codes(std::string_view typed, std::vector<TextCode>& codes) {
  if (platform::is_ascii(typed) || !platform::console_is_utf8()) {
    add_byte_codes(typed, codes);
  } else {
    add_byte_codes(platform::to_cp850(typed), codes);
  }
}

void add_unifont_codes(std::string_view typed, std::vector<TextCode>& codes) {
  if (platform::is_ascii(typed)) {
    add_byte_codes(typed, codes);
    return;
  }
  for (const char32_t point : platform::console_code_points(typed)) codes.push_back({point, false});
}

// Typed text for the primary font, by its kind's rule.
void add_primary_codes(const ParsedFont& primary, std::string_view typed, std::vector<TextCode>& codes) {
  if (primary.kind == FontKind::unifont) {
    add_unifont_codes(typed, codes);
  } else {
    add_shapes_codes(typed, codes);
  }
}

struct Split {
  const ParsedFont& bigfont;
  const ParsedFont* primary;  // none when the bigfont is alone
};

// Bytes in the bigfont's code page: a lead byte and the byte after it are one
// double-byte code; a single byte is drawn from the primary font as the code
// page's character, or from the bigfont alone.
std::vector<TextCode> split_codepage_bytes(const Split& split, std::string_view bytes, const std::string& codepage) {
  std::vector<TextCode> codes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (font::is_lead_byte(split.bigfont, byte) && i + 1 < bytes.size()) {
      codes.push_back({256u * byte + static_cast<std::uint8_t>(bytes[i + 1]), true});
      ++i;
    } else if (split.primary == nullptr || split.primary->kind != FontKind::unifont) {
      codes.push_back({byte, false});
    } else {
      const std::optional<char32_t> point = platform::codepage_byte_as_code_point(byte, codepage);
      codes.push_back({point ? *point : U'?', false});
    }
  }
  return codes;
}

// A private escape-byte scheme: the bytes as typed; the runs between
// double-byte codes go to the primary font by its own rule.
std::vector<TextCode> split_typed_bytes(const Split& split, std::string_view typed) {
  std::vector<TextCode> codes;
  std::size_t run_start = 0;
  const auto end_run = [&](std::size_t at) {
    const std::string_view run = typed.substr(run_start, at - run_start);
    if (split.primary != nullptr) {
      add_primary_codes(*split.primary, run, codes);
    } else {
      for (const char byte : run) codes.push_back({static_cast<std::uint8_t>(byte), false});
    }
  };
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(typed[i]);
    if (!font::is_lead_byte(split.bigfont, byte) || i + 1 >= typed.size()) continue;
    end_run(i);
    codes.push_back({256u * byte + static_cast<std::uint8_t>(typed[i + 1]), true});
    ++i;
    run_start = i + 1;
  }
  end_run(typed.size());
  return codes;
}

bool starts_at(const font::LeadByteRange& range, unsigned first) { return range.first == first; }

bool any_trail_byte_between(const ParsedFont& bigfont, unsigned low, unsigned high) {
  for (const font::Glyph& glyph : bigfont.glyphs) {
    const unsigned trail = glyph.code & 0xFFu;
    if (glyph.code >= 0x100 && trail >= low && trail <= high) return true;
  }
  return false;
}

// How many of the font's double-byte codes the code page decodes to a character.
std::size_t codes_decoded(const std::vector<std::string>& double_byte_codes, const std::string& codepage) {
  std::size_t decoded = 0;
  for (const std::string& text : platform::codepage_characters_as_utf8(double_byte_codes, codepage)) {
    if (!text.empty()) ++decoded;
  }
  return decoded;
}

// Big5 or GBK, for lead bytes from 0x80/0x81: their lead and trail bytes
// overlap, so the codes themselves decide. A font laid out in one of them can
// hold a stray code valid only in the other, so no single code does.
CodepageChoice big5_or_gbk(const ParsedFont& bigfont) {
  std::vector<std::string> double_byte_codes;
  for (const font::Glyph& glyph : bigfont.glyphs) {
    if (glyph.code < 0x100) continue;
    double_byte_codes.push_back({static_cast<char>(glyph.code >> 8), static_cast<char>(glyph.code & 0xFFu)});
  }
  const std::size_t big5 = codes_decoded(double_byte_codes, "BIG5");
  const std::size_t gbk = codes_decoded(double_byte_codes, "GBK");
  const std::string counts = "of its " + std::to_string(double_byte_codes.size()) + " double-byte codes BIG5 decodes " +
                             std::to_string(big5) + ", GBK " + std::to_string(gbk);
  if (big5 > gbk) return {"BIG5", counts, false};
  if (gbk > big5) return {"GBK", counts, false};
  if (any_trail_byte_between(bigfont, 0x80, 0xA0)) return {"GBK", counts + "; a trail byte in 0x80..0xA0", false};
  return {"BIG5", counts + "; no trail byte in 0x80..0xA0", false};
}

}  // namespace

CodepageChoice bigfont_codepage_choice(const ParsedFont& bigfont) {
  const std::vector<font::LeadByteRange>& ranges = bigfont.lead_bytes;
  if (ranges.empty()) return {"", "no lead-byte ranges", false};
  bool all_single = true;
  bool from_80 = false;
  bool from_e0 = false;
  bool vendor_lead_bytes = false;
  unsigned highest = 0;
  for (const font::LeadByteRange& range : ranges) {
    all_single = all_single && range.first == range.last;
    from_80 = from_80 || starts_at(range, 0x80) || starts_at(range, 0x81);
    from_e0 = from_e0 || starts_at(range, 0xE0);
    vendor_lead_bytes = vendor_lead_bytes || (range.first <= 0xFC && range.last >= 0xFA);
    highest = std::max<unsigned>(highest, range.last);
  }
  if (all_single) return {"", "single lead bytes: a private escape-byte scheme, the bytes as typed", false};
  const font::LeadByteRange& first = ranges.front();
  const bool shift_jis = (from_80 && from_e0) ||
                         (ranges.size() == 1 && from_80 && (first.last == 0x9E || first.last == 0x9F));
  if (shift_jis && vendor_lead_bytes) return {"CP932", "Shift JIS lead bytes with the vendor ones 0xFA..0xFC", false};
  if (shift_jis) return {"SHIFT_JIS", "Shift JIS lead bytes", false};
  if (starts_at(first, 0xA1) && highest <= 0xC8) return {"EUC-KR", "lead bytes from 0xA1 up to at most 0xC8", false};
  if (starts_at(first, 0xA1)) return {"GB2312", "lead bytes from 0xA1 beyond 0xC8", false};
  if (from_80) return big5_or_gbk(bigfont);
  return {"", "lead-byte ranges of no known code page: the bytes as typed", false};
}

std::string bigfont_codepage(const ParsedFont& bigfont) { return bigfont_codepage_choice(bigfont).name; }

std::string codepage_setting_from_environment() {
  const char* setting = std::getenv("SHXTEXT_CODEPAGE");
  return setting != nullptr ? setting : "";
}

CodepageChoice choose_codepage(const Fonts& fonts, std::string_view setting, std::string_view setting_origin) {
  const ParsedFont* bigfont = fonts.bigfont != nullptr ? &fonts.bigfont->index : nullptr;
  if (bigfont == nullptr && fonts.primary->index.kind == FontKind::bigfont) bigfont = &fonts.primary->index;
  if (bigfont == nullptr) return {};
  const std::string named(setting);
  if (!named.empty() && platform::codepage_known(named)) return {named, "set by " + std::string(setting_origin), false};
  CodepageChoice own = bigfont_codepage_choice(*bigfont);
  own.setting_refused = !named.empty();
  return own;
}

std::vector<TextCode> text_codes(const Fonts& fonts, std::string_view typed, const CodepageChoice& choice) {
  typed = typed.substr(0, typed.find('\0'));
  const ParsedFont& primary = fonts.primary->index;
  const ParsedFont* bigfont = fonts.bigfont != nullptr ? &fonts.bigfont->index : nullptr;
  if (bigfont == nullptr && primary.kind == FontKind::bigfont) bigfont = &primary;
  if (bigfont == nullptr) {
    std::vector<TextCode> codes;
    add_primary_codes(primary, typed, codes);
    return codes;
  }
  const Split split{*bigfont, bigfont == &primary ? nullptr : &primary};
  const std::string& codepage = choice.name;
  if (!codepage.empty() && platform::is_ascii(typed)) return split_codepage_bytes(split, typed, codepage);
  if (!codepage.empty()) {
    const std::optional<std::string> converted =
        platform::to_codepage(platform::console_code_points(typed), codepage);
    if (converted) return split_codepage_bytes(split, *converted, codepage);
  }
  return split_typed_bytes(split, typed);  // a private scheme, or a code page iconv does not know
}

// A SHXTEXT_CODEPAGE iconv does not know is said once on standard error
// rather than drawing the typed bytes as codes of no code page.
CodepageChoice codepage_from_environment(const Fonts& fonts) {
  const std::string setting = codepage_setting_from_environment();
  const CodepageChoice choice = choose_codepage(fonts, setting, "SHXTEXT_CODEPAGE");
  if (choice.setting_refused) {
    std::fprintf(stderr, "shxtext: SHXTEXT_CODEPAGE: iconv knows no code page \"%s\"; the font's own is used\n",
                 setting.c_str());
  }
  return choice;
}

std::vector<TextCode> text_codes(const Fonts& fonts, std::string_view typed) {
  return text_codes(fonts, typed, codepage_from_environment(fonts));
}

namespace {

bool all_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t point) { return point < 0x80; });
}

// Each character's bytes in the code page; ASCII needs no conversion. None
// when iconv does not know the code page.
std::optional<std::vector<std::string>> bytes_of_each(std::u32string_view text, const std::string& codepage) {
  if (!all_ascii(text)) return platform::codepage_bytes_of_each(text, codepage);
  std::vector<std::string> bytes(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = std::string(1, static_cast<char>(text[i]));
  return bytes;
}

void add_each_byte(std::size_t character, std::string_view bytes, std::vector<CharacterCode>& codes) {
  for (const char byte : bytes) codes.push_back({character, {static_cast<std::uint8_t>(byte), false}});
}

// The characters from index `first` of the text on, each as its bytes in the
// code page (850 when none is named).
void add_shapes_characters(std::u32string_view text, std::size_t first, const std::string& codepage,
                           std::vector<CharacterCode>& codes) {
  const std::optional<std::vector<std::string>> bytes = bytes_of_each(text, codepage.empty() ? "CP850" : codepage);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (bytes) {
      add_each_byte(first + i, (*bytes)[i], codes);
    } else if (text[i] < 0x80) {
      codes.push_back({first + i, {text[i], false}});
    }
  }
}

// One character for the primary font alone, by its kind's rule.
void add_primary_character(const ParsedFont& primary, std::size_t index, char32_t point,
                           std::vector<CharacterCode>& codes) {
  if (primary.kind == FontKind::unifont) {
    codes.push_back({index, {point, false}});
  } else {
    add_shapes_characters(std::u32string_view(&point, 1), index, {}, codes);
  }
}

std::vector<CharacterCode> split_codepage_characters(const Split& split, std::u32string_view text,
                                                     const std::vector<std::string>& bytes,
                                                     const std::string& codepage) {
  std::vector<CharacterCode> codes;
  codes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::vector<TextCode> split_codes = split_codepage_bytes(split, bytes[i], codepage);
    for (const TextCode& code : split_codes) codes.push_back({i, code});
  }
  return codes;
}

std::vector<CharacterCode> split_private_characters(const Split& split, std::u32string_view text) {
  std::vector<CharacterCode> codes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t point = text[i];
    if (point >= 0x100) {
      if (split.primary != nullptr) add_primary_character(*split.primary, i, point, codes);
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(point);
    if (font::is_lead_byte(split.bigfont, byte) && i + 1 < text.size() && text[i + 1] < 0x100) {
      codes.push_back({i, {256u * byte + static_cast<std::uint8_t>(text[i + 1]), true}});
      ++i;
    } else if (split.primary != nullptr && point >= 0x80) {
      add_primary_character(*split.primary, i, point, codes);
    } else {
      codes.push_back({i, {byte, false}});
    }
  }
  return codes;
}

}  // namespace

std::vector<CharacterCode> unicode_text_codes(const Fonts& fonts, std::u32string_view text, const std::string& codepage) {
  const ParsedFont& primary = fonts.primary->index;
  const ParsedFont* bigfont = fonts.bigfont != nullptr ? &fonts.bigfont->index : nullptr;
  if (bigfont == nullptr && primary.kind == FontKind::bigfont) bigfont = &primary;
  std::vector<CharacterCode> codes;
  if (bigfont == nullptr) {
    if (primary.kind == FontKind::unifont) {
      codes.reserve(text.size());
      for (std::size_t i = 0; i < text.size(); ++i) codes.push_back({i, {text[i], false}});
    } else {
      codes.reserve(text.size());
      add_shapes_characters(text, 0, codepage, codes);
    }
    return codes;
  }
  const Split split{*bigfont, bigfont == &primary ? nullptr : &primary};
  const std::string chosen = codepage.empty() ? bigfont_codepage(*bigfont) : codepage;
  if (!chosen.empty()) {
    if (const std::optional<std::vector<std::string>> bytes = bytes_of_each(text, chosen)) {
      return split_codepage_characters(split, text, *bytes, chosen);
    }
  }
  return split_private_characters(split, text);
}

std::vector<TextCode> byte_codes(const ParsedFont& font, std::string_view bytes) {
  std::vector<TextCode> codes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (font::is_lead_byte(font, byte) && i + 1 < bytes.size()) {
      codes.push_back({256u * byte + static_cast<std::uint8_t>(bytes[++i]), true});
    } else {
      codes.push_back({byte, false});
    }
  }
  return codes;
}

Reading shapes_reading_from_environment() {
  const char* reading = std::getenv("SHXTEXT_READING");
  return reading != nullptr && std::string_view(reading) == "format" ? Reading::format : Reading::old;
}

}  // namespace render
