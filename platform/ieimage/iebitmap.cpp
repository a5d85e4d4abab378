/*
 * Stores raster images in several pixel formats, converts and composites them, and blends edited
 * regions back through selection masks. Conversion goes pixel by pixel through a common 24-bit
 * colour: one helper decodes a pixel from the source format, another encodes it into the target,
 * and palette output goes through the quantizer instead. Transparency lives in a separate 8-bit
 * grey bitmap owned by the image, with a cached flag saying whether it is wholly opaque; code that
 * writes alpha pixels must refresh or clear that flag. A mask keeps a bounding box beside its
 * bits, and merging uses that box to place the work bitmap in the destination.
 */
#include "platform/ieimage/iebitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/ieimage/iequantize.h"
#include "platform/rtl/parallel.h"

// Zero means the format has no pixel storage; TIEBitmap::Allocate relies on it to reject such
// formats.
int IEBitsPerPixel(TIEPixelFormat format) {
  switch (format) {
    case ie1g: return 1;
    case ie8p:
    case ie8g: return 8;
    case ie16g: return 16;
    case ie24RGB:
    case ieCIELab: return 24;
    case ie32f:
    case ieCMYK:
    case ie32RGB: return 32;
    case ieRGB48: return 48;
    default: return 0;
  }
}

// Each row lists targets in order of preference, and the row index is the numeric value of the
// current format. Reordering or extending the enum therefore means changing this table too. An
// out-of-range value falls back to the empty row 0.
const std::vector<TIEPixelFormat>& IEConversionCandidates(TIEPixelFormat current) {
  static const std::vector<TIEPixelFormat> rows[kIEPixelFormatCount] = {
      {},
      {ie8g, ie16g, ie32f, ie24RGB},
      {ie24RGB, ieCMYK, ieRGB48, ieCIELab},
      {ie16g, ie32f, ie24RGB, ieCMYK, ieRGB48},
      {ie32f, ie8g, ieRGB48, ie24RGB, ieCMYK},
      {ieCMYK, ieCIELab, ieRGB48, ie8p, ie16g, ie8g},
      {ie16g, ie8g, ie24RGB, ieRGB48, ieCIELab},
      {ie24RGB, ieRGB48, ieCIELab, ie8g},
      {ie24RGB, ieCMYK, ieCIELab, ie16g},
      {ie24RGB, ieCMYK, ieRGB48, ie8g},
      {ie24RGB, ieCMYK, ieRGB48, ie8g},
  };
  const int i = int(current);
  return rows[(i >= 0 && i < kIEPixelFormatCount) ? i : 0];
}

// An empty set means no restriction, so the current format stays. Otherwise the preference row is
// tried first, then any other accepted format from the highest enum value down.
TIEPixelFormat IEChooseFormat(TIEPixelFormat current, TIEPixelFormatSet accepted) {
  if (accepted.Empty() || accepted.Contains(current)) return current;
  for (TIEPixelFormat f : IEConversionCandidates(current))
    if (accepted.Contains(f)) return f;
  // ienull is never a conversion target: converting to it would drop the image.
  for (int f = kIEPixelFormatCount - 1; f >= 1; --f)
    if (accepted.Contains(TIEPixelFormat(f))) return TIEPixelFormat(f);
  // Reached only when the set holds nothing but ienull.
  return ienull;
}

