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
#include <png.h>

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
  decltype(&::cairo_image_surface_get_data) image_surface_get_data = nullptr;
  decltype(&::cairo_image_surface_get_stride) image_surface_get_stride = nullptr;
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
  decltype(&::cairo_user_font_face_create) user_font_face_create = nullptr;
  decltype(&::cairo_user_font_face_set_render_glyph_func) user_font_face_set_render_glyph_func = nullptr;
  decltype(&::cairo_font_face_set_user_data) font_face_set_user_data = nullptr;
  decltype(&::cairo_font_face_get_user_data) font_face_get_user_data = nullptr;
  decltype(&::cairo_font_face_destroy) font_face_destroy = nullptr;
  decltype(&::cairo_scaled_font_get_font_face) scaled_font_get_font_face = nullptr;
  decltype(&::cairo_set_font_face) set_font_face = nullptr;
  decltype(&::cairo_set_font_matrix) set_font_matrix = nullptr;
  decltype(&::cairo_show_glyphs) show_glyphs = nullptr;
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
  library.find("cairo_image_surface_get_data", c.image_surface_get_data);
  library.find("cairo_image_surface_get_stride", c.image_surface_get_stride);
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
  library.find("cairo_user_font_face_create", c.user_font_face_create);
  library.find("cairo_user_font_face_set_render_glyph_func", c.user_font_face_set_render_glyph_func);
  library.find("cairo_font_face_set_user_data", c.font_face_set_user_data);
  library.find("cairo_font_face_get_user_data", c.font_face_get_user_data);
  library.find("cairo_font_face_destroy", c.font_face_destroy);
  library.find("cairo_scaled_font_get_font_face", c.scaled_font_get_font_face);
  library.find("cairo_set_font_face", c.set_font_face);
  library.find("cairo_set_font_matrix", c.set_font_matrix);
  library.find("cairo_show_glyphs", c.show_glyphs);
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

void add_stroke(cairo_t* cr, const geometry::Stroke& stroke) {
  const std::vector<geometry::Vertex>& v = stroke.vertices;
  if (v.empty()) return;
  cairo().move_to(cr, v[0].x, v[0].y);
  for (std::size_t i = 1; i < v.size(); ++i) add_piece(cr, v[i - 1].x, v[i - 1].y, v[i]);
}

// ---- Labels as text in a font of strokes --------------------------------------

// Where a font face keeps its StrokeFont.
const cairo_user_data_key_t stroke_font_key{};

// Draws one glyph of the face's StrokeFont at a size of 1 (cairo's glyph
// space has y downward, the font's y upward).
cairo_status_t render_stroke_glyph(cairo_scaled_font_t* scaled, unsigned long glyph, cairo_t* cr,
                                   cairo_text_extents_t* extents) {
  const auto* font = static_cast<const StrokeFont*>(
      cairo().font_face_get_user_data(cairo().scaled_font_get_font_face(scaled), &stroke_font_key));
  if (font == nullptr || glyph > 255) return CAIRO_STATUS_USER_FONT_ERROR;
  extents->x_advance = font->advances[glyph] / font->units;
  cairo().scale(cr, 1 / font->units, -1 / font->units);
  cairo().set_line_width(cr, font->pen * font->units);
  cairo().set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo().set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const geometry::Stroke& stroke : font->glyphs[glyph]) add_stroke(cr, stroke);
  cairo().stroke(cr);
  return CAIRO_STATUS_SUCCESS;
}

// The font faces of one document, one for each StrokeFont its labels use,
// so that each glyph is drawn once (a PDF's Type 3 font, an image's cache).
class LabelFaces {
 public:
  LabelFaces() = default;
  LabelFaces(const LabelFaces&) = delete;
  LabelFaces& operator=(const LabelFaces&) = delete;
  ~LabelFaces() {
    for (const auto& [font, face] : faces_) cairo().font_face_destroy(face);
  }

  cairo_font_face_t* face(const StrokeFont* font) {
    for (const auto& [known, face] : faces_) {
      if (known == font) return face;
    }
    cairo_font_face_t* face = cairo().user_font_face_create();
    cairo().user_font_face_set_render_glyph_func(face, render_stroke_glyph);
    cairo().font_face_set_user_data(face, &stroke_font_key, const_cast<StrokeFont*>(font), nullptr);
    faces_.emplace_back(font, face);
    return face;
  }

 private:
  std::vector<std::pair<const StrokeFont*, cairo_font_face_t*>> faces_;
};

void show_labels(cairo_t* cr, const Layer& layer, LabelFaces& faces) {
  const StrokeFont& font = *layer.font;
  cairo().set_font_face(cr, faces.face(&font));
  std::vector<cairo_glyph_t> glyphs;
  for (const Label& label : layer.labels) {
    // The page's y runs upward, the font's glyph space downward.
    cairo_matrix_t size{label.height, 0, 0, -label.height, 0, 0};
    cairo().set_font_matrix(cr, &size);
    glyphs.clear();
    double x = label.x;
    for (const char c : label.text) {
      const auto byte = static_cast<unsigned char>(c);
      glyphs.push_back({byte, x, label.y});
      x += font.advances[byte] * label.height / font.units;
    }
    cairo().show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  }
}

