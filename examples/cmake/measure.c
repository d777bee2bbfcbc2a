/* Prints a text's extent, advance and strokes in an SHX font:
 *   measure FONT TEXT */
#include <stdio.h>

#include <shxtext/shxtext.h>

/* Called by shx_draw for a stroke of `count` points; `user` must point to two size_t values,
   strokes first and points second, which the caller has set to zero. */
static int count_stroke(void *user, const double *xy, size_t count) {
    (void)xy;
    size_t *totals = user;
    totals[0] += 1;
    totals[1] += count;
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FONT TEXT\n", argv[0]);
        return 2;
    }
    shx_error error;
    shx_font *font = shx_font_open(argv[1], &error);
    if (!font) {
        fprintf(stderr, "%s (%s)\n", error.message, shx_error_string(error.code));
        return 1;
    }
    shx_style style;
    /* Fills in the defaults first, so the height has to be set after this call. */
    shx_style_init(&style);
    style.height = 2.5;
    shx_extent extent;
    size_t totals[2] = {0, 0};
    /* Drawing runs only if measuring succeeded, and either failure leaves its message in `error`
       and closes the font on the way out. */
    if (shx_measure(font, argv[2], &style, &extent, &error) != 0 ||
        shx_draw(font, argv[2], &style, 0, count_stroke, totals, &error) != 0) {
        fprintf(stderr, "%s\n", error.message);
        shx_font_close(font);
        return 1;
    }
    printf("shxtext %s: extent %.4f %.4f %.4f %.4f, advance %.4f, %zu strokes, %zu points\n", shx_version_string(),
           extent.min_x, extent.min_y, extent.max_x, extent.max_y, extent.advance, totals[0], totals[1]);
    shx_font_close(font);
    return 0;
}
