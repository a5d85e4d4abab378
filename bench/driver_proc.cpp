// Command-line driver for bench/peers.sh: runs one TImageEnProc operation on a PPM picture.
//
//   driver_proc equalize IN.ppm OUT.ppm
//
// The picture is read straight into a 24-bit TIEBitmap (rows of blue, green, red) and written
// back from it. Prints "kernel_seconds S" with the time of the operation alone (no undo
// snapshot: the object is not attached to a view).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/ppm_io.h"
#include "imageops/imageenproc.h"

namespace {

// TIEBitmap rows are contiguous without padding, so the body moves in large blocks straight
// between the file and the rows.
bool ReadPpm24(const char* path, TIEBitmap& bmp) {
  return bench_io::ReadPpmBgr(path, [&](int w, int h) {
    bmp.Allocate(w, h, ie24RGB);
    return bmp.ScanLine(0);
  });
}

bool WritePpm24(const char* path, const TIEBitmap& bmp) {
  return bench_io::WritePpmBgr(path, bmp.Width(), bmp.Height(), bmp.ScanLine(0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "equalize") != 0) {
    std::fprintf(stderr, "usage: driver_proc equalize IN.ppm OUT.ppm\n");
    return 2;
  }
  TImageEnProc proc;
  if (!ReadPpm24(argv[2], *proc.IEBitmap())) {
    std::fprintf(stderr, "driver_proc: cannot read %s\n", argv[2]);
    return 1;
  }
  const double s = bench_io::TimeSeconds([&] { proc.HistAutoEqualize(); });
  if (!WritePpm24(argv[3], *proc.IEBitmap())) {
    std::fprintf(stderr, "driver_proc: cannot write %s\n", argv[3]);
    return 1;
  }
  bench_io::ReportKernelSeconds(s);
  return 0;
}
