// The crop frame of the edit panel as plain geometry: where it starts, how its number
// fields shape it, the presets, and the crop itself.
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"

#include <QSize>

// The frame a crop starts with on a w x h photo: a margin of 5 % of the width on every side.
// A panorama too flat for that margin (0.1 w >= h) gets top and bottom margins of 5 % of its
// height instead, so the frame never turns inside out.
TFloatRect InitialCropFrame(int width, int height);

// The frame reshaped from its number fields (w, h, both positive). Proportional: left, top
// and width stay, bottom := top + round(|right - left| / (w / h)). Exact: left and top stay,
// the frame becomes w x h. With `portrait` the two numbers swap places (the presets are
// written landscape; the box turns the frame upright).
TFloatRect ShapeCropFrame(const TFloatRect& frame, int w, int h, bool exact, bool portrait);

// The preset list's sizes by index; index 0 ("not chosen") and unknown indexes give an
// empty size, which leaves the number fields as they are.
QSize CropPresetSize(int index);
inline constexpr int kCropPresetCount = 6;

// The photo's pixels under the frame: the frame is put in order, clamped to the photo and
// rounded (halves to even); the result is at least 1 x 1 inside a non-empty photo. Empty
// for an empty photo.
TRect CropSourceRect(const TFloatRect& frame, int width, int height);

// Replaces the photo by its part under the frame (CropSourceRect). Nothing happens to an
// empty photo. Throws EBitmapAllocError (photo unchanged) when memory runs out.
void CropToRect(TBitmap32& photo, const TFloatRect& frame);
