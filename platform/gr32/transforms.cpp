/*
 * Maps points between a source bitmap and a destination, and draws the source through such a
 * mapping. Transform clips both sides, picks a sampler from the source's resampler and hands bands
 * of rows to threads. For each row the mapping's ReverseTransformRow turns destination pixel
 * centres into source points, which are tested against the source area, sampled and combined into
 * the destination. Points without a source travel as NaN and fail that test. The rows read the
 * mapping's fields as they go, so a mapping must not be changed while it is being drawn.
 */
#include "platform/gr32/transforms.h"
#include "platform/rtl/parallel.h"
#include "platform/rtl/portablemath.h"
#include "platform/rtl/simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/gr32/resample_impl.h"

using namespace gr32_detail;

namespace {

// Marks a point that has no counterpart. Ordered comparisons with NaN are false, so the inside
// tests of the drawing loops reject it without a separate flag.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// The product is built in r and copied at the end, so out may be the same array as a factor;
// Compose relies on this.
void Multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  std::memcpy(out, r, sizeof(r));
}

// Divides the cofactors by the determinant. A, B and C belong to the first row: they give the
// determinant and then serve as the first column of the inverse. On false, inv has not been
// written.
bool Invert(const double m[3][3], double inv[3][3]) {
  const double a = m[0][0], b = m[0][1], c = m[0][2];
  const double d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], k = m[2][2];
  const double A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
  const double det = a * A + b * B + c * C;
  if (!std::isfinite(det) || det == 0.0) return false;
  const double r = 1.0 / det;
  inv[0][0] = A * r;
  inv[0][1] = -(b * k - c * h) * r;
  inv[0][2] = (b * f - c * e) * r;
  inv[1][0] = B * r;
  inv[1][1] = (a * k - c * g) * r;
  inv[1][2] = -(a * f - c * d) * r;
  inv[2][0] = C * r;
  inv[2][1] = -(a * h - b * g) * r;
  inv[2][2] = (a * e - b * d) * r;
  return true;
}

// Divides by the homogeneous w. The two negated comparisons catch a NaN w as well as 0; a negative
// w is divided through like a positive one.
TFloatPoint Apply(const double m[3][3], double x, double y) {
  const double w = m[2][0] * x + m[2][1] * y + m[2][2];
  if (!(w > 0.0) && !(w < 0.0)) return {kNaN, kNaN};
  return {(m[0][0] * x + m[0][1] * y + m[0][2]) / w, (m[1][0] * x + m[1][1] * y + m[1][2]) / w};
}

