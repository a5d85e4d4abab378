// Retouch brushes: the stamp (coverage, opacity, clipping, alpha) for every brush, the
// windows, the per-brush effects and the setters' limits.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imageops/gaussian_blur.h"
#include "imageops/retouch_brushes.h"

namespace {

constexpr int kSize = 9;
constexpr TColor32 kDestColor = Color32(10, 20, 30, 0x80);  // half-transparent: alpha must stay

// A varied opaque picture: every pixel differs from kDestColor.
TBitmap32 MakeSource() {
  TBitmap32 b;
  b.SetSize(kSize, kSize);
  // Over the 9x9 grid no cast wraps: red ends at 60 + 20 * 8 = 220, green at 220 - 15 * 8 = 100,
  // and x ^ y peaks at 8 ^ 7 = 15, giving blue 240.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      b.SetPixel(x, y, Color32(uint8_t(60 + 20 * x), uint8_t(220 - 15 * y), uint8_t(90 + 10 * (x ^ y))));
  return b;
}

TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b;
  b.SetSize(w, h);
  b.Clear(c);
  return b;
}

// Per channel (s * a + d * (256 - a)) shr 8 with d's alpha: the shr-8 blend written out.
TColor32 Mix(TColor32 s, TColor32 d, uint32_t a) {
  // The weights add up to 256, so a channel equal on both sides comes back unchanged and the
  // result never exceeds 255, which keeps each shifted channel clear of its neighbour. Red 200
  // over 10 at weight 254 is (200 * 254 + 10 * 2) shr 8 = 198.
  auto ch = [&](int shift) { return ((((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (256 - a)) >> 8) << shift; };
  return (d & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

// Holds a factory rather than a brush, so each case starts with a fresh one and a shape, opacity
// or blend setting can't leak into the next case.
struct BrushCase {
  std::string Name;
  std::function<std::unique_ptr<TGTBrush>()> Make;
};

// Setters run on the concrete type before the pointer is turned into a TGTBrush one, since the
// tests that loop over this list see only the base.
std::vector<BrushCase> AllBrushes() {
  return {
      {"base", [] { return std::make_unique<TGTBrush>(); }},
      {"paint", [] {
         auto b = std::make_unique<TPaintBrush>();
         b->SetColor(Color32(200, 40, 250));
         return std::unique_ptr<TGTBrush>(std::move(b));
       }},
      {"blur", [] { return std::make_unique<TBlurBrush>(); }},
      {"sharpen", [] { return std::make_unique<TSharpenBrush>(); }},
      {"darken", [] { return std::make_unique<TBurnBrush>(); }},
      {"lighten", [] {
         auto b = std::make_unique<TBurnBrush>();
         b->SetDarken(false);
         return std::unique_ptr<TGTBrush>(std::move(b));
       }},
      {"contrast", [] { return std::make_unique<TContrastBrush>(); }},
      {"pattern", [] {
         auto b = std::make_unique<TPatternBrush>();
         // Smaller than the 5x5 shapes the looping tests use, so one stamp has to wrap in both
         // directions.
         TBitmap32 pat = Filled(4, 3, Color32(0, 255, 0));
         pat.SetPixel(1, 1, Color32(255, 0, 255));
         b->SetPattern(pat);
         return std::unique_ptr<TGTBrush>(std::move(b));
       }},
      {"undo", [] {
         auto b = std::make_unique<TPatternBrush>();
         // As large as the picture and not tiled, so the pattern is read at the source position
         // itself instead of at that position modulo its size.
         b->SetPattern(Filled(kSize, kSize, Color32(5, 250, 128)));
         b->SetTiled(false);
         return std::unique_ptr<TGTBrush>(std::move(b));
       }},
      {"saturation", [] {
         auto b = std::make_unique<TSaturationBrush>();
         b->SetAmount(-255);
         return std::unique_ptr<TGTBrush>(std::move(b));
       }},
      {"colorize", [] {
         auto b = std::make_unique<TColorizeBrush>();
         b->SetHue(200);
         return std::unique_ptr<TGTBrush>(std::move(b));
       }},
  };
}

// A 5x5 shape: full coverage everywhere except the top row, which has none.
TBitmap32 HalfShape() {
  TBitmap32 s = Filled(5, 5, Color32(0, 0, 0));
  for (int x = 0; x < 5; ++x) s.SetPixel(x, 0, Color32(255, 255, 255));
  return s;
}

// The effective weight is (colour alpha * weight) shr 8, and the pixel's own alpha survives. Alpha
// 128 at weight 255 gives 127, then 255 * 127 shr 8 = 126; opaque black at weight 128 also gives
// 127, leaving white at 255 * 129 shr 8 = 128.
TEST(GTBrush, AlphaBlendTable) {
  struct Case {
    TColor32 C, P;
    uint8_t W;
    TColor32 Want;
  } cases[] = {
      {Color32(200, 100, 0), Color32(200, 100, 0, 7), 255, Color32(200, 100, 0, 7)},  // only alpha differs
      {Color32(200, 100, 0), Color32(0, 0, 0), 255, Color32(198, 99, 0)},          // weight 254
      {Color32(200, 100, 0, 0), Color32(0, 0, 0), 255, Color32(0, 0, 0)},          // transparent colour
      {Color32(200, 100, 0), Color32(0, 0, 0), 1, Color32(0, 0, 0)},               // (255 * 1) shr 8 = 0
      {Color32(255, 255, 255, 128), Color32(0, 0, 0, 0x30), 255, Color32(126, 126, 126, 0x30)},  // weight 127
      {Color32(0, 0, 0), Color32(255, 255, 255, 0x40), 128, Color32(128, 128, 128, 0x40)},
  };
  for (const auto& c : cases) {
    TColor32 p = c.P;
    TGTBrush::AlphaBlend(c.C, p, c.W);
    EXPECT_EQ(p, c.Want) << std::hex << c.C << " over " << c.P << " weight " << std::dec << int(c.W);
  }
}

TEST(GTBrush, StampCoverageForEveryBrush) {
  const TBitmap32 src = MakeSource();
  for (const auto& bc : AllBrushes()) {
    SCOPED_TRACE(bc.Name);
    auto brush = bc.Make();
    brush->SetShape(HalfShape());
    brush->SetSource(src);
    brush->SetBlendProc(nullptr);  // the work pixel itself, to see the shape's weight alone
    TBitmap32 dest = Filled(kSize, kSize, kDestColor);
    brush->Stamp(dest, 4, 4, 4, 4);
    ASSERT_EQ(brush->Work().Width(), 5);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // The 5x5 shape centred on 4 spans 2 to 6 both ways, and its white top row takes away y =
        // 2. Full coverage weighs 255 * 255 shr 8 = 254, so 2/256 of the destination remains even
        // there.
        const bool covered = x >= 2 && x <= 6 && y >= 3 && y <= 6;
        const TColor32 want = covered ? Mix(brush->Work().Pixel(x - 2, y - 2), kDestColor, 254) : kDestColor;
        ASSERT_EQ(dest.Pixel(x, y), want) << x << "," << y;
      }
  }
}

TEST(GTBrush, OpacityOneWritesTheSourceBackForEveryBrush) {
  const TBitmap32 src = MakeSource();
  for (const auto& bc : AllBrushes()) {
    SCOPED_TRACE(bc.Name);
    auto brush = bc.Make();
    brush->SetShape(HalfShape());
    brush->SetSource(src);
    // Opacity 1 weighs the effect at (255 * 1) shr 8 = 0, so whatever the brush computed, the
    // blend leaves the source pixel, and coverage then carries that onto the destination at weight
    // 254.
    brush->SetOpacity(1);
    TBitmap32 dest = Filled(kSize, kSize, kDestColor);
    brush->Stamp(dest, 4, 4, 4, 4);
    for (int y = 3; y <= 6; ++y)
      for (int x = 2; x <= 6; ++x) ASSERT_EQ(dest.Pixel(x, y), Mix(src.Pixel(x, y), kDestColor, 254)) << x << "," << y;
    EXPECT_EQ(dest.Pixel(4, 2), kDestColor);  // the shape's uncovered top row
  }
}

TEST(GTBrush, CornerStampsChangeOnlyTheQuarterInside) {
  const TBitmap32 src = MakeSource();
  const TBitmap32 full = Filled(5, 5, Color32(0, 0, 0));
  struct Corner {
    int X, Y;
  } corners[] = {{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}};
  for (const auto& bc : AllBrushes()) {
    for (const auto& c : corners) {
      SCOPED_TRACE(bc.Name + " at " + std::to_string(c.X) + "," + std::to_string(c.Y));
      auto brush = bc.Make();
      brush->SetShape(full);
      brush->SetSource(src);
      brush->SetOpacity(1);
      TBitmap32 dest = Filled(kSize, kSize, kDestColor);
      brush->Stamp(dest, c.X, c.Y, c.X, c.Y);
      int changed = 0;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
          // The shape reaches 2 pixels from its centre, so a corner leaves three columns and three
          // rows inside, 9 pixels. Opacity 1 makes the expected value the plain source pixel, so
          // one formula serves the whole list of brushes.
          const bool inside = std::abs(x - c.X) <= 2 && std::abs(y - c.Y) <= 2;
          ASSERT_EQ(dest.Pixel(x, y), inside ? Mix(src.Pixel(x, y), kDestColor, 254) : kDestColor) << x << "," << y;
          changed += inside;
        }
      EXPECT_EQ(changed, 9);
    }
  }
}

TEST(GTBrush, SourceAndDestinationMayBeOffsetAndStampsFarOutsideDoNothing) {
  const TBitmap32 src = MakeSource();
  TGTBrush brush;
  brush.SetShape(Filled(3, 3, Color32(0, 0, 0)));
  brush.SetSource(src);
  TBitmap32 dest = Filled(kSize, kSize, kDestColor);
  brush.Stamp(dest, 2, 2, 6, 5);  // source around (2,2) lands around (6,5)
  EXPECT_EQ(dest.Pixel(6, 5), Mix(src.Pixel(2, 2), kDestColor, 254));
  EXPECT_EQ(dest.Pixel(5, 4), Mix(src.Pixel(1, 1), kDestColor, 254));
  EXPECT_EQ(dest.Pixel(2, 2), kDestColor);
  const TBitmap32 before = dest;
  brush.Stamp(dest, 1000000, -1000000, 2000000000, -2000000000);
  // The source is inside, but a 3x3 shape centred on row 10 covers rows 9 to 11 and the last row
  // is 8, so clipping leaves nothing.
  brush.Stamp(dest, 4, 4, 4, kSize + 1);
  EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + kSize * kSize, dest.Bits()));
}