namespace {

// Rows are packed to whole bytes with no further alignment. At 1 bit, a width of 10 gives (10 + 7)
// / 8 = 2 bytes; at 24 bits, a width of 3 gives 9.
size_t RowBytes(int width, TIEPixelFormat format) {
  return (size_t(width) * size_t(IEBitsPerPixel(format)) + 7) / 8;
}

uint8_t ClampByte(double v) {
  // NaN would fail both range tests below, and converting it to an integer is undefined, so it is
  // caught first.
  if (std::isnan(v)) return 0;
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return uint8_t(std::nearbyint(v));
}

// 16-bit channel to 8 bits, to the nearest value.
uint8_t From16(uint16_t v) { return uint8_t((uint32_t(v) * 255u + 32767u) / 65535u); }

double SrgbToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double LinearToSrgb(double c) {
  return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
// These equal the row sums of the RGB to XYZ matrix in RgbToLab, so white gives ratios of 1 and
// any neutral grey comes out with A and B near 0.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
// The cube root is replaced by a straight line near zero, where its slope grows without limit. The
// two pieces meet at the threshold: both give 24 / 116, about 0.207.
double LabF(double t) {
  return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}
// Cubes first and then applies the same threshold as LabF, so each value is inverted by the branch
// that produced it.
double LabFInv(double f) {
  double t = f * f * f;
  return t > 216.0 / 24389.0 ? t : (116.0 * f - 16.0) / (24389.0 / 27.0);
}

// Packs Lab into three bytes: L is stretched from 0..100 to 0..255, while A and B are kept as
// signed bytes in two's complement, so -1 is stored as 255. Readers must cast those two back to
// int8_t, as LabToRgb and MergePixel do.
void RgbToLab(TRGB c, uint8_t out[3]) {
  const double r = SrgbToLinear(c.r / 255.0), g = SrgbToLinear(c.g / 255.0),
               b = SrgbToLinear(c.b / 255.0);
  const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = LabF(X / kXn), fy = LabF(Y / kYn), fz = LabF(Z / kZn);
  const double L = 116.0 * fy - 16.0, A = 500.0 * (fx - fy), B = 200.0 * (fy - fz);
  out[0] = ClampByte(L * 255.0 / 100.0);
  out[1] = uint8_t(int8_t(std::clamp(std::nearbyint(A), -128.0, 127.0)));
  out[2] = uint8_t(int8_t(std::clamp(std::nearbyint(B), -128.0, 127.0)));
}

TRGB LabToRgb(const uint8_t in[3]) {
  const double L = in[0] * 100.0 / 255.0, A = int8_t(in[1]), B = int8_t(in[2]);
  const double fy = (L + 16.0) / 116.0, fx = fy + A / 500.0, fz = fy - B / 200.0;
  const double X = LabFInv(fx) * kXn, Y = LabFInv(fy) * kYn, Z = LabFInv(fz) * kZn;
  const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
  const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
  const double b = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
  // Lab can describe colours that RGB cannot, giving linear values below 0 or above 1. Each
  // channel is clipped on its own before gamma encoding.
  auto enc = [](double v) { return ClampByte(LinearToSrgb(std::clamp(v, 0.0, 1.0)) * 255.0); };
  return MakeRGB(enc(r), enc(g), enc(b));
}

// Reads pixel x of a row in any format as a colour.
TRGB ReadPixel(const uint8_t* row, int x, TIEPixelFormat f, const std::vector<TRGB>& pal) {
  switch (f) {
    case ie1g: {
      // The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of byte 1.
      const uint8_t v = ((row[x >> 3] >> (7 - (x & 7))) & 1u) ? 255 : 0;
      return MakeRGB(v, v, v);
    }
    case ie8p: {
      const uint8_t i = row[x];
      // An index beyond the palette yields a default TRGB rather than reading past the end.
      return i < pal.size() ? pal[i] : TRGB{};
    }
    case ie8g: return MakeRGB(row[x], row[x], row[x]);
    case ie16g: {
      uint16_t v;
      // Copied with memcpy because a row of bytes need not be aligned for wider types; the other
      // multi-byte formats do the same.
      std::memcpy(&v, row + size_t(x) * 2, 2);
      const uint8_t g = From16(v);
      return MakeRGB(g, g, g);
    }
    case ie24RGB: {
      const uint8_t* p = row + size_t(x) * 3;
      // The bytes lie in memory as blue, green, red, matching WritePixel. ieRGB48 differs: its red
      // channel comes first.
      return TRGB{p[0], p[1], p[2]};
    }
    case ie32f: {
      float v;
      std::memcpy(&v, row + size_t(x) * 4, 4);
      const uint8_t g = ClampByte(double(v) * 255.0);
      return MakeRGB(g, g, g);
    }
    case ieCMYK: {
      const uint8_t* p = row + size_t(x) * 4;
      // The fourth byte is black ink, so k is the light it lets through, and each channel is (255
      // - ink) scaled by k / 255 with rounding. With black 55 and ink 128, k is 200 and the
      // channel is (127 * 200 + 127) / 255 = 100.
      const int k = 255 - p[3];
      auto ch = [k](uint8_t ink) { return uint8_t(((255 - ink) * k + 127) / 255); };
      return MakeRGB(ch(p[0]), ch(p[1]), ch(p[2]));
    }
    case ieRGB48: {
      uint16_t v[3];
      std::memcpy(v, row + size_t(x) * 6, 6);
      return MakeRGB(From16(v[0]), From16(v[1]), From16(v[2]));
    }
    case ieCIELab: return LabToRgb(row + size_t(x) * 3);
    case ie32RGB: {
      const uint8_t* p = row + size_t(x) * 4;
      return TRGB{p[0], p[1], p[2]};
    }
    default: return TRGB{};
  }
}

// Linear search by squared distance, at most 3 * 255 * 255, which fits easily in an int. The
// strict comparison keeps the lowest index on a tie, and an empty palette gives 0.
int NearestPaletteIndex(const std::vector<TRGB>& pal, TRGB c) {
  int best = 0, bestD = INT32_MAX;
  for (size_t i = 0; i < pal.size(); ++i) {
    const int dr = int(pal[i].r) - c.r, dg = int(pal[i].g) - c.g, db = int(pal[i].b) - c.b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = int(i);
    }
  }
  return best;
}

// Writes a colour as pixel x of a row in any format except ie8p (handled by the caller).
void WritePixel(uint8_t* row, int x, TIEPixelFormat f, TRGB c) {
  const uint8_t grey = IEGrey(c.r, c.g, c.b);
  switch (f) {
    case ie1g: {
      // Only this pixel's bit changes; the other seven belong to neighbouring pixels and must
      // survive.
      const uint8_t bit = uint8_t(0x80u >> (x & 7));
      if (grey >= 128) row[x >> 3] |= bit;
      else row[x >> 3] &= uint8_t(~bit);
      break;
    }
    case ie8g: row[x] = grey; break;
    case ie16g: {
      // 257 maps 0..255 onto the full 0..65535, since 255 * 257 = 65535, and From16 reverses it
      // without loss.
      const uint16_t v = uint16_t(grey * 257);
      std::memcpy(row + size_t(x) * 2, &v, 2);
      break;
    }
    case ie24RGB: {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      break;
    }
    case ie32f: {
      const float v = float(grey) / 255.0f;
      std::memcpy(row + size_t(x) * 4, &v, 4);
      break;
    }
    case ieCMYK: {
      uint8_t* p = row + size_t(x) * 4;
      const int mx = std::max({int(c.r), int(c.g), int(c.b)});
      const int k = 255 - mx;
      // Pure black is carried by the black ink alone; the ink formula below would divide by zero.
      if (mx == 0) {
        p[0] = p[1] = p[2] = 0;
      } else {
        // Ink is measured relative to the brightest channel, which gets none. For (200, 100, 50),
        // black is 55 and the inks are 0, (100 * 255 + 100) / 200 = 128 and 191.
        auto ink = [mx](uint8_t v) { return uint8_t(((mx - v) * 255 + mx / 2) / mx); };
        p[0] = ink(c.r);
        p[1] = ink(c.g);
        p[2] = ink(c.b);
      }
      p[3] = uint8_t(k);
      break;
    }
    case ieRGB48: {
      const uint16_t v[3] = {uint16_t(c.r * 257), uint16_t(c.g * 257), uint16_t(c.b * 257)};
      std::memcpy(row + size_t(x) * 6, v, 6);
      break;
    }
    case ieCIELab: RgbToLab(c, row + size_t(x) * 3); break;
    case ie32RGB: {
      uint8_t* p = row + size_t(x) * 4;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      p[3] = 255;
      break;
    }
    default: break;
  }
}

}  // namespace

