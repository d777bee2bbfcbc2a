// The run bounds against real fonts (they must never be reached) and the
// whole ranges a font file can take: every cut of a valid font, every shape
// number, every definition length, shape counts up to 65535. Each ends in a
// refusal or a drawing; AddressSanitizer stops any read outside the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "hostile_fonts.h"
#include "hostile_support.h"
#include "tests/support/real_fonts.h"

namespace {

using hostile::Bytes;
using hostile::character;
using hostile::RunResult;

std::string every_code_text() {
  std::string text;
  for (int code = 1; code <= 255; ++code) text.push_back(static_cast<char>(code));
  return text;
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- Real fonts never reach a bound ------------------------------------------------

// The real fonts beside the project and the project's own.
std::vector<std::filesystem::path> real_fonts() {
  std::vector<std::filesystem::path> fonts;
  for (const std::string& folder : {test_support::real_fonts_folder(), std::string(SHXTEXT_SOURCE_DIR "/fonts")}) {
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".shx") fonts.push_back(entry.path());
    }
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

// No bound was hit: the budget lasted, and no subshape met the nesting limit
// (it is ignored only when the limit's number of invocations is active).
bool within_bounds(const RunResult& run) {
  return !run.report.budget_exhausted && run.report.deepest_nesting < render::max_active_invocations;
}

// Each character of each real font, alone at two angles, then 99 copies of
// its costliest character: drawn without a fault and without touching a
// bound, so the bounds change nothing for them.
TEST(RunBounds, RealFontsNeverReachABound) {
  const std::vector<std::filesystem::path> fonts = real_fonts();
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS();
  for (const auto& path : fonts) {
    const Bytes file = read_file(path);
    const std::string name = path.filename().string();
    std::uint32_t costliest_work = 0;
    int costliest_code = 0;
    for (int code = 1; code <= 255; ++code) {
      for (const int angle : {0, 30}) {
        const RunResult run = hostile::load_and_draw(file, std::string(1, static_cast<char>(code)), angle);
        ASSERT_FALSE(run.refusal) << name << ": " << *run.refusal;
        EXPECT_FALSE(run.fault) << name << " code " << code << " angle " << angle;
        EXPECT_TRUE(within_bounds(run)) << name << " code " << code << " angle " << angle << ": nesting "
                                        << run.report.deepest_nesting;
        if (run.report.work_spent > costliest_work) {
          costliest_work = run.report.work_spent;
          costliest_code = code;
        }
      }
    }
    const RunResult longest = hostile::load_and_draw(file, std::string(99, static_cast<char>(costliest_code)), 0);
    EXPECT_TRUE(within_bounds(longest)) << name << ": 99 times code " << costliest_code;
    RecordProperty(name + " costliest character work", static_cast<int>(costliest_work));
    RecordProperty(name + " 99 costliest characters work", static_cast<int>(longest.report.work_spent));
  }
}

// Every character of the real unifont and bigfont, alone at two angles, and
// every character of the real shapes fonts read the format's way: no fault,
// no bound reached.
TEST(RunBounds, RealFontsOfEveryKindAndReadingNeverReachABound) {
  const std::vector<std::filesystem::path> fonts = real_fonts();
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS();
  int new_kinds = 0;
  for (const auto& path : fonts) {
    const Bytes file = read_file(path);
    const std::string name = path.filename().string();
    const font::ParseResult parsed = font::parse_font(file);
    ASSERT_TRUE(parsed.font) << name << ": " << parsed.refusal;
    if (parsed.font->kind == font::FontKind::shapes) {
      for (int code = 1; code <= 255; ++code) {
        const RunResult run =
            hostile::load_and_draw(file, std::string(1, static_cast<char>(code)), 30, render::Reading::format);
        EXPECT_FALSE(run.fault) << name << " code " << code;
        EXPECT_TRUE(within_bounds(run)) << name << " code " << code;
      }
      continue;
    }
    ++new_kinds;
    const font::Font value{file, *parsed.font};
    std::vector<unsigned> blank;  // the codes that draw no line
    for (const font::Glyph& glyph : value.index.glyphs) {
      for (const int angle : {0, 30}) {
        const RunResult run = hostile::draw_font_value(value, {{glyph.code, glyph.code > 0xFF}}, angle);
        EXPECT_FALSE(run.fault) << name << " code " << std::hex << glyph.code;
        EXPECT_TRUE(within_bounds(run)) << name << " code " << std::hex << glyph.code;
        if (run.lines.empty() && angle == 0) blank.push_back(glyph.code);
      }
    }
    // Every character draws strokes but the line feed and the two blanks.
    const unsigned wide_blank = value.index.kind == font::FontKind::unifont ? 0x3000 : 0x8140;
    EXPECT_EQ(blank, (std::vector<unsigned>{0x0A, 0x20, wide_blank})) << name;
  }
  EXPECT_EQ(new_kinds, 2) << "kst32b.shx and kst32b-sjis.shx";
}

// ---- Whole ranges of a font file --------------------------------------------------------

// A drawing or a refusal; checks what holds for every drawing.
void expect_defined_end(const RunResult& run, const std::string& what) {
  if (run.refusal) {
    EXPECT_FALSE(run.refusal->empty()) << what << ": a refusal names its reason";
    return;
  }
  EXPECT_LE(run.report.work_spent, render::work_budget) << what;
  EXPECT_LE(run.report.deepest_nesting, render::max_active_invocations) << what;
}

// The sizes a font is cut to: every size for a small font; for a large one
// every size within its first and last 4 KiB (header, index, the last
// definitions) and about 4,000 evenly spread between, since each cut is
// loaded and drawn whole.
std::vector<std::size_t> cut_sizes(std::size_t whole_size) {
  constexpr std::size_t every_size_up_to = 64 * 1024;
  constexpr std::size_t edge = 4 * 1024;
  constexpr std::size_t spread_cuts = 4000;
  std::vector<std::size_t> sizes;
  const std::size_t stride = whole_size <= every_size_up_to ? 1 : whole_size / spread_cuts;
  for (std::size_t size = 0; size <= whole_size; ++size) {
    const bool near_an_end = size < edge || whole_size - size < edge;
    if (near_an_end || size % stride == 0) sizes.push_back(size);
  }
  return sizes;
}

// Cuts of valid fonts, from 0 bytes to the whole file, drawn with every code.
TEST(FontRanges, EveryCutOfAValidFontIsRefusedOrDrawn) {
  std::vector<std::pair<std::string, Bytes>> fonts = {{"every command", hostile::every_command_font()}};
  for (const auto& path : real_fonts()) {
    if (path.parent_path().filename() == "fonts") fonts.emplace_back(path.filename().string(), read_file(path));
  }
  const std::string text = every_code_text();
  for (const auto& [name, whole] : fonts) {
    for (const std::size_t size : cut_sizes(whole.size())) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      expect_defined_end(hostile::load_and_draw(cut, text, 0), name + " cut to " + std::to_string(size) + " bytes");
    }
    EXPECT_FALSE(hostile::load_and_draw(whole, text, 0).refusal) << name << " whole";
  }
}

// The unifonts and bigfonts: every cut of the small fonts that use every
// command, and a spread of cuts of the real ones, each drawn with every byte
// and every double-byte code the cut's lead bytes can form from them.
TEST(FontRanges, EveryCutOfAUnifontOrBigfontIsRefusedOrDrawn) {
  std::vector<std::pair<std::string, Bytes>> fonts = {{"every command unifont", hostile::every_command_unifont()},
                                                      {"every command bigfont", hostile::every_command_bigfont()}};
  for (const auto& path : real_fonts()) {
    const std::string name = path.filename().string();
    if (name == "kst32b.shx" || name == "kst32b-sjis.shx") fonts.emplace_back(name, read_file(path));
  }
  std::string text = every_code_text();
  for (const int lead : {0x81, 0x88, 0x9F, 0xFD}) {
    for (const int trail : {0x21, 0x40, 0x41, 0x42, 0x9F, 0xA4}) text += {static_cast<char>(lead), static_cast<char>(trail)};
  }
  for (const auto& [name, whole] : fonts) {
    for (const std::size_t size : cut_sizes(whole.size())) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      expect_defined_end(hostile::load_and_draw(cut, text, 0), name + " cut to " + std::to_string(size) + " bytes");
    }
    const RunResult run = hostile::load_and_draw(whole, text, 0);
    EXPECT_FALSE(run.refusal) << name << " whole";
    EXPECT_FALSE(run.lines.empty()) << name << " whole";
  }
}

