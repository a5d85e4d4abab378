// Prints, one line each, a digest of the bytes of the blurs over a sweep of radii, of the
// rotations over sweeps of angles, of the Lanczos resampling at a few scales and of the tables
// made from powers and logarithms (levels, burn brush, saturation, entropy threshold): results
// whose inputs come from exp, sin, cos, tan, pow and log. processor_bytes_test runs it with the
// C library restricted to its versions for processors without fused multiply-add and compares
// the lines with its own results.
#include <cinttypes>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imageops/edit_adjust.h"
#include "imageops/gaussian_blur.h"
#include "imageops/geometry.h"
#include "imageops/pixel_filters.h"
#include "imageops/proc_pixels.h"
#include "imageops/resample.h"
#include "imageops/retouch_brushes.h"
#include "effects/tone.h"
#include "pixlode/pixlode.h"
#include "platform/gr32/transforms.h"

namespace {

struct TDigest {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
};

void Line(const std::string& name, const TDigest& d, uint32_t firstPixel) {
  std::printf("%s %016" PRIx64 " %08" PRIx32 "\n", name.c_str(), d.h, firstPixel);
}

TBitmap32 Flat(int w, int h, uint32_t grey) {
  TBitmap32 b(w, h);
  b.Clear(0xFF000000u | grey << 16 | grey << 8 | grey);
  return b;
}

TBitmap32 Noise(int w, int h) {
  std::mt19937 rng(46);
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, uint32_t(rng()));
  return b;
}

void Blurs(const std::string& tag, const TBitmap32& source, double sigma) {
  char name[96];
  TBitmap32 a = source;
  GaussianBlur32(a, sigma);
  TDigest da;
  da.Add(a.Bits(), size_t(a.Width()) * size_t(a.Height()) * 4);
  std::snprintf(name, sizeof name, "GaussianBlur32 %s %.4f", tag.c_str(), sigma);
  Line(name, da, a.Pixel(0, 0));

  TBitmap32 s = source;
  GaussianBlur32Single(s, sigma);
  TDigest ds;
  ds.Add(s.Bits(), size_t(s.Width()) * size_t(s.Height()) * 4);
  std::snprintf(name, sizeof name, "GaussianBlur32Single %s %.4f", tag.c_str(), sigma);
  Line(name, ds, s.Pixel(0, 0));

  TBitmap32 b = source;
  blur32(b.Bits(), uint32_t(b.Width()), uint32_t(b.Height()), sigma);
  TDigest db;
  db.Add(b.Bits(), size_t(b.Width()) * size_t(b.Height()) * 4);
  std::snprintf(name, sizeof name, "blur32 %s %.4f", tag.c_str(), sigma);
  Line(name, db, b.Pixel(0, 0));
}

}  // namespace

