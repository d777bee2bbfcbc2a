// Reading a shapes font, the old program's kind, into the character table.
//
// File layout ("AutoCAD-86 shapes 1.0"). Every 16-bit field is little-endian
// (low byte first); positions count bytes from the start of the file; n is the
// number of shapes.
//
//   position   size  field
//   0          24    identification text            not examined
//   24         2     lowest shape number            not examined
//   26         2     highest shape number           not examined
//   28         2     n                              must be 1 or more
//   30 + 4j    2     index entry j: shape number    j = 0 .. n - 1
//   32 + 4j    2     index entry j: definition length in bytes
//   30 + 4n    rest  definitions 0 .. n - 1, back to back in index order;
//                    bytes behind the last one are ignored
//
// A definition is the shape's name, NUL-terminated, then its shape bytes,
// the last of which is 0; its length counts all of them. Character
// shapes usually carry an empty name (the definition starts with the NUL). A
// shape's bytes start right after the NUL that ends its name.
//
// Index entry 0 is the font description, whatever its number says; its
// shape bytes are above, below, mode, 0, of which only above (the first
// byte after its name) is taken. It never gets a table entry.
// Index entries 1 .. n - 1 with shape numbers 1 .. 254 give the table entry of
// that character code (a later duplicate wins); numbers 0 and 255 or more have
// no slot and are passed over; shape 255 is kept aside, outside the
// table, for the format's reading (a later duplicate wins there too).
//
// Refused: a file shorter than the header, n = 0, an index or a definition
// that runs past the end of the file, a description whose name has no NUL in
// its definition or that has no specification byte behind it. A character
// shape whose name has no NUL in its definition, or that has nothing behind
// the NUL, gets no entry. Every read below is asked of fits() first.
#include <utility>

#include "font/readers.h"

namespace font::reader {
namespace {

constexpr std::size_t shape_count_offset = 28;
constexpr std::size_t header_bytes = 30;
constexpr std::size_t index_entry_bytes = 4;
constexpr std::size_t shape_number_offset = 0;  // within an index entry
constexpr std::size_t length_offset = 2;        // within an index entry
constexpr unsigned first_character_code = 1;
constexpr unsigned last_character_code = 254;   // the table has 255 slots
constexpr unsigned shape_without_slot = 255;    // kept aside for the format's reading

struct IndexEntry {
  unsigned shape_number;
  std::size_t length;
};

// The caller has asked fits() for the whole index.
IndexEntry index_entry(Image image, std::size_t j) {
  const std::size_t entry = header_bytes + index_entry_bytes * j;
  return {read_le16(image, entry + shape_number_offset), read_le16(image, entry + length_offset)};
}

}  // namespace

ParseResult parse_shapes(Image image) {
  if (!fits(image, 0, header_bytes)) return refuse("file too short for its header");
  if (image.size() > static_cast<std::size_t>(max_font_file_bytes)) return refuse("file larger than 16 MiB");
  ParsedFont font;
  const std::size_t n = read_le16(image, shape_count_offset);
  if (n == 0) return refuse("no shapes");
  font.shape_count = static_cast<int>(n);
  if (!fits(image, header_bytes, index_entry_bytes * n)) return refuse("index runs past the end of the file");

  std::size_t definition_start = header_bytes + index_entry_bytes * n;
  for (std::size_t j = 0; j < n; ++j) {
    const IndexEntry entry = index_entry(image, j);
    if (!fits(image, definition_start, entry.length)) return refuse("definition runs past the end of the file");
    const std::size_t definition_end = definition_start + entry.length;
    const std::optional<std::size_t> nul = name_end(image, definition_start, entry.length);
    const bool has_specification = nul && *nul + 1 < definition_end;
    if (j == 0) {
      if (!nul) return refuse("font description's name has no NUL in its definition");
      if (!has_specification) return refuse("font description has no specification byte");
      font.above = image[*nul + 1];
    } else if (has_specification && entry.shape_number >= first_character_code &&
               entry.shape_number <= last_character_code) {
      // Images are at most max_font_file_bytes long, so positions fit in 32 bits.
      font.table[entry.shape_number] = static_cast<std::uint32_t>(*nul + 1);
      font.shape_ends[entry.shape_number] = static_cast<std::uint32_t>(definition_end);
    } else if (has_specification && entry.shape_number == shape_without_slot) {
      font.shape_255 = static_cast<std::uint32_t>(*nul + 1);
      font.shape_ends[entry.shape_number] = static_cast<std::uint32_t>(definition_end);
    }
    definition_start += entry.length;
  }
  return {std::move(font), {}};
}

}  // namespace font::reader
