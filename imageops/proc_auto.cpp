// Automatic corrections: histogram equalisation and automatic white balance, the pixel
// kernels and the TImageEnProc methods that run them inside the operation frame.
#include "imageops/proc_pixels.h"

#include "imageops/imageenproc.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/rtl/parallel.h"

THsl RgbToHsl(int R, int G, int B) {
  THsl o;
  const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  o.L = (mx + mn) / 2.0;
  if (mx == mn) return o;
  o.S = o.L >= 0.5 ? (mx - mn) / (2.0 - mx - mn) : (mx - mn) / (mx + mn);
  const double d = mx - mn;
  double h;
  if (mx == r)
    h = (g - b) / d;
  else if (mx == g)
    h = 2.0 + (b - r) / d;
  else
    h = 4.0 + (r - g) / d;
  h = h / 6.0;
  if (h < 0) h += 1.0;
  o.H = h;
  return o;
}

TEqualizeBounds EqualizeBounds(const std::array<uint32_t, 256>& hist, double pixels) {
  TEqualizeBounds b;
  const double s = pixels / 256.0;
  int i = 0;
  double acc = 0;
  for (int k = 0; k < 256; ++k) {
    b.Low[size_t(k)] = uint8_t(std::min(i, 255));
    acc += double(hist[size_t(k)]);
    if (s > 0) {
      while (acc > s) {
        acc -= s;
        ++i;
      }
    }
    b.High[size_t(k)] = uint8_t(std::min(i, 255));
  }
  return b;
}

void HistEqualizeRows(const TRgbRows& img, const TProgressFn& progress) {
  const int w = img.Width, h = img.Height;
  if (w <= 0 || h <= 0) return;
  std::array<uint32_t, 256> hist{};
  std::mutex histLock;
  ParallelRows(h, w, [&](int first, int last) {
    std::array<uint32_t, 256> part{};
    for (int y = first; y < last; ++y) {
      const uint8_t* p = img.Row(y);
      for (int x = 0; x < w; ++x, p += 3) ++part[(21u * p[2] + 71u * p[1] + 8u * p[0]) / 100u];  // GreyLevel
    }
    std::lock_guard<std::mutex> lock(histLock);
    for (size_t i = 0; i < hist.size(); ++i) hist[i] += part[i];
  });
  const TEqualizeBounds bounds = EqualizeBounds(hist, double(w) * double(h));
  const auto& low = bounds.Low;
  const auto& high = bounds.High;

  // Rows are read through a window of the unchanged rows above, at and below the current
  // one, and the result is written into a separate buffer, so neighbourhood means always
  // see unchanged pixels. Column sums of the three rows (per channel) feed the 3x3 means.
  // The rows go in a fixed number of chunks, independent of the threads: the unchanged row
  // just above and just below each chunk is kept aside before any chunk writes.
  const size_t rowBytes = size_t(w) * 3;
  const int chunks = std::min(h, 64);
  auto chunkFirst = [&](int c) { return int(int64_t(h) * c / chunks); };
  std::vector<uint8_t> above(size_t(chunks) * rowBytes), below(size_t(chunks) * rowBytes);
  for (int c = 0; c < chunks; ++c) {
    const int f = chunkFirst(c), l = chunkFirst(c + 1);
    // at the top, the edge row stands in for the one above
    std::copy_n(img.Row(f > 0 ? f - 1 : 0), rowBytes, above.data() + size_t(c) * rowBytes);
    std::copy_n(img.Row(l < h ? l : h - 1), rowBytes, below.data() + size_t(c) * rowBytes);
  }
  std::function<void(int)> report;
  if (progress)
    report = [&](int c) {
      for (int y = chunkFirst(c); y < chunkFirst(c + 1); ++y) progress(ProgressRegionRow(y, 0, h));
    };
  // low and high side by side: a pixel's colour is looked up at its level, plus 256 when the
  // high table applies.
  std::array<uint8_t, 512> lowHigh{};
  std::copy(low.begin(), low.end(), lowHigh.begin());
  std::copy(high.begin(), high.end(), lowHigh.begin() + 256);
  ParallelRows(chunks, int64_t(w) * (h / chunks + 1), [&](int firstChunk, int lastChunk) {
    std::vector<uint8_t> prev(rowBytes), cur(rowBytes), out(rowBytes);
    std::vector<unsigned> colSum(size_t(w + 2) * 3);
    for (int chunk = firstChunk; chunk < lastChunk; ++chunk) {
      const int first = chunkFirst(chunk), last = chunkFirst(chunk + 1);
      const uint8_t* rowBelow = below.data() + size_t(chunk) * rowBytes;
      std::copy_n(img.Row(first), rowBytes, cur.data());
      std::copy_n(above.data() + size_t(chunk) * rowBytes, rowBytes, prev.data());
      for (int y = first; y < last; ++y) {
        const uint8_t* up = prev.data();
        const uint8_t* mid = cur.data();
        const uint8_t* next = y + 1 < h ? (y + 1 < last ? img.Row(y + 1) : rowBelow) : nullptr;
        const uint8_t* down = next ? next : cur.data();
        // Column sums with the edge columns repeated: colSum[(x + 1) * 3 + c] for x = -1 .. w.
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c)
            colSum[size_t(x + 1) * 3 + size_t(c)] =
                unsigned(up[size_t(x) * 3 + size_t(c)] + mid[size_t(x) * 3 + size_t(c)] + down[size_t(x) * 3 + size_t(c)]);
        for (int c = 0; c < 3; ++c) {
          colSum[size_t(c)] = colSum[3 + size_t(c)];
          colSum[size_t(w + 1) * 3 + size_t(c)] = colSum[size_t(w) * 3 + size_t(c)];
        }
        // Branch-free per pixel: the mean is always formed, then one of three colours chosen
        // (when low[g] = high[g], m can never be above high and below low at once, and the low
        // table is the answer whichever way m lies, so that case needs no test of its own).
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = mid + size_t(x) * 3;
          uint8_t* o = out.data() + size_t(x) * 3;
          const unsigned* cs = colSum.data() + size_t(x) * 3;
          // GreyLevel of the pixel and of the mean, in unsigned arithmetic (cheaper division)
          const unsigned g = (21u * p[2] + 71u * p[1] + 8u * p[0]) / 100u;
          const unsigned lo = low[g], hi = high[g];
          const unsigned m0 = (cs[0] + cs[3] + cs[6]) / 9u;
          const unsigned m1 = (cs[1] + cs[4] + cs[7]) / 9u;
          const unsigned m2 = (cs[2] + cs[5] + cs[8]) / 9u;
          const unsigned m = (21u * m2 + 71u * m1 + 8u * m0) / 100u;
          const bool useLow = lo == hi || m < lo;
          const bool useTable = useLow || m > hi;
          const uint8_t* table = lowHigh.data() + (useLow ? 0 : 256);
          o[0] = uint8_t(useTable ? table[p[0]] : m0);
          o[1] = uint8_t(useTable ? table[p[1]] : m1);
          o[2] = uint8_t(useTable ? table[p[2]] : m2);
        }
        // Slide the window before the current row is overwritten.
        std::swap(prev, cur);
        if (next) std::copy_n(next, rowBytes, cur.data());
        std::copy_n(out.data(), rowBytes, img.Row(y));
      }
    }
  }, report);
}

