/* For the Python module's tests, built as C: a text's strokes through
 * shx_draw, one stroke a line, each coordinate printed exactly (%.17g):
 *   strokes_dump FONT TEXT HEIGHT WIDTH_FACTOR OBLIQUE ROTATION HALIGN VALIGN LINE_SPACING TOLERANCE
 * with HALIGN and VALIGN as the SHX_ALIGN_ and SHX_VALIGN_ numbers. */
#include <stdio.h>
#include <stdlib.h>

#include "shxtext/shxtext.h"

static int print_stroke(void *user, const double *xy, size_t count) {
    (void)user;
    for (size_t i = 0; i < 2 * count; ++i) printf("%s%.17g", i ? " " : "", xy[i]);
    printf("\n");
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 11) {
        fprintf(stderr, "usage: %s FONT TEXT HEIGHT WIDTH OBLIQUE ROTATION HALIGN VALIGN SPACING TOLERANCE\n", argv[0]);
        return 2;
    }
    shx_error error;
    shx_font *font = shx_font_open(argv[1], &error);
    if (font == NULL) {
        fprintf(stderr, "%s\n", error.message);
        return 1;
    }
    shx_style style;
    shx_style_init(&style);
    style.height = strtod(argv[3], NULL);
    style.width_factor = strtod(argv[4], NULL);
    style.oblique = strtod(argv[5], NULL);
    style.rotation = strtod(argv[6], NULL);
    style.halign = atoi(argv[7]);
    style.valign = atoi(argv[8]);
    style.line_spacing = strtod(argv[9], NULL);
    const int status = shx_draw(font, argv[2], &style, strtod(argv[10], NULL), print_stroke, NULL, &error);
    if (status != 0) fprintf(stderr, "%s\n", error.message);
    shx_font_close(font);
    return status == 0 ? 0 : 1;
}
