// The C interface (include/shxtext/shxtext.h) over the readers and the
// fonts' geometry. Every entry point turns its arguments into the core's
// values, checks them, and turns every failure, exceptions included, into an
// shx_error: nothing is printed, nothing thrown across the interface.
#include "shxtext/shxtext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font/font.h"
#include "geometry/geometry.h"
#include "platform/codepage.h"
#include "render/render.h"

// An open font is a heap object holding one or two parsed fonts and what was worked out from them
// at opening; the text calls read it through a const pointer and leave it unchanged. Both ways of
// opening end in made_font, which fills it in. A text call gathers its arguments into a Request,
// checks them, copies the prepared fonts with the style's code page put in, and runs the geometry
// inside guarded. Pointers into the object's own members are kept in it or handed out, so it must
// stay at its address until shx_font_close deletes it.
struct shx_font {
  // The facts of one of its fonts, worked out once when it is opened.
  struct Part {
    // The codepage and description pointers in here point into the two strings below, so those
    // strings must not change once describe has filled this in.
    shx_font_info info{};
    std::string codepage;
    std::string description;
    // The codes as codes_of lists them, without 0; their number is info.characters.
    std::vector<std::uint32_t> codes;
  };

  font::FontPair fonts;
  // Indexed by SHX_PART_PRIMARY and SHX_PART_BIGFONT. Without a bigfont the second entry keeps its
  // empty initial values, so font_of has to be asked before it is read.
  Part parts[2];
  // The heights, below and code page every text in these fonts is laid out with.
  geometry::PreparedFonts prepared;

  // Null for a number that is no part and for the bigfont of a font that has none. The entry
  // points rely on this as their bounds check before they index parts.
  const font::Font* font_of(int part) const {
    if (part == SHX_PART_PRIMARY) return &fonts.primary;
    if (part == SHX_PART_BIGFONT && fonts.bigfont) return &*fonts.bigfont;
    return nullptr;
  }
  // The set holds addresses of this object's own members, so it must not outlive the object.
  geometry::FontSet set() const { return {&fonts.primary, fonts.bigfont ? &*fonts.bigfont : nullptr}; }
};

namespace {

// ---- Errors -----------------------------------------------------------------

void clear(shx_error* error) {
  // The caller may pass no error at all. Entry points that take one clear it first, so a call that
  // succeeds leaves SHX_OK rather than the failure of an earlier call.
  if (error == nullptr) return;
  error->code = SHX_OK;
  error->message[0] = '\0';
}

// The message cut to the field's size, at a UTF-8 character's start, and
// without its line feed.
void fail(shx_error* error, int code, std::string_view message) {
  if (error == nullptr) return;
  while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  // One byte is held back for the terminator.
  std::size_t length = std::min(message.size(), sizeof error->message - 1);
  // message[length] is the first byte left out. If it is a continuation byte the cut falls inside
  // a character, so the cut moves back to that character's first byte and drops it whole: with a
  // limit of 99 and a two-byte character at bytes 98 and 99, 98 bytes are kept.
  if (length < message.size()) {
    while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) --length;
  }
  error->code = code;
  std::memcpy(error->message, message.data(), length);
  error->message[length] = '\0';
}

// Runs an entry point's body, turning what it throws into an error.
template <typename Body, typename Result>
Result guarded(shx_error* error, Result failed, Body body) {
  // Result is deduced from `failed`, not from the body, which is why callers write -1 for int, -1L
  // for long and a cast null pointer for a font. A body that returns a failure by itself must have
  // called fail before.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // A literal, so reporting the lack of memory needs no further allocation here.
    fail(error, SHX_ERROR_MEMORY, "out of memory");
  } catch (const std::exception& exception) {
    fail(error, SHX_ERROR_INTERNAL, std::string("internal error: ") + exception.what());
  } catch (...) {
    fail(error, SHX_ERROR_INTERNAL, "internal error");
  }
  return failed;
}

// The result is false every time, so a check can set the error and return in one statement; entry
// points with another failure value discard it with a comma.
bool null_argument(shx_error* error, const char* name) {
  fail(error, SHX_ERROR_NULL_ARGUMENT, std::string(name) + " is NULL");
  return false;
}