TEST(GTBrush, PaintLaysItsColourWithOpacityAndLeavesEqualPixels) {
  TPaintBrush brush;
  brush.SetColor(Color32(200, 100, 0));
  brush.SetShape(Filled(3, 3, Color32(0, 0, 0)));  // the work takes the colour on a shape change
  TBitmap32 src = Filled(kSize, kSize, Color32(0, 0, 0));
  src.SetPixel(4, 4, Color32(200, 100, 0));
  brush.SetSource(src);
  TBitmap32 dest = src;
  brush.Stamp(dest, 4, 4, 4, 4);
  EXPECT_EQ(dest.Pixel(4, 4), Color32(200, 100, 0));  // colour equal to the pixel: unchanged
  EXPECT_EQ(dest.Pixel(3, 4), Color32(196, 98, 0));   // 254/256 twice: opacity then coverage
  brush.SetOpacity(128);
  // A fresh copy is needed: over the first stamp's 196 the leftover 2/256 would turn the expected
  // 98 into 99.
  dest = src;
  brush.Stamp(dest, 4, 4, 4, 4);
  // Opacity weighs 255 * 128 shr 8 = 127: 200 becomes 99 and 100 becomes 49, and coverage then
  // takes them to 98 and 48.
  EXPECT_EQ(dest.Pixel(3, 4), Color32(98, 48, 0));  // 127/256, then 254/256
}

