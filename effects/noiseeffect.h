// The noise mode of the effects catalogue, also used for the grain of the old-photo look.
#pragma once

#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/random.h"

// Makes the bitmap 24-bit, then adds noise of the given level: type 0 white (mono noise
// upwards), 1 black (mono noise downwards), 2 colour noise; other types change only the
// format. Draws from `random`.
void NoiseEffect(TIEBitmap& bitmap, int level, int type, TRandomGen& random = DefaultRandom());
