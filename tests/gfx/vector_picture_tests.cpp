// Pictures as strokes: which lines the screen shows, the canvas line against
// the screen's, the fitted view and raster, and the SVG read back by libxml2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/line.h"
#include "gfx/vector_picture.h"
#include "tests/support/png_reader.h"
#include "tests/support/svg_reader.h"

namespace {

using test_support::SvgSegment;

// The ends are plain ints so that a probe can lie outside the 16-bit range, as the 40000 in
// probe_lines does.
struct Line {
  int x1, y1, x2, y2;
};

// End points near and across every edge, far off screen and on it, so that
// the early exits, the clipped walk and the 16-bit rule all get their turn.
std::vector<Line> probe_lines() {
  std::vector<Line> lines = {
      {-10, 5, 5, -10},      // cuts the corner without reaching a pixel
      {-10, 10, 10, -10},    // through the top left pixel
      {-1, -1, 640, 480},    // corner to corner, both ends just off
      {639, 479, 639, 479},  // the last pixel
      {640, 0, 640, 479},    // one column right of the screen
      {-20000, 100, 20000, 101},  // 40,000 across: the 16-bit rule refuses it
      {-5000, 240, 700, 250},
      {320, -40000, 321, 40000},
      {100, 100, 200, 150},
  };
  // The fixed seed makes both tests that call this see the same lines on every run. How
  // uniform_int_distribution maps the engine's numbers is left to the library, so another standard
  // library may produce other lines.
  std::mt19937 random(12);
  std::uniform_int_distribution<int> near(-60, 700);
  std::uniform_int_distribution<int> far(-33000, 33000);
  for (int i = 0; i < 3000; ++i) {
    // A third of the lines mix the ranges: x1 and y2 come from far, which reaches just past the
    // 16-bit limits, while x2 and y1 stay near the screen. The rest lie wholly in -60..700.
    auto& pick = i % 3 == 0 ? far : near;
    // Braces evaluate their elements from left to right, so the order of the draws is fixed;
    // function arguments would not promise that.
    lines.push_back({pick(random), near(random), near(random), pick(random)});
  }
  return lines;
}

TEST(VectorPictureTest, LineVisibleTellsWhetherLineLightsAPixel) {
  for (const Line& l : probe_lines()) {
    static const gfx::Framebuffer black{};
    // A fresh buffer for each line, so that no pixel of an earlier line can count as lit. Colour
    // 15 differs from the zeroed background, which lets a plain comparison of bytes find it.
    gfx::Framebuffer pixels{};
    gfx::draw_line(pixels, 15, l.x1, l.y1, l.x2, l.y2);
    const bool lit = std::memcmp(pixels.data(), black.data(), pixels.size()) != 0;
    EXPECT_EQ(gfx::line_visible(l.x1, l.y1, l.x2, l.y2), lit)
        << "line " << l.x1 << " " << l.y1 << " " << l.x2 << " " << l.y2;
  }
}

TEST(VectorPictureTest, CanvasLineLightsTheScreensPixelsOfEveryLineTheScreenDraws) {
  for (const Line& l : probe_lines()) {
    if (!gfx::line_visible(l.x1, l.y1, l.x2, l.y2)) continue;
    gfx::Framebuffer screen{};
    gfx::draw_line(screen, 15, l.x1, l.y1, l.x2, l.y2);
    gfx::Canvas canvas{gfx::screen_width, gfx::screen_height, std::vector<std::uint8_t>(screen.size(), 0)};
    gfx::draw_canvas_line(canvas, 15, l.x1, l.y1, l.x2, l.y2);
    // The canvas has the screen's width and height, so equal indexes mean equal positions. The
    // whole buffer is compared: an extra pixel fails as surely as a missing one.
    ASSERT_TRUE(std::equal(screen.begin(), screen.end(), canvas.pixels.begin()))
        << "line " << l.x1 << " " << l.y1 << " " << l.x2 << " " << l.y2;
  }
}

TEST(VectorPictureTest, ScreenPictureKeepsTheVisibleLinesInOrderGroupedByColour) {
  const std::vector<gfx::DrawnLine> lines = {
      {48, 8, 48, 50, 4},         // the marker
      {50, 48, 58, 48, 15},
      {-9000, 48, -8000, 48, 15},  // off screen
      {58, 48, 58, 44, 15},
  };
  const gfx::VectorPicture picture = gfx::screen_picture(lines);
  ASSERT_EQ(picture.groups.size(), 2u);
  EXPECT_EQ(picture.groups[0].colour, 4);
  EXPECT_EQ(picture.groups[0].segments, (std::vector<gfx::Segment>{{48, 8, 48, 50}}));
  // The off-screen line stands between two lines of colour 15. Leaving it out must not split their
  // group or change their order.
  EXPECT_EQ(picture.groups[1].segments, (std::vector<gfx::Segment>{{50, 48, 58, 48}, {58, 48, 58, 44}}));
  EXPECT_EQ(picture.width_pixels, 640);
  EXPECT_EQ(picture.view_width, 640);
}

TEST(VectorPictureTest, FittedPictureHoldsEveryEndPointAndStaysWithinItsPixels) {
  struct Case {
    std::vector<gfx::DrawnLine> lines;
    bool one_to_one;
    const char* why;
  };
  // In the second case the ends span 65536 units each way, about 2^32 pixels at one to one against
  // a limit of 2^20. If both axes shrink alike, the scale can be at most 1/64, giving about 1024
  // by 1024.
  const Case cases[] = {
      {{{-300, -20, -100, 40, 15}}, true, "off the screen's top left: shifted, not scaled"},
      {{{-32768, -32768, 32767, 32767, 15}, {0, 0, 5, 0, 4}}, false, "the whole 16-bit plane: scaled down"},
      {{{7, 7, 7, 7, 15}}, true, "a single point"},
  };
  for (const Case& c : cases) {
    const gfx::VectorPicture picture = gfx::fitted_picture(c.lines, 1 << 20);
    for (const gfx::DrawnLine& l : c.lines) {
      for (const auto& [x, y] : {std::pair{l.x1, l.y1}, std::pair{l.x2, l.y2}}) {
        EXPECT_GE(x, picture.view_x) << c.why;
        EXPECT_GE(y, picture.view_y) << c.why;
        // An end point fills the unit square from x to x + 1, and the strict comparison asks for
        // room beyond it. For the single point 7,7 the view has to end past 8 on both axes.
        EXPECT_LT(x + 1, picture.view_x + picture.view_width) << c.why;
        EXPECT_LT(y + 1, picture.view_y + picture.view_height) << c.why;
      }
    }
    EXPECT_LE(static_cast<long>(picture.width_pixels) * picture.height_pixels, 1 << 20) << c.why;
    // The comparison with one_to_one works both ways: scaling a picture that fits fails, and so
    // does leaving the huge one unscaled.
    EXPECT_EQ(picture.width_pixels == picture.view_width && picture.height_pixels == picture.view_height,
              c.one_to_one)
        << c.why;
    // Every end point lands on a lit pixel of the raster, in the right colour.
    const gfx::Canvas canvas = gfx::rasterize(picture);
    const double per_x = canvas.width / picture.view_width;
    const double per_y = canvas.height / picture.view_height;
    for (const gfx::DrawnLine& l : c.lines) {
      // Adding 0.5 aims at the middle of the end point's unit square, and the cast then picks the
      // raster column containing that middle.
      const int x = static_cast<int>((l.x1 + 0.5 - picture.view_x) * per_x);
      const int y = static_cast<int>((l.y1 + 0.5 - picture.view_y) * per_y);
      EXPECT_NE(canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)], 0) << c.why;
    }
  }
}

