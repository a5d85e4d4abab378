/*
 * Turns and mirrors pictures, first on plain byte and bit views, then on whole bitmaps together
 * with their alpha planes. For pictures of whole bytes, RotateIEBitmap splits the angle into
 * quarter turns, which only move pixels, and a remainder of at most 45 degrees, which ShearRotate
 * carries out as three shears. One-bit pictures go through RotateOneBit, which moves bits for
 * right angles and otherwise looks up a source bit for each destination bit. The output size must
 * be computed before the output is allocated, by ShearSizes or RotateBitsSize, because the workers
 * take their destination as given. Positive angles turn counter-clockwise on screen throughout.
 */
#include "imageops/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"

// ---------------------------------------------------------------------------------------
// Quarter turns, in tiles so that both the reads and the writes stay in cache.

namespace {

// Side of a tile in pixels. At 4 bytes a pixel, a tile is 64 * 64 * 4 = 16384 bytes on the source
// side and as many on the destination side. It affects speed only, not the result.
constexpr int kTile = 64;

// The pixel size is a template parameter so that each memcpy has a constant length. With W = 3 and
// H = 2, source pixel (2, 0) lands at column 0 of row 0 when turning ccw, and at column 1 of row 2
// when turning cw.
template <int BPP>
void QuarterTurnT(const TPixView& src, const TPixView& dst, bool ccw) {
  const int W = src.Width, H = src.Height;
  for (int ty = 0; ty < H; ty += kTile) {
    const int ye = std::min(H, ty + kTile);
    for (int tx = 0; tx < W; tx += kTile) {
      const int xe = std::min(W, tx + kTile);
      for (int x = tx; x < xe; ++x) {
        // source column x becomes destination row W - 1 - x (ccw) or row x (cw)
        uint8_t* d = dst.Row(ccw ? W - 1 - x : x);
        for (int y = ty; y < ye; ++y) {
          const int dx = ccw ? y : H - 1 - y;
          std::memcpy(d + size_t(dx) * BPP, src.Row(y) + size_t(x) * BPP, BPP);
        }
      }
    }
  }
}

// Same mapping as QuarterTurnT for pixel sizes without an instance of their own, with the size
// read at run time and no tiling.
void QuarterTurnAny(const TPixView& src, const TPixView& dst, bool ccw) {
  const int W = src.Width, H = src.Height, bpp = src.Channels;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* d = ccw ? dst.Row(W - 1 - x) + size_t(y) * bpp : dst.Row(x) + size_t(H - 1 - y) * bpp;
      std::memcpy(d, src.Row(y) + size_t(x) * bpp, size_t(bpp));
    }
}

}  // namespace

// The destination must already be src.Height wide and src.Width high with the same channel count;
// only emptiness is checked here. The views must not share memory, since pixels are written while
// others are still to be read.
void QuarterTurn(const TPixView& src, const TPixView& dst, bool ccw) {
  if (src.Empty() || dst.Empty()) return;
  switch (src.Channels) {
    case 1:
      QuarterTurnT<1>(src, dst, ccw);
      break;
    case 3:
      QuarterTurnT<3>(src, dst, ccw);
      break;
    case 4:
      QuarterTurnT<4>(src, dst, ccw);
      break;
    default:
      QuarterTurnAny(src, dst, ccw);
  }
}

void QuarterTurnBits(const TBitView& src, const TBitView& dst, bool ccw) {
  const int W = src.Width, H = src.Height;
  // The loop below writes only the set bits, so the destination has to start at zero. It has W
  // rows of H bits because width and height change places.
  for (int y = 0; y < W; ++y) std::memset(dst.Row(y), 0, size_t(H + 7) / 8);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (src.Get(x, y)) {
        if (ccw)
          dst.Set(y, W - 1 - x, true);
        else
          dst.Set(H - 1 - y, x, true);
      }
}

