// Command-line driver for bench/peers.sh: the editor's resize of the document (a stretched
// draw of the 32-bit picture with the image-size window's resampler), on a binary PPM.
//   driver_stretch nearest|bilinear|bicubic|spline PERCENT IN OUT
// Prints the kernel's own time ("kernel_seconds S").
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/ppm_io.h"
#include "platform/gr32/resamplers.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: driver_stretch nearest|bilinear|bicubic|spline PERCENT IN OUT\n");
  return 2;
}

// The "Фильтрация" items of the image-size window.
bool SetResampler(const std::string& name, TBitmap32& b) {
  if (name == "nearest") b.NewResampler<TNearestResampler>();
  else if (name == "bilinear") b.NewResampler<TDraftResampler>();
  else if (name == "bicubic") b.NewResampler<TKernelResampler>(std::make_unique<TCubicKernel>());
  else if (name == "spline") b.NewResampler<TKernelResampler>(std::make_unique<TSplineKernel>());
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Usage();
  char* end = nullptr;
  const double percent = std::strtod(argv[2], &end);
  if (end == argv[2] || *end != '\0' || !(percent > 0 && percent <= 1000)) return Usage();
  TBitmap32 src;
  if (!SetResampler(argv[1], src)) return Usage();
  if (!bench_io::ReadPpm(argv[3], src)) {
    std::fprintf(stderr, "driver_stretch: cannot read %s\n", argv[3]);
    return 1;
  }
  const int w = std::max(1, int(src.Width() * percent / 100.0));
  const int h = std::max(1, int(src.Height() * percent / 100.0));
  TBitmap32 dst;
  const double seconds = bench_io::TimeSeconds([&] {
    dst.SetSize(w, h);
    src.DrawTo(dst, dst.BoundsRect());
  });
  if (!bench_io::WritePpm(argv[4], dst)) {
    std::fprintf(stderr, "driver_stretch: cannot write %s\n", argv[4]);
    return 1;
  }
  bench_io::ReportKernelSeconds(seconds);
  return 0;
}
