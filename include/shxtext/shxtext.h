/* shxtext: SHX stroke fonts (shapes fonts, unifonts and bigfonts) read and
 * drawn as CAD programs draw them, for other programs to embed.
 *
 * Plain C, usable from C and C++. Every type a caller holds is opaque or a
 * plain struct it fills in itself; failures are values (an shx_error and a
 * return value), never a print or an exit. The library has no global state:
 * any function may be called from several threads at once. A font does not
 * change after it is opened, so one font may be drawn with from several
 * threads at once; only shx_font_close must not overlap any other use of it.
 *
 * Units: a font's own units (as in its file) in shx_font_get_info; drawing
 * units everywhere else, with x to the right and y upward (CAD's axes) and
 * the start of the text's first baseline at (0, 0).
 *
 * Texts are UTF-8. A newline starts a new line. Characters become the fonts'
 * codes by the fonts' kinds: a unifont's Unicode code points; a shapes font's
 * code page 850 (or the style's code page); a bigfont's code page (the style's,
 * else the one its lead-byte ranges show). Text that is not well-formed UTF-8
 * is refused with SHX_ERROR_UTF8.
 *
 * The MIT license; see the LICENSE file that comes with the library. */
#ifndef SHXTEXT_SHXTEXT_H
#define SHXTEXT_SHXTEXT_H

#include <stddef.h>
#include <stdint.h>

/* The version of this header; shx_version() gives the library's. */
#define SHXTEXT_VERSION_MAJOR 1
#define SHXTEXT_VERSION_MINOR 1
#define SHXTEXT_VERSION_PATCH 0
#define SHXTEXT_VERSION_ENCODE(major, minor, patch) ((major) * 10000 + (minor) * 100 + (patch))
#define SHXTEXT_VERSION_NUMBER \
    SHXTEXT_VERSION_ENCODE(SHXTEXT_VERSION_MAJOR, SHXTEXT_VERSION_MINOR, SHXTEXT_VERSION_PATCH)

/* Marks every function the library exports; nothing else leaves it. */
#if defined(_WIN32)
#  define SHX_API
#elif defined(__GNUC__)
#  define SHX_API __attribute__((visibility("default")))
#else
#  define SHX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Versions ----------------------------------------------------------- */

/* The library's version, encoded as SHXTEXT_VERSION_ENCODE does. */
SHX_API int shx_version(void);
/* The same as text, "1.1.0". The string is static. */
SHX_API const char *shx_version_string(void);

/* ---- Errors ------------------------------------------------------------- */

typedef enum shx_error_code {
    SHX_OK = 0,
    SHX_ERROR_NULL_ARGUMENT = 1, /* a pointer that must not be NULL was */
    SHX_ERROR_NOT_FOUND = 2,     /* no font file of that name */
    SHX_ERROR_READ = 3,          /* the file exists but cannot be read (or is too large) */
    SHX_ERROR_FORMAT = 4,        /* the bytes are no font this library reads: damaged or unknown */
    SHX_ERROR_PAIR = 5,          /* a pair "primary,bigfont" whose parts do not make a pair */
    SHX_ERROR_UTF8 = 6,          /* a text that is not well-formed UTF-8 */
    SHX_ERROR_STYLE = 7,         /* a style value out of its range, or a bad tolerance */
    SHX_ERROR_CODEPAGE = 8,      /* a code page the system's iconv does not know */
    SHX_ERROR_MEMORY = 9,        /* memory ran out */
    SHX_ERROR_ARGUMENT = 10,     /* any other argument out of its range */
    SHX_ERROR_INTERNAL = 11      /* a fault of the library itself */
} shx_error_code;

/* A failure's code (an shx_error_code, 0: no error) and its message, one line
 * of UTF-8 without a line feed, NUL-terminated. Every function that takes an
 * shx_error * accepts NULL there, and sets code 0 and an empty message on
 * success. */
typedef struct shx_error {
    int code;
    char message[256];
} shx_error;

/* A short fixed description of an error code, such as "font file not found";
 * "unknown error" for a code that is none. The string is static. */
SHX_API const char *shx_error_string(int code);

/* ---- Fonts -------------------------------------------------------------- */

typedef struct shx_font shx_font;