void SinCosDegrees(double alpha, double& s, double& c) {
  const double q = alpha / 90.0;
  // Whole quarter turns take table values. fmod brings q into (-4, 4) before the integer
  // conversion, so a huge angle cannot overflow it, and adding 4 makes the index non-negative: -90
  // degrees gives q = -1, k = 3, hence s = -1 and c = 0.
  if (std::isfinite(q) && q == std::floor(q)) {
    // Exact values at quarter turns, so that a quarter turn maps pixels onto pixels.
    const long long k = ((static_cast<long long>(std::fmod(q, 4.0)) % 4) + 4) % 4;
    static const double kSin[4] = {0, 1, 0, -1}, kCos[4] = {1, 0, -1, 0};
    s = kSin[k];
    c = kCos[k];
    return;
  }
  const double r = alpha * kPi / 180.0;
  // Not the C library's sin and cos, whose last bit depends on the processor.
  s = portable_math::Sin(r);
  c = portable_math::Cos(r);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TTransformation

void TTransformation::ReverseTransformRow(double x0, double y, int n, double* u, double* v) const {
  for (int i = 0; i < n; ++i) {
    const TFloatPoint p = ReverseTransform({x0 + i, y});
    u[i] = p.X;
    v[i] = p.Y;
  }
}

// Boxes the four transformed corners. A NaN first corner stays in the result, because min and max
// keep their first argument when the comparison fails; Transform then does without this bound.
TFloatRect TTransformation::GetTransformedBounds() const {
  const TFloatPoint c[4] = {Transform({SrcRect.Left, SrcRect.Top}), Transform({SrcRect.Right, SrcRect.Top}),
                            Transform({SrcRect.Right, SrcRect.Bottom}), Transform({SrcRect.Left, SrcRect.Bottom})};
  TFloatRect r{c[0].X, c[0].Y, c[0].X, c[0].Y};
  for (const TFloatPoint& p : c) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// Affine

void TAffineTransformation::Clear() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Matrix[i][j] = i == j ? 1.0 : 0.0;
}

// The new matrix multiplies from the left, so it acts after everything already in Matrix: Scale(2,
// 2) and then Translate(10, 0) takes x = 3 to 16, the opposite order to 26.
void TAffineTransformation::Compose(const double m[3][3]) { Multiply(m, Matrix, Matrix); }

void TAffineTransformation::Translate(double dx, double dy) {
  const double m[3][3] = {{1, 0, dx}, {0, 1, dy}, {0, 0, 1}};
  Compose(m);
}

void TAffineTransformation::Scale(double sx, double sy) {
  const double m[3][3] = {{sx, 0, 0}, {0, sy, 0}, {0, 0, 1}};
  Compose(m);
}

// With y growing downwards a positive angle turns counterclockwise: at 90 degrees (1, 0) goes to
// (0, -1).
void TAffineTransformation::Rotate(double alpha) {
  double s, c;
  SinCosDegrees(alpha, s, c);
  const double m[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  Compose(m);
}

void TAffineTransformation::Rotate(double cx, double cy, double alpha) {
  Translate(-cx, -cy);
  Rotate(alpha);
  Translate(cx, cy);
}

// Both shifts use the unskewed coordinates: fx = 0.5 takes (0, 10) to (5, 10). When fx * fy is 1
// the determinant is 0 and the mapping has no inverse.
void TAffineTransformation::Skew(double fx, double fy) {
  const double m[3][3] = {{1, fx, 0}, {fy, 1, 0}, {0, 0, 1}};
  Compose(m);
}

bool TAffineTransformation::Inverse(double inv[3][3]) const { return Invert(Matrix, inv); }

TFloatPoint TAffineTransformation::Transform(TFloatPoint p) const { return Apply(Matrix, p.X, p.Y); }

TFloatPoint TAffineTransformation::ReverseTransform(TFloatPoint p) const {
  double inv[3][3];
  if (!Inverse(inv)) return {kNaN, kNaN};
  return Apply(inv, p.X, p.Y);
}

namespace {

// The rows of the affine and projective reverse transformations, built for each
// instruction-set level: every point is computed alone from its own x, so the compiler
// works on as many points at once as the level's registers hold, each lane with the scalar
// sequence of operations (the same bytes at every level).
inline LUMEREL_KERNEL_INLINE void AffineRowBody(const double (&m)[3][3], double x0, double y, int n,
                                                double* __restrict u, double* __restrict v) {
  // The bottom row of m is not read and counts as 0, 0, 1, a form that Translate, Scale, Rotate
  // and Skew preserve; hence no division by w.
  const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2];
  for (int i = 0; i < n; ++i) {
    const double x = x0 + i;
    u[i] = a * x + b * y + c;
    v[i] = d * x + e * y + f;
  }
}

// Points behind the horizon of the quadrilateral's plane have no source.
inline LUMEREL_KERNEL_INLINE void ProjectiveRowBody(const double (&m)[3][3], double x0, double y, int n,
                                                    double* __restrict u, double* __restrict v) {
  const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2];
  const double g = m[2][0], h = m[2][1], k = m[2][2];
  for (int i = 0; i < n; ++i) {
    const double x = x0 + i;
    const double w = g * x + h * y + k;
    const double pu = (a * x + b * y + c) / w;
    const double pv = (d * x + e * y + f) / w;
    // In the inverse matrix w is the reciprocal of the forward mapping's w, so its sign tells the
    // side of the horizon. The quotients are computed first and then selected, which keeps
    // branches out of the loop; w = 0 or NaN also ends as NaN.
    u[i] = w > 0.0 ? pu : kNaN;
    v[i] = w > 0.0 ? pv : kNaN;
  }
}

// One signature for the wrappers below, so that ForSimdLevel can choose among them. The bodies
// declare u and v as __restrict, so callers must pass arrays that do not overlap.
typedef void TMatrixRowFn(const double (&m)[3][3], double x0, double y, int n, double* u, double* v);

void AffineRowBaseline(const double (&m)[3][3], double x0, double y, int n, double* u, double* v) {
  AffineRowBody(m, x0, y, n, u, v);
}
LUMEREL_TARGET_AVX2 void AffineRowAvx2(const double (&m)[3][3], double x0, double y, int n, double* u, double* v) {
  AffineRowBody(m, x0, y, n, u, v);
}
LUMEREL_TARGET_AVX512 void AffineRowAvx512(const double (&m)[3][3], double x0, double y, int n, double* u,
                                           double* v) {
  AffineRowBody(m, x0, y, n, u, v);
}
void ProjectiveRowBaseline(const double (&m)[3][3], double x0, double y, int n, double* u, double* v) {
  ProjectiveRowBody(m, x0, y, n, u, v);
}
LUMEREL_TARGET_AVX2 void ProjectiveRowAvx2(const double (&m)[3][3], double x0, double y, int n, double* u,
                                           double* v) {
  ProjectiveRowBody(m, x0, y, n, u, v);
}
LUMEREL_TARGET_AVX512 void ProjectiveRowAvx512(const double (&m)[3][3], double x0, double y, int n, double* u,
                                               double* v) {
  ProjectiveRowBody(m, x0, y, n, u, v);
}

}  // namespace