void TIEBitmap::Allocate(int width, int height, TIEPixelFormat format) {
  // A bitmap without area still remembers the requested format, while a format without storage
  // leaves ienull. Either way the old pixels, palette and alpha are gone.
  if (width <= 0 || height <= 0 || IEBitsPerPixel(format) == 0) {
    FreeImage();
    FFormat = (width <= 0 || height <= 0) ? format : ienull;
    return;
  }
  const size_t rowLen = RowBytes(width, format);
  // Pixels are obtained before the size fields change, so an exception here leaves the old image
  // consistent.
  FBits = AllocatePixelStore<uint8_t>(rowLen * size_t(height), 0);
  FWidth = width;
  FHeight = height;
  FFormat = format;
  FRowLen = rowLen;
  // The palette survives only for ie8p. The alpha bitmap is always dropped, because it matched the
  // old size.
  if (format != ie8p) FPalette.clear();
  FAlpha.reset();
}

// Moves the storage without copying pixels and leaves the source as a valid empty bitmap. Its
// vectors are cleared explicitly because a moved-from vector has unspecified contents.
void TIEBitmap::Take(TIEBitmap& other) noexcept {
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  FFormat = other.FFormat;
  FRowLen = other.FRowLen;
  FBits = std::move(other.FBits);
  FPalette = std::move(other.FPalette);
  FAlpha = std::move(other.FAlpha);
  FFull = other.FFull;
  other.FWidth = other.FHeight = 0;
  other.FFormat = ienull;
  other.FRowLen = 0;
  other.FBits.clear();
  other.FPalette.clear();
  other.FFull = false;
}

