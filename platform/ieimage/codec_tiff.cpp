// TIFF through libtiff on memory streams. libtiff reports errors through handlers that
// return normally; the handlers here only record the text.
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/gr32/pixelmem.h"

#include "platform/ieimage/iecodecs.h"

namespace {

struct MemStream {
  std::vector<uint8_t>* out = nullptr;  // writing
  const uint8_t* in = nullptr;          // reading
  size_t size = 0;
  size_t pos = 0;
  char error[512] = {0};
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  MemStream* s = static_cast<MemStream*>(h);
  if (n < 0) return -1;
  const uint8_t* src = s->in ? s->in : (s->out ? s->out->data() : nullptr);
  const size_t size = s->in ? s->size : (s->out ? s->out->size() : 0);
  if (s->pos >= size) return 0;
  const size_t k = std::min(size_t(n), size - s->pos);
  std::memcpy(buf, src + s->pos, k);
  s->pos += k;
  return tmsize_t(k);
}

tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
  MemStream* s = static_cast<MemStream*>(h);
  if (!s->out || n < 0) return -1;
  try {
    if (s->pos + size_t(n) > s->out->size()) s->out->resize(s->pos + size_t(n));
  } catch (...) {
    return -1;
  }
  std::memcpy(s->out->data() + s->pos, buf, size_t(n));
  s->pos += size_t(n);
  return n;
}

toff_t SeekProc(thandle_t h, toff_t off, int whence) {
  MemStream* s = static_cast<MemStream*>(h);
  const size_t size = s->in ? s->size : (s->out ? s->out->size() : 0);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->pos) : int64_t(size);
  const int64_t p = base + int64_t(off);
  if (p < 0) return toff_t(-1);
  s->pos = size_t(p);
  return toff_t(p);
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) {
  MemStream* s = static_cast<MemStream*>(h);
  return toff_t(s->in ? s->size : (s->out ? s->out->size() : 0));
}
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int ErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  MemStream* s = static_cast<MemStream*>(user);
  if (s && !s->error[0]) {
    char msg[400];
    std::vsnprintf(msg, sizeof msg, fmt, ap);
    std::snprintf(s->error, sizeof s->error, "%s%s%s", module ? module : "", module ? ": " : "", msg);
  }
  return 1;
}
int WarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

std::unique_ptr<TIFF, TiffCloser> Open(MemStream& s, const char* mode) {
  std::unique_ptr<TIFFOpenOptions, OptsFree> opts(TIFFOpenOptionsAlloc());
  if (!opts) throw EIEIOError("Not enough memory for the TIFF file.");
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), ErrorHandler, &s);
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), WarningHandler, &s);
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), tmsize_t(2) * 1024 * 1024 * 1024);
  TIFF* t = TIFFClientOpenExt("memory", mode, &s, ReadProc, WriteProc, SeekProc, CloseProc,
                              SizeProc, MapProc, UnmapProc, opts.get());
  return std::unique_ptr<TIFF, TiffCloser>(t);
}

std::string Why(const MemStream& s) { return s.error[0] ? s.error : "the data is damaged"; }

// The most bytes one compressed byte can yield, by compression; 0 where no bound is known.
uint64_t MaxExpansion(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;    // two bytes give at most 128
    case COMPRESSION_LZW: return 2731;       // a 12-bit code gives at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_JPEG: return 1032;      // at least two bits for 64 samples
    default: return 0;
  }
}

// Refuses a file whose strips or tiles lie outside it, or whose data is too short to fill
// the picture: checked before any picture memory is taken.
void CheckDataPresent(TIFF* tif, size_t fileSize, uint32_t w, uint32_t h, uint16_t bps, uint16_t spp) {
  const uint32_t n = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (n == 0) throw EIEIOError("The TIFF file holds no image data.");
  uint64_t present = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int err = 0;
    const uint64_t off = TIFFGetStrileOffsetWithErr(tif, i, &err);
    const uint64_t count = err ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &err);
    if (err) throw EIEIOError("The TIFF file is damaged: its image data cannot be found.");
    if (count == 0) continue;
    if (off > fileSize || count > fileSize - off)
      throw EIEIOError("The TIFF file is truncated: image data lies past its end.");
    present += count;
  }
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const uint64_t k = MaxExpansion(compression);
  const uint64_t pixelBytes = uint64_t(h) * ((uint64_t(w) * bps * spp + 7) / 8);
  if (present == 0 || (k && present * k < pixelBytes))
    throw EIEIOError("The TIFF file is truncated: its image data cannot fill a picture of " +
                     std::to_string(w) + " x " + std::to_string(h) + " pixels.");
}

}  // namespace

