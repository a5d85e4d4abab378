// Command-line driver for bench/peers.sh: reads a binary PPM, runs one filter, writes a
// binary PPM and prints the filter's own time ("kernel_seconds S").
//   driver_filters autolevels IN OUT        TImaBest.AutoLevels
//   driver_filters autocontrast IN OUT      TImaBest.AutoContrast
//   driver_filters unsharp AMOUNT IN OUT    UnsharpMask32, mode 0
//   driver_filters hls HUE SAT LIGHT IN OUT HLSCorrect
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/ppm_io.h"
#include "imageops/auto_levels.h"
#include "imageops/pixel_filters.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: driver_filters autolevels|autocontrast IN OUT\n"
               "       driver_filters unsharp AMOUNT IN OUT\n"
               "       driver_filters hls HUE SAT LIGHT IN OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string op = argv[1];
  int args = 0;
  if (op == "autolevels" || op == "autocontrast") args = 0;
  else if (op == "unsharp") args = 1;
  else if (op == "hls") args = 3;
  else return Usage();
  if (argc != 4 + args) return Usage();
  const char* in = argv[2 + args];
  const char* out = argv[3 + args];

  TBitmap32 bmp;
  if (!bench_io::ReadPpm(in, bmp)) {
    std::fprintf(stderr, "driver_filters: cannot read %s\n", in);
    return 1;
  }
  double seconds = 0;
  if (op == "autolevels") {
    seconds = bench_io::TimeSeconds([&] { TImaBest().AutoLevels(bmp); });
  } else if (op == "autocontrast") {
    seconds = bench_io::TimeSeconds([&] { TImaBest().AutoContrast(bmp); });
  } else if (op == "unsharp") {
    // In place: the editor's call has both bitmaps already, so no allocation is timed.
    const float amount = std::strtof(argv[2], nullptr);
    seconds = bench_io::TimeSeconds([&] { UnsharpMask32(bmp, bmp, 0, amount); });
  } else {
    const int h = std::atoi(argv[2]), s = std::atoi(argv[3]), l = std::atoi(argv[4]);
    seconds = bench_io::TimeSeconds([&] { HLSCorrect(bmp, bmp, h, s, l); });
  }
  if (!bench_io::WritePpm(out, bmp)) {
    std::fprintf(stderr, "driver_filters: cannot write %s\n", out);
    return 1;
  }
  bench_io::ReportKernelSeconds(seconds);
  return 0;
}
