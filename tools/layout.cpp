// Reading and writing the three SHX layouts. Every 16- and 32-bit field is
// little-endian; positions count bytes from the start of the file.
//
// shapes:  0 identification (24)  24 lowest  26 highest  28 n
//          30 index: n entries of shape number, definition length
//          then the definitions back to back, in index order
// unifont: 0 identification (25)  25 record count (32 bits, the description
//          included)  29 description length d  31 the description
//          31 + d: records of code, length and definition, to the end
// bigfont: 0 identification (25)  25 the word 8  27 n slots  29 r ranges
//          31 r ranges of first and last lead byte (16 bits each)
//          31 + 4r: n slots of code, length, position (32 bits); eight zero
//          bytes are an empty slot; the definitions follow back to back in
//          an order of their own, reached through the positions
#include "tools/layout.h"

#include <algorithm>
#include <cstdio>

namespace tools {
namespace {

using File = std::span<const std::uint8_t>;

constexpr std::size_t shapes_header_bytes = 30;
constexpr std::size_t shapes_index_entry_bytes = 4;
constexpr std::size_t unifont_header_bytes = 31;
constexpr std::size_t unifont_record_header_bytes = 4;
constexpr std::size_t bigfont_header_bytes = 31;
constexpr std::size_t bigfont_range_bytes = 4;
constexpr std::size_t bigfont_slot_bytes = 8;

// Comparing with the remaining size avoids adding position and count, which could overflow. An
// empty definition at the very end of the file fits.
bool fits(File file, std::size_t position, std::size_t count) {
  return position <= file.size() && count <= file.size() - position;
}

// There is no bounds check here, so callers must have tested both bytes. The bytes 34 12 give
// 0x1234.
unsigned read_u16(File file, std::size_t position) { return file[position] | file[position + 1] << 8; }

std::uint32_t read_u32(File file, std::size_t position) {
  return read_u16(file, position) | static_cast<std::uint32_t>(read_u16(file, position + 2)) << 16;
}

// Writes the low 16 bits and drops the rest, so counts, codes and lengths must stay within 65535
// to read back unchanged.
void put_u16(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put_u32(Bytes& out, std::uint64_t value) {
  put_u16(out, static_cast<unsigned>(value & 0xFFFF));
  put_u16(out, static_cast<unsigned>((value >> 16) & 0xFFFF));
}

void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::string text_of(File file, std::size_t count) {
  // Takes what there is of a short file, so the identification is filled even when the header
  // turns out to be incomplete.
  const File part = file.first(std::min(count, file.size()));
  return std::string(part.begin(), part.end());
}

void keep_trailer(FontModel& model, File file, std::size_t end) {
  // Bytes after the last definition are kept so that write_font_layout can put them back. If
  // nothing follows, the trailer stays empty.
  if (end < file.size()) model.trailer.assign(file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
}

// ---- shapes -----------------------------------------------------------------

FontModel read_shapes(File file, std::vector<std::string>& problems) {
  FontModel model;
  model.kind = FontKind::shapes;
  model.identification = text_of(file, shapes_identification.size());
  if (file.size() < shapes_header_bytes) {
    problems.push_back("file of " + std::to_string(file.size()) + " bytes is shorter than the 30-byte header");
    return model;
  }
  model.lowest = read_u16(file, 24);
  model.highest = read_u16(file, 26);
  const std::size_t count = read_u16(file, 28);
  // With two entries the index ends at 30 + 8 = 38, which is where the first definition starts.
  const std::size_t index_end = shapes_header_bytes + shapes_index_entry_bytes * count;
  if (index_end > file.size()) {
    problems.push_back("index of " + std::to_string(count) + " entries runs past the end of the file");
    return model;
  }
  // The index holds no positions, so each start is the sum of the lengths before it. Lengths 5 and
  // 7 after an index ending at 38 put the definitions at 38 and 43 and the trailer at 50.
  std::size_t start = index_end;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t entry = shapes_header_bytes + shapes_index_entry_bytes * j;
    const unsigned number = read_u16(file, entry);
    const std::size_t length = read_u16(file, entry + 2);
    if (!fits(file, start, length)) {
      problems.push_back("definition of shape " + std::to_string(number) + " runs past the end of the file");
      // Later definitions cannot be located once one does not fit, so reading stops. The shapes
      // read so far stay in the model, without a trailer.
      return model;
    }
    model.shapes.push_back(model.add(number, file.subspan(start, length)));
    start += length;
  }
  keep_trailer(model, file, start);
  return model;
}

void write_shapes(const FontModel& model, Bytes& out) {
  // The identification must have its full 24 bytes, since read_shapes looks for the fields behind
  // it at fixed positions.
  put_text(out, model.identification);
  put_u16(out, model.lowest);
  put_u16(out, model.highest);
  put_u16(out, static_cast<unsigned>(model.shapes.size()));
  // The index comes whole before the definitions, hence two passes. Both must go through the
  // shapes in the same order, because that order is all that ties an entry to its bytes.
  for (const FontShape& shape : model.shapes) {
    put_u16(out, shape.code);
    put_u16(out, static_cast<unsigned>(shape.length));
  }
  for (const FontShape& shape : model.shapes) put_bytes(out, model.bytes_of(shape));
}

// ---- unifont ----------------------------------------------------------------

FontModel read_unifont(File file, std::vector<std::string>& problems) {
  FontModel model;
  model.kind = FontKind::unifont;
  model.identification = text_of(file, unifont_identification.size());
  if (file.size() < unifont_header_bytes) {
    problems.push_back("file of " + std::to_string(file.size()) + " bytes is shorter than the 31-byte unifont header");
    return model;
  }
  model.record_count = read_u32(file, 25);
  const std::size_t description_length = read_u16(file, 29);
  if (!fits(file, unifont_header_bytes, description_length)) {
    problems.push_back("font description runs past the end of the file");
    return model;
  }
  // The description goes into the same pool as the shapes but is held apart from them, with code
  // 0.
  model.description = model.add(0, file.subspan(unifont_header_bytes, description_length));
  std::size_t position = unifont_header_bytes + description_length;
  // The count includes the description, so one is taken off. The test for 0 keeps the subtraction
  // from wrapping round to 4294967295.
  const std::uint32_t records = model.record_count == 0 ? 0 : model.record_count - 1;
  for (std::uint32_t i = 0; i < records; ++i) {
    // Nothing tells the records' positions in advance, so a count that is too high shows only when
    // the bytes run out at record i.
    if (!fits(file, position, unifont_record_header_bytes)) {
      problems.push_back("the header counts " + std::to_string(records) + " shape records, the file holds " +
                         std::to_string(i));
      return model;
    }
    const unsigned code = read_u16(file, position);
    const std::size_t length = read_u16(file, position + 2);
    position += unifont_record_header_bytes;
    if (!fits(file, position, length)) {
      problems.push_back("definition of shape " + code_text(FontKind::unifont, code) + " runs past the end of the file");
      return model;
    }
    model.shapes.push_back(model.add(code, file.subspan(position, length)));
    position += length;
  }
  // With a count of 0 no record is read, so everything behind the description ends up in the
  // trailer.
  if (model.record_count == 0) problems.push_back("the header counts no record, not even the description");
  keep_trailer(model, file, position);
  return model;
}

void write_unifont(const FontModel& model, Bytes& out) {
  put_text(out, model.identification);
  // The count is written as the model holds it, not worked out from the shapes. Code that adds or
  // removes shapes must keep it at one more than their number.
  put_u32(out, model.record_count);
  put_u16(out, static_cast<unsigned>(model.description.length));
  put_bytes(out, model.bytes_of(model.description));
  for (const FontShape& shape : model.shapes) {
    put_u16(out, shape.code);
    put_u16(out, static_cast<unsigned>(shape.length));
    put_bytes(out, model.bytes_of(shape));
  }
}

// ---- bigfont ----------------------------------------------------------------

struct Slot {
  // The slot's place in the index. It is noted here because sorting by position loses it, and
  // write_bigfont needs it to put the entry back.
  unsigned index = 0;
  unsigned code = 0;
  std::size_t length = 0;
  std::size_t position = 0;
};

FontModel read_bigfont(File file, std::vector<std::string>& problems) {
  FontModel model;
  model.kind = FontKind::bigfont;
  model.identification = text_of(file, bigfont_identification.size());
  if (file.size() < bigfont_header_bytes) {
    problems.push_back("file of " + std::to_string(file.size()) + " bytes is shorter than the 31-byte bigfont header");
    return model;
  }
  model.header_word = read_u16(file, 25);
  model.slot_count = read_u16(file, 27);
  const std::size_t range_count = read_u16(file, 29);
  if (!fits(file, bigfont_header_bytes, bigfont_range_bytes * range_count)) {
    problems.push_back("table of " + std::to_string(range_count) + " lead-byte ranges runs past the end of the file");
    return model;
  }
  // First and last values lie flat in one list, two per range, which is why write_bigfont halves
  // its size for the count.
  for (std::size_t i = 0; i < 2 * range_count; ++i) model.ranges.push_back(read_u16(file, bigfont_header_bytes + 2 * i));
  const std::size_t index_start = bigfont_header_bytes + bigfont_range_bytes * range_count;
  const std::size_t index_end = index_start + bigfont_slot_bytes * model.slot_count;
  if (index_end > file.size()) {
    problems.push_back("index of " + std::to_string(model.slot_count) + " slots runs past the end of the file");
    return model;
  }
  std::vector<Slot> slots;
  for (unsigned i = 0; i < model.slot_count; ++i) {
    const std::size_t at = index_start + bigfont_slot_bytes * i;
    const Slot slot{i, read_u16(file, at), read_u16(file, at + 2), read_u32(file, at + 4)};
    // Only a slot with all three fields zero is empty; code 0 with a length or a position is a
    // real entry.
    if (slot.code == 0 && slot.length == 0 && slot.position == 0) continue;  // empty
    if (!fits(file, slot.position, slot.length)) {
      problems.push_back("slot " + std::to_string(i) + ": definition of shape " + code_text(FontKind::bigfont, slot.code) +
                         " runs past the end of the file");
      // Each slot carries its own position, so one bad slot does not hide the others. That is why
      // reading goes on here, where the other two layouts stop.
      continue;
    }
    slots.push_back(slot);
  }
  // The definitions in the order they lie in the file.
  std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) { return a.position < b.position; });
  // Where the next definition should start if they lie back to back. A gap or an overlap is
  // reported, but the definition is read from its stated position all the same.
  std::size_t expected = index_end;
  for (const Slot& slot : slots) {
    if (slot.position != expected) {
      problems.push_back("slot " + std::to_string(slot.index) + ": definition of shape " +
                         code_text(FontKind::bigfont, slot.code) + " at position " + std::to_string(slot.position) + " does not follow the one before it (" +
                         std::to_string(expected) + ")");
    }
    FontShape shape = model.add(slot.code, file.subspan(slot.position, slot.length));
    shape.slot = slot.index;
    model.shapes.push_back(shape);
    // The maximum keeps an overlap from moving the mark back. With an index ending at 100,
    // definitions at 100 of length 20 and at 110 of length 5 leave it at 120, so the trailer
    // starts behind all definitions.
    expected = std::max(expected, slot.position + slot.length);
  }
  keep_trailer(model, file, expected);
  return model;
}

void write_bigfont(const FontModel& model, Bytes& out) {
  put_text(out, model.identification);
  put_u16(out, model.header_word);
  put_u16(out, model.slot_count);
  put_u16(out, static_cast<unsigned>(model.ranges.size() / 2));
  for (unsigned value : model.ranges) put_u16(out, value);
  const std::size_t index_start = out.size();
  // The whole index is laid out as zeros first, so slots that no shape claims stay empty ones.
  out.resize(index_start + bigfont_slot_bytes * model.slot_count, 0);
  std::size_t position = out.size();
  // Each shape's slot must be below slot_count, since its entry is copied to that place in the
  // index. If the index ends at 100, lengths 20 and 5 get positions 100 and 120.
  for (const FontShape& shape : model.shapes) {
    Bytes slot;
    put_u16(slot, shape.code);
    put_u16(slot, static_cast<unsigned>(shape.length));
    put_u32(slot, position);
    std::copy(slot.begin(), slot.end(), out.begin() + static_cast<std::ptrdiff_t>(index_start + bigfont_slot_bytes * shape.slot));
    position += shape.length;
  }
  // Must follow the order of the loop above, which worked out the positions from it.
  for (const FontShape& shape : model.shapes) put_bytes(out, model.bytes_of(shape));
}

bool is_prime(unsigned value) {
  if (value < 2) return false;
  // Trial division up to the square root is enough. The one caller stays below 65535, so the
  // square cannot overflow.
  for (unsigned divisor = 2; divisor * divisor <= value; ++divisor) {
    if (value % divisor == 0) return false;
  }
  return true;
}

}  // namespace

