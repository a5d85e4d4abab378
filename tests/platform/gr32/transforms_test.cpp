#include "platform/gr32/transforms.h"

#include <gtest/gtest.h>

namespace {

TBitmap32 Noise(int w, int h) {
  TBitmap32 b(w, h);
  uint32_t s = 777;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 134775813u + 1u;
      b.SetPixel(x, y, s | 0xFF000000u);
    }
  return b;
}

}  // namespace

TEST(Transform, AffineQuarterTurnMatchesRotate90AwayFromTheEdges) {
  // The editor's free rotation: about the centre, into a bitmap of the turned size.
  const int W = 9, H = 6;
  TBitmap32 src = Noise(W, H);
  TBitmap32 expected = src;
  expected.Rotate90();
  for (bool linear : {false, true}) {
    SCOPED_TRACE(linear ? "linear" : "nearest");
    if (linear) src.NewResampler<TLinearResampler>();
    TAffineTransformation t;
    t.SrcRect = {0, 0, double(W), double(H)};
    t.Translate(-W / 2.0, -H / 2.0);
    t.Rotate(-90);  // clockwise on screen, like a positive angle of the rotate command
    t.Translate(H / 2.0, W / 2.0);
    TBitmap32 dst(H, W);
    dst.Clear(0xFFFFFFFFu);
    Transform(dst, src, t);
    for (int y = 1; y < W - 1; ++y)
      for (int x = 1; x < H - 1; ++x) ASSERT_EQ(dst.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
  }
}

TEST(Transform, OutsideTheMappedShapeKeepsTheDestinationAndClipIsHonoured) {
  TBitmap32 src(4, 4);
  src.Clear(0xFFFF0000u);
  TAffineTransformation t;
  t.SrcRect = {0, 0, 4, 4};
  t.Translate(2, 3);
  TBitmap32 dst(10, 10);
  dst.Clear(0xFF00FF00u);
  Transform(dst, src, t, TRect{0, 0, 5, 10});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;  // shape (2..6) clipped at 5
      EXPECT_EQ(dst.Pixel(x, y), inside ? 0xFFFF0000u : 0xFF00FF00u) << x << "," << y;
    }
  // Blend mode with master alpha combines instead of replacing.
  src.SetDrawMode(dmBlend);
  src.SetMasterAlpha(128);
  dst.Clear(0xFF000000u);
  Transform(dst, src, t);
  EXPECT_EQ(dst.Pixel(3, 4), Color32(128, 0, 0));
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF000000u);
}

TEST(Transform, ProjectiveMapsTheFourCorners) {
  TProjectiveTransformation t;
  t.SrcRect = {0, 0, 100, 50};
  t.X0 = 3, t.Y0 = 3;    // top-left
  t.X1 = 85, t.Y1 = 10;  // top-right
  t.X2 = 85, t.Y2 = 40;  // bottom-right
  t.X3 = 3, t.Y3 = 47;   // bottom-left
  const TFloatPoint src[4] = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  const TFloatPoint dst[4] = {{3, 3}, {85, 10}, {85, 40}, {3, 47}};
  for (int i = 0; i < 4; ++i) {
    const TFloatPoint p = t.Transform(src[i]);
    EXPECT_NEAR(p.X, dst[i].X, 1e-9);
    EXPECT_NEAR(p.Y, dst[i].Y, 1e-9);
    const TFloatPoint q = t.ReverseTransform(dst[i]);
    EXPECT_NEAR(q.X, src[i].X, 1e-9);
    EXPECT_NEAR(q.Y, src[i].Y, 1e-9);
  }
  // Drawn: a source with one colour per quadrant lands with each colour near its corner.
  TBitmap32 s(100, 50);
  s.FillRect(0, 0, 50, 25, 0xFFFF0000u);
  s.FillRect(50, 0, 100, 25, 0xFF00FF00u);
  s.FillRect(50, 25, 100, 50, 0xFF0000FFu);
  s.FillRect(0, 25, 50, 50, 0xFFFFFF00u);
  TBitmap32 d(100, 60);
  d.Clear(0u);
  Transform(d, s, t);
  EXPECT_EQ(d.Pixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(d.Pixel(83, 12), 0xFF00FF00u);
  EXPECT_EQ(d.Pixel(83, 38), 0xFF0000FFu);
  EXPECT_EQ(d.Pixel(4, 45), 0xFFFFFF00u);
  EXPECT_EQ(d.Pixel(90, 5), 0u);   // right of the quadrilateral
  EXPECT_EQ(d.Pixel(50, 55), 0u);  // below it
}

TEST(Transform, RemapZeroMapCopiesAndVectorsDisplace) {
  const TBitmap32 src = Noise(8, 5);
  TBitmap32 s = src;
  s.NewResampler<TLinearResampler>();
  TRemapTransformation r;
  r.SrcRect = r.MappingRect = {0, 0, 8, 5};
  r.VectorMap().SetSize(8, 5);
  TBitmap32 dst(8, 5);
  Transform(dst, s, r);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dst.Pixel(x, y), src.Pixel(x, y));
  // A vector of (2, -1) pixels at (3, 3), with scale 0.5: the pixel shows source (4, 2.5)
  // which, bilinear, is halfway between (4, 2) and (4, 3).
  r.VectorMap().FixedVector(3, 3) = {2 * 65536, -65536};
  r.SetScalingFactors(0.5, 1.0);
  Transform(dst, s, r);
  EXPECT_EQ(dst.Pixel(3, 3), src.Pixel(4, 2));
  r.SetScalingFactors(1.0, 0.5);
  Transform(dst, s, r);
  const TColor32 a = src.Pixel(5, 2), b = src.Pixel(5, 3);
  for (int sh = 0; sh < 32; sh += 8) {
    const int mid = (int((a >> sh) & 0xFF) + int((b >> sh) & 0xFF) + 1) / 2;
    EXPECT_NEAR(int((dst.Pixel(3, 3) >> sh) & 0xFF), mid, 1);
  }
  // A vector that points outside the source keeps the destination pixel.
  r.VectorMap().FixedVector(0, 0) = {-5 * 65536, 0};
  dst.Clear(0x01020304u);
  Transform(dst, s, r);
  EXPECT_EQ(dst.Pixel(0, 0), 0x01020304u);
  EXPECT_EQ(dst.Pixel(1, 0), src.Pixel(1, 0));
}

