/*
 * Encodes one 8-bit picture as a PNG in a single call, passing the bytes to the caller's write
 * function as libpng produces them. A state on the stack links the callbacks to that function and
 * to the message buffer. A refused write becomes a libpng error, which stores its text and jumps
 * back into lump_write, where the structs are freed.
 */
#include "platform/ieimage/png_write_glue.h"

#include <png.h>
#include <stdio.h>
#include <string.h>

typedef struct lump_state {
  lump_write_fn write;
  void* context;
  char* message;
  size_t message_size;
} lump_state;

static void lump_error(png_structp png, png_const_charp text) {
  lump_state* s = (lump_state*)png_get_error_ptr(png);
  /* Cuts the text to the buffer; the jump must follow, since libpng does not expect this handler
     to return. */
  snprintf(s->message, s->message_size, "%s", text);
  png_longjmp(png, 1);
}

static void lump_warning(png_structp png, png_const_charp text) {
  (void)png;
  (void)text;
}

static void lump_data(png_structp png, png_bytep data, png_size_t size) {
  lump_state* s = (lump_state*)png_get_io_ptr(png);
  if (!s->write(s->context, data, size)) png_error(png, "not enough memory for the PNG file");
}

static void lump_flush(png_structp png) { (void)png; }

int lump_write(const lump_image* image, lump_write_fn write, void* context, char* message, size_t message_size) {
  lump_state state = {write, context, message, message_size};
  png_color palette[256];
  png_structp png;
  png_infop info = NULL;
  int y;
  if (message_size > 0) message[0] = '\0';
  png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, lump_error, lump_warning);
  if (png == NULL) {
    snprintf(message, message_size, "%s", "not enough memory for the PNG writer");
    return 0;
  }
  info = png_create_info_struct(png);
  if (info == NULL) {
    png_destroy_write_struct(&png, NULL);
    snprintf(message, message_size, "%s", "not enough memory for the PNG writer");
    return 0;
  }
  /* Both structs exist by now and the pointers no longer change, so their values are still defined
     after a jump. */
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &state, lump_data, lump_flush);
  png_set_IHDR(png, info, (png_uint_32)image->width, (png_uint_32)image->height, 8, image->color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image->color_type == PNG_COLOR_TYPE_PALETTE) {
    int i, n = image->palette_entries > 256 ? 256 : image->palette_entries;
    for (i = 0; i < n; ++i) {
      palette[i].red = image->palette[3 * i];
      palette[i].green = image->palette[3 * i + 1];
      palette[i].blue = image->palette[3 * i + 2];
    }
    png_set_PLTE(png, info, palette, n);
  }
  /* Only labels the samples as sRGB; their values are not converted. */
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_set_compression_level(png, image->level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, image->filters);
  png_write_info(png, info);
  /* Affects the rows that follow, not the header or the palette, which is red, green, blue in
     either case. */
  if (image->bgr) png_set_bgr(png);
  for (y = 0; y < image->height; ++y)
    png_write_row(png, (png_const_bytep)(image->pixels + (ptrdiff_t)y * image->stride));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}
