// Command-line driver for bench/peers.sh: reads a binary PPM into a 24-bit TIEBitmap, runs
// one operation, writes a binary PPM and prints the operation's own time ("kernel_seconds S").
//   driver_geometry resize FILTER PERCENT IN OUT   Resample to PERCENT of each side;
//                                                 FILTER: none triangle hermite bell bspline
//                                                 lanczos3 mitchell nearest linear fastlinear
//                                                 bilinear bicubic
//   driver_geometry median IN OUT                  MedianFilter(5, 5, 50, 50, 1, 20, 0)
//   driver_geometry blur SIGMA IN OUT              Blur(SIGMA)
//   driver_geometry rotate ANGLE IN OUT            Rotate(ANGLE, antialias off)
//   driver_geometry shadow IN OUT                  AddSoftShadow(d, d, r, true, black, 100),
//                                                  r = width / 70, d = round(0.8 r)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/ppm_io.h"
#include "imageops/geometry.h"
#include "imageops/neighbourhood.h"
#include "imageops/resample.h"
#include "imageops/shadows_fills.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: driver_geometry resize FILTER PERCENT IN OUT\n"
               "       driver_geometry median IN OUT\n"
               "       driver_geometry blur SIGMA IN OUT\n"
               "       driver_geometry rotate ANGLE IN OUT\n"
               "       driver_geometry shadow IN OUT\n");
  return 2;
}

bool FilterByName(const std::string& name, TResampleFilter& f) {
  static const char* const names[] = {"none",   "triangle", "hermite", "bell",       "bspline",  "lanczos3",
                                      "mitchell", "nearest", "linear",  "fastlinear", "bilinear", "bicubic"};
  for (int i = 0; i < int(sizeof names / sizeof names[0]); ++i)
    if (name == names[i]) {
      f = TResampleFilter(i);
      return true;
    }
  return false;
}

// Binary PPM straight into and out of a 24-bit bitmap (contiguous rows of blue, green, red),
// without a 32-bit copy.
bool ReadPpm24(const std::string& path, TIEBitmap& bmp) {
  return bench_io::ReadPpmBgr(path, [&](int w, int h) {
    bmp.Allocate(w, h, ie24RGB);
    return bmp.ScanLine(0);
  });
}

bool WritePpm24(const std::string& path, const TIEBitmap& bmp) {
  return bench_io::WritePpmBgr(path, bmp.Width(), bmp.Height(), bmp.ScanLine(0));
}

bool ParseNumber(const char* s, double& v) {
  char* end = nullptr;
  v = std::strtod(s, &end);
  return end != s && *end == '\0' && std::isfinite(v);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string op = argv[1];
  int first = 2;  // index of the first argument after the operation's own
  double number = 0;
  TResampleFilter filter = rfNone;
  if (op == "resize") {
    if (argc != 6 || !FilterByName(argv[2], filter) || !ParseNumber(argv[3], number) || !(number > 0)) return Usage();
    first = 4;
  } else if (op == "blur" || op == "rotate") {
    if (argc != 5 || !ParseNumber(argv[2], number)) return Usage();
    first = 3;
  } else if (op == "median" || op == "shadow") {
    if (argc != 4) return Usage();
  } else {
    return Usage();
  }
  const std::string in = argv[first], out = argv[first + 1];

  TIEBitmap bmp;
  if (!ReadPpm24(in, bmp)) {
    std::fprintf(stderr, "driver_geometry: cannot read %s\n", in.c_str());
    return 1;
  }
  double seconds = 0;
  if (op == "resize") {
    const int w = std::max(1, int(bmp.Width() * number / 100.0));
    const int h = std::max(1, int(bmp.Height() * number / 100.0));
    seconds = bench_io::TimeSeconds([&] { ResampleIEBitmap(bmp, w, h, filter); });
  } else if (op == "median") {
    TIEBitmap result(bmp.Width(), bmp.Height(), ie24RGB);
    seconds = bench_io::TimeSeconds(
        [&] { MedianFilterInto(PixViewOf(bmp, 3), PixViewOf(result, 3), 5, 5, 50, 50, 1, 20, 0); });
    bmp = std::move(result);
  } else if (op == "blur") {
    seconds = bench_io::TimeSeconds([&] { BlurPlane(PixViewOf(bmp, 3), MakeBlurKernel(number)); });
  } else if (op == "rotate") {
    seconds = bench_io::TimeSeconds([&] { RotateIEBitmap(bmp, number, false, TRGB{}); });
  } else {
    const double r = std::nearbyint(bmp.Width() / 70.0);
    const int d = int(std::nearbyint(0.8 * r));
    seconds = bench_io::TimeSeconds([&] { AddSoftShadowBitmap(bmp, d, d, r, true, TRGB{}, 100); });
  }
  if (bmp.PixelFormat() != ie24RGB) bmp.SetPixelFormat(ie24RGB);
  if (!WritePpm24(out, bmp)) {
    std::fprintf(stderr, "driver_geometry: cannot write %s\n", out.c_str());
    return 1;
  }
  bench_io::ReportKernelSeconds(seconds);
  return 0;
}
