/*
 * Checks how a collage photo is turned: RotateCollagePhoto returns a bitmap sized to the turned
 * photo, with transparent corners, and RotatedLocation gives the matching rectangle around the
 * same centre on the page.
 */
#include "projects/collagephoto.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gr32/color32.h"

namespace {

constexpr TColor32 kRed = 0xFFFF0000u;

TEST(CollagePhoto, TurnKeepsCentreAndClearsCorners) {
  TBitmap32 photo(100, 60);
  photo.Clear(kRed);
  struct Case {
    double angle;
    int w, h;
  };
  // The size is that of the turned rectangle's bounding box. At 30 degrees the width is 100 *
  // 0.866 + 60 * 0.5 = 116.6, so 117, and the height 50 + 51.96, so 102.
  const Case cases[] = {{30, 117, 102}, {-30, 117, 102}, {90, 60, 100}, {0, 100, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    const TBitmap32 out = RotateCollagePhoto(photo, c.angle);
    ASSERT_EQ(out.Width(), c.w);
    ASSERT_EQ(out.Height(), c.h);
    EXPECT_EQ(out.Pixel(c.w / 2, c.h / 2), kRed);  // the middle: opaque photo
    for (const TPoint p : {TPoint{0, 0}, TPoint{c.w - 1, 0}, TPoint{0, c.h - 1}, TPoint{c.w - 1, c.h - 1}})
      EXPECT_EQ(AlphaComponent(out.Pixel(p.X, p.Y)), 0) << p.X << "," << p.Y;

    const TFloatRect loc = RotatedLocation({10, 20, 110, 80}, 100, 60, c.angle);
    EXPECT_NEAR((loc.Left + loc.Right) / 2, 60, 1e-9);
    EXPECT_NEAR((loc.Top + loc.Bottom) / 2, 50, 1e-9);
    // The location keeps fractions while the bitmap has whole pixels, hence the half-pixel
    // tolerance.
    EXPECT_NEAR(loc.Right - loc.Left, c.w, 0.5);
    EXPECT_NEAR(loc.Bottom - loc.Top, c.h, 0.5);
  }
  // Unturned: the outer two rows and columns fade out, the rest stays.
  const TBitmap32 flat = RotateCollagePhoto(photo, 0);
  EXPECT_EQ(AlphaComponent(flat.Pixel(1, 30)), 0);
  EXPECT_EQ(flat.Pixel(2, 30), kRed);
}

TEST(CollagePhoto, KeepsThePhotosOwnTransparency) {
  TBitmap32 photo(40, 40);
  photo.Clear(kRed);
  photo.FillRect(0, 0, 20, 40, 0x00FF0000u);  // left half transparent (a shape mask)
  const TBitmap32 out = RotateCollagePhoto(photo, 0);
  EXPECT_EQ(AlphaComponent(out.Pixel(10, 20)), 0);
  EXPECT_EQ(out.Pixel(30, 20), kRed);
  // An empty photo or an angle that is not a number yields an empty bitmap.
  EXPECT_TRUE(RotateCollagePhoto(TBitmap32(), 10).Empty());
  EXPECT_TRUE(RotateCollagePhoto(photo, std::nan("")).Empty());
}

}  // namespace
