// The font behind a small interface, so the command line and the specimen
// sheet need not know how the loader keeps it.
#include "app/glyphs.h"

#include <cstddef>

#include "platform/codepage.h"
#include "render/render.h"

namespace app {
namespace {

// Removes all line feeds at the end, so the caller can put the message into a line of its own.
std::string without_line_feed(std::string message) {
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// Where the font description's definition lies: in a shapes font the first
// definition, right after the index; in a unifont right after its header; in
// a bigfont the definition of the first index slot with code 0. The loader has
// checked that its name's NUL and above lie inside it.
struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Reads the low byte first: 0x34 0x12 gives 0x1234. If either byte lies past the end the result is
// 0, so description_span can read header fields without checking each position first.
std::size_t le16_at(const font::FontImage& image, std::size_t position) {
  if (position + 1 >= image.size()) return 0;
  return image[position] | static_cast<std::size_t>(image[position + 1]) << 8;
}

std::size_t le32_at(const font::FontImage& image, std::size_t position) {
  return le16_at(image, position) | le16_at(image, position + 2) << 16;
}

Span description_span(const font::Font& font) {
  const font::FontImage& image = font.image;
  switch (font.index.kind) {
    case font::FontKind::shapes: {
      // The index starts at byte 30 with 4 bytes for each shape, so 100 shapes put the first
      // definition at 430. Its length is the second half of the first entry, at byte 32.
      const std::size_t start = 30 + 4 * static_cast<std::size_t>(font.index.shape_count);
      return {start, start + le16_at(image, 32)};
    }
    // The length is in bytes 29 and 30, and the definition follows at 31.
    case font::FontKind::unifont: return {31, 31 + le16_at(image, 29)};
    case font::FontKind::bigfont: {
      const std::size_t slots = le16_at(image, 27);
      // The 4-byte entries counted at byte 29 come before the 8-byte slots: with two of them the
      // first slot is at 39.
      const std::size_t first_slot = 31 + 4 * le16_at(image, 29);
      for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::size_t entry = first_slot + 8 * slot;
        const std::size_t length = le16_at(image, entry + 2);
        // The slot count comes from the file, so the search stops at the first slot that does not
        // fit in the image.
        if (entry + 8 > image.size()) break;
        // A slot holds a code, a length and a 4-byte file offset. An all-zero slot also reads as
        // code 0, so the length must be nonzero too.
        if (le16_at(image, entry) == 0 && length != 0) return {le32_at(image, entry + 4), le32_at(image, entry + 4) + length};
      }
      // An empty span gives an empty name and no below or mode values.
      return {};
    }
  }
  return {};
}

// A byte has to lie inside both the definition and the image, since the span's end is computed
// from lengths in the file.
std::optional<int> byte_at(const font::FontImage& image, std::size_t position, std::size_t end) {
  if (position >= end || position >= image.size()) return std::nullopt;
  return image[position];
}

const char* kind_name(font::FontKind kind) {
  switch (kind) {
    case font::FontKind::shapes: return "shapes";
    case font::FontKind::unifont: return "unifont";
    case font::FontKind::bigfont: return "bigfont";
  }
  return "shapes";
}

}  // namespace

render::Fonts LoadedFont::drawing() const {
  // The pointers lead into this LoadedFont, so it must outlive the result and stay where it is
  // meanwhile.
  return {&fonts.primary, fonts.bigfont ? &*fonts.bigfont : nullptr};
}

// `message` is written only on failure; after a success it keeps what it held.
std::optional<LoadedFont> load_font_quietly(const std::string& name, std::string& message) {
  font::FontsOutcome loaded = font::load_fonts_named(name);
  if (loaded.status != 0) {
    message = without_line_feed(loaded.message);
    return std::nullopt;
  }
  return LoadedFont{std::move(loaded.fonts)};
}

namespace {

// Code 0 ends a text (and names a description), so it is never drawn. A
// shapes font's shape 255, which its table has no slot for, is drawn by the
// format's reading, so it is counted too.
std::vector<std::uint32_t> codes_of(const font::Font& whole) {
  const font::ParsedFont& font = whole.index;
  std::vector<std::uint32_t> codes;
  if (font.kind == font::FontKind::shapes) {
    // The table is indexed by code and 0 marks a code without a shape. Starting at 1 leaves out
    // the description.
    for (std::uint32_t code = 1; code < font.table.size(); ++code) {
      if (font.table[code] != 0) codes.push_back(code);
    }
    if (font::find_format_shape(font, whole.image.size(), 255)) codes.push_back(255);
    return codes;
  }
  for (const font::Glyph& glyph : font.glyphs) {
    // A repeated code is dropped only when it directly follows its equal, so duplicates must be
    // neighbours to be counted once.
    if (glyph.code != 0 && (codes.empty() || codes.back() != glyph.code)) codes.push_back(glyph.code);
  }
  return codes;
}

}  // namespace

std::vector<render::TextCode> defined_codes(const LoadedFont& font) {
  std::vector<render::TextCode> codes;
  for (const std::uint32_t code : codes_of(font.fonts.primary)) codes.push_back({code, false});
  if (font.fonts.bigfont) {
    for (const std::uint32_t code : codes_of(*font.fonts.bigfont)) {
      // One-byte codes of the bigfont are left out, so 0x41 can come only from the primary font,
      // while 0x8140 is listed with the bigfont flag set.
      if (code > 0xFF) codes.push_back({code, true});
    }
  }
  return codes;
}

namespace {

std::string name_of(const font::Font& font) {
  const Span span = description_span(font);
  std::string name;
  for (std::size_t position = span.start; position < span.end && position < font.image.size(); ++position) {
    if (font.image[position] == 0) break;
    name += static_cast<char>(font.image[position]);
  }
  return name;
}

}  // namespace

// Plain ASCII is returned before any conversion. For a unifont UTF-8 is tried first, because
// CP1252 text with accented letters is seldom valid UTF-8: a lone 0xE9 fails the test and becomes
// é through CP1252.
std::string description_name_as_utf8(std::string_view name, font::FontKind kind, const std::string& codepage) {
  if (platform::is_ascii(name)) return std::string(name);
  switch (kind) {
    case font::FontKind::bigfont: return platform::codepage_text_as_utf8(name, codepage.empty() ? "CP850" : codepage);
    case font::FontKind::unifont:
      return platform::is_utf8(name) ? std::string(name) : platform::codepage_text_as_utf8(name, "CP1252");
    case font::FontKind::shapes: break;
  }
  return platform::codepage_text_as_utf8(name, "CP850");
}

std::string description_utf8(const font::Font& font, const std::string& codepage) {
  const std::string name = name_of(font);
  if (platform::is_ascii(name)) return name;  // the code page is not needed
  const bool bigfont = font.index.kind == font::FontKind::bigfont;
  // An empty name for a bigfont means no choice was made, so the font's own lead bytes are
  // consulted; for the other kinds the argument has no effect.
  return description_name_as_utf8(name, font.index.kind,
                                  bigfont && codepage.empty() ? render::bigfont_codepage(font.index) : codepage);
}

FontDescription describe_font(const font::Font& primary) {
  const font::FontImage& image = primary.image;
  FontDescription description;
  description.kind = kind_name(primary.index.kind);
  description.above = primary.index.above;
  description.character_count = codes_of(primary).size();
  const Span span = description_span(primary);
  const std::size_t end = span.end;
  // The name is walked here instead of through name_of because the position of its NUL is needed
  // for the fields behind it.
  std::size_t position = span.start;
  while (position < end && position < image.size() && image[position] != 0) {
    description.name += static_cast<char>(image[position]);
    ++position;
  }
  // After the NUL come above, below and modes. A unifont name "ab" at 31 has its NUL at 33, so
  // below is at 35 and modes at 36. A definition that ends earlier leaves them empty.
  description.below = byte_at(image, position + 2, end);
  description.mode = byte_at(image, position + 3, end);
  if (primary.index.kind == font::FontKind::bigfont) description.codepage = render::bigfont_codepage(primary.index);
  description.name_utf8 = description_utf8(primary, description.codepage);
  return description;
}

FontDescription describe(const LoadedFont& font) {
  FontDescription description = describe_font(font.fonts.primary);
  // Replaces the primary font's own count with that of the pair, without the bigfont codes that
  // defined_codes leaves out.
  description.character_count = defined_codes(font).size();
  if (font.fonts.bigfont) {
    // Set before the bigfont's name is decoded below, which uses it; for a pair it replaces
    // whatever describe_font stored.
    description.codepage = render::bigfont_codepage(font.fonts.bigfont->index);
    description.name += " + " + name_of(*font.fonts.bigfont);
    description.name_utf8 += " + " + description_utf8(*font.fonts.bigfont, description.codepage);
    description.kind += " + bigfont";
  }
  return description;
}

}  // namespace app