FontShape FontModel::add(unsigned code, std::span<const std::uint8_t> definition) {
  // The offset is the pool's size before the insertion, so this line must come first. Shapes keep
  // offsets, not pointers, and so survive the pool's growth. The definition must not lie in the
  // pool itself, since a vector cannot insert a range of its own elements.
  FontShape shape{code, pool.size(), definition.size(), 0};
  pool.insert(pool.end(), definition.begin(), definition.end());
  return shape;
}

std::string_view default_identification(FontKind kind) {
  switch (kind) {
    case FontKind::unifont:
      return unifont_identification;
    case FontKind::bigfont:
      return bigfont_identification;
    case FontKind::shapes:
      break;
  }
  return shapes_identification;
}

Bytes default_trailer(FontKind kind) {
  if (kind == FontKind::shapes) return {'E', 'O', 'F'};
  return {};
}

FontModel read_font_layout(File file, FontKind kind, std::vector<std::string>& problems) {
  // Problems are added to the list, not thrown, and the model returned holds whatever could be
  // read.
  switch (kind) {
    case FontKind::unifont:
      return read_unifont(file, problems);
    case FontKind::bigfont:
      return read_bigfont(file, problems);
    case FontKind::shapes:
      break;
  }
  return read_shapes(file, problems);
}

