// The arithmetic of the mesh warp: brush meshes, one stroke into the main displacement mesh,
// and rendering the photo through the mesh. Vectors are 16.16 fixed point (65536 = one pixel).
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/transforms.h"
#include "platform/gr32/views/brushaux.h"

// Fills the brush meshes for a brush of `size` x `size` cells. Cell (i, j) lies at the brush
// coordinates x = i * (2 / (size - 1)) - 1, y likewise, with weight B = brush.GetWeight(x, y).
// Warp: mesh 0 only, every cell (B, B). Zoom: both meshes, every cell the displacement (times
// B) from the cell to where its radius shrinks: r' = r - (1 - (1 - r) * k) * 0.1.
void BuildBrushMeshes(TVectorMap meshes[2], int size, const TGenericBrush& brush, bool zoom, float k);

// The state a stroke carries to the next: where the brush mesh's top-left corner was, and the
// smoothed drag amount.
struct TWarpStroke {
  TPoint LastPos;
  TFixedVector LastDelta;
};

// One stroke with the brush mesh's top-left corner at p (photo pixels): every cell of `brush`
// that lies inside `main` takes the main mesh sampled at its own position moved by the brush
// vector times the drag amount, plus that moved brush vector. Warp: the drag amount is the
// halved sum of the move since the last stroke and the last amount (so it dies away while the
// pointer rests); zoom: 1. Returns the rectangle of `main` that changed (maybe empty).
TRect WarpAt(TVectorMap& main, const TVectorMap& brush, TVectorMap& temp, TPoint p, bool zoom, TWarpStroke& stroke);

// Clears `rect` of the view picture to 0 and draws the source through the remap there (the
// whole picture when rect is the picture's rectangle).
void RenderThroughMesh(TBitmap32& view, const TBitmap32& source, const TRemapTransformation& remap, const TRect& rect);
