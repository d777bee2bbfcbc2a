// A text laid out in a CAD text style: its characters' glyphs placed one
// after another, each font scaled by its own height to the text height, then
// stretched by the width factor, slanted, aligned line by line and turned
// about the origin, in one affine map per glyph.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "geometry/circle_math.h"
#include "geometry/flattening.h"
#include "geometry/geometry.h"
#include "geometry/text_items.h"
#include "platform/codepage.h"

namespace geometry {
namespace {

// Baselines of multi-line text lie 5/3 of the height apart, as CAD spaces them.
constexpr double line_pitch = 5.0 / 3.0;
constexpr double smallest_size = 1e-100;
constexpr double largest_size = 1e100;
constexpr double steepest_oblique = 85;

bool is_size(double value) { return value >= smallest_size && value <= largest_size; }

double clamped_size(double value, double fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, smallest_size, largest_size);
}

// The direction `degrees` counterclockwise from the x axis, by the program's
// own sine and cosine: the angle as 256ths of an octant, a ratio of integers
// (the degrees to 2^-44, the whole turns taken off exactly first).
circle::Direction direction_of_degrees(double degrees) {
  constexpr double fraction_scale = 17592186044416.0;  // 2^44
  const double within_turn = std::fmod(degrees, 360.0);
  const std::int64_t numerator = std::llround(within_turn * fraction_scale) * 256;
  return circle::direction_at_steps(numerator, std::int64_t{45} << 44);
}

// x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Affine {
  double xx = 1, xy = 0, yx = 0, yy = 1, x0 = 0, y0 = 0;
  Point operator()(double x, double y) const { return {xx * x + xy * y + x0, yx * x + yy * y + y0}; }
};

// The style's map of a line's coordinates (drawing units, the line's start
// at the origin, before any stretch) to the drawing: stretch and slant, then
// the line's shift, then the rotation.
struct StyleMap {
  double width_factor = 1;
  double slant = 0;  // tan(oblique)
  circle::Direction rotation;
  bool keeps_circles = true;
  double stretch_bound = 1;  // no length grows by more than this factor

  explicit StyleMap(const Style& style) : width_factor(style.width_factor) {
    if (style.oblique_degrees != 0) {
      const circle::Direction oblique = direction_of_degrees(style.oblique_degrees);
      slant = oblique.sin / oblique.cos;
    }
    rotation = direction_of_degrees(style.rotation_degrees);
    keeps_circles = width_factor == 1 && slant == 0;
    stretch_bound = std::sqrt(width_factor * width_factor + slant * slant + 1);
  }

  // Where a line's point lands after stretch and slant (x only; y stays).
  double sheared_x(Point p) const { return width_factor * p.x + slant * p.y; }

  // The map of glyph units scaled by `scale`, placed at `pen`, shifted by `shift`.
  Affine placed(double scale, Point pen, Point shift) const {
    const double c = rotation.cos;
    const double s = rotation.sin;
    // R (A (scale p + pen) + shift), A = [[w, t], [0, 1]], R the rotation.
    const double ax = width_factor * pen.x + slant * pen.y + shift.x;
    const double ay = pen.y + shift.y;
    Affine map;
    map.xx = c * width_factor * scale;
    map.xy = (c * slant - s) * scale;
    map.yx = s * width_factor * scale;
    map.yy = (s * slant + c) * scale;
    map.x0 = c * ax - s * ay;
    map.y0 = s * ax + c * ay;
    return map;
  }
};

// Each character's glyph interpreted once per text.
class GlyphCache {
 public:
  explicit GlyphCache(const FontSet& fonts) : fonts_(fonts) { single_.fill(none); }