TEST(VectorMap, SizeRulesOutsideReadsAndFixedSampling) {
  TVectorMap m;
  m.SetSize(3, 2);
  m.FixedVector(1, 1) = {65536, -131072};
  m.SetSize(3, 2);  // same size keeps
  EXPECT_EQ(m.FixedVector(1, 1), (TFixedVector{65536, -131072}));
  EXPECT_EQ(m.FixedVectorS(-1, 0), TFixedVector{});
  EXPECT_EQ(m.FixedVectorS(3, 1), TFixedVector{});
  m.SetFixedVectorS(7, 7, {1, 1});  // dropped
  // Half-way between (1, 1) and the outside (2, 1) = (0, 0).
  EXPECT_EQ(m.FixedVectorX(65536 + 32768, 65536), (TFixedVector{32768, -65536}));
  // At (0.5, 0.5): a quarter of (1, 1)'s vector.
  EXPECT_EQ(m.FixedVectorX(32768, 32768), (TFixedVector{16384, -32768}));
  // Negative positions floor: -0.5 mixes the outside (0, 0) with (0, y).
  EXPECT_EQ(m.FixedVectorX(-32768, 65536), TFixedVector{});
  EXPECT_EQ(FixedMul(-1, 1), -1);  // rounds toward minus infinity
  m.SetSize(2, 2);  // new size clears
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(m.FixedVector(x, y), TFixedVector{});
}

TEST(Transform, LensesKeepTheRimAndMoveTheMiddle) {
  const int W = 41, H = 41;
  TBitmap32 src(W, H);
  // Concentric rings make a radial change visible.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int d = std::max(std::abs(x - 20), std::abs(y - 20));
      src.SetPixel(x, y, Gray32(uint8_t(d * 12)));
    }
  TBloatTransformation bloat;
  bloat.SrcRect = {0, 0, double(W - 1), double(H - 1)};
  TFishEyeTransformation fish;
  fish.SrcRect = bloat.SrcRect;
  struct Case {
    const char* name;
    const TTransformation* t;
    double power;
    int direction;  // +1: samples nearer the middle (magnify), -1: farther
  };
  TBloatTransformation pinch = bloat;
  pinch.BloatPower = -0.21;
  bloat.BloatPower = 0.2;
  const Case cases[] = {{"bloat", &bloat, 0.2, +1}, {"pinch", &pinch, -0.21, -1}, {"fish-eye", &fish, 0, +1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Centre, corners and points outside the inscribed ellipse map to themselves.
    for (TFloatPoint p : {TFloatPoint{20, 20}, TFloatPoint{0, 0}, TFloatPoint{39, 2}}) {
      const TFloatPoint q = c.t->ReverseTransform(p);
      EXPECT_DOUBLE_EQ(q.X, p.X);
      EXPECT_DOUBLE_EQ(q.Y, p.Y);
    }
    // A point half-way out samples nearer to (or farther from) the middle.
    const TFloatPoint q = c.t->ReverseTransform({30, 20});
    EXPECT_NEAR(q.Y, 20.0, 1e-12);
    if (c.direction > 0) EXPECT_LT(q.X, 30.0);
    else EXPECT_GT(q.X, 30.0);
    // Forward undoes reverse.
    const TFloatPoint back = c.t->Transform(q);
    EXPECT_NEAR(back.X, 30.0, 1e-6);
    // Drawn into a copy: the rim rows stay, the middle changes.
    TBitmap32 dst = src;
    Transform(dst, src, *c.t);
    EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(0, 0));
    EXPECT_EQ(dst.Pixel(40, 40), src.Pixel(40, 40));
    EXPECT_NE(dst.Pixel(26, 20), src.Pixel(26, 20));
  }
}