void TIEBitmap::FreeImage() {
  FWidth = FHeight = 0;
  FFormat = ienull;
  FRowLen = 0;
  FBits.clear();
  FPalette.clear();
  FAlpha.reset();
}

void TIEBitmap::SetPixel1g(int x, int y, bool white) {
  uint8_t& byte = ScanLine(y)[x >> 3];
  const uint8_t bit = uint8_t(0x80u >> (x & 7));
  byte = white ? uint8_t(byte | bit) : uint8_t(byte & ~bit);
}

TRGB TIEBitmap::PixelRGB(int x, int y) const { return ReadPixel(ScanLine(y), x, FFormat, FPalette); }

// In ie8p the colour snaps to the closest existing palette entry; the palette itself never grows.
// x is not checked against the width.
void TIEBitmap::SetPixelRGB(int x, int y, TRGB c) {
  if (FFormat == ie8p) {
    ScanLine(y)[x] = uint8_t(NearestPaletteIndex(FPalette, c));
    return;
  }
  WritePixel(ScanLine(y), x, FFormat, c);
}

// Pixels are one-byte indexes, so entries past 256 could never be addressed and are cut. Existing
// indexes are not remapped, so the image takes on the new colours.
void TIEBitmap::SetPalette(std::vector<TRGB> palette) {
  if (palette.size() > 256) palette.resize(256);
  FPalette = std::move(palette);
}

// Creates the alpha bitmap on first use, filled with 255 so that its mere creation changes nothing
// visible. Whoever then writes to it must call SyncFull or clear the flag, since pixel writes do
// not update FFull.
TIEBitmap& TIEBitmap::AlphaChannel() {
  if (!FAlpha) {
    auto alpha = std::make_unique<TIEBitmap>(FWidth, FHeight, ie8g);
    std::fill(alpha->FBits.begin(), alpha->FBits.end(), uint8_t(255));
    alpha->FFull = true;
    FAlpha = std::move(alpha);
  }
  return *FAlpha;
}

void TIEBitmap::MergeAlphaOver(TRGB bg) {
  if (!FAlpha) return;
  // Taking ownership here leaves the bitmap without alpha once the blend is done, while the local
  // pointer keeps the values readable for the loop.
  std::unique_ptr<TIEBitmap> alpha = std::move(FAlpha);
  if (FFormat != ie24RGB) SetPixelFormat(ie24RGB);
  // Weighted mean with rounding: colour 200 over background 100 at alpha 128 gives (25600 + 12700
  // + 127) / 255 = 150. Alpha 255 keeps the colour and 0 gives the background exactly.
  auto mix = [](int c, int b, int a) { return uint8_t((c * a + b * (255 - a) + 127) / 255); };
  ParallelRows(FHeight, FWidth, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      TRGB* row = RGBLine(y);
      const uint8_t* a = alpha->ScanLine(y);
      for (int x = 0; x < FWidth; ++x)
        row[x] = MakeRGB(mix(row[x].r, bg.r, a[x]), mix(row[x].g, bg.g, a[x]), mix(row[x].b, bg.b, a[x]));
    }
  });
}

// Scanning raw bytes works because ie8g has one byte per pixel and no row padding. Any other
// format counts as not full.
void TIEBitmap::SyncFull() {
  FFull = FFormat == ie8g &&
          std::all_of(FBits.begin(), FBits.end(), [](uint8_t v) { return v == 255; });
}

