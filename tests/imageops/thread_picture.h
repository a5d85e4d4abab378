// The picture the thread-count tests split: just big enough for the work to be shared among
// threads, with sides that are multiples of no block, band or strip height. Smooth gradients
// with noise and a few hard edges, so blurs, medians, histograms and effects all have
// something to do.
#pragma once

#include <cstdint>
#include <random>

#include "platform/gr32/bitmap32.h"
#include "platform/rtl/parallel.h"

inline constexpr int kThreadPictureW = 643, kThreadPictureH = 421;
static_assert(int64_t(kThreadPictureW) * kThreadPictureH > kParallelMinWork);

// The picture drawn from the noise of `seed`; its alpha is noise too unless `opaque`.
inline TBitmap32 ThreadTestPicture(uint32_t seed, bool opaque) {
  const int w = kThreadPictureW, h = kThreadPictureH;
  TBitmap32 b;
  b.SetSize(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t noise = rng();
      const int edge = (x / 37 + y / 29) % 3 == 0 ? 90 : 0;
      const uint32_t blue = uint32_t((x * 255 / w + edge + int(noise & 31)) & 0xFF);
      const uint32_t green = uint32_t((y * 255 / h + int((noise >> 8) & 15)) & 0xFF);
      const uint32_t red = uint32_t(((x + y) * 3 / 5 + edge / 2 + int((noise >> 16) & 63)) & 0xFF);
      const uint32_t alpha = opaque ? 0xFFu : ((noise >> 24) | 0x0F);
      b.ScanLine(y)[x] = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
  return b;
}
