// Each writer on one hand-made drawing that has what the geometry gives:
// straight pieces, arcs both ways (a half turn among them), a dot and a
// closed stroke. SVG and DXF are read back and compared with it; PNG and PDF
// are decoded or inspected.
#include <gtest/gtest.h>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "drawing/drawing.h"
#include "tests/support/dxf_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/svg_path.h"
#include "tests/support/svg_reader.h"
#include "tests/support/temporary_directory.h"

namespace {

using geometry::Stroke;
using geometry::Vertex;

// tan(pi / 8): a quarter turn.
const double quarter = std::tan(std::atan(1.0) / 2);

// The order and the coordinates are both relied on: the SVG test looks at strokes 1 and 4 by
// index, and the PNG test samples pixels on the first, the second and the dot. The third number of
// a vertex is the bulge of the piece that arrives there, positive for counterclockwise.
std::vector<Stroke> sample_strokes() {
  return {
      Stroke{{{0, 0, 0}, {10, 0, 0}, {10, 20.5, 0}}},                  // two straight pieces
      Stroke{{{20, 0, 0}, {30, 0, 1}}},                                 // a half turn, counterclockwise
      Stroke{{{40, 10, 0}, {50, 0, -quarter}, {60, -10, quarter}}},     // a quarter clockwise, one counterclockwise
      Stroke{{{5, 5, 0}, {5, 5, 0}}},                                   // a dot
      Stroke{{{0, 30, 0}, {4, 30, 0}, {4, 34, 0}, {0, 34, 0}, {0, 30, 0}}},  // closed
      Stroke{{{0.1, 1e-7, 0}, {1.0 / 3, -2.25, 0}}},                    // numbers without a short decimal
  };
}

drawing::Page sample_page(std::optional<drawing::Colour> background = std::nullopt) {
  drawing::Page page;
  // 70 units wide and 55 high, with room outside the strokes. The origin lies inside the frame and
  // not at a corner, so a writer that forgot to shift by the frame's minimum would show.
  page.frame = {-5, -15, 65, 40, false};
  page.background = background;
  drawing::Layer layer;
  layer.id = "text";
  // Three different channels, so that a swapped order of red, green and blue cannot pass.
  layer.colour = {0x12, 0x34, 0xAB};
  layer.stroke_width = 2.5;
  layer.strokes = sample_strokes();
  page.layers.push_back(layer);
  return page;
}

// The vertices equal within rounding: the writers print the shortest
// decimal that reads back exactly, but an arc read back from SVG goes
// through its radius and an arcsine.
void expect_same_stroke(const std::vector<Vertex>& expected, const std::vector<test_support::PathVertex>& actual,
                        const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].x, expected[i].x) << what << " vertex " << i;
    EXPECT_EQ(actual[i].y, expected[i].y) << what << " vertex " << i;
    EXPECT_NEAR(actual[i].bulge, expected[i].bulge, 1e-9) << what << " vertex " << i;
  }
}

TEST(SvgDrawing, EachStrokeIsOnePathThatReadsBackAsTheStrokeWithYTurnedDown) {
  const drawing::Page page = sample_page();
  std::string error;
  const auto svg = test_support::read_svg(drawing::svg_document(page), error);
  ASSERT_TRUE(svg) << error;
  EXPECT_EQ(svg->view_box, (std::vector<double>{-5, -40, 70, 55})) << "the frame, its top at -max_y";
  EXPECT_EQ(svg->width, 70);
  EXPECT_EQ(svg->height, 55);
  EXPECT_TRUE(svg->rectangles.empty()) << "no background unless one is asked for";
  const test_support::SvgGroup* text = svg->group("text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->stroke, "#1234ab");
  EXPECT_EQ(text->stroke_width, "2.5");
  const std::vector<Stroke> strokes = sample_strokes();
  ASSERT_EQ(text->paths.size(), strokes.size());
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const std::string& d = text->paths[i];
    // The whole string has to match, so relative commands and separators other than a space are
    // ruled out. The letter e is allowed for exponents: the last stroke has 1e-7.
    EXPECT_TRUE(std::regex_match(d, std::regex("[MLAZ0-9 .e+-]*"))) << d;
    const auto read = test_support::read_path(d, error);
    ASSERT_TRUE(read) << d << ": " << error;
    ASSERT_EQ(read->size(), 1u) << d;
    // Compared with the strokes as they were made, y upward, so read_path is relied on to turn y
    // back.
    expect_same_stroke(strokes[i].vertices, read->front(), "stroke " + std::to_string(i) + " " + d);
  }
  EXPECT_NE(text->paths[4].find('Z'), std::string::npos) << "a closed stroke closes: " << text->paths[4];
  EXPECT_EQ(text->paths[1], "M20 0A5 5 0 0 0 30 0") << "counterclockwise is sweep flag 0 with y downward";
}