TEST(BrushWindow, PlainAndWrapped) {
  TBitmap32 bmp;
  bmp.SetSize(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), 7));
  // Starts as all ones, so a zero found later was written by the copy and not left over.
  TBitmap32 work = Filled(3, 2, 0xFFFFFFFFu);

  // The window starts one column left of the bitmap and on its last row: work (0, 0) falls on x =
  // -1 and work (1, 1) on row 3, both outside, so they come out as 0.
  CopyBrushWindow(work, bmp, -1, 2);
  EXPECT_EQ(work.Pixel(0, 0), 0u);
  EXPECT_EQ(work.Pixel(1, 0), bmp.Pixel(0, 2));
  EXPECT_EQ(work.Pixel(2, 0), bmp.Pixel(1, 2));
  EXPECT_EQ(work.Pixel(1, 1), 0u);

  // The same places now wrap: x = -1 reads column 3 and row 3 reads row 0.
  CopyBrushWindowWrapped(work, bmp, -1, 2);
  EXPECT_EQ(work.Pixel(0, 0), bmp.Pixel(3, 2));
  EXPECT_EQ(work.Pixel(2, 0), bmp.Pixel(1, 2));
  EXPECT_EQ(work.Pixel(0, 1), bmp.Pixel(3, 0));
  EXPECT_EQ(work.Pixel(1, 1), bmp.Pixel(0, 0));

  CopyBrushWindowWrapped(work, bmp, -6, 0);  // -6, -5 stay outside after one turn; -4 is 0
  EXPECT_EQ(work.Pixel(0, 0), 0u);
  EXPECT_EQ(work.Pixel(1, 0), 0u);
  EXPECT_EQ(work.Pixel(2, 0), bmp.Pixel(0, 0));
}