  // The glyph's slot. A glyph not met before is interpreted now, spending at
  // most `work_left` units (and never more than one character's bound);
  // `spent` says how many it took, 0 for a glyph met before.
  std::uint32_t find(render::TextCode code, std::uint64_t work_left, std::uint64_t& spent) {
    spent = 0;
    std::uint32_t* slot = nullptr;
    if (!code.from_bigfont && code.code < single_.size()) {
      slot = &single_[code.code];
    } else {
      const std::uint64_t key = std::uint64_t{code.code} | (code.from_bigfont ? std::uint64_t{1} << 32 : 0);
      slot = &others_.try_emplace(key, none).first->second;
    }
    if (*slot == none) {
      const font::Font& font = code.from_bigfont && fonts_.bigfont != nullptr ? *fonts_.bigfont : *fonts_.primary;
      render::WorkBudget budget(static_cast<std::uint32_t>(std::min<std::uint64_t>(work_left, render::work_budget)));
      *slot = static_cast<std::uint32_t>(glyphs_.size());
      glyphs_.push_back(glyph(font, code.code, budget));
      spent = std::max<std::uint64_t>(budget.spent(), 1);
    }
    return *slot;
  }
  const Glyph& operator[](std::uint32_t slot) const { return glyphs_[slot]; }

 private:
  static constexpr std::uint32_t none = 0xFFFFFFFFu;
  FontSet fonts_;
  std::array<std::uint32_t, 256> single_{};
  std::unordered_map<std::uint64_t, std::uint32_t> others_;
  std::vector<Glyph> glyphs_;
};

std::size_t vertex_count(const Glyph& glyph) {
  std::size_t count = 0;
  for (const Stroke& stroke : glyph.strokes) count += stroke.vertices.size();
  return count;
}

bool font_has(const font::Font& font, std::uint32_t code) {
  return font::find_shape(font.index, font.image.size(), code).has_value();
}

// What %%d, %%p and %%c draw in these fonts: CAD's codes 127, 128 and 129
// where a shapes font defines them (else the code page's character); for a
// unifont the Unicode character, else U+2300 for the diameter, else CAD's
// code; with a bigfont alone, the characters in its code page.
text::Symbols symbols_for(const FontSet& fonts) {
  text::Symbols symbols;
  const font::Font& primary = *fonts.primary;
  const auto cad_code = [&](text::Symbol& symbol, std::uint32_t code) {
    if (font_has(primary, code)) symbol = {symbol.character, true, code};
  };
  switch (primary.index.kind) {
    case font::FontKind::shapes:
      cad_code(symbols.degree, 127);
      cad_code(symbols.plus_minus, 128);
      cad_code(symbols.diameter, 129);
      break;
    case font::FontKind::unifont:
      if (!font_has(primary, symbols.degree.character)) cad_code(symbols.degree, 127);
      if (!font_has(primary, symbols.plus_minus.character)) cad_code(symbols.plus_minus, 128);
      if (!font_has(primary, symbols.diameter.character)) {
        if (font_has(primary, U'\u2300')) {
          symbols.diameter.character = U'\u2300';
        } else {
          cad_code(symbols.diameter, 129);
        }
      }
      break;
    case font::FontKind::bigfont: break;
  }
  return symbols;
}

// The strokes a layout makes go to a sink: kept in the drawing, or only
// measured.
class KeepStrokes {
 public:
  explicit KeepStrokes(Drawing& drawing) : drawing_(drawing) {}
  void take(Stroke& stroke) { drawing_.strokes.push_back(std::move(stroke)); }
  void finish() { drawing_.extent = ink_box(drawing_.strokes); }

 private:
  Drawing& drawing_;
};

class MeasureStrokes {
 public:
  explicit MeasureStrokes(Drawing& drawing) : drawing_(drawing) {}
  void take(Stroke& stroke) {
    const Box box = ink_box(std::span<const Stroke>(&stroke, 1));
    if (box.empty) return;
    Box& extent = drawing_.extent;
    if (extent.empty) {
      extent = box;
      return;
    }
    extent.min_x = std::min(extent.min_x, box.min_x);
    extent.min_y = std::min(extent.min_y, box.min_y);
    extent.max_x = std::max(extent.max_x, box.max_x);
    extent.max_y = std::max(extent.max_y, box.max_y);
  }
  void finish() {}