TEST(SvgDrawing, BackgroundRoundEndsAndEscapedNames) {
  drawing::Page page = sample_page(drawing::Colour{255, 255, 255});
  page.layers[0].id = "a<b>&\"c\"";
  // Three cases in one title: a valid three-byte character, a control character and a byte that is
  // not UTF-8. The first is kept, the second becomes a question mark, and 0xFF becomes the two
  // bytes C3 BF. Left as they are, the last two would make the document unreadable as XML.
  page.layers[0].title = "\xE6\x97\xA5 (U+65E5) \x01 \xFF";
  const std::string text = drawing::svg_document(page);
  EXPECT_NE(text.find("stroke-linecap=\"round\" stroke-linejoin=\"round\""), std::string::npos);
  std::string error;
  const auto svg = test_support::read_svg(text, error);
  ASSERT_TRUE(svg) << error << "\n" << text;
  ASSERT_EQ(svg->rectangles.size(), 1u);
  const test_support::SvgRectangle& background = svg->rectangles[0];
  EXPECT_EQ(background.fill, "#ffffff");
  EXPECT_EQ((std::vector<double>{background.x, background.y, background.width, background.height}),
            svg->view_box);
  ASSERT_EQ(svg->groups.size(), 1u);
  EXPECT_EQ(svg->groups[0].id, "a<b>&\"c\"");
  EXPECT_EQ(svg->groups[0].title, "\xE6\x97\xA5 (U+65E5) ? \xC3\xBF") << "UTF-8 kept, a stray byte as Latin-1";
}

// A font of strokes whose 'A' is a caret 10 units high, 6 wide, advancing 8.
std::shared_ptr<drawing::StrokeFont> caret_font() {
  auto font = std::make_shared<drawing::StrokeFont>();
  font->glyphs['A'] = {Stroke{{{0, 0, 0}, {3, 10, 0}, {6, 0, 0}}}};
  font->advances['A'] = 8;
  font->units = 10;
  font->pen = 0.1;
  return font;
}

drawing::Page label_page() {
  drawing::Page page;
  page.frame = {0, -10, 60, 30, false};
  page.background = drawing::Colour{255, 255, 255};
  drawing::Layer layer;
  layer.id = "label";
  layer.stroke_width = 2;
  layer.font = caret_font();
  layer.labels.push_back({"AA", 10, 5, 20});  // twice the font's size: advances of 16
  page.layers.push_back(layer);
  return page;
}

TEST(Labels, AreTheirFontsStrokesPlacedAndScaledInSvgAndDxf) {
  // The scale is 20 / 10 = 2. The first caret starts at (10, 5), so its apex is at (10 + 3 * 2, 5
  // + 10 * 2) = (16, 25); the second starts one advance of 8 * 2 = 16 further, at x = 26.
  const std::vector<std::vector<Vertex>> expected = {{{10, 5, 0}, {16, 25, 0}, {22, 5, 0}},
                                                     {{26, 5, 0}, {32, 25, 0}, {38, 5, 0}}};
  std::string error;
  const auto svg = test_support::read_svg(drawing::svg_document(label_page()), error);
  ASSERT_TRUE(svg) << error;
  const test_support::SvgGroup* group = svg->group("label");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->paths.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto read = test_support::read_path(group->paths[i], error);
    ASSERT_TRUE(read) << error;
    expect_same_stroke(expected[i], read->front(), group->paths[i]);
  }
  const auto dxf = test_support::read_dxf(drawing::dxf_document(label_page()), error);
  ASSERT_TRUE(dxf) << error;
  ASSERT_EQ(dxf->polylines.size(), expected.size());
  EXPECT_EQ(dxf->polylines[1].vertices[1].x, 32);
  EXPECT_EQ(dxf->polylines[1].vertices[1].y, 25);
}

