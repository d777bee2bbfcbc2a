// The fonts the program draws with. load_font sets the old program's globals
// (the SHX file image, the character table and the font's height above the
// baseline) for a shapes font; load_fonts gives fonts of every kind, alone or
// as a pair, as values (Font), which the renderer's draw_codes takes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace font {

// std::allocator, except that an element made without a value (resize(n),
// a vector of n) is left as it is instead of zeroed: for a buffer that read()
// fills next, the zero fill would be a pass over every byte for nothing.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    std::construct_at(place, std::forward<Args>(args)...);
  }
};

// The whole font file, byte for byte; its size is the image's length. A vector
// of bytes whose resize() leaves the new bytes unset, as the loader reads the
// file into them at once; made from, and equal to, a std::vector of the same
// bytes.
class FontImage : public std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> {
 public:
  using vector::vector;
  FontImage() = default;
  FontImage(const std::vector<std::uint8_t>& bytes)  // NOLINT(google-explicit-constructor): bytes in memory are an image
      : vector(bytes.begin(), bytes.end()) {}
  friend bool operator==(const FontImage& image, const std::vector<std::uint8_t>& bytes) {
    return std::equal(image.begin(), image.end(), bytes.begin(), bytes.end());
  }
};

// For each character code 0..254, the position of the first shape byte
// after its name in the image; 0 means the font has no shape for that code. Every other
// entry lies inside the image.
using CharTable = std::array<std::uint32_t, 255>;

extern FontImage zeichen;
extern CharTable buchst_array;
extern int above;  // 0..255: units above the baseline

// Asks for the font file name, loads it into zeichen, buchst_array and above
// (of a pair, its primary font). Returns 0 on success; 1 after printing one
// failure message on standard output.
int load_font();

// The size of the regular file of that name (symbolic links followed), or 0
// when there is none: no such file, a directory, device or FIFO, an empty
// file, a name too long for the system. When nothing has exactly that name, a
// single entry of its directory whose name matches it with ASCII letters
// compared regardless of case stands in for it. The name ends at its first
// NUL, as a C string does. Sizes beyond 2^31 - 1 are reported as 2^31 - 1.
std::int32_t fsize(const std::string& name);

// The three kinds of SHX font, told apart by the file's identification text:
// "shapes" (characters 1..254, the old program's kind), "unifont" (characters
// numbered by Unicode code point) and "bigfont" (double-byte characters whose
// first byte lies in one of the font's lead-byte ranges).
enum class FontKind { shapes, unifont, bigfont };

// The kind the image's identification text names: unifont or bigfont when its
// first line holds that word, otherwise shapes.
FontKind kind_of(std::span<const std::uint8_t> image);