void set_colour(cairo_t* cr, const Colour& colour) {
  cairo().set_source_rgb(cr, channel(colour.red), channel(colour.green), channel(colour.blue));
}

void draw_page(cairo_t* cr, const Page& page, LabelFaces& faces) {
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
  // Layers one after another in the same colour and width are stroked as one
  // path: a sheet's hundreds of cells then cost a few strokes a page.
  const Layer* style = nullptr;  // of the path not yet stroked
  for (const Layer& layer : page.layers) {
    if (!layer.strokes.empty()) {
      if (style == nullptr || !(layer.colour == style->colour) || layer.stroke_width != style->stroke_width) {
        if (style != nullptr) cairo().stroke(cr);
        style = &layer;
        set_colour(cr, layer.colour);
        cairo().set_line_width(cr, layer.stroke_width);
      }
      for (const geometry::Stroke& stroke : layer.strokes) add_stroke(cr, stroke);
    }
    if (layer.font && !layer.labels.empty()) {
      if (style != nullptr) cairo().stroke(cr);
      style = nullptr;
      set_colour(cr, layer.colour);
      show_labels(cr, layer, faces);
    }
  }
  if (style != nullptr) cairo().stroke(cr);
  cairo().restore(cr);
}

double width_of(const Page& page) { return page.frame.max_x - page.frame.min_x; }
double height_of(const Page& page) { return page.frame.max_y - page.frame.min_y; }

std::string failure(cairo_status_t status) { return cairo().status_to_string(status); }

// ---- PNG ------------------------------------------------------------------------

void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bytes->insert(bytes->end(), data, data + length);
}

// One row of cairo's premultiplied native-endian ARGB as PNG's RGB, or RGBA
// with the colour divided out again.
void row_of(const std::uint32_t* pixels, int width, bool alpha, std::vector<png_byte>& row) {
  row.clear();
  for (int x = 0; x < width; ++x) {
    const std::uint32_t pixel = pixels[x];
    const unsigned a = pixel >> 24;
    unsigned channels[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
    if (alpha && a != 0 && a != 255) {
      for (unsigned& c : channels) c = (c * 255 + a / 2) / a;
    }
    row.insert(row.end(), {static_cast<png_byte>(channels[0]), static_cast<png_byte>(channels[1]),
                           static_cast<png_byte>(channels[2])});
    if (alpha) row.push_back(static_cast<png_byte>(a));
  }
}

// The image as a PNG: RGB when it is opaque (it has a background), else
// RGBA; the Sub filter and a low compression level, fast for pictures that
// are mostly empty paper (cairo's own writer tries every filter at the
// default level, and took two thirds of a sheet's time).
std::string encode_png(cairo_surface_t* surface, int width, int height, bool opaque, std::vector<std::uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory for the PNG";
  }
  const unsigned char* data = cairo().image_surface_get_data(surface);
  const int stride = cairo().image_surface_get_stride(surface);
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "the PNG could not be made";
  }
  png_set_write_fn(png, &out, append_png_bytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    row_of(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride), width, !opaque, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return "";
}

}  // namespace

bool raster_and_pdf_available() { return cairo().failure.empty(); }

std::string png_image(const Page& page, std::vector<std::uint8_t>& png) {
  if (!cairo().failure.empty()) return cairo().failure;
  // At least one pixel each way; cairo's images stop at 32767.
  const double width = std::ceil(width_of(page)), height = std::ceil(height_of(page));
  if (!(width <= 32767 && height <= 32767)) return "the picture would be larger than 32767 pixels each way";
  const int pixels_across = std::max(1, static_cast<int>(width)), pixels_down = std::max(1, static_cast<int>(height));
  const Surface surface(cairo().image_surface_create(CAIRO_FORMAT_ARGB32, pixels_across, pixels_down));
  LabelFaces faces;
  const Context context(cairo().create(surface.get()));
  draw_page(context.get(), page, faces);
  if (const cairo_status_t status = cairo().status(context.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
  cairo().surface_flush(surface.get());
  png.clear();
  return encode_png(surface.get(), pixels_across, pixels_down, page.background.has_value(), png);
}

std::string pdf_document(std::span<const Page> pages, std::vector<std::uint8_t>& pdf) {
  pdf.clear();
  if (!cairo().failure.empty()) return cairo().failure;
  if (pages.empty()) return "no page to write";
  Surface surface(cairo().pdf_surface_create_for_stream(append_bytes, &pdf, width_of(pages[0]), height_of(pages[0])));
  cairo().pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "shxtext");
  LabelFaces faces;
  {
    const Context context(cairo().create(surface.get()));
    for (const Page& page : pages) {
      cairo().pdf_surface_set_size(surface.get(), width_of(page), height_of(page));
      draw_page(context.get(), page, faces);
      cairo().show_page(context.get());
    }
    if (const cairo_status_t status = cairo().status(context.get()); status != CAIRO_STATUS_SUCCESS) return failure(status);
  }
  cairo().surface_finish(surface.get());
  const cairo_status_t status = cairo().surface_status(surface.get());
  return status == CAIRO_STATUS_SUCCESS ? "" : failure(status);
}

}  // namespace drawing