TEST(Numbers, ShortestDecimalsThatReadBackExactly) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"}, {-0.0, "0"}, {42, "42"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {1e-7, "1e-07"},
               {1.0 / 3, "0.3333333333333333"}, {123456.75, "123456.75"}};
  for (const auto& c : cases) EXPECT_EQ(drawing::number(c.value), c.text) << c.value;
  // In this range the shortest form of a whole number has no exponent, since to_chars takes plain
  // digits when both forms are equally long, as with 20000 and 2e+04. At 100000 the exponent form
  // would win.
  for (int whole = -20000; whole <= 20000; ++whole) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(whole)).ptr;
    ASSERT_EQ(drawing::number(whole), whole == 0 ? "0" : std::string(text, end)) << whole;
  }
  // Values that need many digits or sit near the limits: 0.1 + 0.2 is not the double 0.3, and
  // 5e-324 is the smallest positive one. Here the exact value read back is what counts, not the
  // text.
  for (const double value : {0.1 + 0.2, std::sqrt(2.0), -1e300, 5e-324}) {
    EXPECT_EQ(std::strtod(drawing::number(value).c_str(), nullptr), value) << drawing::number(value);
  }
}

TEST(DxfDrawing, IsAnAutoCad2000FileOfOneLwpolylinePerStrokeWithItsBulges) {
  const drawing::Page page = sample_page();
  std::string error;
  const auto dxf = test_support::read_dxf(drawing::dxf_document(page), error);
  ASSERT_TRUE(dxf) << error;
  EXPECT_EQ(dxf->version, "AC1015");
  EXPECT_EQ(dxf->sections, (std::vector<std::string>{"HEADER", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
  const std::vector<Stroke> strokes = sample_strokes();
  EXPECT_EQ(dxf->entity_kinds, std::vector<std::string>(strokes.size(), "LWPOLYLINE"));
  ASSERT_EQ(dxf->polylines.size(), strokes.size());
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const auto& polyline = dxf->polylines[i];
    const auto& expected = strokes[i].vertices;
    EXPECT_EQ(polyline.layer, "0");
    EXPECT_EQ(polyline.true_colour, 0x1234AB);
    EXPECT_EQ(polyline.declared_count, static_cast<long>(expected.size()));
    ASSERT_EQ(polyline.vertices.size(), expected.size()) << i;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(polyline.vertices[k].x, expected[k].x) << i << "/" << k;
      EXPECT_EQ(polyline.vertices[k].y, expected[k].y) << i << "/" << k << ": y stays upward";
      // DXF keeps a piece's bulge where the piece starts.
      const double bulge = k + 1 < expected.size() ? expected[k + 1].bulge : 0;
      // The strokes hold a bulge at the end of its piece, so the expected list is shifted by one:
      // the third stroke's 0, -quarter, quarter becomes -quarter, quarter, 0.
      EXPECT_EQ(polyline.vertices[k].bulge, bulge) << i << "/" << k;
    }
  }
  // The nine tables, and the strokes owned by the model space's block record.
  std::vector<std::string> tables;
  std::string model_space;
  for (std::size_t i = 0; i + 2 < dxf->groups.size(); ++i) {
    const auto& g = dxf->groups;
    if (g[i].code == 0 && g[i].value == "TABLE" && g[i + 1].code == 2) tables.push_back(g[i + 1].value);
    if (g[i].code == 0 && g[i].value == "BLOCK_RECORD" && g[i + 1].code == 5) {
      // The search ends at the next group with code 0, where another record begins, so a name is
      // never paired with the handle of the record before it.
      for (std::size_t k = i + 2; k < g.size() && g[k].code != 0; ++k) {
        if (g[k].code == 2 && g[k].value == "*Model_Space") model_space = g[i + 1].value;
      }
    }
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE",
                                              "BLOCK_RECORD"}));
  ASSERT_FALSE(model_space.empty());
  std::size_t owned = 0;
  bool in_entities = false;
  for (std::size_t i = 0; i + 1 < dxf->groups.size(); ++i) {
    const auto& g = dxf->groups[i];
    // A code 2 group with one of the two names switches the flag; any other code 2 value leaves it
    // as it was. This relies on OBJECTS following ENTITIES, as checked above.
    if (g.code == 2) in_entities = g.value == "ENTITIES" ? true : (g.value == "OBJECTS" ? false : in_entities);
    // Group 330 names the owner of an object by its handle. Outside the entities the same handle
    // may be named too, and the flag keeps those out of the count.
    if (in_entities && g.code == 330 && g.value == model_space) ++owned;
  }
  EXPECT_EQ(owned, strokes.size());

  // Every handle is distinct, and the seed lies past them all.
  std::set<long> handles;
  long seed = 0;
  for (std::size_t i = 0; i < dxf->groups.size(); ++i) {
    const auto& g = dxf->groups[i];
    // The seed also has code 5 but is the next free handle and not one in use, so it must be
    // recognised by the variable name before it and kept out of the set. Dimension styles carry
    // their handle under 105.
    if (g.code == 5 && i > 0 && dxf->groups[i - 1].value == "$HANDSEED") {
      seed = std::strtol(g.value.c_str(), nullptr, 16);
    } else if (g.code == 5 || g.code == 105) {
      EXPECT_TRUE(handles.insert(std::strtol(g.value.c_str(), nullptr, 16)).second) << "handle " << g.value;
    }
  }
  ASSERT_FALSE(handles.empty());
  // The set is sorted, so its last element is the largest handle; the assertion above keeps it
  // from being read when there is none.
  EXPECT_GT(seed, *handles.rbegin());
}

