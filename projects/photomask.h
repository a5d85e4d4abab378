// The edges of a photo shaped by a greyscale mask picture over a chosen background.
#pragma once

#include "platform/gr32/bitmap32.h"

// The backgrounds the shaped photo lies on (the masks panel's "Тип фона", in list order).
enum class TMaskBackground {
  Solid = 0,   // the chosen colour
  Pale = 1,    // a pale copy of the photo on white (master alpha 50)
  Tinted = 2,  // the photo over the chosen colour with master alpha 80
};

// The photo with the mask's intensity as its alpha (white keeps the photo, black shows the
// background), over the background. The mask is stretched to the photo's size with the
// draft resampler's filter (a box when reducing, two neighbours by pixel centres when
// enlarging); its own alpha is ignored. The result is the photo's size and opaque. A mask
// without pixels leaves the photo as it is.
TBitmap32 ComposePhotoMask(const TBitmap32& photo, const TBitmap32& mask, TMaskBackground background,
                           TColor32 colour);
