// blur32: an in-place separable Gaussian blur with a double-precision kernel.
//
// Each line's sums are formed from the centre outwards in fixed order:
//   s = k0 * p[i];  s = (k[j] * p[i - j] + s) + k[j] * p[i + j]  for j = 1 .. n-1,
// with edge pixels repeating, then truncated to a byte. The row pass runs over all rows and
// the column pass over its results, in column strips, sixteen pixels at a time. The bytes
// are those of two plain passes, on any number of threads.
#include "pixlode/pixlode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <omp.h>

#include "pixlode/blur_kernel.h"
#include "pixlode/lanes.h"


namespace {

using namespace pixlode_detail;

// Ring bytes of one column strip (half the second-level cache of common processors).
constexpr size_t kStripRingBytes = size_t(256) << 10;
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

// The same for a block of sixteen pixels: four chains of four lanes, chain c reading
// base[c] + offset; out[c] receives the byte values.
PIXLODE_INLINE void TapsBlock(const double* k, int n, const double* const* rows, size_t offset,
                              Lanes4 (&out)[kChains]) {
  Lanes4 acc[kChains];
  const Lanes4 k0 = Splat<Lanes4>(k[0]);
#pragma GCC unroll 4
  for (int c = 0; c < kChains; ++c) acc[c] = k0 * LoadLanes<Lanes4>(rows[0] + offset + 4 * c);
  for (int j = 1; j < n; ++j) {
    const Lanes4 kj = Splat<Lanes4>(k[j]);
    const double* left = rows[-j] + offset;
    const double* right = rows[j] + offset;
#pragma GCC unroll 4
    for (int c = 0; c < kChains; ++c)
      acc[c] = (kj * LoadLanes<Lanes4>(left + 4 * c) + acc[c]) + kj * LoadLanes<Lanes4>(right + 4 * c);
  }
#pragma GCC unroll 4
  for (int c = 0; c < kChains; ++c) out[c] = TruncLanes(ClampForTrunc(acc[c]));
}

// Row pass of one row, in place: `pad` receives the row as three planes of doubles with `r`
// repeated edge pixels on each side, the results go to `out` (planes B, G, R) and from
// there, as bytes, back into the row (alpha kept).
__attribute__((target_clones("avx2", "default")))
void RowPass(uint32_t* row, size_t w, const double* k, int n, double* pad, double* out) {
  const size_t r = size_t(n - 1), len = w + 2 * r;
  double* pB = pad;
  double* pG = pad + len;
  double* pR = pG + len;
  SplitChannels(row, w, r, pB, pG, pR);
  // Offsets along a padded row: "row" t of the block sampler is the plane shifted by t.
  const double* shifted[2 * (kBlurKernelTaps - 1) + 1];
  const double* planes[3] = {pB + r, pG + r, pR + r};
  double* outs[3] = {out, out + w, out + 2 * w};
  for (int ch = 0; ch < 3; ++ch) {
    const double* centre = planes[ch];
    for (int t = -(n - 1); t <= n - 1; ++t) shifted[t + n - 1] = centre + t;
    double* o = outs[ch];
    size_t x = 0;
    for (; x + kBlockPixels <= w; x += kBlockPixels) {
      Lanes4 v[kChains];
      TapsBlock(k, n, shifted + n - 1, x, v);
#pragma GCC unroll 4
      for (int c = 0; c < kChains; ++c) StoreLanes(o + x + 4 * c, v[c]);
    }
    for (; x < w; ++x) o[x] = Taps<double>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[x + t]; });
  }
  size_t x = 0;
  for (; x + 4 <= w; x += 4)
    StorePixels4(row + x, LoadLanes<Lanes4>(outs[0] + x), LoadLanes<Lanes4>(outs[1] + x),
                 LoadLanes<Lanes4>(outs[2] + x), LoadWords4(row + x) & 0xFF000000u);
  for (; x < w; ++x)
    row[x] = (row[x] & 0xFF000000u) | (uint32_t(outs[2][x]) << 16) | (uint32_t(outs[1][x]) << 8) |
             uint32_t(outs[0][x]);
}