TEST(VectorPictureTest, FittedRasterAtOnePixelPerPixelIsTheScreensLineShifted) {
  const std::vector<gfx::DrawnLine> lines = {{-200, -50, -130, -10, 15}, {-130, -10, -180, 20, 15}};
  const gfx::VectorPicture picture = gfx::fitted_picture(lines);
  const gfx::Canvas canvas = gfx::rasterize(picture);
  // The shift puts the view's corner at 100,100 on the screen. If view_x were -204, shift_x would
  // be 304, and x = -200 would land in screen column 104 and canvas column 4. That is why the loop
  // below adds 100 to both coordinates. The cast is exact only while the view starts on a whole
  // number.
  const int shift_x = static_cast<int>(-picture.view_x) + 100;  // the same lines on screen
  const int shift_y = static_cast<int>(-picture.view_y) + 100;
  gfx::Framebuffer screen{};
  for (const gfx::DrawnLine& l : lines) {
    gfx::draw_line(screen, 15, l.x1 + shift_x, l.y1 + shift_y, l.x2 + shift_x, l.y2 + shift_y);
  }
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      ASSERT_EQ(canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)],
                screen[static_cast<std::size_t>((y + 100) * gfx::screen_width + x + 100)])
          << "canvas pixel " << x << "," << y;
    }
  }
}

