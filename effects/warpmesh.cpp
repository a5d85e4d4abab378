/*
 * Deforms a picture by editing a mesh of displacement vectors instead of its pixels. A brush mesh
 * is built first, WarpAt then composes it into the main mesh stroke by stroke, and rendering reads
 * the source at each pixel's position plus its vector. The source stays unaltered, so strokes
 * accumulate in the mesh without resampling pixels again. Between strokes, only the main mesh and
 * TWarpStroke carry state.
 */
#include "effects/warpmesh.h"

#include <algorithm>
#include <cmath>

#include "platform/gr32/resample_impl.h"
#include "platform/rtl/sysutils.h"

namespace {

int32_t Fixed(float v) { return int32_t(Round(double(v) * 65536.0)); }

}  // namespace

void BuildBrushMeshes(TVectorMap meshes[2], int size, const TGenericBrush& brush, bool zoom, float k) {
  for (int m = 0; m < (zoom ? 2 : 1); ++m) {
    TVectorMap& mesh = meshes[m];
    mesh.SetSize(size, size);
    // A size of 1 would divide by zero in the cell spacing below.
    if (size < 2) {
      mesh.Clear();
      continue;
    }
    const float unit = 2.0f / float(size - 1);
    const float half = float(size - 1) * 0.5f;
    for (int j = 0; j < size; ++j)
      for (int i = 0; i < size; ++i) {
        const float x = float(i) * unit - 1.0f, y = float(j) * unit - 1.0f;
        const float b = brush.GetWeight(x, y);
        TFixedVector& v = mesh.FixedVector(i, j);
        if (!zoom) {
          v = {Fixed(b), Fixed(b)};
          continue;
        }
        float r = std::hypot(x, y);
        const float theta = std::atan2(y, x);
        // With k = 1 a radius of 0.5 becomes 0.45; at radius 1 the pull is 0.1 whatever k is.
        r = r - (1.0f - (1.0f - r) * k) * 0.1f;
        const float xs = r * std::cos(theta), ys = r * std::sin(theta);
        // Back from -1..1 to cells, minus the cell itself: for size 5, x = 1, y = 0, the radius
        // 0.9 gives 1.9 * 2 - 4 = -0.2 cells, times the weight. Reading nearer the centre enlarges
        // the picture.
        v = {Fixed(((xs + 1.0f) * half - float(i)) * b), Fixed(((ys + 1.0f) * half - float(j)) * b)};
      }
  }
}

TRect WarpAt(TVectorMap& main, const TVectorMap& brush, TVectorMap& temp, TPoint p, bool zoom, TWarpStroke& stroke) {
  const int w = brush.Width();
  // Brush columns that fall inside the mesh, both ends inclusive: p.X = -3 with w = 10 on a wide
  // mesh gives 3..9.
  const int i0 = std::max(0, -p.X), i1 = std::min(p.X + w - 1, main.Width() - 1) - p.X;
  const int j0 = std::max(0, -p.Y), j1 = std::min(p.Y + w - 1, main.Height() - 1) - p.Y;
  TFixedVector d{65536, 65536};
  if (!zoom) {
    // Last minus current, so cells sample from where the pointer came and the picture follows the
    // drag. A move of 8 pixels gives -4, then -2 and -1 at rest.
    const int64_t dx = int64_t(stroke.LastPos.X - p.X) * 65536 + stroke.LastDelta.X;
    const int64_t dy = int64_t(stroke.LastPos.Y - p.Y) * 65536 + stroke.LastDelta.Y;
    d = {int32_t(Round64(double(dx) / 2.0)), int32_t(Round64(double(dy) / 2.0))};
    stroke.LastDelta = d;
  }
  // Updated before the early return, so a stroke wholly outside the mesh still counts as movement
  // for the next one.
  stroke.LastPos = p;
  if (i0 > i1 || j0 > j1 || w == 0) return {};
  temp.SetSize(w, w);
  // Every sample reads the mesh as it was before the stroke: first into temp, then back.
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      TFixedVector m = brush.FixedVector(i, j);
      m.X = FixedMul(d.X, m.X);
      m.Y = FixedMul(d.Y, m.Y);
      const TFixedVector q = main.FixedVectorX((p.X + i) * 65536 + m.X, (p.Y + j) * 65536 + m.Y);
      temp.FixedVector(i, j) = {q.X + m.X, q.Y + m.Y};
    }
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) main.FixedVector(p.X + i, p.Y + j) = temp.FixedVector(i, j);
  // Right and bottom are exclusive, hence the + 1.
  return {p.X + i0, p.Y + j0, p.X + i1 + 1, p.Y + j1 + 1};
}

void RenderThroughMesh(TBitmap32& view, const TBitmap32& source, const TRemapTransformation& remap, const TRect& rect) {
  const TRect r = IntersectRect(rect, view.BoundsRect());
  if (r.IsEmpty()) return;
  const TVectorMap& map = remap.VectorMap();
  const TFloatRect whole = FloatRect(source.BoundsRect());
  // The direct loop indexes mesh, source and view with the same x and y, so all three sizes must
  // match; any other setup takes the general path.
  const bool plain = map.Width() == source.Width() && map.Height() == source.Height() &&
                     view.Width() == source.Width() && view.Height() == source.Height() && remap.SrcRect == whole &&
                     remap.MappingRect == whole && source.DrawMode() == dmBlend && source.CombineMode() == cmMerge &&
                     source.MasterAlpha() == 255 &&
                     dynamic_cast<const TLinearResampler*>(&source.Resampler()) != nullptr;
  if (!plain) {
    view.FillRect(r.Left, r.Top, r.Right, r.Bottom, 0);
    Transform(view, source, remap, r);
    return;
  }
  // The mesh covers the picture one vector per pixel: the same sums as the general
  // transformation (pixel centre + scaled vector, bilinear sample, merged over the cleared
  // pixel), with a pixel whose vector is zero taking its own source pixel straight away.
  const double w = source.Width(), h = source.Height();
  for (int y = r.Top; y < r.Bottom; ++y) {
    const TFixedVector* vectors = &map.FixedVector(0, y);
    const TColor32* src = source.ScanLine(y);
    TColor32* out = view.ScanLine(y);
    for (int x = r.Left; x < r.Right; ++x) {
      const TFixedVector d = vectors[x];
      TColor32 c;
      if (d.X == 0 && d.Y == 0) {
        c = src[x];
      } else {
        // Positions are measured at pixel centres and the sampler gets them less 0.5: x = 10 with
        // scale 1 and vector 32768 gives u = 11, sampled at 10.5.
        const double u = (x + 0.5) + remap.ScaleX * d.X / 65536.0;
        const double v = (y + 0.5) + remap.ScaleY * d.Y / 65536.0;
        c = u >= 0 && u < w && v >= 0 && v < h ? gr32_detail::SampleLinear(source, u - 0.5, v - 0.5) : 0;
      }
      out[x] = c >> 24 ? c : 0;  // merged over the cleared pixel
    }
  }
}
