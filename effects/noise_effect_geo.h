// The catalogue's noise mode: white, black or coloured noise of a level on a 24-bit picture.
// (The texture effects carry the same routine; one of the two is kept.)
#pragma once

#include "platform/ieimage/iebitmap.h"

class TRandomGen;

// type 0 white, 1 black (mono noise raised or lowered), 2 coloured.
void NoiseEffect(TIEBitmap& bitmap, int level, int type, TRandomGen& random);
