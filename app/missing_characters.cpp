/*
 * Finds the characters of a typed text that the given fonts cannot draw, and words them as one
 * line. missing_characters splits the text, turns each distinct character into font codes and
 * looks those up in the font that each code names. Its list goes to missing_characters_message,
 * which drops repeats again by code point before writing. Nothing is kept between calls.
 */
#include "app/missing_characters.h"

#include <cstdio>
#include <unordered_set>

#include "platform/codepage.h"

namespace app {
namespace {

constexpr std::size_t most_named = 20;

std::string code_point_name(char32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

bool shown_as_itself(char32_t code_point) {
  return code_point > 0x20 && code_point != 0x7F && !(code_point >= 0x80 && code_point < 0xA0);
}

bool has_shape(const render::Fonts& fonts, const render::TextCode& code) {
  // A code marked as the bigfont's is looked up in the primary font when there is no bigfont.
  const font::Font* font = code.from_bigfont && fonts.bigfont != nullptr ? fonts.bigfont : fonts.primary;
  return font::find_shape(font->index, font->image.size(), code.code).has_value();
}

}  // namespace

std::string missing_characters_message(std::string_view font_name, const std::vector<MissingCharacter>& missing) {
  if (missing.empty()) return {};
  std::string line = std::string(font_name) + " has no shape for ";
  std::unordered_set<char32_t> named;
  std::size_t left_over = 0;
  for (const MissingCharacter& character : missing) {
    if (!named.insert(character.code_point).second) continue;
    // The character is already in the set here, so the 21st distinct one is the first to be
    // counted and not named.
    if (named.size() > most_named) {
      ++left_over;
      continue;
    }
    if (named.size() > 1) line += ", ";
    if (shown_as_itself(character.code_point)) {
      line += character.character + " (" + code_point_name(character.code_point) + ")";
    } else {
      line += code_point_name(character.code_point);
    }
  }
  if (left_over > 0) line += " and " + std::to_string(left_over) + " more";
  return line;
}

std::vector<MissingCharacter> missing_characters(const render::Fonts& fonts, std::string_view typed,
                                                 const render::CodepageChoice& codepage) {
  typed = typed.substr(0, typed.find('\0'));
  std::vector<MissingCharacter> missing;
  std::unordered_set<std::string_view> seen;
  for (const platform::ConsoleCharacter& character : platform::console_characters(typed)) {
    if (!seen.insert(character.bytes).second) continue;
    const std::vector<render::TextCode> codes = render::text_codes(fonts, character.bytes, codepage);
    const char32_t code_point = character.code_point;
    // A lone '?' from the primary font means a substitution, unless '?' itself was typed.
    const bool became_question_mark = code_point != U'?' && codes.size() == 1 && codes.front().code == '?' &&
                                      !codes.front().from_bigfont;
    // No codes at all counts as missing, and so does one code without a shape among several.
    bool drawn = !codes.empty() && !became_question_mark;
    for (const render::TextCode& code : codes) drawn = drawn && has_shape(fonts, code);
    if (!drawn) missing.push_back({platform::utf8_of(code_point), code_point});
  }
  return missing;
}

}  // namespace app