// A strip of a row as three planes of doubles (blue, green, red), four pixels at a time.
__attribute__((target_clones("avx2", "default")))
void SplitRow(const uint32_t* row, size_t w, double* b, double* g, double* rd) {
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

// Column pass of one output row. rows[t + r] is the ring slot of the row at offset t
// (edge rows repeated); alpha stays that of `row`.
__attribute__((target_clones("avx2", "default")))
void ColumnPass(uint32_t* row, size_t w, const double* k, int n, const double* const* rows) {
  const int r = n - 1;
  const double* const* centre = rows + r;
  size_t x = 0;
  for (; x + kBlockPixels <= w; x += kBlockPixels) {
    Lanes4 b[kChains], g[kChains], rd[kChains];
    TapsBlock(k, n, centre, x, b);
    TapsBlock(k, n, centre, w + x, g);
    TapsBlock(k, n, centre, 2 * w + x, rd);
#pragma GCC unroll 4
    for (int c = 0; c < kChains; ++c) {
      uint32_t* p = row + x + 4 * c;
      StorePixels4(p, b[c], g[c], rd[c], LoadWords4(p) & 0xFF000000u);
    }
  }
  for (; x < w; ++x) {
    const double b = Taps<double>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][x]; });
    const double g = Taps<double>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][w + x]; });
    const double rd = Taps<double>(k, n, [&](int t) PIXLODE_LAMBDA_INLINE { return centre[t][2 * w + x]; });
    row[x] = (row[x] & 0xFF000000u) | (uint32_t(rd) << 16) | (uint32_t(g) << 8) | uint32_t(b);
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
  // The row pass runs over every row (each in place), then the column pass over column
  // strips whose ring of 2r + 1 planar double rows stays within the second-level cache;
  // rows and strips are independent, so both run on several threads when the picture is
  // big enough. Each thread has one block of working memory for both passes.
  const size_t slots = h < 2 * r + 1 ? h : 2 * r + 1;
  size_t strip = kStripRingBytes / (slots * 3 * sizeof(double));
  strip = strip < size_t(kBlockPixels) ? size_t(kBlockPixels) : strip / kBlockPixels * kBlockPixels;
  if (strip > w) strip = w;
  const size_t strips = (w + strip - 1) / strip;
  const bool spread = uint64_t(w) * uint64_t(h) >= kSpreadPixels;
  const int threads = spread ? omp_get_max_threads() : 1;
  // All working memory up front: when it cannot be had the picture is left as it was and
  // nothing is thrown across the library's boundary.
  const size_t padDoubles = 3 * (w + 2 * r);
  if (padDoubles / 3 < w) return;
  const size_t rowDoubles = padDoubles + 3 * w;
  const size_t ringDoubles = slots * 3 * strip;
  const size_t perThread = rowDoubles > ringDoubles ? rowDoubles : ringDoubles;
  if (rowDoubles < padDoubles || perThread > SIZE_MAX / sizeof(double) / size_t(threads)) return;
  FreeOnExit mem{std::malloc(perThread * size_t(threads) * sizeof(double))};
  if (mem.p == nullptr) return;
  double* work = static_cast<double*>(mem.p);

#pragma omp parallel for schedule(dynamic, 8) num_threads(threads) if (spread)
  for (size_t y = 0; y < h; ++y) {
    double* mine = work + size_t(omp_get_thread_num()) * perThread;
    RowPass(pixels + y * w, w, k, n, mine, mine + padDoubles);
  }

#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (spread)
  for (size_t s = 0; s < strips; ++s) {
    double* ring = work + size_t(omp_get_thread_num()) * perThread;
    const size_t x0 = s * strip, sw = w - x0 < strip ? w - x0 : strip;
    auto slot = [&](size_t y) { return ring + (y % slots) * 3 * sw; };
    const double* rows[2 * (kBlurKernelTaps - 1) + 1];
    size_t next = 0;  // next row to enter the ring
    for (size_t y = 0; y < h; ++y) {
      const size_t need = y + r < h ? y + r : h - 1;
      for (; next <= need; ++next) {
        double* p = slot(next);
        SplitRow(pixels + next * w + x0, sw, p, p + sw, p + 2 * sw);
      }
      for (size_t t = 0; t <= 2 * r; ++t) {
        // source row y + t - r, clamped to the picture
        const size_t src = t < r && y < r - t ? 0 : (y + t - r >= h ? h - 1 : y + t - r);
        rows[t] = slot(src);
      }
      ColumnPass(pixels + y * w + x0, sw, k, n, rows);
    }
  }
}
