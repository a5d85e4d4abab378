// The catalogue routines that need no texture: solarization, night and brightness presets,
// fish-eye, twirl, mirror and rotation, blur, engraving, combinations, multi-photo, and the
// lens of the main window's optics commands.
//
// Pictures are 24-bit TIEBitmaps (other formats are converted first). A routine with a
// progress flag steps the bar row by row when the flag is kProgressFlag and a bar is given;
// a routine with a size mode shows the bar during the work at full size (mode 0).
// Rounding is halves to even.
#pragma once

#include <cstdint>

#include "effects/effectprogress.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/iebitmap.h"

class TImageEnProc;

// Copies the rectangle (xs, ys, sw, sh) of src onto (xd, yd, dw, dh) of dst, by nearest
// neighbour when the sizes differ: destination column x takes source column
// xs + (((x - xd) * Trunc(sw / dw * 16384)) shr 14), rows alike. Clipped to the destination;
// source positions outside src repeat its edge. Both must be 24-bit.
void CopyRectScaled(const TIEBitmap& src, int xs, int ys, int sw, int sh, TIEBitmap& dst, int xd, int yd, int dw,
                    int dh);

// Every channel c := the low byte of step * Round(c / step) (step 20: 250 -> 240, 255 -> 4).
void SolarizeBitmap(int step, TIEBitmap& bitmap, TEffectProgress* progress = nullptr);

// Presets 0..11 (darkened channels, then contrast or saturation).
void NightEffect(TImageEnProc& proc, int preset);
// Presets 0..11 of one brightness, contrast and saturation call.
void BrightnessContrastPreset(TImageEnProc& proc, int preset);

// The bilinear sample at (sx, sy) with wrap-around at the edges, into out[0..2] (blue, green,
// red). False (out untouched) when the point is not finite or lies beyond +-2^30.
bool SampleWrapped(const TIEBitmap& bitmap, float sx, float sy, uint8_t out[3]);
// atan(dy / dx), plus pi for dx < 0, +-pi/2 on the vertical axis.
float PolarAngle(float dx, float dy);

// strength 1..16: R = (0.05 strength + 0.6) * the longer side.
void FishEyeEffect(TIEBitmap& bitmap, int progressFlag, int strength, TEffectProgress* progress = nullptr);
// preset 0..15: K = (16 - preset) * Round(W / 20); K = 0 leaves the picture as it is.
void TwirlEffect(TIEBitmap& bitmap, int preset, int progressFlag, TEffectProgress* progress = nullptr);
// preset 0..7: half mirrors (0, 1, 7), half turn, flips and quarter turns.
void MirrorRotateEffect(TIEBitmap& bitmap, int preset);
// mode 0: the in-place four-corner defocus at distance `amount`; mode 1: a Gaussian blur of
// radius W / 300 * amount.
void BlurEffect(TIEBitmap& bitmap, int amount, int progressFlag, int mode, TEffectProgress* progress = nullptr);
// preset 0..11: black and white by a threshold, some coloured, 4..7 in two-tone ink.
void EngravingEffect(TIEBitmap& bitmap, int preset, int sizeMode, TEffectProgress* progress = nullptr);
// preset 0..11: the picture and its mirror side by side (0, 1; half height), above their
// reflection (2, 3), or four colorized quarters (4..11).
void CombinationEffect(TIEBitmap& bitmap, int preset, int sizeMode, TEffectProgress* progress = nullptr);
// The picture tiled into squares of side Round(W / (strength + 5)), then the fish-eye of the
// same strength unless the strength is 5 or 6.
void MultiPhotoEffect(TIEBitmap& bitmap, int progressFlag, int strength, TEffectProgress* progress = nullptr);
// The lens of the optics commands: a bloat of the given power, or the fish-eye for 10.
void LensTransform32(TBitmap32& bitmap, float power);
