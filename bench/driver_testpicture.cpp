// Writes the deterministic test picture of bench/peers.sh as a binary PPM:
//   driver_testpicture OUT.ppm [WIDTH HEIGHT]      (default 6000 x 4000, 24 megapixels)
// A photo-like mix: smooth colour gradients, a few hard-edged shapes, fine texture and
// noise from a fixed linear congruential generator, so every run makes the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.ppm [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const int w = argc == 4 ? std::atoi(argv[2]) : 6000;
  const int h = argc == 4 ? std::atoi(argv[3]) : 4000;
  if (w <= 0 || h <= 0 || w > 30000 || h > 30000) {
    std::fprintf(stderr, "bad size\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  uint32_t seed = 20261217;
  std::string row(size_t(w) * 3, '\0');
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 134775813u + 1;
      const int noise = int(seed >> 27) - 16;  // -16..15
      const double fx = double(x) / w, fy = double(y) / h;
      double r = 40 + 170 * fx + 30 * std::sin(fy * 9.0);
      double g = 60 + 120 * fy + 40 * std::cos(fx * 7.0 + fy * 3.0);
      double b = 200 - 150 * fx * fy + 20 * std::sin((x + y) * 0.05);
      // hard-edged shapes: a dark disc and a light band
      const double dx = fx - 0.3, dy = fy - 0.6;
      if (dx * dx + dy * dy < 0.02) r *= 0.3, g *= 0.35, b *= 0.4;
      if (std::fabs(fx - 0.75) < 0.04) r = 240, g = 235, b = 220;
      auto clamp = [&](double v) { v += noise; return char(v < 0 ? 0 : v > 255 ? 255 : int(v)); };
      row[3 * x] = clamp(r);
      row[3 * x + 1] = clamp(g);
      row[3 * x + 2] = clamp(b);
    }
    if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) {
      std::perror(argv[1]);
      std::fclose(f);
      return 1;
    }
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
