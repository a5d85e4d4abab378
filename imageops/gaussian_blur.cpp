// Gaussian blurs of 32-bit bitmaps.
//
// The sums are formed tap by tap from -Size to +Size, as
//   s = w[-S] * p[j + S];  s = s + w[k] * p[j - k]  for k = -S + 1 .. S,
// which fixes every result byte. The row pass leaves byte values; the column pass runs over
// column strips, sixteen pixels at a time; each lane does the scalar sequence, so the bytes
// equal those of a plain row pass followed by a plain column pass, on any number of threads.
#include "imageops/gaussian_blur.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "pixlode/lanes.h"
#include "platform/rtl/parallel.h"

using namespace pixlode_detail;

void MakeGaussianKernel(TGaussKernel& K, double Radius, double MaxData, double DataGranularity) {
  for (int j = -kGaussMaxSize; j <= kGaussMaxSize; ++j) {
    const double t = j / Radius;
    K[j] = std::exp(-t * t / 2);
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

// The same for a block of sixteen pixels: four chains of four lanes; rows[t] + offset is
// where the samples at offset t start. out[c] receives the byte values of chain c.
template <bool Round>
PIXLODE_INLINE void TapsBlock(const double* w, int S, const double* const* rows, size_t offset,
                              Lanes4 (&out)[kChains]) {
  Lanes4 acc[kChains];
  const Lanes4 first = Splat<Lanes4>(w[-S]);
  const double* p0 = rows[S] + offset;
#pragma GCC unroll 4
  for (int c = 0; c < kChains; ++c) acc[c] = first * LoadLanes<Lanes4>(p0 + 4 * c);
  for (int k = -S + 1; k <= S; ++k) {
    const Lanes4 wk = Splat<Lanes4>(w[k]);
    const double* p = rows[-k] + offset;
#pragma GCC unroll 4
    for (int c = 0; c < kChains; ++c) acc[c] = acc[c] + wk * LoadLanes<Lanes4>(p + 4 * c);
  }
#pragma GCC unroll 4
  for (int c = 0; c < kChains; ++c) {
    if constexpr (Round) out[c] = ToByteRound(acc[c]); else out[c] = ToByteTrunc(acc[c]);
  }
}

// Row pass of one row into the ring slot `out` (planes B, G, R of width wd). `pad` receives
// the row as three planes with S repeated edge pixels on each side.
template <bool Round>
PIXLODE_INLINE void RowPassBody(const TColor32* row, size_t wd, const double* w, int S, double* pad,
                                double* out) {
  const size_t r = size_t(S), len = wd + 2 * r;
  double* pB = pad;
  double* pG = pad + len;
  double* pR = pG + len;
  SplitChannels(row, wd, r, pB, pG, pR);
  double* planes[3] = {out, out + wd, out + 2 * wd};
  const double* src[3] = {pB + r, pG + r, pR + r};
  const double* shifted[2 * kGaussMaxSize + 1];
  for (int c = 0; c < 3; ++c) {
    const double* centre = src[c];
    for (int t = -S; t <= S; ++t) shifted[t + S] = centre + t;
    double* o = planes[c];
    size_t x = 0;
    for (; x + kBlockPixels <= wd; x += kBlockPixels) {
      Lanes4 v[kChains];
      TapsBlock<Round>(w, S, shifted + S, x, v);
#pragma GCC unroll 4
      for (int ch = 0; ch < kChains; ++ch) StoreLanes(o + x + 4 * ch, v[ch]);
    }
    for (; x < wd; ++x)
      o[x] = TapsToByte<Round, double>(w, S, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[x + t]; });
  }
}

// Column pass of one output row; rows[t + S] is the ring slot of the row at offset t (edge
// rows repeated). Every alpha becomes 255.
template <bool Round>
PIXLODE_INLINE void ColumnPassBody(TColor32* row, size_t wd, const double* w, int S,
                                   const double* const* rows) {
  const double* const* centre = rows + S;
  size_t x = 0;
  const Words4 opaque = Words4{} + 0xFF000000u;
  for (; x + kBlockPixels <= wd; x += kBlockPixels) {
    Lanes4 b[kChains], g[kChains], rd[kChains];
    TapsBlock<Round>(w, S, centre, x, b);
    TapsBlock<Round>(w, S, centre, wd + x, g);
    TapsBlock<Round>(w, S, centre, 2 * wd + x, rd);
#pragma GCC unroll 4
    for (int c = 0; c < kChains; ++c) StorePixels4(row + x + 4 * c, b[c], g[c], rd[c], opaque);
  }
  for (; x < wd; ++x) {
    const double b = TapsToByte<Round, double>(w, S, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][x]; });
    const double g = TapsToByte<Round, double>(w, S, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][wd + x]; });
    const double rd = TapsToByte<Round, double>(w, S, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][2 * wd + x]; });
    row[x] = 0xFF000000u | (uint32_t(rd) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  }
}