// Source pixel (x, H - 1 - y) goes to (W - 1 - x, y), which reverses both axes. Each destination
// row is cleared just before it is filled, so turning a picture onto itself would lose rows not
// yet read.
void HalfTurnBits(const TBitView& src, const TBitView& dst) {
  const int W = src.Width, H = src.Height;
  for (int y = 0; y < H; ++y) {
    std::memset(dst.Row(y), 0, size_t(W + 7) / 8);
    for (int x = 0; x < W; ++x)
      if (src.Get(x, H - 1 - y)) dst.Set(W - 1 - x, y, true);
  }
}

// ---------------------------------------------------------------------------------------
// Three-shear rotation

double RotateRemainder(double angle, int& quarterTurns) {
  // Splits the angle so that it equals quarterTurns * 90 plus the result, give or take whole
  // turns, with the result in -45..45. For example 200 becomes 110, then 20, with 2 turns; -100
  // becomes -10 with -1 turn. Exactly 45 stays as it is, because the comparisons are strict.
  quarterTurns = 0;
  if (!std::isfinite(angle)) return 0.0;
  // angles beyond the 64-bit range are whole turns many times over: keep the remainder
  const double thousandths = std::trunc(std::fmod(angle, 360.0 * 1e15) * 1000.0);
  // Angles count in whole thousandths of a degree, cut toward zero: 30.1239 becomes 30123 and then
  // 30.123, and anything smaller than 0.001 becomes 0. fmod keeps the sign, so negative angles
  // stay negative.
  const int64_t a = int64_t(std::fmod(thousandths, 360000.0));
  double d = double(a) / 1000.0;
  while (d > 45.0) {
    ++quarterTurns;
    d -= 90.0;
  }
  while (d < -45.0) {
    --quarterTurns;
    d += 90.0;
  }
  return d;
}

// Works out the sizes and offsets of the three shears; the sign of the angle does not matter. For
// 100 x 50 at 30 degrees, T is 0.268 and S is 0.5, so M = 114, V = 7, O1 = 108, U = 14, Ho = 94
// and Wo = 112, close to the exact bounding box of 111.6 x 93.3.
TShearSizes ShearSizes(int W, int H, double degrees) {
  TShearSizes z;
  const double theta = degrees * M_PI / 180.0;
  z.T = std::fabs(portable_math::Tan(theta / 2.0));
  z.S = std::fabs(portable_math::Sin(theta));
  z.M = int(std::nearbyint(H * z.T + W + 1));
  // V rows are dropped at both the top and the bottom after the second shear: the column shifts
  // subtract V and Ho subtracts it twice. U does the same for the columns of the third shear, so
  // offsets and sizes must change together.
  z.V = int(std::nearbyint((z.M - W) * z.S));
  z.O1 = int(std::nearbyint(z.M * z.S + H + 1));
  z.U = int(std::nearbyint((z.O1 - H - z.V) * z.T));
  z.Ho = z.O1 - 2 * z.V;
  z.Wo = int(std::nearbyint(z.Ho * z.T + z.M + 1 - 2 * z.U));
  return z;
}