void TAffineTransformation::ReverseTransformRow(double x0, double y, int n, double* u, double* v) const {
  double m[3][3];
  if (!Inverse(m)) {
    std::fill(u, u + n, kNaN);
    std::fill(v, v + n, kNaN);
    return;
  }
  // Affine rows: the source point moves by a constant step; computed directly per point so
  // that no error accumulates across a long row.
  ForSimdLevel<TMatrixRowFn*>(SimdLevel(), AffineRowBaseline, AffineRowAvx2, AffineRowAvx512)(m, x0, y, n, u, v);
}

// ---------------------------------------------------------------------------------------
// Projective

bool TProjectiveTransformation::Forward(double m[3][3]) const {
  // Unit square (0,0), (1,0), (1,1), (0,1) -> the four corners.
  const double dx1 = X1 - X2, dx2 = X3 - X2, dx3 = X0 - X1 + X2 - X3;
  const double dy1 = Y1 - Y2, dy2 = Y3 - Y2, dy3 = Y0 - Y1 + Y2 - Y3;
  // g and h are the perspective terms. For a parallelogram dx3 and dy3 are 0, both terms stay 0
  // and the mapping is affine.
  double g = 0, h = 0;
  if (dx3 != 0.0 || dy3 != 0.0) {
    const double det = dx1 * dy2 - dx2 * dy1;
    // det is the cross product of the edges from corner 2 to corners 1 and 3, and is 0 when those
    // three lie on one line.
    if (!std::isfinite(det) || det == 0.0) return false;
    g = (dx3 * dy2 - dx2 * dy3) / det;
    h = (dx1 * dy3 - dx3 * dy1) / det;
  }
  // Corners (0, 0), (4, 0), (3, 2), (1, 2) give det = -4, g = 0 and h = 1, so the rows are 4 2 0,
  // 0 4 0 and 0 1 1. The square's corner (1, 1) becomes (6, 4) with w = 2, which is corner (3, 2).
  const double sq[3][3] = {{X1 - X0 + g * X1, X3 - X0 + h * X3, X0}, {Y1 - Y0 + g * Y1, Y3 - Y0 + h * Y3, Y0}, {g, h, 1}};
  // Compose with SrcRect -> unit square.
  const double w = SrcRect.Width(), hh = SrcRect.Height();
  // Only a zero extent stops here; a NaN extent passes and is caught by the finite check on the
  // finished matrix.
  if (!(w != 0.0) || !(hh != 0.0)) return false;
  const double norm[3][3] = {{1 / w, 0, -SrcRect.Left / w}, {0, 1 / hh, -SrcRect.Top / hh}, {0, 0, 1}};
  Multiply(sq, norm, m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!std::isfinite(m[i][j])) return false;
  return true;
}

bool TProjectiveTransformation::Backward(double m[3][3]) const {
  double f[3][3];
  return Forward(f) && Invert(f, m);
}

// The matrix is rebuilt from the corners and SrcRect at each call. Nothing is cached, so those
// fields may change between calls without a further step.
TFloatPoint TProjectiveTransformation::Transform(TFloatPoint p) const {
  double m[3][3];
  if (!Forward(m)) return {kNaN, kNaN};
  return Apply(m, p.X, p.Y);
}

TFloatPoint TProjectiveTransformation::ReverseTransform(TFloatPoint p) const {
  double m[3][3];
  if (!Backward(m)) return {kNaN, kNaN};
  return Apply(m, p.X, p.Y);
}

void TProjectiveTransformation::ReverseTransformRow(double x0, double y, int n, double* u, double* v) const {
  double m[3][3];
  if (!Backward(m)) {
    std::fill(u, u + n, kNaN);
    std::fill(v, v + n, kNaN);
    return;
  }
  ForSimdLevel<TMatrixRowFn*>(SimdLevel(), ProjectiveRowBaseline, ProjectiveRowAvx2, ProjectiveRowAvx512)(m, x0, y,
                                                                                                        n, u, v);
}

// Read from the corners without the matrix, so finite corners give finite bounds even when Forward
// fails; the rows are then NaN and nothing is drawn.
TFloatRect TProjectiveTransformation::GetTransformedBounds() const {
  return {std::min({X0, X1, X2, X3}), std::min({Y0, Y1, Y2, Y3}), std::max({X0, X1, X2, X3}),
          std::max({Y0, Y1, Y2, Y3})};
}

// ---------------------------------------------------------------------------------------
// Vector map and remap

