/* Writing PNG through libpng's full interface, which chooses the compression level and the
 * row filters (the simplified interface compresses the picture twice to learn the size and
 * tries every filter on every row). libpng reports fatal errors by longjmp: every setjmp
 * lives in png_write_glue.c, so the jump never crosses a C++ frame. */
#ifndef LUMEREL_PNG_WRITE_GLUE_H
#define LUMEREL_PNG_WRITE_GLUE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lump_image {
  int width, height;
  int color_type;                /* PNG_COLOR_TYPE_GRAY, _RGB, _RGB_ALPHA or _PALETTE, 8 bits */
  int bgr;                       /* rows hold blue, green, red (and alpha) in that order */
  const unsigned char* pixels;   /* first row */
  ptrdiff_t stride;              /* bytes from one row to the next */
  const unsigned char* palette;  /* palette_entries red, green, blue triples */
  int palette_entries;
  int level;                     /* zlib level 0..9 */
  int filters;                   /* PNG_FILTER_* bits */
} lump_image;

/* Called with the file's bytes in order; returns 0 when it cannot take them. */
typedef int (*lump_write_fn)(void* context, const unsigned char* data, size_t size);

/* Writes the whole file (with an sRGB chunk, as the simplified interface does). Returns 1 on
 * success, 0 on failure with the reason in message. */
int lump_write(const lump_image* image, lump_write_fn write, void* context, char* message, size_t message_size);

#ifdef __cplusplus
}
#endif

#endif
