/* A thin C layer over libjpeg. libjpeg reports fatal errors by calling error_exit, which must
 * not return; here it longjmps back into the C function that called libjpeg. Every setjmp
 * lives in this C file, so the jump never crosses a C++ frame. Each function returns 1 on
 * success and 0 on failure; lumj_*_error gives the text of the failure. */
#ifndef LUMEREL_JPEG_GLUE_H
#define LUMEREL_JPEG_GLUE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lumj_dec lumj_dec;

typedef struct lumj_info {
  int width, height, components;
  int color_space;   /* J_COLOR_SPACE of the file */
  int density_unit;  /* 0 none, 1 dots per inch, 2 dots per cm */
  int x_density, y_density;
  int adobe_marker;  /* an Adobe APP14 marker was seen (inverted CMYK) */
  int has_qtable0;
  int arithmetic;    /* arithmetic entropy coding */
  double blocks;     /* 8 x 8 blocks of all components together */
  int progressive;
  int restart_interval; /* MCUs between restart markers, 0 none */
  int comps_in_scan;    /* components in the first scan */
  int max_h_samp, max_v_samp;
  size_t scan_offset;   /* where the first scan's coded data starts (data in one piece) */
  unsigned short qtable0[64]; /* luminance quantisation table, natural order */
} lumj_info;

/* The data must stay alive until lumj_dec_destroy. With add_end the decoder reads an end
 * marker after the data (files that lack only their end marker are common and complete; a
 * file cut inside its data then meets the marker before its picture is complete). */
lumj_dec* lumj_dec_create(const unsigned char* data, size_t size, int add_end);
/* The data in count pieces, read one after the other, with no end marker added; the arrays
 * and the pieces must stay alive until lumj_dec_destroy. Such a decoder decodes pixels only:
 * it skips the APP1 segments (EXIF) that lumj_dec_header otherwise keeps. */
lumj_dec* lumj_dec_create_chunks(const unsigned char* const* chunks, const size_t* sizes, int count);
/* Reads the markers up to the first scan; APP1 markers are kept (see above). */
int lumj_dec_header(lumj_dec* d, lumj_info* info);
int lumj_dec_marker_count(lumj_dec* d);
int lumj_dec_marker(lumj_dec* d, int index, int* code, const unsigned char** data, unsigned* length);
/* out_space: 1 grey, 2 RGB, 3 blue-green-red, 4 CMYK. scale_denom: 1, 2, 4 or 8. */
int lumj_dec_start(lumj_dec* d, int scale_denom, int out_space, int* out_w, int* out_h,
                   int* out_components);
int lumj_dec_read_row(lumj_dec* d, unsigned char* row);
/* Warnings libjpeg has given so far (damaged data it worked around). */
int lumj_dec_warnings(const lumj_dec* d);
int lumj_dec_finish(lumj_dec* d);
const char* lumj_dec_error(const lumj_dec* d);
void lumj_dec_destroy(lumj_dec* d);

typedef struct lumj_enc lumj_enc;
/* Receives the encoded bytes in order; returns 0 when it cannot keep them (the encoding then
 * fails). It must not throw or jump. */
typedef int (*lumj_sink)(void* ctx, const unsigned char* data, size_t size);
lumj_enc* lumj_enc_create(void);
/* components 1 (grey), 3 (RGB) or -3 (three bytes blue, green, red). smooth 0..100.
 * restart_rows > 0 puts a restart marker after every restart_rows rows of MCUs (the DRI
 * count is limited to 65535 MCUs). The output goes to sink(sink_ctx, ...). */
int lumj_enc_start(lumj_enc* e, int width, int height, int components, int quality, int smooth,
                   int optimize, int progressive, int dpi_x, int dpi_y, int restart_rows,
                   lumj_sink sink, void* sink_ctx);
int lumj_enc_marker(lumj_enc* e, int code, const unsigned char* data, unsigned length);
int lumj_enc_write_rows(lumj_enc* e, const unsigned char* const* rows, int count);
/* Writes the end of the file; every byte has then gone to the sink. */
int lumj_enc_finish(lumj_enc* e);
const char* lumj_enc_error(const lumj_enc* e);
void lumj_enc_destroy(lumj_enc* e);

#ifdef __cplusplus
}
#endif

#endif