void TIEBitmap::Assign(const TIEBitmap& other) {
  if (this == &other) return;
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  FFormat = other.FFormat;
  FRowLen = other.FRowLen;
  try {
    FBits = other.FBits;
  } catch (const std::bad_alloc&) {
    // The size fields already describe the other image at this point, so everything is reset to
    // keep them in step with the pixels.
    FreeImage();
    throw EBitmapAllocError();
  }
  FPalette = other.FPalette;
  FFull = other.FFull;
  // The alpha bitmap is cloned, not shared, so later edits to either image stay separate.
  if (other.FAlpha) FAlpha = std::make_unique<TIEBitmap>(*other.FAlpha);
  else FAlpha.reset();
}

void TIEBitmap::Assign(const TBitmap32& source, bool withAlpha) {
  // Allocate also discards any previous alpha, so without withAlpha the result has none.
  Allocate(source.Width(), source.Height(), ie24RGB);
  if (source.Empty()) return;
  // Rows are independent: row bands on the worker threads.
  ParallelRows(FHeight, FWidth, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const TColor32* s = source.ScanLine(y);
      TRGB* d = RGBLine(y);
      for (int x = 0; x < FWidth; ++x)
        d[x] = MakeRGB(RedComponent(s[x]), GreenComponent(s[x]), BlueComponent(s[x]));
    }
  });
  if (withAlpha) {
    // The alpha bitmap is created here, before the worker threads start, so that they only write
    // to rows that already exist.
    TIEBitmap& a = AlphaChannel();
    ParallelRows(FHeight, FWidth, [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        const TColor32* s = source.ScanLine(y);
        uint8_t* d = a.ScanLine(y);
        for (int x = 0; x < FWidth; ++x) d[x] = AlphaComponent(s[x]);
      }
    });
    // AlphaChannel marked the new bitmap as full; the copied values may say otherwise, so the flag
    // is recomputed.
    a.SyncFull();
  }
}

void TIEBitmap::AssignTo(TBitmap32& dest, bool withAlpha) const {
  // Resizing comes before the empty check so that an empty bitmap also empties the destination.
  dest.SetSize(FWidth, FHeight);
  if (IsEmpty()) return;
  const TIEBitmap* alpha = withAlpha ? FAlpha.get() : nullptr;
  ParallelRows(FHeight, FWidth, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const uint8_t* s = ScanLine(y);
      const uint8_t* a = alpha ? alpha->ScanLine(y) : nullptr;
      TColor32* d = dest.ScanLine(y);
      // Shortcut for the common format, giving the same colours as ReadPixel without a format
      // switch per pixel.
      if (FFormat == ie24RGB) {
        for (int x = 0; x < FWidth; ++x) {
          const uint8_t* p = s + size_t(x) * 3;
          d[x] = Color32(p[2], p[1], p[0], a ? a[x] : 255);
        }
      } else {
        for (int x = 0; x < FWidth; ++x) {
          const TRGB c = ReadPixel(s, x, FFormat, FPalette);
          d[x] = Color32(c.r, c.g, c.b, a ? a[x] : 255);
        }
      }
    }
  });
}

