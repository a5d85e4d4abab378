// Geometric transformations of bitmaps and the displacement map TVectorMap.
//
// Coordinates: pixel (i, j) covers [i, i + 1) x [j, j + 1); its centre is (i + 0.5, j + 0.5).
// A transformation maps source points to destination points (Transform) and back
// (ReverseTransform). Transform(dst, src, T) visits every destination pixel inside T's
// destination bounds (and inside the optional clip), maps its centre back into the source and,
// when that point lies inside T.SrcRect and inside the source bitmap, samples the source there
// with the source's resampler (resamplers.h; taps past the source's edge repeat its edge
// pixels) and combines the sample over the destination pixel with the source's draw mode,
// combine mode and master alpha. Destination pixels whose centre maps outside keep their value.
// A transformation computes one destination row at a time, so no virtual call runs per pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"

class TTransformation {
public:
  virtual ~TTransformation() = default;

  // The part of the source that is transformed.
  TFloatRect SrcRect;

  virtual TFloatPoint Transform(TFloatPoint p) const = 0;
  virtual TFloatPoint ReverseTransform(TFloatPoint p) const = 0;
  // Reverse-maps the n points (x0 + i, y), i = 0 .. n - 1, into u[i], v[i]; a point with no
  // source gives NaN. The default calls ReverseTransform for each point.
  virtual void ReverseTransformRow(double x0, double y, int n, double* u, double* v) const;
  // The destination area that the source rectangle can reach.
  virtual TFloatRect GetTransformedBounds() const;
};

// Affine map: a 3 x 3 matrix applied to source points (x, y, 1). Each call composes a step
// after the ones before it. Rotate(alpha) turns by alpha degrees counter-clockwise as seen on
// screen (y down): x' = x cos a + y sin a, y' = -x sin a + y cos a; multiples of 90 degrees
// use exact sines and cosines.
class TAffineTransformation : public TTransformation {
public:
  TAffineTransformation() { Clear(); }
  void Clear();
  void Translate(double dx, double dy);
  void Scale(double sx, double sy);
  void Scale(double s) { Scale(s, s); }
  void Rotate(double alpha);
  void Rotate(double cx, double cy, double alpha);
  void Skew(double fx, double fy);

  double Matrix[3][3];

  TFloatPoint Transform(TFloatPoint p) const override;
  TFloatPoint ReverseTransform(TFloatPoint p) const override;
  void ReverseTransformRow(double x0, double y, int n, double* u, double* v) const override;

private:
  void Compose(const double m[3][3]);
  bool Inverse(double inv[3][3]) const;
};

// Projective map of SrcRect onto the quadrilateral whose corners are (X0, Y0) top-left,
// (X1, Y1) top-right, (X2, Y2) bottom-right and (X3, Y3) bottom-left.
class TProjectiveTransformation : public TTransformation {
public:
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;

  TFloatPoint Transform(TFloatPoint p) const override;
  TFloatPoint ReverseTransform(TFloatPoint p) const override;
  void ReverseTransformRow(double x0, double y, int n, double* u, double* v) const override;
  TFloatRect GetTransformedBounds() const override;

private:
  // Unit square -> quadrilateral, and its inverse; false when the corners are degenerate.
  bool Forward(double m[3][3]) const;
  bool Backward(double m[3][3]) const;
};

// A displacement vector in 16.16 fixed point (65536 = one pixel).
struct TFixedVector {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TFixedVector&, const TFixedVector&) = default;
};

// (a * b) shr 16 of the 64-bit product, rounding toward minus infinity.
constexpr int32_t FixedMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * int64_t(b)) >> 16); }

// Width x Height vectors, row by row. Vectors outside the map count as (0, 0).
class TVectorMap {
public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  // A different size discards every vector and sets all to (0, 0); the same size keeps them.
  // Throws EBitmapAllocError when the memory cannot be had.
  void SetSize(int width, int height);
  void Clear();  // every vector (0, 0)