namespace {

// Fixed-point mix in which fw + rw = 4096 and 2048 rounds to nearest: prev 100 and cur 200 with
// weights 1024 and 3072 give 175. The shears round their shift to nearest, so fw can lie anywhere
// in -2048..2048; with a negative fw the sum can leave 0..255, hence the clamp.
inline uint8_t Blend12(int prev, int cur, int fw, int rw) {
  const int v = (prev * fw + cur * rw + 2048) >> 12;
  return uint8_t(std::clamp(v, 0, 255));
}

void FillView(const TPixView& v, const uint8_t* px) {
  const int ch = v.Channels;
  for (int y = 0; y < v.Height; ++y) {
    uint8_t* d = v.Row(y);
    if (ch == 1) {
      std::memset(d, px[0], size_t(v.Width));
    } else {
      for (int x = 0; x < v.Width; ++x) std::memcpy(d + size_t(x) * ch, px, size_t(ch));
    }
  }
}

// One skewed line: n source pixels at src (step sstep bytes) written from position `shift`
// of a destination line of dn pixels (step dstep), weights fw / rw out of 4096.
void SkewLine(const uint8_t* src, ptrdiff_t sstep, int n, uint8_t* dst, ptrdiff_t dstep, int dn, int shift,
              int ch, bool antialias, int fw, int rw, const uint8_t* bg) {
  if (!antialias) {
    const int x0 = std::max(0, -shift), x1 = std::min(n, dn - shift);
    if (x0 >= x1) return;
    if (sstep == ch && dstep == ch) {
      std::memcpy(dst + ptrdiff_t(x0 + shift) * ch, src + ptrdiff_t(x0) * ch, size_t(x1 - x0) * size_t(ch));
    } else {
      for (int x = x0; x < x1; ++x) std::memcpy(dst + ptrdiff_t(x + shift) * dstep, src + ptrdiff_t(x) * sstep, size_t(ch));
    }
    return;
  }
  // The first pixel is mixed with the background as its predecessor. The buffer limits ch to 8
  // bytes a pixel.
  uint8_t prev[8];
  std::memcpy(prev, bg, size_t(ch));
  for (int x = 0; x < n; ++x) {
    const uint8_t* s = src + ptrdiff_t(x) * sstep;
    const int p = x + shift;
    if (p >= 0 && p < dn) {
      uint8_t* d = dst + ptrdiff_t(p) * dstep;
      for (int c = 0; c < ch; ++c) d[c] = Blend12(prev[c], s[c], fw, rw);
    }
    // Runs for clipped pixels too, so the first pixel inside the destination still mixes with its
    // true neighbour.
    std::memcpy(prev, s, size_t(ch));
  }
  // With a positive fw, part of the last source pixel spills over into one more position, where it
  // is mixed with the background.
  const int p = n + shift;
  if (fw > 0 && p >= 0 && p < dn) {
    uint8_t* d = dst + ptrdiff_t(p) * dstep;
    for (int c = 0; c < ch; ++c) d[c] = Blend12(prev[c], bg[c], fw, rw);
  }
}

// The three whole-pixel shears composed: every destination pixel looks up the one source
// pixel that the shears would carry there, so no intermediate picture is needed.
void GatherRotate(const TPixView& src, const TPixView& dst, const TShearSizes& z, bool pos, const uint8_t* bg,
                  TProgress* progress) {
  // Undoes the shears in reverse order, third, second, first. In the 100 x 50 example at 30
  // degrees, destination (61, 40) has n3 = 11 - 14 = -3, so x = 64; n2 is 25 - 7 = 18, so sy = 22;
  // n1 is 6, so sx = 58. Leaving the range at any step gives the background.
  const int W = src.Width, H = src.Height, ch = src.Channels;
  std::vector<int> n1(static_cast<size_t>(H)), n2(static_cast<size_t>(z.M));
  // The shifts depend only on the source row or the sheared column, so they are computed once and
  // then only read by the threads.
  for (int y = 0; y < H; ++y) n1[size_t(y)] = int(std::nearbyint(pos ? y * z.T : (H - y) * z.T));
  for (int x = 0; x < z.M; ++x) n2[size_t(x)] = int(std::nearbyint(pos ? (z.M - x) * z.S : x * z.S)) - z.V;
  const int Wo = std::min(z.Wo, dst.Width), Ho = std::min(z.Ho, dst.Height);
  std::function<void(int)> report;
  // The first two shears count as already done, so the progress starts high: with H = 50, M = 114
  // and Ho = 94 the first row reports 165 * 100 / 258 = 63 and the last reports 100.
  if (progress) report = [&](int y) { (*progress)(int((H + z.M + y + 1) * 100.0 / (H + z.M + z.Ho))); };
  ParallelRows(Ho, Wo, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const int n3 = int(std::nearbyint(pos ? y * z.T : (z.Ho - y) * z.T)) - z.U;
      uint8_t* d = dst.Row(y);
      for (int X = 0; X < Wo; ++X) {
        const uint8_t* p = bg;
        const int x = X - n3;
        if (x >= 0 && x < z.M) {
          const int sy = y - n2[size_t(x)];
          if (sy >= 0 && sy < H) {
            const int sx = x - n1[size_t(sy)];
            if (sx >= 0 && sx < W) p = src.Row(sy) + size_t(sx) * ch;
          }
        }
        if (ch == 3) {
          d[0] = p[0];
          d[1] = p[1];
          d[2] = p[2];
        } else {
          std::memcpy(d, p, size_t(ch));
        }
        d += ch;
      }
    }
  }, report);
}

}  // namespace

