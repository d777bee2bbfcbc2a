// PNG and PDF pages drawn by cairo. The page's y upward is cairo's y
// downward turned over by the matrix, so an arc of positive bulge
// (counterclockwise) is cairo_arc and a negative one cairo_arc_negative.
// Both files are made in memory through cairo's stream callbacks and written
// by the caller, so they go through the one safe way of writing outputs.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "drawing/drawing.h"

namespace drawing {
namespace {

// Cairo's callbacks append to a byte vector.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

double channel(std::uint8_t value) { return value / 255.0; }

// The piece from (x0, y0) to v: a line, or the arc its bulge says.
void add_piece(cairo_t* cr, double x0, double y0, const geometry::Vertex& v) {
  const double b = v.bulge;
  if (std::fabs(b) < 1e-12) {
    cairo_line_to(cr, v.x, v.y);
    return;
  }
  const double hx = (v.x - x0) / 2, hy = (v.y - y0) / 2;
  const double toward_centre = (1 - b * b) / (2 * b);  // along the chord's left normal
  const double cx = x0 + hx - hy * toward_centre, cy = y0 + hy + hx * toward_centre;
  const double radius = std::sqrt(hx * hx + hy * hy) * (1 + b * b) / (2 * std::fabs(b));
  const double start = std::atan2(y0 - cy, x0 - cx), end = std::atan2(v.y - cy, v.x - cx);
  if (b > 0) {
    cairo_arc(cr, cx, cy, radius, start, end);
  } else {
    cairo_arc_negative(cr, cx, cy, radius, start, end);
  }
}

void draw_page(cairo_t* cr, const Page& page) {
  cairo_save(cr);
  cairo_translate(cr, -page.frame.min_x, page.frame.max_y);
  cairo_scale(cr, 1, -1);
  if (page.background) {
    const Colour& c = *page.background;
    cairo_set_source_rgb(cr, channel(c.red), channel(c.green), channel(c.blue));
    cairo_paint(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Layer& layer : page.layers) {
    if (layer.strokes.empty()) continue;
    cairo_set_source_rgb(cr, channel(layer.colour.red), channel(layer.colour.green), channel(layer.colour.blue));
    cairo_set_line_width(cr, layer.stroke_width);
    for (const geometry::Stroke& stroke : layer.strokes) {
      const std::vector<geometry::Vertex>& v = stroke.vertices;
      if (v.empty()) continue;
      cairo_move_to(cr, v[0].x, v[0].y);
      for (std::size_t i = 1; i < v.size(); ++i) add_piece(cr, v[i - 1].x, v[i - 1].y, v[i]);
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

double width_of(const Page& page) { return page.frame.max_x - page.frame.min_x; }
double height_of(const Page& page) { return page.frame.max_y - page.frame.min_y; }

std::string failure(cairo_status_t status) { return cairo_status_to_string(status); }

}  // namespace

bool raster_and_pdf_available() { return true; }

std::string png_image(const Page& page, std::vector<std::uint8_t>& png) {
  // At least one pixel each way; cairo's images stop at 32767.
  const double width = std::ceil(width_of(page)), height = std::ceil(height_of(page));
  if (!(width <= 32767 && height <= 32767)) return "the picture would be larger than 32767 pixels each way";
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(width)),
                                                   std::max(1, static_cast<int>(height))));
  const Context context(cairo_create(surface.get()));
  draw_page(context.get(), page);
  if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
  cairo_surface_flush(surface.get());
  png.clear();
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), append_bytes, &png);
  return status == CAIRO_STATUS_SUCCESS ? "" : failure(status);
}

std::string pdf_document(std::span<const Page> pages, std::vector<std::uint8_t>& pdf) {
  pdf.clear();
  if (pages.empty()) return "no page to write";
  Surface surface(cairo_pdf_surface_create_for_stream(append_bytes, &pdf, width_of(pages[0]), height_of(pages[0])));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "shxtext");
  {
    const Context context(cairo_create(surface.get()));
    for (const Page& page : pages) {
      cairo_pdf_surface_set_size(surface.get(), width_of(page), height_of(page));
      draw_page(context.get(), page);
      cairo_show_page(context.get());
    }
    if (const cairo_status_t status = cairo_status(context.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
  }
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  return status == CAIRO_STATUS_SUCCESS ? "" : failure(status);
}

}  // namespace drawing
