// Gaussian blurs of 32-bit bitmaps.
//
// The sums are formed tap by tap from -Size to +Size, as
//   s = w[-S] * p[j + S];  s = s + w[k] * p[j - k]  for k = -S + 1 .. S,
// which fixes every result byte. The row pass leaves byte values; the column pass runs over
// column strips, sixteen pixels at a time (32 with AVX-512); each lane does the scalar
// sequence, so the bytes equal those of a plain row pass followed by a plain column pass, on
// any number of threads and at every instruction-set level.
#include "imageops/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pixlode/lanes.h"
#include "pixlode/row_bands.h"
#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"
#include "platform/rtl/simd.h"

using namespace pixlode_detail;

void MakeGaussianKernel(TGaussKernel& K, double Radius, double MaxData, double DataGranularity) {
  for (int j = -kGaussMaxSize; j <= kGaussMaxSize; ++j) {
    const double t = j / Radius;
    K[j] = portable_math::Exp(-t * t / 2);  // the same weights on every processor
  }
  double sum = 0;
  for (int j = -kGaussMaxSize; j <= kGaussMaxSize; ++j) sum += K[j];
  for (int j = -kGaussMaxSize; j <= kGaussMaxSize; ++j) K[j] /= sum;

  const double delta = DataGranularity / (2 * MaxData);
  int size = kGaussMaxSize;
  double total = 0;
  while (total < delta && size > 1) {
    total += 2 * K[size];
    --size;
  }
  K.Size = size;

  sum = 0;
  for (int j = -size; j <= size; ++j) sum += K[j];
  for (int j = -size; j <= size; ++j) K[j] /= sum;
}

void MakeGaussianKernelSingle(TGaussKernelSingle& K, double Radius) {
  for (int j = -kGaussMaxSize; j <= kGaussMaxSize; ++j) {
    const long double t = (long double)j / Radius;
    K[j] = float(std::exp(-(t * t) / 2));
  }
  long double sum = 0;
  for (int j = -kGaussMaxSize; j <= kGaussMaxSize; ++j) sum += K[j];
  for (int j = -kGaussMaxSize; j <= kGaussMaxSize; ++j) K[j] = float(K[j] / sum);

  const double twice = 2 * Radius;
  int size = twice >= 99 ? 99 : twice >= 1 ? int(twice) : 1;
  K.Size = size;

  sum = 0;
  for (int j = -size; j <= size; ++j) sum += K[j];
  for (int j = -size; j <= size; ++j) K[j] = float(K[j] / sum);
}

