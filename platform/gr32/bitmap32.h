// TBitmap32: a 32-bit ARGB bitmap.
//
// Pixels are 32-bit words 0xAARRGGBB. Rows are contiguous and top-down with no padding,
// so Bits() can be wrapped by a QImage::Format_ARGB32 without a copy
// (QImage(bits, w, h, w * 4, QImage::Format_ARGB32)).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using TColor32 = uint32_t;

// The text of the exception raised when a bitmap cannot be allocated. The largest pictures
// the program makes are calendar pages, so the text tells the user how to make them smaller.
extern const char* const kAllocFailedText;

class EBitmapAllocError : public std::runtime_error {
public:
  EBitmapAllocError();
};

constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr uint8_t AlphaComponent(TColor32 c) { return uint8_t(c >> 24); }
constexpr uint8_t RedComponent(TColor32 c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenComponent(TColor32 c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueComponent(TColor32 c) { return uint8_t(c); }

class TBitmap32 {
public:
  TBitmap32() = default;
  TBitmap32(int width, int height) { SetSize(width, height); }
  TBitmap32(const TBitmap32&) = default;
  TBitmap32& operator=(const TBitmap32&) = default;
  TBitmap32(TBitmap32&&) noexcept = default;
  TBitmap32& operator=(TBitmap32&&) noexcept = default;
  virtual ~TBitmap32() = default;

  // Resizes the bitmap. A new size leaves the pixel contents unspecified (zeroed here);
  // a size of 0 in either direction makes the bitmap empty. Throws EBitmapAllocError when
  // the memory cannot be had.
  void SetSize(int width, int height);
  void SetSizeFrom(const TBitmap32& other) { SetSize(other.Width(), other.Height()); }

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  TColor32* Bits() { return FBits.data(); }
  const TColor32* Bits() const { return FBits.data(); }
  TColor32* ScanLine(int y) { return FBits.data() + size_t(y) * size_t(FWidth); }
  const TColor32* ScanLine(int y) const { return FBits.data() + size_t(y) * size_t(FWidth); }
  TColor32* PixelPtr(int x, int y) { return ScanLine(y) + x; }
  const TColor32* PixelPtr(int x, int y) const { return ScanLine(y) + x; }

  // Unchecked pixel access.
  TColor32 Pixel(int x, int y) const { return *PixelPtr(x, y); }
  void SetPixel(int x, int y, TColor32 c) { *PixelPtr(x, y) = c; }

  // Clipped pixel access: reads outside the bitmap give 0, writes outside are dropped.
  TColor32 PixelS(int x, int y) const;
  void SetPixelS(int x, int y, TColor32 c);

  // Fills every pixel with one colour.
  void Clear(TColor32 color = 0xFF000000u);

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor32> FBits;
};

