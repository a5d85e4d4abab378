// Small stand-alone pixel filters that the editor's commands, the texture effects and the
// project decorations call: hue/lightness/saturation correction, pixel scatter, emboss and
// bump map, colour and mono noise, split blur, wet glass, tiling, a 3 x 3 convolution and
// the unsharp mask built on it.
//
// Filters on TBitmap32 use its 0xAARRGGBB words. Filters on 24-bit pictures take a
// TIEBitmap and work on its rows of blue, green, red bytes; the filters that change a bitmap
// in place convert one in another pixel format to 24 bits first. None of them records a
// history step.
//
// Arithmetic: "div" truncates toward zero, shifts are on non-negative values, round is to
// the nearest integer with halves to even, and every channel result is clamped to 0..255.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/random.h"

// Rounds halves to even into a range that integer arithmetic on pixel coordinates and
// channel values cannot overflow; NaN gives 0.
inline int SafeRound(double v) {
  constexpr double kLimit = double(1 << 30);
  if (std::isnan(v)) return 0;
  if (v > kLimit) return 1 << 30;
  if (v < -kLimit) return -(1 << 30);
  return int(std::nearbyint(v));
}

// ---------------------------------------------------------------------------------------
// Hue, lightness and saturation

// Saturation factor: the saturation itself when it is 0 or less, else
// round(1.7 ^ (saturation / 25.5) * 14.5) (1 -> 15, 150 -> 329, 255 -> 2923).
int HLSSaturationFactor(int saturation);
// Lightness table: i + ((255 - i) * L) shr 8 for L >= 0, i - (i * -L) shr 8 for L < 0.
std::array<uint8_t, 256> HLSLightnessTable(int lightness);

// target := source corrected. Hue is clamped to -180..180 degrees, saturation and lightness
// to -255..255. The target takes the source's size; alpha is copied. Source and target may
// be the same bitmap.
void HLSCorrect(const TBitmap32& source, TBitmap32& target, int hue, int saturation,
                int lightness);

// n div d for 0 <= n <= 65535 and 1 <= d <= 512 by a multiplication with a tabled
// reciprocal (the divisions of the HLS conversion); exact over the whole range.
uint32_t SmallDivide(uint32_t n, uint32_t d);

// ---------------------------------------------------------------------------------------
// Scatter and noise (random draws from the generator handed in)

// For every pixel, rows from the top and each row from the left, draws dx then dy in
// 0..2r and swaps the pixel with the one at (x + dx - r, y + dy - r) when that lies inside.
void ScatterPixels(TBitmap32& bitmap, int radius, TRandomGen& random);

// Per pixel three draws Random(a), for blue, green and red in this order; each channel :=
// clamp(draw + channel - a div 2).
void AddColorNoise(TIEBitmap& bitmap, unsigned amount, TRandomGen& random);
// Per pixel one value v = Random(a) + a div 2 (up) or Random(a) - a div 2 (not up), added to
// all three channels.
void AddMonoNoise(TIEBitmap& bitmap, unsigned amount, bool up, TRandomGen& random);

// ---------------------------------------------------------------------------------------
// Emboss and bump map

class TEmbossFilter {
public:
  double Azimuth = 30.0;    // degrees, direction of the light in the image plane
  double Elevation = 45.0;  // degrees, height of the light above the plane
  uint16_t Depth = 20;      // relief depth (smaller is steeper)
  uint8_t EmbossMode = 1;   // 1 emboss (grey relief), 0 bump map (the colours shaded)
  uint8_t Channel = 0;      // 0 red, 1 green, 2 blue, 3 intensity: makes the height field

  // The light constants derived from the fields.
  struct TLight {
    double Lx, Ly, Lz, Nz, Nz2, NzLz, Background;
  };
  TLight EmbossInit() const;

  // Embosses the bitmap in place. Pictures with fewer than 3 rows or columns are left as
  // they are: the relief needs a row and a column on each side.
  void Execute(TBitmap32& bitmap) const;
};

// ---------------------------------------------------------------------------------------
// Blurs, displacement and tiling on 24-bit pictures

// Four-point blur in place, rows from the top (rows above are already blurred when read):
// each channel := the mean (shr 2) of the pixels d to the left and right in the rows d
// above and below, each neighbour falling back to the pixel's own row or column where it
// would lie outside. Nothing happens for d <= 0.
void SplitBlur(TIEBitmap& bitmap, int distance);
// n + 1 passes of SplitBlur with distance 3; none for n < 0.
void SplitBlurRepeated(TIEBitmap& bitmap, int count);

// Displaces the source by a map: for each pixel (x, y), m = the map's blue byte there and
// the target pixel := source (x + dx[m], y + dy[m]) when that lies inside the source, with
// dx[i] = round(A cos(i / P)), dy[i] = round(-A sin(i / P)). An amplitude below 5 (or not a
// number) counts as 5, a period below 10 as 10. Source and target may be the same bitmap,
// in which case pixels already moved are read again as the pass goes on. Only the area
// that the source, the map and the target all cover is processed; all three must be
// 24-bit (nothing happens otherwise).
void WetGlass(const TIEBitmap& source, const TIEBitmap& map, TIEBitmap& target,
              double amplitude, double period);

// The whole picture reduced into a square tile of side c = min(W div 2, s, H div 2) and
// repeated over it from the top-left corner (partial tiles at the right and bottom edges).
// Nothing happens when c < 1.
void TileImage(TIEBitmap& bitmap, int size);

// ---------------------------------------------------------------------------------------
// 3 x 3 convolution and unsharp mask on 32-bit bitmaps

// Weights in row order: the row above (x - 1, x, x + 1), the centre row, the row below.
using TKernel3x3 = std::array<int, 9>;

// Per colour channel of every inner pixel: clamp(bias + sum div divisor) over the unchanged
// input. Alpha and the one-pixel border stay as they are. A divisor of 0 counts as 1.
void ConvolveBitmap3x3(const TKernel3x3& weights, int divisor, int bias, TBitmap32& bitmap);

// target := a sharpened copy of source (target may be source). Mode 0 (what the editor
// uses): clamp(source + round(amount * (source - soft blur))); mode 1: clamp(source +
// round(amount * edges)), the edges being a clamped Laplacian. Alpha is the source's.
void UnsharpMask32(TBitmap32& target, const TBitmap32& source, int mode, float amount);

// target := a pixel copy of source (sized to it); withProperties also copies the draw mode,
// master alpha and outer colour. Does nothing when either bitmap is missing.
void CopyBitmap32(TBitmap32* target, const TBitmap32* source, bool withProperties);
