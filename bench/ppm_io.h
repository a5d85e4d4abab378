// Reading and writing binary PPM (P6, maxval 255) pictures for the command-line drivers that
// bench/peers.sh runs, the thread setting, and a clock for timing the kernel alone.
//
// The body moves in blocks of a few hundred kilobytes with pread/write, straight between the
// file and the pixel rows: each block is converted (RGB to 0xAARRGGBB or to blue-green-red)
// while it is still in the cache, so a 24-megapixel picture is neither copied whole nor
// written row by row.
#pragma once

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/gr32/bitmap32.h"
#include "platform/rtl/parallel.h"

namespace bench_io {

// Pixels per block: 384 KB of file data, 512 KB of 32-bit pixels.
inline constexpr size_t kBlockPixels = size_t(128) << 10;

// Reads exactly `bytes` bytes at `offset`.
inline bool ReadFull(int fd, uint8_t* p, size_t bytes, off_t offset) {
  while (bytes > 0) {
    const ssize_t n = pread(fd, p, bytes, offset);
    if (n <= 0) return false;
    p += n;
    bytes -= size_t(n);
    offset += n;
  }
  return true;
}

inline bool WriteFull(int fd, const uint8_t* p, size_t bytes) {
  while (bytes > 0) {
    const ssize_t n = write(fd, p, bytes);
    if (n <= 0) return false;
    p += n;
    bytes -= size_t(n);
  }
  return true;
}

// An open P6 file past its header: the body starts at Body.
struct TPpmFile {
  FILE* File = nullptr;
  int Width = 0, Height = 0;
  off_t Body = 0;
  ~TPpmFile() {
    if (File) std::fclose(File);
  }
  int Fd() const { return fileno(File); }
  size_t Pixels() const { return size_t(Width) * size_t(Height); }
};

inline bool OpenPpm(const std::string& path, TPpmFile& ppm) {
  ppm.File = std::fopen(path.c_str(), "rb");
  if (!ppm.File) return false;
  int maxval = 0;
  if (std::fscanf(ppm.File, "P6 %d %d %d", &ppm.Width, &ppm.Height, &maxval) != 3 || maxval != 255 ||
      ppm.Width <= 0 || ppm.Height <= 0 || ppm.Width > 30000 || ppm.Height > 30000 ||
      std::fgetc(ppm.File) == EOF)
    return false;
  ppm.Body = ftello(ppm.File);
  return ppm.Body > 0;
}

// Creates the file and writes the header; -1 on failure.
inline int CreatePpm(const std::string& path, int w, int h) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  char header[64];
  const int n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", w, h);
  if (n <= 0 || !WriteFull(fd, reinterpret_cast<const uint8_t*>(header), size_t(n))) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool ClosePpm(int fd, bool ok) { return close(fd) == 0 && ok; }

// Reads a P6 file into a 32-bit bitmap (alpha 255). Returns false on any error.
inline bool ReadPpm(const std::string& path, TBitmap32& bmp) {
  TPpmFile ppm;
  if (!OpenPpm(path, ppm)) return false;
  bmp.SetSize(ppm.Width, ppm.Height);
  TColor32* dst = bmp.Bits();
  const size_t n = ppm.Pixels();
  for (size_t i = 0; i < n; i += kBlockPixels) {
    const size_t m = std::min(kBlockPixels, n - i);
    // The block's 3m bytes go into the last three quarters of its own 4m bytes of pixels and
    // are widened front to back: pixel j is written at 4j, below the 3j + m it is read from.
    uint8_t* rgb = reinterpret_cast<uint8_t*>(dst + i) + m;
    if (!ReadFull(ppm.Fd(), rgb, 3 * m, ppm.Body + off_t(3 * i))) return false;
    TColor32* d = dst + i;
    for (size_t j = 0; j < m; ++j, rgb += 3) d[j] = Color32(rgb[0], rgb[1], rgb[2]);
  }
  return true;
}

// Writes the red, green and blue of a bitmap as P6. Returns false on any error.
inline bool WritePpm(const std::string& path, const TBitmap32& bmp) {
  const int fd = CreatePpm(path, bmp.Width(), bmp.Height());
  if (fd < 0) return false;
  const size_t n = size_t(bmp.Width()) * size_t(bmp.Height());
  const std::unique_ptr<uint8_t[]> block(new uint8_t[3 * std::min(n, kBlockPixels)]);
  const TColor32* src = bmp.Bits();
  bool ok = true;
  for (size_t i = 0; ok && i < n; i += kBlockPixels) {
    const size_t m = std::min(kBlockPixels, n - i);
    uint8_t* o = block.get();
    for (size_t j = 0; j < m; ++j, o += 3) {
      const TColor32 c = src[i + j];
      o[0] = uint8_t(c >> 16);
      o[1] = uint8_t(c >> 8);
      o[2] = uint8_t(c);
    }
    ok = WriteFull(fd, block.get(), 3 * m);
  }
  return ClosePpm(fd, ok);
}

// Reads a P6 file into contiguous blue-green-red pixels (a 24-bit TIEBitmap's rows):
// alloc(width, height) makes the store and returns its first byte.
template <class Alloc>
bool ReadPpmBgr(const std::string& path, Alloc&& alloc) {
  TPpmFile ppm;
  if (!OpenPpm(path, ppm)) return false;
  uint8_t* dst = alloc(ppm.Width, ppm.Height);
  const size_t n = ppm.Pixels();
  for (size_t i = 0; i < n; i += kBlockPixels) {
    const size_t m = std::min(kBlockPixels, n - i);
    uint8_t* p = dst + 3 * i;
    if (!ReadFull(ppm.Fd(), p, 3 * m, ppm.Body + off_t(3 * i))) return false;
    for (size_t j = 0; j < m; ++j, p += 3) std::swap(p[0], p[2]);
  }
  return true;
}

// Writes contiguous blue-green-red pixels as P6.
inline bool WritePpmBgr(const std::string& path, int w, int h, const uint8_t* bgr) {
  const int fd = CreatePpm(path, w, h);
  if (fd < 0) return false;
  const size_t n = size_t(w) * size_t(h);
  const std::unique_ptr<uint8_t[]> block(new uint8_t[3 * std::min(n, kBlockPixels)]);
  bool ok = true;
  for (size_t i = 0; ok && i < n; i += kBlockPixels) {
    const size_t m = std::min(kBlockPixels, n - i);
    const uint8_t* s = bgr + 3 * i;
    uint8_t* o = block.get();
    for (size_t j = 0; j < m; ++j, s += 3, o += 3) {
      o[0] = s[2];
      o[1] = s[1];
      o[2] = s[0];
    }
    ok = WriteFull(fd, block.get(), 3 * m);
  }
  return ClosePpm(fd, ok);
}

// CPU seconds this thread spent in f(): steady when other work shares the machine.
// The environment variable LUMEREL_THREADS=N runs the operations on N threads (peers.sh's
// one-core mode sets 1); unset, they use every processor. Read once at start-up by every
// driver that includes this header.
inline int ApplyThreadSetting() {
  const char* t = std::getenv("LUMEREL_THREADS");
  if (t != nullptr && *t != '\0') SetParallelThreads(std::atoi(t));
  return ParallelThreads();
}
inline const int kThreads = ApplyThreadSetting();

// Seconds spent in f: CPU time of this thread when the operations run on one thread, else
// wall-clock time.
template <class F> double TimeSeconds(F&& f) {
  const clockid_t clock = ParallelThreads() == 1 ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC;
  timespec t0{}, t1{};
  clock_gettime(clock, &t0);
  f();
  clock_gettime(clock, &t1);
  return double(t1.tv_sec - t0.tv_sec) + 1e-9 * double(t1.tv_nsec - t0.tv_nsec);
}

// The line bench/peers.sh reads from a driver's standard output for the kernel-only column.
inline void ReportKernelSeconds(double s) { std::printf("kernel_seconds %.6f\n", s); }

}  // namespace bench_io