#if SHXTEXT_CAIRO

std::optional<test_support::RgbaImage> png_of(const drawing::Page& page) {
  std::vector<std::uint8_t> bytes;
  // An empty reason means success. The function returns a value and cannot use ASSERT, so it
  // records the failure and hands back an empty optional for the caller to assert on.
  const std::string reason = drawing::png_image(page, bytes);
  if (!reason.empty()) ADD_FAILURE() << reason;
  std::string error;
  auto image = test_support::read_png_rgba(std::string(bytes.begin(), bytes.end()), error);
  if (!image) ADD_FAILURE() << error;
  return image;
}

// The pixel of the drawing point (x, y): the page's frame is -5..65 by -15..40.
std::uint32_t pixel_at(const test_support::RgbaImage& image, double x, double y) {
  // The drawing's y points up and the picture's rows run down, so rows count from the frame's top:
  // (10.2, 10.2) is column 15 and row 29, the pixel covering 10 to 11 both ways.
  return image.at(static_cast<int>(std::floor(x + 5)), static_cast<int>(std::floor(40 - y)));
}

TEST(PngDrawing, OnePixelAUnitAntiAliasedRoundAndTransparentWithoutBackground) {
  const auto image = png_of(sample_page());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 70);
  EXPECT_EQ(image->height, 55);
  EXPECT_TRUE(image->has_alpha);
  EXPECT_EQ(image->at(0, 0) & 0xFF, 0u) << "transparent where nothing is drawn";
  // The stroke is 2.5 wide and covers x from 8.75 to 11.25, so this pixel lies wholly inside and
  // has the exact colour with full alpha.
  EXPECT_EQ(pixel_at(*image, 10.2, 10.2), 0x1234ABFFu) << "on the vertical stroke";
  EXPECT_EQ(pixel_at(*image, 25.2, -5.2), 0x1234ABFFu) << "on the bottom of the half turn";
  EXPECT_EQ(pixel_at(*image, 25.2, 5.2) & 0xFF, 0u) << "counterclockwise from the left goes under, not over";
  // The dot's radius is 1.25, and the far corner of this pixel is 1.41 from its centre, so the
  // pixel is partly covered and its alpha is only bounded from below.
  EXPECT_GT(pixel_at(*image, 5, 5) & 0xFF, 0x80u) << "the dot is drawn, round";
  std::set<std::uint32_t> alphas;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) alphas.insert(image->at(x, y) & 0xFF);
  }
  EXPECT_GT(alphas.size(), 20u) << "anti-aliased edges have many levels of cover";
}

TEST(PngDrawing, BackgroundFillsThePictureAndIsOpaque) {
  const auto image = png_of(sample_page(drawing::Colour{255, 255, 255}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixel_at(*image, 10.2, 10.2), 0x1234ABFFu);
  std::set<std::uint32_t> greys;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) greys.insert(image->at(x, y) >> 24);
  }
  EXPECT_GT(greys.size(), 20u) << "edges blend into the background";
}