// The loader's one failure line, by its leading word: FSIZE (no such file),
// READ (not readable or too large), FORMAT (refused; a pair's parts that do
// not pair say so).
int code_of_load_message(std::string_view message) {
  if (message.starts_with("FSIZE")) return SHX_ERROR_NOT_FOUND;
  if (message.starts_with("READ")) return SHX_ERROR_READ;
  // These phrases are matched against the loader's wording, so rewording its messages there
  // changes the code a caller gets. They are looked for after the two leading words, which take
  // precedence.
  if (message.find("of a pair") != std::string_view::npos || message.find("pair of fonts") != std::string_view::npos) {
    return SHX_ERROR_PAIR;
  }
  return SHX_ERROR_FORMAT;
}

// ---- Font facts -------------------------------------------------------------

// Code 0 names a description and ends a text, so it is no character.
std::vector<std::uint32_t> codes_of(const font::ParsedFont& font) {
  std::vector<std::uint32_t> codes;
  if (font.kind == font::FontKind::shapes) {
    // The index in the table is the code and a zero entry means no shape, so the codes come out
    // ascending: nonzero entries at 65 and 66 give 65, 66.
    for (std::uint32_t code = 1; code < font.table.size(); ++code) {
      if (font.table[code] != 0) codes.push_back(code);
    }
    if (font.shape_255 != 0) codes.push_back(255);  // drawn by the format's reading, which the library's is
    return codes;
  }
  for (const font::Glyph& glyph : font.glyphs) {
    // A code is compared with the last one taken, so repeats are dropped when they stand side by
    // side: 65, 65, 66 gives 65, 66. Glyphs of one code have to be adjacent for the list to be
    // free of duplicates.
    if (glyph.code != 0 && (codes.empty() || codes.back() != glyph.code)) codes.push_back(glyph.code);
  }
  return codes;
}

// An empty name means there is no code page to convert from; description_as_utf8 then chooses its
// own source encoding.
std::string codepage_of(const font::ParsedFont& font) {
  switch (font.kind) {
    case font::FontKind::shapes: return "CP850";
    case font::FontKind::unifont: return "";
    case font::FontKind::bigfont: return render::bigfont_codepage(font);
  }
  return "";
}

// The public constants are mapped one by one, so the internal enumeration can be reordered without
// changing the interface's values.
int kind_of(font::FontKind kind) {
  switch (kind) {
    case font::FontKind::shapes: return SHX_KIND_SHAPES;
    case font::FontKind::unifont: return SHX_KIND_UNIFONT;
    case font::FontKind::bigfont: return SHX_KIND_BIGFONT;
  }
  return SHX_KIND_SHAPES;
}

// Declared ahead because the description's conversion needs it before utf8_fault, on which it
// rests, is defined.
bool is_utf8(std::string_view text);

// The description's bytes as UTF-8: ASCII as it is; else converted from the
// font's code page (a unifont's from UTF-8 when they are that, else Latin-1),
// each character the code page lacks as U+FFFD.
std::string description_as_utf8(const font::Font& font, const std::string& bytes, const std::string& codepage) {
  if (platform::is_ascii(bytes)) return bytes;
  // The kind is tested as well as the empty name, so a bigfont whose code page came out empty is
  // not tried as UTF-8 but goes on to Latin-1.
  if (codepage.empty() && font.index.kind == font::FontKind::unifont && is_utf8(bytes)) return bytes;
  const std::string from = codepage.empty() ? "ISO-8859-1" : codepage;
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A lead byte takes the next byte with it, whatever that is; at the very end of the text it
    // stands alone. With 0x8A as a lead byte, 8A 41 42 splits into 8A 41 and 42. Converting
    // character by character confines a failure to the character that caused it.
    const bool pair = font::is_lead_byte(font.index, static_cast<std::uint8_t>(bytes[i])) && i + 1 < bytes.size();
    characters.push_back(bytes.substr(i, pair ? 2 : 1));
    if (pair) ++i;
  }
  // One result per character in the same order, empty where the conversion failed, and all of them
  // empty when iconv does not know the code page.
  const std::vector<std::string> converted = platform::codepage_characters_as_utf8(characters, from);
  std::string utf8;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    // The ASCII fallback matters when the code page is unknown to iconv: letters and digits stay
    // readable and the other characters become U+FFFD.
    utf8 += !converted[i].empty() ? converted[i] : platform::is_ascii(characters[i]) ? characters[i] : "\xEF\xBF\xBD";
  }
  return utf8;
}

