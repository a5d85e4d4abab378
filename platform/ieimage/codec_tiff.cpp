// TIFF through libtiff on memory streams. libtiff reports errors through handlers that
// return normally; the handlers here only record the text.
#include <tiffio.h>

#include <algorithm>
#include <bit>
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


uint32_t NativeBytes(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  } else {
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  }
  return v;
}

// A floating-point sample: 0 .. 1 onto 0 .. 255, rounded, clamped; not-a-number gives 0.
uint8_t Float8(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  if (v >= 1) return 255;
  return uint8_t(std::nearbyint(v * 255.0));
}

// A sample of `bits` bits scaled to 8 bits, rounded: the same rule for every depth.
uint8_t To8(uint32_t v, int bits) {
  if (bits == 8) return uint8_t(v);
  const uint64_t max = (uint64_t(1) << bits) - 1;
  return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

// The samples of a decoded row: whole-byte depths come from libtiff in the machine's byte
// order, other depths are a bit stream, most significant bit first. Integer samples are read
// as unsigned numbers; signed ones (two's complement) are moved up by half their range, so
// that -2^(n-1) .. 2^(n-1) - 1 becomes 0 .. 2^n - 1 (for 16 bits: v + 32768), and then
// scaled like unsigned samples. Floating-point samples (32 or 64 bits) are read as values
// where 0 is black and 1 is white.
struct SampleReader {
  int bits = 8;
  bool sign = false;
  bool real = false;
  // The sample scaled to 8 bits.
  uint8_t Get8(const uint8_t* row, size_t index) const {
    if (real) {
      if (bits == 64) {
        double v;
        std::memcpy(&v, row + index * 8, 8);
        return Float8(v);
      }
      float v;
      std::memcpy(&v, row + index * 4, 4);
      return Float8(v);
    }
    return To8(Get(row, index), bits);
  }
  // An integer sample as an unsigned number.
  uint32_t Get(const uint8_t* row, size_t index) const {
    uint32_t v;
    if (bits == 8) {
      v = row[index];
    } else if (bits == 16 || bits == 24 || bits == 32) {
      v = NativeBytes(row + index * size_t(bits / 8), bits / 8);
    } else {
      const size_t bit = index * size_t(bits);
      v = 0;
      for (int i = 0; i < bits; ++i) {
        const size_t b = bit + size_t(i);
        v = (v << 1) | ((row[b >> 3] >> (7 - (b & 7))) & 1u);
      }
    }
    // Signed samples: the most negative value becomes 0, zero becomes the middle.
    if (sign) v ^= uint32_t(1) << (bits - 1);
    return v;
  }
};

// Reads strips or tiles with libtiff's decoders and converts the samples here: grey, RGB,
// palette and CMYK pictures of 1 to 32 bits per integer sample or of 32- or 64-bit
// floating-point samples, in one plane or separate ones, with or without alpha. False when
// the layout is one this path does not take.
bool ReadRaw(TIFF* tif, MemStream& s, uint32_t w, uint32_t h, TIEBitmap& out) {
  uint16_t bps = 1, spp = 1, photometric = 0, extra = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE, inkset = INKSET_CMYK;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  const bool real = format == SAMPLEFORMAT_IEEEFP;
  if (real ? bps != 32 && bps != 64 : bps < 1 || bps > 32 || (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT))
    return false;
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG && planar == PLANARCONFIG_CONTIG && bps == 8) {
    // The JPEG codec converts to RGB itself.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  int colours;
  switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: colours = 1; break;
    case PHOTOMETRIC_RGB: colours = 3; break;
    case PHOTOMETRIC_PALETTE: colours = 1; break;
    case PHOTOMETRIC_SEPARATED: colours = 4; break;
    default: return false;
  }
  if (photometric == PHOTOMETRIC_SEPARATED && inkset != INKSET_CMYK) return false;
  if (photometric == PHOTOMETRIC_PALETTE && (bps > 16 || real)) return false;
  if (spp < colours || extra > spp - colours) return false;
  // Samples after the colours: the first is the alpha (straight unless the file says it is
  // associated). Four RGB samples with no description are taken as RGB and associated
  // alpha, as is customary.
  bool alpha = false, associated = false;
  if (extra > 0) {
    alpha = true;
    associated = extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  } else if (photometric == PHOTOMETRIC_RGB && spp == 4) {
    alpha = associated = true;
  }
  std::vector<TRGB> palette;
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) return false;
    const size_t n = size_t(1) << bps;
    // Some old writers store 8-bit entries: then no entry exceeds 255.
    bool eightBit = true;
    for (size_t i = 0; i < n; ++i) eightBit &= r[i] < 256 && g[i] < 256 && b[i] < 256;
    auto c8 = [&](uint16_t v) { return eightBit ? uint8_t(v) : To8(v, 16); };
    for (size_t i = 0; i < n; ++i) palette.push_back(MakeRGB(c8(r[i]), c8(g[i]), c8(b[i])));
  }

  const bool grey = colours == 1 && photometric != PHOTOMETRIC_PALETTE;
  out.Allocate(int(w), int(h), grey ? ie8g : ie24RGB);
  TIEBitmap* a = alpha ? &out.AlphaChannel() : nullptr;
  const bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
  const int planes = separate ? spp : 1;
  const int perPixel = separate ? 1 : spp;  // samples of one pixel in one plane
  const SampleReader rd{bps, format == SAMPLEFORMAT_INT, real};
  // Blocks: tiles, or single rows of the strips (so that no strip of the picture's size is
  // ever held whole).
  const bool tiled = TIFFIsTiled(tif);
  uint32_t bw = w, bh = 1;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &bw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &bh);
  }
  if (bw == 0 || bh == 0) return false;
  const size_t rowBytes = (size_t(bw) * size_t(perPixel) * bps + 7) / 8;
  const tmsize_t blockSize = tiled ? TIFFTileSize(tif) : TIFFScanlineSize(tif);
  if (blockSize <= 0 || size_t(blockSize) < rowBytes * bh) return false;
  std::vector<uint8_t> block(static_cast<size_t>(blockSize));
  // The 8-bit samples kept of each pixel: colours, then alpha.
  const int kept = colours + (alpha ? 1 : 0);
  auto put = [&](uint32_t x, uint32_t y, const uint8_t* v) {
    uint8_t* d = out.ScanLine(int(y));
    uint8_t al = alpha ? v[colours] : 255;
    TRGB c;
    switch (photometric) {
      case PHOTOMETRIC_MINISWHITE: d[x] = uint8_t(255 - v[0]); break;
      case PHOTOMETRIC_MINISBLACK: d[x] = v[0]; break;
      case PHOTOMETRIC_PALETTE: break;
      case PHOTOMETRIC_SEPARATED: {
        const int k = 255 - v[3];
        c = MakeRGB(uint8_t(((255 - v[0]) * k + 127) / 255), uint8_t(((255 - v[1]) * k + 127) / 255),
                    uint8_t(((255 - v[2]) * k + 127) / 255));
        std::memcpy(d + size_t(x) * 3, &c, 3);
        break;
      }
      default:
        c = MakeRGB(v[0], v[1], v[2]);
        std::memcpy(d + size_t(x) * 3, &c, 3);
    }
    if (a) {
      a->ScanLine(int(y))[x] = al;
      // Associated alpha: the colours were multiplied by it; straight colours are kept.
      if (associated && al && al < 255) {
        const int n = grey ? 1 : 3;
        uint8_t* p = grey ? d + x : d + size_t(x) * 3;
        for (int i = 0; i < n; ++i) p[i] = uint8_t(std::min(255, (p[i] * 255 + al / 2) / al));
      }
    }
  };
  // Pass over the blocks plane by plane; each plane fills its samples of every pixel, the
  // last plane writes the pixels. The samples wait in a buffer of the picture's size only
  // for separate planes.
  TPixelStore<uint8_t> gathered(separate ? size_t(w) * size_t(h) * size_t(kept) : 0);
  const uint32_t across = (w + bw - 1) / bw, down = (h + bh - 1) / bh;
  for (int plane = 0; plane < planes; ++plane) {
    if (separate && plane >= kept) break;
    for (uint32_t by = 0; by < down; ++by)
      for (uint32_t bx = 0; bx < across; ++bx) {
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, bx * bw, by * bh, 0, uint16_t(plane)), block.data(), blockSize)
                  : (TIFFReadScanline(tif, block.data(), by, uint16_t(plane)) < 0 ? -1 : blockSize);
        const uint32_t rows = std::min(bh, h - by * bh);
        const uint32_t cols = std::min(bw, w - bx * bw);
        if (got < 0 || s.error[0] || size_t(got) < rowBytes * bh)
          throw EIEIOError("The TIFF file cannot be read: " + Why(s) + ".");
        for (uint32_t r = 0; r < rows; ++r) {
          const uint8_t* row = block.data() + size_t(r) * rowBytes;
          const uint32_t y = by * bh + r;
          for (uint32_t c = 0; c < cols; ++c) {
            const uint32_t x = bx * bw + c;
            uint8_t v[5];
            if (separate) {
              uint8_t* g = &gathered[(size_t(y) * w + x) * size_t(kept)];
              const bool index = photometric == PHOTOMETRIC_PALETTE && plane == 0;
              g[plane] = index ? uint8_t(0) : rd.Get8(row, c);
              if (index) {
                const TRGB p = palette[rd.Get(row, c)];
                std::memcpy(out.ScanLine(int(y)) + size_t(x) * 3, &p, 3);
              }
              if (plane + 1 < kept) continue;
              std::memcpy(v, g, size_t(kept));
            } else {
              const size_t first = size_t(c) * size_t(spp);
              for (int i = 0; i < kept; ++i) v[i] = rd.Get8(row, first + size_t(i));
              if (photometric == PHOTOMETRIC_PALETTE) {
                const TRGB p = palette[rd.Get(row, first)];
                std::memcpy(out.ScanLine(int(y)) + size_t(x) * 3, &p, 3);
              }
            }
            put(x, y, v);
          }
        }
      }
  }
  if (a) {
    a->SyncFull();
    if (a->Full()) out.RemoveAlphaChannel();
  }
  if (grey && bps == 1 && !out.HasAlphaChannel()) out.SetPixelFormat(ie1g);
  return true;
}

