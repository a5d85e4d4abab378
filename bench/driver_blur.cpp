// Command-line driver for bench/peers.sh: reads a binary PPM, runs one kernel, writes a
// binary PPM and prints the kernel's own time ("kernel_seconds S").
//   driver_blur gauss32 SIGMA IN OUT         GaussianBlur32
//   driver_blur gauss32single SIGMA IN OUT   GaussianBlur32Single
//   driver_blur blur32 SIGMA IN OUT          the library's blur32
//   driver_blur adjust_sh IN OUT             adjust_sh alone, on a prepared blurred copy
//   driver_blur shadows IN OUT               AdjustShadowsHighlights (copy and kernel)
//   driver_blur copy IN OUT                  reading and writing only (kernel time 0)
// The shadows/highlights operations use the record (0, 150, 50, 50, 50, 50, 100).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/ppm_io.h"
#include "imageops/gaussian_blur.h"
#include "imageops/shadows_highlights.h"
#include "pixlode/pixlode.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: driver_blur gauss32|gauss32single|blur32 SIGMA IN OUT\n"
               "       driver_blur adjust_sh|shadows|copy IN OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string op = argv[1];
  const bool blur = op == "gauss32" || op == "gauss32single" || op == "blur32";
  const bool shadows = op == "adjust_sh" || op == "shadows";
  const bool copy = op == "copy";
  if ((blur && argc != 5) || ((shadows || copy) && argc != 4) || (!blur && !shadows && !copy))
    return Usage();
  const std::string in = argv[blur ? 3 : 2], out = argv[blur ? 4 : 3];

  TBitmap32 bmp;
  if (!bench_io::ReadPpm(in, bmp)) {
    std::fprintf(stderr, "driver_blur: cannot read %s\n", in.c_str());
    return 1;
  }
  double seconds = 0;
  if (blur) {
    char* end = nullptr;
    const double sigma = std::strtod(argv[2], &end);
    if (end == argv[2] || *end != '\0' || !(sigma > 0)) return Usage();
    seconds = bench_io::TimeSeconds([&] {
      if (op == "gauss32") GaussianBlur32(bmp, sigma);
      else if (op == "gauss32single") GaussianBlur32Single(bmp, sigma);
      else blur32(bmp.Bits(), uint32_t(bmp.Width()), uint32_t(bmp.Height()), sigma);
    });
  } else if (shadows) {
    const TShadowHighlightParams rec{0, 150, 50, 50, 50, 50, 100};
    TBitmap32 target;
    if (op == "adjust_sh") {
      MakeBlurredCopy(bmp, target, true, rec.Radius / 100.0);
      seconds = bench_io::TimeSeconds(
          [&] { adjust_sh(bmp.Bits(), target.Bits(), bmp.Width(), bmp.Height(), &rec); });
    } else {
      seconds = bench_io::TimeSeconds([&] { AdjustShadowsHighlights(bmp, target, rec, true); });
    }
    bmp = std::move(target);
  }
  if (!bench_io::WritePpm(out, bmp)) {
    std::fprintf(stderr, "driver_blur: cannot write %s\n", out.c_str());
    return 1;
  }
  bench_io::ReportKernelSeconds(seconds);
  return 0;
}
