#include "platform/ieimage/jpeg_glue.h"

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

struct lumj_err {
  struct jpeg_error_mgr pub;
  jmp_buf jb;
  int eof_ok;     /* every row is decoded: running out of data no longer matters */
  int meta_eof;   /* a metadata segment ran past the end of the data */
  char text[JMSG_LENGTH_MAX + 64];
};

static void lumj_error_exit(j_common_ptr cinfo) {
  struct lumj_err* err = (struct lumj_err*)cinfo->err;
  char buf[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, buf);
  snprintf(err->text, sizeof err->text, "%s", buf);
  longjmp(err->jb, 1);
}

/* True while the marker reader is inside an application or comment segment (EXIF and the
 * like): the reader keeps the segment's marker as its unread marker until it is done. */
static int lumj_in_metadata(j_common_ptr cinfo) {
  int marker;
  if (!cinfo->is_decompressor) return 0;
  marker = ((j_decompress_ptr)cinfo)->unread_marker;
  return (marker >= JPEG_APP0 && marker <= JPEG_APP0 + 15) || marker == JPEG_COM;
}

/* Warnings are kept quiet, except those that say the picture data ran out before the picture
 * was complete: libjpeg would fill the rest of the picture with grey, and we refuse such a
 * file. These are: the data running out, unless a metadata segment ran past the end (a
 * damaged EXIF block that claims more bytes than the file holds says nothing about the
 * picture data before it, and whatever it swallowed is missing from the structure); meeting
 * a marker (the end marker, the file's own or the one the source reads after the data)
 * inside Huffman-coded data; and a bad arithmetic code once arithmetic-coded data has
 * reached its end marker (past it the decoder is fed zeros). */
static void lumj_emit_message(j_common_ptr cinfo, int level) {
  if (level < 0) {
    struct lumj_err* err = (struct lumj_err*)cinfo->err;
    const int code = cinfo->err->msg_code;
    const int at_end = cinfo->is_decompressor && ((j_decompress_ptr)cinfo)->unread_marker != 0;
    if (code == JWRN_JPEG_EOF && lumj_in_metadata(cinfo)) err->meta_eof = 1;
    if (!err->eof_ok && ((code == JWRN_JPEG_EOF && !err->meta_eof) || code == JWRN_HIT_MARKER ||
                         (code == JWRN_ARITH_BAD_CODE && at_end))) {
      snprintf(err->text, sizeof err->text, "the JPEG data ends too early (truncated file)");
      longjmp(err->jb, 1);
    }
    cinfo->err->num_warnings++;
  }
}

static void lumj_output_message(j_common_ptr cinfo) { (void)cinfo; }

static void lumj_init_err(struct lumj_err* err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = lumj_error_exit;
  err->pub.emit_message = lumj_emit_message;
  err->pub.output_message = lumj_output_message;
  err->text[0] = 0;
  err->eof_ok = 0;
  err->meta_eof = 0;
}

/* No camera or program writes more than a few dozen scans; thousands of tiny scans make a
 * progressive file of some kilobytes decode for minutes. */
#define LUMJ_MAX_SCANS 500

/* The data in memory, in one piece or in several read one after the other, optionally
 * followed by an end marker; past that, like libjpeg's memory source, a warning that the
 * data ran out and a made-up end marker. */
struct lumj_src {
  struct jpeg_source_mgr pub;
  const unsigned char* const* chunks; /* the pieces after the first */
  const size_t* sizes;
  int chunk_count;
  int next_chunk;
  int add_end;
};

static const JOCTET lumj_eoi[2] = {0xFF, JPEG_EOI};

static void lumj_src_init(j_decompress_ptr cinfo) { (void)cinfo; }

static boolean lumj_src_fill(j_decompress_ptr cinfo) {
  struct lumj_src* src = (struct lumj_src*)cinfo->src;
  while (src->next_chunk < src->chunk_count) {
    const int i = src->next_chunk++;
    if (src->sizes[i] == 0) continue;
    src->pub.next_input_byte = src->chunks[i];
    src->pub.bytes_in_buffer = src->sizes[i];
    return TRUE;
  }
  if (src->add_end) {
    src->add_end = 0;
  } else {
    WARNMS(cinfo, JWRN_JPEG_EOF);
  }
  src->pub.next_input_byte = lumj_eoi;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}

