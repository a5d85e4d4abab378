/*
 * Decodes a PNG held in memory through libpng, step by step. One handle carries the read position,
 * the failed flag and the error text, which the callbacks and the calls share. The order is
 * create, header, start, rows, finish and destroy; the palette can be fetched once the header is
 * read. The decoding steps set their own setjmp, because a jump target is valid only while the
 * function that set it is still running. Once a step has failed, the flag makes later ones return
 * 0 at once.
 */
#include "platform/ieimage/png_glue.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <png.h>

/* The largest ancillary chunk libpng may allocate for; bigger ones are skipped. */
#define LUMP_CHUNK_MAX (8u << 20)

struct lump_png {
  png_structp png;
  png_infop info;
  const unsigned char* data;
  size_t size;
  /* Stays at or below size, because lump_read checks before it advances. */
  size_t pos;
  int failed;
  /* Empty (zeroed by calloc) means that no error was reported yet. */
  char text[256];
};

static void lump_error(png_structp png, png_const_charp msg) {
  lump_png* p = (lump_png*)png_get_error_ptr(png);
  /* The first message wins, so a later error cannot hide the cause. */
  if (p && !p->text[0]) snprintf(p->text, sizeof p->text, "%s", msg ? msg : "the PNG data is damaged");
  png_longjmp(png, 1);
}

static void lump_warning(png_structp png, png_const_charp msg) {
  (void)png;
  (void)msg;
}

static void lump_read(png_structp png, png_bytep out, size_t n) {
  lump_png* p = (lump_png*)png_get_io_ptr(png);
  /* Compared with what is left, since pos + n could wrap. With size 100 and pos 90, a request for
     20 exceeds the remaining 10 and fails without copying anything. */
  if (n > p->size - p->pos) {
    snprintf(p->text, sizeof p->text, "the PNG data ends too early (truncated file)");
    png_longjmp(png, 1);
  }
  memcpy(out, p->data + p->pos, n);
  p->pos += n;
}

lump_png* lump_png_create(const unsigned char* data, size_t size) {
  lump_png* p = (lump_png*)calloc(1, sizeof *p);
  if (!p) return NULL;
  p->data = data;
  p->size = size;
  p->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, p, lump_error, lump_warning);
  if (!p->png) {
    free(p);
    return NULL;
  }
  p->info = png_create_info_struct(p->png);
  if (!p->info) {
    png_destroy_read_struct(&p->png, NULL, NULL);
    free(p);
    return NULL;
  }
  png_set_read_fn(p->png, p, lump_read);
  return p;
}

int lump_png_header(lump_png* p, lump_png_info* out) {
  static const png_byte skipped[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0,
                                     's', 'P', 'L', 'T', 0, 's', 'C', 'A', 'L', 0, 'p', 'C', 'A', 'L', 0,
                                     'e', 'X', 'I', 'f', 0, 'h', 'I', 'S', 'T', 0, 't', 'I', 'M', 'E', 0,
                                     'i', 'C', 'C', 'P', 0, 'o', 'F', 'F', 's', 0, 's', 'T', 'E', 'R', 0};
  if (!p || p->failed) return 0;
  if (setjmp(png_jmpbuf(p->png))) {
    p->failed = 1;
    return 0;
  }
  /* Errors libpng regards as benign become warnings, which lump_warning drops, so decoding goes
     on. */
  png_set_benign_errors(p->png, 1);
  /* Each name takes five bytes, four letters and a zero, so the 60 bytes give a count of 12. */
  png_set_keep_unknown_chunks(p->png, PNG_HANDLE_CHUNK_NEVER, skipped, (int)(sizeof skipped / 5));
  /* No list and a count of 0 set the default for chunks libpng does not know. */
  png_set_keep_unknown_chunks(p->png, PNG_HANDLE_CHUNK_NEVER, NULL, 0);
  png_set_chunk_malloc_max(p->png, LUMP_CHUNK_MAX);
  png_set_chunk_cache_max(p->png, 1000);
  /* The image layer's largest side (kIEMaxSide); the caller checks the area. */
  png_set_user_limits(p->png, 30000, 30000);
  png_read_info(p->png, p->info);
  /* Cleared only after the chunks were read: on failure the caller's struct is untouched. */
  memset(out, 0, sizeof *out);
  out->width = png_get_image_width(p->png, p->info);
  out->height = png_get_image_height(p->png, p->info);
  out->bit_depth = png_get_bit_depth(p->png, p->info);
  out->color_type = png_get_color_type(p->png, p->info);
  out->interlaced = png_get_interlace_type(p->png, p->info) != PNG_INTERLACE_NONE;
  out->has_trns = png_get_valid(p->png, p->info, PNG_INFO_tRNS) != 0;
  out->has_srgb = png_get_valid(p->png, p->info, PNG_INFO_sRGB) != 0;
  out->has_gama = png_get_gAMA(p->png, p->info, &out->gamma) != 0;
  return 1;
}

