#include "projects/photoframe.h"

#include <gtest/gtest.h>

#include <algorithm>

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
      // A 5-pixel photo and a wide panorama: the borders do not round to nothing.
      {5, 5, 40, 1, true, {280, 280}, {5, 7}, {0, 1}},
      {1000, 10, 40, 1, true, {40080, 480}, {1000, 12}, {0, 1}},
      {5, 7, 40, 1, true, {280, 360}, {7, 9}, {0, 1}},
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
  EXPECT_EQ(FrameDepth(1600, 7), 112);
  EXPECT_EQ(FrameDepth(1200, 7), 84);
  EXPECT_EQ(FrameDepth(5, 7), 1);
}

// A tile coloured by row only: every pixel of the frame band shows the row that matches its
// distance from the outer border, edges and mitred corners alike.
TEST(PhotoFrame, CornersSplitAlongTheDiagonal) {
  constexpr int t = 8;
  auto rowColour = [](int row) { return Color32(uint8_t(30 * row), uint8_t(255 - 30 * row), 7); };
  TBitmap32 tile(t, t);
  for (int y = 0; y < t; ++y)
    for (int x = 0; x < t; ++x) tile.SetPixel(x, y, rowColour(y));
  TBitmap32 photo(24, 17);
  photo.Clear(0xFF000000u);
  const TBitmap32 out = ComposePhotoFrame(photo, tile, t, false);  // tile scale 1: no stretching across rows
  ASSERT_EQ(out.Width(), 24 + 2 * t);
  ASSERT_EQ(out.Height(), 17 + 2 * t);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) {
      const int d = std::min({x, y, out.Width() - 1 - x, out.Height() - 1 - y});
      if (d < t) ASSERT_EQ(out.Pixel(x, y), rowColour(d)) << x << "," << y;
      else ASSERT_EQ(out.Pixel(x, y), 0xFF000000u) << x << "," << y;
    }
}

// A tile wider than high is cut to its centred square.
TEST(PhotoFrame, NonSquareTileUsesItsCentredSquare) {
  TBitmap32 tile(12, 4);
  tile.Clear(0xFFFF0000u);
  tile.FillRect(4, 0, 8, 4, 0xFF0000FFu);  // the middle 4 x 4
  TBitmap32 photo(20, 20);
  photo.Clear(0xFF00FF00u);
  const TBitmap32 out = ComposePhotoFrame(photo, tile, 4, false);
  ASSERT_EQ(out.Width(), 28);
  for (const TPoint p : {TPoint{14, 0}, TPoint{0, 14}, TPoint{27, 14}, TPoint{14, 27}, TPoint{1, 1}, TPoint{26, 26}})
    EXPECT_EQ(out.Pixel(p.X, p.Y), 0xFF0000FFu) << p.X << "," << p.Y;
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
