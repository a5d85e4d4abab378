// The routines behind the editor's one-step commands.
#include "imageops/direct_filters.h"
#include "imageops/shadows_highlights.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/iebitmap.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// An even grey picture, so that the few pixels a test changes afterwards are the sole source of
// contrast.
TIEBitmap Flat24(int w, int h, uint8_t v) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.RGBLine(y)[x] = TRGB{v, v, v};
  return b;
}

}  // namespace

// The five weights add up to 1 (2.6 - 4 * 0.4 and 4.2 - 4 * 0.8), which is why an even picture
// keeps its value. With contrast, 4.2 * 100 - 0.8 * 320 gives 164, while 250 among 100s comes to
// 730 and 20 among 200s to -556, and both are clamped.
TEST(Sharpen3x3, FixedPointWeightsOnTheCentreAndItsEdgeNeighbours) {
  struct Case { float alpha; uint8_t centre, around, expected; };
  // Alpha 3: 2.6 c - 0.4 (neighbours); Alpha 5: 4.2 c - 0.8 (neighbours), clamped.
  for (const Case& c : {Case{3.0f, 100, 50, 180}, Case{5.0f, 100, 80, 164}, Case{3.0f, 200, 200, 200},
                        Case{5.0f, 200, 200, 200}, Case{5.0f, 250, 100, 255}, Case{5.0f, 20, 200, 0}}) {
    TIEBitmap b = Flat24(3, 3, c.around);
    b.RGBLine(1)[1] = TRGB{c.centre, c.centre, c.centre};
    Sharpen3x3(b, c.alpha);
    EXPECT_EQ(b.RGBLine(1)[1].g, c.expected) << c.alpha << " " << int(c.centre);
    // Only the centre of a 3 x 3 picture is inner.
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        if (x != 1 || y != 1) {
          EXPECT_EQ(b.RGBLine(y)[x].r, c.around);
        }
      }
    }
  }
}

TEST(Sharpen3x3, ReadsOnlyTheInputWhileWritingInPlace) {
  // A vertical step: each inner pixel must see its unchanged upper neighbour.
  TIEBitmap b = Flat24(4, 5, 100);
  for (int x = 0; x < 4; ++x) b.RGBLine(2)[x] = TRGB{200, 200, 200};
  Sharpen3x3(b, 3.0f);
  // Row 1 sees 200 below: 2.6*100 - 0.4*(100+100+100+200) = 60; row 3 likewise.
  EXPECT_EQ(b.RGBLine(1)[1].b, 60);
  // This row is the one that would show a filter reading its own output. Row 2 is 255 by the time
  // row 3 is computed; with 255 in place of 200 above it, the sum would be 260 - 0.4 * 555 = 38.
  EXPECT_EQ(b.RGBLine(3)[2].b, 60);
  EXPECT_EQ(b.RGBLine(2)[1].b, 255);  // 520 - 0.4*(200+100+100+200+200)
}

TEST(Sharpen3x3, RefusesSmallPicturesAndAlphaOutOfRangeWithoutChangingThem) {
  TIEBitmap small = Flat24(2, 5, 77);
  // The inner try checks the message and throws again, so EXPECT_THROW still sees the exception
  // and checks its type.
  EXPECT_THROW(
      try { Sharpen3x3(small, 3.0f); } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Bitmap must be at least 3x3");
        throw;
      },
      std::invalid_argument);
  // Both 1 and 6 are refused themselves. The centre of 90 among 10s would change under any real
  // sharpening, so finding 90 afterwards shows that the check comes before the first write.
  for (float a : {1.0f, 6.0f, 0.0f}) {
    TIEBitmap b = Flat24(3, 3, 10);
    b.RGBLine(1)[1] = TRGB{90, 90, 90};
    EXPECT_THROW(Sharpen3x3(b, a), std::invalid_argument) << a;
    EXPECT_EQ(b.RGBLine(1)[1].r, 90);
  }
}

// The source is smaller than the target in both directions, so the copy has to stop at the overlap
// of the two.
TEST(AlphaHelpers, AlphaFromRedReadsOnlyInsideTheSource) {
  TIEBitmap dst = Flat24(4, 3, 0);
  TIEBitmap src(2, 2, ie24RGB);
  src.RGBLine(0)[0].r = 10;
  src.RGBLine(1)[1].r = 200;
  SetAlphaFromRed(dst, src);
  ASSERT_TRUE(dst.HasAlphaChannel());
  EXPECT_EQ(dst.AlphaChannel().ScanLine(0)[0], 10);
  EXPECT_EQ(dst.AlphaChannel().ScanLine(1)[1], 200);
  EXPECT_EQ(dst.AlphaChannel().ScanLine(2)[3], 255);  // beyond the source: kept
  // The opaque flag has to follow the new alpha values; left at its old state it would hide the 10
  // written above.
  EXPECT_FALSE(dst.IsAlphaFullyOpaque());
}