TEST(PatternBrush, TiledStartsFromTheSourcePositionModuloThePattern) {
  TBitmap32 pat;
  pat.SetSize(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) pat.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), 0));
  TPatternBrush brush;
  brush.SetPattern(pat);
  brush.SetShape(Filled(3, 3, Color32(0, 0, 0)));
  brush.SetSource(Filled(20, 20, Color32(9, 9, 9)));
  TBitmap32 dest = Filled(20, 20, Color32(9, 9, 9));
  brush.PrepareWork(dest, 8, 13, 8, 13);  // 8 mod 4 = 0, 13 mod 3 = 1: window at (-1, 0)
  EXPECT_EQ(brush.Work().Pixel(0, 0), pat.Pixel(3, 0));
  EXPECT_EQ(brush.Work().Pixel(1, 1), pat.Pixel(0, 1));
  EXPECT_EQ(brush.Work().Pixel(2, 2), pat.Pixel(1, 2));
  brush.SetTiled(false);
  // With tiling off the window starts at the source position less the centre: (1, 1) gives (0, 0),
  // and (4, 1) below gives (3, 0), where only the first column is still inside the 4-wide pattern.
  brush.PrepareWork(dest, 1, 1, 1, 1);
  EXPECT_EQ(brush.Work().Pixel(0, 0), pat.Pixel(0, 0));
  brush.PrepareWork(dest, 4, 1, 4, 1);
  EXPECT_EQ(brush.Work().Pixel(0, 0), pat.Pixel(3, 0));
  EXPECT_EQ(brush.Work().Pixel(1, 0), 0u);  // past the pattern: nothing to paint back
  // No pattern was set, so there is no width or height to take the modulo by; the work is still
  // expected to hold zeros.
  TPatternBrush empty;
  empty.SetShape(Filled(3, 3, Color32(0, 0, 0)));
  empty.PrepareWork(dest, 5, 5, 5, 5);
  EXPECT_EQ(empty.Work().Pixel(1, 1), 0u);
}