void TVectorMap::SetSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == 0 || height == 0) width = height = 0;
  // Asking for the same size again keeps the stored vectors; they are not reset.
  if (width == FWidth && height == FHeight) return;
  // The sizes are set after the allocation, so an exception from it leaves the old vectors with
  // their old sizes.
  FVectors = AllocatePixelStore<TFixedVector>(size_t(width) * size_t(height));
  FWidth = width;
  FHeight = height;
}

void TVectorMap::Clear() { std::fill(FVectors.begin(), FVectors.end(), TFixedVector{}); }

// A cell off the map reads as a default vector, which lets FixedVectorX interpolate across the
// border without tests of its own.
TFixedVector TVectorMap::FixedVectorS(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return {};
  return FixedVector(x, y);
}

void TVectorMap::SetFixedVectorS(int x, int y, TFixedVector v) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  FixedVector(x, y) = v;
}

TFixedVector TVectorMap::FixedVectorX(int32_t X, int32_t Y) const {
  // X and Y are 16.16 fixed point. The shift rounds down for negative numbers too, and the mask
  // gives the matching fraction: -0.5 is -32768, which splits into cell -1 and fraction 32768.
  const int ix = X >> 16, iy = Y >> 16;
  const int32_t fx = X & 0xFFFF, fy = Y & 0xFFFF;
  const TFixedVector a = FixedVectorS(ix, iy), b = FixedVectorS(ix + 1, iy);
  const TFixedVector c = FixedVectorS(ix, iy + 1), e = FixedVectorS(ix + 1, iy + 1);
  // Steps from p to q by f / 65536. The difference of two 32-bit values can need 33 bits, so the
  // work is done in 64: p = 100, q = 200, f = 32768 gives 150.
  auto mix = [](int32_t p, int32_t q, int32_t f) {
    return int32_t(int64_t(p) + ((int64_t(q) - int64_t(p)) * f >> 16));
  };
  const int32_t tx = mix(a.X, b.X, fx), ty = mix(a.Y, b.Y, fx);
  const int32_t bx = mix(c.X, e.X, fx), by = mix(c.Y, e.Y, fx);
  return {mix(tx, bx, fy), mix(ty, by, fy)};
}

// Scales MappingRect onto the map and takes the cell under the point, without interpolation: with
// 50 cells over a width of 200, a point 30 from the left falls at 7.5, in cell 7. The range is
// tested on doubles before the conversion to int, in a form that NaN fails too.
TFixedVector TRemapTransformation::CellVector(double px, double py) const {
  const double mw = MappingRect.Width(), mh = MappingRect.Height();
  if (!(mw > 0) || !(mh > 0) || FMap.Empty()) return {};
  const double cx = std::floor((px - MappingRect.Left) * FMap.Width() / mw);
  const double cy = std::floor((py - MappingRect.Top) * FMap.Height() / mh);
  if (!(cx >= 0 && cx < FMap.Width() && cy >= 0 && cy < FMap.Height())) return {};
  return FMap.FixedVector(int(cx), int(cy));
}

// Works from the two rectangles alone. The map's vectors do not enter, so this undoes
// ReverseTransform only where the displacement is zero.
TFloatPoint TRemapTransformation::Transform(TFloatPoint p) const {
  const double sw = SrcRect.Width(), sh = SrcRect.Height();
  if (!(sw != 0.0) || !(sh != 0.0)) return {kNaN, kNaN};
  return {MappingRect.Left + (p.X - SrcRect.Left) * MappingRect.Width() / sw,
          MappingRect.Top + (p.Y - SrcRect.Top) * MappingRect.Height() / sh};
}

TFloatPoint TRemapTransformation::ReverseTransform(TFloatPoint p) const {
  const double mw = MappingRect.Width(), mh = MappingRect.Height();
  if (!(mw != 0.0) || !(mh != 0.0)) return {kNaN, kNaN};
  const TFixedVector d = CellVector(p.X, p.Y);
  // The vector counts 1/65536 of a source pixel before scaling: d.X = 32768 with ScaleX = 2 moves
  // the source point right by 1 pixel.
  return {SrcRect.Left + (p.X - MappingRect.Left) * SrcRect.Width() / mw + ScaleX * d.X / 65536.0,
          SrcRect.Top + (p.Y - MappingRect.Top) * SrcRect.Height() / mh + ScaleY * d.Y / 65536.0};
}

