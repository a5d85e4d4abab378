// Stretched drawing (TBitmap32::DrawTo onto a rectangle) and the kernels.
//
// Every resampler but the nearest one runs as a separable filter with integer weights that
// add up to 16384 for each destination pixel: a vertical pass over the source rows that one
// destination row needs (kept at 8 fractional bits), then a horizontal pass, each with the
// four channels of a pixel in one vector. The tables of
// taps and weights are built once per call for the visible destination columns and once per
// destination row.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/resample_impl.h"
#include "platform/rtl/parallel.h"
#include "platform/rtl/simd.h"

using namespace gr32_detail;

double TBoxKernel::Filter(double x) const { return std::abs(x) <= 0.5 ? 1.0 : 0.0; }

double TCubicKernel::Filter(double x) const {
  const double a = Coeff;
  x = std::abs(x);
  if (x <= 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  if (x < 2.0) return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
  return 0.0;
}

double TSplineKernel::Filter(double x) const {
  x = std::abs(x);
  if (x < 1.0) return (3.0 * x * x * x - 6.0 * x * x + 4.0) / 6.0;
  if (x < 2.0) {
    const double t = 2.0 - x;
    return t * t * t / 6.0;
  }
  return 0.0;
}

namespace gr32_detail {

KernelTable::KernelTable(const TCustomKernel& k) : Width(k.GetWidth()) {
  if (!std::isfinite(Width) || Width < 0.5) Width = 0.5;
  if (Width > 8.0) Width = 8.0;
  const size_t n = size_t(std::nearbyint(Width * 2 * 256)) + 1;
  Values.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const double v = k.Filter(double(i) / 256.0 - Width);
    Values[i] = std::isfinite(v) ? float(v) : 0.0f;
  }
}

}  // namespace gr32_detail

namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

struct Tap {
  int start = 0;   // first weight in AxisTable::weights
  int count = 0;
};

// Taps and weights of one axis for destination positions d0 .. d1 - 1 (relative to the
// destination rectangle). Source indices are relative to the source rectangle.
struct AxisTable {
  std::vector<Tap> taps;
  std::vector<int32_t> index;
  std::vector<int32_t> weight;
  int minIndex = 0;
  int maxIndex = 0;
};

void AddTapsNormalised(AxisTable& t, const std::vector<int>& idx, const std::vector<double>& w, int srcLen,
                       double centre) {
  double sum = 0;
  for (double v : w) sum += v;
  Tap tap;
  tap.start = int(t.index.size());
  if (!(std::abs(sum) > 1e-12)) {
    // A kernel that gives no weight here: fall back to the nearest pixel.
    t.index.push_back(ClampIndex(int(std::floor(centre + 0.5)), srcLen));
    t.weight.push_back(kWeightOne);
    tap.count = 1;
    t.taps.push_back(tap);
    return;
  }
  int32_t total = 0;
  size_t biggest = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const int32_t iw = int32_t(std::nearbyint(w[i] / sum * kWeightOne));
    t.index.push_back(ClampIndex(idx[i], srcLen));
    t.weight.push_back(iw);
    total += iw;
    if (std::abs(w[i]) > std::abs(w[biggest])) biggest = i;
  }
  t.weight[size_t(tap.start) + biggest] += kWeightOne - total;
  tap.count = int(w.size());
  t.taps.push_back(tap);
}

void AddLinearTaps(AxisTable& t, double u, int srcLen) {
  const double fu = std::floor(u);
  int i0 = int(fu);
  int f = int(std::nearbyint((u - fu) * 256.0));
  if (f >= 256) {
    ++i0;
    f = 0;
  }
  Tap tap{int(t.index.size()), 2};
  t.index.push_back(ClampIndex(i0, srcLen));
  t.weight.push_back((256 - f) << (kWeightBits - 8));
  t.index.push_back(ClampIndex(i0 + 1, srcLen));
  t.weight.push_back(f << (kWeightBits - 8));
  t.taps.push_back(tap);
}