/* A font by name, found as the shxtext program finds fonts: a path (".shx"
 * added unless the name ends in it, letters' case ignored where no file has
 * the exact name); a bare name not in the current directory is looked for in
 * the folders of SHXTEXT_FONTS (colon-separated), then among the project's
 * installed fonts. "primary,bigfont" is a pair as CAD text styles pair them:
 * a shapes font or unifont for single-byte codes and a bigfont for
 * double-byte ones. NULL on failure, the reason in *error (which may be NULL):
 * SHX_ERROR_NOT_FOUND, SHX_ERROR_READ, SHX_ERROR_FORMAT, SHX_ERROR_PAIR,
 * SHX_ERROR_NULL_ARGUMENT. */
SHX_API shx_font *shx_font_open(const char *name, shx_error *error);

/* The same from a font file's bytes in memory, which are copied; bigfont (and
 * bigfont_size) may be NULL (0) for a font alone. With a bigfont, data is the
 * pair's primary font. */
SHX_API shx_font *shx_font_open_memory(const void *data, size_t size, const void *bigfont, size_t bigfont_size,
                                       shx_error *error);

/* Frees the font. NULL is allowed and does nothing. */
SHX_API void shx_font_close(shx_font *font);

/* The kinds of SHX font. */
typedef enum shx_font_kind {
    SHX_KIND_SHAPES = 0,  /* characters 1..254 */
    SHX_KIND_UNIFONT = 1, /* characters numbered by Unicode code point */
    SHX_KIND_BIGFONT = 2  /* double-byte characters of a code page */
} shx_font_kind;

/* Which font of an opened font: its primary font (the font itself when it is
 * no pair), or the bigfont of a pair. */
typedef enum shx_font_part { SHX_PART_PRIMARY = 0, SHX_PART_BIGFONT = 1 } shx_font_part;

/* 1 when the font is a pair (it has a SHX_PART_BIGFONT), else 0 (NULL too). */
SHX_API int shx_font_is_pair(const shx_font *font);

/* A font's facts. The strings belong to the font and live until it is closed. */
typedef struct shx_font_info {
    int kind;                /* an shx_font_kind */
    double height;           /* the font units that become the text's height */
    int height_measured;     /* 1: a bigfont without a height, which is then the median
                                top of its characters' ink, measured from its glyphs */
    int below;               /* font units below the baseline, as its description gives
                                them; -1 when the description ends before that */
    const char *codepage;    /* the code page texts are turned into for it: "CP850" for a
                                shapes font, the bigfont's ("SHIFT_JIS", "GBK", ...), ""
                                for a unifont (Unicode) and a bigfont of a private scheme */
    size_t characters;       /* how many character codes it defines */
    const char *description; /* the font's own description (its name), as UTF-8 */
} shx_font_info;

/* The facts of one font of `font`. 0, or -1 with *error set (a NULL
 * argument; SHX_PART_BIGFONT of a font that is no pair: SHX_ERROR_ARGUMENT). */
SHX_API int shx_font_get_info(const shx_font *font, int part, shx_font_info *info, shx_error *error);

/* The character codes one font of `font` defines, ascending (a bigfont's
 * double-byte codes are 256 * lead + trail). Stores the first min(count,
 * capacity) of them in codes (which may be NULL when capacity is 0) and
 * returns count, the number it defines; -1 with *error set. Call it with
 * capacity 0 to learn the count, then again with room for all. */
SHX_API long shx_font_codes(const shx_font *font, int part, uint32_t *codes, size_t capacity, shx_error *error);

/* ---- Styles ------------------------------------------------------------- */

typedef enum shx_halign { SHX_ALIGN_LEFT = 0, SHX_ALIGN_CENTER = 1, SHX_ALIGN_RIGHT = 2 } shx_halign;
typedef enum shx_valign {
    SHX_VALIGN_BASELINE = 0,
    SHX_VALIGN_BOTTOM = 1, /* the primary font's below under the baseline */
    SHX_VALIGN_MIDDLE = 2, /* half the height above it */
    SHX_VALIGN_TOP = 3     /* the height above it */
} shx_valign;

/* A CAD text style. Each line is aligned by itself: left, center or right of
 * its advance (the pen after its last character), at the vertical position
 * valign names; then the whole text is slanted, stretched and turned about
 * (0, 0). */
