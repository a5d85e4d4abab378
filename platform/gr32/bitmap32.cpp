#include "platform/gr32/bitmap32.h"

#include <algorithm>
#include <new>

const char* const kAllocFailedText =
    "Not enough memory for the picture: reduce the calendar heading or switch it off.";

EBitmapAllocError::EBitmapAllocError() : std::runtime_error(kAllocFailedText) {}

void TBitmap32::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == 0 || height == 0) {
    width = 0;
    height = 0;
  }
  if (width == FWidth && height == FHeight) return;
  try {
    std::vector<TColor32> bits(size_t(width) * size_t(height), 0u);
    FBits.swap(bits);
  } catch (const std::bad_alloc&) {
    throw EBitmapAllocError();
  } catch (const std::length_error&) {
    throw EBitmapAllocError();
  }
  FWidth = width;
  FHeight = height;
}

TColor32 TBitmap32::PixelS(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return Pixel(x, y);
}

void TBitmap32::SetPixelS(int x, int y, TColor32 c) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  SetPixel(x, y, c);
}

void TBitmap32::Clear(TColor32 color) { std::fill(FBits.begin(), FBits.end(), color); }

