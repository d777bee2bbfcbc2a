// PNG and PDF pages drawn by cairo. Cairo (and the many libraries it
// brings) is opened at run time, when a PNG or PDF is first asked for, so a
// run that writes SVG or DXF loads none of it; its headers give each
// function's type. The page's y upward is cairo's y downward turned over by
// the matrix, so an arc of positive bulge (counterclockwise) is cairo_arc and
// a negative one cairo_arc_negative. Both files are made in memory through
// cairo's stream callbacks and written by the caller, so they go through the
// one safe way of writing outputs.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>

#include "drawing/drawing.h"
#include "gfx/runtime_library.h"

namespace drawing {
namespace {

constexpr const char* cairo_library_name = "libcairo.so.2";

// The functions of cairo this writer calls.
struct Cairo {
  decltype(&::cairo_image_surface_create) image_surface_create = nullptr;
  decltype(&::cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream = nullptr;
  decltype(&::cairo_pdf_surface_set_metadata) pdf_surface_set_metadata = nullptr;
  decltype(&::cairo_pdf_surface_set_size) pdf_surface_set_size = nullptr;
  decltype(&::cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&::cairo_surface_flush) surface_flush = nullptr;
  decltype(&::cairo_surface_finish) surface_finish = nullptr;
  decltype(&::cairo_surface_status) surface_status = nullptr;
  decltype(&::cairo_surface_write_to_png_stream) surface_write_to_png_stream = nullptr;
  decltype(&::cairo_create) create = nullptr;
  decltype(&::cairo_destroy) destroy = nullptr;
  decltype(&::cairo_status) status = nullptr;
  decltype(&::cairo_status_to_string) status_to_string = nullptr;
  decltype(&::cairo_save) save = nullptr;
  decltype(&::cairo_restore) restore = nullptr;
  decltype(&::cairo_translate) translate = nullptr;
  decltype(&::cairo_scale) scale = nullptr;
  decltype(&::cairo_set_source_rgb) set_source_rgb = nullptr;
  decltype(&::cairo_paint) paint = nullptr;
  decltype(&::cairo_set_line_cap) set_line_cap = nullptr;
  decltype(&::cairo_set_line_join) set_line_join = nullptr;
  decltype(&::cairo_set_line_width) set_line_width = nullptr;
  decltype(&::cairo_move_to) move_to = nullptr;
  decltype(&::cairo_line_to) line_to = nullptr;
  decltype(&::cairo_arc) arc = nullptr;
  decltype(&::cairo_arc_negative) arc_negative = nullptr;
  decltype(&::cairo_stroke) stroke = nullptr;
  decltype(&::cairo_show_page) show_page = nullptr;
  std::string failure;  // "" when every function was found
};

Cairo load_cairo() {
  Cairo c;
  gfx::RuntimeLibrary library(cairo_library_name);
  library.find("cairo_image_surface_create", c.image_surface_create);
  library.find("cairo_pdf_surface_create_for_stream", c.pdf_surface_create_for_stream);
  library.find("cairo_pdf_surface_set_metadata", c.pdf_surface_set_metadata);
  library.find("cairo_pdf_surface_set_size", c.pdf_surface_set_size);
  library.find("cairo_surface_destroy", c.surface_destroy);
  library.find("cairo_surface_flush", c.surface_flush);
  library.find("cairo_surface_finish", c.surface_finish);
  library.find("cairo_surface_status", c.surface_status);
  library.find("cairo_surface_write_to_png_stream", c.surface_write_to_png_stream);
  library.find("cairo_create", c.create);
  library.find("cairo_destroy", c.destroy);
  library.find("cairo_status", c.status);
  library.find("cairo_status_to_string", c.status_to_string);
  library.find("cairo_save", c.save);
  library.find("cairo_restore", c.restore);
  library.find("cairo_translate", c.translate);
  library.find("cairo_scale", c.scale);
  library.find("cairo_set_source_rgb", c.set_source_rgb);
  library.find("cairo_paint", c.paint);
  library.find("cairo_set_line_cap", c.set_line_cap);
  library.find("cairo_set_line_join", c.set_line_join);
  library.find("cairo_set_line_width", c.set_line_width);
  library.find("cairo_move_to", c.move_to);
  library.find("cairo_line_to", c.line_to);
  library.find("cairo_arc", c.arc);
  library.find("cairo_arc_negative", c.arc_negative);
  library.find("cairo_stroke", c.stroke);
  library.find("cairo_show_page", c.show_page);
  if (!library.failure().empty()) c.failure = "cannot use cairo (" + library.failure() + ")";
  return c;
}

// Loaded once, when first needed.
const Cairo& cairo() {
  static const Cairo loaded = load_cairo();
  return loaded;
}

// Cairo's callbacks append to a byte vector.
cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo().surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo().destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

double channel(std::uint8_t value) { return value / 255.0; }

// The piece from (x0, y0) to v: a line, or the arc its bulge says.
void add_piece(cairo_t* cr, double x0, double y0, const geometry::Vertex& v) {
  const double b = v.bulge;
  if (std::fabs(b) < 1e-12) {
    cairo().line_to(cr, v.x, v.y);
    return;
  }
  const double hx = (v.x - x0) / 2, hy = (v.y - y0) / 2;
  const double toward_centre = (1 - b * b) / (2 * b);  // along the chord's left normal
  const double cx = x0 + hx - hy * toward_centre, cy = y0 + hy + hx * toward_centre;
  const double radius = std::sqrt(hx * hx + hy * hy) * (1 + b * b) / (2 * std::fabs(b));
  const double start = std::atan2(y0 - cy, x0 - cx), end = std::atan2(v.y - cy, v.x - cx);
  if (b > 0) {
    cairo().arc(cr, cx, cy, radius, start, end);
  } else {
    cairo().arc_negative(cr, cx, cy, radius, start, end);
  }
}

void draw_page(cairo_t* cr, const Page& page) {
  cairo().save(cr);
  cairo().translate(cr, -page.frame.min_x, page.frame.max_y);
  cairo().scale(cr, 1, -1);
  if (page.background) {
    const Colour& c = *page.background;
    cairo().set_source_rgb(cr, channel(c.red), channel(c.green), channel(c.blue));
    cairo().paint(cr);
  }
  cairo().set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo().set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Layer& layer : page.layers) {
    if (layer.strokes.empty()) continue;
    cairo().set_source_rgb(cr, channel(layer.colour.red), channel(layer.colour.green), channel(layer.colour.blue));
    cairo().set_line_width(cr, layer.stroke_width);
    for (const geometry::Stroke& stroke : layer.strokes) {
      const std::vector<geometry::Vertex>& v = stroke.vertices;
      if (v.empty()) continue;
      cairo().move_to(cr, v[0].x, v[0].y);
      for (std::size_t i = 1; i < v.size(); ++i) add_piece(cr, v[i - 1].x, v[i - 1].y, v[i]);
    }
    cairo().stroke(cr);
  }
  cairo().restore(cr);
}

double width_of(const Page& page) { return page.frame.max_x - page.frame.min_x; }
double height_of(const Page& page) { return page.frame.max_y - page.frame.min_y; }

std::string failure(cairo_status_t status) { return cairo().status_to_string(status); }

}  // namespace

bool raster_and_pdf_available() { return cairo().failure.empty(); }

std::string png_image(const Page& page, std::vector<std::uint8_t>& png) {
  if (!cairo().failure.empty()) return cairo().failure;
  // At least one pixel each way; cairo's images stop at 32767.
  const double width = std::ceil(width_of(page)), height = std::ceil(height_of(page));
  if (!(width <= 32767 && height <= 32767)) return "the picture would be larger than 32767 pixels each way";
  const Surface surface(cairo().image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(width)),
                                                   std::max(1, static_cast<int>(height))));
  const Context context(cairo().create(surface.get()));
  draw_page(context.get(), page);
  if (const cairo_status_t status = cairo().status(context.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
  cairo().surface_flush(surface.get());
  png.clear();
  const cairo_status_t status = cairo().surface_write_to_png_stream(surface.get(), append_bytes, &png);
  return status == CAIRO_STATUS_SUCCESS ? "" : failure(status);
}

std::string pdf_document(std::span<const Page> pages, std::vector<std::uint8_t>& pdf) {
  pdf.clear();
  if (!cairo().failure.empty()) return cairo().failure;
  if (pages.empty()) return "no page to write";
  Surface surface(cairo().pdf_surface_create_for_stream(append_bytes, &pdf, width_of(pages[0]), height_of(pages[0])));
  cairo().pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "shxtext");
  {
    const Context context(cairo().create(surface.get()));
    for (const Page& page : pages) {
      cairo().pdf_surface_set_size(surface.get(), width_of(page), height_of(page));
      draw_page(context.get(), page);
      cairo().show_page(context.get());
    }
    if (const cairo_status_t status = cairo().status(context.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
  }
  cairo().surface_finish(surface.get());
  const cairo_status_t status = cairo().surface_status(surface.get());
  return status == CAIRO_STATUS_SUCCESS ? "" : failure(status);
}

}  // namespace drawing