AxisTable BuildAxis(const TCustomResampler& r, int srcLen, int dstLen, int d0, int d1) {
  AxisTable t;
  const double scale = double(srcLen) / double(dstLen);
  const TResamplerKind kind = r.Kind();
  std::vector<int> idx;
  std::vector<double> w;
  const TCustomKernel* kernel =
      kind == TResamplerKind::Kernel ? &static_cast<const TKernelResampler&>(r).Kernel() : nullptr;
  const double kw = kernel ? kernel->GetWidth() : 0.0;
  const double f = std::min(1.0, double(dstLen) / double(srcLen));
  for (int d = d0; d < d1; ++d) {
    const double u = (d + 0.5) * scale - 0.5;  // centre coordinates
    if (kind == TResamplerKind::Draft && dstLen < srcLen) {
      const int a = int(int64_t(d) * srcLen / dstLen);
      int b = int(int64_t(d + 1) * srcLen / dstLen);
      if (b <= a) b = a + 1;
      const int n = b - a;
      Tap tap{int(t.index.size()), n};
      const int32_t base = kWeightOne / n;
      const int32_t extra = kWeightOne - base * n;
      for (int i = 0; i < n; ++i) {
        t.index.push_back(ClampIndex(a + i, srcLen));
        t.weight.push_back(base + (i < extra ? 1 : 0));
      }
      t.taps.push_back(tap);
    } else if (kind == TResamplerKind::Kernel) {
      const double support = kw / f;
      idx.clear();
      w.clear();
      const int j0 = int(std::ceil(u - support)), j1 = int(std::floor(u + support));
      for (int j = j0; j <= j1; ++j) {
        idx.push_back(j);
        const double kv = kernel->Filter((double(j) - u) * f);
        w.push_back(std::isfinite(kv) ? kv : 0.0);
      }
      AddTapsNormalised(t, idx, w, srcLen, u);
    } else {
      AddLinearTaps(t, u, srcLen);
    }
  }
  t.minIndex = srcLen;
  t.maxIndex = -1;
  for (int32_t i : t.index) {
    t.minIndex = std::min<int>(t.minIndex, i);
    t.maxIndex = std::max<int>(t.maxIndex, i);
  }
  return t;
}

void StretchNearest(const TBitmap32& src, const TRect& s, TBitmap32& dst, const TRect& dr, const TRect& vis,
                    CombineOp op, uint8_t master) {
  const int sw = s.Width(), sh = s.Height(), dw = dr.Width(), dh = dr.Height();
  std::vector<int> cols(size_t(vis.Width()));
  for (int x = vis.Left; x < vis.Right; ++x) {
    const int64_t d = x - dr.Left;
    cols[size_t(x - vis.Left)] = s.Left + int(((2 * d + 1) * sw) / (2 * int64_t(dw)));
  }
  // Destination rows are independent: row bands on the worker threads.
  ParallelRows(vis.Height(), vis.Width(), [&](int first, int last) {
    std::vector<TColor32> row(size_t(vis.Width()));
    for (int y = vis.Top + first; y < vis.Top + last; ++y) {
      const int64_t d = y - dr.Top;
      const TColor32* sr = src.ScanLine(s.Top + int(((2 * d + 1) * sh) / (2 * int64_t(dh))));
      for (size_t i = 0; i < cols.size(); ++i) row[i] = sr[cols[i]];
      CombineRow(row.data(), dst.PixelPtr(vis.Left, y), vis.Width(), op, master);
    }
  });
}

// One pixel's four channels (blue, green, red, alpha) as 32-bit lanes.
typedef int32_t Lanes4 __attribute__((vector_size(16)));

inline LUMEREL_KERNEL_INLINE Lanes4 Unpack(TColor32 c) {
  return Lanes4{int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF), int32_t(c >> 24)};
}

// P neighbouring pixels' channels as 32-bit lanes (pixel p in lanes 4p .. 4p + 3), and their
// bytes: one pixel for the baseline, two for AVX2, four for AVX-512.
template <int P> struct TPixelLanes {
  typedef int32_t Ints __attribute__((vector_size(16 * P)));
  typedef uint16_t Halves __attribute__((vector_size(8 * P)));
  typedef uint8_t Bytes __attribute__((vector_size(4 * P)));
};