namespace {

// The taps of one output position; sample(t) gives the lanes at offset t and w points at
// the weight of offset 0.
template <class T, class Sample>
PIXLODE_INLINE T Taps(const double* w, int S, Sample sample) {
  T acc = Splat<T>(w[-S]) * sample(S);
  for (int k = -S + 1; k <= S; ++k) acc = acc + Splat<T>(w[k]) * sample(-k);
  return acc;
}

// Sum to byte value. Truncating: >= 255 gives 255, <= 0 (or not a number) gives 0, else the
// integer part. Rounding: nearest, halves to even (adding and taking away 2^52 rounds any
// value in 0..2^52 in the default rounding mode), kept within 0..255.
template <class T> PIXLODE_INLINE T ToByteTrunc(T s) { return TruncLanes(ClampForTrunc(s)); }
template <class T> PIXLODE_INLINE T ToByteRound(T s) {
  const T big = Splat<T>(4503599627370496.0);
  const T zero = Splat<T>(0.0), top = Splat<T>(255.0);
  s = Select(s >= zero, s, zero);
  s = (s + big) - big;
  return Select(s > top, top, s);
}

template <bool Round, class T, class Sample>
PIXLODE_INLINE T TapsToByte(const double* w, int S, Sample sample) {
  const T s = Taps<T>(w, S, sample);
  if constexpr (Round) return ToByteRound(s); else return ToByteTrunc(s);
}

// The same for a block of pixels: four chains of lanes T; rows[t] + offset + c * lanes is
// where the samples of chain c at offset t start. out[c] receives the byte values of chain c.
template <bool Round, class T>
PIXLODE_INLINE void TapsBlock(const double* w, int S, const double* const* rows, size_t offset, T (&out)[kChainsOf<T>]) {
  constexpr int L = kLaneCount<T>;
  T acc[kChainsOf<T>];
  const T first = Splat<T>(w[-S]);
  const double* p0 = rows[S] + offset;
#pragma GCC unroll 8
  for (int c = 0; c < kChainsOf<T>; ++c) acc[c] = first * LoadLanes<T>(p0 + L * c);
  for (int k = -S + 1; k <= S; ++k) {
    const T wk = Splat<T>(w[k]);
    const double* p = rows[-k] + offset;
#pragma GCC unroll 8
    for (int c = 0; c < kChainsOf<T>; ++c) acc[c] = acc[c] + wk * LoadLanes<T>(p + L * c);
  }
#pragma GCC unroll 8
  for (int c = 0; c < kChainsOf<T>; ++c) {
    if constexpr (Round) out[c] = ToByteRound(acc[c]); else out[c] = ToByteTrunc(acc[c]);
  }
}

// Column pass blocks of lanes T from x on while whole blocks fit; returns where they stopped.
template <bool Round, class T>
PIXLODE_INLINE size_t ColumnBlocks(TColor32* row, size_t wd, const double* w, int S, const double* const* centre,
                                   size_t x) {
  typedef typename LaneInts<T>::Words W;
  const W opaque = W{} + 0xFF000000u;
  for (; x + kBlockOf<T> <= wd; x += kBlockOf<T>) {
    T b[kChainsOf<T>], g[kChainsOf<T>], rd[kChainsOf<T>];
    TapsBlock<Round, T>(w, S, centre, x, b);
    TapsBlock<Round, T>(w, S, centre, wd + x, g);
    TapsBlock<Round, T>(w, S, centre, 2 * wd + x, rd);
#pragma GCC unroll 8
    for (int c = 0; c < kChainsOf<T>; ++c) StorePixels<T>(row + x + kLaneCount<T> * c, b[c], g[c], rd[c], opaque);
  }
  return x;
}

// Column pass of one output row; rows[t + S] is the ring slot of the row at offset t (edge
// rows repeated). Every alpha becomes 255.
template <bool Round, class Wide>
PIXLODE_INLINE void ColumnPassBody(TColor32* row, size_t wd, const double* w, int S,
                                   const double* const* rows) {
  const double* const* centre = rows + S;
  size_t x = ColumnBlocks<Round, Wide>(row, wd, w, S, centre, 0);
  if constexpr (kLaneCount<Wide> > 4) x = ColumnBlocks<Round, Lanes4>(row, wd, w, S, centre, x);
  for (; x < wd; ++x) {
    const double b = TapsToByte<Round, double>(w, S, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][x]; });
    const double g = TapsToByte<Round, double>(w, S, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][wd + x]; });
    const double rd = TapsToByte<Round, double>(w, S, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][2 * wd + x]; });
    row[x] = 0xFF000000u | (uint32_t(rd) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  }
}

// The row pass of a band of rows (one per lane), the column pass of one output row (both
// roundings) and the splitting of a row into planes, at each instruction-set level: the same
// bodies, two lanes for the baseline (one SSE2 register), four for AVX2, eight for AVX-512.
struct TBlurPasses {
  int BandRows;
  void (*Row)(TColor32* const* rows, int count, size_t wd, const double* w, int S, uint32_t* copies, double* planes,
              double* results, bool round);
  SplitRowFn* Split;
  void (*Column)(TColor32* row, size_t wd, const double* w, int S, const double* const* rows, bool round);
};

template <bool Round, class T>
PIXLODE_INLINE void RowBand(TColor32* const* rows, int count, size_t wd, const double* w, int S, uint32_t* copies,
                            double* planes, double* results) {
  RowBandPass<T>(
      rows, count, wd, S, copies, planes, results, false,
      [&](const double* const* centre, size_t offset, T (&out)[kChainsOf<T>]) PIXLODE_LAMBDA_INLINE {
        TapsBlock<Round, T>(w, S, centre, offset, out);
      },
      [&](const double* const* centre, size_t offset) PIXLODE_LAMBDA_INLINE {
        return TapsToByte<Round, T>(w, S,
                                    [&](int t) PIXLODE_LAMBDA_INLINE { return LoadLanes<T>(centre[t] + offset); });
      });
}
template <class T>
PIXLODE_INLINE void Row(TColor32* const* rows, int count, size_t wd, const double* w, int S, uint32_t* copies,
                        double* planes, double* results, bool round) {
  if (round) RowBand<true, T>(rows, count, wd, w, S, copies, planes, results);
  else RowBand<false, T>(rows, count, wd, w, S, copies, planes, results);
}
template <class Wide>
PIXLODE_INLINE void Column(TColor32* row, size_t wd, const double* w, int S, const double* const* rows, bool round) {
  if (round) ColumnPassBody<true, Wide>(row, wd, w, S, rows);
  else ColumnPassBody<false, Wide>(row, wd, w, S, rows);
}