void TIEBitmap::CopyRectTo(TIEBitmap& dest, int srcX, int srcY, int dstX, int dstY, int width,
                           int height, bool copyAlpha) const {
  if (IsEmpty() || width <= 0 || height <= 0) return;
  // An empty destination takes the requested, still unclipped size and this bitmap's format, so
  // the format check below then passes.
  if (dest.IsEmpty()) dest.Allocate(width, height, FFormat);
  if (dest.FFormat != FFormat)
    throw std::invalid_argument("CopyRectTo: the bitmaps have different pixel formats");
  // Clip against the source, then the destination.
  if (srcX < 0) { dstX -= srcX; width += srcX; srcX = 0; }
  // Cutting one side moves the other side's origin by the same amount, keeping pixels paired. With
  // srcY = -3, dstY = 0 and height = 10, the copy starts at row 0 of the source and row 3 of the
  // destination with 7 rows. The destination step can only raise the source origin, so both end up
  // non-negative.
  if (srcY < 0) { dstY -= srcY; height += srcY; srcY = 0; }
  if (dstX < 0) { srcX -= dstX; width += dstX; dstX = 0; }
  if (dstY < 0) { srcY -= dstY; height += dstY; dstY = 0; }
  width = std::min({width, FWidth - srcX, dest.FWidth - dstX});
  height = std::min({height, FHeight - srcY, dest.FHeight - dstY});
  if (width <= 0 || height <= 0) return;
  // Indexes are copied unchanged and mean something only with their own palette. Indexes already
  // in dest are read through this palette from now on.
  if (FFormat == ie8p) dest.FPalette = FPalette;
  const int bpp = BitCount();
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = ScanLine(srcY + y);
    uint8_t* d = dest.ScanLine(dstY + y);
    if (bpp == 1) {
      for (int x = 0; x < width; ++x) {
        // Source and destination may start at different bit positions within a byte, so 1-bit rows
        // cannot be copied as whole bytes.
        const int sx = srcX + x, dx = dstX + x;
        const bool v = (s[sx >> 3] >> (7 - (sx & 7))) & 1u;
        const uint8_t bit = uint8_t(0x80u >> (dx & 7));
        d[dx >> 3] = v ? uint8_t(d[dx >> 3] | bit) : uint8_t(d[dx >> 3] & ~bit);
      }
    } else {
      const size_t bytes = size_t(bpp / 8);
      std::memcpy(d + size_t(dstX) * bytes, s + size_t(srcX) * bytes, size_t(width) * bytes);
    }
  }
  if (copyAlpha && FAlpha) {
    TIEBitmap& da = dest.AlphaChannel();
    // Passing false stops the recursion at the alpha level. The rectangle is already clipped, so
    // the same coordinates apply.
    FAlpha->CopyRectTo(da, srcX, srcY, dstX, dstY, width, height, false);
    // Cleared without rescanning: a false flag merely means opacity is not known.
    da.FFull = false;
  }
}

void TIEBitmap::Fill(TRGB c) {
  if (IsEmpty()) return;
  // Only the first row pays for colour conversion or palette search; the rest are byte copies of
  // it. Alpha is left alone.
  for (int x = 0; x < FWidth; ++x) SetPixelRGB(x, 0, c);
  for (int y = 1; y < FHeight; ++y) std::memcpy(ScanLine(y), ScanLine(0), FRowLen);
}

void TIEBitmap::SetPixelFormat(TIEPixelFormat format) {
  if (format == FFormat) return;
  if (format == ienull) {
    FreeImage();
    return;
  }
  // With no pixels to convert, only the format is recorded, for a later allocation.
  if (IsEmpty()) {
    FFormat = format;
    FRowLen = 0;
    return;
  }
  ConvertTo(format);
}

void TIEBitmap::ConvertTo(TIEPixelFormat format) {
  // The move assignments below replace every member, alpha included, so it is set aside and
  // reattached at the end. Conversion keeps the size, so it still fits.
  std::unique_ptr<TIEBitmap> alpha = std::move(FAlpha);
  if (format == ie8p) {
    // Through 24 bits: palette from the quantizer, pixels mapped to it.
    TIEBitmap rgb(FWidth, FHeight, ie24RGB);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) rgb.RGBLine(y)[x] = PixelRGB(x, y);
    TIEBitmap out = IEMapToPalette(rgb, IEQuantizePalette(rgb, 256));
    *this = std::move(out);
  } else {
    TIEBitmap out(FWidth, FHeight, format);
    for (int y = 0; y < FHeight; ++y) {
      const uint8_t* s = ScanLine(y);
      uint8_t* d = out.ScanLine(y);
      // Same grey value as the general path, without building a TRGB and switching on the format
      // for each pixel.
      if (FFormat == ie24RGB && format == ie8g) {
        for (int x = 0; x < FWidth; ++x) {
          const uint8_t* p = s + size_t(x) * 3;
          d[x] = IEGrey(p[2], p[1], p[0]);
        }
      } else {
        for (int x = 0; x < FWidth; ++x) WritePixel(d, x, format, ReadPixel(s, x, FFormat, FPalette));
      }
    }
    *this = std::move(out);
  }
  FAlpha = std::move(alpha);
}

// ---- TIEMask ----