// Expects the remainder from RotateRemainder and a destination sized by ShearSizes for the same
// source and angle. The antialiased path writes z.Ho rows without comparing them with dst.Height,
// so a lower destination would be overrun. bg must hold one pixel of ch bytes.
void ShearRotate(const TPixView& src, const TPixView& dst, double degrees, bool antialias, const uint8_t* bg,
                 TProgress* progress) {
  if (src.Empty() || dst.Empty()) return;
  const int W = src.Width, H = src.Height, ch = src.Channels;
  const TShearSizes z = ShearSizes(W, H, degrees);
  const bool pos = degrees > 0.0;
  const double total = H + z.M + z.Ho;
  // Rows of shears 1 and 3 and columns of shear 2 are independent; the progress counts the
  // lines of all three in order.
  auto reportFrom = [&](int done) -> std::function<void(int)> {
    if (!progress) return {};
    // done is captured by value because it is a parameter of reportFrom and is gone by the time
    // the callback runs; total and progress outlive the shears and can be captured by reference.
    return [&, done](int i) { (*progress)(int((done + i + 1) * 100.0 / total)); };
  };

  if (!antialias) {
    GatherRotate(src, dst, z, pos, bg, progress);
    return;
  }

  // shear 1: rows into m x H
  TPixBuf b1(z.M, H, ch);
  // SkewLine writes only the positions its line covers, so each target is filled with the
  // background first.
  FillView(b1.View(), bg);
  ParallelRows(H, z.M, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      // Rows shift right by K pixels, growing downward for positive angles and upward for negative
      // ones. K is split into a whole shift and a fraction in 4096ths: with T = 0.268, row 4 has K
      // = 1.0718, so n = 1, fw = 294 and rw = 3802.
      const double K = pos ? y * z.T : (H - y) * z.T;
      const double n = std::nearbyint(K);
      const int fw = int((K - n) * 4096.0);
      const int rw = 4096 - fw;
      SkewLine(src.Row(y), ch, W, b1.Row(y), ch, z.M, int(n), ch, antialias, fw, rw, bg);
    }
  }, reportFrom(0));

  // shear 2: columns into m x Ho
  TPixBuf b2(z.M, z.Ho, ch);
  const TPixView v2 = b2.View();
  FillView(v2, bg);
  std::vector<int> shift(size_t(z.M)), fws(size_t(z.M));
  for (int x = 0; x < z.M; ++x) {
    // For positive angles the left columns move down the furthest, which raises the right side and
    // makes the turn counter-clockwise.
    const double K = pos ? (z.M - x) * z.S : x * z.S;
    const double rk = std::nearbyint(K);
    shift[size_t(x)] = int(rk) - z.V;
    fws[size_t(x)] = int(std::nearbyint((K - rk) * 4096.0));
  }
  // Bytes from one row of b1 to the next, which relies on its rows being packed without padding.
  const ptrdiff_t s1 = ptrdiff_t(z.M) * ch;
  // Each thread writes its own columns of b2 and only reads b1, so the columns need no locking.
  ParallelRows(z.M, z.Ho, [&](int first, int last) {
    for (int x = first; x < last; ++x)
      SkewLine(b1.Row(0) + size_t(x) * ch, s1, H, v2.Row(0) + size_t(x) * ch, v2.Stride, z.Ho, shift[size_t(x)],
               ch, true, fws[size_t(x)], 4096 - fws[size_t(x)], bg);
  }, reportFrom(H));

  // shear 3: rows into Wo x Ho
  FillView(dst, bg);
  // Works from the rows of b2, so it can start only when the second shear is complete. The width
  // is limited to dst.Width, which clips columns beyond the edge.
  ParallelRows(z.Ho, z.M, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const double K = pos ? y * z.T : (z.Ho - y) * z.T;
      const double rk = std::nearbyint(K);
      const int fw = int(std::nearbyint((K - rk) * 4096.0));
      SkewLine(v2.Row(y), ch, z.M, dst.Row(y), ch, std::min(z.Wo, dst.Width), int(rk) - z.U, ch, antialias, fw,
               4096 - fw, bg);
    }
  }, reportFrom(H + z.M));
}

