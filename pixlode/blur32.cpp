// blur32: an in-place separable Gaussian blur with a double-precision kernel.
//
// Each line's sums are formed from the centre outwards in fixed order:
//   s = k0 * p[i];  s = (k[j] * p[i - j] + s) + k[j] * p[i + j]  for j = 1 .. n-1,
// with edge pixels repeating, then truncated to a byte. The row pass runs over bands of
// rows, one row per lane, and the column pass over its results, in column strips, sixteen
// pixels at a time (32 with AVX-512). The bytes are those of two plain passes, on any number
// of threads and at every instruction-set level.
#include "pixlode/pixlode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pixlode/band_pool.h"
#include "pixlode/blur_kernel.h"
#include "pixlode/lanes.h"
#include "pixlode/row_bands.h"


namespace {

using namespace pixlode_detail;

// Ring bytes of one column strip: well inside the first-level cache of common processors,
// since the taps read every ring row many times. A strip is a whole number of the widest
// blocks of pixels.
constexpr size_t kStripRingBytes = size_t(24) << 10;
constexpr size_t kWideBlock = size_t(kBlockOf<Lanes8>);
// Source rows are fetched this many rows ahead of the ring: a strip's rows lie a whole
// picture row apart, too far for the processor to see them coming.
constexpr size_t kPrefetchRows = 2;

// The first 64-byte boundary at or after p.
double* Aligned64(double* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return p + ((64 - a % 64) % 64) / sizeof(double);
}
// Pictures of fewer pixels stay on the calling thread.
constexpr uint64_t kSpreadPixels = 256 * 1024;

// The kernel sum for one output position; sample(t) gives the lanes at offset t.
template <class T, class Sample>
PIXLODE_INLINE T Taps(const double* k, int n, Sample sample) {
  T acc = Splat<T>(k[0]) * sample(0);
  for (int j = 1; j < n; ++j) {
    const T kj = Splat<T>(k[j]);
    acc = (kj * sample(-j) + acc) + kj * sample(j);
  }
  return TruncLanes(ClampForTrunc(acc));
}

// The same for a block of pixels: four chains of lanes T, chain c reading rows[t] + offset +
// c * lanes for offset t; out[c] receives the byte values.
template <class T>
PIXLODE_INLINE void TapsBlock(const double* k, int n, const double* const* rows, size_t offset, T (&out)[kChainsOf<T>]) {
  constexpr int L = kLaneCount<T>;
  T acc[kChainsOf<T>];
  const T k0 = Splat<T>(k[0]);
#pragma GCC unroll 8
  for (int c = 0; c < kChainsOf<T>; ++c) acc[c] = k0 * LoadLanes<T>(rows[0] + offset + L * c);
  for (int j = 1; j < n; ++j) {
    const T kj = Splat<T>(k[j]);
    const double* left = rows[-j] + offset;
    const double* right = rows[j] + offset;
#pragma GCC unroll 8
    for (int c = 0; c < kChainsOf<T>; ++c)
      acc[c] = (kj * LoadLanes<T>(left + L * c) + acc[c]) + kj * LoadLanes<T>(right + L * c);
  }
#pragma GCC unroll 8
  for (int c = 0; c < kChainsOf<T>; ++c) out[c] = TruncLanes(ClampForTrunc(acc[c]));
}

// Column pass blocks of lanes T from x on while whole blocks fit; returns where they stopped.
template <class T>
PIXLODE_INLINE size_t ColumnBlocks(uint32_t* row, size_t w, const double* k, int n, const double* const* centre,
                                   size_t x) {
  typedef typename LaneInts<T>::Words W;
  for (; x + kBlockOf<T> <= w; x += kBlockOf<T>) {
    T b[kChainsOf<T>], g[kChainsOf<T>], rd[kChainsOf<T>];
    TapsBlock<T>(k, n, centre, x, b);
    TapsBlock<T>(k, n, centre, w + x, g);
    TapsBlock<T>(k, n, centre, 2 * w + x, rd);
#pragma GCC unroll 8
    for (int c = 0; c < kChainsOf<T>; ++c) {
      uint32_t* p = row + x + kLaneCount<T> * c;
      StorePixels<T>(p, b[c], g[c], rd[c], LoadWords<W>(p) & 0xFF000000u);
    }
  }
  return x;
}

// Column pass of one output row. rows[t + r] is the ring slot of the row at offset t
// (edge rows repeated); alpha stays that of `row`.
template <class Wide>
PIXLODE_INLINE void ColumnPassBody(uint32_t* row, size_t w, const double* k, int n, const double* const* rows) {
  const int r = n - 1;
  const double* const* centre = rows + r;
  size_t x = ColumnBlocks<Wide>(row, w, k, n, centre, 0);
  if constexpr (kLaneCount<Wide> > 4) x = ColumnBlocks<Lanes4>(row, w, k, n, centre, x);
  for (; x < w; ++x) {
    const double b = Taps<double>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][x]; });
    const double g = Taps<double>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][w + x]; });
    const double rd = Taps<double>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][2 * w + x]; });
    row[x] = (row[x] & 0xFF000000u) | (uint32_t(rd) << 16) | (uint32_t(g) << 8) | uint32_t(b);
  }
}

