// Pictures as strokes: what the screen shows, the whole drawing fitted, and
// their rasters. The SVG text is in svg_writer.cpp, the PNG in png_encoder.cpp.
#include "gfx/vector_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace gfx {
namespace {

// Runs of lines of one colour become one group each, so the drawing order
// (text over marker) is kept.
std::vector<StrokeGroup> groups_by_colour_run(const std::vector<DrawnLine>& lines) {
  std::vector<StrokeGroup> groups;
  for (const DrawnLine& line : lines) {
    if (groups.empty() || groups.back().colour != line.colour) {
      groups.push_back({});
      groups.back().colour = line.colour;
    }
    groups.back().segments.push_back({line.x1, line.y1, line.x2, line.y2});
  }
  return groups;
}

// Around the drawing, so strokes on its edge are seen whole.
constexpr int fitted_margin_pixels = 2;

struct Bounds {
  std::int64_t left = std::numeric_limits<std::int64_t>::max();
  std::int64_t top = std::numeric_limits<std::int64_t>::max();
  std::int64_t right = std::numeric_limits<std::int64_t>::min();
  std::int64_t bottom = std::numeric_limits<std::int64_t>::min();

  void take(std::int64_t x, std::int64_t y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

// The canvas pixel of a picture coordinate, whose pixel centre is half a pixel on.
int canvas_coordinate(double picture_coordinate, double view_origin, double pixels_per_unit) {
  const double mapped = std::floor((picture_coordinate + 0.5 - view_origin) * pixels_per_unit);
  return static_cast<int>(std::clamp(mapped, -1.0e9, 1.0e9));
}

struct RasterMapping {
  const VectorPicture& picture;
  double pixels_per_unit_x;
  double pixels_per_unit_y;

  int x(double picture_x) const { return canvas_coordinate(picture_x, picture.view_x, pixels_per_unit_x); }
  int y(double picture_y) const { return canvas_coordinate(picture_y, picture.view_y, pixels_per_unit_y); }
};

void set_pixel(Canvas& canvas, std::uint8_t colour, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)] = colour;
}

}  // namespace

VectorPicture screen_picture(const std::vector<DrawnLine>& lines) {
  std::vector<DrawnLine> visible;
  for (const DrawnLine& line : lines) {
    if (line_visible(line.x1, line.y1, line.x2, line.y2)) visible.push_back(line);
  }
  VectorPicture picture;
  picture.groups = groups_by_colour_run(visible);
  return picture;
}

VectorPicture fitted_picture(const std::vector<DrawnLine>& lines, std::int64_t most_pixels) {
  if (lines.empty()) return screen_picture(lines);
  Bounds bounds;
  for (const DrawnLine& line : lines) {
    bounds.take(line.x1, line.y1);
    bounds.take(line.x2, line.y2);
  }
  VectorPicture picture;
  picture.hairlines = true;
  picture.view_x = static_cast<double>(bounds.left - fitted_margin_pixels);
  picture.view_y = static_cast<double>(bounds.top - fitted_margin_pixels);
  const std::int64_t width = bounds.right - bounds.left + 1 + 2 * fitted_margin_pixels;
  const std::int64_t height = bounds.bottom - bounds.top + 1 + 2 * fitted_margin_pixels;
  picture.view_width = static_cast<double>(width);
  picture.view_height = static_cast<double>(height);
  // One pixel per pixel when that is small enough, else the same shape scaled down.
  const double shrink = width * height <= most_pixels
                            ? 1.0
                            : std::sqrt(static_cast<double>(most_pixels) / static_cast<double>(width * height));
  picture.width_pixels = std::max(1, static_cast<int>(std::floor(static_cast<double>(width) * shrink)));
  picture.height_pixels = std::max(1, static_cast<int>(std::floor(static_cast<double>(height) * shrink)));
  picture.groups = groups_by_colour_run(lines);
  return picture;
}

// The walk of `line`: along the longer axis (x when |dx| >= |dy|) from the end
// with the smaller coordinate on it; at step i the shorter axis has moved
// i * short / long rounded to the nearest pixel, halves toward the start.
void draw_canvas_line(Canvas& canvas, std::uint8_t colour, int x1, int y1, int x2, int y2) {
  std::int64_t ax = x1, ay = y1, bx = x2, by = y2;
  const bool x_major = std::abs(bx - ax) >= std::abs(by - ay);
  if ((x_major ? bx - ax : by - ay) < 0) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const std::int64_t major_length = x_major ? bx - ax : by - ay;
  const std::int64_t minor_difference = x_major ? by - ay : bx - ax;
  const std::int64_t minor_length = std::abs(minor_difference);
  const std::int64_t minor_sign = minor_difference < 0 ? -1 : 1;
  if (major_length == 0) {
    set_pixel(canvas, colour, ax, ay);
    return;
  }
  for (std::int64_t step = 0; step <= major_length; ++step) {
    const std::int64_t moved = (2 * step * minor_length + major_length - 1) / (2 * major_length);
    if (x_major) {
      set_pixel(canvas, colour, ax + step, ay + minor_sign * moved);
    } else {
      set_pixel(canvas, colour, ax + minor_sign * moved, ay + step);
    }
  }
}

Canvas rasterize(const VectorPicture& picture) {
  Canvas canvas;
  canvas.width = std::max(1, picture.width_pixels);
  canvas.height = std::max(1, picture.height_pixels);
  canvas.pixels.assign(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height),
                       picture.background);
  const RasterMapping map{picture, canvas.width / picture.view_width, canvas.height / picture.view_height};
  for (const Frame& frame : picture.frames) {
    const int left = map.x(frame.left), right = map.x(frame.right);
    const int top = map.y(frame.top), bottom = map.y(frame.bottom);
    draw_canvas_line(canvas, frame.colour, left, top, right, top);
    draw_canvas_line(canvas, frame.colour, right, top, right, bottom);
    draw_canvas_line(canvas, frame.colour, right, bottom, left, bottom);
    draw_canvas_line(canvas, frame.colour, left, bottom, left, top);
  }
  for (const StrokeGroup& group : picture.groups) {
    const Placement& place = group.placement;
    for (const Segment& segment : group.segments) {
      draw_canvas_line(canvas, group.colour, map.x(place.scale * segment.x1 + place.dx),
                       map.y(place.scale * segment.y1 + place.dy), map.x(place.scale * segment.x2 + place.dx),
                       map.y(place.scale * segment.y2 + place.dy));
    }
  }
  return canvas;
}

}  // namespace gfx
