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

// TIEBitmap rows are contiguous without padding, so the whole body is read and written in
// one call, with red and blue exchanged in place.
void SwapRedBlue(TIEBitmap& bmp) {
  uint8_t* p = bmp.ScanLine(0);
  const size_t n = size_t(bmp.Width()) * size_t(bmp.Height());
  for (size_t i = 0; i < n; ++i, p += 3) std::swap(p[0], p[2]);
}

bool ReadPpm24(const char* path, TIEBitmap& bmp) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int w = 0, h = 0, maxval = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 && w > 0 &&
            h > 0 && w <= 30000 && h <= 30000 && std::fgetc(f) != EOF;
  if (ok) {
    bmp.Allocate(w, h, ie24RGB);
    const size_t bytes = size_t(w) * size_t(h) * 3;
    ok = std::fread(bmp.ScanLine(0), 1, bytes, f) == bytes;
    if (ok) SwapRedBlue(bmp);
  }
  std::fclose(f);
  return ok;
}

bool WritePpm24(const char* path, TIEBitmap& bmp) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", bmp.Width(), bmp.Height()) > 0;
  SwapRedBlue(bmp);
  const size_t bytes = size_t(bmp.Width()) * size_t(bmp.Height()) * 3;
  ok = ok && std::fwrite(bmp.ScanLine(0), 1, bytes, f) == bytes;
  return std::fclose(f) == 0 && ok;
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