// A unifont's or bigfont's character: its code and where its shape bytes lie
// in the image, from `start` up to, not including, `end` (its definition's end).
struct Glyph {
  std::uint16_t code = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// A bigfont's lead bytes first..last: a text byte among them and the byte after
// it form one double-byte code, 256 * lead + trail.
struct LeadByteRange {
  std::uint8_t first = 0;
  std::uint8_t last = 0;
};

// Builds the table and above from an image; the reason when the font is refused
// (printed as "FORMAT: <reason>").
struct ParsedFont {
  CharTable table{};    // shapes kind only
  int above = 0;        // the height that becomes 42 pixels
  int shape_count = 0;  // n of the file's header
  FontKind kind = FontKind::shapes;
  std::vector<Glyph> glyphs;              // unifont and bigfont, by ascending code
  std::vector<LeadByteRange> lead_bytes;  // bigfont only
  int cell_width = 0;  // an extended bigfont's cell width, which its parts fill; 0 otherwise
  // Where the bytes of a shapes font's shape 255 start, 0 when it has none.
  // The table, as the old program had it, has no slot for that code; the
  // format's reading draws it (find_format_shape).
  std::uint32_t shape_255 = 0;
  // Where each shape of a shapes font ends (its definition's end), for codes
  // 0..255; the format's reading stops there, where the old program read on
  // into whatever followed.
  std::array<std::uint32_t, 256> shape_ends{};
  // A bigfont whose height byte is 0: the height its characters' ink shows
  // (geometry::font_height), measured once by parse_font; 0 otherwise.
  double measured_height = 0;
};

// Where a character's shape bytes lie in its font's image: they start at
// `start` and no read goes to `end` or beyond.
struct ShapeBytes {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The shape bytes of character `code` in a font of `image_size` bytes, or none
// when the font has no shape for it. A shapes font answers from its table
// (codes 1..254), and its shapes run to the image's end, as the old program
// read them; the other kinds' shapes end with their definitions.
std::optional<ShapeBytes> find_shape(const ParsedFont& font, std::size_t image_size, std::uint32_t code);

// find_shape, and shape 255 of a shapes font where the font defines it: the
// shapes the format's reading can draw.
std::optional<ShapeBytes> find_format_shape(const ParsedFont& font, std::size_t image_size, std::uint32_t code);

// True when `byte` opens a double-byte code of this bigfont (never in another kind).
bool is_lead_byte(const ParsedFont& font, std::uint8_t byte);

// A loaded font as one value: its image and what was read from it.
struct Font {
  FontImage image;
  ParsedFont index;
};
struct ParseResult {
  std::optional<ParsedFont> font;
  std::string refusal;  // set when font is empty
};
ParseResult parse_font(std::span<const std::uint8_t> image);

// The largest font file that is loaded; a larger one ends with the READ message.
inline constexpr std::int64_t max_font_file_bytes = std::int64_t{16} << 20;

// The typed name with ".SHX" appended unless it already ends in that suffix,
// with a..z taken as A..Z; a name of fewer than four characters always gets it.
std::string with_shx_suffix(std::string name);

// The fonts a typed font name stands for: one font, or a pair
// "primary,bigfont" as CAD text styles pair them (primary a shapes font or a
// unifont, drawing single-byte codes; the bigfont drawing double-byte codes).
struct FontPair {
  Font primary;
  std::optional<Font> bigfont;
};
struct FontsOutcome {
  int status = 1;       // 0 loaded, 1 refused
  std::string message;  // the one failure line, "\n" included; empty on success
  FontPair fonts;       // on success
};
// A name with a comma is a pair, unless the whole name (with the suffix rule)
// is itself an existing file, which is then the one font. Each part is loaded
// like a single name (suffix, case, search) and a failure names the part as
// typed: "FSIZE: file not found (gbcbig)\n". A pair's first font must not be
// a bigfont and its second must be one.
FontsOutcome load_fonts_named(std::string_view typed_name);

// The files that load_fonts_named reads for a name: one, or two for a pair
// (those of its parts that are found).
std::vector<std::string> font_file_paths(std::string_view typed_name);

// Asks for the font file name, as load_font does, and loads the font or pair;
// none after printing the one failure line on standard output.
std::optional<FontPair> load_fonts();

// Where the project's installed fonts are: beside the running program
// (PREFIX/bin/shxtext finds PREFIX/share/shxtext/fonts, whatever prefix
// `cmake --install` was given), beside the shared object when this code is
// one (PREFIX/lib/libshxtext.so and the Python module installed under
// PREFIX/lib find the same), then the install location the build was
// configured for.
std::vector<std::string> installed_font_folders();

// load_font without the console: every step after the name is read. A name
// without a folder that the current directory lacks (in any case) is looked
// for in the folders of SHXTEXT_FONTS (colon-separated), then among the
// project's installed fonts.
struct LoadOutcome {
  int status = 1;       // 0 loaded, 1 refused
  std::string message;  // the one failure line, "\n" included; empty on success
  FontImage image;      // on success: the whole file
  ParsedFont font;      // on success: the table and above
};
LoadOutcome load_font_named(std::string_view typed_name);
// The steps after the size check, for the file at path found to hold
// size_bytes (1 or more): allocate, open, read whole, close, build the table.
LoadOutcome load_font_file(const std::string& path, std::int64_t size_bytes);

// A font's own description, the definition a shapes font has first, a
// unifont right after its header and a bigfont under code 0: the bytes of its
// name (as in the file, in the font's code page) and the numbers after it.
struct Description {
  std::string name;
  std::optional<int> below;  // absent when the description stops before it
  std::optional<int> mode;
};
Description description_of(const Font& font);

// The units below the baseline that a font's description gives (the second
// byte behind its name's NUL), 0 when the description stops before it. An
// extended bigfont's description holds 0 there.
int description_below(const Font& font);

}  // namespace font