int lump_png_start(lump_png* p, int keep_palette, double gamma, int* channels, int* passes) {
  int type, depth;
  if (!p || p->failed) return 0;
  if (setjmp(png_jmpbuf(p->png))) {
    p->failed = 1;
    return 0;
  }
  type = png_get_color_type(p->png, p->info);
  depth = png_get_bit_depth(p->png, p->info);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    if (keep_palette && !png_get_valid(p->png, p->info, PNG_INFO_tRNS)) {
      /* Spreads 1, 2 or 4 bit indices to one per byte, with their values unchanged. */
      if (depth < 8) png_set_packing(p->png);
    } else {
      png_set_palette_to_rgb(p->png);
    }
  }
  /* Unlike packing, this scales the values: a 1-bit sample of 1 becomes 255. */
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(p->png);
  if (png_get_valid(p->png, p->info, PNG_INFO_tRNS) && !(type == PNG_COLOR_TYPE_PALETTE && keep_palette))
    png_set_tRNS_to_alpha(p->png);
  if (depth == 16) png_set_scale_16(p->png);
  if (gamma > 0) png_set_gamma(p->png, PNG_DEFAULT_sRGB, gamma);
  png_set_bgr(p->png);
  *passes = png_set_interlace_handling(p->png);
  /* Makes the info struct describe the transformed rows, so the channel count and depth must be
     read after it. */
  png_read_update_info(p->png, p->info);
  *channels = png_get_channels(p->png, p->info);
  if (png_get_bit_depth(p->png, p->info) != 8) {
    snprintf(p->text, sizeof p->text, "unexpected sample depth");
    p->failed = 1;
    return 0;
  }
  return 1;
}

int lump_png_palette(lump_png* p, unsigned char* rgb, int* count) {
  png_colorp pal = NULL;
  int n = 0, i;
  if (!p || p->failed) return 0;
  /* A picture without a palette is no failure: it gives a count of 0. Otherwise rgb needs room for
     up to 768 bytes. */
  if (!png_get_PLTE(p->png, p->info, &pal, &n) || !pal) n = 0;
  if (n > 256) n = 256;
  for (i = 0; i < n; ++i) {
    rgb[i * 3] = pal[i].red;
    rgb[i * 3 + 1] = pal[i].green;
    rgb[i * 3 + 2] = pal[i].blue;
  }
  *count = n;
  return 1;
}

int lump_png_read_rows(lump_png* p, unsigned char** rows, unsigned count) {
  if (!p || p->failed) return 0;
  if (setjmp(png_jmpbuf(p->png))) {
    p->failed = 1;
    return 0;
  }
  /* For an interlaced picture, pass the same rows with their contents kept on every pass, since
     each pass fills in only its own pixels. */
  png_read_rows(p->png, rows, NULL, count);
  return 1;
}

int lump_png_finish(lump_png* p) {
  if (!p || p->failed) return 0;
  if (setjmp(png_jmpbuf(p->png))) {
    p->failed = 1;
    return 0;
  }
  png_read_end(p->png, NULL);
  return 1;
}

const char* lump_png_error(const lump_png* p) {
  if (!p) return "out of memory";
  return p->text[0] ? p->text : "the PNG data is damaged";
}

void lump_png_destroy(lump_png* p) {
  if (!p) return;
  png_destroy_read_struct(&p->png, &p->info, NULL);
  free(p);
}