// ---------------------------------------------------------------------------------------
// One-bit rotation by inverse mapping

namespace {

// Cosine and sine cut to four decimals, and the picture size that follows from them. Size and
// lookup share these values so that they agree.
struct TBitMapping {
  double C = 0, S = 0;
  int NewW = 0, NewH = 0;
};

TBitMapping BitMapping(int W, int H, double a) {
  TBitMapping m;
  const double theta = -a * M_PI / 180.0;
  m.C = std::trunc(portable_math::Cos(theta) * 10000.0) / 10000.0;
  m.S = std::trunc(portable_math::Sin(theta) * 10000.0) / 10000.0;
  m.NewW = int(std::fabs(W * m.C) + std::fabs(H * m.S));
  m.NewH = int(std::fabs(W * m.S) + std::fabs(H * m.C));
  return m;
}

// Calls put once for each destination pixel, with the value from get, or with -1 where the lookup
// falls outside the source. So get must return values of 0 or more.
template <typename Get, typename Put>
void MapRotate(int W, int H, double a, int W2, int H2, Get get, Put put, TProgress* progress) {
  const TBitMapping m = BitMapping(W, H, a);
  std::vector<int> dxs(static_cast<size_t>(W2)), dys(static_cast<size_t>(W2));
  for (int j = 0; j < W2; ++j) {
    // Offsets are taken from the middle of the picture: for W2 = 4 they are -1.5, -0.5, 0.5 and
    // 1.5.
    const double o = j - (W2 / 2.0 - 0.5);
    dxs[size_t(j)] = int(m.C * o);
    dys[size_t(j)] = int(-m.S * o);
  }
  for (int k = 0; k < H2; ++k) {
    const double t = k - (H2 / 2.0 - 0.5);
    const int bx = int(W / 2.0 - 0.5 + m.S * t);
    const int by = int(H / 2.0 - 0.5 + m.C * t);
    for (int j = 0; j < W2; ++j) {
      // The row part and the column part are each truncated before they are added, so merging them
      // into one expression would pick other pixels: 10.6 and 3.6 give 13, not 14.
      const int sx = bx + dxs[size_t(j)], sy = by + dys[size_t(j)];
      if (sx >= 0 && sx < W && sy >= 0 && sy < H)
        put(j, k, get(sx, sy));
      else
        put(j, k, -1);
    }
    if (progress) (*progress)(int(k * 100.0 / H2));
  }
}

}  // namespace

// Gives the size to allocate before calling RotateBitsMapped or RotateBytesMapped with the same
// angle.
void RotateBitsSize(int W, int H, double a, int& newW, int& newH) {
  const TBitMapping m = BitMapping(W, H, a);
  newW = m.NewW;
  newH = m.NewH;
}

void RotateBitsMapped(const TBitView& src, const TBitView& dst, double a, bool bgWhite, TProgress* progress) {
  // Bits are only ever set below, so zeros inside the picture and a black background both depend
  // on this clearing.
  for (int y = 0; y < dst.Height; ++y) std::memset(dst.Row(y), 0, size_t(dst.Width + 7) / 8);
  if (src.Width <= 0 || src.Height <= 0 || dst.Width <= 0 || dst.Height <= 0) return;
  MapRotate(
      src.Width, src.Height, a, dst.Width, dst.Height, [&](int x, int y) { return int(src.Get(x, y)); },
      [&](int x, int y, int v) {
        if (v > 0 || (v < 0 && bgWhite)) dst.Set(x, y, true);
      },
      progress);
}

