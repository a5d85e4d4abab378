/*
 * Turns the mask into a grey plane, works out once per axis which mask pixels feed each photo
 * column and row, then blends the photo over its background. The vertical pass comes first: it
 * gathers the needed mask rows into one line, which the horizontal pass then reads for each photo
 * pixel. The row bands run in parallel and share the photo, the grey plane and the tap tables for
 * reading only, while each band writes its own output rows.
 */
#include "projects/photomask.h"

#include "platform/rtl/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kPaleAlpha = 50;
constexpr int kTintAlpha = 80;
// The weights of the two axes are multiplied together, so a full weight is 2^32 and the sums need
// 64 bits.
constexpr int kWeightBits = 16;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// The source pixels and weights (adding up to kWeightOne) of one destination pixel along an
// axis, as the draft resampler takes them: a box over the covered pixels when reducing, two
// neighbours by pixel centres when enlarging (edge pixels repeat).
struct Taps {
  // Destination pixel d owns the entries first[d] to first[d] + count[d] - 1 of index and weight.
  std::vector<int> first, count, index;
  std::vector<int32_t> weight;
};

Taps AxisTaps(int srcLen, int dstLen) {
  Taps t;
  t.first.reserve(size_t(dstLen));
  t.count.reserve(size_t(dstLen));
  auto clampIndex = [srcLen](int i) { return std::clamp(i, 0, srcLen - 1); };
  for (int d = 0; d < dstLen; ++d) {
    t.first.push_back(int(t.index.size()));
    if (dstLen < srcLen) {
      // The boxes meet without gap or overlap: 10 pixels reduced to 4 give 0-1, 2-4, 5-6 and 7-9.
      const int a = int(int64_t(d) * srcLen / dstLen);
      const int b = std::max(a + 1, int(int64_t(d + 1) * srcLen / dstLen));
      const int n = b - a;
      // The remainder of the division goes to the first pixels, so the sum stays exact: n = 3
      // gives 21846, 21845 and 21845.
      const int32_t base = kWeightOne / n, extra = kWeightOne - base * n;
      for (int i = 0; i < n; ++i) {
        t.index.push_back(clampIndex(a + i));
        t.weight.push_back(base + (i < extra ? 1 : 0));
      }
      t.count.push_back(n);
    } else {
      // From 2 pixels to 4, d = 1 gives u = 0.25: pixel 0 weighs 192/256 and pixel 1 weighs
      // 64/256.
      const double u = (d + 0.5) * double(srcLen) / double(dstLen) - 0.5;
      const double fu = std::floor(u);
      int i0 = int(fu);
      int f = int(std::nearbyint((u - fu) * 256.0));
      // A fraction that rounds up to a whole pixel becomes the next pixel with no remainder.
      if (f >= 256) {
        ++i0;
        f = 0;
      }
      t.index.push_back(clampIndex(i0));
      t.weight.push_back((256 - f) << (kWeightBits - 8));
      t.index.push_back(clampIndex(i0 + 1));
      t.weight.push_back(f << (kWeightBits - 8));
      t.count.push_back(2);
    }
  }
  return t;
}

}  // namespace

TBitmap32 ComposePhotoMask(const TBitmap32& photo, const TBitmap32& mask, TMaskBackground background,
                           TColor32 colour) {
  TBitmap32 out;
  if (photo.Empty() || mask.Empty()) {
    out.Assign(photo);
    return out;
  }
  const int W = photo.Width(), H = photo.Height();

  // The mask's intensities (its own alpha does not count), stretched over the photo with
  // the draft resampler's filter, row by row.
  const int mw = mask.Width(), mh = mask.Height();
  std::vector<int32_t> grey(size_t(mw) * size_t(mh));
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x) grey[size_t(y) * size_t(mw) + size_t(x)] = Intensity(mask.Pixel(x, y));
  const Taps across = AxisTaps(mw, W), down = AxisTaps(mh, H);

  out.SetSize(W, H);
  const TColor32 solid = colour | 0xFF000000u;
  ParallelRows(H, W, [&](int first, int last) {
    std::vector<int64_t> column(static_cast<size_t>(mw));
    for (int y = first; y < last; ++y) {
      // The mask row for this photo row (weights of kWeightOne).
      std::fill(column.begin(), column.end(), 0);
      for (int k = down.first[size_t(y)], e = k + down.count[size_t(y)]; k < e; ++k) {
        const int32_t* row = grey.data() + size_t(down.index[size_t(k)]) * size_t(mw);
        const int64_t w = down.weight[size_t(k)];
        for (int x = 0; x < mw; ++x) column[size_t(x)] += row[x] * w;
      }
      const TColor32* p = photo.ScanLine(y);
      TColor32* o = out.ScanLine(y);
      for (int x = 0; x < W; ++x) {
        int64_t sum = 0;
        for (int k = across.first[size_t(x)], e = k + across.count[size_t(x)]; k < e; ++k)
          sum += column[size_t(across.index[size_t(k)])] * across.weight[size_t(k)];
        // Half of the full weight, added so that the shift rounds to nearest.
        const int64_t half = int64_t(1) << (2 * kWeightBits - 1);
        const int alpha = int(std::clamp<int64_t>((sum + half) >> (2 * kWeightBits), 0, 255));
        // The photo's own alpha is dropped here and replaced by the mask's value below, so its
        // transparent pixels show their stored colour.
        const TColor32 opaque = p[x] | 0xFF000000u;
        TColor32 under = solid;
        if (background == TMaskBackground::Pale) under = BlendRegEx(opaque, 0xFFFFFFFFu, kPaleAlpha);
        else if (background == TMaskBackground::Tinted) under = BlendRegEx(opaque, solid, kTintAlpha);
        o[x] = BlendReg(SetAlpha(p[x], uint8_t(alpha)), under) | 0xFF000000u;
      }
    }
  });
  return out;
}
