/* A thin C layer over libpng's full reading interface. libpng reports fatal errors by a
 * longjmp; every setjmp lives in this C file, so the jump never crosses a C++ frame. Each
 * function returns 1 on success and 0 on failure; lump_png_error gives the text. */
#ifndef LUMEREL_PNG_GLUE_H
#define LUMEREL_PNG_GLUE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lump_png lump_png;

typedef struct lump_png_info {
  unsigned width, height;
  int bit_depth, color_type, interlaced;
  int has_trns;  /* a transparency chunk */
  int has_srgb;  /* an sRGB chunk */
  int has_gama;  /* a gAMA chunk, with its gamma */
  double gamma;
} lump_png_info;

/* The data must stay alive until lump_png_destroy. */
lump_png* lump_png_create(const unsigned char* data, size_t size);
/* Reads the chunks up to the image data. Text, palette suggestions, calibration, scale,
 * EXIF, histogram, time and ICC profile chunks are skipped unread; other chunks are limited
 * in size. */
int lump_png_header(lump_png* p, lump_png_info* info);
/* Sets the transformations to 8-bit samples (16-bit ones scaled with rounding) and starts
 * decoding. keep_palette: a palette picture without transparency gives palette indices.
 * gamma: the file's gamma to convert from to sRGB (0: samples as they are). Gives the
 * samples per pixel: 1 grey or index, 2 grey and alpha, 3 blue-green-red, 4 BGR and alpha;
 * and the number of interlace passes. */
int lump_png_start(lump_png* p, int keep_palette, double gamma, int* channels, int* passes);
/* The palette as red-green-blue triples (up to 256). */
int lump_png_palette(lump_png* p, unsigned char* rgb, int* count);
/* Reads `count` rows of one pass into the given rows (each row as wide as the picture). */
int lump_png_read_rows(lump_png* p, unsigned char** rows, unsigned count);
/* Reads the chunks after the image data. */
int lump_png_finish(lump_png* p);
const char* lump_png_error(const lump_png* p);
void lump_png_destroy(lump_png* p);

#ifdef __cplusplus
}
#endif

#endif