// Every other layout libtiff can convert (YCbCr, CIE L*a*b* and the like) goes through its
// RGBA interface, in the order the rows are stored; the orientation is applied afterwards.
void ReadThroughRGBA(TIFF* tif, MemStream& s, uint32_t w, uint32_t h, TIEBitmap& out) {
  char why[1024];
  if (!TIFFRGBAImageOK(tif, why)) throw EIEIOError(std::string("The TIFF file cannot be read: ") + why + ".");
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  // Fresh pages are only mapped: the memory is taken as rows are decoded.
  TPixelStore<uint32_t> raster(size_t(w) * size_t(h));
  if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1) || s.error[0])
    throw EIEIOError("The TIFF file cannot be read: " + Why(s) + ".");
  out.Allocate(int(w), int(h), ie24RGB);
  TIEBitmap& a = out.AlphaChannel();
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* r = &raster[size_t(y) * w];
    TRGB* d = out.RGBLine(int(y));
    uint8_t* al = a.ScanLine(int(y));
    for (uint32_t x = 0; x < w; ++x) {
      // The interface gives premultiplied colours; they go back to straight ones.
      const uint8_t av = uint8_t(TIFFGetA(r[x]));
      auto straight = [av](uint32_t v) {
        return av && av < 255 ? uint8_t(std::min<uint32_t>(255, (v * 255 + av / 2u) / av)) : uint8_t(v);
      };
      d[x] = MakeRGB(straight(TIFFGetR(r[x])), straight(TIFFGetG(r[x])), straight(TIFFGetB(r[x])));
      al[x] = av;
    }
  }
  a.SyncFull();
  if (a.Full()) out.RemoveAlphaChannel();
}