void describe(const font::Font& font, shx_font::Part& part) {
  const font::Description description = font::description_of(font);
  const geometry::FontHeight height = geometry::font_height(font);
  // The order counts: the description is converted with the code page found here, and the c_str
  // pointers further down are taken after both strings have their final values.
  part.codepage = codepage_of(font.index);
  part.description = description_as_utf8(font, description.name, part.codepage);
  part.codes = codes_of(font.index);
  part.info.kind = kind_of(font.index.kind);
  part.info.height = height.units;
  part.info.height_measured = height.measured ? 1 : 0;
  // -1 stands for a font that does not state its below.
  part.info.below = description.below ? *description.below : -1;
  part.info.codepage = part.codepage.c_str();
  part.info.characters = part.codes.size();
  part.info.description = part.description.c_str();
}

shx_font* made_font(font::FontPair fonts) {
  // The fonts are moved to their final place before describe and set take addresses inside the
  // object. The caller owns the result and gives it back through shx_font_close.
  auto* opened = new shx_font{std::move(fonts), {}, {}};
  describe(opened->fonts.primary, opened->parts[SHX_PART_PRIMARY]);
  if (opened->fonts.bigfont) describe(*opened->fonts.bigfont, opened->parts[SHX_PART_BIGFONT]);
  // A shapes font's or unifont's single-byte characters are interpreted once
  // here rather than in every text; a bigfont alone has few of them.
  const bool single_bytes_drawn = opened->fonts.primary.index.kind != font::FontKind::bigfont;
  opened->prepared = geometry::prepare_fonts(opened->set(), {}, single_bytes_drawn);
  return opened;
}

// A font from bytes, refused with the loader's words.
std::optional<font::Font> font_from_bytes(const void* data, std::size_t size, const char* which, shx_error* error) {
  // Checked before the bytes are touched, so an oversized input is refused without being read.
  if (size > static_cast<std::size_t>(font::max_font_file_bytes)) {
    fail(error, SHX_ERROR_FORMAT, std::string("FORMAT: more bytes than a font may have (") + which + ")");
    return std::nullopt;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  font::Font loaded{font::FontImage(bytes, bytes + size), {}};
  font::ParseResult parsed = font::parse_font(loaded.image);
  if (!parsed.font) {
    fail(error, SHX_ERROR_FORMAT, "FORMAT: " + parsed.refusal + " (" + which + ")");
    return std::nullopt;
  }
  loaded.index = std::move(*parsed.font);
  return loaded;
}

// ---- Texts and styles ----------------------------------------------------------

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
// The position of the first byte that breaks it, or none.
std::optional<std::size_t> utf8_fault(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // Narrowing the second byte's range is enough to shut out the bad forms: E0 80 is overlong
    // because 80 is below A0, ED A0 is a surrogate because A0 is above 9F, and F4 90 lies past
    // U+10FFFF because 90 is above 8F.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    else return i;
    // A sequence cut off by the end of the text is reported at its lead byte. So is one with a
    // wrong later byte: "ab" followed by E2 41 41 gives position 2, not 3.
    if (text.size() - i < length) return i;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = byte(i + k);
      if (k == 1 ? (next < low || next > high) : (next & 0xC0) != 0x80) return i;
    }
    i += length;
  }
  return std::nullopt;
}

bool is_utf8(std::string_view text) { return !utf8_fault(text); }

// The alignments are cast by number, so the interface's constants and the geometry's enumerators
// must keep the same values. The code page is not carried over; prepared_for applies it.
geometry::Style geometry_style(const shx_style& style) {
  geometry::Style converted;
  converted.height = style.height;
  converted.width_factor = style.width_factor;
  converted.oblique_degrees = style.oblique;
  converted.rotation_degrees = style.rotation;
  converted.halign = static_cast<geometry::HAlign>(style.halign);
  converted.valign = static_cast<geometry::VAlign>(style.valign);
  converted.line_spacing = style.line_spacing;
  converted.control_codes = style.control_codes != 0;
  return converted;
}

