// Pixel routines behind the editor's one-step commands, and the small helpers that other
// features share with them: 3 x 3 sharpening in 16.16 fixed point, alpha from a red plane
// or from a stretched mask, tiling a picture over another, the fade with the previous
// history state, and the shadows/highlights records of the lighting commands.
#pragma once

#include "pixlode/pixlode.h"

class TBitmap32;
class TIEBitmap;

// Sharpens a 24-bit bitmap in place. Each inner pixel, channel by channel:
// ((c * A + 32767) shr 16) - ((K * S + 32767) shr 16), clamped to 0..255, where S is the sum
// of c and its four edge neighbours, A = round(Alpha * 65536), K = round((Alpha - 1) / 5 *
// 65536). The one-pixel border is kept. Throws std::invalid_argument, changing nothing,
// when the bitmap is under 3 x 3 ("Bitmap must be at least 3x3") or Alpha is not within
// 1 < Alpha < 6 ("Alpha must be >1 and <6"). Other formats are made 24-bit first.
void Sharpen3x3(TIEBitmap& bitmap, float alpha);

// dst's alpha plane := the red byte of src, over the area both cover; pixels of dst beyond
// src keep their alpha (opaque when dst had no plane).
void SetAlphaFromRed(TIEBitmap& dst, const TIEBitmap& src);

// mask is made opaque and stretched (with its own resampler) to target's size; then every
// alpha of target := the intensity of the stretched mask there. Nothing happens when mask
// or target is empty.
void SetAlphaFromMask(TBitmap32& mask, TBitmap32& target);

// Copies of tile cover target side by side from its top-left corner, each drawn with the
// tile's own draw mode and master alpha and clipped to target. Nothing happens when either
// is empty.
void TileBitmap(const TBitmap32& tile, TBitmap32& target);

// The fade of the editor: previous (a copy of the earlier history state) is blended at
// master alpha 127 over photo from (0, 0); only the overlap changes, photo keeps its size.
void FadeWithPrevious(const TBitmap32& previous, TBitmap32& photo);

// The shadows/highlights records of the lighting commands.
enum class TLightingPreset { TooLight, TooDark, PseudoHDR, ContrastHDR, MaximumDetail };
TShadowHighlightParams LightingRecord(TLightingPreset preset);
// The record of CorrectLighting: (h, s, 50, 50, 50, 50, 100).
TShadowHighlightParams LightingRecord(int highlights, int shadows);

// From a copy of bitmap, shadows/highlights into bitmap with the record (highlights,
// shadows, 50, 50, 50, 50, 100) and the single-precision blur. No history step.
void CorrectLighting(TBitmap32& bitmap, int highlights, int shadows);
