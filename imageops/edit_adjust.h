// Plain adjustments of 32-bit bitmaps shared by the edit panel and the calendar's crop
// window. ClampByte (proc_pixels.h) limits their results to 0..255. All divisions truncate
// toward zero; alpha is always kept.
#pragma once

#include "imageops/proc_pixels.h"
#include "platform/gr32/bitmap32.h"

// Every red, green and blue value c becomes ClampByte(c + (c * amount) div 255), the
// division truncating toward zero; alpha is kept. Nothing happens for amount 0.
void ApplyBrightness(TBitmap32& bitmap, int amount);

// Every red, green and blue value c moves away from 127 by d = (|127 - c| * amount) div 255:
// ClampByte(c + d) above 127, ClampByte(c - d) at or below it (a negative amount moves toward
// 127). Nothing happens for amount 0.
void ApplyContrast(TBitmap32& bitmap, int amount);

// The edit panel's brightness and contrast preview: brightness, then contrast, each only when
// its magnitude is above 1 (the sliders' -1 and 1 count as untouched).
void ApplyBrightnessContrast(TBitmap32& bitmap, int brightness, int contrast);

// Each channel c becomes ClampByte(c + (c * 2 * amount) div 255) with its own amount.
// Nothing happens when all three amounts are 0.
void ApplyColorBalance(TBitmap32& bitmap, int red, int green, int blue);

// Turns the picture by `angle` degrees, clockwise on screen for positive angles. The bitmap
// grows to the bounding box of the turned picture, round(|W cos a| + |H sin a|) by
// round(|W sin a| + |H cos a|), and the corners outside the picture are opaque white. The
// bitmap is sampled with a draft (smoothing) resampler when `interpolate` is set, else with
// nearest neighbour, and keeps that resampler afterwards.
void RotateFree(TBitmap32& bitmap, int angle, bool interpolate = true);
