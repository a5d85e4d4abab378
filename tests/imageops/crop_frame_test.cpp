// The crop frame's geometry: where it starts, how its numbers shape it, and the crop.
#include "imageops/crop_frame.h"

#include <gtest/gtest.h>

// The margin comes from the width, so a very flat photo would bring top and bottom together. At
// 1000 x 101 the 50-pixel margins still leave one row, 50 to 51; at 1000 x 100 they would leave
// none, so the height supplies its own 5 %.
TEST(CropFrame, StartsWithAFivePercentMarginAndNeverInvertsOnAPanorama) {
  struct Case {
    int w, h;
    TFloatRect frame;
  };
  const Case cases[] = {
      {400, 300, {20, 20, 380, 280}},    // 5 % of the width on every side
      {1000, 101, {50, 50, 950, 51}},    // just under 10:1 keeps the width's margin
      {1000, 100, {50, 5, 950, 95}},     // 10:1: top and bottom take 5 % of the height
      {3000, 120, {150, 6, 2850, 114}},  // a wide panorama: still the right way up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const TFloatRect r = InitialCropFrame(c.w, c.h);
    EXPECT_DOUBLE_EQ(r.Left, c.frame.Left);
    EXPECT_DOUBLE_EQ(r.Top, c.frame.Top);
    EXPECT_DOUBLE_EQ(r.Right, c.frame.Right);
    EXPECT_DOUBLE_EQ(r.Bottom, c.frame.Bottom);
    // Checked apart from the numbers, because a frame with its bottom above its top has no usable
    // height.
    EXPECT_LT(r.Top, r.Bottom);
  }
}

// Left and top stay at 10 and 20 in each case. Without exact, the width of 300 is kept too and
// only the bottom moves, by the ratio of the two numbers; with exact, the numbers are the size in
// pixels, so 720 x 576 ends at 730 and 596. Portrait swaps the two numbers first.
TEST(CropFrame, NumbersShapeTheFrameInTheStatedOrientation) {
  const TFloatRect frame{10, 20, 310, 220};
  struct Case {
    int w, h;
    bool exact, portrait;
    TFloatRect want;
  };
  const Case cases[] = {
      {100, 100, false, false, {10, 20, 310, 320}},    // square: bottom follows the width
      {1772, 1181, false, false, {10, 20, 310, 220}},  // 300 / (1772 / 1181) = 199.9 -> 200
      {1772, 1181, false, true, {10, 20, 310, 470}},   // upright: 300 / (1181 / 1772) = 450.1 -> 450
      {720, 576, true, false, {10, 20, 730, 596}},
      {720, 576, true, true, {10, 20, 586, 740}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " exact " << c.exact << " portrait " << c.portrait);
    const TFloatRect r = ShapeCropFrame(frame, c.w, c.h, c.exact, c.portrait);
    EXPECT_DOUBLE_EQ(r.Left, c.want.Left);
    EXPECT_DOUBLE_EQ(r.Top, c.want.Top);
    EXPECT_DOUBLE_EQ(r.Right, c.want.Right);
    EXPECT_DOUBLE_EQ(r.Bottom, c.want.Bottom);
    if (c.portrait) {
      EXPECT_GT(r.Bottom - r.Top, r.Right - r.Left);
    }
  }
  // Indexes 0 and 6 both give an empty size, so a caller has to test isEmpty() before dividing by
  // either side.
  EXPECT_TRUE(CropPresetSize(0).isEmpty());
  EXPECT_EQ(CropPresetSize(2), QSize(539, 333));
  EXPECT_EQ(CropPresetSize(5), QSize(2480, 1772));
  EXPECT_TRUE(CropPresetSize(6).isEmpty());
}

TEST(CropFrame, SourceIsClampedToThePhotoAndKeepsAtLeastOnePixel) {
  struct Case {
    const char* what;
    TFloatRect frame;
    TRect want;
  };
  const Case cases[] = {
      {"inside", {2, 3, 12, 9}, {2, 3, 12, 9}},
      {"past the right edge", {30, 5, 70, 15}, {30, 5, 40, 15}},
      {"past every edge", {-5, -5, 90, 90}, {0, 0, 40, 30}},
      {"dragged inside out", {12, 9, 2, 3}, {2, 3, 12, 9}},
      {"halves round to even", {2.5, 3.5, 11.5, 8.5}, {2, 4, 12, 8}},
      {"wholly off the photo", {50, 40, 60, 45}, {39, 29, 40, 30}},
      {"thinner than a pixel", {5.2, 5.2, 5.4, 5.4}, {5, 5, 6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CropSourceRect(c.frame, 40, 30), c.want);
  }
  // A photo without pixels is the exception to the one-pixel minimum: there is nothing to keep, so
  // the result is empty.
  EXPECT_TRUE(CropSourceRect({0, 0, 5, 5}, 0, 0).IsEmpty());
}

TEST(CropFrame, CropKeepsThePixelsUnderTheFrameAndThePhotosSettings) {
  TBitmap32 photo(40, 30);
  // Red and green hold the column and row, so a pixel of the result tells where it came from.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) photo.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), 7));
  photo.SetDrawMode(dmBlend);
  // The frame runs past the right edge and is clipped to columns 30 to 39, which makes the result
  // 10 wide instead of 40; its last pixel is therefore (39, 14) of the photo.
  CropToRect(photo, {30, 5, 70, 15});
  ASSERT_EQ(photo.Width(), 10);
  ASSERT_EQ(photo.Height(), 10);
  EXPECT_EQ(photo.Pixel(0, 0), Color32(30, 5, 7));
  EXPECT_EQ(photo.Pixel(9, 9), Color32(39, 14, 7));
  EXPECT_EQ(photo.DrawMode(), dmBlend);
  TBitmap32 empty;
  CropToRect(empty, {0, 0, 5, 5});
  EXPECT_TRUE(empty.Empty());
}