TEST(AlphaHelpers, AlphaFromAStretchedMaskAndNothingFromAnEmptyOne) {
  TBitmap32 mask(1, 2);
  mask.SetPixel(0, 0, 0x00000000u);  // black, transparent: made opaque first
  mask.SetPixel(0, 1, 0x00FFFFFFu);
  TBitmap32 target(3, 6);
  target.Clear(0xFF336699u);
  // The mask's two rows are stretched over six: the black one makes the upper part transparent,
  // the white one leaves the lower part opaque. Only alpha is replaced, the colour 336699 stays.
  SetAlphaFromMask(mask, target);
  EXPECT_EQ(target.Pixel(0, 0), 0x00336699u);
  EXPECT_EQ(target.Pixel(2, 5), 0xFF336699u);
  TBitmap32 empty;
  TBitmap32 kept(2, 2);
  kept.Clear(0x80102030u);
  // With an empty mask even the half-transparent alpha of 80 hex must survive.
  SetAlphaFromMask(empty, kept);
  EXPECT_EQ(kept.Pixel(1, 1), 0x80102030u);
}

TEST(TileAndFade, TilesCoverFromTheCornerAndFadeKeepsThePhotoSize) {
  TBitmap32 tile(2, 2);
  tile.SetPixel(0, 0, 0xFF000001u);
  tile.SetPixel(1, 0, 0xFF000002u);
  tile.SetPixel(0, 1, 0xFF000003u);
  tile.SetPixel(1, 1, 0xFF000004u);
  TBitmap32 target(5, 3);
  // Target pixel (x, y) shows tile pixel (x mod 2, y mod 2), also in the cut-off last column and
  // row: (4, 2) falls on (0, 0) and (3, 1) on (1, 1).
  TileBitmap(tile, target);
  EXPECT_EQ(target.Pixel(4, 2), 0xFF000001u);
  EXPECT_EQ(target.Pixel(3, 1), 0xFF000004u);
  EXPECT_EQ(target.Pixel(2, 1), 0xFF000003u);

  // The previous picture is larger than the photo, and the result must take the photo's size. An
  // even mix of 0 and 254 is 127; the tolerance of 2 leaves room for rounding in the resize and
  // the blend.
  TBitmap32 previous(6, 6), photo(3, 2);
  previous.Clear(0xFF000000u);
  photo.Clear(0xFFFEFEFEu);
  FadeWithPrevious(previous, photo);
  EXPECT_EQ(photo.Width(), 3);
  EXPECT_EQ(photo.Height(), 2);
  const int g = GreenComponent(photo.Pixel(2, 1));
  EXPECT_NEAR(g, 127, 2);
}

TEST(Lighting, RecordsAndCorrectLightingMatchTheCallItStandsFor) {
  const TShadowHighlightParams hdr = LightingRecord(TLightingPreset::MaximumDetail);
  EXPECT_EQ(hdr.Highlights, 190);
  EXPECT_EQ(hdr.Detail, 95);
  EXPECT_EQ(hdr.ShadowColor, 80);
  EXPECT_EQ(hdr.Limit, 30);
  EXPECT_EQ(LightingRecord(TLightingPreset::TooDark).Shadows, 150);
  EXPECT_EQ(LightingRecord(TLightingPreset::TooDark).Highlights, 0);

  TBitmap32 photo(40, 30);
  // The factors keep the ramps within a byte (39 * 6 = 234, 29 * 8 = 232), so the photo runs from
  // dark to bright without wrapping.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) photo.SetPixel(x, y, Color32(x * 6, y * 8, 40));
  TBitmap32 expected, source;
  expected.Assign(photo);
  source.Assign(photo);
  // The long way round: a record built from the same two numbers, applied from a separate source
  // copy. CorrectLighting works on the photo in place and must give the same pixels.
  AdjustShadowsHighlights(source, expected, LightingRecord(0, 150), true);
  CorrectLighting(photo, 0, 150);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(photo.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y;
}
