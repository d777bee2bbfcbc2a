// The characters of a font or pair, each with its Unicode character and its
// exact geometry, for the writers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>

#include "platform/codepage.h"
#include "tools/conversion.h"

namespace tools {
namespace {

// A code point that a font file can key a glyph by: not a control
// character, surrogate or noncharacter.
bool printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  // The mask ignores the plane, so the last two code points of every plane are caught: U+FFFE as
  // well as U+1FFFF.
  if ((c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF)) return false;
  return c <= 0x10FFFF;
}

// The one code point a UTF-8 text holds, or none.
std::optional<char32_t> single_code_point(const std::string& utf8) {
  if (utf8.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  // A continuation byte cannot lead, so it gets length 0 and is refused. Text that holds more than
  // one character fails the size test, so a code that converts to two characters counts as having
  // none.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || utf8.size() != length) return std::nullopt;
  // The shift leaves the lead byte's payload: 5 bits for two bytes, 4 for three, 3 for four. C3 A9
  // gives 3, then 3 << 6 | 0x29, which is U+00E9.
  char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) c = c << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
  return c;
}

std::string code_text(render::TextCode code) {
  char text[16];
  std::snprintf(text, sizeof text, code.code > 0xFF ? "0x%04X" : "0x%02X", static_cast<unsigned>(code.code));
  return text;
}

bool in_ranges(std::uint32_t code, const std::vector<CodeRange>& ranges) {
  // No ranges means no restriction. Both ends of a range belong to it.
  if (ranges.empty()) return true;
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const CodeRange& range) { return code >= range.first && code <= range.last; });
}

// The code's bytes in its code page: one byte, or lead and trail.
std::string code_bytes(std::uint32_t code) {
  std::string bytes;
  if (code > 0xFF) bytes += static_cast<char>(code >> 8);
  bytes += static_cast<char>(code & 0xFF);
  return bytes;
}

// The code pages the codes are read in: the primary font's single bytes and
// the bigfont's codes (empty: not known).
struct Pages {
  std::string primary;
  std::string bigfont;
};

Pages pages_of(const app::LoadedFont& font, const std::string& chosen) {
  const font::FontPair& fonts = font.fonts;
  // The bigfont codes may come from the second font of a pair or from a primary font that is
  // itself a bigfont. Only the index is needed to find the page.
  const font::ParsedFont* bigfont = fonts.bigfont                                      ? &fonts.bigfont->index
                                    : fonts.primary.index.kind == font::FontKind::bigfont ? &fonts.primary.index
                                                                                        : nullptr;
  Pages pages;
  if (bigfont) pages.bigfont = chosen.empty() ? render::bigfont_codepage(*bigfont) : chosen;
  if (fonts.primary.index.kind == font::FontKind::shapes) {
    // The user's choice wins, then the page of the bigfont it is paired with, then CP850. A
    // unifont's page stays empty, since characters_of takes its codes as Unicode directly.
    pages.primary = !chosen.empty() ? chosen : !pages.bigfont.empty() ? pages.bigfont : "CP850";
  }
  if (fonts.primary.index.kind == font::FontKind::bigfont) pages.primary = pages.bigfont;
  return pages;
}

// Each code's Unicode character, or none: a unifont's code as it is, the
// others through their code pages (one conversion each for all).
std::vector<std::optional<char32_t>> characters_of(const app::LoadedFont& font, const std::vector<render::TextCode>& codes,
                                                   const Pages& pages) {
  // Every entry starts as none. Codes whose page is not known stay that way, and gather_glyphs
  // then reports them as having no Unicode character.
  std::vector<std::optional<char32_t>> characters(codes.size());
  // Holds positions in codes, not the codes themselves, so that results can go back to their
  // places after the grouped conversion.
  std::map<std::string, std::vector<std::size_t>> by_page;
  const bool unifont = font.fonts.primary.index.kind == font::FontKind::unifont;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (!codes[i].from_bigfont && unifont) {
      characters[i] = static_cast<char32_t>(codes[i].code);
      continue;
    }
    const std::string& page = codes[i].from_bigfont ? pages.bigfont : pages.primary;
    if (!page.empty()) by_page[page].push_back(i);
  }
  for (const auto& [page, indices] : by_page) {
    std::vector<std::string> bytes;
    for (const std::size_t i : indices) bytes.push_back(code_bytes(codes[i].code));
    const std::vector<std::string> texts = platform::codepage_characters_as_utf8(bytes, page);
    // The j-th text belongs to the j-th byte string sent, which pairs it with indices[j].
    for (std::size_t j = 0; j < indices.size(); ++j) characters[indices[j]] = single_code_point(texts[j]);
  }
  return characters;
}