// The PDF's streams, inflated where they are compressed.
std::vector<std::string> pdf_streams(const std::string& pdf) {
  std::vector<std::string> streams;
  std::size_t at = 0;
  while ((at = pdf.find("stream", at)) != std::string::npos) {
    if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) {
      at += 6;
      continue;
    }
    std::size_t start = at + 6;
    if (pdf[start] == '\r') ++start;
    if (pdf[start] == '\n') ++start;
    const std::size_t end = pdf.find("endstream", start);
    if (end == std::string::npos) break;
    std::string raw = pdf.substr(start, end - start);
    // A guess at the inflated size. If the data needs more room, uncompress fails and the bytes
    // are kept compressed, where a search for drawing operators has nothing readable to find.
    std::string inflated(raw.size() * 20 + 4096, '\0');
    uLongf size = static_cast<uLongf>(inflated.size());
    // uncompress stops at the end of the compressed data, so a line end left before endstream does
    // no harm.
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                   static_cast<uLong>(raw.size())) == Z_OK) {
      inflated.resize(size);
      streams.push_back(inflated);
    } else {
      streams.push_back(raw);
    }
    at = end + 9;
  }
  return streams;
}

TEST(PdfDrawing, OnePageEachAtOnePointAUnitWithRoundStrokes) {
  drawing::Page second = sample_page();
  // A frame of another size on the middle page shows that the size is taken for each page and not
  // from the first.
  second.frame = {0, 0, 200, 100, false};
  const drawing::Page pages[] = {sample_page(), second, sample_page()};
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(drawing::pdf_document(pages, bytes), "");
  const std::string pdf(bytes.begin(), bytes.end());
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
  std::vector<std::string> boxes;
  const std::regex media_box(R"(/MediaBox \[ *([-0-9.]+(?: [-0-9.]+){3}))");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), media_box); it != std::sregex_iterator(); ++it) {
    boxes.push_back((*it)[1]);
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"0 0 70 55", "0 0 200 100", "0 0 70 55"}));
  bool round_strokes = false, blue = false;
  for (const std::string& stream : pdf_streams(pdf)) {
    // Both must be in one stream. In PDF J sets the line cap and j the join; below, w sets the
    // width and RG the stroke colour.
    if (stream.find("1 J") != std::string::npos && stream.find("1 j") != std::string::npos) round_strokes = true;
    if (stream.find("2.5 w") != std::string::npos && stream.find(" RG") != std::string::npos) blue = true;
  }
  EXPECT_TRUE(round_strokes) << "round caps (1 J) and joins (1 j)";
  EXPECT_TRUE(blue) << "the layer's width and colour";
}

TEST(Labels, AreTextOfAFontDrawnOnceInPdfAndTheSameCaretsInPng) {
  // Each call makes its own StrokeFont, so the two pages do not share one object.
  const drawing::Page pages[] = {label_page(), label_page()};
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(drawing::pdf_document(pages, bytes), "");
  const std::string pdf(bytes.begin(), bytes.end());
  EXPECT_NE(pdf.find("/Type3"), std::string::npos) << "the labels' font is a Type 3 font of the strokes";
  const auto image = png_of(label_page());
  ASSERT_TRUE(image);
  // The carets' apexes at (16, 25) and (32, 25), their feet at y 5; the frame's top is 30.
  for (const auto& [x, y] : {std::pair{16.0, 24.5}, std::pair{32.0, 24.5}, std::pair{10.6, 6.0}, std::pair{37.4, 6.0}}) {
    EXPECT_LT(image->at(static_cast<int>(x), static_cast<int>(30 - y)) >> 24, 0x80u) << x << "," << y;
  }
  // At y 20 the first caret's legs are at 14.5 and 17.5 and the second's start at 30.5, so x 24 is
  // clear of both.
  EXPECT_EQ(image->at(24, 30 - 20), 0xFFFFFFFFu) << "between the carets";
}

#else

// The functions exist in a build without Cairo as well, and give a non-empty reason where success
// gives an empty one.
TEST(PngAndPdfDrawing, SayTheyAreNotAvailableWithoutCairo) {
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(drawing::raster_and_pdf_available());
  EXPECT_NE(drawing::png_image(sample_page(), bytes), "");
  const drawing::Page pages[] = {sample_page()};
  EXPECT_NE(drawing::pdf_document(pages, bytes), "");
}

#endif

}  // namespace
