// The CAD control codes of a text: %% and one letter or up to three digits.
#include "geometry/text_items.h"

namespace geometry::text {
namespace {

// Splits a text into items in one pass from left to right. The reader hands whatever follows a
// double percent sign to control_code, which writes at most one item and reports how many
// characters it used, so the reader knows where to go on. Both write through one ItemWriter, which
// keeps the items and the characters to convert in step.
char32_t lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

class ItemWriter {
 public:
  explicit ItemWriter(std::size_t length) {
    // No input character yields more than one item, so the text's length suffices for both.
    items_.items.reserve(length);
    items_.characters.reserve(length);
  }
  void character(char32_t c) {
    // The index is read before the push below, so it is the place this character is about to take.
    items_.items.push_back({ItemKind::character, c, static_cast<std::uint32_t>(items_.characters.size()), 0});
    items_.characters.push_back(c);
  }
  void symbol(const Symbol& symbol) {
    if (symbol.as_code) {
      code(symbol.code, symbol.character);
    } else {
      character(symbol.character);
    }
  }
  // Nothing joins the characters here, so a code is never converted.
  void code(std::uint32_t code, char32_t stands_for) { items_.items.push_back({ItemKind::code, stands_for, 0, code}); }
  void mark(ItemKind kind) { items_.items.push_back({kind, 0, 0, 0}); }
  Items take() { return std::move(items_); }

 private:
  Items items_;
};

// The control code after "%%" at the start of `rest`: how many characters it
// takes, 0 when it is none.
std::size_t control_code(std::u32string_view rest, const Symbols& symbols, ItemWriter& out) {
  if (rest.empty()) return 0;
  switch (lower(rest[0])) {
    case U'd': out.symbol(symbols.degree); return 1;
    case U'p': out.symbol(symbols.plus_minus); return 1;
    case U'c': out.symbol(symbols.diameter); return 1;
    case U'%': out.character(U'%'); return 1;
    case U'u': out.mark(ItemKind::toggle_underline); return 1;
    case U'o': out.mark(ItemKind::toggle_overline); return 1;
    default: break;
  }
  std::size_t digits = 0;
  std::uint32_t value = 0;
  while (digits < 3 && digits < rest.size() && is_digit(rest[digits])) value = 10 * value + (rest[digits++] - U'0');
  // Nothing has been written yet, so returning 0 lets the caller draw the percent signs and read
  // the digits as text, as with %%300.
  if (digits == 0 || value == 0 || value > 255) return 0;  // code 0 is no character
  out.code(value, value);
  return digits;
}

}  // namespace

Items read_items(std::u32string_view text, bool control_codes, const Symbols& symbols) {
  ItemWriter out(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\n') {
      out.mark(ItemKind::line_end);
    } else if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
      continue;
    } else if (control_codes && c == U'%' && i + 1 < text.size() && text[i + 1] == U'%') {
      const std::size_t taken = control_code(text.substr(i + 2), symbols, out);
      if (taken == 0) {
        out.character(U'%');
        out.character(U'%');
        ++i;
      } else {
        // The loop adds one more: for %%065 taken is 3, so i moves by 4 and then 1, past all five
        // characters.
        i += 1 + taken;
      }
    } else {
      out.character(c);
    }
  }
  return out.take();
}

}  // namespace geometry::text
