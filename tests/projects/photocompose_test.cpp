#include "projects/photocompose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "imageops/pixel_filters.h"
#include "platform/ieimage/iebitmap.h"

namespace {

constexpr TColor32 kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kGrey = 0xFF808080u;

TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

TEST(ComposeBorders, MeasuresEveryBorderOnTheWidth) {
  struct Case {
    int up, down, left, right;
    TSize canvas;
    TPoint at;
  };
  const Case cases[] = {
      {20, 20, 20, 20, {1100, 600}, {50, 50}},
      {4, 8, 40, 10, {1125, 530}, {100, 10}},
  };
  for (const Case& c : cases) {
    TBorderSettings s;
    s.Up = c.up, s.Down = c.down, s.Left = c.left, s.Right = c.right;
    const TBorderGeometry g = BorderGeometry(1000, 500, s);
    EXPECT_EQ(g.Canvas, c.canvas);
    EXPECT_EQ(g.PhotoAt, c.at);
  }
  TBorderSettings s;
  EXPECT_EQ(s.Color, 0xFFFDB79Fu);  // the design colour, red in the framework word's low byte
  const TBitmap32 out = ComposeBorders(Filled(1000, 500, kRed), s);
  ASSERT_EQ(out.Width(), 1100);
  ASSERT_EQ(out.Height(), 600);
  EXPECT_EQ(out.Pixel(50, 50), kRed);
  EXPECT_EQ(out.Pixel(1049, 549), kRed);
  EXPECT_EQ(out.Pixel(49, 50), s.Color);
  EXPECT_EQ(out.Pixel(50, 550), s.Color);  // the bottom border is 50 rows
  EXPECT_EQ(out.Pixel(1099, 599), s.Color);

  // A negative width cuts the photo rather than writing outside the canvas.
  TBorderSettings cut;
  cut.Left = -20;
  TBitmap32 striped = Filled(1000, 500, kRed);
  striped.FillRect(50, 0, 51, 500, kWhite);
  const TBitmap32 trimmed = ComposeBorders(striped, cut);
  ASSERT_EQ(trimmed.Width(), 1000);
  EXPECT_EQ(trimmed.Pixel(0, 50), kWhite);  // photo column 50 at the left edge
  EXPECT_EQ(trimmed.Pixel(949, 50), kRed);
  EXPECT_EQ(trimmed.Pixel(950, 50), cut.Color);
}

TEST(ComposeBorders, ContourFramesThePhoto) {
  TBorderSettings s;
  s.Cont = 5;
  s.ContColor = kWhite;
  const TBitmap32 out = ComposeBorders(Filled(1000, 500, kRed), s);
  EXPECT_EQ(out.Pixel(45, 45), kWhite);
  EXPECT_EQ(out.Pixel(44, 45), s.Color);
  EXPECT_EQ(out.Pixel(1054, 554), kWhite);
  EXPECT_EQ(out.Pixel(1055, 554), s.Color);
  EXPECT_EQ(out.Pixel(50, 50), kRed);  // the photo lies over the contour
  // A contour wider than the border is clipped to the canvas.
  s.Cont = 80;
  const TBitmap32 wide = ComposeBorders(Filled(1000, 500, kRed), s);
  EXPECT_EQ(wide.Pixel(0, 0), kWhite);
  EXPECT_EQ(wide.Pixel(1099, 599), kWhite);
}

TEST(Draw3DContour, RingsRiseThenSink) {
  const std::vector<int> rings = ContourRingAmounts(1000, 1000, 3, 30, true);
  ASSERT_EQ(rings.size(), 30u);
  EXPECT_EQ(rings[0], 43);
  EXPECT_EQ(rings[15], 0);
  EXPECT_EQ(rings[29], -40);
  // Without the sunken half every ring rises.
  const std::vector<int> raised = ContourRingAmounts(1000, 1000, 3, 30, false);
  EXPECT_EQ(raised[29], 1);
  EXPECT_TRUE(ContourRingAmounts(1000, 0, 3, 30, true).empty());

  TBitmap32 doc = Filled(1000, 80, kGrey);
  Draw3DContour(doc, 1000, 3, 30, true);
  EXPECT_GT(RedComponent(doc.Pixel(500, 0)), 0x80);   // ring 0: top lit
  EXPECT_LT(RedComponent(doc.Pixel(500, 79)), 0x80);  // ring 0: bottom shaded
  EXPECT_EQ(doc.Pixel(500, 15), kGrey);               // ring 15: untouched
  EXPECT_LT(RedComponent(doc.Pixel(500, 29)), 0x80);  // ring 29: top shaded (sunken)
  EXPECT_GT(RedComponent(doc.Pixel(500, 50)), 0x80);  // ring 29: bottom lit
}

TEST(MakeReflection, PhotoOnTopAndFadedMirrorBelow) {
  EXPECT_EQ(ReflectionOffset(1000, 750), 610);
  const TBitmap32 photo = Filled(1000, 750, kRed);
  const TBitmap32 page = MakeReflection(photo, Filled(8, 8, kWhite), kWhite, 150);
  ASSERT_EQ(page.Width(), 1000);
  ASSERT_EQ(page.Height(), 1200);
  EXPECT_EQ(page.Pixel(400, 375), kRed);     // inside the turned photo
  EXPECT_EQ(page.Pixel(990, 5), kWhite);     // right of it: the background
  const TColor32 mirror = page.Pixel(400, 900);  // the reflection, at alpha 150 over white
  EXPECT_EQ(RedComponent(mirror), 255);
  EXPECT_LE(std::abs(int(GreenComponent(mirror)) - 105), 2);

  // A black fade mask hides the reflection; a missing mask gives nothing to show.
  const TBitmap32 hidden = MakeReflection(photo, Filled(8, 8, kBlack), kWhite, 150);
  EXPECT_EQ(hidden.Pixel(400, 900), kWhite);
  EXPECT_EQ(hidden.Pixel(400, 375), kRed);
  EXPECT_TRUE(MakeReflection(photo, TBitmap32(), kWhite, 150).Empty());
}

TEST(Compose3D, CornerSets) {
  std::array<TFloatPoint, 4> q;
  ASSERT_TRUE(Compose3DCorners(6, 1000, 800, q));
  EXPECT_EQ(q[0], (TFloatPoint{250, 120}));
  EXPECT_EQ(q[1], (TFloatPoint{1000, 0}));
  EXPECT_EQ(q[3], (TFloatPoint{250, 680}));
  ASSERT_TRUE(Compose3DCorners(0, 1000, 800, q));
  EXPECT_EQ(q[2], (TFloatPoint{970, 700}));
  EXPECT_FALSE(Compose3DCorners(8, 1000, 800, q));
  EXPECT_FALSE(Compose3DCorners(-1, 1000, 800, q));
}

}  // namespace