void TIEMask::AllocateBits(int width, int height, int bitsPerPixel) {
  if (bitsPerPixel != 1 && bitsPerPixel != 8)
    throw std::invalid_argument("a mask has 1 or 8 bits per pixel");
  width = std::max(width, 0);
  height = std::max(height, 0);
  FRowLen = (size_t(width) * size_t(bitsPerPixel) + 7) / 8;
  try {
    std::vector<uint8_t> bits(FRowLen * size_t(height), 0);
    // The new buffer is swapped in only once it has been fully allocated, so a failed allocation
    // never touches the old bits.
    FBits.swap(bits);
  } catch (const std::bad_alloc&) {
    throw EBitmapAllocError();
  }
  FWidth = width;
  FHeight = height;
  FBitsPerPixel = bitsPerPixel;
  // An inverted box means nothing is marked. The first set pixel then fixes all four edges through
  // min and max: marking (5, 3) gives 5, 3, 5, 3.
  FX1 = FY1 = INT_MAX;
  FX2 = FY2 = -1;
}

// Returns 0 or 1 for a 1-bit mask and 0..255 for an 8-bit one. Unlike SetPixel it does no bounds
// check, so callers must stay inside the mask.
int TIEMask::GetPixel(int x, int y) const {
  const uint8_t* row = FBits.data() + size_t(y) * FRowLen;
  if (FBitsPerPixel == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
  return row[x];
}

void TIEMask::SetPixel(int x, int y, int value) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  uint8_t* row = FBits.data() + size_t(y) * FRowLen;
  if (FBitsPerPixel == 1) {
    const uint8_t bit = uint8_t(0x80u >> (x & 7));
    row[x >> 3] = value ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
  } else {
    row[x] = uint8_t(std::clamp(value, 0, 255));
  }
  // The box only grows. Writing 0 never shrinks it, so after erasing it may be larger than the
  // marked area until SyncBoundingBox runs.
  if (value) {
    FX1 = std::min(FX1, x);
    FY1 = std::min(FY1, y);
    FX2 = std::max(FX2, x);
    FY2 = std::max(FY2, y);
  }
}

// Both corners are inclusive. After clipping, a rectangle that is inverted or wholly outside runs
// no iterations.
void TIEMask::SetRectangle(int x1, int y1, int x2, int y2, int value) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, FWidth - 1);
  y2 = std::min(y2, FHeight - 1);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) SetPixel(x, y, value);
}

void TIEMask::Clear() {
  std::fill(FBits.begin(), FBits.end(), uint8_t(0));
  FX1 = FY1 = INT_MAX;
  FX2 = FY2 = -1;
}

// Rebuilds the exact box by visiting every pixel, for use after erasing or after writes that
// bypassed SetPixel. An all-zero mask ends with the inverted box.
void TIEMask::SyncBoundingBox() {
  FX1 = FY1 = INT_MAX;
  FX2 = FY2 = -1;
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x)
      if (GetPixel(x, y)) {
        FX1 = std::min(FX1, x);
        FY1 = std::min(FY1, y);
        FX2 = std::max(FX2, x);
        FY2 = std::max(FY2, y);
      }
}