 private:
  Drawing& drawing_;
};

// A glyph placed on the current line: its slot, its font's scale and the pen
// where it starts (line coordinates).
struct Placement {
  std::uint32_t slot = 0;
  double scale = 1;
  Point pen;
};

// An underline or overline run on the current line, at the pen's height.
struct Rule {
  Point from;
  Point to;
  double height_factor = 0;
};

template <class Sink>
class Layout {
 public:
  Layout(const PreparedFonts& fonts, const Style& style, double tolerance, Drawing& drawing, Sink& sink)
      : fonts_(fonts),
        style_(style),
        map_(style),
        tolerance_(tolerance),
        drawing_(drawing),
        sink_(sink),
        cache_(fonts.fonts),
        primary_scale_(style.height / fonts.primary_height),
        bigfont_scale_(style.height / fonts.bigfont_height) {}

  void run(std::string_view utf8) {
    const std::u32string text = platform::utf8_code_points_replacing(utf8);
    const text::Items items = text::read_items(text, style_.control_codes, symbols_for(fonts_.fonts));
    const render::Fonts render_fonts{fonts_.fonts.primary, fonts_.fonts.bigfont};
    const std::vector<render::CharacterCode> codes =
        render::unicode_text_codes(render_fonts, items.characters, fonts_.codepage);
    budget_ = render::work_budget + work_per_character * static_cast<std::uint64_t>(text.size());
    std::size_t next_code = 0;
    for (const text::Item& item : items.items) {
      if (out_of_work_) break;
      switch (item.kind) {
        case text::ItemKind::character: {
          const std::size_t first = next_code;
          while (next_code < codes.size() && codes[next_code].character == item.index) {
            place(codes[next_code].code, item.character);
            ++next_code;
          }
          if (first == next_code && !joined_previous(codes, first, item.index)) note_missing(item.character, {});
          break;
        }
        case text::ItemKind::code: place({item.code, false}, item.character); break;
        case text::ItemKind::toggle_underline: toggle(underline_, underline_height); break;
        case text::ItemKind::toggle_overline: toggle(overline_, overline_height); break;
        case text::ItemKind::line_end: end_line(); break;
      }
    }
    end_line();
    drawing_.budget_exhausted = out_of_work_;
    sink_.finish();
  }

 private:
  struct Toggle {
    bool on = false;
    Point from;
  };

  // In a private escape-byte scheme a lead byte and the character after it
  // are one code, which the first holds.
  bool joined_previous(const std::vector<render::CharacterCode>& codes, std::size_t next, std::uint32_t index) const {
    return fonts_.codepage.empty() && next > 0 && codes[next - 1].code.from_bigfont &&
           codes[next - 1].character + 1 == index;
  }

  bool spend(std::uint64_t units) {
    if (units > budget_) {
      budget_ = 0;
      out_of_work_ = true;
      return false;
    }
    budget_ -= units;
    return true;
  }

  void place(render::TextCode code, char32_t character) {
    std::uint64_t spent = 0;
    const std::uint32_t slot = cache_.find(code, budget_, spent);
    const bool fresh = spent != 0;
    const Glyph& glyph = cache_[slot];
    if (fresh && (!spend(spent) || (glyph.end == GlyphEnd::work_bound && budget_ == 0))) {
      out_of_work_ = true;
      return;
    }
    if (glyph.end == GlyphEnd::missing) {
      note_missing(character, code);
      return;
    }
    if (fresh && glyph.end != GlyphEnd::complete) drawing_.faulty.push_back(code);
    if (!spend(1 + vertex_count(glyph))) return;
    const double scale = code.from_bigfont ? bigfont_scale_ : primary_scale_;
    placements_.push_back({slot, scale, pen_});
    pen_.x += scale * glyph.advance.x;
    pen_.y += scale * glyph.advance.y;
  }