// The vertical pass over one destination row: for every needed source column, the n
// weighted source rows summed, 8 fractional bits kept. P pixels to a vector, two vectors a
// step (one chain alone would wait on each addition), the rest one by one.
template <int P>
inline LUMEREL_KERNEL_INLINE void VerticalPassBody(const TColor32* const* rows, const int32_t* weights, int n, int span,
                                                   Lanes4* out) {
  typedef typename TPixelLanes<P>::Ints V;
  typedef typename TPixelLanes<P>::Halves H;
  typedef typename TPixelLanes<P>::Bytes B;
  // Bytes to 32-bit lanes through 16-bit ones: GCC widens each step with one instruction,
  // but the direct conversion byte by byte. One pixel: the plain unpacking.
  auto load = [](const TColor32* p) LUMEREL_KERNEL_INLINE {
    if constexpr (P == 1) {
      return Unpack(*p);
    } else {
      B b;
      std::memcpy(&b, p, sizeof b);
      return __builtin_convertvector(__builtin_convertvector(b, H), V);
    }
  };
  int x = 0;
  for (; x + 2 * P <= span; x += 2 * P) {
    V a0 = {}, a1 = {};
    for (int k = 0; k < n; ++k) {
      const V w = V{} + weights[k];
      a0 += w * load(rows[k] + x);
      a1 += w * load(rows[k] + x + P);
    }
    a0 = (a0 + 32) >> 6;
    a1 = (a1 + 32) >> 6;
    std::memcpy(out + x, &a0, sizeof a0);
    std::memcpy(out + x + P, &a1, sizeof a1);
  }
  for (; x < span; ++x) {
    Lanes4 acc = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k) acc += weights[k] * Unpack(rows[k][x]);
    out[x] = (acc + 32) >> 6;
  }
}

// The horizontal pass of one destination row of `count` pixels: each pixel's weighted
// columns of the vertical pass summed, rounded and limited to 0..255. Each pixel has taps
// of its own, so one pixel goes to a vector at every level; the wider levels gain from the
// instruction set alone (a native 32-bit multiplication, which SSE2 lacks), and AVX-512
// runs the AVX2 form.
inline LUMEREL_KERNEL_INLINE void HorizontalPassBody(const Lanes4* b, const Tap* taps, const int32_t* index,
                                                     const int32_t* weight, int count, TColor32* row) {
  for (int x = 0; x < count; ++x) {
    const Tap& th = taps[x];
    const int32_t* ti = index + th.start;
    const int32_t* tw = weight + th.start;
    Lanes4 acc = {0, 0, 0, 0};
    for (int k = 0; k < th.count; ++k) acc += tw[k] * b[ti[k]];
    acc = (acc + (1 << 21)) >> 22;
    acc = acc < 0 ? 0 : acc;
    acc = acc > 255 ? 255 : acc;
    row[x] = uint32_t(acc[0]) | uint32_t(acc[1]) << 8 | uint32_t(acc[2]) << 16 | uint32_t(acc[3]) << 24;
  }
}

// Both passes at each instruction-set level.
struct TStretchPasses {
  void (*Vertical)(const TColor32* const* rows, const int32_t* weights, int n, int span, Lanes4* out);
  void (*Horizontal)(const Lanes4* b, const Tap* taps, const int32_t* index, const int32_t* weight, int count,
                     TColor32* row);
};

void VerticalBaseline(const TColor32* const* rows, const int32_t* weights, int n, int span, Lanes4* out) {
  VerticalPassBody<1>(rows, weights, n, span, out);
}
LUMEREL_TARGET_AVX2 void VerticalAvx2(const TColor32* const* rows, const int32_t* weights, int n, int span,
                                      Lanes4* out) {
  VerticalPassBody<2>(rows, weights, n, span, out);
}
LUMEREL_TARGET_AVX512 void VerticalAvx512(const TColor32* const* rows, const int32_t* weights, int n, int span,
                                          Lanes4* out) {
  VerticalPassBody<4>(rows, weights, n, span, out);
}