TEST(BurnBrush, TablesForDarkenAndLightenAtFullAmount) {
  TBurnBrush brush;  // darken, 100: x^1.333333
  struct Entry {
    int I, Want;
  } darken[] = {{0, 0}, {128, 102}, {200, 185}, {255, 255}},  // 255 * (i / 255)^e + 0.5, rounded
    lighten[] = {{0, 0}, {64, 128}, {128, 181}, {255, 255}};
  for (const auto& e : darken) EXPECT_EQ(brush.Table()[e.I], e.Want) << e.I;
  brush.SetDarken(false);  // square root
  for (const auto& e : lighten) EXPECT_EQ(brush.Table()[e.I], e.Want) << e.I;
  // An exponent below 1 can only raise a value between 0 and 1, so no entry may fall under its
  // index; darkening, with an exponent above 1, is the mirror case.
  for (int i = 0; i < 256; ++i) EXPECT_GE(brush.Table()[i], i);
  brush.SetDarken(true);
  for (int i = 0; i < 256; ++i) EXPECT_LE(brush.Table()[i], i);
}

TEST(BurnBrush, TableFollowsAmountAndDirectionChanges) {
  uint8_t want[256];
  TBurnBrush brush;
  brush.SetAmount(40);
  // The expected tables come from BuildBurnTable itself, so this checks that the setters rebuild
  // the table from the current amount and direction, not the values of the curve.
  BuildBurnTable(want, 40, true);
  EXPECT_TRUE(std::equal(want, want + 256, brush.Table()));
  brush.SetDarken(false);
  BuildBurnTable(want, 40, false);
  EXPECT_TRUE(std::equal(want, want + 256, brush.Table()));
  brush.SetAmount(150);
  EXPECT_EQ(brush.Amount(), 100);
  BuildBurnTable(want, 100, false);
  EXPECT_TRUE(std::equal(want, want + 256, brush.Table()));

  brush.SetShape(Filled(1, 1, Color32(0, 0, 0)));
  brush.SetSource(Filled(1, 1, Color32(128, 64, 0, 0x20)));
  TBitmap32 dest = Filled(1, 1, 0);
  brush.PrepareWork(dest, 0, 0, 0, 0);
  // Through the square root table 128 becomes 181 and 64 becomes 128; the source's alpha 0x20 is
  // replaced by 255.
  EXPECT_EQ(brush.Work().Pixel(0, 0), Color32(181, 128, 0));
}

// Each channel moves by d = (value - 127) * amount div 255 and is then limited to 0..255. At
// amount 100, 200 gains 7300 div 255 = 28, 50 loses 30, and 0 would go to -49 but stays 0; at -100
// that 0 rises to 49. At amount 50, 128 moves by 50 div 255 = 0.
TEST(ContrastBrush, PushesFromMiddleGreyTruncatingTowardZero) {
  struct Case {
    int Amount, In, Out;
  } cases[] = {
      {100, 200, 228}, {100, 50, 20}, {100, 127, 127}, {100, 255, 255}, {100, 0, 0},
      {-100, 200, 172},  // d = -7300 div 255 = -28 (not -29)
      {-100, 0, 49},     {-100, 255, 205}, {50, 128, 128}, {0, 10, 10},
  };
  for (const auto& c : cases) {
    TContrastBrush brush;
    brush.SetAmount(c.Amount);
    brush.SetShape(Filled(1, 1, Color32(0, 0, 0)));
    // Green sits on the pivot 127, so it must not move at any amount, and alpha 0x33 has to come
    // through as it is.
    brush.SetSource(Filled(1, 1, Color32(uint8_t(c.In), 127, uint8_t(c.In), 0x33)));
    TBitmap32 dest = Filled(1, 1, 0);
    brush.PrepareWork(dest, 0, 0, 0, 0);
    EXPECT_EQ(brush.Work().Pixel(0, 0), Color32(uint8_t(c.Out), 127, uint8_t(c.Out), 0x33))
        << c.Amount << " " << c.In;
  }
}