void RowBaseline(TColor32* const* rows, int count, size_t wd, const double* w, int S, uint32_t* copies,
                 double* planes, double* results, bool round) {
  Row<Lanes2>(rows, count, wd, w, S, copies, planes, results, round);
}
LUMEREL_TARGET_AVX2 void RowAvx2(TColor32* const* rows, int count, size_t wd, const double* w, int S,
                                 uint32_t* copies, double* planes, double* results, bool round) {
  Row<Lanes4>(rows, count, wd, w, S, copies, planes, results, round);
}
LUMEREL_TARGET_AVX512 void RowAvx512(TColor32* const* rows, int count, size_t wd, const double* w, int S,
                                     uint32_t* copies, double* planes, double* results, bool round) {
  Row<Lanes8>(rows, count, wd, w, S, copies, planes, results, round);
}

void ColumnBaseline(TColor32* row, size_t wd, const double* w, int S, const double* const* rows, bool round) {
  Column<Lanes2>(row, wd, w, S, rows, round);
}
LUMEREL_TARGET_AVX2 void ColumnAvx2(TColor32* row, size_t wd, const double* w, int S, const double* const* rows,
                                    bool round) {
  Column<Lanes4>(row, wd, w, S, rows, round);
}
LUMEREL_TARGET_AVX512 void ColumnAvx512(TColor32* row, size_t wd, const double* w, int S, const double* const* rows,
                                        bool round) {
  Column<Lanes8>(row, wd, w, S, rows, round);
}

TBlurPasses BlurPasses(TSimdLevel level) {
  return ForSimdLevel(level, TBlurPasses{2, RowBaseline, SplitRowBaseline, ColumnBaseline},
                      TBlurPasses{4, RowAvx2, SplitRowAvx2, ColumnAvx2},
                      TBlurPasses{8, RowAvx512, SplitRowAvx512, ColumnAvx512});
}

// Column strips of the column pass are as wide as lets the strip's ring of double rows stay
// within this many bytes (well inside the first-level cache of common processors: the taps
// read every ring row many times). A strip is a whole number of the widest blocks of pixels.
constexpr size_t kStripRingBytes = size_t(24) << 10;
constexpr size_t kWideBlock = size_t(kBlockOf<Lanes8>);
// Source rows are fetched this many rows ahead of the ring: a strip's rows lie a whole
// picture row apart, too far for the processor to see them coming.
constexpr size_t kPrefetchRows = 2;

// Doubles from a vector, starting at a 64-byte boundary.
double* Aligned64(std::vector<double>& v) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(v.data());
  return v.data() + ((64 - a % 64) % 64) / sizeof(double);
}

// Both passes. The row pass runs over every row first, in bands of as many rows as a vector
// has lanes, and leaves its byte values in the bitmap (they are whole numbers 0..255, so
// bytes hold them exactly). The column pass then runs over column strips: each strip
// streams its rows through a ring of 2S + 1 planar double rows small enough for the cache,
// and writes each output row once the rows it needs are in the ring. Bands and strips are
// independent, so both passes run on several threads. `w` points at the weight of offset 0
// of taps -S..S.
void SeparableBlur(TBitmap32& bmp, const double* w, int S, bool round) {
  if (bmp.Empty()) return;
  const size_t wd = size_t(bmp.Width()), h = size_t(bmp.Height()), r = size_t(S);
  const TBlurPasses passes = BlurPasses(SimdLevel());

  const int L = passes.BandRows;
  const int bands = int((h + size_t(L) - 1) / size_t(L));
  ParallelRows(bands, int64_t(wd) * L, [&](int first, int last) {
    std::vector<uint32_t> copies(wd * size_t(L));
    std::vector<double> planes(3 * (kBandChunk + 2 * r) * size_t(L) + 8);
    std::vector<double> results(3 * kBandChunk * size_t(L) + 8);
    TColor32* rows[8];
    for (int band = first; band < last; ++band) {
      const int y0 = band * L, count = std::min(L, int(h) - y0);
      for (int j = 0; j < L; ++j) rows[j] = bmp.ScanLine(y0 + std::min(j, count - 1));
      passes.Row(rows, count, wd, w, S, copies.data(), Aligned64(planes), Aligned64(results), round);
    }
  });

  const size_t ringRows = h < 2 * r + 1 ? h : 2 * r + 1;
  size_t strip = kStripRingBytes / (ringRows * 3 * sizeof(double));
  strip = strip < size_t(kWideBlock) ? size_t(kWideBlock) : strip / kWideBlock * kWideBlock;
  if (strip > wd) strip = wd;
  const int strips = int((wd + strip - 1) / strip);
  ParallelRows(strips, int64_t(strip * h), [&](int first, int last) {
    std::vector<double> ringStore(ringRows * 3 * strip + 8);
    double* const ring = Aligned64(ringStore);
    const double* rows[2 * kGaussMaxSize + 1];
    for (int s = first; s < last; ++s) {
      const size_t x0 = size_t(s) * strip, sw = wd - x0 < strip ? wd - x0 : strip;
      auto slot = [&](size_t y) { return ring + (y % ringRows) * 3 * sw; };
      size_t next = 0;  // next row to enter the ring
      for (size_t y = 0; y < h; ++y) {
        const size_t need = y + r < h ? y + r : h - 1;
        for (; next <= need; ++next) {
          if (next + kPrefetchRows < h) {
            const char* ahead = reinterpret_cast<const char*>(bmp.ScanLine(int(next + kPrefetchRows)) + x0);
            for (size_t b = 0; b < sw * sizeof(TColor32); b += 64) __builtin_prefetch(ahead + b);
          }
          double* p = slot(next);
          passes.Split(bmp.ScanLine(int(next)) + x0, sw, p, p + sw, p + 2 * sw);
        }
        RingRows(rows, ring, 3 * sw, ringRows, y, r, h);
        passes.Column(bmp.ScanLine(int(y)) + x0, sw, w, S, rows, round);
      }
    }
  });
}

