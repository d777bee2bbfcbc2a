// The Python module shxtext: the C library's fonts as a class, its errors as
// exceptions. Everything goes through the C interface, so Python draws exactly
// what C does. Drawing runs without the interpreter lock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shxtext/shxtext.h"

namespace py = pybind11;

namespace {

// ---- Errors -------------------------------------------------------------------

// FontError is the base of all; FontFileError is also an OSError (a file that
// cannot be found or read), FontFormatError and StyleError also ValueErrors
// (bytes that are no font, fonts that make no pair; a style value, a text or a
// code page out of range).
struct Exceptions {
  // Each pointer keeps the reference returned when its type was created and never gives it up, so
  // a type stays valid here even if a script deletes the name from the module.
  PyObject* font_error = nullptr;
  PyObject* file_error = nullptr;
  PyObject* format_error = nullptr;
  PyObject* style_error = nullptr;
};
// All four pointers are null until `make_exceptions` runs during module initialization; `raise`
// and `raise_style` depend on that having happened.
Exceptions exceptions;

// Creates one exception type and publishes it in the module under `name`. `bases` is either a
// single class or a tuple of classes, both of which Python accepts here. The caller gets an owned
// reference to the new type.
PyObject* new_exception(py::module_& module, const char* name, PyObject* bases, const char* doc) {
  // Python requires the dotted form "module.Class" here and takes the type's module from the part
  // before the dot, so "FontError" becomes "shxtext.FontError".
  const std::string qualified = std::string("shxtext.") + name;
  PyObject* type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, nullptr);
  // On failure Python has already set its own error; `error_already_set` picks that one up, so no
  // message is added.
  if (type == nullptr) throw py::error_already_set();
  // `add_object` takes a reference of its own, which leaves the one from the creation call for the
  // caller to keep.
  module.add_object(name, py::handle(type));
  return type;
}

// FontError has to be created first, because the other three types name it in their base tuples.
// The format and style errors share one tuple, so both can be caught as FontError or as
// ValueError.
void make_exceptions(py::module_& module) {
  exceptions.font_error = new_exception(module, "FontError", PyExc_Exception, "Any error of shxtext.");
  const py::tuple file_bases = py::make_tuple(py::handle(exceptions.font_error), py::handle(PyExc_OSError));
  exceptions.file_error = new_exception(module, "FontFileError", file_bases.ptr(),
                                        "A font file that cannot be found or read (an OSError).");
  const py::tuple value_bases = py::make_tuple(py::handle(exceptions.font_error), py::handle(PyExc_ValueError));
  exceptions.format_error = new_exception(module, "FontFormatError", value_bases.ptr(),
                                          "Bytes that are no font, or fonts that make no pair (a ValueError).");
  exceptions.style_error = new_exception(module, "StyleError", value_bases.ptr(),
                                         "A style value, text or code page out of range (a ValueError).");
}

// Turns a failed library call's error record into a Python exception. It creates Python objects,
// so the interpreter lock must be held; the drawing methods therefore call it only after their
// unlocked block has closed.
[[noreturn]] void raise(const shx_error& error) {
  switch (error.code) {
    case SHX_ERROR_NOT_FOUND:
    case SHX_ERROR_READ: {
      // An OSError built from two arguments fills `errno` and `strerror`. A missing font thus
      // shows ENOENT and an unreadable one EIO, and scripts can test `errno` as with any other
      // OSError.
      const int number = error.code == SHX_ERROR_NOT_FOUND ? ENOENT : EIO;
      PyErr_SetObject(exceptions.file_error, py::make_tuple(number, error.message).ptr());
      break;
    }
    case SHX_ERROR_FORMAT:
    case SHX_ERROR_PAIR: PyErr_SetString(exceptions.format_error, error.message); break;
    // Running out of memory is reported as Python's own MemoryError, which `except FontError` does
    // not catch.
    case SHX_ERROR_MEMORY: PyErr_SetString(PyExc_MemoryError, error.message); break;
    case SHX_ERROR_UTF8:
    case SHX_ERROR_STYLE:
    case SHX_ERROR_CODEPAGE: PyErr_SetString(exceptions.style_error, error.message); break;
    // A code without a case of its own still surfaces as the base FontError with the library's
    // message.
    default: PyErr_SetString(exceptions.font_error, error.message); break;
  }
  // The constructor fetches the pending Python error, so one of the branches above must have set
  // it first. pybind11 hands it back to the interpreter when the exception leaves the bound
  // function.
  throw py::error_already_set();
}

