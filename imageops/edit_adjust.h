// Plain adjustments of 32-bit bitmaps shared by the edit panel and the calendar's crop
// window. ClampByte (proc_pixels.h) limits their results to 0..255.
#pragma once

#include "imageops/proc_pixels.h"
#include "platform/gr32/bitmap32.h"

// Every red, green and blue value c becomes ClampByte(c + (c * amount) div 255), the
// division truncating toward zero; alpha is kept. Nothing happens for amount 0.
void ApplyBrightness(TBitmap32& bitmap, int amount);