// The row pass of a band of rows (one per lane, alpha kept) from the centre outwards.
template <class T>
PIXLODE_INLINE void RowBand(uint32_t* const* rows, int count, size_t w, const double* k, int n, uint32_t* copies,
                            double* planes, double* results) {
  RowBandPass<T>(
      rows, count, w, n - 1, copies, planes, results, true,
      [&](const double* const* centre, size_t offset, T (&out)[kChainsOf<T>]) PIXLODE_LAMBDA_INLINE {
        TapsBlock<T>(k, n, centre, offset, out);
      },
      [&](const double* const* centre, size_t offset) PIXLODE_LAMBDA_INLINE {
        return Taps<T>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return LoadLanes<T>(centre[t] + offset); });
      });
}

// The passes at each instruction-set level: the same bodies, two lanes for the baseline
// (one SSE2 register), four for AVX2, eight for AVX-512.
typedef void RowBandFn(uint32_t* const*, int, size_t, const double*, int, uint32_t*, double*, double*);
typedef void ColumnPassFn(uint32_t*, size_t, const double*, int, const double* const*);

void RowBandBaseline(uint32_t* const* rows, int count, size_t w, const double* k, int n, uint32_t* copies,
                     double* planes, double* results) {
  RowBand<Lanes2>(rows, count, w, k, n, copies, planes, results);
}
PIXLODE_TARGET_AVX2 void RowBandAvx2(uint32_t* const* rows, int count, size_t w, const double* k, int n,
                                     uint32_t* copies, double* planes, double* results) {
  RowBand<Lanes4>(rows, count, w, k, n, copies, planes, results);
}
PIXLODE_TARGET_AVX512 void RowBandAvx512(uint32_t* const* rows, int count, size_t w, const double* k, int n,
                                         uint32_t* copies, double* planes, double* results) {
  RowBand<Lanes8>(rows, count, w, k, n, copies, planes, results);
}

void ColumnPassBaseline(uint32_t* row, size_t w, const double* k, int n, const double* const* rows) {
  ColumnPassBody<Lanes2>(row, w, k, n, rows);
}
PIXLODE_TARGET_AVX2 void ColumnPassAvx2(uint32_t* row, size_t w, const double* k, int n, const double* const* rows) {
  ColumnPassBody<Lanes4>(row, w, k, n, rows);
}
PIXLODE_TARGET_AVX512 void ColumnPassAvx512(uint32_t* row, size_t w, const double* k, int n,
                                            const double* const* rows) {
  ColumnPassBody<Lanes8>(row, w, k, n, rows);
}

struct Passes {
  int bandRows;
  RowBandFn* row;
  SplitRowFn* split;
  ColumnPassFn* column;
};

Passes PassesFor(Level level) {
  switch (level) {
    case Level::Avx512: return {8, RowBandAvx512, SplitRowAvx512, ColumnPassAvx512};
    case Level::Avx2: return {4, RowBandAvx2, SplitRowAvx2, ColumnPassAvx2};
    default: return {2, RowBandBaseline, SplitRowBaseline, ColumnPassBaseline};
  }
}

// Memory freed on every way out.
struct FreeOnExit {
  void* p;
  ~FreeOnExit() { std::free(p); }
};

}  // namespace