// For style values refused here, before the library is called; they raise the same StyleError as
// the library's own style errors.
[[noreturn]] void raise_style(const std::string& message) {
  PyErr_SetString(exceptions.style_error, message.c_str());
  throw py::error_already_set();
}

// ---- Styles -------------------------------------------------------------------

int halign_of(const std::string& name) {
  // The comparison is exact and case-sensitive: "Left" matches nothing and falls through to the
  // StyleError. `raise_style` does not return, so no value is needed after it.
  if (name == "left") return SHX_ALIGN_LEFT;
  if (name == "center") return SHX_ALIGN_CENTER;
  if (name == "right") return SHX_ALIGN_RIGHT;
  raise_style("style: halign must be \"left\", \"center\" or \"right\" (it is \"" + name + "\")");
}

int valign_of(const std::string& name) {
  if (name == "baseline") return SHX_VALIGN_BASELINE;
  if (name == "bottom") return SHX_VALIGN_BOTTOM;
  if (name == "middle") return SHX_VALIGN_MIDDLE;
  if (name == "top") return SHX_VALIGN_TOP;
  raise_style("style: valign must be \"baseline\", \"bottom\", \"middle\" or \"top\" (it is \"" + name + "\")");
}

// A style as the keyword arguments give it; `codepage` must outlive its use.
struct StyleArguments {
  // `style_arguments` fills this struct by position. Swapping two of the doubles here without
  // changing it there would still compile, but would exchange, say, the oblique and rotation
  // angles.
  double height = 1, width_factor = 1, oblique = 0, rotation = 0;
  std::string halign = "left", valign = "baseline";
  double line_spacing = 1;
  bool control_codes = true;
  std::optional<std::string> codepage;

  // Builds the C style anew on each call. An unknown alignment name throws from here, so callers
  // do this while they still hold the interpreter lock.
  shx_style style() const {
    shx_style style;
    // Initialized before the assignments, so a field of `shx_style` that is not set below keeps
    // the library's default.
    shx_style_init(&style);
    style.height = height;
    style.width_factor = width_factor;
    style.oblique = oblique;
    style.rotation = rotation;
    style.halign = halign_of(halign);
    style.valign = valign_of(valign);
    style.line_spacing = line_spacing;
    style.control_codes = control_codes ? 1 : 0;
    // The pointer is borrowed from this object's string. None becomes a null pointer, whereas an
    // empty string stays a non-null one.
    style.codepage = codepage ? codepage->c_str() : nullptr;
    return style;
  }
};

// A str's UTF-8; lone surrogates come through, for the library to refuse.
std::string utf8_of(const py::str& text) {
  // The default error handling would raise UnicodeEncodeError at a lone surrogate. With
  // "surrogatepass", U+D800 is encoded as the three bytes ED A0 80 instead.
  PyObject* bytes = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass");
  if (bytes == nullptr) throw py::error_already_set();
  // Takes over the new reference, so the bytes object is released once its contents are copied
  // into the returned string.
  return py::reinterpret_steal<py::bytes>(bytes);
}

// ---- Fonts ---------------------------------------------------------------------

using Points = std::vector<std::pair<double, double>>;
using Vertices = std::vector<std::tuple<double, double, double>>;

