// Turning a pointer move into brush stamps along the straight line between two positions.
#pragma once

#include "imageops/retouch_brushes.h"
#include "platform/gr32/types32.h"

// Walks the pixel line (Bresenham) from Last to New and stamps Brush onto Dest (source and
// destination at the same position) at each visited position whose distance from the last
// stamped one is at least Spacing; the walk starts with Last as the last stamped position, so
// Last itself is not stamped again. Last becomes the position of the last stamp (unchanged
// when the move placed none).
void StampLine(TGTBrush& Brush, TPoint& Last, TBitmap32& Dest, double Spacing, TPoint New);