// The picture as it is meant to be seen, from rows stored in one of the eight orientations
// (1: rows top-down from the left; 2-4 mirrored; 5-8 with rows and columns exchanged).
TIEBitmap Oriented(TIEBitmap& in, uint16_t orientation) {
  if (orientation < 2 || orientation > 8) return std::move(in);
  const int w = in.Width(), h = in.Height();
  const bool swap = orientation >= 5;
  const int ow = swap ? h : w, oh = swap ? w : h;
  // Where the stored pixel (x, y) goes.
  auto place = [&](int x, int y, int& ox, int& oy) {
    switch (orientation) {
      case 2: ox = w - 1 - x, oy = y; break;
      case 3: ox = w - 1 - x, oy = h - 1 - y; break;
      case 4: ox = x, oy = h - 1 - y; break;
      case 5: ox = y, oy = x; break;
      case 6: ox = h - 1 - y, oy = x; break;
      case 7: ox = h - 1 - y, oy = w - 1 - x; break;
      default: ox = y, oy = w - 1 - x; break;  // 8
    }
  };
  const bool bilevel = in.PixelFormat() == ie1g;
  if (bilevel) in.SetPixelFormat(ie8g);
  const TIEPixelFormat f = in.PixelFormat();
  TIEBitmap out(ow, oh, f);
  if (f == ie8p) out.SetPalette(in.Palette());
  const size_t bytes = f == ie24RGB ? 3 : 1;
  const TIEBitmap* ia = in.AlphaChannelIfAny();
  TIEBitmap* oa = ia ? &out.AlphaChannel() : nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int ox, oy;
      place(x, y, ox, oy);
      std::memcpy(out.ScanLine(oy) + size_t(ox) * bytes, in.ScanLine(y) + size_t(x) * bytes, bytes);
      if (oa) oa->ScanLine(oy)[ox] = ia->ScanLine(y)[x];
    }
  if (oa) oa->SyncFull();
  if (bilevel) out.SetPixelFormat(ie1g);
  return out;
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
  // The size is the one of the picture as it is shown: orientations 5 to 8 store its columns
  // as rows.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
  if (orientation >= 5 && orientation <= 8) {
    std::swap(params.Width, params.Height);
    std::swap(params.DpiX, params.DpiY);
  }
  if (!bitmap) return;

  CheckDataPresent(tif.get(), data.size(), w, h, bps, spp);
  TIEBitmap out;
  if (!ReadRaw(tif.get(), s, w, h, out)) ReadThroughRGBA(tif.get(), s, w, h, out);
  *bitmap = Oriented(out, orientation);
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
  TIFFSetField(tif.get(), TIFFTAG_SOFTWARE, kIESoftwareName);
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