static void lumj_src_skip(j_decompress_ptr cinfo, long num_bytes) {
  struct jpeg_source_mgr* src = cinfo->src;
  if (num_bytes <= 0) return;
  while (num_bytes > (long)src->bytes_in_buffer) {
    num_bytes -= (long)src->bytes_in_buffer;
    (void)(*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += (size_t)num_bytes;
  src->bytes_in_buffer -= (size_t)num_bytes;
}

static void lumj_src_term(j_decompress_ptr cinfo) { (void)cinfo; }

struct lumj_dec {
  struct jpeg_decompress_struct cinfo;
  struct lumj_err err;
  struct jpeg_progress_mgr progress;
  struct lumj_src src;
  int created;
  int failed;
  int skip_metadata;         /* APP1 segments are skipped, not kept */
  const unsigned char* data; /* the first piece */
  size_t size;
  size_t total;              /* all pieces */
};

static void lumj_progress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (((j_decompress_ptr)cinfo)->input_scan_number > LUMJ_MAX_SCANS) {
    struct lumj_err* err = (struct lumj_err*)cinfo->err;
    snprintf(err->text, sizeof err->text, "the JPEG data has more than %d scans", LUMJ_MAX_SCANS);
    longjmp(err->jb, 1);
  }
}

lumj_dec* lumj_dec_create_chunks(const unsigned char* const* chunks, const size_t* sizes, int count) {
  lumj_dec* d;
  size_t total = 0;
  int i;
  if (count < 1) return NULL;
  for (i = 0; i < count; ++i) total += sizes[i];
  d = lumj_dec_create(chunks[0], sizes[0], 0);
  if (!d) return NULL;
  d->src.chunks = chunks;
  d->src.sizes = sizes;
  d->src.chunk_count = count;
  d->src.next_chunk = 1;
  d->total = total;
  d->skip_metadata = 1;
  return d;
}

lumj_dec* lumj_dec_create(const unsigned char* data, size_t size, int add_end) {
  lumj_dec* d = (lumj_dec*)calloc(1, sizeof *d);
  if (!d) return NULL;
  d->data = data;
  d->size = size;
  d->total = size;
  d->src.add_end = add_end;
  lumj_init_err(&d->err);
  d->cinfo.err = &d->err.pub;
  if (setjmp(d->err.jb)) {
    d->failed = 1;
    return d;
  }
  jpeg_create_decompress(&d->cinfo);
  d->created = 1;
  d->progress.progress_monitor = lumj_progress;
  d->cinfo.progress = &d->progress;
  return d;
}

int lumj_dec_header(lumj_dec* d, lumj_info* info) {
  if (!d || d->failed || !d->created) return 0;
  if (setjmp(d->err.jb)) {
    d->failed = 1;
    return 0;
  }
  if (d->total == 0 || d->total > 0xFFFFFFFFul) {
    snprintf(d->err.text, sizeof d->err.text, "the JPEG data is empty or too large");
    d->failed = 1;
    return 0;
  }
  d->src.pub.init_source = lumj_src_init;
  d->src.pub.fill_input_buffer = lumj_src_fill;
  d->src.pub.skip_input_data = lumj_src_skip;
  d->src.pub.resync_to_restart = jpeg_resync_to_restart;
  d->src.pub.term_source = lumj_src_term;
  d->src.pub.next_input_byte = d->data;
  d->src.pub.bytes_in_buffer = d->size;
  d->cinfo.src = &d->src.pub;
  if (!d->skip_metadata) jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&d->cinfo, TRUE);
  memset(info, 0, sizeof *info);
  info->width = (int)d->cinfo.image_width;
  info->height = (int)d->cinfo.image_height;
  info->components = d->cinfo.num_components;
  info->color_space = (int)d->cinfo.jpeg_color_space;
  info->density_unit = d->cinfo.saw_JFIF_marker ? d->cinfo.density_unit : 0;
  info->x_density = d->cinfo.X_density;
  info->y_density = d->cinfo.Y_density;
  info->adobe_marker = d->cinfo.saw_Adobe_marker;
  info->arithmetic = d->cinfo.arith_code;
  {
    int c;
    for (c = 0; c < d->cinfo.num_components; ++c)
      info->blocks += (double)d->cinfo.comp_info[c].width_in_blocks * (double)d->cinfo.comp_info[c].height_in_blocks;
  }
  info->progressive = d->cinfo.progressive_mode;
  info->restart_interval = (int)d->cinfo.restart_interval;
  info->comps_in_scan = d->cinfo.comps_in_scan;
  info->max_h_samp = d->cinfo.max_h_samp_factor;
  info->max_v_samp = d->cinfo.max_v_samp_factor;
  /* In one piece, the scan's coded data starts where the marker reader stopped. */
  info->scan_offset = d->src.chunk_count == 0 ? (size_t)(d->src.pub.next_input_byte - d->data) : 0;
  if (d->cinfo.quant_tbl_ptrs[0]) {
    int i;
    info->has_qtable0 = 1;
    for (i = 0; i < 64; ++i) info->qtable0[i] = d->cinfo.quant_tbl_ptrs[0]->quantval[i];
  }
  return 1;
}

