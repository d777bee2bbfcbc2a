/* Draws a text in an SHX font into an SVG picture on standard output:
 *   draw_svg FONT TEXT > text.svg
 * FONT is a font file, a name shxtext finds, or a pair "primary,bigfont". */
#include <stdio.h>

#include <shxtext/shxtext.h>

static int print_stroke(void *user, const double *xy, size_t count) {
    FILE *out = user;
    fputs("<polyline points=\"", out);
    for (size_t i = 0; i < count; ++i) fprintf(out, "%s%.4f,%.4f", i ? " " : "", xy[2 * i], -xy[2 * i + 1]);
    fputs("\"/>\n", out);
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
        fprintf(stderr, "%s\n", error.message);
        return 1;
    }
    shx_style style;
    shx_style_init(&style);
    style.height = 10;

    shx_extent extent;
    if (shx_measure(font, argv[2], &style, &extent, &error) != 0) {
        fprintf(stderr, "%s\n", error.message);
        shx_font_close(font);
        return 1;
    }
    /* SVG's y points down: the strokes are drawn with y negated. */
    printf("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.4f %.4f %.4f %.4f\">\n", extent.min_x - 1,
           -extent.max_y - 1, extent.max_x - extent.min_x + 2, extent.max_y - extent.min_y + 2);
    printf("<g fill=\"none\" stroke=\"black\" stroke-width=\"0.5\" stroke-linecap=\"round\">\n");
    int status = shx_draw(font, argv[2], &style, 0.01, print_stroke, stdout, &error);
    printf("</g>\n</svg>\n");
    shx_font_close(font);
    if (status < 0) fprintf(stderr, "%s\n", error.message);
    return status < 0 ? 1 : 0;
}