// Owns one library font handle for the life of the Python object. The drawing and measuring
// methods follow one pattern: convert the Python arguments to plain C++ data, release the
// interpreter lock for the library call, then take it back to raise an error or build the result.
class Font {
 public:
  explicit Font(const std::string& name) {
    shx_error error;
    font_ = shx_font_open(name.c_str(), &error);
    if (font_ == nullptr) raise(error);
  }
  // Opens a font from copies of the Python bytes. A bigfont of None is passed as a null pointer;
  // an empty bytes object is passed as a non-null pointer with size 0, so the two remain
  // distinguishable to the library.
  static Font from_bytes(const py::bytes& data, const std::optional<py::bytes>& bigfont) {
    const std::string primary = data;
    const std::string second = bigfont ? std::string(*bigfont) : std::string();
    shx_error error;
    shx_font* opened = shx_font_open_memory(primary.data(), primary.size(), bigfont ? second.data() : nullptr,
                                            second.size(), &error);
    if (opened == nullptr) raise(error);
    return Font(opened);
  }
  // Leaves the source with a null handle, so that of the two destructors only one receives the
  // real handle and the font is not closed twice.
  Font(Font&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
  // A copy would close the same handle twice. With both assignments deleted as well, an object
  // never replaces the handle it holds.
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  Font& operator=(Font&&) = delete;
  ~Font() { shx_font_close(font_); }

  py::dict info() const {
    py::dict facts = info_of(SHX_PART_PRIMARY);
    // The bigfont part is queried only for a pair. Its facts are nested as a dict of the same
    // shape, but without a "bigfont" key of its own.
    facts["bigfont"] = shx_font_is_pair(font_) ? py::object(info_of(SHX_PART_BIGFONT)) : py::none();
    return facts;
  }

  std::vector<std::uint32_t> codes(bool bigfont) const {
    const int part = bigfont ? SHX_PART_BIGFONT : SHX_PART_PRIMARY;
    shx_error error;
    // The first call passes no buffer and only asks for the number of codes; the second fills a
    // vector of that size. A negative count signals failure, so it must be checked before the
    // conversion to an unsigned size.
    const long count = shx_font_codes(font_, part, nullptr, 0, &error);
    if (count < 0) raise(error);
    std::vector<std::uint32_t> codes(static_cast<std::size_t>(count));
    shx_font_codes(font_, part, codes.data(), codes.size(), &error);
    return codes;
  }

  std::vector<Points> strokes(const py::str& text, const StyleArguments& arguments, std::optional<double> tolerance) const {
    // The stroke type and the callback must agree: the vector travels through the library as a
    // `void*`, and `add_points` casts it back to a vector of `Points`. The compiler cannot notice
    // a mismatch.
    return drawn<Points>(shx_draw, add_points, text, arguments, tolerance);
  }

  std::vector<Vertices> arcs(const py::str& text, const StyleArguments& arguments, std::optional<double> tolerance) const {
    return drawn<Vertices>(shx_draw_arcs, add_vertices, text, arguments, tolerance);
  }

  // What `draw` (shx_draw or shx_draw_arcs) hands its callback, collected
  // with the interpreter's lock released.
  template <typename Stroke, typename Draw, typename Callback>
  std::vector<Stroke> drawn(Draw draw, Callback add, const py::str& text, const StyleArguments& arguments,
                            std::optional<double> tolerance) const {
    // The text and the style are converted before the lock is released, since both steps use
    // Python objects or may raise a Python exception.
    const std::string utf8 = utf8_of(text);
    const shx_style style = arguments.style();
    std::vector<Stroke> strokes;
    shx_error error;
    int status = 0;
    {
      // The braces set how long the lock is released: it is taken back at the closing one, before
      // `raise` or the conversion of the result touches Python.
      py::gil_scoped_release unlocked;
      // A tolerance of None is passed as 0, so an explicit 0 from Python has the same effect.
      status = draw(font_, utf8.c_str(), &style, tolerance.value_or(0), add, &strokes, &error);
    }
    // On failure the strokes collected so far are dropped with the local vector; the caller gets
    // the exception and no partial drawing.
    if (status < 0) raise(error);
    return strokes;
  }

  py::dict measure(const py::str& text, const StyleArguments& arguments) const {
    const std::string utf8 = utf8_of(text);
    const shx_style style = arguments.style();
    shx_extent extent;
    shx_error error;
    int status = 0;
    {
      py::gil_scoped_release unlocked;
      status = shx_measure(font_, utf8.c_str(), &style, &extent, &error);
    }
    if (status < 0) raise(error);
    py::dict measured;
    // The four bounds are read only when the library reports ink; a text without any gives None
    // rather than a box of meaningless numbers.
    measured["extent"] = extent.empty ? py::object(py::none())
                                      : py::object(py::make_tuple(extent.min_x, extent.min_y, extent.max_x, extent.max_y));
    measured["advance"] = extent.advance;
    measured["lines"] = extent.lines;
    measured["missing"] = extent.missing;
    return measured;
  }

  std::u32string missing(const py::str& text, const StyleArguments& arguments) const {
    const std::string utf8 = utf8_of(text);
    const shx_style style = arguments.style();
    shx_error error;
    // Counts first and fills second, as `codes` does, with the same text and style in both calls.
    // The interpreter lock stays held throughout.
    const long count = shx_missing(font_, utf8.c_str(), &style, nullptr, 0, &error);
    if (count < 0) raise(error);
    std::vector<std::uint32_t> characters(static_cast<std::size_t>(count));
    shx_missing(font_, utf8.c_str(), &style, characters.data(), characters.size(), &error);
    // Each 32-bit code becomes one character, and pybind11 converts the result to a str: 0x41 and
    // 0x3A9 give a str of length two.
    return std::u32string(characters.begin(), characters.end());
  }

 private:
  // Takes ownership of a handle that is already open; `from_bytes` uses it after its null check.
  explicit Font(shx_font* font) : font_(font) {}

  py::dict info_of(int part) const {
    shx_font_info facts;
    shx_error error;
    if (shx_font_get_info(font_, part, &facts, &error) != 0) raise(error);
    // Indexed directly by the library's kind number, so the order must follow those values: 0
    // gives "shapes", 1 "unifont" and 2 "bigfont". A new kind in the library needs an entry here
    // too.
    static const char* const kinds[] = {"shapes", "unifont", "bigfont"};
    py::dict info;
    info["kind"] = kinds[facts.kind];
    info["height"] = facts.height;
    info["height_measured"] = facts.height_measured != 0;
    // A negative value stands for no value and becomes None, while 0 is a real measurement and
    // stays 0.
    info["below"] = facts.below >= 0 ? py::object(py::int_(facts.below)) : py::object(py::none());
    info["codepage"] = facts.codepage;
    info["characters"] = facts.characters;
    info["description"] = py::str(facts.description);
    return info;
  }

  // Called back by the library with one stroke at a time; `user` is the vector that `drawn` passed
  // in. It runs without the interpreter lock, so it must not touch a Python object. Being static,
  // it converts to a plain C function pointer.
  static int add_points(void* user, const double* xy, std::size_t count) {
    Points& points = static_cast<std::vector<Points>*>(user)->emplace_back();
    points.reserve(count);
    // The coordinates are interleaved: with a count of 2, the values 0, 1, 2, 3 become the points
    // (0, 1) and (2, 3).
    for (std::size_t i = 0; i < count; ++i) points.emplace_back(xy[2 * i], xy[2 * i + 1]);
    return 0;
  }
  // The counterpart of `add_points` for `arcs`, under the same rule about Python objects. Each
  // vertex also keeps its bulge, as the third item of the tuple.
  static int add_vertices(void* user, const shx_vertex* vertices, std::size_t count) {
    Vertices& stroke = static_cast<std::vector<Vertices>*>(user)->emplace_back();
    stroke.reserve(count);
    for (std::size_t i = 0; i < count; ++i) stroke.emplace_back(vertices[i].x, vertices[i].y, vertices[i].bulge);
    return 0;
  }

  // Null only after a move; the constructors throw rather than leave an object without a font.
  shx_font* font_ = nullptr;
};

// The style's keyword arguments, shared by every method that lays out a text.
StyleArguments style_arguments(double height, double width_factor, double oblique, double rotation, std::string halign,
                               std::string valign, double line_spacing, bool control_codes,
                               std::optional<std::string> codepage) {
  // The order must match the field declarations of `StyleArguments`. The strings are moved because
  // they arrive by value.
  return {height, width_factor, oblique, rotation, std::move(halign), std::move(valign), line_spacing, control_codes,
          std::move(codepage)};
}

}  // namespace