// The plain form of GaussianBlur32Single with sums in extended precision, for kernels whose
// smallest weights are too small for the double sums to be exact.
void BlurSingleExtended(TBitmap32& bmp, const TGaussKernelSingle& K) {
  const int S = K.Size;
  auto line = [&](std::vector<TColor32>& run) {
    const int n = int(run.size());
    std::vector<TColor32> out(run.size());
    for (int j = 0; j < n; ++j) {
      long double s[3] = {0, 0, 0};
      for (int k = -S; k <= S; ++k) {
        const int i = j - k < 0 ? 0 : (j - k > n - 1 ? n - 1 : j - k);
        for (int c = 0; c < 3; ++c) s[c] += (long double)K[k] * ((run[i] >> (8 * c)) & 0xFF);
      }
      uint32_t px = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        long double v = std::nearbyint(s[c]);
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        px |= uint32_t(v) << (8 * c);
      }
      out[j] = px;
    }
    run.swap(out);
  };
  const int wd = bmp.Width(), h = bmp.Height();
  std::vector<TColor32> run;
  for (int y = 0; y < h; ++y) {
    run.assign(bmp.ScanLine(y), bmp.ScanLine(y) + wd);
    line(run);
    std::copy(run.begin(), run.end(), bmp.ScanLine(y));
  }
  for (int x = 0; x < wd; ++x) {
    run.resize(size_t(h));
    for (int y = 0; y < h; ++y) run[y] = bmp.Pixel(x, y);
    line(run);
    for (int y = 0; y < h; ++y) bmp.SetPixel(x, y, run[y]);
  }
}

}  // namespace

void GaussianBlur32(TBitmap32& Bitmap, double Radius) {
  if (!(Radius > 0) || Bitmap.Empty()) return;
  TGaussKernel K;
  MakeGaussianKernel(K, Radius, 256, 0.25);
  SeparableBlur(Bitmap, &K[0], K.Size, false);
}

void GaussianBlur32Single(TBitmap32& Bitmap, double Radius) {
  if (!(Radius > 0) || Bitmap.Empty()) return;
  TGaussKernelSingle K;
  MakeGaussianKernelSingle(K, Radius);
  // A float weight times a byte is exact in a double. When no weight in use is below 2^-21,
  // every partial sum is a multiple of 2^-44 below 2^9 and so exact in a double too: the
  // double sums then equal the extended ones, and the fast path gives the same bytes.
  bool exact = true;
  double w[2 * kGaussMaxSize + 1];
  for (int k = -K.Size; k <= K.Size; ++k) {
    const float f = K[k];
    if (f != 0 && !(std::fabs(f) >= 0x1p-21f)) exact = false;
    w[k + K.Size] = f;
  }
  if (exact) SeparableBlur(Bitmap, w + K.Size, K.Size, true);
  else BlurSingleExtended(Bitmap, K);
}
