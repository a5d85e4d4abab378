// The footprint of the retouch brushes: black on opaque white, blue 0 = full effect.
#pragma once

#include "platform/gr32/bitmap32.h"

// Size x Size pixels. The footprint fills an ellipse centred in the square whose width and
// height are the size less c / 2 of it, c = (100 - Hardness) / 100 * 0.9 (hardness 99: 0.9955
// of the size; 0: 0.55), then is blurred with the radius (100 - Hardness) * Size / 975.
// Without a custom picture (nullptr or empty) the ellipse is filled black; with one, the
// picture, its coloured pixels made grey, is stretched into the ellipse's rectangle. A size
// below 1 gives an empty bitmap.
void BuildBrushShape(TBitmap32& Shape, int Size, int Hardness, const TBitmap32* Custom = nullptr);

// A footprint picture as the brushes keep it once it is loaded: reduced (box average, each
// side on its own) to at most maxSize pixels a side, the largest footprint a brush takes, so
// that rebuilding the shape never goes through a huge picture. Smaller pictures are kept.
void ReduceBrushPicture(TBitmap32& picture, int maxSize);