void HorizontalBaseline(const Lanes4* b, const Tap* taps, const int32_t* index, const int32_t* weight, int count,
                        TColor32* row) {
  HorizontalPassBody(b, taps, index, weight, count, row);
}
LUMEREL_TARGET_AVX2 void HorizontalAvx2(const Lanes4* b, const Tap* taps, const int32_t* index,
                                        const int32_t* weight, int count, TColor32* row) {
  HorizontalPassBody(b, taps, index, weight, count, row);
}

TStretchPasses StretchPasses(TSimdLevel level) {
  return ForSimdLevel(level, TStretchPasses{VerticalBaseline, HorizontalBaseline},
                      TStretchPasses{VerticalAvx2, HorizontalAvx2}, TStretchPasses{VerticalAvx512, HorizontalAvx2});
}

// Each destination row: the vertical pass, then the horizontal pass summing the weighted
// columns. Integer sums are exact, so the order of the terms (and the vector width) does
// not change a byte.
void StretchFiltered(const TBitmap32& src, const TRect& s, TBitmap32& dst, const TRect& dr, const TRect& vis,
                     CombineOp op, uint8_t master) {
  const TCustomResampler& r = src.Resampler();
  const AxisTable hx = BuildAxis(r, s.Width(), dr.Width(), vis.Left - dr.Left, vis.Right - dr.Left);
  const int span = hx.maxIndex - hx.minIndex + 1;
  // The horizontal taps relative to the buffer.
  std::vector<int32_t> hIndex(hx.index.size());
  for (size_t i = 0; i < hx.index.size(); ++i) hIndex[i] = hx.index[i] - hx.minIndex;
  const TStretchPasses passes = StretchPasses(SimdLevel());
  // Destination rows are independent: row bands on the worker threads, each with its own
  // buffers.
  ParallelRows(vis.Height(), int64_t(vis.Width()) * 4, [&](int first, int last) {
    std::vector<Lanes4> buf(static_cast<size_t>(span));
    std::vector<TColor32> row(size_t(vis.Width()));
    std::vector<const TColor32*> rows;
    std::vector<int32_t> weights;
    for (int y = vis.Top + first; y < vis.Top + last; ++y) {
      const AxisTable vy = BuildAxis(r, s.Height(), dr.Height(), y - dr.Top, y - dr.Top + 1);
      const Tap& tv = vy.taps[0];
      rows.clear();
      weights.clear();
      for (int k = 0; k < tv.count; ++k) {
        const int32_t wgt = vy.weight[size_t(tv.start + k)];
        if (wgt == 0) continue;
        rows.push_back(src.ScanLine(s.Top + vy.index[size_t(tv.start + k)]) + s.Left + hx.minIndex);
        weights.push_back(wgt);
      }
      const int n = int(rows.size());
      passes.Vertical(rows.data(), weights.data(), n, span, buf.data());
      passes.Horizontal(buf.data(), hx.taps.data(), hIndex.data(), hx.weight.data(), vis.Width(), row.data());
      CombineRow(row.data(), dst.PixelPtr(vis.Left, y), vis.Width(), op, master);
    }
  });
}

}  // namespace

void TBitmap32::DrawTo(TBitmap32& dst, const TRect& dstRect) const { DrawTo(dst, dstRect, BoundsRect()); }

void TBitmap32::DrawTo(TBitmap32& dst, const TRect& dstRect, const TRect& srcRect) const {
  const TRect s = IntersectRect(srcRect, BoundsRect());
  if (s.IsEmpty() || dstRect.IsEmpty()) return;
  if (dstRect.Width() == s.Width() && dstRect.Height() == s.Height()) {
    DrawTo(dst, dstRect.Left, dstRect.Top, s);
    return;
  }
  const TRect vis = IntersectRect(dstRect, dst.BoundsRect());
  if (vis.IsEmpty()) return;
  const CombineOp op = CombineOpOf(*this);
  if (op != CombineOp::Copy && FMasterAlpha == 0) return;
  if (&dst == this) {
    const TBitmap32 copy(*this);
    copy.DrawTo(dst, dstRect, srcRect);
    return;
  }
  if (Resampler().Kind() == TResamplerKind::Nearest)
    StretchNearest(*this, s, dst, dstRect, vis, op, FMasterAlpha);
  else
    StretchFiltered(*this, s, dst, dstRect, vis, op, FMasterAlpha);
  dst.Changed();
}