namespace {

// Bytes per channel and channels per pixel of the formats whose pixels are channel tuples.
bool ChannelLayout(TIEPixelFormat f, int& channelBytes, int& channels) {
  switch (f) {
    case ie8g: channelBytes = 1; channels = 1; return true;
    case ie24RGB:
    case ieCIELab: channelBytes = 1; channels = 3; return true;
    case ieCMYK:
    case ie32RGB: channelBytes = 1; channels = 4; return true;
    case ie16g: channelBytes = 2; channels = 1; return true;
    case ieRGB48: channelBytes = 2; channels = 3; return true;
    default: return false;
  }
}

// For m in 0..255 the result stays between d and s, so callers can narrow it back to the channel
// type. Example: d = 100, s = 200, m = 128 gives 100 + (12800 >> 8) = 150.
int Blend(int d, int s, int m) { return d + (((s - d) * m) >> 8); }

// Merges one pixel of work (at wx, y of its row ws) into dest's row dd at dx.
void MergePixel(TIEPixelFormat f, const uint8_t* ws, int wx, uint8_t* dd, int dx, int m, bool oneBit) {
  int cb = 0, ch = 0;
  if (oneBit || !ChannelLayout(f, cb, ch)) {
    // Without blending the choice is all or nothing: any set bit replaces the pixel in a 1-bit
    // mask, while an 8-bit mask needs at least 128.
    const bool replace = oneBit ? m != 0 : m >= 128;
    if (!replace) return;
    if (f == ie1g) {
      const bool v = (ws[wx >> 3] >> (7 - (wx & 7))) & 1u;
      const uint8_t bit = uint8_t(0x80u >> (dx & 7));
      dd[dx >> 3] = v ? uint8_t(dd[dx >> 3] | bit) : uint8_t(dd[dx >> 3] & ~bit);
    } else {
      const size_t bytes = size_t(IEBitsPerPixel(f) / 8);
      std::memcpy(dd + size_t(dx) * bytes, ws + size_t(wx) * bytes, bytes);
    }
    return;
  }
  if (f == ieCIELab) {
    // a and b are signed channels.
    const uint8_t* s = ws + size_t(wx) * 3;
    uint8_t* d = dd + size_t(dx) * 3;
    d[0] = uint8_t(Blend(d[0], s[0], m));
    for (int c = 1; c < 3; ++c) d[c] = uint8_t(int8_t(Blend(int8_t(d[c]), int8_t(s[c]), m)));
    return;
  }
  if (cb == 1) {
    const uint8_t* s = ws + size_t(wx) * size_t(ch);
    uint8_t* d = dd + size_t(dx) * size_t(ch);
    for (int c = 0; c < ch; ++c) d[c] = uint8_t(Blend(d[c], s[c], m));
  } else {
    // Three elements are enough, because no two-byte format in ChannelLayout has more than three
    // channels.
    uint16_t s[3], d[3];
    std::memcpy(s, ws + size_t(wx) * size_t(ch) * 2, size_t(ch) * 2);
    std::memcpy(d, dd + size_t(dx) * size_t(ch) * 2, size_t(ch) * 2);
    for (int c = 0; c < ch; ++c) d[c] = uint16_t(Blend(d[c], s[c], m));
    std::memcpy(dd + size_t(dx) * size_t(ch) * 2, d, size_t(ch) * 2);
  }
}

}  // namespace

// Pixel (0, 0) of work lands on the top-left corner of the mask's bounding box, so work is
// expected to be cut to that box. Pixels where the mask is 0 keep their old value. In ie8p,
// indexes are copied as they are, so both bitmaps need the same palette.
void TIEMask::MergeInto(TIEBitmap& dest, const TIEBitmap& work) const {
  if (IsEmpty() || dest.IsEmpty() || work.IsEmpty()) return;
  if (dest.PixelFormat() != work.PixelFormat())
    throw std::invalid_argument("mask merge: the bitmaps have different pixel formats");
  const TIEPixelFormat f = dest.PixelFormat();
  const bool oneBit = FBitsPerPixel == 1;
  // The smallest of box, work and remaining destination wins: a box from 10 to 19, work 8 wide and
  // dest 15 wide give min(10, 8, 5) = 5. An inverted box makes this negative, so the loops do not
  // run.
  const int w = std::min({FX2 - FX1 + 1, work.Width(), dest.Width() - FX1});
  const int h = std::min({FY2 - FY1 + 1, work.Height(), dest.Height() - FY1});
  for (int y = 0; y < h; ++y) {
    const uint8_t* ws = work.ScanLine(y);
    uint8_t* dd = dest.ScanLine(FY1 + y);
    for (int x = 0; x < w; ++x) {
      const int m = GetPixel(FX1 + x, FY1 + y);
      if (!m) continue;
      if (f == ie32f) {
        if (oneBit || m >= 128) std::memcpy(dd + size_t(FX1 + x) * 4, ws + size_t(x) * 4, 4);
        continue;
      }
      MergePixel(f, ws, x, dd, FX1 + x, m, oneBit);
    }
  }
  if (!work.IsAlphaFullyOpaque()) {
    const TIEBitmap& wa = *work.AlphaChannelIfAny();
    // If dest had no alpha, this creates an opaque one, so pixels outside the mask stay fully
    // visible.
    TIEBitmap& da = dest.AlphaChannel();
    for (int y = 0; y < h; ++y) {
      const uint8_t* ws = wa.ScanLine(y);
      uint8_t* dd = da.ScanLine(FY1 + y);
      for (int x = 0; x < w; ++x) {
        const int m = GetPixel(FX1 + x, FY1 + y);
        if (!m) continue;
        MergePixel(ie8g, ws, x, dd, FX1 + x, m, oneBit);
      }
    }
    da.SetFull(false);
  }
}