// Index entry 1 with each number 0..65535: codes 1..254 get the shape, no
// other number writes a slot, and only the code itself draws.
TEST(FontRanges, EveryShapeNumberGivesItsSlotOrNone) {
  Bytes file = hostile::font_of({{0, character({0x01, 0x10, 0x00})}});
  const std::size_t number_field = 30 + 4 * 1;
  for (unsigned number = 0; number <= 0xFFFF; ++number) {
    file[number_field] = static_cast<std::uint8_t>(number & 0xFF);
    file[number_field + 1] = static_cast<std::uint8_t>(number >> 8);
    const font::ParseResult parsed = font::parse_font(file);
    ASSERT_TRUE(parsed.font) << number;
    for (unsigned code = 0; code < 255; ++code) {
      const bool slot = code == number && code >= 1;
      if ((parsed.font->table[code] != 0) != slot) {
        ADD_FAILURE() << "shape number " << number << " and code " << code;
        return;
      }
    }
  }
  for (const unsigned number : {1u, 65u, 254u, 255u, 256u, 321u, 65535u}) {
    file[number_field] = static_cast<std::uint8_t>(number & 0xFF);
    file[number_field + 1] = static_cast<std::uint8_t>(number >> 8);
    const RunResult run = hostile::load_and_draw(file, every_code_text(), 0);
    EXPECT_EQ(run.lines.size(), number <= 254 ? 1u : 0u) << "shape number " << number;
  }
}