TEST(SharpenBrush, SharpensInsideAndKeepsTheBorder) {
  TSharpenBrush brush;
  TBitmap32 src = Filled(5, 5, Color32(100, 100, 100, 0x40));
  // The peak stands 50 above its eight neighbours, which gives the 400 used below; a neighbour
  // sees only this one pixel differ, hence -50.
  src.SetPixel(2, 2, Color32(150, 100, 100, 0x40));
  brush.SetShape(Filled(5, 5, Color32(0, 0, 0)));
  brush.SetSource(src);
  TBitmap32 dest = src;
  brush.PrepareWork(dest, 2, 2, 2, 2);
  // 400 * 100 / 1150 = 34.8 -> 35 above the peak; -50 * 100 / 1150 = -4.3 -> -4 beside it.
  EXPECT_EQ(brush.Work().Pixel(2, 2), Color32(185, 100, 100));
  EXPECT_EQ(brush.Work().Pixel(1, 2), Color32(96, 100, 100));
  EXPECT_EQ(brush.Work().Pixel(0, 2), Color32(100, 100, 100, 0x40));  // border left as copied
  // Amount 0 adds nothing to the colour, yet the inner pixel still comes out with alpha 255
  // instead of 0x40.
  brush.SetAmount(0);
  brush.PrepareWork(dest, 2, 2, 2, 2);
  EXPECT_EQ(brush.Work().Pixel(2, 2), Color32(150, 100, 100));
}

TEST(BlurBrush, RadiusFollowsAmount) {
  const TBitmap32 src = MakeSource();
  for (int amount : {100, 30, 0}) {
    TBlurBrush brush;
    brush.SetAmount(uint8_t(amount));
    brush.SetShape(Filled(7, 7, Color32(0, 0, 0)));
    brush.SetSource(src);
    TBitmap32 dest = src;
    brush.PrepareWork(dest, 4, 4, 4, 4);
    TBitmap32 want = Filled(7, 7, 0);
    // The shape's centre is 3, so the window starts at 4 - 3 = 1 and lies wholly inside the 9x9
    // picture. It is cut first and blurred after, so the blur sees nothing beyond the 7x7 piece.
    CopyBrushWindow(want, src, 1, 1);
    GaussianBlur32(want, amount * 4 / 100.0 + 1);  // 5, 2.2, 1
    EXPECT_TRUE(std::equal(want.Bits(), want.Bits() + 49, brush.Work().Bits())) << amount;
  }
}

