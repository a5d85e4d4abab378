// The deterministic photo-like test picture of the benchmarks and bench/peers.sh: smooth
// colour gradients, a dark disc, a light band, fine texture and noise from a fixed linear
// congruential generator.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/gr32/bitmap32.h"

namespace bench_picture {

// Calls row(y, rgb) for y = 0 .. h-1 with 3 * w bytes R, G, B.
template <class RowSink> void MakeTestPicture(int w, int h, RowSink row) {
  uint32_t seed = 20261217;
  std::string rgb(size_t(w) * 3, '\0');
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 134775813u + 1;
      const int noise = int(seed >> 27) - 16;  // -16..15
      const double fx = double(x) / w, fy = double(y) / h;
      double r = 40 + 170 * fx + 30 * std::sin(fy * 9.0);
      double g = 60 + 120 * fy + 40 * std::cos(fx * 7.0 + fy * 3.0);
      double b = 200 - 150 * fx * fy + 20 * std::sin((x + y) * 0.05);
      const double dx = fx - 0.3, dy = fy - 0.6;
      if (dx * dx + dy * dy < 0.02) r *= 0.3, g *= 0.35, b *= 0.4;
      if (std::fabs(fx - 0.75) < 0.04) r = 240, g = 235, b = 220;
      auto clamp = [&](double v) {
        v += noise;
        return char(v < 0 ? 0 : v > 255 ? 255 : int(v));
      };
      rgb[3 * x] = clamp(r);
      rgb[3 * x + 1] = clamp(g);
      rgb[3 * x + 2] = clamp(b);
    }
    row(y, rgb);
  }
}

inline TBitmap32 TestBitmap(int w = 6000, int h = 4000) {
  TBitmap32 bmp(w, h);
  MakeTestPicture(w, h, [&](int y, const std::string& rgb) {
    TColor32* p = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x)
      p[x] = Color32(uint8_t(rgb[3 * x]), uint8_t(rgb[3 * x + 1]), uint8_t(rgb[3 * x + 2]));
  });
  return bmp;
}

}  // namespace bench_picture