  TFixedVector* Vectors() { return FVectors.data(); }
  const TFixedVector* Vectors() const { return FVectors.data(); }
  TFixedVector& FixedVector(int x, int y) { return FVectors[size_t(y) * size_t(FWidth) + size_t(x)]; }
  const TFixedVector& FixedVector(int x, int y) const {
    return FVectors[size_t(y) * size_t(FWidth) + size_t(x)];
  }
  TFixedVector FixedVectorS(int x, int y) const;
  void SetFixedVectorS(int x, int y, TFixedVector v);
  // Bilinear sample at the 16.16 position (X, Y): ix = X shr 16 (floor), fx = X's low 16 bits,
  // likewise iy, fy; with A = V(ix, iy), B = V(ix + 1, iy), C = V(ix, iy + 1),
  // E = V(ix + 1, iy + 1) and mix(a, b, f) = a + FixedMul(b - a, f):
  // mix(mix(A, B, fx), mix(C, E, fx), fy), per component.
  TFixedVector FixedVectorX(int32_t X, int32_t Y) const;

private:
  int FWidth = 0;
  int FHeight = 0;
  TPixelStore<TFixedVector> FVectors;
};

// Displacement through a vector map. The map covers MappingRect in the destination; the
// destination pixel centre p samples the source at
//   SrcRect.TopLeft + (p - MappingRect.TopLeft) * SrcRect.Size / MappingRect.Size
//   + (ScaleX * X, ScaleY * Y) / 65536,
// (X, Y) being the vector of the map cell that p lies in. With SrcRect = MappingRect = the
// picture and a zero map, the result is a copy. Transform (forward) ignores the vectors.
class TRemapTransformation : public TTransformation {
public:
  TVectorMap& VectorMap() { return FMap; }
  const TVectorMap& VectorMap() const { return FMap; }
  TFloatRect MappingRect;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  void SetScalingFactors(double sx, double sy) {
    ScaleX = sx;
    ScaleY = sy;
  }

  TFloatPoint Transform(TFloatPoint p) const override;
  TFloatPoint ReverseTransform(TFloatPoint p) const override;
  void ReverseTransformRow(double x0, double y, int n, double* u, double* v) const override;
  TFloatRect GetTransformedBounds() const override { return MappingRect; }

private:
  TFixedVector CellVector(double px, double py) const;
  TVectorMap FMap;
};

// Radial lens maps inside the ellipse inscribed in SrcRect (outside it, and at its centre,
// points map to themselves). With c the centre, (hw, hh) the half sizes and
// r = |((x - cx) / hw, (y - cy) / hh)|, a destination point at r < 1 takes the source point on
// the same ray at radius g(r):
//   bloat:    g(r) = r * (1 - BloatPower * (1 - r)^2)   (positive powers magnify the middle,
//             negative ones shrink it; the map stays one-to-one for -3 < BloatPower < 1)
//   fish-eye: g(r) = asin(r) * 2 / pi                    (a hemisphere seen from above: the
//             middle magnified about 1.57 times, the rim unchanged)
// The destination bounds are SrcRect.
class TRadialTransformation : public TTransformation {
public:
  TFloatPoint Transform(TFloatPoint p) const override;
  TFloatPoint ReverseTransform(TFloatPoint p) const override;
  TFloatRect GetTransformedBounds() const override { return SrcRect; }
  virtual double SourceRadius(double r) const = 0;
};

class TBloatTransformation : public TRadialTransformation {
public:
  double BloatPower = 0.3;
  double SourceRadius(double r) const override;
  void ReverseTransformRow(double x0, double y, int n, double* u, double* v) const override;
};

class TFishEyeTransformation : public TRadialTransformation {
public:
  double SourceRadius(double r) const override;
  void ReverseTransformRow(double x0, double y, int n, double* u, double* v) const override;
};

// Draws src into dst through the transformation (see the top of this file).
void Transform(TBitmap32& dst, const TBitmap32& src, const TTransformation& t);
void Transform(TBitmap32& dst, const TBitmap32& src, const TTransformation& t, const TRect& dstClip);