// Moves one byte per pixel, so both views must have a single channel. Positions outside the source
// become 0, which for an alpha plane means transparent.
void RotateBytesMapped(const TPixView& src, const TPixView& dst, double a) {
  if (src.Empty() || dst.Empty()) return;
  MapRotate(
      src.Width, src.Height, a, dst.Width, dst.Height, [&](int x, int y) { return int(src.Row(y)[x]); },
      [&](int x, int y, int v) { dst.Row(y)[x] = uint8_t(v < 0 ? 0 : v); }, nullptr);
}

// ---------------------------------------------------------------------------------------
// Mirroring

void FlipHorizontal(const TPixView& img) {
  const int ch = img.Channels;
  for (int y = 0; y < img.Height; ++y) {
    uint8_t* r = img.Row(y);
    // Swaps pixels from both ends toward the middle, channel by channel, so the byte order within
    // a pixel is kept. The middle pixel of an odd width stays where it is.
    for (int a = 0, b = img.Width - 1; a < b; ++a, --b)
      for (int c = 0; c < ch; ++c) std::swap(r[size_t(a) * ch + c], r[size_t(b) * ch + c]);
  }
}

// bits points at row 0 and stride leads to the next row, so it may be negative for rows stored
// bottom up. Only rowBytes of each row are exchanged; with a larger stride the padding stays in
// place.
void FlipVertical(uint8_t* bits, int height, ptrdiff_t stride, size_t rowBytes) {
  std::vector<uint8_t> tmp(rowBytes);
  for (int a = 0, b = height - 1; a < b; ++a, --b) {
    uint8_t* ra = bits + ptrdiff_t(a) * stride;
    uint8_t* rb = bits + ptrdiff_t(b) * stride;
    std::memcpy(tmp.data(), ra, rowBytes);
    std::memcpy(ra, rb, rowBytes);
    std::memcpy(rb, tmp.data(), rowBytes);
  }
}

void FlipHorizontalBits(const TBitView& img) {
  const int W = img.Width;
  for (int y = 0; y < img.Height; ++y)
    for (int a = 0, b = W - 1; a < b; ++a, --b) {
      // Both bits are read before either is written, otherwise the second would receive a copy of
      // itself.
      const bool va = img.Get(a, y), vb = img.Get(b, y);
      img.Set(a, y, vb);
      img.Set(b, y, va);
    }
}

// ---------------------------------------------------------------------------------------
// Whole bitmaps

#include <QLocale>
#include <cstdio>

#include "imageops/imageenproc.h"

namespace {

}  // namespace

// Formats up to 15 significant digits without trailing zeros, then puts in the system's decimal
// separator: 12.5 becomes 12,5 where that is a comma.
std::string GeneralNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  const QString sep = QLocale::system().decimalPoint();
  const std::string sepUtf8 = sep.toStdString();
  const size_t dot = s.find('.');
  if (dot != std::string::npos && !sepUtf8.empty()) s.replace(dot, 1, sepUtf8);
  return s;
}

