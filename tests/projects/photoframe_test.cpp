#include "projects/photoframe.h"

#include <gtest/gtest.h>

namespace {

struct GeoCase {
  int W, H, t, a;
  bool keep;
  TSize frame, result;
  TPoint at;
};

TEST(PhotoFrame, Geometry) {
  const GeoCase cases[] = {
      {1600, 1200, 40, 112, true, {651, 489}, {1822, 1368}, {111, 84}},
      {1600, 1200, 40, 112, false, {651, 509}, {1824, 1424}, {112, 112}},
      {1200, 1600, 40, 84, true, {611, 816}, {1330, 1774}, {64, 87}},
  };
  for (const GeoCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " " << c.keep);
    const TFrameGeometry g = PhotoFrameGeometry(c.W, c.H, c.t, c.a, c.keep);
    ASSERT_TRUE(g.Valid);
    EXPECT_EQ(g.Frame, c.frame);
    EXPECT_EQ(g.Result, c.result);
    EXPECT_EQ(g.PhotoAt, c.at);
  }
  // No border, no tile: nothing to frame (no division by zero).
  EXPECT_FALSE(PhotoFrameGeometry(1600, 1200, 40, 0, true).Valid);
  EXPECT_FALSE(PhotoFrameGeometry(1600, 1200, 0, 10, false).Valid);
  EXPECT_FALSE(PhotoFrameGeometry(1000, 10, 40, 1, true).Valid);
}

// A tile red on its top half and blue below: every edge shows red outside, blue inside, and
// the photo sits in the middle untouched.
TEST(PhotoFrame, EdgesFaceOutwardAndPhotoStays) {
  TBitmap32 tile(8, 8);
  tile.Clear(0xFF0000FFu);
  tile.FillRect(0, 0, 8, 4, 0xFFFF0000u);
  TBitmap32 photo(40, 30);
  photo.Clear(0xFF00FF00u);
  const TBitmap32 out = ComposePhotoFrame(photo, tile, 8, false);
  ASSERT_EQ(out.Width(), 56);
  ASSERT_EQ(out.Height(), 46);
  EXPECT_EQ(out.Pixel(28, 0), 0xFFFF0000u);   // top edge, outer side
  EXPECT_EQ(out.Pixel(28, 7), 0xFF0000FFu);   // top edge, inner side
  EXPECT_EQ(out.Pixel(28, 45), 0xFFFF0000u);  // bottom edge, outer side
  EXPECT_EQ(out.Pixel(0, 23), 0xFFFF0000u);   // left edge, outer side
  EXPECT_EQ(out.Pixel(55, 23), 0xFFFF0000u);  // right edge, outer side
  EXPECT_EQ(out.Pixel(54, 23 - 10), 0xFFFF0000u);
  EXPECT_EQ(out.Pixel(28, 23), 0xFF00FF00u);  // the photo
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) ASSERT_EQ(out.Pixel(x, y) >> 24, 0xFFu);
  // With proportions kept the photo is covered only where the frame is opaque.
  const TBitmap32 kept = ComposePhotoFrame(photo, tile, 8, true);
  EXPECT_EQ(kept.Pixel(kept.Width() / 2, kept.Height() / 2), 0xFF00FF00u);
  // Nothing to frame: the photo comes back opaque.
  TBitmap32 clear(5, 5);
  clear.Clear(0x00112233u);
  EXPECT_EQ(ComposePhotoFrame(clear, tile, 0, true).Pixel(2, 2), 0xFF112233u);
}

}  // namespace
