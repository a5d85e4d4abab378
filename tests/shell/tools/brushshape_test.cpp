// The brush footprint: ellipse size and softness by hardness, custom pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "shell/tools/brushshape.h"

namespace {

uint8_t Blue(const TBitmap32& b, int x, int y) { return uint8_t(b.Pixel(x, y)); }

TEST(BrushShape, HardnessSetsEllipseAndSoftness) {
  TBitmap32 hard, soft;
  BuildBrushShape(hard, 40, 99);  // ellipse radius 19.91, blur 0.04
  BuildBrushShape(soft, 40, 0);   // ellipse radius 11, blur 4.1
  ASSERT_EQ(hard.Width(), 40);
  ASSERT_EQ(soft.Height(), 40);
  for (const TBitmap32* b : {&hard, &soft})
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const TColor32 p = b->Pixel(x, y);
        ASSERT_EQ(p >> 24, 0xFFu);
        ASSERT_TRUE(uint8_t(p) == uint8_t(p >> 8) && uint8_t(p) == uint8_t(p >> 16)) << x << "," << y;
      }
  struct Probe {
    int X, Y;
    int HardMin, HardMax, SoftMin, SoftMax;
  } probes[] = {
      {20, 20, 0, 0, 0, 20},        // centre: full effect in both
      {34, 20, 0, 0, 60, 230},      // 14 from the centre: inside the hard disc, in the soft fall-off
      {20, 5, 0, 0, 60, 230},
      {38, 20, 0, 10, 235, 255},    // 18 out: the soft disc has faded
      {0, 0, 255, 255, 250, 255},   // corners stay white (the blur truncates its sums)
      {39, 39, 255, 255, 250, 255},
  };
  for (const auto& p : probes) {
    EXPECT_GE(Blue(hard, p.X, p.Y), p.HardMin) << p.X << "," << p.Y;
    EXPECT_LE(Blue(hard, p.X, p.Y), p.HardMax) << p.X << "," << p.Y;
    EXPECT_GE(Blue(soft, p.X, p.Y), p.SoftMin) << p.X << "," << p.Y;
    EXPECT_LE(Blue(soft, p.X, p.Y), p.SoftMax) << p.X << "," << p.Y;
  }
  // The soft shape is round: along both axes the same fall-off, give or take the truncation
  // of the blur's two passes.
  for (int d = 0; d < 20; ++d) EXPECT_NEAR(Blue(soft, 20 + d, 20), Blue(soft, 20, 20 + d), 1) << d;
}

TEST(BrushShape, CustomPictureIsGreyedAndStretchedIntoTheEllipseRectangle) {
  TBitmap32 pic;
  pic.SetSize(2, 1);
  pic.SetPixel(0, 0, Color32(255, 0, 0));    // red -> grey (306 * 255) >> 10 = 76
  pic.SetPixel(1, 0, Color32(0, 0, 0));
  TBitmap32 shape;
  BuildBrushShape(shape, 20, 100, &pic);  // full hardness: the whole square, no blur
  EXPECT_EQ(shape.Pixel(3, 10), Color32(76, 76, 76));
  EXPECT_EQ(shape.Pixel(16, 10), Color32(0, 0, 0));

  TBitmap32 round, fallback;
  BuildBrushShape(round, 30, 95);
  const TBitmap32 empty;
  BuildBrushShape(fallback, 30, 95, &empty);
  ASSERT_EQ(fallback.Width(), 30);
  EXPECT_TRUE(std::equal(round.Bits(), round.Bits() + 900, fallback.Bits()));  // empty picture: round

  TBitmap32 none;
  BuildBrushShape(none, 0, 50);
  EXPECT_TRUE(none.Empty());
}

// A big footprint picture is kept at the largest brush size: each side reduced on its own,
// the shape built from it the same as from the picture itself but for the rounding of the box
// averages; pictures within the size stay as they are.
TEST(BrushShape, BigPicturesAreReducedToTheLargestBrush) {
  TBitmap32 big(1000, 600);  // black left half, a grey band across the middle
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1000; ++x) big.SetPixel(x, y, x < 500 ? Color32(0, 0, 0) : y / 200 == 1 ? Color32(128, 128, 128) : Color32(255, 255, 255));
  TBitmap32 reduced = big;
  ReduceBrushPicture(reduced, 250);
  ASSERT_EQ(reduced.Width(), 250);
  ASSERT_EQ(reduced.Height(), 250);
  TBitmap32 fromBig, fromReduced;
  BuildBrushShape(fromBig, 250, 100, &big);
  BuildBrushShape(fromReduced, 250, 100, &reduced);
  int worst = 0;
  for (int i = 0; i < 250 * 250; ++i) worst = std::max(worst, std::abs(int(fromBig.Bits()[i] & 0xFF) - int(fromReduced.Bits()[i] & 0xFF)));
  EXPECT_LE(worst, 1);
  EXPECT_EQ(Blue(fromReduced, 10, 125), 0);
  EXPECT_EQ(Blue(fromReduced, 200, 125), 128);

  TBitmap32 tall(40, 900);
  ReduceBrushPicture(tall, 250);
  EXPECT_EQ(tall.Width(), 40);
  EXPECT_EQ(tall.Height(), 250);
  TBitmap32 small(120, 80);
  const TColor32* bits = small.Bits();
  ReduceBrushPicture(small, 250);
  EXPECT_EQ(small.Bits(), bits);
}

}  // namespace