extern "C" PIXLODE_API void PIXLODE_CALL blur32(uint32_t* pixels, uint32_t width, uint32_t height,
                                                double sigma) {
  if (pixels == nullptr || width == 0 || height == 0) return;
  // The kernel needs a positive, finite-or-infinite number; anything else would give
  // weights that are not numbers.
  if (!(sigma > 0)) return;

  double k[kBlurKernelTaps];
  const int n = BuildBlurKernel(sigma, k);
  const size_t r = size_t(n - 1);
  const size_t w = width, h = height;
  // The row pass runs over bands of rows (each in place, one row per lane), then the column
  // pass over column strips whose ring of 2r + 1 planar double rows stays within the
  // first-level cache; bands and strips are independent, so both run on several threads
  // when the picture is big enough. Each thread has one block of working memory for both
  // passes.
  const Passes passes = PassesFor(CallLevel());
  const size_t L = size_t(passes.bandRows);
  const size_t slots = h < 2 * r + 1 ? h : 2 * r + 1;
  size_t strip = kStripRingBytes / (slots * 3 * sizeof(double));
  strip = strip < kWideBlock ? kWideBlock : strip / kWideBlock * kWideBlock;
  if (strip > w) strip = w;
  const size_t strips = (w + strip - 1) / strip;
  const bool spread = uint64_t(w) * uint64_t(h) >= kSpreadPixels;
  const int threads = spread ? LoopThreads() : 1;
  // All working memory up front: when it cannot be had the picture is left as it was and
  // nothing is thrown across the library's boundary. A band's row copies (L rows of 32-bit
  // words) are counted in doubles; every block starts on a 64-byte boundary.
  const size_t copyDoubles = (w * L + 1) / 2;
  if (copyDoubles / L < w / 2) return;
  const size_t planeDoubles = 3 * (kBandChunk + 2 * r) * L, resultDoubles = 3 * kBandChunk * L;
  const size_t bandDoubles = copyDoubles + planeDoubles + resultDoubles + 16;
  if (bandDoubles < copyDoubles) return;
  const size_t ringDoubles = slots * 3 * strip;
  size_t perThread = bandDoubles > ringDoubles ? bandDoubles : ringDoubles;
  perThread = (perThread + 7) / 8 * 8;
  if (perThread > SIZE_MAX / sizeof(double) / size_t(threads) - 8) return;
  FreeOnExit mem{std::malloc((perThread * size_t(threads) + 8) * sizeof(double))};
  if (mem.p == nullptr) return;
  double* work = Aligned64(static_cast<double*>(mem.p));

  const size_t bands = (h + L - 1) / L;
  auto rowBand = [&](size_t band, int slot) {
    double* mine = work + size_t(slot) * perThread;
    double* planes = mine;
    double* results = Aligned64(planes + planeDoubles);
    uint32_t* copies = reinterpret_cast<uint32_t*>(Aligned64(results + resultDoubles));
    const size_t y0 = band * L;
    const int count = int(h - y0 < L ? h - y0 : L);
    uint32_t* rows[8];
    for (size_t j = 0; j < L; ++j) rows[j] = pixels + (y0 + (j < size_t(count) ? j : size_t(count - 1))) * w;
    passes.row(rows, count, w, k, n, copies, planes, results);
  };
  ParallelItems(bands, 2, threads, rowBand);

  auto columnStrip = [&](size_t s, int thread) {
    double* ring = work + size_t(thread) * perThread;
    const size_t x0 = s * strip, sw = w - x0 < strip ? w - x0 : strip;
    auto slot = [&](size_t y) { return ring + (y % slots) * 3 * sw; };
    const double* rows[2 * (kBlurKernelTaps - 1) + 1];
    size_t next = 0;  // next row to enter the ring
    for (size_t y = 0; y < h; ++y) {
      const size_t need = y + r < h ? y + r : h - 1;
      for (; next <= need; ++next) {
        if (next + kPrefetchRows < h) {
          const char* ahead = reinterpret_cast<const char*>(pixels + (next + kPrefetchRows) * w + x0);
          for (size_t b = 0; b < sw * sizeof(uint32_t); b += 64) __builtin_prefetch(ahead + b);
        }
        double* p = slot(next);
        passes.split(pixels + next * w + x0, sw, p, p + sw, p + 2 * sw);
      }
      RingRows(rows, ring, 3 * sw, slots, y, r, h);
      passes.column(pixels + y * w + x0, sw, k, n, rows);
    }
  };
  ParallelItems(strips, 1, threads, columnStrip);
}
