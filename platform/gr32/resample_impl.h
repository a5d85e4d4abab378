// Internal helpers of the gr32 library shared by the draw, stretch and transform code.
// Not for use outside platform/gr32.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gr32/bitmap32.h"
#include "platform/rtl/simd.h"

namespace gr32_detail {

// How a row of source colours lands on a row of destination pixels.
enum class CombineOp { Copy, Blend, Merge };

inline CombineOp CombineOpOf(const TBitmap32& src) {
  if (src.DrawMode() == dmOpaque) return CombineOp::Copy;
  return src.CombineMode() == cmMerge ? CombineOp::Merge : CombineOp::Blend;
}

template <CombineOp Op>
inline TColor32 CombinePixel(TColor32 s, TColor32 d, uint8_t master) {
  if constexpr (Op == CombineOp::Copy) {
    (void)d;
    (void)master;
    return s;
  } else {
    if (master != 255) s = SetAlpha(s, ScaleAlpha(AlphaComponent(s), master));
    if constexpr (Op == CombineOp::Blend) return BlendReg(s, d);
    else return MergeReg(s, d);
  }
}

// Combines n source colours over n destination pixels; the mode is chosen once per row.
void CombineRow(const TColor32* src, TColor32* dst, int n, CombineOp op, uint8_t master);

// The same formulas on vectors of 32-bit pixels, lane by lane, for the kernels' copies per
// instruction-set level (U: a GCC vector of uint32_t, such as TWordLanes<N>::U).
template <int N> struct TWordLanes {
  typedef uint32_t U __attribute__((vector_size(4 * N)));
};
template <class U> inline LUMEREL_KERNEL_INLINE U Div255Lanes(U x) {
  return (x + 128 + ((x + 128) >> 8)) >> 8;
}
// BlendReg (the fully transparent and fully opaque foregrounds included).
template <class U> inline LUMEREL_KERNEL_INLINE U BlendLanes(U f, U b) {
  const U fa = f >> 24, ia = 255 - fa;
  const U r = Div255Lanes(((f >> 16) & 0xFF) * fa + ((b >> 16) & 0xFF) * ia);
  const U g = Div255Lanes(((f >> 8) & 0xFF) * fa + ((b >> 8) & 0xFF) * ia);
  const U bl = Div255Lanes((f & 0xFF) * fa + (b & 0xFF) * ia);
  const U a = fa + Div255Lanes((b >> 24) * ia);
  U out = (a << 24) | (r << 16) | (g << 8) | bl;
  out = fa == 0 ? b : out;
  return fa == 255 ? f : out;
}
// The source alpha scaled by a master alpha, as CombinePixel does.
template <class U> inline LUMEREL_KERNEL_INLINE U MasterAlphaLanes(U s, uint8_t master) {
  return (s & 0x00FFFFFFu) | (Div255Lanes((s >> 24) * master) << 24);
}

// Samples of a bitmap at a point given in pixel-centre coordinates (pixel i has its centre
// at i, i.e. the pixel-cover coordinate minus 0.5). Taps outside the bitmap repeat its edge.
inline int ClampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// floor for values already known to lie well inside the int range (sample points inside the
// source bitmap): avoids a library call per pixel.
inline int FloorInt(double x) {
  const int i = int(x);
  return double(i) > x ? i - 1 : i;
}

// The fraction x - floor(x) in 1/256, rounded half up; 256 is carried into the index.
inline uint32_t Fraction256(double x, int& index) {
  index = FloorInt(x);
  uint32_t f = uint32_t((x - double(index)) * 256.0 + 0.5);
  if (f >= 256) {
    ++index;
    f = 0;
  }
  return f;
}

inline TColor32 SampleNearest(const TBitmap32& b, double u, double v) {
  // Point u in centre coordinates lies in the pixel floor(u + 0.5).
  const int x = ClampIndex(FloorInt(u + 0.5), b.Width());
  const int y = ClampIndex(FloorInt(v + 0.5), b.Height());
  return b.Pixel(x, y);
}

inline TColor32 SampleLinear(const TBitmap32& b, double u, double v) {
  int x0, y0;
  const uint32_t fx = Fraction256(u, x0);
  const uint32_t fy = Fraction256(v, y0);
  const int w = b.Width(), h = b.Height();
  const int xa = ClampIndex(x0, w), xb = ClampIndex(x0 + 1, w);
  const int ya = ClampIndex(y0, h), yb = ClampIndex(y0 + 1, h);
  const TColor32* r0 = b.ScanLine(ya);
  const TColor32* r1 = b.ScanLine(yb);
  const TColor32 c00 = r0[xa], c10 = r0[xb], c01 = r1[xa], c11 = r1[xb];
  const uint32_t ifx = 256 - fx, ify = 256 - fy;
  TColor32 out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const uint32_t top = ((c00 >> sh) & 0xFF) * ifx + ((c10 >> sh) & 0xFF) * fx;
    const uint32_t bot = ((c01 >> sh) & 0xFF) * ifx + ((c11 >> sh) & 0xFF) * fx;
    out |= ((top * ify + bot * fy + 32768) >> 16) << sh;
  }
  return out;
}

