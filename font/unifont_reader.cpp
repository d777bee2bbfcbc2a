// Reading a unifont: characters numbered by Unicode code point.
//
// File layout ("AutoCAD-86 unifont 1.0"). Every number is little-endian.
//
//   position   size  field
//   0          25    identification text
//   25         4     number of records, the font description included
//   29         2     d, the length of the font description
//   31         d     the font description: name, NUL, above, below, modes,
//                    encoding, embedding type, 0 (only above is taken)
//   31 + d     rest  the shape records, one after another: code (2 bytes),
//                    length (2 bytes), the definition of that length;
//                    bytes behind the last record are ignored
//
// There is no index: the records are walked from 31 + d. A definition is a
// name, a NUL and the shape bytes, the last of which is 0; a shape's bytes end
// with its definition whatever they hold.
//
// Refused: a file shorter than the header, a record count of 0, a description
// that runs past the end of the file, has no NUL in it or nothing behind the
// NUL, and a record whose header or definition runs past the end of the file.
// A character whose name has no NUL in its definition, or that has nothing
// behind the NUL, gets no entry; nor does code 0, which no text can reach.
#include <algorithm>
#include <utility>

#include "font/readers.h"

namespace font::reader {
namespace {

constexpr std::size_t record_count_offset = 25;
constexpr std::size_t description_length_offset = 29;
constexpr std::size_t header_bytes = 31;
constexpr std::size_t record_header_bytes = 4;

}  // namespace

ParseResult parse_unifont(Image image) {
  if (!fits(image, 0, header_bytes)) return refuse("file too short for its header");
  if (image.size() > static_cast<std::size_t>(max_font_file_bytes)) return refuse("file larger than 16 MiB");
  ParsedFont font;
  font.kind = FontKind::unifont;
  const std::uint32_t records = read_le32(image, record_count_offset);
  if (records == 0) return refuse("no shapes");
  font.shape_count = records > 0xFFFF ? 0xFFFF + 1 : static_cast<int>(records);

  const std::size_t description_length = read_le16(image, description_length_offset);
  if (!fits(image, header_bytes, description_length)) return refuse("font description runs past the end of the file");
  const std::optional<std::size_t> description_nul = name_end(image, header_bytes, description_length);
  if (!description_nul) return refuse("font description's name has no NUL in its definition");
  if (*description_nul + 1 >= header_bytes + description_length) return refuse("font description has no specification byte");
  font.above = image[*description_nul + 1];

  // Each record takes at least its 4-byte header, so the walk ends with the file.
  std::size_t position = header_bytes + description_length;
  font.glyphs.reserve(std::min<std::size_t>(records - 1, 0x10000));  // a glyph per code at most stays
  for (std::uint32_t record = 1; record < records; ++record) {
    if (!fits(image, position, record_header_bytes)) return refuse("shape record runs past the end of the file");
    const unsigned code = read_le16(image, position);
    const std::size_t length = read_le16(image, position + 2);
    const std::size_t start = position + record_header_bytes;
    if (!fits(image, start, length)) return refuse("definition runs past the end of the file");
    const std::size_t end = start + length;
    const std::optional<std::size_t> nul = name_end(image, start, length);
    if (code != 0 && nul && *nul + 1 < end) {
      // Images are at most max_font_file_bytes long, so positions fit in 32 bits.
      font.glyphs.push_back({static_cast<std::uint16_t>(code), static_cast<std::uint32_t>(*nul + 1),
                             static_cast<std::uint32_t>(end)});
    }
    position = end;
  }
  sort_glyphs(font.glyphs);
  return {std::move(font), {}};
}

}  // namespace font::reader
