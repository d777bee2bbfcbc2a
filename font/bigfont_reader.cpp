// Reading a bigfont: double-byte characters whose first byte lies in one of
// the font's lead-byte ranges.
//
// File layout ("AutoCAD-86 bigfont 1.0"). Every number is little-endian.
//
//   position       size  field
//   0              25    identification text
//   25             2     8 (not examined)
//   27             2     n, the number of index slots, empty ones included
//   29             2     r, the number of lead-byte ranges
//   31             4r    the ranges: first and last lead byte, each a 16-bit word
//   31 + 4r        8n    the index: n slots of code (2 bytes), definition
//                        length (2 bytes), definition position from the start
//                        of the file (4 bytes); a slot of eight zero bytes is empty
//   31 + 4r + 8n   rest  the definitions, in any order, read through the slots
//
// A two-byte character with lead byte L and trail byte T has the code
// 256 L + T; codes below 256 are single bytes outside the ranges. The slot of
// code 0 holds the font description: name, NUL, then height, below, modes, 0
// (ordinary) or height, 0, modes, cell width, 0 (extended: characters put
// together from parts). The height is taken as the font's above.
//
// Refused: a file shorter than the header, n = 0, ranges or an index that run
// past the end of the file, a range bound above 0xFF, a slot whose definition
// runs past the end of the file, no description, a description without a NUL
// or without a byte behind it. A character whose name has no NUL in its
// definition, or that has nothing behind the NUL, gets no entry. A shape's
// bytes end with its definition whatever they hold: in damaged fonts the last
// byte is sometimes not 0.
#include <utility>

#include "font/readers.h"

namespace font::reader {
namespace {

constexpr std::size_t slot_count_offset = 27;
constexpr std::size_t range_count_offset = 29;
constexpr std::size_t header_bytes = 31;
constexpr std::size_t range_bytes = 4;
constexpr std::size_t slot_bytes = 8;
constexpr std::size_t extended_description_bytes = 5;  // behind the name's NUL
constexpr std::size_t cell_width_in_description = 3;

struct Slot {
  unsigned code;
  std::size_t length;
  std::size_t position;
};

// The caller has asked fits() for the whole index.
Slot slot_at(Image image, std::size_t pos) {
  return {read_le16(image, pos), read_le16(image, pos + 2), read_le32(image, pos + 4)};
}

bool is_empty(const Slot& slot) { return slot.code == 0 && slot.length == 0 && slot.position == 0; }

}  // namespace

ParseResult parse_bigfont(Image image) {
  if (!fits(image, 0, header_bytes)) return refuse("file too short for its header");
  if (image.size() > static_cast<std::size_t>(max_font_file_bytes)) return refuse("file larger than 16 MiB");
  ParsedFont font;
  font.kind = FontKind::bigfont;
  const std::size_t slots = read_le16(image, slot_count_offset);
  const std::size_t ranges = read_le16(image, range_count_offset);
  if (slots == 0) return refuse("no shapes");
  font.shape_count = static_cast<int>(slots);
  if (!fits(image, header_bytes, range_bytes * ranges)) return refuse("lead-byte ranges run past the end of the file");
  for (std::size_t i = 0; i < ranges; ++i) {
    const unsigned first = read_le16(image, header_bytes + range_bytes * i);
    const unsigned last = read_le16(image, header_bytes + range_bytes * i + 2);
    if (first > 0xFF || last > 0xFF) return refuse("lead-byte range beyond 0xFF");
    font.lead_bytes.push_back({static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last)});
  }
  const std::size_t index_start = header_bytes + range_bytes * ranges;
  if (!fits(image, index_start, slot_bytes * slots)) return refuse("index runs past the end of the file");

  bool described = false;
  for (std::size_t j = 0; j < slots; ++j) {
    const Slot slot = slot_at(image, index_start + slot_bytes * j);
    if (is_empty(slot)) continue;
    if (!fits(image, slot.position, slot.length)) return refuse("definition runs past the end of the file");
    const std::size_t end = slot.position + slot.length;
    const std::optional<std::size_t> nul = name_end(image, slot.position, slot.length);
    const bool has_specification = nul && *nul + 1 < end;
    if (slot.code == 0) {
      if (described) continue;  // the first description stands
      if (!nul) return refuse("font description's name has no NUL in its definition");
      if (!has_specification) return refuse("font description has no specification byte");
      font.above = image[*nul + 1];
      if (end - (*nul + 1) == extended_description_bytes) font.cell_width = image[*nul + 1 + cell_width_in_description];
      described = true;
    } else if (has_specification) {
      // Images are at most max_font_file_bytes long, so positions fit in 32 bits.
      font.glyphs.push_back({static_cast<std::uint16_t>(slot.code), static_cast<std::uint32_t>(*nul + 1),
                             static_cast<std::uint32_t>(end)});
    }
  }
  if (!described) return refuse("no font description");
  sort_glyphs(font.glyphs);
  return {std::move(font), {}};
}

}  // namespace font::reader