namespace {

// One pixel of fill colour in the bitmap's byte layout.
std::vector<uint8_t> FillPixel(TIEPixelFormat fmt, TRGB c) {
  // The number of bytes returned must match the channel count of the views given to ShearRotate,
  // which reads one whole pixel from it.
  switch (fmt) {
    case ie8g:
      return {IEGrey(c.r, c.g, c.b)};
    case ie32RGB:
      return {c.b, c.g, c.r, 255};
    default:
      return {c.b, c.g, c.r};
  }
}

// Replaces the bitmap by its quarter turn, with width and height exchanged. The alpha plane turns
// the same way, and its fully opaque mark is carried over because a quarter turn moves alpha
// values without changing them.
void TurnBytes(TIEBitmap& b, int bpp, bool ccw) {
  TIEBitmap out(b.Height(), b.Width(), b.PixelFormat());
  if (b.PixelFormat() == ie8p) out.SetPalette(b.Palette());
  QuarterTurn(PixViewOf(b, bpp), PixViewOf(out, bpp), ccw);
  if (b.HasAlphaChannel()) {
    const bool full = b.IsAlphaFullyOpaque();
    TIEBitmap& oa = out.AlphaChannel();
    QuarterTurn(PixViewOf(b.AlphaChannel(), 1), PixViewOf(oa, 1), ccw);
    oa.SetFull(full);
  }
  b = std::move(out);
}

void RotateOneBit(TIEBitmap& b, double a, TRGB bg, TProgress* prog) {
  const int W = b.Width(), H = b.Height();
  TIEBitmap out;
  const TIEBitmap* alpha = b.AlphaChannelIfAny();
  const bool full = b.IsAlphaFullyOpaque();
  TIEBitmap outAlpha;
  if (a == 90.0 || a == -90.0 || a == 270.0) {
    // 270 is the same turn as -90, so only 90 goes counter-clockwise.
    const bool ccw = a == 90.0;
    out.Allocate(H, W, ie1g);
    QuarterTurnBits(BitViewOf(b), BitViewOf(out), ccw);
    if (alpha) {
      outAlpha.Allocate(H, W, ie8g);
      QuarterTurn(PixViewOf(const_cast<TIEBitmap&>(*alpha), 1), PixViewOf(outAlpha, 1), ccw);
    }
  } else if (a == 180.0 || a == -180.0) {
    out.Allocate(W, H, ie1g);
    HalfTurnBits(BitViewOf(b), BitViewOf(out));
    if (alpha) {
      outAlpha = *alpha;
      // A vertical and a horizontal flip together make a half turn, so alpha pixel (x, y) ends at
      // (W - 1 - x, H - 1 - y), just as HalfTurnBits moves the bits.
      FlipVertical(outAlpha.ScanLine(0), H, ptrdiff_t(outAlpha.RowLen()), outAlpha.RowLen());
      FlipHorizontal(PixViewOf(outAlpha, 1));
    }
  } else {
    int W2 = 0, H2 = 0;
    RotateBitsSize(W, H, a, W2, H2);
    out.Allocate(W2, H2, ie1g);
    // A one-bit picture has no other colours, so the background counts as white only when all
    // three components are nonzero: (1, 1, 1) is white, (255, 255, 0) is black.
    const bool white = bg.r != 0 && bg.g != 0 && bg.b != 0;
    // The truncated size can be 0 for tiny pictures: 1 x 1 at 0.001 degrees has C = 0.9999 and S =
    // 0, which gives 0 x 0.
    if (W2 > 0 && H2 > 0) RotateBitsMapped(BitViewOf(b), BitViewOf(out), a, white, prog);
    if (alpha) {
      outAlpha.Allocate(W2, H2, ie8g);
      if (W2 > 0 && H2 > 0) RotateBytesMapped(PixViewOf(const_cast<TIEBitmap&>(*alpha), 1), PixViewOf(outAlpha, 1), a);
    }
  }
  if (alpha && !out.IsEmpty()) {
    out.AlphaChannel() = std::move(outAlpha);
    out.AlphaChannel().SetFull(full);
  }
  b = std::move(out);
}

}  // namespace

