// Soft shadows and plain fills. AddSoftShadowBitmap is a plain function over a TIEBitmap
// so that other units can give a picture its shadow without a processing object.
#pragma once

#include <cstdint>
#include <functional>

#include "imageops/resample.h"
#include "platform/ieimage/iebitmap.h"

// Canvas growth of the shadow: max(2 max(|dx|, |dy|) + trunc(5 sigma), 1). The blur reaches
// at most 100 pixels, so the sigma share is limited to 200 pixels: larger sigmas would only
// add transparent border.
int64_t SoftShadowMargin(int dx, int dy, double sigma);

// Shadow of the picture's alpha shape: blurred with sigma, moved by (dx, dy), coloured and
// merged under the picture (rgb: 3 channels; alpha: 1 channel of the same size).
// `shape` receives nothing: it is the caller's copy of the alpha before the blur.
void SoftShadowApply(const TPixView& rgb, const TPixView& alpha, int dx, int dy, double sigma, TRGB colour,
                     int intensity, TProgress* progress = nullptr);

// The whole shadow on a 24-bit or one-bit bitmap: canvas growth (enlarge), blur, offset,
// merge. The alpha plane's full flag is cleared. Does nothing on other formats.
void AddSoftShadowBitmap(TIEBitmap& bmp, int dx, int dy, double sigma, bool enlarge, TRGB colour, int intensity,
                         const std::function<void(int)>& progress = {});

// Fills columns x1 .. x2 - 1 of rows y1 .. y2 - 1: 24-bit pixels with the colour, one-bit
// pixels white when its red part is not 0.
void FillRegion(TIEBitmap& bmp, int x1, int y1, int x2, int y2, TRGB colour,
                const std::function<void(int)>& progress = {});
