// JPEG 2000 (JP2 files and bare code streams) through OpenJPEG. Writing is lossless (the
// reversible wavelet), so a saved picture reads back unchanged.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ieimage/iecodecs.h"

namespace {

struct Mem {
  const uint8_t* in = nullptr;
  std::vector<uint8_t>* out = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

OPJ_SIZE_T ReadFn(void* buf, OPJ_SIZE_T n, void* user) {
  Mem* m = static_cast<Mem*>(user);
  if (m->pos >= m->size) return OPJ_SIZE_T(-1);
  const size_t k = std::min(size_t(n), m->size - m->pos);
  std::memcpy(buf, m->in + m->pos, k);
  m->pos += k;
  return k;
}
OPJ_SIZE_T WriteFn(void* buf, OPJ_SIZE_T n, void* user) {
  Mem* m = static_cast<Mem*>(user);
  try {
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

std::unique_ptr<opj_stream_t, StreamFree> MakeStream(Mem& m, bool input) {
  opj_stream_t* s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
  if (!s) throw EIEIOError("Not enough memory for the JPEG 2000 file.");
  opj_stream_set_user_data(s, &m, nullptr);
  if (input) {
    opj_stream_set_user_data_length(s, m.size);
    opj_stream_set_read_function(s, ReadFn);
  } else {
    opj_stream_set_write_function(s, WriteFn);
  }
  opj_stream_set_skip_function(s, SkipFn);
  opj_stream_set_seek_function(s, SeekFn);
  return std::unique_ptr<opj_stream_t, StreamFree>(s);
}

uint8_t To8(int v, int prec, bool sgnd) {
  if (sgnd) v += 1 << (prec - 1);
  if (prec > 8) v >>= (prec - 8);
  else if (prec < 8) v = prec > 0 ? (v * 255) / ((1 << prec) - 1) : 0;
  return uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

void IEReadJP2(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.size() < 16) throw EIEIOError("The JPEG 2000 file is empty or truncated.");
  const bool jp2 = IEFileTypeFromContent(data) == ioJP2;
  std::string err;
  std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!codec) throw EIEIOError("Not enough memory for the JPEG 2000 file.");
  opj_set_error_handler(codec.get(), ErrorCb, &err);
  opj_set_warning_handler(codec.get(), QuietCb, nullptr);
  opj_set_info_handler(codec.get(), QuietCb, nullptr);
  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  if (!opj_setup_decoder(codec.get(), &dp)) throw EIEIOError("The JPEG 2000 decoder cannot be set up.");
  opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);
  Mem m;
  m.in = data.data();
  m.size = data.size();
  auto stream = MakeStream(m, true);
  opj_image_t* raw = nullptr;
  const bool headerOk = opj_read_header(stream.get(), codec.get(), &raw);
  std::unique_ptr<opj_image_t, ImageFree> img(raw);
  auto fail = [&](const char* what) {
    return EIEIOError(std::string("The JPEG 2000 file cannot be read: ") + (err.empty() ? what : err) + ".");
  };
  if (!headerOk || !img) throw fail("the header is damaged");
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
  const bool hasAlpha = nc == 2 || nc >= 4;
  for (int c = 0; c < nc; ++c) {
    const opj_image_comp_t& comp = img->comps[c];
    if (!comp.data || comp.dx == 0 || comp.dy == 0 || comp.w == 0 || comp.h == 0 || comp.prec == 0 || comp.prec > 31)
      throw fail("a colour component is missing");
  }
  TIEBitmap out(int(w), int(h), colour ? ie24RGB : ie8g);
  auto sample = [&](int c, int x, int y) {
    const opj_image_comp_t& comp = img->comps[c];
    // Components may be subsampled; each covers dx by dy pixels.
    uint32_t cx = uint32_t(x) / comp.dx, cy = uint32_t(y) / comp.dy;
    cx = std::min(cx, comp.w - 1);
    cy = std::min(cy, comp.h - 1);
    return To8(comp.data[size_t(cy) * comp.w + cx], int(comp.prec), comp.sgnd != 0);
  };
  for (int y = 0; y < int(h); ++y) {
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < int(w); ++x) {
      if (colour) {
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
  img->x0 = img->y0 = 0;
  img->x1 = OPJ_UINT32(w);
  img->y1 = OPJ_UINT32(h);
  if (alpha) img->comps[nc - 1].alpha = 1;
  const TIEBitmap* a = alpha ? bitmap.AlphaChannelIfAny() : nullptr;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.ScanLine(y);
    for (int x = 0; x < w; ++x) {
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
  p.numresolution = levels;
  p.tcp_mct = (!grey) ? 1 : 0;
  std::string err;
  std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  if (!codec) throw EIEIOError("Not enough memory to write the JPEG 2000 file.");
  opj_set_error_handler(codec.get(), ErrorCb, &err);
  opj_set_warning_handler(codec.get(), QuietCb, nullptr);
  opj_set_info_handler(codec.get(), QuietCb, nullptr);
  std::vector<uint8_t> out;
  Mem m;
  m.out = &out;
  auto fail = [&] {
    return EIEIOError("The JPEG 2000 file cannot be written" + (err.empty() ? std::string(".") : ": " + err + "."));
  };
  if (!opj_setup_encoder(codec.get(), &p, img.get())) throw fail();
  auto stream = MakeStream(m, false);
  if (!opj_start_compress(codec.get(), img.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    throw fail();
  stream.reset();
  return out;
}