int lumj_dec_marker_count(lumj_dec* d) {
  int n = 0;
  jpeg_saved_marker_ptr m;
  if (!d || !d->created) return 0;
  for (m = d->cinfo.marker_list; m; m = m->next) ++n;
  return n;
}

int lumj_dec_marker(lumj_dec* d, int index, int* code, const unsigned char** data, unsigned* length) {
  jpeg_saved_marker_ptr m;
  if (!d || !d->created) return 0;
  for (m = d->cinfo.marker_list; m && index > 0; m = m->next) --index;
  if (!m) return 0;
  *code = m->marker;
  *data = m->data;
  *length = m->data_length;
  return 1;
}

int lumj_dec_start(lumj_dec* d, int scale_denom, int out_space, int* out_w, int* out_h,
                   int* out_components) {
  if (!d || d->failed) return 0;
  if (setjmp(d->err.jb)) {
    d->failed = 1;
    return 0;
  }
  d->cinfo.scale_num = 1;
  d->cinfo.scale_denom = (unsigned)(scale_denom == 2 || scale_denom == 4 || scale_denom == 8 ? scale_denom : 1);
  d->cinfo.out_color_space = out_space == 1   ? JCS_GRAYSCALE
                             : out_space == 4 ? JCS_CMYK
                             : out_space == 3 ? JCS_EXT_BGR
                                              : JCS_RGB;
  d->cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d->cinfo);
  *out_w = (int)d->cinfo.output_width;
  *out_h = (int)d->cinfo.output_height;
  *out_components = d->cinfo.output_components;
  return 1;
}

int lumj_dec_read_row(lumj_dec* d, unsigned char* row) {
  JSAMPROW rows[1];
  if (!d || d->failed) return 0;
  if (setjmp(d->err.jb)) {
    d->failed = 1;
    return 0;
  }
  rows[0] = row;
  if (jpeg_read_scanlines(&d->cinfo, rows, 1) != 1) {
    snprintf(d->err.text, sizeof d->err.text, "the JPEG data ends too early (truncated file)");
    d->failed = 1;
    return 0;
  }
  return 1;
}

int lumj_dec_warnings(const lumj_dec* d) { return d && d->created ? (int)d->cinfo.err->num_warnings : 0; }

int lumj_dec_finish(lumj_dec* d) {
  if (!d || d->failed) return 0;
  if (setjmp(d->err.jb)) {
    d->failed = 1;
    return 0;
  }
  d->err.eof_ok = 1;
  jpeg_finish_decompress(&d->cinfo);
  return 1;
}

const char* lumj_dec_error(const lumj_dec* d) {
  if (!d) return "out of memory";
  return d->err.text[0] ? d->err.text : "the JPEG data cannot be read";
}

void lumj_dec_destroy(lumj_dec* d) {
  if (!d) return;
  if (d->created) jpeg_destroy_decompress(&d->cinfo);
  free(d);
}

/* The encoder's output goes through a small buffer to the caller's sink, so the caller keeps
 * the bytes in its own storage without libjpeg's memory destination growing (and copying) a
 * buffer of its own. */
#define LUMJ_OUT_CHUNK 32768

struct lumj_enc {
  struct jpeg_compress_struct cinfo;
  struct lumj_err err;
  struct jpeg_destination_mgr dest;
  lumj_sink sink;
  void* sink_ctx;
  int created;
  int started;
  int failed;
  JOCTET chunk[LUMJ_OUT_CHUNK];
};

static void lumj_dest_init(j_compress_ptr cinfo) {
  lumj_enc* e = (lumj_enc*)((char*)cinfo - offsetof(lumj_enc, cinfo));
  e->dest.next_output_byte = e->chunk;
  e->dest.free_in_buffer = LUMJ_OUT_CHUNK;
}

static void lumj_dest_pass(lumj_enc* e, size_t n) {
  if (n > 0 && !e->sink(e->sink_ctx, e->chunk, n)) {
    snprintf(e->err.text, sizeof e->err.text, "not enough memory for the JPEG data");
    longjmp(e->err.jb, 1);
  }
}

static boolean lumj_dest_empty(j_compress_ptr cinfo) {
  lumj_enc* e = (lumj_enc*)((char*)cinfo - offsetof(lumj_enc, cinfo));
  lumj_dest_pass(e, LUMJ_OUT_CHUNK);
  e->dest.next_output_byte = e->chunk;
  e->dest.free_in_buffer = LUMJ_OUT_CHUNK;
  return TRUE;
}

