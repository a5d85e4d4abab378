/*
 * Stretches tones by histogram. Parallel row bands count pixels into private counters and add them
 * to a shared histogram under a mutex; the clip limit then picks the low and high ends, which
 * become a 256-entry table that a second parallel pass applies. AutoLevels does this with a
 * histogram and a table per colour channel, AutoContrast with one intensity histogram whose table
 * serves all three channels. Pixels are written only after every end is known, so an early return
 * leaves the bitmap untouched.
 */
#include "imageops/auto_levels.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "platform/rtl/parallel.h"

namespace autolevels {

uint64_t ClipLimit(uint64_t pixelCount) {
  // Share of 1 percent divided between the two ends.
  constexpr int kClipShare = 1;
  // Halves go to even under the default rounding mode: 200 pixels give 1.5 and so 2, 300 give
  // exactly 2, and no pixels give 0.5 and so 0.
  return uint64_t(std::nearbyint(double(pixelCount) * kClipShare / 200.0 + 0.5));
}

// The counter stops one step past the value that took the sum over limit, hence the final minus
// one. With limit 5, h[0] = 3 and h[1] = 4 the sums are 3 and 7, low ends at 2 and the result is
// 1.
int LowEnd(const THistogram& h, uint64_t limit) {
  uint64_t s = 0;
  int low = 0;
  for (int v = 0; v <= 255; ++v) {
    if (s <= limit) {
      s += h[v];
      ++low;
    }
  }
  return low - 1;
}

// Mirror of LowEnd. With nothing counted this gives 0 and LowEnd 255, so the callers' high <= low
// test also stops an empty histogram before StretchTable could divide by zero.
int HighEnd(const THistogram& h, uint64_t limit) {
  uint64_t s = 0;
  int high = 255;
  for (int v = 255; v >= 0; --v) {
    if (s <= limit) {
      s += h[v];
      --high;
    }
  }
  return high + 1;
}

TStretchTable StretchTable(int low, int high) {
  TStretchTable out{};
  const double range = double(high - low);
  for (int v = 0; v <= 255; ++v) {
    // Values under low come out negative and those over high exceed 255, so the clamp has to
    // precede the byte cast. With low 50 and high 200, v = 125 gives 127.5, rounded to 128.
    const double x = std::nearbyint(double(v - low) * 255.0 / range);
    out[v] = uint8_t(x < 0.0 ? 0.0 : (x > 255.0 ? 255.0 : x));
  }
  return out;
}

}  // namespace autolevels

namespace {

using autolevels::THistogram;
using autolevels::TStretchTable;

// Four interleaved partial histograms per channel keep neighbouring equal values from
// waiting on each other's increments; they are summed at the end.
struct TChannelCounts {
  uint32_t part[4][256] = {};
  void AddTo(THistogram& h) const {
    for (int v = 0; v < 256; ++v)
      h[v] += uint64_t(part[0][v]) + part[1][v] + part[2][v] + part[3][v];
  }
};

void ApplyTables(TBitmap32& bitmap, const TStretchTable& r, const TStretchTable& g,
                 const TStretchTable& b) {
  // Lookups keyed by the pixel's byte, pre-shifted to their place in the word.
  uint32_t tr[256], tg[256];
  for (int v = 0; v < 256; ++v) {
    tr[v] = uint32_t(r[v]) << 16;
    tg[v] = uint32_t(g[v]) << 8;
  }
  const int W = bitmap.Width();
  ParallelRows(bitmap.Height(), W, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      TColor32* p = bitmap.ScanLine(y);
      for (int x = 0; x < W; ++x) {
        const TColor32 c = p[x];
        p[x] = (c & 0xFF000000u) | tr[(c >> 16) & 0xFF] | tg[(c >> 8) & 0xFF] | b[c & 0xFF];
      }
    }
  });
}

}  // namespace

void TImaBest::AutoLevels(TBitmap32& bitmap) const {
  const size_t n = size_t(bitmap.Width()) * size_t(bitmap.Height());
  const uint64_t limit = autolevels::ClipLimit(n);

  THistogram hr{}, hg{}, hb{};
  std::mutex lock;
  // Counts are whole numbers: bands add theirs in any order with the same result.
  ParallelRows(bitmap.Height(), bitmap.Width(), [&](int first, int last) {
    // make_unique zeroes the counters; being private to the band, they need no lock until they are
    // summed.
    auto counts = std::make_unique<TChannelCounts[]>(3);  // red, green, blue
    // One pointer runs through the whole band, so the rows must follow each other in memory
    // without gaps.
    const TColor32* p = bitmap.ScanLine(first);
    const size_t n = size_t(last - first) * size_t(bitmap.Width());
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
      for (int k = 0; k < 4; ++k) {
        const TColor32 c = p[i + k];
        ++counts[0].part[k][(c >> 16) & 0xFF];
        ++counts[1].part[k][(c >> 8) & 0xFF];
        ++counts[2].part[k][c & 0xFF];
      }
    }
    for (; i < n; ++i) {
      const TColor32 c = p[i];
      ++counts[0].part[0][(c >> 16) & 0xFF];
      ++counts[1].part[0][(c >> 8) & 0xFF];
      ++counts[2].part[0][c & 0xFF];
    }
    std::lock_guard<std::mutex> guard(lock);
    counts[0].AddTo(hr);
    counts[1].AddTo(hg);
    counts[2].AddTo(hb);
  });

  const int lowR = autolevels::LowEnd(hr, limit), highR = autolevels::HighEnd(hr, limit);
  const int lowG = autolevels::LowEnd(hg, limit), highG = autolevels::HighEnd(hg, limit);
  const int lowB = autolevels::LowEnd(hb, limit), highB = autolevels::HighEnd(hb, limit);
  if (highR <= lowR || highG <= lowG || highB <= lowB) return;

  ApplyTables(bitmap, autolevels::StretchTable(lowR, highR), autolevels::StretchTable(lowG, highG),
              autolevels::StretchTable(lowB, highB));
}

void TImaBest::AutoContrast(TBitmap32& bitmap) const {
  const size_t n = size_t(bitmap.Width()) * size_t(bitmap.Height());
  const uint64_t limit = autolevels::ClipLimit(n);

  THistogram hi{};
  std::mutex lock;
  ParallelRows(bitmap.Height(), bitmap.Width(), [&](int first, int last) {
    auto counts = std::make_unique<TChannelCounts>();
    const TColor32* p = bitmap.ScanLine(first);
    const size_t n = size_t(last - first) * size_t(bitmap.Width());
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
      for (int k = 0; k < 4; ++k) ++counts->part[k][autolevels::Intensity(p[i + k])];
    for (; i < n; ++i) ++counts->part[0][autolevels::Intensity(p[i])];
    std::lock_guard<std::mutex> guard(lock);
    counts->AddTo(hi);
  });

  const int low = autolevels::LowEnd(hi, limit), high = autolevels::HighEnd(hi, limit);
  if (high <= low) return;
  const TStretchTable t = autolevels::StretchTable(low, high);
  ApplyTables(bitmap, t, t, t);
}