// Returns false every time, for use in a return statement. Integers such as halign arrive as
// doubles and %g prints them without a fraction.
bool style_fault(shx_error* error, const char* field, double value, const char* range) {
  char text[160];
  std::snprintf(text, sizeof text, "style: %s must be %s (it is %g)", field, range, value);
  fail(error, SHX_ERROR_STYLE, text);
  return false;
}

// CAD programs accept oblique angles up to 85 degrees either way.
constexpr double max_oblique_degrees = 85;

bool valid_style(const shx_style& style, shx_error* error) {
  const auto positive = [](double value) { return std::isfinite(value) && value > 0; };
  if (!positive(style.height)) return style_fault(error, "height", style.height, "a finite number above 0");
  if (!positive(style.width_factor)) return style_fault(error, "width_factor", style.width_factor, "a finite number above 0");
  // Written as a negated <= so that NaN, which compares false with everything, is refused too. -85
  // and 85 themselves pass.
  if (!(std::fabs(style.oblique) <= max_oblique_degrees)) return style_fault(error, "oblique", style.oblique, "within -85..85 degrees");
  if (!std::isfinite(style.rotation)) return style_fault(error, "rotation", style.rotation, "a finite number of degrees");
  if (style.halign < SHX_ALIGN_LEFT || style.halign > SHX_ALIGN_RIGHT) return style_fault(error, "halign", style.halign, "SHX_ALIGN_LEFT, _CENTER or _RIGHT (0..2)");
  if (style.valign < SHX_VALIGN_BASELINE || style.valign > SHX_VALIGN_TOP) return style_fault(error, "valign", style.valign, "SHX_VALIGN_BASELINE, _BOTTOM, _MIDDLE or _TOP (0..3)");
  if (!positive(style.line_spacing)) return style_fault(error, "line_spacing", style.line_spacing, "a finite number above 0");
  std::string reason;
  // Comes after the range checks because geometry_style casts the alignments to enumerators; the
  // geometry may still refuse the values for a reason of its own.
  if (!geometry::valid_style(geometry_style(style), &reason)) {
    fail(error, SHX_ERROR_STYLE, "style: " + reason);
    return false;
  }
  // A null code page means the font's own and needs no check.
  if (style.codepage != nullptr && !platform::codepage_known(style.codepage)) {
    fail(error, SHX_ERROR_CODEPAGE, std::string("style: code page not known to iconv: ") + style.codepage);
    return false;
  }
  return true;
}


// A drawing's arguments, checked: what every function that lays out a text takes.
struct Request {
  // The three pointers are borrowed from the caller for the length of one call.
  const shx_font* font;
  const char* utf8;
  const shx_style* style;
};

// The null checks must come first: the UTF-8 check reads the text up to its terminator, and
// valid_style takes the style by reference.
bool valid_request(const Request& request, shx_error* error) {
  if (request.font == nullptr) return null_argument(error, "font");
  if (request.utf8 == nullptr) return null_argument(error, "text");
  if (request.style == nullptr) return null_argument(error, "style");
  if (const std::optional<std::size_t> at = utf8_fault(request.utf8)) {
    fail(error, SHX_ERROR_UTF8, "text is not well-formed UTF-8 at byte " + std::to_string(*at));
    return false;
  }
  return valid_style(*request.style, error);
}

// The tolerance asked for, 0 for a thousandth of the height; none after
// setting the error when it is no positive number.
std::optional<double> tolerance_of(double tolerance, const shx_style& style, shx_error* error) {
  // Relies on a style already checked, whose height is above 0: a height of 2.5 gives 0.0025.
  // Negative, infinite and NaN tolerances fall through to the error.
  if (tolerance == 0) return style.height / 1000;
  if (std::isfinite(tolerance) && tolerance > 0) return tolerance;
  style_fault(error, "tolerance", tolerance, "a finite number above 0, or 0 for the default");
  return std::nullopt;
}

// The font's prepared fonts, with the style's code page where it names one.
geometry::PreparedFonts prepared_for(const Request& request) {
  // A copy, so that one style's code page does not stay behind in the font for later texts.
  geometry::PreparedFonts prepared = request.font->prepared;
  if (request.style->codepage != nullptr) prepared.codepage = request.style->codepage;
  return prepared;
}