namespace {

TEST(Compose3D, GlowExcludesRoundingAndShadow) {
  struct Case {
    bool round, shadow, glow;
    bool eRound, eShadow, eGlow;
  };
  const Case cases[] = {
      {true, false, false, true, false, false},
      {false, false, true, false, false, true},
      {false, true, true, false, false, false},  // glow withdrawn, and it withdraws the shadow
      {true, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    TCompose3DOptions o;
    o.Round = c.round, o.Shadow = c.shadow, o.Glow = c.glow;
    const TCompose3DOptions e = EffectiveCompose3D(o);
    EXPECT_EQ(e.Round, c.eRound);
    EXPECT_EQ(e.Shadow, c.eShadow);
    EXPECT_EQ(e.Glow, c.eGlow);
  }
}

TEST(Compose3D, TurnsThePhotoOverTheBackground) {
  const TBitmap32 photo = Filled(200, 100, kRed);
  const TBitmap32 white = Filled(4, 4, kWhite);
  TCompose3DOptions o;
  o.Round = false;
  o.Background = 0xFF0000FFu;
  const TBitmap32 page = Compose3D(photo, 6, o, TBitmap32(), TBitmap32());
  ASSERT_EQ(page.Width(), 200);
  ASSERT_EQ(page.Height(), 100);
  EXPECT_EQ(page.Pixel(150, 50), kRed);
  EXPECT_EQ(page.Pixel(10, 50), o.Background);  // left of the turned photo

  // A black rounding mask hides the photo; a missing one, or a variant past 7, gives nothing.
  o.Round = true;
  EXPECT_EQ(Compose3D(photo, 6, o, Filled(4, 4, kBlack), TBitmap32()).Pixel(150, 50), o.Background);
  EXPECT_TRUE(Compose3D(photo, 6, o, TBitmap32(), TBitmap32()).Empty());
  EXPECT_TRUE(Compose3D(photo, 8, o, white, TBitmap32()).Empty());

  o.Round = false;
  o.Glow = true;
  const TBitmap32 glow = Compose3D(photo, 6, o, TBitmap32(), white);
  EXPECT_EQ(glow.Width(), 260);
  EXPECT_EQ(glow.Height(), 160);
  EXPECT_TRUE(Compose3D(photo, 6, o, TBitmap32(), TBitmap32()).Empty());
}

TEST(Compose3D, ShadowBlurMatchesTheSplitBlurOfAGreyPicture) {
  // Sizes below, at and above the blur distance on each side, with 0, 1 and several passes.
  for (const auto& [w, h, count] : {std::tuple{23, 17, 4}, std::tuple{3, 9, 1}, std::tuple{7, 2, 0}, std::tuple{1, 1, 2}}) {
    std::vector<uint8_t> grey(size_t(w) * h);
    uint32_t seed = 12345;
    TIEBitmap picture(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 134775813u + 1;
        const uint8_t v = uint8_t(seed >> 24);
        grey[size_t(y) * w + x] = v;
        picture.SetPixelRGB(x, y, TRGB{v, v, v});
      }
    SplitBlurRepeated(picture, count);
    BlurShadowMask(grey, w, h, count);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(grey[size_t(y) * w + x], picture.PixelRGB(x, y).r) << w << "x" << h << " at " << x << "," << y;
  }
}

TEST(Compose3D, ShadowFallsToTheLowerRight) {
  const TBitmap32 out = AddLayerShadow(Filled(300, 100, kRed));
  ASSERT_EQ(out.Width(), 314);
  ASSERT_EQ(out.Height(), 114);
  EXPECT_EQ(out.Pixel(0, 0), kRed);
  const TColor32 shade = out.Pixel(305, 60);
  EXPECT_EQ(shade & 0x00FFFFFFu, 0u);
  EXPECT_GT(AlphaComponent(shade), 128);
  EXPECT_LT(AlphaComponent(out.Pixel(313, 1)), AlphaComponent(shade));  // soft, and offset down

  // In the composition the shadow darkens the background just under the turned photo.
  TCompose3DOptions o;
  o.Round = false;
  const TBitmap32 plain = Compose3D(Filled(200, 100, kRed), 0, o, TBitmap32(), TBitmap32());
  o.Shadow = true;
  const TBitmap32 shaded = Compose3D(Filled(200, 100, kRed), 0, o, TBitmap32(), TBitmap32());
  // The picture with its shadow shrinks into the same place: under its bottom edge (page
  // row 77 of layer row 84) the white background turns grey.
  EXPECT_EQ(plain.Pixel(100, 84), kWhite);
  const TColor32 under = shaded.Pixel(100, 77);
  EXPECT_LT(GreenComponent(under), 200);
  EXPECT_EQ(RedComponent(under), GreenComponent(under));
}

}  // namespace
