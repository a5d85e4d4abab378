// JPEG 2000 (JP2 files and bare code streams) through OpenJPEG. Writing is lossless (the
// reversible wavelet), so a saved picture reads back unchanged.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ieimage/iecodecs.h"

namespace {

// The memory file behind the stream callbacks. Reading sets in and size, writing sets out alone,
// and the callbacks tell the two modes apart by whether in is null. pos is shared by all of them.
struct Mem {
  const uint8_t* in = nullptr;
  std::vector<uint8_t>* out = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

OPJ_SIZE_T ReadFn(void* buf, OPJ_SIZE_T n, void* user) {
  Mem* m = static_cast<Mem*>(user);
  // OpenJPEG's sign for the end of the stream is -1, not 0.
  if (m->pos >= m->size) return OPJ_SIZE_T(-1);
  const size_t k = std::min(size_t(n), m->size - m->pos);
  std::memcpy(buf, m->in + m->pos, k);
  m->pos += k;
  return k;
}
OPJ_SIZE_T WriteFn(void* buf, OPJ_SIZE_T n, void* user) {
  Mem* m = static_cast<Mem*>(user);
  try {
    // Writes land at pos and grow the vector only when they pass its end, because the JP2 writer
    // seeks back to fill in box lengths. With 100 bytes held, 8 bytes at 40 overwrite in place,
    // while 8 at 96 grow it to 104.
    if (m->pos + n > m->out->size()) m->out->resize(m->pos + n);
  } catch (...) {
    return OPJ_SIZE_T(-1);
  }
  std::memcpy(m->out->data() + m->pos, buf, n);
  m->pos += n;
  return n;
}
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
  Mem* m = static_cast<Mem*>(user);
  const size_t size = m->in ? m->size : m->out->size();
  const int64_t p = int64_t(m->pos) + n;
  if (p < 0) return -1;
  // When reading, a skip stops at the end and returns the distance really moved: from 90 in 100
  // bytes, a skip of 30 returns 10. When writing, pos may pass the end, and the next write fills
  // the gap with zeros.
  if (m->in && size_t(p) > size) {
    const OPJ_OFF_T done = OPJ_OFF_T(size - m->pos);
    m->pos = size;
    return done;
  }
  m->pos = size_t(p);
  return n;
}
OPJ_BOOL SeekFn(OPJ_OFF_T n, void* user) {
  Mem* m = static_cast<Mem*>(user);
  if (n < 0 || (m->in && size_t(n) > m->size)) return OPJ_FALSE;
  m->pos = size_t(n);
  return OPJ_TRUE;
}

void ErrorCb(const char* msg, void* user) {
  std::string* s = static_cast<std::string*>(user);
  // Only the first message is kept, as later ones tend to be consequences of it. Line ends are cut
  // off because the text is put inside a sentence.
  if (s->empty() && msg) {
    s->assign(msg);
    while (!s->empty() && (s->back() == '\n' || s->back() == ' ')) s->pop_back();
  }
}
void QuietCb(const char*, void*) {}

struct CodecFree {
  void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamFree {
  void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageFree {
  void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// The stream keeps the address of m and does not own it (no free function is given), so m must
// stay in place and outlive the stream.
std::unique_ptr<opj_stream_t, StreamFree> MakeStream(Mem& m, bool input) {
  opj_stream_t* s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
  if (!s) throw EIEIOError("Not enough memory for the JPEG 2000 file.");
  opj_stream_set_user_data(s, &m, nullptr);
  if (input) {
    // OpenJPEG has no other way to learn how many bytes are left, which it checks lengths against.
    opj_stream_set_user_data_length(s, m.size);
    opj_stream_set_read_function(s, ReadFn);
  } else {
    opj_stream_set_write_function(s, WriteFn);
  }
  opj_stream_set_skip_function(s, SkipFn);
  opj_stream_set_seek_function(s, SeekFn);
  return std::unique_ptr<opj_stream_t, StreamFree>(s);
}

// Pictures of more components than this (multispectral data) are not read.
constexpr uint32_t kMaxComponents = 16;

// Brings a sample of prec bits to 0..255. Signed values are first moved up to start at 0, so -128
// at 8 bits becomes 0. Deeper samples lose their low bits (4095 at 12 bits gives 255); shallower
// ones are stretched (8 at 4 bits gives 8 * 255 / 15 = 136).
uint8_t To8(int v, int prec, bool sgnd) {
  if (sgnd) v += 1 << (prec - 1);
  if (prec > 8) v >>= (prec - 8);
  else if (prec < 8) v = prec > 0 ? (v * 255) / ((1 << prec) - 1) : 0;
  return uint8_t(std::clamp(v, 0, 255));
}

// Reads a big-endian number of at most 4 bytes; the caller makes sure that they are there.
uint32_t Be(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// The code stream of a JP2 file (its "jp2c" box), or the data itself for a bare stream.
std::span<const uint8_t> CodeStream(std::span<const uint8_t> d, bool jp2) {
  if (!jp2) return d;
  size_t pos = 0;
  while (pos + 8 <= d.size()) {
    uint64_t len = Be(&d[pos], 4);
    size_t head = 8;
    // A box length counts its own header. The value 1 means that a 64-bit length follows the box
    // type, and 0 that the box runs to the end of the file.
    if (len == 1) {
      if (pos + 16 > d.size()) break;
      len = (uint64_t(Be(&d[pos + 8], 4)) << 32) | Be(&d[pos + 12], 4);
      head = 16;
    } else if (len == 0) {
      len = d.size() - pos;
    }
    if (len < head || len > d.size() - pos) len = d.size() - pos;  // a cut file: what is there
    // len is at least head here, as the line above replaced any smaller value, so the subtraction
    // cannot wrap and the walk moves forward at each step.
    if (std::memcmp(&d[pos + 4], "jp2c", 4) == 0) return d.subspan(pos + head, size_t(len) - head);
    pos += size_t(len);
  }
  return {};
}

// Checks the main header and tile-parts of a code stream before OpenJPEG sets anything up:
// the decoder takes memory for every component of every tile as it reads the header, and
// decodes a picture whose tiles carry no data into a black one at full cost.
void CheckCodeStream(std::span<const uint8_t> cs) {
  auto bad = [](const std::string& why) { return EIEIOError("The JPEG 2000 file cannot be read: " + why + "."); };
  if (cs.size() < 4 || Be(cs.data(), 2) != 0xFF4F) throw bad("the code stream is missing");
  size_t pos = 2;
  bool siz = false;
  uint64_t data = 0;
  while (pos + 4 <= cs.size()) {
    const uint32_t marker = Be(&cs[pos], 2);
    if (marker == 0xFFD9) break;  // end of code stream
    // The length counts its own two bytes but not the marker's two, hence the steps of 2 + len.
    const uint32_t len = Be(&cs[pos + 2], 2);
    if (marker == 0xFF51) {
      // 41 is 38 fixed bytes and 3 for a single component, which also covers every field read
      // below.
      if (len < 41 || pos + 2 + len > cs.size()) throw bad("the size header is damaged");
      const uint8_t* p = &cs[pos + 4];
      const uint64_t x1 = Be(p + 2, 4), y1 = Be(p + 6, 4), x0 = Be(p + 10, 4), y0 = Be(p + 14, 4);
      const uint64_t tw = Be(p + 18, 4), th = Be(p + 22, 4), tx0 = Be(p + 26, 4), ty0 = Be(p + 30, 4);
      const uint32_t comps = Be(p + 34, 2);
      if (comps == 0 || comps > kMaxComponents)
        throw bad("the picture has " + std::to_string(comps) + " components; at most " +
                  std::to_string(kMaxComponents) + " are read");
      // Besides refusing empty pictures, this keeps the tile count below sound: no division by
      // zero, and no unsigned difference that wraps.
      if (tw == 0 || th == 0 || x1 <= x0 || y1 <= y0 || tx0 > x0 || ty0 > y0) throw bad("the size header is damaged");
      // Tile indices have 16 bits: more tiles cannot be addressed by any file.
      const uint64_t tiles = ((x1 - tx0 + tw - 1) / tw) * ((y1 - ty0 + th - 1) / th);
      // Counts are rounded up: 1000 columns in tiles of 256 make (1000 + 255) / 256 = 4 across.
      // Both factors fit in 32 bits, so their product cannot overflow.
      if (tiles > 65535) throw bad("the picture has too many tiles");
      siz = true;
    } else if (marker == 0xFF90) {  // a tile-part: SOT, its header, SOD, its data
      if (!siz || len != 10 || pos + 12 > cs.size()) throw bad("a tile header is damaged");
      // The tile-part's length, counted from its marker; 0 means that it runs to the end of the
      // stream. A length reaching past the data is cut to what is there.
      const uint64_t psot = Be(&cs[pos + 6], 4);
      const size_t end = psot == 0 || pos + psot > cs.size() ? cs.size() : size_t(pos + psot);
      size_t q = pos + 12;
      while (q + 2 <= end && Be(&cs[q], 2) != 0xFF93) {
        if (q + 4 > end) break;
        q += 2 + Be(&cs[q + 2], 2);
      }
      // Only bytes after the SOD marker count as data. A tile-part at 100 of length 50 with SOD at
      // 112 adds 150 - 114 = 36.
      if (q + 2 <= end) data += end - (q + 2);
      if (psot == 0 || end <= pos) break;
      pos = end;
      continue;
    }
    // A length must at least cover its own two bytes.
    if (len < 2) throw bad("a marker is damaged");
    pos += 2 + len;
  }
  if (!siz) throw bad("the size header is missing");
  if (data == 0) throw bad("the file holds no image data");
}

}  // namespace

void IEReadJP2(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.size() < 16) throw EIEIOError("The JPEG 2000 file is empty or truncated.");
  const bool jp2 = IEFileTypeFromContent(data) == ioJP2;
  CheckCodeStream(CodeStream(data, jp2));
  // Declared before the codec, whose error handler holds its address, so that it is destroyed
  // after it.
  std::string err;
  std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) throw EIEIOError("Not enough memory for the JPEG 2000 file.");
  opj_set_error_handler(codec.get(), ErrorCb, &err);
  opj_set_warning_handler(codec.get(), QuietCb, nullptr);
  opj_set_info_handler(codec.get(), QuietCb, nullptr);
  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  if (!opj_setup_decoder(codec.get(), &dp)) throw EIEIOError("The JPEG 2000 decoder cannot be set up.");
  // In strict mode a truncated code stream is an error instead of a partly decoded picture.
  opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
  Mem m;
  m.in = data.data();
  m.size = data.size();
  auto stream = MakeStream(m, true);
  opj_image_t* raw = nullptr;
  const bool headerOk = opj_read_header(stream.get(), codec.get(), &raw);
  // Taken over before the result is checked, so that an image left by a failed header read is
  // freed too.
  std::unique_ptr<opj_image_t, ImageFree> img(raw);
  auto fail = [&](const char* what) {
    return EIEIOError(std::string("The JPEG 2000 file cannot be read: ") + (err.empty() ? what : err) + ".");
  };
  if (!headerOk || !img) throw fail("the header is damaged");
  // The image area may start away from the origin of the reference grid, so its size is the
  // difference of the corners, taken in 64 bits because they are unsigned 32-bit values.
  const int64_t w = int64_t(img->x1) - int64_t(img->x0), h = int64_t(img->y1) - int64_t(img->y0);
  IECheckDimensions(w, h);
  if (img->numcomps == 0) throw fail("the picture has no colour components");
  params.FileType = jp2 ? ioJP2 : ioJ2K;
  params.Width = int(w);
  params.Height = int(h);
  params.BitsPerSample = int(img->comps[0].prec);
  params.SamplesPerPixel = int(img->numcomps);
  params.DpiX = params.DpiY = 96;
  if (!bitmap) return;

  if (!opj_decode(codec.get(), stream.get(), img.get()) || !opj_end_decompress(codec.get(), stream.get()))
    throw fail("the data is damaged");
  const int nc = int(img->numcomps);
  const bool colour = nc >= 3;
  // Components are told apart by their number alone: 1 is grey, 2 grey and alpha, 3 colour, 4 or
  // more colour and alpha, with those after the fourth ignored.
  const bool hasAlpha = nc == 2 || nc >= 4;
  for (int c = 0; c < nc; ++c) {
    const opj_image_comp_t& comp = img->comps[c];
    // These limits are what the sampling below relies on: no division by a zero step, no wrap in w
    // - 1 or h - 1, and shifts in To8 that fit an int.
    if (!comp.data || comp.dx == 0 || comp.dy == 0 || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31)
      throw fail("a colour component is missing");
  }
  TIEBitmap out(int(w), int(h), colour ? ie24RGB : ie8g);
  auto sample = [&](int c, int x, int y) {
    const opj_image_comp_t& comp = img->comps[c];
    // Components may be subsampled; each covers dx by dy pixels.
    uint32_t cx = uint32_t(x) / comp.dx, cy = uint32_t(y) / comp.dy;
    // Rounding can leave a component short of the picture's edge; its last column or row is then
    // repeated. With dx = 2 and comp.w = 2, x = 4 gives 2 and is brought back to 1.
    cx = std::min(cx, comp.w - 1);
    cy = std::min(cy, comp.h - 1);
    return To8(comp.data[size_t(cy) * comp.w + cx], int(comp.prec), comp.sgnd != 0);
  };
  for (int y = 0; y < int(h); ++y) {
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < int(w); ++x) {
      if (colour) {
        // Rows are stored blue, green, red, while the components come as red, green, blue.
        d[x * 3] = sample(2, x, y);
        d[x * 3 + 1] = sample(1, x, y);
        d[x * 3 + 2] = sample(0, x, y);
      } else {
        d[x] = sample(0, x, y);
      }
    }
  }
  if (hasAlpha) {
    const int ac = colour ? 3 : 1;
    TIEBitmap& a = out.AlphaChannel();
    for (int y = 0; y < int(h); ++y)
      for (int x = 0; x < int(w); ++x) a.ScanLine(y)[x] = sample(ac, x, y);
    a.SyncFull();
    if (a.Full()) out.RemoveAlphaChannel();
  }
  *bitmap = std::move(out);
}

std::vector<uint8_t> IEWriteJP2(const TIEBitmap& bitmap, const TIOParams&, bool codestream) {
  const bool grey = bitmap.PixelFormat() == ie8g || bitmap.PixelFormat() == ie1g;
  TIEBitmap src = grey ? bitmap : IEAs24(bitmap);
  // src is a copy, so a 1-bit grey picture is widened to 8 bits here without changing the
  // caller's.
  if (grey) src.SetPixelFormat(ie8g);
  const bool alpha = !bitmap.IsAlphaFullyOpaque();
  const int w = src.Width(), h = src.Height();
  const int nc = (grey ? 1 : 3) + (alpha ? 1 : 0);
  std::vector<opj_image_cmptparm_t> cp(static_cast<size_t>(nc));
  for (auto& c : cp) {
    std::memset(&c, 0, sizeof c);
    c.dx = c.dy = 1;
    c.w = OPJ_UINT32(w);
    c.h = OPJ_UINT32(h);
    c.prec = 8;
    c.sgnd = 0;
  }
  std::unique_ptr<opj_image_t, ImageFree> img(
      opj_image_create(OPJ_UINT32(nc), cp.data(), grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!img) throw EIEIOError("Not enough memory to write the JPEG 2000 file.");
  // Creating the image sets only the components' sizes; the encoder takes the picture's area from
  // these corners.
  img->x0 = img->y0 = 0;
  img->x1 = OPJ_UINT32(w);
  img->y1 = OPJ_UINT32(h);
  // Marks the last component as opacity for other readers; IEReadJP2 goes by the number of
  // components.
  if (alpha) img->comps[nc - 1].alpha = 1;
  const TIEBitmap* a = alpha ? bitmap.AlphaChannelIfAny() : nullptr;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Component samples are packed w to a row, without padding.
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      if (grey) {
        img->comps[0].data[i] = s[x];
      } else {
        img->comps[0].data[i] = s[x * 3 + 2];
        img->comps[1].data[i] = s[x * 3 + 1];
        img->comps[2].data[i] = s[x * 3];
      }
      if (a) img->comps[nc - 1].data[i] = a->ScanLine(y)[x];
    }
  }
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.tcp_numlayers = 1;
  p.tcp_rates[0] = 0;  // lossless
  p.cp_disto_alloc = 1;
  p.irreversible = 0;
  // Fewer resolution levels for small pictures (each level halves the smallest side).
  int levels = 1;
  while (levels < 6 && (std::min(w, h) >> levels) > 0) ++levels;
  // The count includes the full size: a smallest side of 5 gives 3 (5, 2, 1), a side of 1 gives 1,
  // and 32 or more gives the limit of 6.
  p.numresolution = levels;
  // The colour transform works on the first three components, so grey goes without it and alpha is
  // left out of it.
  p.tcp_mct = (!grey) ? 1 : 0;
  std::string err;
  std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  if (!codec) throw EIEIOError("Not enough memory to write the JPEG 2000 file.");
  opj_set_error_handler(codec.get(), ErrorCb, &err);
  opj_set_warning_handler(codec.get(), QuietCb, nullptr);
  opj_set_info_handler(codec.get(), QuietCb, nullptr);
  std::vector<uint8_t> out;
  // in stays null, which puts the callbacks in writing mode.
  Mem m;
  m.out = &out;
  auto fail = [&] {
    return EIEIOError("The JPEG 2000 file cannot be written" + (err.empty() ? std::string(".") : ": " + err + "."));
  };
  if (!opj_setup_encoder(codec.get(), &p, img.get())) throw fail();
  auto stream = MakeStream(m, false);
  // The three calls must run in this order; the last one completes the file, including the lengths
  // known only at the end.
  if (!opj_start_compress(codec.get(), img.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    throw fail();
  // The stream reaches out through m, so it is closed before out is handed to the caller.
  stream.reset();
  return out;
}