Bytes write_font_layout(const FontModel& model) {
  Bytes out;
  // Only an estimate to save reallocations; the output grows past it if need be.
  out.reserve(model.pool.size() + 16 * model.shapes.size() + model.trailer.size() + 64);
  switch (model.kind) {
    case FontKind::shapes:
      write_shapes(model, out);
      break;
    case FontKind::unifont:
      write_unifont(model, out);
      break;
    case FontKind::bigfont:
      write_bigfont(model, out);
      break;
  }
  put_bytes(out, model.trailer);
  return out;
}

unsigned home_slot(unsigned code, unsigned slot_count) {
  // The low byte becomes the high one before the remainder is taken: code 0x8140 turns into
  // 0x4081, or 16513, and with 11 slots lands in slot 2. The slot count must not be 0.
  const unsigned swapped = (code & 0xFF) << 8 | (code >> 8 & 0xFF);
  return swapped % slot_count;
}

unsigned probe_slot(unsigned code, const std::vector<bool>& taken) {
  const unsigned count = static_cast<unsigned>(taken.size());
  // Starts at the home slot and steps forward, going from the last slot to the first. At least one
  // slot must be free, or the search would not end.
  unsigned slot = home_slot(code, count);
  while (taken[slot]) slot = (slot + 1) % count;
  return slot;
}

unsigned default_slot_count(std::size_t definitions) {
  // Four thirds of the definitions, rounded up, then raised to a prime, so about a quarter of the
  // slots stay free: 100 definitions give 134 and then 137. The cap is the largest count the
  // 16-bit header field can hold.
  unsigned count = static_cast<unsigned>(std::min<std::size_t>((4 * definitions + 2) / 3, 0xFFFF));
  while (count < 0xFFFF && !is_prime(count)) ++count;
  return std::max(count, 1u);
}

std::string code_text(FontKind kind, unsigned code) {
  // Shapes are named in decimal, the other kinds by a 0 and four hex digits, so 0x8140 gives
  // 08140. The mask keeps that to five characters, which fit the buffer.
  if (kind == FontKind::shapes) return std::to_string(code);
  char text[8];
  std::snprintf(text, sizeof text, "0%04X", code & 0xFFFFu);
  return text;
}

}  // namespace tools
