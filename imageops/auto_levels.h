// One-click tone corrections: automatic levels (each colour channel stretched on its own)
// and automatic contrast (one stretch for all channels, measured on intensity).
#pragma once

#include <array>
#include <cstdint>

#include "platform/gr32/bitmap32.h"

// The histogram ends and the stretch table, shared by both corrections and exposed so that
// their arithmetic can be checked on its own.
namespace autolevels {

using THistogram = std::array<uint64_t, 256>;
using TStretchTable = std::array<uint8_t, 256>;

// Pixels allowed to saturate at each end: 0.5 % of the pixel count, rounded halves to even
// (N * 1 / 200 + 0.5, so 1000 pixels give 6 and 1,000,000 give 5000).
uint64_t ClipLimit(uint64_t pixelCount);

// Smallest value whose cumulative count from 0 exceeds limit (255 for an empty histogram).
int LowEnd(const THistogram& h, uint64_t limit);
// Largest value whose cumulative count from 255 exceeds limit (0 for an empty histogram).
int HighEnd(const THistogram& h, uint64_t limit);

// out[v] = round((v - low) * 255 / (high - low)), halves to even, clamped to 0..255.
// Requires high > low.
TStretchTable StretchTable(int low, int high);

// Intensity of a pixel: (61 R + 174 G + 21 B) shr 8.
constexpr int Intensity(TColor32 c) {
  return (61 * int(RedComponent(c)) + 174 * int(GreenComponent(c)) + 21 * int(BlueComponent(c))) >> 8;
}

}  // namespace autolevels

// Carries the two corrections. It holds no state; both change the bitmap in place, keep
// alpha and record nothing in the history (the callers do).
class TImaBest {
public:
  // Each of red, green and blue is stretched between its own clipped ends. When any one
  // channel has no spread (high <= low), the bitmap is left as it is.
  void AutoLevels(TBitmap32& bitmap) const;
  // One stretch, found on the intensity histogram, applied to all three channels, so grey
  // pixels stay grey. Nothing changes when the intensity has no spread.
  void AutoContrast(TBitmap32& bitmap) const;
};
