// A text laid out in a CAD text style: its characters' glyphs placed one
// after another, each font scaled by its own height to the text height, then
// stretched by the width factor, slanted, aligned line by line and turned
// about the origin, in one affine map per glyph.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "geometry/circle_math.h"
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

// Each character's glyph interpreted once per text, or ahead of it.
class GlyphCache {
 public:
  explicit GlyphCache(const PreparedFonts& fonts) : fonts_(fonts) { single_.fill(nullptr); }

  // The glyph of `code`. One not met before in this text is interpreted now,
  // spending at most `work_left` units (and never more than one character's
  // bound), or taken from those interpreted ahead; `work` says what it took,
  // 0 for a glyph met before.
  const Glyph& find(render::TextCode code, std::uint64_t work_left, std::uint64_t& work) {
    work = 0;
    const Glyph** slot = nullptr;
    if (!code.from_bigfont && code.code < single_.size()) {
      slot = &single_[code.code];
    } else {
      const std::uint64_t key = std::uint64_t{code.code} | (code.from_bigfont ? std::uint64_t{1} << 32 : 0);
      slot = &others_.try_emplace(key, nullptr).first->second;
    }
    if (*slot != nullptr) return **slot;
    if (!code.from_bigfont && code.code < 256 && fonts_.single_byte_glyphs != nullptr) {
      const PreparedGlyph& prepared = (*fonts_.single_byte_glyphs)[code.code];
      work = std::max<std::uint64_t>(prepared.work, 1);
      *slot = &prepared.glyph;
      return prepared.glyph;
    }
    const font::Font& font =
        code.from_bigfont && fonts_.fonts.bigfont != nullptr ? *fonts_.fonts.bigfont : *fonts_.fonts.primary;
    render::WorkBudget budget(static_cast<std::uint32_t>(std::min<std::uint64_t>(work_left, render::work_budget)));
    glyphs_.push_back(glyph(font, code.code, budget));
    work = std::max<std::uint64_t>(budget.spent(), 1);
    *slot = &glyphs_.back();
    return glyphs_.back();
  }

 private:
  const PreparedFonts& fonts_;
  std::array<const Glyph*, 256> single_{};
  std::unordered_map<std::uint64_t, const Glyph*> others_;
  std::deque<Glyph> glyphs_;  // stays where it is as it grows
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

void include(Box& extent, const Box& box) {
  if (box.empty) return;
  if (extent.empty) {
    extent = box;
    return;
  }
  extent.min_x = std::min(extent.min_x, box.min_x);
  extent.min_y = std::min(extent.min_y, box.min_y);
  extent.max_x = std::max(extent.max_x, box.max_x);
  extent.max_y = std::max(extent.max_y, box.max_y);
}

// The box of straight pieces: their vertices'.
void include_points(Box& extent, const std::vector<Vertex>& vertices) {
  if (vertices.empty()) return;
  Box box{vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y, false};
  for (const Vertex& v : vertices) {
    box.min_x = std::min(box.min_x, v.x);
    box.min_y = std::min(box.min_y, v.y);
    box.max_x = std::max(box.max_x, v.x);
    box.max_y = std::max(box.max_y, v.y);
  }
  include(extent, box);
}

// The strokes a layout makes (measured by the layout) go to a sink, which
// keeps them, hands them on, or drops them; false from take ends the drawing.
class MeasureStrokes {
 public:
  explicit MeasureStrokes(Drawing&) {}
  void expect(std::size_t) {}
  bool take(Stroke&) { return true; }
};

class KeepStrokes {
 public:
  explicit KeepStrokes(Drawing& drawing) : drawing_(drawing) {}
  void expect(std::size_t more) { drawing_.strokes.reserve(drawing_.strokes.size() + more); }
  bool take(Stroke& stroke) {
    drawing_.strokes.push_back(std::move(stroke));
    return true;
  }

 private:
  Drawing& drawing_;
};

class LendStrokes {
 public:
  LendStrokes(Drawing&, const StrokeVisitor& each) : each_(each) {}
  void expect(std::size_t) {}
  bool take(Stroke& stroke) { return each_(stroke); }

 private:
  const StrokeVisitor& each_;
};

// A glyph placed on the current line: the glyph, its font's scale and the pen
// where it starts (line coordinates).
struct Placement {
  const Glyph* glyph = nullptr;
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
        cache_(fonts),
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
      if (out_of_work_ || stopped_) break;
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
    std::uint64_t work = 0;
    const Glyph& glyph = cache_.find(code, budget_, work);
    const bool fresh = work != 0;
    if (fresh && (!spend(work) || (glyph.end == GlyphEnd::work_bound && budget_ == 0))) {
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
    placements_.push_back({&glyph, scale, pen_});
    line_strokes_ += glyph.strokes.size();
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
    sink_.expect(line_strokes_ + rules_.size());
    line_strokes_ = 0;
    for (const Placement& placement : placements_) {
      if (!stopped_) emit_glyph(placement, shift);
    }
    for (const Rule& rule : rules_) {
      if (!stopped_) emit_rule(rule, shift);
    }
    placements_.clear();
    rules_.clear();
    ++line_index_;
    pen_ = {};
    underline_.from = pen_;
    overline_.from = pen_;
  }

