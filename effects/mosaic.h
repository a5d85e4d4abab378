// Mosaic and cubism: cell effects on a 24-bit picture.
//
// Mosaic divides the picture into a lattice of squares (turned by an angle: 45 degrees gives
// diamonds) or hexagons; Cubism cuts it with random straight lines between two sides. Both
// then paint every cell with the average colour of its pixels, optionally separated by black
// contour lines, and optionally smoothed (each pixel the average of itself and its right,
// lower and lower-right neighbours).
//
// The parts: TPixels (a pixel buffer with optional 2 x 2 supersampling), TBinaryMask (the
// walls and the line rasteriser), TIndexMask (the cell labels), the point helpers, and the
// region labelling and painting. Rounding is halves to even; div truncates toward zero.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gr32/types32.h"
#include "platform/ieimage/iebitmap.h"

class TRandomGen;

// A picture as rows of blue, green, red bytes, each pixel Scale x Scale sub-pixels.
class TPixels {
public:
  TPixels() = default;

  int Width = 0, Height = 0;
  uint8_t Scale = 1;
  int ScaledWidth = 0, ScaledHeight = 0;
  std::vector<uint8_t> Data;  // ScaledHeight rows of ScaledRowBytes

  size_t ScaledRowBytes() const { return size_t(ScaledWidth) * 3; }
  size_t RowBytes() const { return size_t(Width) * 3; }
  uint8_t* Row(int y) { return Data.data() + size_t(y) * ScaledRowBytes(); }
  const uint8_t* Row(int y) const { return Data.data() + size_t(y) * ScaledRowBytes(); }

  // Rows at the scaled size, every byte `fill`.
  void SetSize(int width, int height, int scale, uint8_t fill);
  // Size and rows from a 24-bit bitmap (other formats are read through their colours); with
  // scale > 1 each pixel is repeated into its Scale x Scale block.
  void LoadFromBitmap(const TIEBitmap& bitmap, int scale);
  // The sub-pixel (x, y): blue, green, red.
  TRGB GetPixel(int x, int y) const;
  // Scale 1: sets the pixel when it lies inside. Scale > 1: paints the block of pixel (x, y),
  // leaving out sub-pixels in the last scaled row or column (smoothing never reads them).
  void SetPixel(int x, int y, uint8_t blue, uint8_t green, uint8_t red);
  // Scale 2 becomes Scale 1 by smoothing (see the top of the file).
  void Downsample();
  // Downsamples when Scale is not 1, then writes the rows into a 24-bit bitmap of its size.
  void SaveToBitmap(TIEBitmap& bitmap);
};

// One value per pixel: non-zero (read as -1) = open, 0 = wall or already labelled.
class TBinaryMask {
public:
  int Width = 0, Height = 0;
  std::vector<uint8_t> Open;

  void SetSize(int width, int height, int fill);
  void Fill(int value);
  void SetValue(int x, int y, int value) {
    if (x >= 0 && y >= 0 && x < Width && y < Height) Open[size_t(y) * size_t(Width) + size_t(x)] = value != 0;
  }
  int GetValue(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return Open[size_t(y) * size_t(Width) + size_t(x)] ? -1 : 0;
  }
  // A line from (x1, y1) to (x2, y2) with a square brush of `width` pixels (0 draws one
  // pixel wide). Pixels outside the mask are ignored.
  void DrawLine(int x1, int y1, int value, int width, int y2, int x2);
};

// The cell label of every pixel (0 = none).
class TIndexMask {
public:
  int Width = 0, Height = 0;
  std::vector<int32_t> Labels;

  void SetSize(int width, int height, int fill);
  void Fill(int value);
  int32_t& At(int x, int y) { return Labels[size_t(y) * size_t(Width) + size_t(x)]; }
  int32_t At(int x, int y) const { return Labels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// A point on the edge of a W x H picture: side 1 top, 2 right, 3 bottom, 4 left; the free
// coordinate is RandomRange(0, side length - 1).
TPoint RandomEdgePoint(int width, int height, int side, TRandomGen& random);
// b - a.
inline TPoint PointDiff(TPoint a, TPoint b) { return {b.X - a.X, b.Y - a.Y}; }
// The point turned about the centre by `angle` degrees, each coordinate rounded.
TPoint RotateAround(TPoint point, TPoint centre, double angle);

// Labels the open areas of the mask (which it closes): scans from the pixel after the last
// seed in row order, fills each seed's area by waves that never go upwards (the first point
// of each wave also takes its left neighbour). Returns one more than the number of cells.
int LabelRegions(TBinaryMask& mask, TIndexMask& index);
// Gives each unlabelled pixel the label of the pixel before it in row order (walls vanish).
void FillContours(TIndexMask& index);
// Paints every target pixel with the average colour (from `source`) of its cell; label 0 is
// black. Sums are 64-bit.
void PaintRegionAverages(int labelCount, const TIndexMask& index, const TPixels& source, TPixels& target);

// Draws the walls (value 0) of the mosaic lattice into `walls`, which has the picture's size:
// cells, angle, contour and shape as for Mosaic.
void DrawMosaicLattice(TBinaryMask& walls, int cells, double angle, int contour, int shape);
// The lattice mosaic. cells: the number of cells the picture is divided into (below 1 reads
// 1); angle in degrees; contour: the width of the black lines (below 1: none); shape 0 square,
// 1 hexagon. The bitmap becomes 24-bit.
void Mosaic(TIEBitmap& bitmap, int cells, double angle, bool smooth, int contour, int shape);
// Cubism with `lines` random lines (at least one pixel wide).
void Cubism(TIEBitmap& bitmap, int lines, int contour, bool smooth, TRandomGen& random);