__attribute__((target_clones("avx2", "default")))
void RowPassTrunc(const TColor32* row, size_t wd, const double* w, int S, double* pad, double* out) {
  RowPassBody<false>(row, wd, w, S, pad, out);
}
__attribute__((target_clones("avx2", "default")))
void RowPassRound(const TColor32* row, size_t wd, const double* w, int S, double* pad, double* out) {
  RowPassBody<true>(row, wd, w, S, pad, out);
}
__attribute__((target_clones("avx2", "default")))
void ColumnPassTrunc(TColor32* row, size_t wd, const double* w, int S, const double* const* rows) {
  ColumnPassBody<false>(row, wd, w, S, rows);
}
__attribute__((target_clones("avx2", "default")))
void ColumnPassRound(TColor32* row, size_t wd, const double* w, int S, const double* const* rows) {
  ColumnPassBody<true>(row, wd, w, S, rows);
}

// The row pass's byte values (planes B, G, R of width wd) back into the row, four pixels at
// a time; the alpha bits become 255 (the column pass sets them so anyway).
__attribute__((target_clones("avx2", "default")))
void PackRow(const double* planes, size_t wd, TColor32* row) {
  const double* b = planes;
  const double* g = b + wd;
  const double* rd = g + wd;
  const Words4 opaque = Words4{} + 0xFF000000u;
  size_t x = 0;
  for (; x + 4 <= wd; x += 4)
    StorePixels4(row + x, LoadLanes<Lanes4>(b + x), LoadLanes<Lanes4>(g + x), LoadLanes<Lanes4>(rd + x), opaque);
  for (; x < wd; ++x) row[x] = 0xFF000000u | (uint32_t(rd[x]) << 16) | (uint32_t(g[x]) << 8) | uint32_t(b[x]);
}

// Pixels of a row as three planes of doubles (blue, green, red), four at a time.
__attribute__((target_clones("avx2", "default")))
void SplitRow(const TColor32* row, size_t w, double* b, double* g, double* rd) {
  size_t x = 0;
  for (; x + 4 <= w; x += 4) {
    const Words4 p = LoadWords4(row + x);
    StoreLanes(b + x, __builtin_convertvector(Ints4(p & 0xFF), Lanes4));
    StoreLanes(g + x, __builtin_convertvector(Ints4((p >> 8) & 0xFF), Lanes4));
    StoreLanes(rd + x, __builtin_convertvector(Ints4((p >> 16) & 0xFF), Lanes4));
  }
  for (; x < w; ++x) {
    b[x] = row[x] & 0xFF;
    g[x] = (row[x] >> 8) & 0xFF;
    rd[x] = (row[x] >> 16) & 0xFF;
  }
}

// Column strips of the column pass are as wide as lets the strip's ring of double rows stay
// within this many bytes (half the second-level cache of common processors).
constexpr size_t kStripRingBytes = size_t(256) << 10;

// Both passes. The row pass runs over every row first and leaves its byte values in the
// bitmap (they are whole numbers 0..255, so bytes hold them exactly). The column pass then
// runs over column strips: each strip streams its rows through a ring of 2S + 1 planar
// double rows small enough for the cache, and writes each output row once the rows it needs
// are in the ring. Rows and strips are independent, so both passes run on several threads.
// `w` points at the weight of offset 0 of taps -S..S.
void SeparableBlur(TBitmap32& bmp, const double* w, int S, bool round) {
  if (bmp.Empty()) return;
  const size_t wd = size_t(bmp.Width()), h = size_t(bmp.Height()), r = size_t(S);

  ParallelRows(int(h), int64_t(wd), [&](int first, int last) {
    std::vector<double> pad(3 * (wd + 2 * r));
    std::vector<double> out(3 * wd);
    for (int y = first; y < last; ++y) {
      TColor32* row = bmp.ScanLine(y);
      if (round) RowPassRound(row, wd, w, S, pad.data(), out.data());
      else RowPassTrunc(row, wd, w, S, pad.data(), out.data());
      PackRow(out.data(), wd, row);
    }
  });

  const size_t ringRows = h < 2 * r + 1 ? h : 2 * r + 1;
  size_t strip = kStripRingBytes / (ringRows * 3 * sizeof(double));
  strip = strip < size_t(kBlockPixels) ? size_t(kBlockPixels) : strip / kBlockPixels * kBlockPixels;
  if (strip > wd) strip = wd;
  const int strips = int((wd + strip - 1) / strip);
  ParallelRows(strips, int64_t(strip * h), [&](int first, int last) {
    std::vector<double> ring(ringRows * 3 * strip);
    const double* rows[2 * kGaussMaxSize + 1];
    for (int s = first; s < last; ++s) {
      const size_t x0 = size_t(s) * strip, sw = wd - x0 < strip ? wd - x0 : strip;
      auto slot = [&](size_t y) { return ring.data() + (y % ringRows) * 3 * sw; };
      size_t next = 0;  // next row to enter the ring
      for (size_t y = 0; y < h; ++y) {
        const size_t need = y + r < h ? y + r : h - 1;
        for (; next <= need; ++next) {
          double* p = slot(next);
          SplitRow(bmp.ScanLine(int(next)) + x0, sw, p, p + sw, p + 2 * sw);
        }
        for (size_t t = 0; t <= 2 * r; ++t) {
          const size_t src = t < r && y < r - t ? 0 : (y + t - r >= h ? h - 1 : y + t - r);
          rows[t] = slot(src);
        }
        if (round) ColumnPassRound(bmp.ScanLine(int(y)) + x0, sw, w, S, rows);
        else ColumnPassTrunc(bmp.ScanLine(int(y)) + x0, sw, w, S, rows);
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