  void note_missing(char32_t character, render::TextCode code) {
    const bool known = std::any_of(drawing_.missing.begin(), drawing_.missing.end(), [&](const MissingCharacter& m) {
      return m.character == character && m.code.code == code.code && m.code.from_bigfont == code.from_bigfont;
    });
    if (!known) drawing_.missing.push_back({character, code});
  }

  void toggle(Toggle& state, double height_factor) {
    if (state.on) close_rule(state, height_factor);
    state.on = !state.on;
    state.from = pen_;
  }

  void close_rule(const Toggle& state, double height_factor) {
    if (state.from.x != pen_.x || state.from.y != pen_.y) rules_.push_back({state.from, pen_, height_factor});
  }

  // The line's shift that puts its alignment point at the line's origin.
  Point line_shift(double advance) const {
    Point shift;
    if (style_.halign == HAlign::center) shift.x = -advance / 2;
    if (style_.halign == HAlign::right) shift.x = -advance;
    switch (style_.valign) {
      case VAlign::baseline: break;
      case VAlign::bottom: shift.y = fonts_.primary_below * primary_scale_; break;
      case VAlign::middle: shift.y = -style_.height / 2; break;
      case VAlign::top: shift.y = -style_.height; break;
    }
    shift.y -= static_cast<double>(line_index_) * line_pitch * style_.height * style_.line_spacing;
    return shift;
  }

  void end_line() {
    // Runs still on end with the line and go on from the next line's start.
    if (underline_.on) close_rule(underline_, underline_height);
    if (overline_.on) close_rule(overline_, overline_height);
    const double advance = map_.sheared_x(pen_);
    drawing_.advance = std::max(drawing_.advance, advance);
    const Point shift = line_shift(advance);
    for (const Placement& placement : placements_) emit_glyph(placement, shift);
    for (const Rule& rule : rules_) emit_rule(rule, shift);
    placements_.clear();
    rules_.clear();
    ++line_index_;
    pen_ = {};
    underline_.from = pen_;
    overline_.from = pen_;
  }

  void emit_glyph(const Placement& placement, Point shift) {
    const Glyph& glyph = cache_[placement.slot];
    const Affine map = map_.placed(placement.scale, placement.pen, shift);
    for (const Stroke& stroke : glyph.strokes) {
      scratch_.vertices.clear();
      if (map_.keeps_circles) {
        scratch_.vertices.reserve(stroke.vertices.size());
        for (const Vertex& vertex : stroke.vertices) {
          const Point p = map(vertex.x, vertex.y);
          scratch_.vertices.push_back({p.x, p.y, vertex.bulge});
        }
      } else {
        points_.clear();
        append_flattened(stroke, tolerance_ / (placement.scale * map_.stretch_bound), points_);
        scratch_.vertices.reserve(points_.size());
        for (const Point& point : points_) {
          const Point p = map(point.x, point.y);
          scratch_.vertices.push_back({p.x, p.y, 0});
        }
      }
      sink_.take(scratch_);
    }
  }

  void emit_rule(const Rule& rule, Point shift) {
    const Affine map = map_.placed(1, {}, shift);
    const double rise = rule.height_factor * style_.height;
    const Point from = map(rule.from.x, rule.from.y + rise);
    const Point to = map(rule.to.x, rule.to.y + rise);
    scratch_.vertices.assign({{from.x, from.y, 0}, {to.x, to.y, 0}});
    sink_.take(scratch_);
  }

  const PreparedFonts& fonts_;
  const Style& style_;
  StyleMap map_;
  double tolerance_;
  Drawing& drawing_;
  Sink& sink_;
  GlyphCache cache_;
  double primary_scale_;
  double bigfont_scale_;
  std::uint64_t budget_ = 0;
  bool out_of_work_ = false;
  Point pen_;
  std::size_t line_index_ = 0;
  Toggle underline_;
  Toggle overline_;
  std::vector<Placement> placements_;
  std::vector<Rule> rules_;
  Stroke scratch_;
  std::vector<Point> points_;
};

