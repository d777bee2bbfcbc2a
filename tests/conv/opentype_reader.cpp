// The OpenType and TrueType reader of the tests: FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H

#include "tests/conv/font_readers.h"

namespace conv_test {

// Walks the face's character map and records metrics and bounds for each mapped character. `error`
// must come in empty, because the result is returned only if it still is at the end.
std::optional<OpenTypeFont> read_opentype(const std::string& path, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return error = "FreeType does not start", std::nullopt;
  FT_Face face = nullptr;
  std::optional<OpenTypeFont> result;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    error = "FreeType cannot open " + path;
  } else {
    OpenTypeFont font;
    font.glyph_count = static_cast<int>(face->num_glyphs);
    font.units_per_em = face->units_per_EM;
    font.ascender = face->ascender;
    font.descender = face->descender;
    font.family = face->family_name ? face->family_name : "";
    FT_UInt index = 0;
    // An index of 0 marks the end of the map, so the loop tests the index and not the character
    // code.
    for (FT_ULong character = FT_Get_First_Char(face, &index); index != 0;
         character = FT_Get_Next_Char(face, character, &index)) {
      // FT_LOAD_NO_SCALE leaves advances and outlines in font units, so no size has to be set
      // first.
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) {
        error = "FreeType cannot load glyph " + std::to_string(index);
        break;
      }
      OpenTypeGlyph glyph;
      glyph.glyph_index = index;
      glyph.advance = static_cast<double>(face->glyph->metrics.horiAdvance);
      glyph.contours = face->glyph->outline.n_contours;
      FT_BBox box;
      // A glyph without contours, such as a space, keeps a box of zeros.
      if (glyph.contours > 0 && FT_Outline_Get_BBox(&face->glyph->outline, &box) == 0) {
        glyph.min_x = static_cast<double>(box.xMin);
        glyph.min_y = static_cast<double>(box.yMin);
        glyph.max_x = static_cast<double>(box.xMax);
        glyph.max_y = static_cast<double>(box.yMax);
      }
      font.by_character[static_cast<char32_t>(character)] = glyph;
    }
    if (error.empty()) result = font;
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return result;
}

}  // namespace conv_test