  void emit_glyph(const Placement& placement, Point shift) {
    const Glyph& glyph = *placement.glyph;
    const Affine map = map_.placed(placement.scale, placement.pen, shift);
    for (const Stroke& stroke : glyph.strokes) {
      scratch_.vertices.clear();
      bool arcs = false;
      if (map_.keeps_circles) {
        scratch_.vertices.reserve(stroke.vertices.size());
        for (std::size_t i = 0; i < stroke.vertices.size(); ++i) {
          const Vertex& vertex = stroke.vertices[i];
          const double bulge = std::isfinite(vertex.bulge) ? vertex.bulge : 0;
          if (std::fabs(bulge) > 1 && i > 0) {
            // More than a half turn: kept as two pieces, as the drawing promises.
            const Vertex& from = stroke.vertices[i - 1];
            const ArcHalves halves = halve_arc({from.x, from.y}, {vertex.x, vertex.y}, bulge);
            const Point middle = map(halves.middle.x, halves.middle.y);
            const Point end = map(vertex.x, vertex.y);
            scratch_.vertices.push_back({middle.x, middle.y, halves.bulge});
            scratch_.vertices.push_back({end.x, end.y, halves.bulge});
          } else {
            const Point p = map(vertex.x, vertex.y);
            scratch_.vertices.push_back({p.x, p.y, i > 0 ? bulge : 0});
          }
          arcs = arcs || bulge != 0;
        }
      } else {
        // The chords are work of their own: a tiny tolerance may make thousands an arc.
        points_.clear();
        const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(budget_, std::size_t{1} << 30));
        const bool complete = append_flattened(stroke, tolerance_ / (placement.scale * map_.stretch_bound), points_, most);
        if (!complete || !spend(points_.size())) {
          out_of_work_ = true;
          stopped_ = true;
          return;
        }
        scratch_.vertices.reserve(points_.size());
        for (const Point& point : points_) {
          const Point p = map(point.x, point.y);
          scratch_.vertices.push_back({p.x, p.y, 0});
        }
      }
      if (!hand_on(arcs)) return;
    }
  }

  // The stroke in scratch_ measured and given to the sink; false when the
  // sink wants no more.
  bool hand_on(bool arcs) {
    if (arcs) {
      include(drawing_.extent, ink_box(std::span<const Stroke>(&scratch_, 1)));
    } else {
      include_points(drawing_.extent, scratch_.vertices);
    }
    if (!sink_.take(scratch_)) stopped_ = true;
    return !stopped_;
  }

  void emit_rule(const Rule& rule, Point shift) {
    const Affine map = map_.placed(1, {}, shift);
    const double rise = rule.height_factor * style_.height;
    const Point from = map(rule.from.x, rule.from.y + rise);
    const Point to = map(rule.to.x, rule.to.y + rise);
    scratch_.vertices.assign({{from.x, from.y, 0}, {to.x, to.y, 0}});
    hand_on(false);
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
  bool stopped_ = false;  // the sink wants no more
  Point pen_;
  std::size_t line_index_ = 0;
  Toggle underline_;
  Toggle overline_;
  std::vector<Placement> placements_;
  std::size_t line_strokes_ = 0;
  std::vector<Rule> rules_;
  Stroke scratch_;
  std::vector<Point> points_;
};

double usable_height(const FontHeight& height) {
  return std::isfinite(height.units) && height.units > 0 ? height.units : 1;
}

template <class Sink, class... SinkArguments>
Drawing lay_out(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance,
                const SinkArguments&... arguments) {
  Drawing drawing;
  const Style clamped = clamped_style(style);
  Sink sink(drawing, arguments...);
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

std::shared_ptr<const std::vector<PreparedGlyph>> interpreted_single_bytes(const font::Font& font) {
  auto glyphs = std::make_shared<std::vector<PreparedGlyph>>(256);
  for (std::uint32_t code = 0; code < 256; ++code) {
    PreparedGlyph& prepared = (*glyphs)[code];
    render::WorkBudget budget(render::work_budget);
    prepared.glyph = glyph(font, code, budget);
    prepared.work = budget.spent();
  }
  return glyphs;
}

PreparedFonts prepare_fonts(const FontSet& fonts, const std::string& codepage, bool interpret_single_bytes) {
  PreparedFonts prepared;
  prepared.fonts = fonts;
  prepared.primary_height = usable_height(font_height(*fonts.primary));
  // A bigfont alone is the primary font, and draws its double-byte codes too.
  prepared.bigfont_height =
      fonts.bigfont != nullptr ? usable_height(font_height(*fonts.bigfont)) : prepared.primary_height;
  prepared.primary_below = font::description_below(*fonts.primary);
  prepared.codepage = codepage;
  const font::Font* bigfont = fonts.bigfont;
  if (bigfont == nullptr && fonts.primary->index.kind == font::FontKind::bigfont) bigfont = fonts.primary;
  if (codepage.empty() && bigfont != nullptr) prepared.codepage = render::bigfont_codepage(bigfont->index);
  if (interpret_single_bytes) prepared.single_byte_glyphs = interpreted_single_bytes(*fonts.primary);
  return prepared;
}

Drawing draw(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance) {
  return lay_out<KeepStrokes>(fonts, utf8, style, tolerance);
}

Drawing measure(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance) {
  return lay_out<MeasureStrokes>(fonts, utf8, style, tolerance);
}

Drawing draw_each(const PreparedFonts& fonts, std::string_view utf8, const Style& style, double tolerance,
                  const StrokeVisitor& each) {
  return lay_out<LendStrokes>(fonts, utf8, style, tolerance, each);
}

Drawing draw(const FontSet& fonts, std::string_view utf8, const Style& style, double tolerance,
             const std::string& codepage) {
  return draw(prepare_fonts(fonts, codepage, false), utf8, style, tolerance);
}

}  // namespace geometry