// Measures with the tolerance that drawing uses by default, a thousandth of the height.
geometry::Drawing measured_of(const Request& request) {
  return geometry::measure(prepared_for(request), request.utf8, geometry_style(*request.style),
                           request.style->height / 1000);
}

// A stroke's points as x, y pairs into `xy`: its vertices as they are when
// it has no arc (most strokes, and all where the style distorts arcs), else
// flattened within `tolerance`.
void points_of(const geometry::Stroke& stroke, double tolerance, std::vector<double>& xy,
               std::vector<geometry::Point>& flattened) {
  xy.clear();
  // A bulge of 0 marks a straight segment. A stroke without vertices also counts as straight and
  // gives no points.
  const bool straight = std::all_of(stroke.vertices.begin(), stroke.vertices.end(),
                                    [](const geometry::Vertex& vertex) { return vertex.bulge == 0; });
  if (straight) {
    for (const geometry::Vertex& vertex : stroke.vertices) xy.insert(xy.end(), {vertex.x, vertex.y});
    return;
  }
  // append_flattened adds to what is there, so the previous stroke's points have to go first.
  flattened.clear();
  geometry::append_flattened(stroke, tolerance, flattened);
  for (const geometry::Point& point : flattened) xy.insert(xy.end(), {point.x, point.y});
}

// What shx_draw and shx_draw_arcs share: the checks, then each stroke of the
// text handed to `hand_on`, which answers true when the caller stops. 0 when
// done, 1 when stopped, -1 with *error set.
template <typename HandOn>
int draw_strokes(const shx_font* font, const char* utf8, const shx_style* style, double tolerance, bool has_callback,
                 shx_error* error, HandOn hand_on) {
  clear(error);
  const Request request{font, utf8, style};
  // Must precede the tolerance, which reads the style's height through the pointer checked here.
  if (!valid_request(request, error)) return -1;
  if (!has_callback) return null_argument(error, "stroke"), -1;
  const std::optional<double> within = tolerance_of(tolerance, *style, error);
  if (!within) return -1;
  // The caller's function runs inside this body as well, so an exception it throws becomes an
  // error too.
  return guarded(error, -1, [&] {
    bool stopped = false;
    geometry::draw_each(prepared_for(request), utf8, geometry_style(*style), *within, [&](const geometry::Stroke& piece) {
      // The two answers are opposite: hand_on says true to stop, while draw_each is told true to
      // go on. The flag outlives the loop to tell a stopped drawing from a finished one.
      stopped = hand_on(piece, *within);
      return !stopped;
    });
    return stopped ? 1 : 0;
  });
}

}  // namespace

// ---- Versions -------------------------------------------------------------------