TWhiteCoefs AutoWhiteCoefficients(const TRgbRows& img) {
  uint64_t sum[3] = {0, 0, 0};
  uint64_t count = 0;
  std::mutex sumLock;
  // Whole-number sums: bands add theirs in any order with the same result.
  ParallelRows(img.Height, img.Width, [&](int first, int last) {
    uint64_t bandSum[3] = {0, 0, 0};
    uint64_t bandCount = 0;
    for (int y = first; y < last; ++y) {
      const uint8_t* p = img.Row(y);
      for (int x = 0; x < img.Width; ++x, p += 3) {
        const int B = p[0], G = p[1], R = p[2];
        // Lightness above 0.7 needs max + min above 357; skip darker pixels cheaply.
        if (std::max({R, G, B}) + std::min({R, G, B}) < 350) continue;
        const THsl c = RgbToHsl(R, G, B);
        if (!(c.S < 0.3 && c.L > 0.7)) continue;
        const double H = c.H;
        if ((H >= 0.01 && H <= 0.04) || (H >= 0.35 && H <= 0.5) || (H >= 0.57 && H <= 0.59)) continue;
        bandSum[0] += uint64_t(R);
        bandSum[1] += uint64_t(G);
        bandSum[2] += uint64_t(B);
        ++bandCount;
      }
    }
    std::lock_guard<std::mutex> lock(sumLock);
    for (int c = 0; c < 3; ++c) sum[c] += bandSum[c];
    count += bandCount;
  });
  TWhiteCoefs k;
  if (count == 0) return k;  // every average is 255: coefficients 1
  k.R = 255.0 / (double(sum[0]) / double(count));
  k.G = 255.0 / (double(sum[1]) / double(count));
  k.B = 255.0 / (double(sum[2]) / double(count));
  return k;
}

// ---------------------------------------------------------------------------------------
// TImageEnProc: automatic corrections

void TImageEnProc::HistAutoEqualize() {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "HistAutoEqualize", w)) return;
  // The region is always the whole work bitmap (the picture, or the copy of the selection's
  // box), so the kernel equalises all of it.
  HistEqualizeRows(RgbRowsOf(*w.Bitmap), ProgressFn());
  EndOperation(w);
  FinishWork();
}

void TImageEnProc::WhiteBalance_AutoWhite() {
  TProcWork w;
  if (!BeginOperation({ie24RGB}, "WhiteBalance_AutoWhite", w)) return;
  const TRgbRows rows = RgbRowsOf(*w.Bitmap);
  const TWhiteCoefs k = AutoWhiteCoefficients(rows);
  WhiteBalanceCoefRows(rows, TRegion{w.X1, w.Y1, w.X2, w.Y2}, k.R, k.G, k.B, ProgressFn());
  EndOperation(w);
  FinishWork();
}
