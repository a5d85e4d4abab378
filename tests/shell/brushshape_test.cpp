// The brush footprint: ellipse size and softness by hardness, custom pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/brushshape.h"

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

}  // namespace
