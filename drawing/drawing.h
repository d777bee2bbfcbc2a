// Drawings of the fonts' own geometry as files: a text laid out in a CAD text
// style, or a specimen sheet, as SVG, DXF, PNG or PDF. Everything is in
// drawing units with y upward, as the geometry gives it; each writer turns
// the axes its format wants. SVG and DXF are text written here, the same bytes
// on every processor; PNG and PDF are drawn by cairo, where the build has it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/geometry.h"

namespace drawing {

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

// "#rrggbb", "#rgb" or one of a few names (black, white, red, green, blue,
// grey/gray, yellow...); nullopt for anything else.
std::optional<Colour> colour_named(std::string_view name);

// A font of strokes for labels: each byte's strokes (y upward, in the font's
// own units) and advance. A label `height` high is the font scaled by
// height / units, drawn with a pen `pen` times its height wide. PDF and PNG
// draw labels as text in this font (each glyph defined once); SVG and DXF as
// their strokes.
struct StrokeFont {
  std::array<std::vector<geometry::Stroke>, 256> glyphs;
  std::array<double, 256> advances{};
  double units = 1;
  double pen = 0.09;
};

// A line of text in a StrokeFont, its baseline starting at (x, y).
struct Label {
  std::string text;
  double x = 0, y = 0;
  double height = 1;
};

// Strokes of one colour and width (drawing units), round at their ends and
// corners, and labels in that colour. In SVG one group (its id and title when
// not empty).
struct Layer {
  std::string id;
  std::string title;
  Colour colour;
  double stroke_width = 1;
  std::vector<geometry::Stroke> strokes;
  std::shared_ptr<const StrokeFont> font;  // for the labels
  std::vector<Label> labels;
};

// A label as the strokes of its font, placed and scaled.
std::vector<geometry::Stroke> label_strokes(const StrokeFont& font, const Label& label);

// What one picture shows: the rectangle `frame` of the drawing (y upward),
// an optional background filling it, and layers drawn in order.
struct Page {
  geometry::Box frame;
  std::optional<Colour> background;
  std::vector<Layer> layers;
};

// How a text's drawing looks.
struct Look {
  Colour colour;                     // black by default
  std::optional<Colour> background;  // none by default
  double stroke_width = 1;
  double margin = 1;                 // around the ink, in drawing units
};

// The drawing's strokes as one layer, framed around its ink (with the
// stroke's half width and the margin); a drawing without ink gets a frame of
// `empty_height` from its origin.
Page page_of(const geometry::Drawing& drawing, const Look& look, double empty_height);

// ---- Writers ----------------------------------------------------------------------

// An SVG document: each stroke one <path> of M, L, A and Z in drawing units,
// y negated (SVG's y runs downward), the viewBox the frame.
std::string svg_document(const Page& page);

// An ASCII DXF file (AutoCAD 2000, AC1015): each stroke one LWPOLYLINE with
// the bulges of its arcs, y upward, in drawing units.
std::string dxf_document(const Page& page);

// Whether this build has cairo for PNG and PDF.
bool raster_and_pdf_available();

// A PNG of the page at one pixel per drawing unit, anti-aliased, RGBA when
// the page has no background. "" on success, else the reason.
std::string png_image(const Page& page, std::vector<std::uint8_t>& png);

// A PDF of the pages, one page each, at one point per drawing unit. "" on
// success, else the reason.
std::string pdf_document(std::span<const Page> pages, std::vector<std::uint8_t>& pdf);

// A number as the text writers print it: the shortest decimal that reads
// back as the same double, -0 as 0.
std::string number(double value);

}  // namespace drawing
