// Command-line driver for bench/peers.sh: the screen layer merge of the texture effects and
// the levels lookup table on a PPM picture.
//
//   driver_textures screen IN.ppm OUT.ppm      the picture screened over itself (layer merge)
//   driver_textures levels IN.ppm OUT.ppm      levels 10 % .. 90 % of the input range
//   driver_textures histogram IN.ppm OUT.ppm   counts the histogram, writes the picture back
//
// Prints "kernel_seconds S" with the time of the operation alone.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/ppm_io.h"
#include "effects/tone.h"
#include "platform/ieimage/views/imageenview.h"

namespace {

bool ReadPpm24(const char* path, TIEBitmap& bmp) {
  return bench_io::ReadPpmBgr(path, [&](int w, int h) {
    bmp.Allocate(w, h, ie24RGB);
    return bmp.ScanLine(0);
  });
}

bool WritePpm24(const char* path, const TIEBitmap& bmp) {
  return bench_io::WritePpmBgr(path, bmp.Width(), bmp.Height(), bmp.ScanLine(0));
}

int Usage() {
  std::fprintf(stderr, "usage: driver_textures screen|levels|histogram IN.ppm OUT.ppm\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string op = argv[1];
  double s = 0;
  if (op == "screen") {
    TIELayer base, layer;
    if (!ReadPpm24(argv[2], base.Bitmap)) {
      std::fprintf(stderr, "driver_textures: cannot read %s\n", argv[2]);
      return 1;
    }
    layer.Bitmap = base.Bitmap;
    layer.Operation = ielScreen;
    TIEBitmap out;
    s = bench_io::TimeSeconds([&] { IEMergeLayers({&base, &layer}, 0, out); });
    if (!WritePpm24(argv[3], out)) return 1;
  } else if (op == "levels" || op == "histogram") {
    TBitmap32 bmp;
    if (!bench_io::ReadPpm(argv[2], bmp)) {
      std::fprintf(stderr, "driver_textures: cannot read %s\n", argv[2]);
      return 1;
    }
    if (op == "levels") {
      TGimpLevelsTool32 tool(TBitmap32(1, 1));
      tool.SetLowInput(26);  // 10 % and 90 % of 255, as the peers' -level 10%,90%
      tool.SetHighInput(230);
      tool.BuildLut(3);
      s = bench_io::TimeSeconds([&] { GimpLutApply(tool.Lut, bmp, bmp); });
    } else {
      TGimpHistogram32 h;
      s = bench_io::TimeSeconds([&] { h.Calculate(bmp); });
      std::printf("value bin 128: %.0f\n", h.Value(0, 128));
    }
    if (!bench_io::WritePpm(argv[3], bmp)) return 1;
  } else {
    return Usage();
  }
  bench_io::ReportKernelSeconds(s);
  return 0;
}
