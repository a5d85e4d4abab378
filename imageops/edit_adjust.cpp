/*
 * Changes tone and colour by building 256-entry byte tables and looking up each pixel's channels,
 * and rotates pictures by whole degrees into a canvas of a new size. Each table pass truncates and
 * clamps to bytes, so consecutive adjustments lose detail and their order matters. Rotation draws
 * into a separate bitmap, then resizes the original and copies the result back.
 */
#include "imageops/edit_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gr32/transforms.h"
#include "platform/rtl/portablemath.h"

namespace {

// Runs the three per-value tables over every pixel, row by row; alpha is kept.
void ApplyTables(TBitmap32& bitmap, const TByteTable& red, const TByteTable& green, const TByteTable& blue) {
  const int w = bitmap.Width();
  for (int y = 0; y < bitmap.Height(); ++y) {
    TColor32* p = bitmap.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const TColor32 v = p[x];
      p[x] = (v & 0xFF000000u) | (TColor32(red[(v >> 16) & 0xFF]) << 16) |
             (TColor32(green[(v >> 8) & 0xFF]) << 8) | TColor32(blue[v & 0xFF]);
    }
  }
  bitmap.Changed();
}

// c + (c * factor) div 255 for every value c, clamped.
TByteTable ScaleTable(int64_t factor) {
  TByteTable t;
  // Division truncates towards zero, so opposite factors move a value equally: 100 becomes 119
  // with factor 50 and 81 with -50. Zero stays zero.
  for (int c = 0; c < 256; ++c) t[size_t(c)] = ClampByte(int64_t(c) + int64_t(c) * factor / 255);
  return t;
}

}  // namespace

void ApplyBrightness(TBitmap32& bitmap, int amount) {
  if (amount == 0 || bitmap.Empty()) return;
  const TByteTable t = ScaleTable(amount);
  ApplyTables(bitmap, t, t, t);
}

void ApplyContrast(TBitmap32& bitmap, int amount) {
  if (amount == 0 || bitmap.Empty()) return;
  TByteTable t;
  for (int c = 0; c < 256; ++c) {
    // 127 is the fixed point. With amount 100, 200 moves by 28 to 228 and 50 by 30 to 20; a
    // negative amount makes d negative and pulls values towards 127.
    const int64_t d = int64_t(std::abs(127 - c)) * amount / 255;
    t[size_t(c)] = ClampByte(c > 127 ? c + d : c - d);
  }
  ApplyTables(bitmap, t, t, t);
}

void ApplyBrightnessContrast(TBitmap32& bitmap, int brightness, int contrast) {
  // Amounts of -1 and 1 are skipped here, though ApplyBrightness and ApplyContrast accept them.
  // Contrast works on the already brightened and clamped bytes.
  if (std::abs(brightness) > 1) ApplyBrightness(bitmap, brightness);
  if (std::abs(contrast) > 1) ApplyContrast(bitmap, contrast);
}

void ApplyColorBalance(TBitmap32& bitmap, int red, int green, int blue) {
  if ((red == 0 && green == 0 && blue == 0) || bitmap.Empty()) return;
  // Doubling in 64 bits avoids int overflow. A setting of 50 acts as factor 100 and takes 100 to
  // 139.
  ApplyTables(bitmap, ScaleTable(2 * int64_t(red)), ScaleTable(2 * int64_t(green)), ScaleTable(2 * int64_t(blue)));
}

void RotateFree(TBitmap32& bitmap, int angle, bool interpolate) {
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  const double theta = -double(angle);
  // The bounding box is computed in single precision; a quarter turn uses exact values so
  // that it swaps the sizes exactly.
  float c = 0, s = 0;
  // Brings negative and large angles into 0..359, so -90 becomes 270.
  const int quarter = ((angle % 360) + 360) % 360;
  if (quarter % 90 == 0) {
    c = quarter == 0 ? 1.0f : quarter == 180 ? -1.0f : 0.0f;
    s = quarter == 90 ? -1.0f : quarter == 270 ? 1.0f : 0.0f;
  } else {
    const double rad = theta * M_PI / 180.0;
    c = float(portable_math::Cos(rad));
    s = float(portable_math::Sin(rad));
  }
  const float wf = std::fabs(float(w) * c) + std::fabs(float(h) * s);
  const float hf = std::fabs(float(w) * s) + std::fabs(float(h) * c);
  const int nw = std::max(1, int(std::nearbyint(wf)));
  const int nh = std::max(1, int(std::nearbyint(hf)));

  TAffineTransformation t;
  t.SrcRect = {0, 0, double(w), double(h)};
  // The order matters: the picture's centre moves to the origin, is turned there, then moves to
  // the middle of the new box. The box's unrounded size is used, so 100 x 100 at 45 degrees shifts
  // by about 70.7 although the canvas is 141 wide.
  t.Translate(-w / 2.0, -h / 2.0);
  t.Rotate(theta);
  t.Translate(double(wf) / 2.0, double(hf) / 2.0);

  TBitmap32 r(nw, nh);
  // Corners the turned picture doesn't cover stay opaque white, and blending lets translucent
  // pixels show this white.
  r.Clear(0xFFFFFFFFu);
  bitmap.SetDrawMode(dmBlend);
  if (interpolate)
    bitmap.NewResampler<TDraftResampler>();
  else
    bitmap.NewResampler<TNearestResampler>();
  Transform(r, bitmap, t);
  bitmap.SetSize(nw, nh);
  std::copy(r.Bits(), r.Bits() + size_t(nw) * size_t(nh), bitmap.Bits());
  bitmap.Changed();
}
