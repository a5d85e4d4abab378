// Colour reduction to a palette, used when a picture must become ie8p (GIF writing, the
// pixel-format conversion to ie8p).
#pragma once

#include <vector>

#include "platform/ieimage/iebitmap.h"

// Chooses at most maxColours (1..256) palette colours for a 24-bit bitmap. A picture with at
// most maxColours distinct colours keeps exactly those, in the order a row-by-row scan first
// meets them. Otherwise the colours are split by median cut over a 5-bit-per-channel
// histogram, each palette entry the pixel-weighted mean of its box.
std::vector<TRGB> IEQuantizePalette(const TIEBitmap& source24, int maxColours);

// Maps every pixel of a 24-bit bitmap to the nearest palette entry (squared RGB distance,
// lowest index on ties) and returns the ie8p bitmap. The alpha plane is not copied.
TIEBitmap IEMapToPalette(const TIEBitmap& source24, const std::vector<TRGB>& palette);
