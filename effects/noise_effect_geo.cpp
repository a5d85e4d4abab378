/*
 * Adds colour noise for type 2 and mono noise for every other type; a negative level leaves the
 * bitmap untouched.
 */
#include "effects/noise_effect_geo.h"

#include "imageops/pixel_filters.h"

void NoiseEffect(TIEBitmap& bitmap, int level, int type, TRandomGen& random) {
  if (bitmap.IsEmpty() || level < 0) return;
  if (bitmap.PixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
  if (type == 2) AddColorNoise(bitmap, unsigned(level), random);
  else AddMonoNoise(bitmap, unsigned(level), type == 0, random);
}