extern "C" {

int shx_version(void) { return SHXTEXT_VERSION_NUMBER; }

const char* shx_version_string(void) {
#define SHXTEXT_TEXT(x) #x
// Two steps are needed because # does not expand its argument: the version macros are expanded on
// the way through this one and then quoted. 1, 2 and 3 become "1" "." "2" "." "3", which the
// compiler joins to "1.2.3".
#define SHXTEXT_VERSION_TEXT(major, minor, patch) SHXTEXT_TEXT(major) "." SHXTEXT_TEXT(minor) "." SHXTEXT_TEXT(patch)
  return SHXTEXT_VERSION_TEXT(SHXTEXT_VERSION_MAJOR, SHXTEXT_VERSION_MINOR, SHXTEXT_VERSION_PATCH);
}

const char* shx_error_string(int code) {
  switch (code) {
    case SHX_OK: return "no error";
    case SHX_ERROR_NULL_ARGUMENT: return "a required pointer is NULL";
    case SHX_ERROR_NOT_FOUND: return "font file not found";
    case SHX_ERROR_READ: return "font file cannot be read";
    case SHX_ERROR_FORMAT: return "not a font this library reads";
    case SHX_ERROR_PAIR: return "the fonts do not make a pair";
    case SHX_ERROR_UTF8: return "text is not well-formed UTF-8";
    case SHX_ERROR_STYLE: return "style value out of range";
    case SHX_ERROR_CODEPAGE: return "unknown code page";
    case SHX_ERROR_MEMORY: return "out of memory";
    case SHX_ERROR_ARGUMENT: return "argument out of range";
    case SHX_ERROR_INTERNAL: return "internal error";
  }
  // Reached for numbers that are none of the codes above, so the result is never null.
  return "unknown error";
}

// ---- Fonts ----------------------------------------------------------------------

shx_font* shx_font_open(const char* name, shx_error* error) {
  clear(error);
  if (name == nullptr) return null_argument(error, "name"), nullptr;
  return guarded(error, static_cast<shx_font*>(nullptr), [&]() -> shx_font* {
    font::FontsOutcome loaded = font::load_fonts_named(name);
    if (loaded.status != 0) {
      std::string message = loaded.message;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      // A pair's failures name the part; a single font's gets its name too.
      if (message.empty() || message.back() != ')') message += std::string(" (") + name + ")";
      fail(error, code_of_load_message(message), message);
      return nullptr;
    }
    return made_font(std::move(loaded.fonts));
  });
}

shx_font* shx_font_open_memory(const void* data, size_t size, const void* bigfont, size_t bigfont_size,
                               shx_error* error) {
  clear(error);
  // A null pointer with size 0 passes as an empty font and is left to the parser.
  if (data == nullptr && size != 0) return null_argument(error, "data"), nullptr;
  if (bigfont == nullptr && bigfont_size != 0) return null_argument(error, "bigfont"), nullptr;
  return guarded(error, static_cast<shx_font*>(nullptr), [&]() -> shx_font* {
    // The pointer decides, not the size: a bigfont pointer with size 0 still asks for a pair.
    const bool pair = bigfont != nullptr;
    std::optional<font::Font> primary = font_from_bytes(data, size, pair ? "primary font" : "font", error);
    if (!primary) return nullptr;
    font::FontPair fonts{std::move(*primary), std::nullopt};
    if (pair) {
      // Refused only as the first of a pair; a bigfont opened alone goes through.
      if (fonts.primary.index.kind == font::FontKind::bigfont) {
        fail(error, SHX_ERROR_PAIR, "FORMAT: a bigfont cannot be the first font of a pair (primary font)");
        return nullptr;
      }
      fonts.bigfont = font_from_bytes(bigfont, bigfont_size, "bigfont", error);
      if (!fonts.bigfont) return nullptr;
      if (fonts.bigfont->index.kind != font::FontKind::bigfont) {
        fail(error, SHX_ERROR_PAIR, "FORMAT: the second font of a pair is not a bigfont (bigfont)");
        return nullptr;
      }
    }
    return made_font(std::move(fonts));
  });
}

// Closing NULL does nothing. The strings that shx_font_get_info handed out end with the font.
void shx_font_close(shx_font* font) { delete font; }

int shx_font_is_pair(const shx_font* font) { return font != nullptr && font->fonts.bigfont ? 1 : 0; }

int shx_font_get_info(const shx_font* font, int part, shx_font_info* info, shx_error* error) {
  clear(error);
  if (font == nullptr) return null_argument(error, "font"), -1;
  if (info == nullptr) return null_argument(error, "info"), -1;
  // Has to stand before parts is indexed, since the part number comes straight from the caller.
  if (font->font_of(part) == nullptr) {
    fail(error, SHX_ERROR_ARGUMENT, part == SHX_PART_BIGFONT ? "the font is no pair: it has no bigfont" : "part must be SHX_PART_PRIMARY or SHX_PART_BIGFONT");
    return -1;
  }
  *info = font->parts[part].info;
  return 0;
}

long shx_font_codes(const shx_font* font, int part, uint32_t* codes, size_t capacity, shx_error* error) {
  clear(error);
  if (font == nullptr) return null_argument(error, "font"), -1;
  if (codes == nullptr && capacity != 0) return null_argument(error, "codes"), -1;
  if (font->font_of(part) == nullptr) {
    fail(error, SHX_ERROR_ARGUMENT, part == SHX_PART_BIGFONT ? "the font is no pair: it has no bigfont" : "part must be SHX_PART_PRIMARY or SHX_PART_BIGFONT");
    return -1;
  }
  const std::vector<std::uint32_t>& all = font->parts[part].codes;
  // Stores as many as fit, while the return value is the full count: 200 codes with a capacity of
  // 50 store 50 and return 200. A null array with capacity 0 therefore asks for the size alone.
  std::copy_n(all.begin(), std::min(capacity, all.size()), codes);
  return static_cast<long>(all.size());
}

// ---- Styles and drawing ------------------------------------------------------------

void shx_style_init(shx_style* style) {
  if (style == nullptr) return;
  // These defaults pass valid_style as they are, so a caller can change just the fields it needs.
  style->height = 1;
  style->width_factor = 1;
  style->oblique = 0;
  style->rotation = 0;
  style->halign = SHX_ALIGN_LEFT;
  style->valign = SHX_VALIGN_BASELINE;
  style->line_spacing = 1;
  style->control_codes = 1;
  style->codepage = nullptr;
}

int shx_draw(const shx_font* font, const char* utf8, const shx_style* style, double tolerance, shx_stroke_fn stroke,
             void* user, shx_error* error) {
  // Both buffers live outside the callback so that their memory is reused from stroke to stroke.
  // The caller's function gets a pointer into xy that holds until it returns, since the next
  // stroke overwrites it.
  std::vector<double> xy;
  std::vector<geometry::Point> flattened;
  return draw_strokes(font, utf8, style, tolerance, stroke != nullptr, error,
                      [&](const geometry::Stroke& piece, double within) {
                        points_of(piece, within, xy, flattened);
                        return stroke(user, xy.data(), xy.size() / 2) != 0;
                      });
}

// Hands on vertices with their bulges instead of flattened points. The tolerance is still checked
// and passed to draw_each, so a bad one fails here as well.
int shx_draw_arcs(const shx_font* font, const char* utf8, const shx_style* style, double tolerance,
                  shx_arc_stroke_fn stroke, void* user, shx_error* error) {
  std::vector<shx_vertex> vertices;
  return draw_strokes(font, utf8, style, tolerance, stroke != nullptr, error,
                      [&](const geometry::Stroke& piece, double) {
                        vertices.clear();
                        for (const geometry::Vertex& vertex : piece.vertices) {
                          vertices.push_back({vertex.x, vertex.y, vertex.bulge});
                        }
                        return stroke(user, vertices.data(), vertices.size()) != 0;
                      });
}

int shx_measure(const shx_font* font, const char* utf8, const shx_style* style, shx_extent* extent,
                shx_error* error) {
  clear(error);
  const Request request{font, utf8, style};
  if (!valid_request(request, error)) return -1;
  if (extent == nullptr) return null_argument(error, "extent"), -1;
  return guarded(error, -1, [&] {
    const geometry::Drawing drawing = measured_of(request);
    const geometry::Box& box = drawing.extent;
    *extent = shx_extent{};
    extent->empty = box.empty ? 1 : 0;
    // For a text without extent the four bounds keep the zeros of the reset above, so callers must
    // look at empty to tell that from a box at the origin.
    if (!box.empty) {
      extent->min_x = box.min_x;
      extent->min_y = box.min_y;
      extent->max_x = box.max_x;
      extent->max_y = box.max_y;
    }
    extent->advance = drawing.advance;
    // Line feeds plus one: "a\nb" has 2 lines, "a\n" also 2, and an empty text 1.
    extent->lines = 1 + static_cast<std::size_t>(std::count(utf8, utf8 + std::strlen(utf8), '\n'));
    extent->missing = drawing.missing.size();
    return 0;
  });
}

long shx_missing(const shx_font* font, const char* utf8, const shx_style* style, uint32_t* characters,
                 size_t capacity, shx_error* error) {
  clear(error);
  const Request request{font, utf8, style};
  if (!valid_request(request, error)) return -1;
  if (characters == nullptr && capacity != 0) return null_argument(error, "characters"), -1;
  return guarded(error, -1L, [&] {
    const geometry::Drawing drawing = measured_of(request);
    // Limits what is written, not what is returned: the result is the full number missing, so a
    // larger one than capacity tells the caller to ask again with more room.
    const std::size_t stored = std::min(capacity, drawing.missing.size());
    for (std::size_t i = 0; i < stored; ++i) characters[i] = drawing.missing[i].character;
    return static_cast<long>(drawing.missing.size());
  });
}

}  // extern "C"