typedef struct shx_style {
    double height;        /* each font's height becomes this many drawing units; 1. 1e-100..1e100 */
    double width_factor;  /* stretches x; 1. 1e-100..1e100 */
    double oblique;       /* degrees, positive slants right; 0. Within -85..85 */
    double rotation;      /* degrees, counterclockwise, CAD's sense; 0 */
    int halign, valign;   /* SHX_ALIGN_LEFT/CENTER/RIGHT, SHX_VALIGN_BASELINE/BOTTOM/MIDDLE/TOP */
    double line_spacing;  /* 1: baselines 5/3 of the height apart. 1e-100..1e100 */
    int control_codes;    /* 1: %%d %%p %%c %%% %%nnn %%u %%o as the drawings read them; 0: as written */
    const char *codepage; /* NULL: each font's own (see shx_font_info); else an iconv name the
                             text is turned into for shapes fonts and bigfonts, "CP1252" say */
} shx_style;

/* Sets every field to its default, as written beside it above. */
SHX_API void shx_style_init(shx_style *style);

/* ---- Drawing ------------------------------------------------------------ */

/* One stroke: `count` points (at least 2) x0,y0,x1,y1,... in drawing units;
 * arcs flattened so that no point of the chords is farther than `tolerance`
 * from the true arc. The points are only valid during the call. A nonzero
 * return stops the drawing. */
typedef int (*shx_stroke_fn)(void *user, const double *xy, size_t count);

/* Draws a UTF-8 text (NUL-terminated) in a style, one call of `stroke` per
 * pen-down run, in the order the font draws them. tolerance: > 0 in drawing
 * units, or 0 for the default, a thousandth of the style's height. 0 when
 * done; 1 when the callback stopped it; -1 with *error set (NULL font, text,
 * style or callback; bad UTF-8; a style value or tolerance out of range: the
 * message names the field; an unknown code page). Characters the fonts lack
 * advance by nothing (shx_missing lists them). */
SHX_API int shx_draw(const shx_font *font, const char *utf8, const shx_style *style, double tolerance,
                     shx_stroke_fn stroke, void *user, shx_error *error);

/* One vertex of a stroke that keeps its arcs: `bulge` belongs to the piece
 * that ends here, 0 for a straight line, else tan(sweep / 4) of a circular
 * arc from the previous vertex, positive counterclockwise (as DXF's
 * polylines). No piece sweeps more than a half turn, so |bulge| <= 1. The
 * first vertex's bulge is 0. */
typedef struct shx_vertex {
    double x, y, bulge;
} shx_vertex;

/* One stroke of `count` vertices (at least 2), valid during the call. A
 * nonzero return stops the drawing. */
typedef int (*shx_arc_stroke_fn)(void *user, const shx_vertex *vertices, size_t count);

/* shx_draw with the arcs kept: where the style keeps circles circles (width
 * factor 1 and no oblique angle) every arc is one vertex with its bulge;
 * otherwise arcs are flattened within `tolerance` and all bulges are 0. The
 * same strokes as shx_draw gives once their arcs are flattened. */
SHX_API int shx_draw_arcs(const shx_font *font, const char *utf8, const shx_style *style, double tolerance,
                          shx_arc_stroke_fn stroke, void *user, shx_error *error);

/* What a text takes, without drawing it. */
typedef struct shx_extent {
    double min_x, min_y, max_x, max_y; /* the box of the ink, drawing units (rotated) */
    int empty;                         /* 1: no ink at all (the box is then all 0) */
    double advance;                    /* the longest line's advance, before rotation */
    size_t lines;                      /* lines of the text */
    size_t missing;                    /* distinct characters the fonts lack */
} shx_extent;

/* Measures a text as shx_draw draws it at the default tolerance: the box of
 * the true arcs where the style keeps circles circles, else of the arcs
 * flattened within a thousandth of the height. 0, or -1 with *error set, as
 * shx_draw. */
SHX_API int shx_measure(const shx_font *font, const char *utf8, const shx_style *style, shx_extent *extent,
                        shx_error *error);

/* The characters of a text that the fonts lack, each once, in order of
 * appearance, as Unicode code points (after the style's control codes).
 * Stores the first min(count, capacity) in characters (NULL allowed when
 * capacity is 0) and returns count; -1 with *error set, as shx_draw. */
SHX_API long shx_missing(const shx_font *font, const char *utf8, const shx_style *style, uint32_t *characters,
                         size_t capacity, shx_error *error);

#ifdef __cplusplus
}
#endif

#endif /* SHXTEXT_SHXTEXT_H */
