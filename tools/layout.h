// The three layouts of a compiled SHX font (shapes, unifont, bigfont) as one
// model that holds every field of the file explicitly: the dumper reads a file
// into it, the compiler fills it from shape source, and both write it back
// with write_font_layout. A model read from a file writes back to the same
// bytes whenever the file keeps the layout's rules (no gaps between
// definitions, a record count that matches); the dumper checks that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "font/font.h"

namespace tools {

using Bytes = std::vector<std::uint8_t>;

// The kinds as the program's loader tells them apart.
using FontKind = font::FontKind;

// One definition: its code and where its bytes (name, NUL, shape bytes, as
// the file holds them) lie in FontModel::pool.
struct FontShape {
  unsigned code = 0;
  std::size_t start = 0;
  std::size_t length = 0;
  unsigned slot = 0;  // bigfont: the index slot that names it
};

struct FontModel {
  FontKind kind = FontKind::shapes;
  std::string identification;   // 24 bytes for shapes fonts, 25 for the others
  unsigned lowest = 0;          // shapes: the header's lowest and highest number
  unsigned highest = 0;
  std::uint32_t record_count = 0;  // unifont: the header's count, the description included
  FontShape description;        // unifont: the description (its code unused)
  unsigned header_word = 8;     // bigfont: the word at position 25
  unsigned slot_count = 0;      // bigfont: n, empty slots included
  std::vector<unsigned> ranges;  // bigfont: first and last lead byte of each range
  std::vector<FontShape> shapes;  // in the order of their definitions in the file
  Bytes pool;
  Bytes trailer;                // what follows the last definition

  std::span<const std::uint8_t> bytes_of(const FontShape& shape) const {
    return std::span<const std::uint8_t>(pool).subspan(shape.start, shape.length);
  }
  // Appends a definition to the pool and returns its shape.
  FontShape add(unsigned code, std::span<const std::uint8_t> definition);
};

// The largest font the tools read or write: as large as the program's loader takes.
inline constexpr std::size_t largest_font_bytes = std::size_t{16} << 20;
// The largest shape source shxc reads: what the dump of the largest font can
// come to, with room to spare. A dump spends about four characters on a byte
// ("0FF," or "255,"; a 16 MiB real font's dump is 64 MB), up to five on a
// name's escaped bytes or on the header and comments of the smallest shapes.
inline constexpr std::size_t largest_source_bytes = 8 * largest_font_bytes;

inline constexpr std::string_view shapes_identification = "AutoCAD-86 shapes 1.0\r\n\x1a";
inline constexpr std::string_view unifont_identification = "AutoCAD-86 unifont 1.0\r\n\x1a";
inline constexpr std::string_view bigfont_identification = "AutoCAD-86 bigfont 1.0\r\n\x1a";

std::string_view default_identification(FontKind kind);

// A shape's number as a header line of the source writes it: decimal in a
// shapes font, 0XXXX (hexadecimal) in a unifont or bigfont. Messages name
// shapes so too.
std::string code_text(FontKind kind, unsigned code);
// Shapes fonts end with "EOF" after the last definition; the other kinds end there.
Bytes default_trailer(FontKind kind);

// Reads the layout of `kind`. Where the file breaks it, says so in problems
// (one line each) and keeps what could be read.
FontModel read_font_layout(std::span<const std::uint8_t> file, FontKind kind, std::vector<std::string>& problems);

// The file bytes of the model, every field as the model holds it.
Bytes write_font_layout(const FontModel& model);

// ---- The bigfont's index slots ----------------------------------------------
// A code's home slot is its two bytes swapped, modulo n; a taken slot passes
// the entry on to the next one, wrapping from n - 1 to 0. Other programs may
// look codes up this way, so the compiler places them by it.
unsigned home_slot(unsigned code, unsigned slot_count);
// The slot the code gets when the slots marked in `taken` are occupied; the
// caller makes sure one is free.
unsigned probe_slot(unsigned code, const std::vector<bool>& taken);
// The compiler's choice of n for that many definitions: the smallest prime of
// at least 4/3 of them (a quarter of the slots empty keeps probe runs short),
// at most 65535.
unsigned default_slot_count(std::size_t definitions);

}  // namespace tools