int main() {
  // The cases first met: grey 128 at 1.55 and flat 63 at 5.87.
  Blurs("grey128", Flat(48, 40, 128), 1.55);
  Blurs("flat63", Flat(48, 40, 63), 5.87);
  // 111 radii from 0.3 to 40, on flat and noisy pictures.
  const TBitmap32 grey = Flat(48, 40, 128), flat = Flat(48, 40, 63), noise = Noise(61, 47);
  for (int i = 0; i <= 110; ++i) {
    const double sigma = 0.3 + (40.0 - 0.3) * i / 110;
    Blurs("grey128", grey, sigma);
    Blurs("flat63", flat, sigma);
    Blurs("noise", noise, sigma);
  }
  // Rotation matrices: every tenth of a degree over a turn and back, and a few odd angles.
  TDigest rotations;
  std::vector<double> angles;
  for (int i = -3600; i <= 3600; ++i) angles.push_back(i / 10.0);
  for (double a : {1e-9, 33.333333333, 1234.5678, -7777.77, 1e6 + 0.1}) angles.push_back(a);
  for (double a : angles) {
    TAffineTransformation t;
    t.Rotate(a);
    rotations.Add(t.Matrix, sizeof t.Matrix);
  }
  Line("rotations", rotations, 0);
  // The three-shear rotation's factors and sizes over (0, 45] degrees in steps of 0.01, and
  // the free rotation of a noisy picture by every whole degree.
  TDigest shears;
  for (int i = 1; i <= 4500; ++i) {
    const TShearSizes z = ShearSizes(640, 480, i / 100.0);
    shears.Add(&z.T, sizeof z.T);
    shears.Add(&z.S, sizeof z.S);
    const int sizes[] = {z.M, z.V, z.O1, z.U, z.Ho, z.Wo};
    shears.Add(sizes, sizeof sizes);
  }
  Line("shear sizes", shears, 0);
  TDigest turned;
  const TBitmap32 small = Noise(29, 23);
  for (int angle = 1; angle < 360; ++angle) {
    TBitmap32 b = small;
    RotateFree(b, angle, true);
    turned.Add(b.Bits(), size_t(b.Width()) * size_t(b.Height()) * 4);
  }
  Line("RotateFree", turned, 0);

  // The Lanczos kernel (sin x / x) itself over [-3, 3], and a noisy picture resampled with it
  // to six scales.
  TDigest kernel;
  for (int i = -3000; i <= 3000; ++i) {
    const double w = ResampleKernel(rfLanczos3, i / 997.0);
    kernel.Add(&w, sizeof w);
  }
  Line("Lanczos3 kernel", kernel, 0);
  std::mt19937 rng(46);
  const int sw = 61, sh = 47;
  std::vector<uint8_t> source(size_t(sw) * sh * 3);
  for (uint8_t& v : source) v = uint8_t(rng());
  for (double f : {0.13, 0.37, 0.5, 0.77, 1.3, 2.9}) {
    const int dw = std::max(1, int(sw * f)), dh = std::max(1, int(sh * f));
    std::vector<uint8_t> dest(size_t(dw) * dh * 3);
    ResampleFiltered(TPixView{source.data(), sw, sh, sw * 3, 3}, TPixView{dest.data(), dw, dh, dw * 3, 3}, rfLanczos3);
    TDigest d;
    d.Add(dest.data(), dest.size());
    char name[64];
    std::snprintf(name, sizeof name, "Lanczos3 resample %.2f", f);
    Line(name, d, uint32_t(dest[0]) << 16 | uint32_t(dest[1]) << 8 | dest[2]);
  }
  // Levels over gammas from 0.10 to 9.97 in steps of 0.03: the transfers (bytes) and the levels function's
  // values (doubles) that the tool's tables are made from.
  TDigest transfers, values;
  for (int g = 10; g <= 999; g += 3) {
    TLevels levels;
    for (double& gamma : levels.Gamma) gamma = g / 100.0;
    levels.LowInput[1] = 7;
    levels.HighInput[1] = 231;
    levels.CalculateTransfers();
    transfers.Add(levels.Input.data(), sizeof levels.Input);
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 256; ++j) {
        const double v = levels.LutValue(3, k, j / 255.0);
        values.Add(&v, sizeof v);
      }
  }
  Line("levels transfers", transfers, 0);
  Line("levels values", values, 0);
  // The burn brush's tables for every amount, both ways, and the saturation factors.
  TDigest burn;
  for (int amount = 0; amount <= 255; ++amount)
    for (bool darken : {false, true}) {
      uint8_t table[256];
      BuildBurnTable(table, uint8_t(amount), darken);
      burn.Add(table, sizeof table);
    }
  Line("burn tables", burn, 0);
  TDigest saturation;
  for (int s = -255; s <= 255; ++s) {
    const int f = HLSSaturationFactor(s);
    saturation.Add(&f, sizeof f);
  }
  Line("saturation factors", saturation, 0);
  // The maximum-entropy threshold of random histograms, sparse and full.
  TDigest thresholds;
  for (int i = 0; i < 2000; ++i) {
    std::array<uint32_t, 256> hist{};
    for (uint32_t& h : hist) h = rng() % 8 < uint32_t(i % 8) ? rng() % (1u + uint32_t(i) * 37u) : 0;
    const int t = MaxEntropyThreshold(hist);
    thresholds.Add(&t, sizeof t);
  }
  Line("entropy thresholds", thresholds, 0);
  return 0;
}
