// Resampling kernels: nearest pixel, the two-pass filtered rescaling with integer weights,
// the fast linear path, the area-coverage bilinear and bicubic paths and their one-bit
// variants. The kernels work on plain row views so that other units (and the tests) can
// call them without an image object; TImageEnProc::Resample wraps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ieimage/iebitmap.h"

enum TResampleFilter : int {
  rfNone,
  rfTriangle,
  rfHermite,
  rfBell,
  rfBSpline,
  rfLanczos3,
  rfMitchell,
  rfNearest,
  rfLinear,
  rfFastLinear,
  rfBilinear,
  rfBicubic,
  rfProjectBW,
  rfProjectWB
};

// A view of 8-bit pixel rows: Channels is 1 (grey, alpha) or 3 (blue, green, red).
// Stride is the distance in bytes from one row to the next.
struct TPixView {
  uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  ptrdiff_t Stride = 0;
  int Channels = 3;

  uint8_t* Row(int y) const { return Bits + ptrdiff_t(y) * Stride; }
  bool Empty() const { return Width <= 0 || Height <= 0 || Bits == nullptr; }
};

// A view of one-bit rows, most significant bit first; a set bit is white.
struct TBitView {
  uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  ptrdiff_t Stride = 0;

  uint8_t* Row(int y) const { return Bits + ptrdiff_t(y) * Stride; }
  bool Get(int x, int y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void Set(int x, int y, bool v) const {
    uint8_t& b = Row(y)[x >> 3];
    const uint8_t m = uint8_t(0x80 >> (x & 7));
    b = v ? uint8_t(b | m) : uint8_t(b & ~m);
  }
};

// An owned, contiguous pixel buffer (rows without padding), zero-filled. Large buffers ask
// the system for huge pages: first touching fresh memory page by page costs more than the
// kernels that fill it.
class TPixBuf {
public:
  TPixBuf() = default;
  TPixBuf(int width, int height, int channels) { SetSize(width, height, channels); }
  TPixBuf(TPixBuf&&) noexcept = default;
  TPixBuf& operator=(TPixBuf&&) noexcept = default;
  void SetSize(int width, int height, int channels);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Channels() const { return FChannels; }
  uint8_t* Row(int y) { return FData.get() + size_t(y) * size_t(FWidth) * size_t(FChannels); }
  const uint8_t* Row(int y) const { return FData.get() + size_t(y) * size_t(FWidth) * size_t(FChannels); }
  uint8_t* Data() { return FData.get(); }
  TPixView View();
  TPixView View() const;  // for reading only

private:
  struct TFree {
    void operator()(uint8_t* p) const;
  };
  int FWidth = 0;
  int FHeight = 0;
  int FChannels = 3;
  std::unique_ptr<uint8_t[], TFree> FData;
};

// Progress sink: passes a percentage on only when it differs from the last one.
class TProgress {
public:
  TProgress() = default;
  explicit TProgress(std::function<void(int)> fn) : FFn(std::move(fn)) {}
  void operator()(int percent) {
    if (percent != FLast) {
      FLast = percent;
      if (FFn) FFn(percent);
    }
  }
  int Last() const { return FLast; }

private:
  std::function<void(int)> FFn;
  int FLast = -1;
};

// The new size of Resample (w, h): -1 for one side keeps the aspect ratio, 0 keeps that
// side, any other value is taken by its magnitude; each side is at least 1. Returns false
// (and leaves the outputs alone) when both w and h are negative, or the source is empty.
bool ResampleNewSize(int srcW, int srcH, int w, int h, int& newW, int& newH);

// Kernel value and support width of filters rfTriangle .. rfLinear.
double ResampleKernel(TResampleFilter filter, double x);
double ResampleSupport(TResampleFilter filter);

// Source index of filter tap k for a source of n pixels: mirrored once at the edge it passes
// (-k below 0, 2n - 1 - k from n up), then kept within 0..n-1, so a kernel reaching past the
// whole source takes the far edge pixel.
int ResampleMirrorIndex(int k, int n);

// Nearest pixel: destination column i takes source column trunc(i * (W / W')), rows alike.
// bytesPerPixel may be anything from 1 up.
void ResampleNearest(const TPixView& src, const TPixView& dst, int bytesPerPixel, TProgress* progress = nullptr);
void ResampleNearestBits(const TBitView& src, const TBitView& dst);

// Two-pass filtered rescaling (filters rfTriangle .. rfLinear), 1 or 3 channels; src and
// dst have the same channel count. A 1 x 1 source fills the destination with its pixel.
void ResampleFiltered(const TPixView& src, const TPixView& dst, TResampleFilter filter, TProgress* progress = nullptr);
// One-bit source read as 0 / 255; dst is a 3-channel grey picture.
void ResampleFilteredBits(const TBitView& src, const TPixView& dst, TResampleFilter filter);

// Fast linear interpolation, or the box mean when reducing (rfFastLinear), 1 or 3 channels.
void ResampleFastLinear(const TPixView& src, const TPixView& dst, TProgress* progress = nullptr);

// Area coverage with bilinear (bicubic = false) or cubic convolution sampling, 1 or 3 channels.
void ResampleArea(const TPixView& src, const TPixView& dst, bool bicubic, TProgress* progress = nullptr);
// The same without the fast path for bilinear enlarging (tests compare the two).
void ResampleAreaPlain(const TPixView& src, const TPixView& dst, bool bicubic, TProgress* progress = nullptr);

// Filters rfFastLinear, rfBilinear, rfBicubic on a one-bit source into a 3-channel grey
// picture (callers copy the bits themselves when the size does not change).
void ResampleFastBits(const TBitView& src, const TPixView& dst);

// Row views of a bitmap's pixels (channels = bytes per pixel) and of one-bit bitmaps.
inline TPixView PixViewOf(TIEBitmap& b, int channels) {
  if (b.IsEmpty()) return TPixView{};
  return TPixView{b.ScanLine(0), b.Width(), b.Height(), ptrdiff_t(b.RowLen()), channels};
}
inline TBitView BitViewOf(TIEBitmap& b) {
  if (b.IsEmpty()) return TBitView{};
  return TBitView{b.ScanLine(0), b.Width(), b.Height(), ptrdiff_t(b.RowLen())};
}

// Resample of a whole bitmap with its alpha plane, as TImageEnProc::Resample does it without
// the frame (no undo, no notifications). Returns false when nothing was done (empty bitmap,
// or both sizes negative).
bool ResampleIEBitmap(TIEBitmap& bmp, int w, int h, TResampleFilter filter,
                      const std::function<void(int)>& progress = {});
