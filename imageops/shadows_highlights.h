// The shadows/highlights correction: a blurred neighbourhood copy of the photo, then the
// per-pixel kernel adjust_sh of the Pixlode library.
#pragma once

#include "pixlode/pixlode.h"
#include "platform/gr32/bitmap32.h"

// Photos with a side below this are blurred at full size; larger ones through a copy whose
// long side is kReducedLongSide pixels.
constexpr int kReductionThreshold = 375;
constexpr int kReducedLongSide = 250;

// Corrects Source into Target (which ends with Source's size and Source's alpha). Target's
// update count is raised for the call; no change notification is sent, callers refresh
// their views. UseSingle chooses GaussianBlur32Single (true, what every caller passes) or
// GaussianBlur32 for the neighbourhood copy, blurred with radius Params.Radius / 100 * 10 +
// 0.01 on the reduced copy.
void AdjustShadowsHighlights(const TBitmap32& Source, TBitmap32& Target,
                             const TShadowHighlightParams& Params, bool UseSingle);

// Fills Target with a blurred copy of Source at Source's size. Blur radius r = Radius * 10 +
// 0.01. Photos with a side below 375 are copied and blurred in place; larger ones are shrunk
// to the reduced size (nearest neighbour, or Source's own resampler), blurred there and
// stretched back through a cubic kernel.
void MakeBlurredCopy(const TBitmap32& Source, TBitmap32& Target, bool UseSingle, double Radius);

// Size of the reduced copy: long side 250, proportions kept, the other side rounded (halves
// to even) and never below 1 pixel.
TSize BlurredCopyReducedSize(int Width, int Height);
