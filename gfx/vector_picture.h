// Pictures as strokes, for output beside the screen: the drawing as SVG, a
// canvas of any size fitted to it, and writing either to a file or to
// standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace gfx {

// One straight stroke between two pixel positions, both ends included.
struct Segment {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool operator==(const Segment&) const = default;
};

// Puts a group's own coordinates into the picture's: p' = scale * p + (dx, dy).
struct Placement {
  double scale = 1.0;
  double dx = 0.0;
  double dy = 0.0;
};

// Strokes of one colour, kept in the coordinates they were drawn in.
struct StrokeGroup {
  std::string id;  // empty, or a name for the group's element in an SVG
  Placement placement;
  std::uint8_t colour = 15;
  std::vector<Segment> segments;
};

// A rectangle outline on the pixel rows and columns left..right, top..bottom.
struct Frame {
  std::string id;
  std::string title;  // shown by SVG viewers; empty for none
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  std::uint8_t colour = 8;
};

// Pixel positions count as in the screen: the position (x, y) is the pixel
// whose top left corner is (x, y), so strokes run through pixel centres.
struct VectorPicture {
  int width_pixels = screen_width;  // size of a raster of the picture
  int height_pixels = screen_height;
  double view_x = 0.0;  // the part of the picture's coordinates that is shown
  double view_y = 0.0;
  double view_width = screen_width;
  double view_height = screen_height;
  std::uint8_t background = 0;
  // Strokes stay one pixel of the viewer wide however far it zooms out (for
  // drawings far larger than a screen); otherwise one pixel of the picture.
  bool hairlines = false;
  std::vector<Frame> frames;
  std::vector<StrokeGroup> groups;  // drawn in order, over the frames
};

// What the screen shows of `lines`: those of which `line` lights a pixel, on
// the 640x480 screen, in the colours they were drawn in.
VectorPicture screen_picture(const std::vector<DrawnLine>& lines);

// The whole of `lines`, nothing clipped, in a view fitted to every end point.
// Its raster is the view at one pixel per pixel, or scaled down so that it
// holds at most `most_pixels` pixels.
inline constexpr std::int64_t fitted_picture_most_pixels = std::int64_t{4} << 20;
VectorPicture fitted_picture(const std::vector<DrawnLine>& lines,
                             std::int64_t most_pixels = fitted_picture_most_pixels);

// Colour indices 0..15 of the VGA palette, row by row from the top left.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The pixels of `line` (the same rule, the same pixels where both show the
// line), without its 16-bit difference rule; pixels outside the canvas are
// left out.
void draw_canvas_line(Canvas& canvas, std::uint8_t colour, int x1, int y1, int x2, int y2);

// The picture drawn into a canvas of width_pixels x height_pixels.
Canvas rasterize(const VectorPicture& picture);

// The picture as an SVG document: polylines for runs of connected segments,
// single lines for the rest, on a background rectangle.
std::string svg_document(const VectorPicture& picture);

// A canvas as a 4-bit paletted PNG in the VGA colours. Returns "" and fills
// `png`, or returns the reason it failed.
std::string encode_canvas_png(const Canvas& canvas, std::vector<std::uint8_t>& png);

// The screen's framebuffer as the PNG the image screen saves.
std::string encode_screen_png(std::vector<std::uint8_t>& png);

// Writes `bytes` to standard output when `path` is "-", else to the file
// (atomically, as the picture is saved). Returns "" or the reason it failed.
std::string write_output_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace gfx
