// Reading and writing binary PPM (P6, maxval 255) pictures for the command-line drivers that
// bench/peers.sh runs, and a CPU clock for timing the kernel alone.
#pragma once

#include <ctime>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/gr32/bitmap32.h"

namespace bench_io {

// Reads a P6 file into a 32-bit bitmap (alpha 255). Returns false on any error.
inline bool ReadPpm(const std::string& path, TBitmap32& bmp) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  int w = 0, h = 0, maxval = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && maxval == 255 && w > 0 &&
            h > 0 && w <= 30000 && h <= 30000 && std::fgetc(f) != EOF;
  if (ok) {
    bmp.SetSize(w, h);
    std::string row(size_t(w) * 3, '\0');
    for (int y = 0; ok && y < h; ++y) {
      ok = std::fread(row.data(), 1, row.size(), f) == row.size();
      TColor32* p = bmp.ScanLine(y);
      for (int x = 0; ok && x < w; ++x)
        p[x] = Color32(uint8_t(row[3 * x]), uint8_t(row[3 * x + 1]), uint8_t(row[3 * x + 2]));
    }
  }
  std::fclose(f);
  return ok;
}

// Writes the red, green and blue of a bitmap as P6. Returns false on any error.
inline bool WritePpm(const std::string& path, const TBitmap32& bmp) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", bmp.Width(), bmp.Height()) > 0;
  std::string row(size_t(bmp.Width()) * 3, '\0');
  for (int y = 0; ok && y < bmp.Height(); ++y) {
    const TColor32* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      row[3 * x] = char(RedComponent(p[x]));
      row[3 * x + 1] = char(GreenComponent(p[x]));
      row[3 * x + 2] = char(BlueComponent(p[x]));
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

// CPU seconds this thread spent in f(): steady when other work shares the machine.
template <class F> double TimeSeconds(F&& f) {
  timespec t0{}, t1{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  f();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
  return double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
}

// The line bench/peers.sh reads from a driver's standard output for the kernel-only column.
inline void ReportKernelSeconds(double s) { std::printf("kernel_seconds %.6f\n", s); }

}  // namespace bench_io