void IEReadTIFF(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
  if (data.size() < 8) throw EIEIOError("The TIFF file is empty or truncated.");
  MemStream s;
  s.in = data.data();
  s.size = data.size();
  auto tif = Open(s, "rm");
  if (!tif) throw EIEIOError("The TIFF file cannot be read: " + Why(s) + ".");
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, photometric = 0, resUnit = RESUNIT_INCH, extra = 0;
  uint16_t* extraTypes = nullptr;
  float xres = 0, yres = 0;
  TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (!TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  IECheckDimensions(w, h);
  params.FileType = ioTIFF;
  params.Width = int(w);
  params.Height = int(h);
  params.BitsPerSample = bps;
  params.SamplesPerPixel = spp;
  params.DpiX = params.DpiY = 96;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_RESOLUTIONUNIT, &resUnit);
  if (TIFFGetField(tif.get(), TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tif.get(), TIFFTAG_YRESOLUTION, &yres) &&
      std::isfinite(xres) && std::isfinite(yres) && xres > 0 && yres > 0 && xres < 1e6 && yres < 1e6) {
    const double k = resUnit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    params.DpiX = std::max(1, int(std::nearbyint(xres * k)));
    params.DpiY = std::max(1, int(std::nearbyint(yres * k)));
  }
  if (!bitmap) return;

  const bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                    spp - extra == 1;
  const bool alpha = extra > 0;
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
  CheckDataPresent(tif.get(), data.size(), w, h, bps, spp);
  TIEBitmap out(int(w), int(h), grey ? ie8g : ie24RGB);
  const bool rgb = photometric == PHOTOMETRIC_RGB && spp - extra == 3;
  if (!TIFFIsTiled(tif.get()) && planar == PLANARCONFIG_CONTIG && extra <= 1 &&
      ((bps == 8 && (grey || rgb)) || (bps == 1 && grey && !alpha))) {
    // The common layouts are read row by row, exactly (the RGBA interface premultiplies).
    const tmsize_t line = TIFFScanlineSize(tif.get());
    const size_t need = (size_t(w) * spp * bps + 7) / 8;
    if (line <= 0 || size_t(line) < need) throw EIEIOError("The TIFF file cannot be read: bad row size.");
    std::vector<uint8_t> row(static_cast<size_t>(line));
    TIEBitmap* a = alpha ? &out.AlphaChannel() : nullptr;
    if (bps == 1) out.Allocate(int(w), int(h), ie1g);
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif.get(), row.data(), y, 0) < 0 || s.error[0])
        throw EIEIOError("The TIFF file cannot be read: " + Why(s) + ".");
      uint8_t* d = out.ScanLine(int(y));
      if (bps == 1) {
        for (size_t i = 0; i < out.RowLen(); ++i)
          d[i] = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(~row[i]) : row[i];
        continue;
      }
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = &row[size_t(x) * spp];
        if (grey) {
          d[x] = photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - p[0]) : p[0];
        } else {
          d[x * 3] = p[2];
          d[x * 3 + 1] = p[1];
          d[x * 3 + 2] = p[0];
        }
        if (a) a->ScanLine(int(y))[x] = p[spp - 1];
      }
    }
    if (a) {
      a->SyncFull();
      if (a->Full()) out.RemoveAlphaChannel();
    }
    *bitmap = std::move(out);
    return;
  }

  char why[1024];
  if (!TIFFRGBAImageOK(tif.get(), why))
    throw EIEIOError(std::string("The TIFF file cannot be read: ") + why + ".");
  // Fresh pages are only mapped: the memory is taken as rows are decoded.
  TPixelStore<uint32_t> raster(size_t(w) * size_t(h));
  if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 1))
    throw EIEIOError("The TIFF file cannot be read: " + Why(s) + ".");
  if (s.error[0]) throw EIEIOError("The TIFF file cannot be read: " + Why(s) + ".");
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* r = &raster[size_t(y) * w];
    uint8_t* d = out.ScanLine(int(y));
    if (grey) {
      for (uint32_t x = 0; x < w; ++x) d[x] = uint8_t(TIFFGetR(r[x]));
    } else {
      for (uint32_t x = 0; x < w; ++x) {
        d[x * 3] = uint8_t(TIFFGetB(r[x]));
        d[x * 3 + 1] = uint8_t(TIFFGetG(r[x]));
        d[x * 3 + 2] = uint8_t(TIFFGetR(r[x]));
      }
    }
  }
  if (alpha) {
    // The RGBA interface gives premultiplied colours; they go back to straight ones.
    TIEBitmap& a = out.AlphaChannel();
    const int channels = grey ? 1 : 3;
    for (uint32_t y = 0; y < h; ++y) {
      const uint32_t* r = &raster[size_t(y) * w];
      uint8_t* al = a.ScanLine(int(y));
      uint8_t* d = out.ScanLine(int(y));
      for (uint32_t x = 0; x < w; ++x) {
        al[x] = uint8_t(TIFFGetA(r[x]));
        if (al[x] && al[x] < 255)
          for (int c = 0; c < channels; ++c) {
            uint8_t& v = d[x * uint32_t(channels) + uint32_t(c)];
            v = uint8_t(std::min(255, (v * 255 + al[x] / 2) / al[x]));
          }
      }
    }
    a.SyncFull();
    if (a.Full()) out.RemoveAlphaChannel();
  }
  if (grey && bps == 1) out.SetPixelFormat(ie1g);
  *bitmap = std::move(out);
}

