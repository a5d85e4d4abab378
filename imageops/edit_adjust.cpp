#include "imageops/edit_adjust.h"

#include <cstdint>

void ApplyBrightness(TBitmap32& bitmap, int amount) {
  if (amount == 0 || bitmap.Empty()) return;
  TByteTable t;
  for (int c = 0; c < 256; ++c) t[size_t(c)] = ClampByte(int64_t(c) + int64_t(c) * amount / 255);
  TColor32* p = bitmap.Bits();
  const size_t n = size_t(bitmap.Width()) * size_t(bitmap.Height());
  for (size_t i = 0; i < n; ++i) {
    const TColor32 v = p[i];
    p[i] = (v & 0xFF000000u) | (TColor32(t[(v >> 16) & 0xFF]) << 16) | (TColor32(t[(v >> 8) & 0xFF]) << 8) |
           TColor32(t[v & 0xFF]);
  }
  bitmap.Changed();
}
