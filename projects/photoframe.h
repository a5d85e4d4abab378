// A decorative frame around a photo, built from one small square tile repeated along the
// four edges with mitred corners. The outer side of every edge is the tile's top row.
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"

struct TFrameGeometry {
  int A = 0;         // side border (after the portrait reduction)
  int B = 0;         // top and bottom border
  TSize Frame;       // the frame drawn in tile space, F
  TSize Result;      // the framed picture, C
  TPoint PhotoAt;    // where the photo sits in the result
  bool Valid = false;  // false when the borders come out empty: nothing is framed
};

// The frame depth a for a photo width: round(percent / 100 x width), at least 1.
int FrameDepth(int photoWidth, int percent);

// The sizes of a frame of depth `a` pixels around a W x H photo with a t x t tile.
// keepProportions: the top and bottom borders follow the photo's proportions (a portrait
// photo gets its side borders reduced by 1.3); otherwise every border is a wide. Borders
// are at least 1; a depth below 1, a photo or a tile without pixels gives no frame.
TFrameGeometry PhotoFrameGeometry(int W, int H, int t, int a, bool keepProportions);

// The framed picture (every pixel opaque). A tile that is not square is cut to its centred
// square. A photo or tile without pixels, or a depth that
// leaves no border, gives a copy of the photo made opaque.
TBitmap32 ComposePhotoFrame(const TBitmap32& photo, const TBitmap32& tile, int a, bool keepProportions);