static void lumj_dest_term(j_compress_ptr cinfo) {
  lumj_enc* e = (lumj_enc*)((char*)cinfo - offsetof(lumj_enc, cinfo));
  lumj_dest_pass(e, LUMJ_OUT_CHUNK - e->dest.free_in_buffer);
}

lumj_enc* lumj_enc_create(void) {
  lumj_enc* e = (lumj_enc*)calloc(1, sizeof *e);
  if (!e) return NULL;
  lumj_init_err(&e->err);
  e->cinfo.err = &e->err.pub;
  if (setjmp(e->err.jb)) {
    e->failed = 1;
    return e;
  }
  jpeg_create_compress(&e->cinfo);
  e->created = 1;
  return e;
}

int lumj_enc_start(lumj_enc* e, int width, int height, int components, int quality, int smooth,
                   int optimize, int progressive, int dpi_x, int dpi_y, int restart_rows,
                   lumj_sink sink, void* sink_ctx) {
  if (!e || e->failed || !e->created || !sink) return 0;
  if (setjmp(e->err.jb)) {
    e->failed = 1;
    return 0;
  }
  e->sink = sink;
  e->sink_ctx = sink_ctx;
  e->dest.init_destination = lumj_dest_init;
  e->dest.empty_output_buffer = lumj_dest_empty;
  e->dest.term_destination = lumj_dest_term;
  e->cinfo.dest = &e->dest;
  e->cinfo.image_width = (JDIMENSION)width;
  e->cinfo.image_height = (JDIMENSION)height;
  e->cinfo.input_components = components == 1 ? 1 : 3;
  e->cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == -3 ? JCS_EXT_BGR : JCS_RGB;
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  e->cinfo.smoothing_factor = smooth < 0 ? 0 : smooth > 100 ? 100 : smooth;
  e->cinfo.optimize_coding = optimize ? TRUE : FALSE;
  e->cinfo.dct_method = JDCT_ISLOW;
  if (progressive) jpeg_simple_progression(&e->cinfo);
  e->cinfo.restart_in_rows = restart_rows > 0 ? restart_rows : 0;
  e->cinfo.write_JFIF_header = TRUE;
  e->cinfo.density_unit = 1;
  e->cinfo.X_density = (UINT16)(dpi_x > 0 && dpi_x < 65536 ? dpi_x : 96);
  e->cinfo.Y_density = (UINT16)(dpi_y > 0 && dpi_y < 65536 ? dpi_y : 96);
  jpeg_start_compress(&e->cinfo, TRUE);
  e->started = 1;
  return 1;
}

int lumj_enc_marker(lumj_enc* e, int code, const unsigned char* data, unsigned length) {
  if (!e || e->failed || !e->started) return 0;
  if (setjmp(e->err.jb)) {
    e->failed = 1;
    return 0;
  }
  jpeg_write_marker(&e->cinfo, code, data, length);
  return 1;
}

/* Hands every row to the encoder; 0 when it stops taking them. */
static int lumj_enc_feed(j_compress_ptr cinfo, const unsigned char* const* rows, int count) {
  while (count > 0) {
    const JDIMENSION done = jpeg_write_scanlines(cinfo, (JSAMPARRAY)rows, (JDIMENSION)count);
    if (done == 0) return 0;
    rows += done;
    count -= (int)done;
  }
  return 1;
}

int lumj_enc_write_rows(lumj_enc* e, const unsigned char* const* rows, int count) {
  if (!e || e->failed || !e->started) return 0;
  if (setjmp(e->err.jb)) {
    e->failed = 1;
    return 0;
  }
  if (!lumj_enc_feed(&e->cinfo, rows, count)) {
    snprintf(e->err.text, sizeof e->err.text, "the encoder took no more rows");
    e->failed = 1;
    return 0;
  }
  return 1;
}

int lumj_enc_finish(lumj_enc* e) {
  if (!e || e->failed || !e->started) return 0;
  if (setjmp(e->err.jb)) {
    e->failed = 1;
    return 0;
  }
  jpeg_finish_compress(&e->cinfo);
  return 1;
}

const char* lumj_enc_error(const lumj_enc* e) {
  if (!e) return "out of memory";
  return e->err.text[0] ? e->err.text : "the JPEG data cannot be written";
}

void lumj_enc_destroy(lumj_enc* e) {
  if (!e) return;
  if (e->created) jpeg_destroy_compress(&e->cinfo);
  free(e);
}