double usable_height(const FontHeight& height) {
  return std::isfinite(height.units) && height.units > 0 ? height.units : 1;
}

template <class Sink>
Drawing lay_out(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance) {
  Drawing drawing;
  const Style clamped = clamped_style(style);
  Sink sink(drawing);
  Layout<Sink>(fonts, clamped, tolerance, drawing, sink).run(utf8);
  return drawing;
}

}  // namespace

bool valid_style(const Style& style, std::string* reason) {
  const auto refuse = [&](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  if (!is_size(style.height)) return refuse("the height is not a number from 1e-100 to 1e100");
  if (!is_size(style.width_factor)) return refuse("the width factor is not a number from 1e-100 to 1e100");
  if (!is_size(style.line_spacing)) return refuse("the line spacing is not a number from 1e-100 to 1e100");
  if (!(std::fabs(style.oblique_degrees) <= steepest_oblique)) {
    return refuse("the obliquing angle is not a number from -85 to 85 degrees");
  }
  if (!std::isfinite(style.rotation_degrees)) return refuse("the rotation is not a finite number");
  if (style.halign != HAlign::left && style.halign != HAlign::center && style.halign != HAlign::right) {
    return refuse("the horizontal alignment is none of left, center and right");
  }
  if (style.valign != VAlign::baseline && style.valign != VAlign::bottom && style.valign != VAlign::middle &&
      style.valign != VAlign::top) {
    return refuse("the vertical alignment is none of baseline, bottom, middle and top");
  }
  return true;
}

Style clamped_style(const Style& style) {
  const Style defaults;
  Style clamped = style;
  clamped.height = clamped_size(style.height, defaults.height);
  clamped.width_factor = clamped_size(style.width_factor, defaults.width_factor);
  clamped.line_spacing = clamped_size(style.line_spacing, defaults.line_spacing);
  clamped.oblique_degrees = std::isfinite(style.oblique_degrees)
                                ? std::clamp(style.oblique_degrees, -steepest_oblique, steepest_oblique)
                                : defaults.oblique_degrees;
  if (!std::isfinite(style.rotation_degrees)) clamped.rotation_degrees = defaults.rotation_degrees;
  if (style.halign != HAlign::center && style.halign != HAlign::right) clamped.halign = HAlign::left;
  if (style.valign != VAlign::bottom && style.valign != VAlign::middle && style.valign != VAlign::top) {
    clamped.valign = VAlign::baseline;
  }
  return clamped;
}

PreparedFonts prepare_fonts(const FontSet& fonts, const std::string& codepage) {
  PreparedFonts prepared;
  prepared.fonts = fonts;
  prepared.primary_height = usable_height(font_height(*fonts.primary));
  if (fonts.bigfont != nullptr) prepared.bigfont_height = usable_height(font_height(*fonts.bigfont));
  prepared.primary_below = font::description_below(*fonts.primary);
  prepared.codepage = codepage;
  const font::Font* bigfont = fonts.bigfont;
  if (bigfont == nullptr && fonts.primary->index.kind == font::FontKind::bigfont) bigfont = fonts.primary;
  if (codepage.empty() && bigfont != nullptr) prepared.codepage = render::bigfont_codepage(bigfont->index);
  return prepared;
}

Drawing draw(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance) {
  return lay_out<KeepStrokes>(fonts, utf8, style, tolerance);
}

Drawing measure(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance) {
  return lay_out<MeasureStrokes>(fonts, utf8, style, tolerance);
}

Drawing draw(const FontSet& fonts, std::string_view utf8, const Style& style, double tolerance,
             const std::string& codepage) {
  return draw(prepare_fonts(fonts, codepage), utf8, style, tolerance);
}

}  // namespace geometry
