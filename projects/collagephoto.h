// Tilting one collage photo: the picture turned about its centre on a canvas that holds it
// whole, transparent outside its turned outline with a soft edge, and the layer location
// that keeps the photo's centre where it was.
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"

// The size of the canvas that holds a w x h picture turned by `angle` degrees:
// |cos| w + |sin| h by |sin| w + |cos| h (not rounded).
TFloatPoint RotatedExtent(int w, int h, double angle);
// The turned picture, round(W') x round(H'). Its colours are the photo's made opaque; its
// alpha is the photo's alpha with the outer two rows and columns cleared, turned the same
// way, so the corners are transparent and the outline is soft. An empty photo or an angle
// that is not a number gives an empty bitmap.
TBitmap32 RotateCollagePhoto(const TBitmap32& photo, double angle);
// The layer location after the turn of a w x h bitmap: the same centre, the turned extent.
TFloatRect RotatedLocation(const TFloatRect& location, int w, int h, double angle);
