// The geometry of the real fonts beside the project (or in SHXTEXT_TEST_FONTS):
// every glyph ends finitely, and where the old interpreter cannot truncate
// (above 21, so one unit is exactly two pixels, and only vectors, pen codes,
// displacements and skips) its pixels end where the geometry does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "render/shape_commands.h"
#include "tests/render/render_test_support.h"
#include "tests/support/real_fonts.h"

namespace {

std::string fonts_dir() { return test_support::real_fonts_folder(); }

// Directory iteration comes in no fixed order, so the paths are sorted to make each run visit the
// fonts, and report failures, in the same sequence. The extension match is case-sensitive: "a.shx"
// is taken, "A.SHX" is passed over.
std::vector<std::filesystem::path> real_font_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(fonts_dir())) {
    if (entry.path().extension() == ".shx") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<font::Font> load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this line from being read as a function
  // declaration.
  font::FontImage bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const font::ParseResult parsed = font::parse_font(bytes);
  if (!parsed.font) return std::nullopt;
  // The bytes are moved only after parse_font has read them. Image and index travel together in
  // one Font, because the shape lookups need the index along with the image's size.
  return font::Font{std::move(bytes), *parsed.font};
}

// The codes a font has shapes for, 255 included.
std::vector<std::uint32_t> codes_of(const font::Font& font) {
  // A font of kind shapes is probed code by code through the lookup, starting at 1, so 0 is never
  // reported. Other kinds already list their glyphs, and those codes are taken as they come.
  std::vector<std::uint32_t> codes;
  if (font.index.kind == font::FontKind::shapes) {
    for (std::uint32_t code = 1; code <= 255; ++code) {
      if (font::find_format_shape(font.index, font.image.size(), code)) codes.push_back(code);
    }
  } else {
    for (const font::Glyph& glyph : font.index.glyphs) codes.push_back(glyph.code);
  }
  return codes;
}

bool finite(const geometry::Glyph& glyph) {
  for (const geometry::Stroke& stroke : glyph.strokes) {
    for (const geometry::Vertex& v : stroke.vertices) {
      // The bulge test is written as a negated comparison so that NaN fails too: NaN <= 1 is
      // false, which the negation turns into a rejection. A plain "> 1" would let NaN through.
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !(std::fabs(v.bulge) <= 1)) return false;
    }
  }
  return std::isfinite(glyph.advance.x) && std::isfinite(glyph.advance.y);
}

TEST(RealFontGeometry, EveryGlyphOfEveryFontCompletes) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS();
  const std::vector<std::filesystem::path> files = real_font_files();
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    const std::optional<font::Font> font = load(path);
    ASSERT_TRUE(font) << path;
    const std::vector<std::uint32_t> codes = codes_of(*font);
    EXPECT_FALSE(codes.empty()) << path;
    std::size_t with_ink = 0;
    for (const std::uint32_t code : codes) {
      const geometry::Glyph glyph = geometry::glyph(*font, code);
      EXPECT_EQ(glyph.end, geometry::GlyphEnd::complete) << path.filename() << " code " << code;
      EXPECT_TRUE(finite(glyph)) << path.filename() << " code " << code;
      if (!glyph.strokes.empty()) ++with_ink;
    }
    // Every font draws most of its characters (blanks and line feeds draw nothing).
    EXPECT_GT(with_ink * 10, codes.size() * 8) << path.filename();
  }
}

// True when the shape uses nothing but vectors, pen codes, displacements and skips.
bool plain_moves_only(const font::Font& font, std::uint32_t code) {
  const auto shape = font::find_shape(font.index, font.image.size(), code);
  if (!shape) return false;
  render::WorkBudget budget(render::work_budget);
  render::ShapeCommandReader reader(font.image, shape->start, shape->end, render::SubshapeNaming::one_byte, budget);
  for (;;) {
    const render::ShapeCommand& command = reader.next();
    switch (command.kind) {
      // Reaching the end means that each command before it was one of the four below; the first
      // command of another kind makes the answer false at once.
      case render::CommandKind::end: return true;
      case render::CommandKind::vector:
      case render::CommandKind::pen_down:
      case render::CommandKind::pen_up:
      case render::CommandKind::displacement: break;
      default: return false;
    }
  }
}

TEST(RealFontGeometry, EndPointsAgreeWithTheOldPixelsWhereNothingIsTruncated) {
  SHXTEXT_SKIP_WITHOUT_REAL_FONTS();
  std::size_t compared = 0;
  for (const auto& path : real_font_files()) {
    const std::optional<font::Font> font = load(path);
    ASSERT_TRUE(font) << path;
    if (font->index.kind != font::FontKind::shapes || font->index.above != 21) continue;
    const render::Fonts fonts{&*font, nullptr};
    // Code 255 is left out here, although codes_of includes it.
    for (std::uint32_t code = 1; code <= 254; ++code) {
      if (!plain_moves_only(*font, code)) continue;
      const std::vector<render::TextCode> text{{code, false}};
      render::PenPosition old_end;
      // The end point is read inside the run, straight after the drawing, and carried out through
      // the reference capture.
      render_test::fresh_run([&] {
        render::draw_codes(fonts, 50, 50, 0, text);
        old_end = render::current_point();
      });
      const geometry::Glyph glyph = geometry::glyph(*font, code);
      // The old pen starts at (50, 50), moves two pixels per unit and counts y downwards. An
      // advance of (21, -3) must therefore end at x = 50 + 42 = 92 and y = 50 + 6 = 56.
      EXPECT_EQ(old_end.x, 50 + 2 * glyph.advance.x) << path.filename() << " code " << code;
      EXPECT_EQ(old_end.y, 50 - 2 * glyph.advance.y) << path.filename() << " code " << code;
      ++compared;
    }
  }
  // Without this floor the test would pass when no font or glyph qualified for the comparison.
  EXPECT_GT(compared, 200u);
}

}  // namespace