PYBIND11_MODULE(shxtext, module) {
  module.doc() = "SHX stroke fonts (shapes fonts, unifonts and bigfonts) read and drawn as CAD programs draw them.";
  module.attr("__version__") = shx_version_string();
  module.attr("__license__") = "MIT";
  // Comes before the class is registered, so that no method can fail while the exception pointers
  // are still null.
  make_exceptions(module);

  using namespace pybind11::literals;

  py::class_<Font>(module, "Font", "An SHX font, or a pair \"primary,bigfont\", opened by name or from bytes.")
      .def(py::init<const std::string&>(), "name"_a,
           "Opens a font as the shxtext program finds it: a path, a name in SHXTEXT_FONTS or among the installed "
           "fonts, or a pair \"primary,bigfont\".")
      .def_static("from_bytes", &Font::from_bytes, "data"_a, "bigfont"_a = py::none(),
                  "Opens a font from a file's bytes, with a bigfont's bytes for a pair.")
      .def_property_readonly("info", &Font::info,
                             "The font's facts: kind, height, height_measured, below, codepage, characters, "
                             "description, and the same for its bigfont under \"bigfont\" (None when no pair).")
      .def("codes", &Font::codes, "bigfont"_a = false,
           "The character codes the font (or the pair's bigfont) defines, ascending.")
      .def(
          "strokes",
          [](const Font& font, const py::str& text, double height, double width_factor, double oblique,
             double rotation, std::string halign, std::string valign, double line_spacing, bool control_codes,
             std::optional<std::string> codepage, std::optional<double> tolerance) {
            // The temporary `StyleArguments` lives until the whole call has finished, which keeps
            // the borrowed code page pointer valid while the library draws. The lambda exists to
            // give Python flat keyword arguments in place of that struct.
            return font.strokes(text, style_arguments(height, width_factor, oblique, rotation, std::move(halign),
                                                      std::move(valign), line_spacing, control_codes, std::move(codepage)),
                                tolerance);
          },
          "text"_a, py::kw_only(), "height"_a = 1.0, "width_factor"_a = 1.0, "oblique"_a = 0.0, "rotation"_a = 0.0,
          "halign"_a = "left", "valign"_a = "baseline", "line_spacing"_a = 1.0, "control_codes"_a = true,
          "codepage"_a = py::none(), "tolerance"_a = py::none(),
          "The text's strokes as lists of (x, y), drawing units, y upward; arcs flattened within tolerance "
          "(None: a thousandth of the height).")
      .def(
          "arcs",
          [](const Font& font, const py::str& text, double height, double width_factor, double oblique,
             double rotation, std::string halign, std::string valign, double line_spacing, bool control_codes,
             std::optional<std::string> codepage, std::optional<double> tolerance) {
            return font.arcs(text, style_arguments(height, width_factor, oblique, rotation, std::move(halign),
                                                   std::move(valign), line_spacing, control_codes, std::move(codepage)),
                             tolerance);
          },
          "text"_a, py::kw_only(), "height"_a = 1.0, "width_factor"_a = 1.0, "oblique"_a = 0.0, "rotation"_a = 0.0,
          "halign"_a = "left", "valign"_a = "baseline", "line_spacing"_a = 1.0, "control_codes"_a = true,
          "codepage"_a = py::none(), "tolerance"_a = py::none(),
          "The text's strokes as lists of (x, y, bulge), arcs kept where the style keeps circles circles.")
      .def(
          "measure",
          [](const Font& font, const py::str& text, double height, double width_factor, double oblique,
             double rotation, std::string halign, std::string valign, double line_spacing, bool control_codes,
             std::optional<std::string> codepage) {
            // Measuring takes no tolerance, so this signature ends at `codepage`. The keyword
            // defaults are written out for each method, and a changed default has to be changed in
            // all four.
            return font.measure(text, style_arguments(height, width_factor, oblique, rotation, std::move(halign),
                                                      std::move(valign), line_spacing, control_codes,
                                                      std::move(codepage)));
          },
          "text"_a, py::kw_only(), "height"_a = 1.0, "width_factor"_a = 1.0, "oblique"_a = 0.0, "rotation"_a = 0.0,
          "halign"_a = "left", "valign"_a = "baseline", "line_spacing"_a = 1.0, "control_codes"_a = true,
          "codepage"_a = py::none(),
          "The text's extent (min_x, min_y, max_x, max_y, or None without ink), advance, lines and the number "
          "of missing characters, as a dict.")
      .def(
          "missing",
          [](const Font& font, const py::str& text, double height, double width_factor, double oblique,
             double rotation, std::string halign, std::string valign, double line_spacing, bool control_codes,
             std::optional<std::string> codepage) {
            return font.missing(text, style_arguments(height, width_factor, oblique, rotation, std::move(halign),
                                                      std::move(valign), line_spacing, control_codes,
                                                      std::move(codepage)));
          },
          "text"_a, py::kw_only(), "height"_a = 1.0, "width_factor"_a = 1.0, "oblique"_a = 0.0, "rotation"_a = 0.0,
          "halign"_a = "left", "valign"_a = "baseline", "line_spacing"_a = 1.0, "control_codes"_a = true,
          "codepage"_a = py::none(), "The characters of the text the fonts lack, each once, as a str.");
}