std::vector<uint8_t> IEWriteTIFF(const TIEBitmap& bitmap, const TIOParams& params) {
  std::vector<uint8_t> out;
  MemStream s;
  s.out = &out;
  auto tif = Open(s, "w");
  if (!tif) throw EIEIOError("The TIFF file cannot be written: " + Why(s) + ".");
  const TIEPixelFormat f = bitmap.PixelFormat();
  const bool alpha = !bitmap.IsAlphaFullyOpaque() && f != ie1g && f != ie8p;
  TIEBitmap conv;
  const TIEBitmap* src = &bitmap;
  if (f != ie1g && f != ie8g && f != ie8p && f != ie24RGB) {
    conv = IEAs24(bitmap);
    src = &conv;
  }
  const TIEPixelFormat sf = src->PixelFormat();
  const int w = src->Width(), h = src->Height();
  const uint16_t spp = uint16_t((sf == ie24RGB ? 3 : 1) + (alpha ? 1 : 0));
  TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, uint16_t(sf == ie1g ? 1 : 8));
  TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, uint16_t(sf == ie1g ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW));
  TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
               uint16_t(sf == ie24RGB ? PHOTOMETRIC_RGB : sf == ie8p ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK));
  if (sf == ie1g) TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISWHITE));
  if (alpha) {
    const uint16_t types[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, uint16_t(1), types);
  }
  TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, float(std::max(params.DpiX, 1)));
  TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, float(std::max(params.DpiY, 1)));
  TIFFSetField(tif.get(), TIFFTAG_SOFTWARE, "Lumerel");
  std::vector<uint16_t> map[3];
  if (sf == ie8p) {
    for (auto& m : map) m.assign(256, 0);
    const auto& pal = src->Palette();
    for (size_t i = 0; i < pal.size(); ++i) {
      map[0][i] = uint16_t(pal[i].r * 257);
      map[1][i] = uint16_t(pal[i].g * 257);
      map[2][i] = uint16_t(pal[i].b * 257);
    }
    TIFFSetField(tif.get(), TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));
  std::vector<uint8_t> row(size_t(w) * spp + 8);
  const TIEBitmap* a = alpha ? bitmap.AlphaChannelIfAny() : nullptr;
  for (int y = 0; y < h; ++y) {
    const uint8_t* sl = src->ScanLine(y);
    if (sf == ie1g) {
      // 1 is white in our rows, black in a min-is-white file.
      for (size_t i = 0; i < src->RowLen(); ++i) row[i] = uint8_t(~sl[i]);
    } else if (sf == ie24RGB) {
      for (int x = 0; x < w; ++x) {
        uint8_t* o = &row[size_t(x) * spp];
        o[0] = sl[x * 3 + 2];
        o[1] = sl[x * 3 + 1];
        o[2] = sl[x * 3];
        if (a) o[3] = a->ScanLine(y)[x];
      }
    } else {
      for (int x = 0; x < w; ++x) {
        row[size_t(x) * spp] = sl[x];
        if (a) row[size_t(x) * spp + 1] = a->ScanLine(y)[x];
      }
    }
    if (TIFFWriteScanline(tif.get(), row.data(), uint32_t(y), 0) < 0)
      throw EIEIOError("The TIFF file cannot be written: " + Why(s) + ".");
  }
  if (!TIFFWriteDirectory(tif.get())) throw EIEIOError("The TIFF file cannot be written: " + Why(s) + ".");
  tif.reset();
  if (s.error[0]) throw EIEIOError("The TIFF file cannot be written: " + Why(s) + ".");
  return out;
}
