// Command-line driver for bench/peers.sh: reads a binary PPM into a 24-bit TIEBitmap, runs
// one special effect, writes a binary PPM and prints the effect's own time
// ("kernel_seconds S").
//   driver_effects twirl PRESET IN OUT        TwirlEffect(PRESET), 0..15
//   driver_effects fisheye STRENGTH IN OUT    FishEyeEffect(STRENGTH), 1..16
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ppm_io.h"
#include "effects/presets.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: driver_effects twirl PRESET IN OUT\n"
               "       driver_effects fisheye STRENGTH IN OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  const std::string op = argv[1];
  char* end = nullptr;
  const long n = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || n < 0 || n > 16 || (op != "twirl" && op != "fisheye")) return Usage();
  TIEBitmap bmp;
  if (!bench_io::ReadPpmBgr(argv[3], [&](int w, int h) {
        bmp.Allocate(w, h, ie24RGB);
        return bmp.ScanLine(0);
      })) {
    std::fprintf(stderr, "driver_effects: cannot read %s\n", argv[3]);
    return 1;
  }
  const double seconds = bench_io::TimeSeconds([&] {
    if (op == "twirl") TwirlEffect(bmp, int(n), 0);
    else FishEyeEffect(bmp, 0, int(n));
  });
  if (!bench_io::WritePpmBgr(argv[4], bmp.Width(), bmp.Height(), bmp.ScanLine(0))) {
    std::fprintf(stderr, "driver_effects: cannot write %s\n", argv[4]);
    return 1;
  }
  bench_io::ReportKernelSeconds(seconds);
  return 0;
}