// Index entry 1 (code 65) with each length 0..65535 in front of 65535 bytes:
// lengths 0 and 1 hold no specification byte and give no slot, longer ones
// start the shape right after the name's NUL; no length reaches past the file
// unless the file is one byte shorter. Whatever the length, the shape runs to
// its first 0 or to the end of the image.
TEST(FontRanges, EveryDefinitionLengthLoadsOrIsRefused) {
  constexpr std::size_t room = 0xFFFF;
  Bytes file = hostile::font_of({{65, Bytes(room, 0x10)}});
  const std::size_t length_field = 30 + 4 * 1 + 2;
  const std::size_t definition_start = file.size() - room;
  file[definition_start] = 0x00;  // the empty name
  file[definition_start + 1] = 0x01;
  file[file.size() - 1000] = 0x00;  // the shape ends 1000 bytes before the image does
  Bytes shorter(file.begin(), file.end() - 1);
  for (std::size_t length = 0; length <= 0xFFFF; ++length) {
    for (Bytes* image : {&file, &shorter}) {
      (*image)[length_field] = static_cast<std::uint8_t>(length & 0xFF);
      (*image)[length_field + 1] = static_cast<std::uint8_t>(length >> 8);
      const font::ParseResult parsed = font::parse_font(*image);
      const bool fits = length <= image->size() - definition_start;
      ASSERT_EQ(parsed.font.has_value(), fits) << "length " << length << " in " << image->size() << " bytes";
      if (!fits) continue;
      const std::uint32_t expected = length >= 2 ? static_cast<std::uint32_t>(definition_start + 1) : 0;
      ASSERT_EQ(parsed.font->table[65], expected) << "length " << length;
    }
  }
  // Drawn: 65535 - 1000 - 2 vector bytes, whatever the length said.
  for (const std::size_t length : {2u, 3u, 255u, 256u, 4097u, 65535u}) {
    file[length_field] = static_cast<std::uint8_t>(length & 0xFF);
    file[length_field + 1] = static_cast<std::uint8_t>(length >> 8);
    EXPECT_EQ(hostile::load_and_draw(file, "A", 0).lines.size(), room - 1000 - 2) << "length " << length;
  }
}

// n from 1 to 65535 with its whole index, and each one entry short of it.
TEST(FontRanges, ShapeCountsUpTo65535) {
  for (const unsigned count : {1u, 2u, 255u, 256u, 257u, 32767u, 32768u, 65534u, 65535u}) {
    std::vector<hostile::Shape> shapes{hostile::description(21)};
    for (unsigned j = 1; j < count; ++j) shapes.push_back({j, j == 66 ? character({0x01, 0x10, 0x00}) : character({0x00})});
    const Bytes file = hostile::build_font(shapes);
    const RunResult run = hostile::load_and_draw(file, "AB", 0);
    ASSERT_FALSE(run.refusal) << "n = " << count << ": " << *run.refusal;
    EXPECT_EQ(run.lines.size(), count > 66 ? 1u : 0u) << "n = " << count;

    Bytes index_cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(30 + 4 * count - 1));
    EXPECT_EQ(hostile::load_and_draw(index_cut, "AB", 0).refusal.value_or("(loaded)"),
              "index runs past the end of the file")
        << "n = " << count;
  }
}

}  // namespace
