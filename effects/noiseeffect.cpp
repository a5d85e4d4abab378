/*
 * Turns the picture 24-bit and picks the mono or colour noise routine by type, drawing from the
 * caller's generator; a negative level counts as 0.
 */
#include "effects/noiseeffect.h"

#include <algorithm>

#include "imageops/pixel_filters.h"

void NoiseEffect(TIEBitmap& bitmap, int level, int type, TRandomGen& random) {
  if (bitmap.IsEmpty()) return;
  bitmap.SetPixelFormat(ie24RGB);
  const unsigned amount = unsigned(std::max(0, level));
  switch (type) {
    case 0: AddMonoNoise(bitmap, amount, true, random); break;
    case 1: AddMonoNoise(bitmap, amount, false, random); break;
    case 2: AddColorNoise(bitmap, amount, random); break;
    default: break;
  }
}