void TRemapTransformation::ReverseTransformRow(double x0, double y, int n, double* u, double* v) const {
  const double mw = MappingRect.Width(), mh = MappingRect.Height();
  if (!(mw != 0.0) || !(mh != 0.0)) {
    std::fill(u, u + n, kNaN);
    std::fill(v, v + n, kNaN);
    return;
  }
  const double kx = SrcRect.Width() / mw, ky = SrcRect.Height() / mh;
  const double vy = SrcRect.Top + (y - MappingRect.Top) * ky;
  const double cyf = std::floor((y - MappingRect.Top) * FMap.Height() / mh);
  const bool rowInside = !FMap.Empty() && cyf >= 0 && cyf < FMap.Height();
  // y is fixed along the row, so the map row is found once and indexed by column, which needs its
  // cells to lie next to each other. Null means no displacement for the whole row.
  const TFixedVector* row = rowInside ? &FMap.FixedVector(0, int(cyf)) : nullptr;
  const double cellScale = FMap.Width() / mw;
  for (int i = 0; i < n; ++i) {
    const double x = x0 + i;
    TFixedVector d{};
    if (row) {
      const double cx = std::floor((x - MappingRect.Left) * cellScale);
      if (cx >= 0 && cx < FMap.Width()) d = row[int(cx)];
    }
    u[i] = SrcRect.Left + (x - MappingRect.Left) * kx + ScaleX * d.X / 65536.0;
    v[i] = vy + ScaleY * d.Y / 65536.0;
  }
}

// ---------------------------------------------------------------------------------------
// Radial lenses

namespace {

// Dividing an offset from the centre by hw and hh turns the ellipse inscribed in the rectangle
// into the unit circle, so the lenses work with radii from 0 to 1 whatever the rectangle's shape.
struct Radial {
  double cx, cy, hw, hh;
  explicit Radial(const TFloatRect& r)
      : cx((r.Left + r.Right) / 2), cy((r.Top + r.Bottom) / 2), hw(r.Width() / 2), hh(r.Height() / 2) {}
  bool Valid() const { return hw > 0 && hh > 0; }
};

// Moves each point along its ray from the centre: g takes the destination radius and returns the
// source radius, and both offsets are scaled by g(r) / r. If the rectangle has no area the points
// come back unchanged.
template <class G>
void RadialRow(const TFloatRect& src, G g, double x0, double y, int n, double* u, double* v) {
  const Radial q(src);
  const double ny = q.Valid() ? (y - q.cy) / q.hh : 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = x0 + i;
    u[i] = x;
    v[i] = y;
    if (!q.Valid()) continue;
    const double nx = (x - q.cx) / q.hw;
    const double r = std::sqrt(nx * nx + ny * ny);
    // At the centre the quotient would divide by zero. From r = 1 outwards points stay in place;
    // both lens functions give 1 at r = 1, so the image joins at the rim without a step.
    if (!(r > 0.0) || r >= 1.0) continue;
    const double k = g(r) / r;
    u[i] = q.cx + (x - q.cx) * k;
    v[i] = q.cy + (y - q.cy) * k;
  }
}

// A positive power makes the source radius smaller than r, which enlarges the middle: power 0.5 at
// r = 0.5 gives 0.5 * (1 - 0.5 * 0.25) = 0.4375.
double BloatRadius(double power, double r) { return r * (1.0 - power * (1.0 - r) * (1.0 - r)); }
double FishEyeRadius(double r) { return std::asin(r) * 2.0 / kPi; }

}  // namespace

// A row of one point through the virtual SourceRadius. The rows of the two lenses pass their
// function directly, which avoids a virtual call per pixel.
TFloatPoint TRadialTransformation::ReverseTransform(TFloatPoint p) const {
  double u, v;
  RadialRow(SrcRect, [this](double r) { return SourceRadius(r); }, p.X, p.Y, 1, &u, &v);
  return {u, v};
}

TFloatPoint TRadialTransformation::Transform(TFloatPoint p) const {
  // The inverse of the source radius, by bisection (SourceRadius grows from 0 to 1).
  const Radial q(SrcRect);
  if (!q.Valid()) return p;
  const double nx = (p.X - q.cx) / q.hw, ny = (p.Y - q.cy) / q.hh;
  const double rs = std::sqrt(nx * nx + ny * ny);
  if (!(rs > 0.0) || rs >= 1.0) return p;
  double lo = 0.0, hi = 1.0;
  // Each step keeps the half in which SourceRadius crosses rs; 60 halvings shrink the interval
  // from 1 to about 1e-18.
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    if (SourceRadius(mid) < rs) lo = mid;
    else hi = mid;
  }
  const double k = (lo + hi) / 2 / rs;
  return {q.cx + (p.X - q.cx) * k, q.cy + (p.Y - q.cy) * k};
}

double TBloatTransformation::SourceRadius(double r) const { return BloatRadius(BloatPower, r); }

void TBloatTransformation::ReverseTransformRow(double x0, double y, int n, double* u, double* v) const {
  const double power = BloatPower;
  RadialRow(SrcRect, [power](double r) { return BloatRadius(power, r); }, x0, y, n, u, v);
}