TEST(SaturationAndColorize, GreyAndRecolour) {
  const TBitmap32 src = MakeSource();
  TSaturationBrush sat;
  sat.SetAmount(-255);
  sat.SetShape(Filled(kSize, kSize, Color32(0, 0, 0)));
  sat.SetSource(src);
  TBitmap32 dest = src;
  sat.PrepareWork(dest, 4, 4, 4, 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const TColor32 p = sat.Work().Pixel(x, y);
      ASSERT_TRUE(RedComponent(p) == GreenComponent(p) && GreenComponent(p) == BlueComponent(p)) << x << "," << y;
    }
  sat.SetAmount(255);  // doubles a small saturation
  // Lightness is the middle of the extremes, (140 + 120) / 2 = 130; doubling the saturation widens
  // the spread around it from 20 to 40, so the channels end at 110 and 150.
  sat.SetSource(Filled(kSize, kSize, Color32(140, 120, 120)));
  sat.PrepareWork(dest, 4, 4, 4, 4);
  EXPECT_EQ(sat.Work().Pixel(0, 0), Color32(150, 110, 110));

  // The input's lightness is kept while its hue and saturation are replaced: (10, 200, 90) at
  // saturation 0 is the grey (10 + 200) / 2 = 105. The result is opaque even from alpha 0, and
  // lightness 256 is cut to 255 by the setter.
  struct Case {
    int Hue, Saturation, Lightness;
    TColor32 In, Want;
  } cases[] = {
      {0, 255, 0, Color32(128, 128, 128), Color32(255, 1, 1)},
      {120, 255, 0, Color32(128, 128, 128), Color32(1, 255, 1)},
      {240, 0, 0, Color32(10, 200, 90), Color32(105, 105, 105)},
      {0, 255, -255, Color32(0, 0, 0), Color32(0, 0, 0)},
      {0, 0, 255, Color32(255, 255, 255, 0), Color32(255, 255, 255)},
      {0, 0, 256, Color32(0, 0, 0), Color32(127, 127, 127)},  // 255 / 512 of lightness
  };
  for (const auto& c : cases) {
    TColorizeBrush col;
    col.SetHue(c.Hue);
    col.Saturation = c.Saturation;
    col.SetLightness(c.Lightness);
    col.SetShape(Filled(1, 1, Color32(0, 0, 0)));
    col.SetSource(Filled(1, 1, c.In));
    col.PrepareWork(dest, 0, 0, 0, 0);
    EXPECT_EQ(col.Work().Pixel(0, 0), c.Want) << c.Hue << " " << c.Saturation << " " << c.Lightness;
  }
}

TEST(BrushSetters, Clamps) {
  // Hue behaves as if 360 were added or taken away until it lies in 0 to 360, both ends allowed:
  // 725 steps to 365 and then 5, while 720 stops at 360 rather than 0.
  struct HueCase {
    int In, Out;
  } hues[] = {{-30, 330}, {725, 5}, {360, 360}, {720, 360}, {-360, 0}, {0, 0}, {-1, 359}, {361, 1}};
  for (const auto& h : hues) {
    TColorizeBrush b;
    b.SetHue(h.In);
    EXPECT_EQ(b.Hue(), h.Out) << h.In;
  }
  TColorizeBrush col;
  col.SetLightness(300);
  EXPECT_EQ(col.Lightness(), 255);
  col.SetLightness(-300);
  EXPECT_EQ(col.Lightness(), -255);
  TBlurBrush blur;
  blur.SetAmount(150);
  EXPECT_EQ(blur.Amount(), 100);
  TSharpenBrush sharp;
  sharp.SetAmount(101);
  EXPECT_EQ(sharp.Amount(), 100);
  sharp.SetAmount(55);
  EXPECT_EQ(sharp.Amount(), 55);
  TContrastBrush con;
  con.SetAmount(150);
  EXPECT_EQ(con.Amount(), 100);
  con.SetAmount(-150);
  EXPECT_EQ(con.Amount(), -100);
  TSaturationBrush sat;
  sat.SetAmount(-300);
  EXPECT_EQ(sat.Amount(), -255);
  sat.SetAmount(200);
  EXPECT_EQ(sat.Amount(), 200);
  sat.SetAmount(256);
  EXPECT_EQ(sat.Amount(), 255);
  TBurnBrush burn;
  burn.SetAmount(150);
  EXPECT_EQ(burn.Amount(), 100);

  TGTBrush base;
  base.SetShape(Filled(6, 5, Color32(0, 0, 0)));
  // The centre is half the size rounded down, so 6 gives 3 and 5 gives 2.
  EXPECT_EQ(base.CenterX(), 3);
  EXPECT_EQ(base.CenterY(), 2);
  EXPECT_EQ(base.Work().Width(), 6);
  EXPECT_EQ(base.Work().Height(), 5);
  EXPECT_EQ(base.Opacity(), 255);
  EXPECT_EQ(base.BlendProc(), &TGTBrush::AlphaBlend);
}

}  // namespace