// A kernel tabulated once per call, at 1/256 pixel steps over [-width, width] (looked up at
// the nearest step).
struct KernelTable {
  double Width = 0;
  std::vector<float> Values;  // index round((x + Width) * 256)
  explicit KernelTable(const TCustomKernel& k);
  float At(double x) const {
    const double p = (x + Width) * 256.0 + 0.5;
    if (!(p >= 0)) return 0.0f;
    const size_t i = size_t(p);
    return i < Values.size() ? Values[i] : 0.0f;
  }
};

inline uint8_t ClampToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return uint8_t(v + 0.5f);
}

// Weights of a kernel of half-width 2 (cubic, spline) for the four taps floor(u) - 1 ..
// floor(u) + 2, for each fraction u - floor(u) in 1/256, in 1/1024 and adding up to 1024.
struct Kernel4Table {
  int32_t W[257][4];
  explicit Kernel4Table(const TCustomKernel& k) {
    for (int q = 0; q <= 256; ++q) {
      const double f = q / 256.0;
      double w[4], sum = 0;
      for (int i = 0; i < 4; ++i) {
        const double v = k.Filter(double(i - 1) - f);
        w[i] = std::isfinite(v) ? v : 0.0;
        sum += w[i];
      }
      int32_t total = 0, biggest = 0;
      for (int i = 0; i < 4; ++i) {
        W[q][i] = sum != 0.0 ? int32_t(std::nearbyint(std::clamp(w[i] / sum, -4.0, 4.0) * 1024.0)) : 0;
        total += W[q][i];
        if (std::abs(W[q][i]) > std::abs(W[q][biggest])) biggest = i;
      }
      W[q][sum != 0.0 ? biggest : 1] += 1024 - total;
    }
  }
};

inline TColor32 SampleKernel4(const TBitmap32& b, const Kernel4Table& k, double u, double v) {
  const int w = b.Width(), h = b.Height();
  int x0, y0;
  const int32_t* wx = k.W[Fraction256(u, x0)];
  const int32_t* wy = k.W[Fraction256(v, y0)];
  int xs[4];
  for (int i = 0; i < 4; ++i) xs[i] = ClampIndex(x0 - 1 + i, w);
  int64_t acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    const TColor32* row = b.ScanLine(ClampIndex(y0 - 1 + j, h));
    int32_t racc[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const TColor32 c = row[xs[i]];
      racc[0] += wx[i] * int32_t(c & 0xFF);
      racc[1] += wx[i] * int32_t((c >> 8) & 0xFF);
      racc[2] += wx[i] * int32_t((c >> 16) & 0xFF);
      racc[3] += wx[i] * int32_t(c >> 24);
    }
    for (int c = 0; c < 4; ++c) acc[c] += int64_t(wy[j]) * racc[c];
  }
  TColor32 out = 0;
  for (int c = 0; c < 4; ++c) {
    const int64_t v8 = (acc[c] + (1 << 19)) >> 20;
    out |= TColor32(v8 < 0 ? 0 : (v8 > 255 ? 255 : v8)) << (8 * c);
  }
  return out;
}

// Kernel sample without widening (used by the transformations).
inline TColor32 SampleKernel(const TBitmap32& b, const KernelTable& k, double u, double v) {
  constexpr int kMaxTaps = 16;
  const int w = b.Width(), h = b.Height();
  const int x0 = FloorInt(u - k.Width) + 1, x1 = FloorInt(u + k.Width);
  const int y0 = FloorInt(v - k.Width) + 1, y1 = FloorInt(v + k.Width);
  const int nx = std::min(x1 - x0 + 1, kMaxTaps), ny = std::min(y1 - y0 + 1, kMaxTaps);
  if (nx <= 0 || ny <= 0) return SampleNearest(b, u, v);
  float wx[kMaxTaps], wy[kMaxTaps];
  float sx = 0, sy = 0;
  for (int i = 0; i < nx; ++i) sx += (wx[i] = k.At(double(x0 + i) - u));
  for (int j = 0; j < ny; ++j) sy += (wy[j] = k.At(double(y0 + j) - v));
  if (sx == 0.0f || sy == 0.0f) return SampleNearest(b, u, v);
  float acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < ny; ++j) {
    const TColor32* row = b.ScanLine(ClampIndex(y0 + j, h));
    float racc[4] = {0, 0, 0, 0};
    for (int i = 0; i < nx; ++i) {
      const TColor32 c = row[ClampIndex(x0 + i, w)];
      racc[0] += wx[i] * float(c & 0xFF);
      racc[1] += wx[i] * float((c >> 8) & 0xFF);
      racc[2] += wx[i] * float((c >> 16) & 0xFF);
      racc[3] += wx[i] * float(c >> 24);
    }
    for (int c = 0; c < 4; ++c) acc[c] += wy[j] * racc[c];
  }
  const float norm = sx * sy;
  return TColor32(ClampToByte(acc[0] / norm)) | (TColor32(ClampToByte(acc[1] / norm)) << 8) |
         (TColor32(ClampToByte(acc[2] / norm)) << 16) | (TColor32(ClampToByte(acc[3] / norm)) << 24);
}

}  // namespace gr32_detail