double TFishEyeTransformation::SourceRadius(double r) const { return FishEyeRadius(r); }

void TFishEyeTransformation::ReverseTransformRow(double x0, double y, int n, double* u, double* v) const {
  RadialRow(SrcRect, FishEyeRadius, x0, y, n, u, v);
}

// ---------------------------------------------------------------------------------------
// Transform

namespace {

// The samplers hold references, so the bitmap and any table must outlive the drawing. Each names
// its bitmap b because TransformRows mentions sample.b for every sampler type.
struct NearestSampler {
  const TBitmap32& b;
  TColor32 operator()(double u, double v) const { return SampleNearest(b, u, v); }
};
struct LinearSampler {
  const TBitmap32& b;
  TColor32 operator()(double u, double v) const { return SampleLinear(b, u, v); }
};
struct KernelSampler {
  const TBitmap32& b;
  const KernelTable& k;
  TColor32 operator()(double u, double v) const { return SampleKernel(b, k, u, v); }
};
struct Kernel4Sampler {
  const TBitmap32& b;
  const Kernel4Table& k;
  TColor32 operator()(double u, double v) const { return SampleKernel4(b, k, u, v); }
};

struct Area {
  TRect dst;          // destination pixels visited
  TFloatRect inside;  // source points that count as inside
};

// ---- Bilinear samples of a row, N pixels at a time ----------------------------------------
//
// The vector form of the bilinear sampler and of the copy and blend combinations: each lane
// does what SampleLinear and CombinePixel do for one pixel, in whole numbers from the same
// fractions, so the bytes are those of the pixel-by-pixel loop. N is 4 for AVX2 and 8 for
// AVX-512 (a register of the sample points' doubles; the four source pixels of each lane
// are loaded one by one).

template <int N> struct TRowLanes : TWordLanes<N> {
  typedef double D __attribute__((vector_size(8 * N)));
  typedef int64_t M __attribute__((vector_size(8 * N)));
  typedef int32_t I __attribute__((vector_size(4 * N)));
};

// The index and fraction of Fraction256 for N sample points x.
template <int N>
inline LUMEREL_KERNEL_INLINE void Fraction256Lanes(typename TRowLanes<N>::D x, typename TRowLanes<N>::I& index,
                                                   typename TRowLanes<N>::I& f) {
  typedef typename TRowLanes<N>::D D;
  typedef typename TRowLanes<N>::I I;
  // The conversion truncates towards zero and a true comparison is -1 in its lane, so the sum is
  // the floor: -0.25 truncates to 0, becomes -1, and its fraction is 0.75 * 256 = 192.
  index = __builtin_convertvector(x, I);
  index += __builtin_convertvector(__builtin_convertvector(index, D) > x, I);  // -1 where truncation went up
  f = __builtin_convertvector((x - __builtin_convertvector(index, D)) * 256.0 + 0.5, I);
  // Rounding can bring the fraction to 256, a whole pixel. For 2.999 it does, and subtracting the
  // -1 in carry moves the index from 2 to 3 with fraction 0.
  const I carry = f >= 256;
  index -= carry;
  f = carry ? 0 : f;
}

// Pixels i .. of a row whose sample points u, v (pixel-cover coordinates) lie inside `in`
// are sampled bilinearly from b and combined into d; whole blocks of N pixels only. Returns
// where the blocks stopped (the caller does the rest pixel by pixel).
template <int N, CombineOp Op>
inline LUMEREL_KERNEL_INLINE int LinearRowBlocks(const TBitmap32& b, const double* u, const double* v, int n,
                                                 const TFloatRect& in, TColor32* d, uint8_t master) {
  typedef typename TRowLanes<N>::D D;
  typedef typename TRowLanes<N>::M M;
  typedef typename TRowLanes<N>::I I;
  typedef typename TRowLanes<N>::U U;
  const int w = b.Width(), h = b.Height();
  const TColor32* bits = b.Bits();
  int i = 0;
  for (; i + N <= n; i += N) {
    D su, sv;
    std::memcpy(&su, u + i, sizeof su);
    std::memcpy(&sv, v + i, sizeof sv);
    // A NaN coordinate fails these comparisons, so its lane counts as outside.
    const M inside64 = (su >= in.Left) & (su < in.Right) & (sv >= in.Top) & (sv < in.Bottom);
    const I inside = __builtin_convertvector(inside64, I);
    bool any = false;
    for (int k = 0; k < N; ++k) any |= inside[k] != 0;
    if (!any) continue;
    // Lanes outside take the point 0 (their results are dropped): no conversion of a number
    // outside the integer range.
    const D x = inside64 ? su - 0.5 : 0.0, y = inside64 ? sv - 0.5 : 0.0;
    I x0, y0, fx, fy;
    Fraction256Lanes<N>(x, x0, fx);
    Fraction256Lanes<N>(y, y0, fy);
    auto clampTo = [](I i, int last) LUMEREL_KERNEL_INLINE {
      i = i < 0 ? 0 : i;
      return i > last ? last : i;
    };
    // Positions start at -0.5 on the left edge, so x0 can be -1, and x0 + 1 can reach w on the
    // right. Clamping both repeats the edge pixel.
    const I xa = clampTo(x0, w - 1), xb = clampTo(x0 + 1, w - 1);
    const I ya = clampTo(y0, h - 1) * w, yb = clampTo(y0 + 1, h - 1) * w;
    U c00, c10, c01, c11;
    for (int k = 0; k < N; ++k) {
      c00[k] = bits[ya[k] + xa[k]];
      c10[k] = bits[ya[k] + xb[k]];
      c01[k] = bits[yb[k] + xa[k]];
      c11[k] = bits[yb[k] + xb[k]];
    }
    const U ufx = U(fx), ufy = U(fy), ifx = 256 - ufx, ify = 256 - ufy;
    U sample = U{};
    // The weights of each axis sum to 256, so a channel's sum is at most 255 * 65536 + 32768,
    // which fits 32 bits. The added 32768 rounds halves up.
    for (int sh = 0; sh < 32; sh += 8) {
      const U top = ((c00 >> sh) & 0xFF) * ifx + ((c10 >> sh) & 0xFF) * ufx;
      const U bot = ((c01 >> sh) & 0xFF) * ifx + ((c11 >> sh) & 0xFF) * ufx;
      sample |= ((top * ify + bot * ufy + 32768) >> 16) << sh;
    }
    U old;
    std::memcpy(&old, d + i, sizeof old);
    U out = sample;
    if constexpr (Op == CombineOp::Blend) {
      if (master != 255) sample = MasterAlphaLanes(sample, master);
      out = BlendLanes(sample, old);
    }
    // The store writes all N pixels, so lanes outside must put back the value loaded from the
    // destination.
    out = inside ? out : old;
    std::memcpy(d + i, &out, sizeof out);
  }
  return i;
}

typedef int TLinearRowFn(const TBitmap32&, const double*, const double*, int, const TFloatRect&, TColor32*, uint8_t);

template <CombineOp Op>
LUMEREL_TARGET_AVX2 int LinearRowAvx2(const TBitmap32& b, const double* u, const double* v, int n,
                                      const TFloatRect& in, TColor32* d, uint8_t master) {
  return LinearRowBlocks<4, Op>(b, u, v, n, in, d, master);
}
template <CombineOp Op>
LUMEREL_TARGET_AVX512 int LinearRowAvx512(const TBitmap32& b, const double* u, const double* v, int n,
                                          const TFloatRect& in, TColor32* d, uint8_t master) {
  return LinearRowBlocks<8, Op>(b, u, v, n, in, d, master);
}

// The vector rows of a sampler and combination at the level that runs, or null for pixel by
// pixel: the baseline (SSE2 has no 32-bit multiplication; its four lanes were slower than
// the plain loop), merging (it divides by a number of each pixel) and the kernel samplers.
template <CombineOp Op, class Sampler>
TLinearRowFn* VectorRows() {
  // Merge must stay excluded here: LinearRowBlocks has no branch for it and would store the sample
  // uncombined.
  if constexpr (std::is_same_v<Sampler, LinearSampler> && Op != CombineOp::Merge)
    return ForSimdLevel<TLinearRowFn*>(SimdLevel(), nullptr, LinearRowAvx2<Op>, LinearRowAvx512<Op>);
  else
    return nullptr;
}

// Finds the source points of a whole row, lets the vector form do its full blocks and finishes the
// rest singly. a.dst must lie within dst, because the row pointer is indexed without further
// checks.
template <CombineOp Op, class Sampler>
void TransformRows(TBitmap32& dst, const TTransformation& t, const Area& a, const Sampler& sample, uint8_t master) {
  const int n = a.dst.Width();
  const TFloatRect& in = a.inside;
  TLinearRowFn* const vectorRows = VectorRows<Op, Sampler>();
  // Each destination row is found from the transformation and the source alone (which is
  // never the destination): bands of rows go to the threads.
  ParallelRows(a.dst.Height(), n, [&](int first, int last) {
    std::vector<double> u(static_cast<size_t>(n)), v(static_cast<size_t>(n));
    for (int y = a.dst.Top + first; y < a.dst.Top + last; ++y) {
      t.ReverseTransformRow(a.dst.Left + 0.5, y + 0.5, n, u.data(), v.data());
      TColor32* d = dst.PixelPtr(a.dst.Left, y);
      const int done = vectorRows ? vectorRows(sample.b, u.data(), v.data(), n, in, d, master) : 0;
      for (int i = done; i < n; ++i) {
        const double su = u[size_t(i)], sv = v[size_t(i)];
        // The negated form also rejects NaN, which a test for being outside would let through.
        if (!(su >= in.Left && su < in.Right && sv >= in.Top && sv < in.Bottom)) continue;
        // The inside test uses pixel-cover coordinates, the samplers centre coordinates: 3.5, the
        // centre of pixel 3, is passed as 3.0.
        d[i] = CombinePixel<Op>(sample(su - 0.5, sv - 0.5), d[i], master);
      }
    }
  });
}

// Turns the combine operation into a template argument once per call, so the pixel loops carry no
// switch.
template <class Sampler>
void TransformWith(TBitmap32& dst, const TBitmap32& src, const TTransformation& t, const Area& a, const Sampler& s) {
  const uint8_t master = src.MasterAlpha();
  switch (CombineOpOf(src)) {
    case CombineOp::Copy:
      TransformRows<CombineOp::Copy>(dst, t, a, s, master);
      break;
    case CombineOp::Blend:
      TransformRows<CombineOp::Blend>(dst, t, a, s, master);
      break;
    case CombineOp::Merge:
      TransformRows<CombineOp::Merge>(dst, t, a, s, master);
      break;
  }
}

// Converting a double beyond the range of int is undefined, so large values stop at 1e9 either
// way; NaN fails the first test and gives the lower limit.
int FloorClamped(double x) {
  if (!(x > -1e9)) return -1000000000;
  if (!(x < 1e9)) return 1000000000;
  return int(std::floor(x));
}
int CeilClamped(double x) {
  if (!(x > -1e9)) return -1000000000;
  if (!(x < 1e9)) return 1000000000;
  return int(std::ceil(x));
}

}  // namespace