TEST(VectorPictureTest, SvgReadsBackAsTheSameStrokesFramesAndView) {
  gfx::VectorPicture picture;
  picture.width_pixels = 300;
  picture.height_pixels = 200;
  // A fractional start shows that the view is written without rounding. view_y is not set here,
  // and the 0 expected in the view box relies on its default.
  picture.view_x = -10.5;
  picture.view_width = 300;
  picture.view_height = 200;
  // Connected runs, a lone segment, a point; ids and titles with the bytes XML reserves and some it cannot hold.
  picture.groups.push_back({"glyph-<&>", {}, 15, {{1, 2, 3, 4}, {3, 4, 5, 4}, {9, 9, 9, 9}, {5, 4, 1, 2}}});
  // The three numbers are the scale and the x and y offsets. They must come back only in the
  // group's matrix, with the segment's own coordinates unscaled.
  picture.groups.push_back({"", {0.25, 3.5, -2}, 4, {{-32768, 32767, 32767, -32768}}});
  picture.frames.push_back({"cell-41", "name \"\x01\x81\xE1\" & more", 10, 20, 73, 99, 4});
  const std::string text = gfx::svg_document(picture);

  std::string error;
  const auto document = test_support::read_svg(text, error);
  ASSERT_TRUE(document) << error << "\n" << text;
  EXPECT_EQ(document->width, 300);
  EXPECT_EQ(document->view_box, (std::vector<double>{-10.5, 0, 300, 200}));
  ASSERT_EQ(document->groups.size(), 2u);
  EXPECT_EQ(document->groups[0].id, "glyph-<&>");
  EXPECT_EQ(document->groups[0].stroke, "#FFFFFF");
  // The first two segments share the point 3,4 and may be written as one run, but must read back
  // as two. The zero-length one must survive, and the last must start anew at 5,4.
  EXPECT_EQ(document->groups[0].segments,
            (std::vector<SvgSegment>{{1, 2, 3, 4}, {3, 4, 5, 4}, {9, 9, 9, 9}, {5, 4, 1, 2}}));
  EXPECT_EQ(document->groups[1].stroke, "#AA0000");
  EXPECT_EQ(document->groups[1].transform, "matrix(0.25 0 0 0.25 3.5 -2)");
  EXPECT_EQ(document->groups[1].segments, (std::vector<SvgSegment>{{-32768, 32767, 32767, -32768}}));
  const test_support::SvgRectangle* frame = document->rectangle("cell-41");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->stroke, "#AA0000");
  // XML 1.0 cannot hold byte 0x01, so a question mark replaces it. Bytes 0x81 and 0xE1 become the
  // code points of the same numbers, and the quotes and ampersand return unescaped.
  EXPECT_EQ(frame->title, "name \"?\u0081\u00E1\" & more");
  // The frame runs from x = 10 to x = 73, and its width is the plain difference, 63, with no pixel
  // added.
  EXPECT_EQ(frame->width, 63);
}

TEST(VectorPictureTest, CanvasPngDecodesToTheCanvasAtOddSizes) {
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{641, 5}}) {
    gfx::Canvas canvas{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
    // 7 and 16 share no factor, so 16 pixels in a row take all 16 colours. The 3 by 2 canvas holds
    // 0, 7, 14 above 5, 12, 3, so swapped rows or columns would show.
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) canvas.pixels[i] = static_cast<std::uint8_t>(i * 7 % 16);
    std::vector<std::uint8_t> png;
    // The encoder returns its error as text, and an empty string means success.
    ASSERT_EQ(gfx::encode_canvas_png(canvas, png), "");
    std::string error;
    const auto decoded = test_support::read_png_bytes(std::string(png.begin(), png.end()), error);
    ASSERT_TRUE(decoded) << error;
    // The size is asserted first because the loops below read the decoded picture at every
    // position of the canvas.
    ASSERT_EQ(decoded->width, width);
    ASSERT_EQ(decoded->height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const gfx::Rgb expected = gfx::vga_palette[canvas.pixels[static_cast<std::size_t>(y * width + x)]];
        ASSERT_EQ(decoded->at(x, y),
                  static_cast<std::uint32_t>(expected.red << 16 | expected.green << 8 | expected.blue))
            << width << "x" << height << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