bool finite(const geometry::Glyph& glyph) {
  // A NaN must not reach the writers: it would break the ordering std::sort relies on in median,
  // and with it the measures of the whole font.
  if (!std::isfinite(glyph.advance.x) || !std::isfinite(glyph.advance.y)) return false;
  for (const geometry::Stroke& stroke : glyph.strokes) {
    for (const geometry::Vertex& vertex : stroke.vertices) {
      if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y) || !std::isfinite(vertex.bulge)) return false;
    }
  }
  return true;
}

void scale_glyph(geometry::Glyph& glyph, double factor) {
  if (factor == 1) return;
  // Bulges stay as they are, because scaling both axes alike does not change an arc's angle.
  for (geometry::Stroke& stroke : glyph.strokes) {
    for (geometry::Vertex& vertex : stroke.vertices) {
      vertex.x *= factor;
      vertex.y *= factor;
    }
  }
  glyph.advance.x *= factor;
  glyph.advance.y *= factor;
}

// The notes of one kind, collected and said on one line.
class NoteList {
 public:
  explicit NoteList(std::string heading) : heading_(std::move(heading)) {}
  void add(const std::string& item) { items_.push_back(item); }
  void say(ConversionNotes& notes) const {
    if (items_.empty()) return;
    std::string line = heading_ + " (" + std::to_string(items_.size()) + "):";
    // With 30 items the line gives the count 30, names the first 24 and ends with "and 6 more".
    for (std::size_t i = 0; i < items_.size() && i < listed; ++i) line += " " + items_[i];
    if (items_.size() > listed) line += " and " + std::to_string(items_.size() - listed) + " more";
    notes.lines.push_back(line);
  }

 private:
  static constexpr std::size_t listed = 24;  // a whole code page left out stays one readable line
  std::string heading_;
  std::vector<std::string> items_;
};

std::string described(render::TextCode code, char32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return code_text(code) + " (" + text + ")";
}

// The family name as UTF-8 without control characters: the description as
// it is when it is UTF-8, else its bytes read as code page 850.
std::string family_of(const app::LoadedFont& font) {
  const std::string name = app::describe(font).name;
  std::string family;
  bool utf8 = true;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // The bound is tested first because substr would silently shorten a character cut off at the
    // end. One bad sequence makes the whole name count as code page 850.
    if (length == 0 || i + length > name.size() || !single_code_point(name.substr(i, length))) {
      utf8 = false;
      break;
    }
    i += length;
  }
  if (utf8) {
    family = name;
  } else {
    std::vector<std::string> bytes;
    // One string per byte keeps texts[i] in step with name[i]. ASCII bytes are taken from the name
    // itself, so control characters are still there for the erase below to remove.
    for (const char c : name) bytes.emplace_back(1, c);
    const std::vector<std::string> texts = platform::codepage_characters_as_utf8(bytes, "CP850");
    for (std::size_t i = 0; i < name.size(); ++i) family += static_cast<unsigned char>(name[i]) < 0x80 ? std::string(1, name[i]) : texts[i];
  }
  // Safe on UTF-8 because the bytes of multi-byte characters are all 0x80 or more.
  std::erase_if(family, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  const std::size_t first = family.find_first_not_of(' ');
  if (first == std::string::npos) return "SHX font";
  return family.substr(first, family.find_last_not_of(' ') - first + 1);
}

}  // namespace