void Transform(TBitmap32& dst, const TBitmap32& src, const TTransformation& t) {
  Transform(dst, src, t, dst.BoundsRect());
}

void Transform(TBitmap32& dst, const TBitmap32& src, const TTransformation& t, const TRect& dstClip) {
  if (dst.Empty() || src.Empty()) return;
  // Sampling from the bitmap being written would pick up pixels already drawn, so a copy serves as
  // the source.
  if (&dst == &src) {
    const TBitmap32 copy(src);
    Transform(dst, copy, t, dstClip);
    return;
  }
  if (src.DrawMode() != dmOpaque && src.MasterAlpha() == 0) return;
  Area a;
  a.inside = {std::max(t.SrcRect.Left, 0.0), std::max(t.SrcRect.Top, 0.0),
              std::min(t.SrcRect.Right, double(src.Width())), std::min(t.SrcRect.Bottom, double(src.Height()))};
  if (a.inside.IsEmpty()) return;
  const TFloatRect b = t.GetTransformedBounds();
  TRect reach = dst.BoundsRect();
  // Without finite bounds the whole destination is visited and the inside test alone decides.
  // Otherwise the box is rounded outwards, so pixels it covers only partly are still visited: 2.3
  // to 5.1 becomes 2 to 6.
  if (std::isfinite(b.Left) && std::isfinite(b.Top) && std::isfinite(b.Right) && std::isfinite(b.Bottom))
    reach = {FloorClamped(b.Left), FloorClamped(b.Top), CeilClamped(b.Right), CeilClamped(b.Bottom)};
  a.dst = IntersectRect(IntersectRect(dst.BoundsRect(), dstClip), reach);
  if (a.dst.IsEmpty()) return;
  switch (src.Resampler().Kind()) {
    case TResamplerKind::Nearest:
      TransformWith(dst, src, t, a, NearestSampler{src});
      break;
    case TResamplerKind::Linear:
    case TResamplerKind::Draft:
      TransformWith(dst, src, t, a, LinearSampler{src});
      break;
    case TResamplerKind::Kernel: {
      const TCustomKernel& kernel = static_cast<const TKernelResampler&>(src.Resampler()).Kernel();
      // The kernel's virtual Filter runs only while a table is built; the pixel loops read the
      // table. Half-width 2 has a table and sampler of its own, and other widths share the general
      // one.
      if (kernel.GetWidth() == 2.0) {
        const auto k4 = std::make_unique<Kernel4Table>(kernel);
        TransformWith(dst, src, t, a, Kernel4Sampler{src, *k4});
      } else {
        const KernelTable k(kernel);
        TransformWith(dst, src, t, a, KernelSampler{src, k});
      }
      break;
    }
  }
  // Reached only when there was an area to draw; the early returns above send no notification.
  dst.Changed();
}