// Replaces the bitmap by the turned one, usually with a new size. One-bit pictures keep their
// format and do not use antialias; other formats that are not 24-bit, 8-bit grey or 32-bit come
// out as 24-bit.
void RotateIEBitmap(TIEBitmap& b, double angle, bool antialias, TRGB bg, const std::function<void(int)>& progress) {
  if (b.IsEmpty() || angle == 0.0 || std::isnan(angle)) return;
  TProgress prog(progress);
  if (b.PixelFormat() == ie1g) {
    RotateOneBit(b, angle, bg, &prog);
    return;
  }
  // formats whose pixels are not whole bytes of channels are turned as 24-bit pictures
  const TIEPixelFormat f = b.PixelFormat();
  if (f != ie24RGB && f != ie8g && f != ie32RGB) b.SetPixelFormat(ie24RGB);
  // Read after the conversion above, since that can change the bytes per pixel.
  const int bpp = b.BitCount() / 8;
  int turns = 0;
  const double d = RotateRemainder(angle, turns);
  for (; turns > 0; --turns) TurnBytes(b, bpp, true);
  for (; turns < 0; ++turns) TurnBytes(b, bpp, false);
  // Pure quarter turns end here, so their pixels are never resampled.
  if (d == 0.0) return;
  // Measured after the quarter turns, because an odd number of them has exchanged width and
  // height.
  const TShearSizes z = ShearSizes(b.Width(), b.Height(), d);
  if (z.Wo <= 0 || z.Ho <= 0) return;
  TIEBitmap out(z.Wo, z.Ho, b.PixelFormat());
  const std::vector<uint8_t> px = FillPixel(b.PixelFormat(), bg);
  ShearRotate(PixViewOf(b, bpp), PixViewOf(out, bpp), d, antialias, px.data(), &prog);
  if (b.HasAlphaChannel()) {
    TIEBitmap& oa = out.AlphaChannel();
    const uint8_t zero = 0;
    // Alpha takes the same shears with 0 as its background and gets no progress callback, so the
    // percentage does not run a second time.
    ShearRotate(PixViewOf(b.AlphaChannel(), 1), PixViewOf(oa, 1), d, antialias, &zero, nullptr);
    oa.SetFull(false);  // the corners are transparent
  }
  b = std::move(out);
}

void TImageEnProc::Rotate(double angle, bool antialias, bool quality, TColor background) {
  // These checks come before BeginWholeOperation, so a call with nothing to do opens no operation.
  // Once it has returned true, EndWholeOperation must follow.
  if (!FBitmap || FBitmap->IsEmpty() || angle == 0.0) return;
  if (!BeginWholeOperation({}, "Rotate " + GeneralNumber(angle))) return;
  // antialias with quality takes the same antialiased shears
  (void)quality;
  // A background of -1 stands for the object's own Background() colour.
  const TRGB bg = ColorToRGBTriple(background == -1 ? Background() : background);
  RotateIEBitmap(*FBitmap, angle, antialias, bg, ProgressFn());
  EndWholeOperation();
}

// Direction 1 exchanges top and bottom, 0 exchanges left and right. Any other value leaves the
// pixels alone, though the operation is still begun and ended.
void TImageEnProc::Flip(int direction) {
  if (!FBitmap) return;
  if (!BeginWholeOperation({}, "Flip")) return;
  TIEBitmap& b = *FBitmap;
  if (!b.IsEmpty()) {
    const TIEPixelFormat f = b.PixelFormat();
    bool done = false;
    if (direction == 1) {
      FlipVertical(b.ScanLine(0), b.Height(), ptrdiff_t(b.RowLen()), b.RowLen());
      done = true;
    } else if (direction == 0) {
      if (f == ie1g) {
        FlipHorizontalBits(BitViewOf(b));
        done = true;
      } else if (f == ie24RGB || f == ie8p || f == ie8g) {
        FlipHorizontal(PixViewOf(b, b.BitCount() / 8));
        done = true;
      }
    }
    // Alpha is mirrored only when the colours were, so the two planes stay aligned.
    if (done && b.HasAlphaChannel()) {
      TIEBitmap& a = b.AlphaChannel();
      if (direction == 1)
        FlipVertical(a.ScanLine(0), a.Height(), ptrdiff_t(a.RowLen()), a.RowLen());
      else
        FlipHorizontal(PixViewOf(a, 1));
    }
  }
  EndWholeOperation();
}