ConvertedFont gather_glyphs(const app::LoadedFont& font, const GatherOptions& options, ConversionNotes& notes) {
  const font::FontPair& fonts = font.fonts;
  const geometry::FontSet set{&fonts.primary, fonts.bigfont ? &*fonts.bigfont : nullptr};
  ConvertedFont converted;
  converted.family = family_of(font);
  converted.height = geometry::font_height(fonts.primary).units;
  // The negated test also catches NaN. The writers divide by the height, so it must be positive.
  if (!(converted.height > 0)) converted.height = 1;
  double bigfont_factor = 1;
  if (fonts.bigfont) {
    const double bigfont_height = geometry::font_height(*fonts.bigfont).units;
    // Brings bigfont glyphs to the primary font's height: 10 against 20 gives a factor of 0.5. An
    // unusable bigfont height leaves them unscaled.
    if (bigfont_height > 0) bigfont_factor = converted.height / bigfont_height;
  }

  std::vector<render::TextCode> codes;
  for (const render::TextCode code : app::defined_codes(font)) {
    if (in_ranges(code.code, options.codes)) codes.push_back(code);
  }
  const Pages pages = pages_of(font, options.codepage);
  // Runs parallel to codes: characters[i] belongs to codes[i], so neither may be reordered before
  // the loop ends.
  const std::vector<std::optional<char32_t>> characters = characters_of(font, codes, pages);

  NoteList no_character("left out, no Unicode character for the code");
  NoteList control("left out, the code stands for a control character");
  NoteList taken("left out, the character already came from another code");
  NoteList faulted("left out, the glyph faulted");
  NoteList bounded("left out, the glyph ended at the work bound");
  NoteList damaged("converted as far as it draws, the shape is damaged");
  // A character is entered only once its glyph is kept. A code that faults or hits the work bound
  // therefore leaves the character free for a later code, while among good glyphs the first code
  // wins.
  std::map<char32_t, render::TextCode> first_code;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const render::TextCode code = codes[i];
    if (!characters[i]) {
      no_character.add(code_text(code));
      continue;
    }
    if (!printable(*characters[i])) {
      control.add(code_text(code));
      continue;
    }
    const char32_t character = *characters[i];
    if (first_code.contains(character)) {
      taken.add(described(code, character));
      continue;
    }
    geometry::Glyph glyph;
    try {
      glyph = geometry::glyph(set, code);
    } catch (const std::exception&) {
      faulted.add(described(code, character));
      continue;
    }
    if (!finite(glyph)) {
      faulted.add(described(code, character));
      continue;
    }
    // A missing glyph is skipped without a note, unlike the other reasons for leaving one out.
    if (glyph.end == geometry::GlyphEnd::missing) continue;
    if (glyph.end == geometry::GlyphEnd::work_bound) {
      bounded.add(described(code, character));
      continue;
    }
    // There is no continue here: a damaged shape is noted but still converted.
    if (glyph.end == geometry::GlyphEnd::damaged) damaged.add(described(code, character));
    // Scaling comes before storing, so that every glyph in the result is in the primary font's
    // units, including those the descent below is measured from.
    if (code.from_bigfont) scale_glyph(glyph, bigfont_factor);
    first_code[character] = code;
    converted.glyphs.push_back({character, code, std::move(glyph)});
  }
  // Codes do not come in Unicode order. Since each character occurs once, the sorted order is
  // unique and the output repeatable.
  std::sort(converted.glyphs.begin(), converted.glyphs.end(),
            [](const ConvertedGlyph& a, const ConvertedGlyph& b) { return a.character < b.character; });
  for (const NoteList* list : {&no_character, &control, &taken, &faulted, &bounded, &damaged}) list->say(notes);

  const std::optional<int> below = app::describe(font).below;
  // The font's own figure is used only if the primary is not a bigfont and the figure is positive.
  // Otherwise the deepest ink decides: a lowest point of -3 gives a descent of 3, and ink wholly
  // above the baseline does not lower the value.
  if (fonts.primary.index.kind != font::FontKind::bigfont && below && *below > 0) {
    converted.descent = *below;
  } else {
    for (const ConvertedGlyph& glyph : converted.glyphs) {
      const geometry::Box box = ink_box(glyph.glyph);
      if (!box.empty) converted.descent = std::max(converted.descent, -box.min_y);
    }
  }
  return converted;
}

}  // namespace tools
