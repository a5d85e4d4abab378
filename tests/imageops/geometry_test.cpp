/*
 * Checks rotation and mirroring, both through TImageEnProc and by calling the functions on bitmaps
 * directly. Positive angles turn counter-clockwise. An angle is first split into quarter turns,
 * which move pixels exactly, and a small rest, which is done as three shears and needs a
 * background colour for the corners. Most pictures carry their coordinates as colours, so a pixel
 * of the result names the place it came from.
 */
#include "imageops/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imageops/imageenproc.h"

namespace {

// A 24-bit picture whose pixel (x, y) is (x, y, 7) as (blue, green, red).
TIEBitmap Coordinates(int w, int h) {
  // The coordinates are cut to a byte, so pixels are distinct only up to 256 in each direction;
  // the largest picture used here is 70 high.
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.RGBLine(y)[x] = TRGB{uint8_t(x), uint8_t(y), 7};
  return b;
}

TRGB At(const TIEBitmap& b, int x, int y) { return b.RGBLine(y)[x]; }

}  // namespace

TEST(Rotate, QuarterTurnsAreExact) {
  TImageEnProc proc;
  *proc.IEBitmap() = Coordinates(3, 2);
  // With width W, new pixel (x, y) is old pixel (W - 1 - y, x): (1, 0) comes from (2, 1).
  proc.Rotate(90, true, false, -1);
  const TIEBitmap& b = *proc.IEBitmap();
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 3);
  // the top row is the old right column, read from top to bottom
  EXPECT_EQ(At(b, 0, 0), (TRGB{2, 0, 7}));
  EXPECT_EQ(At(b, 1, 0), (TRGB{2, 1, 7}));
  EXPECT_EQ(At(b, 0, 2), (TRGB{0, 0, 7}));

  *proc.IEBitmap() = Coordinates(3, 2);
  proc.Rotate(-90, true, false, -1);
  EXPECT_EQ(At(*proc.IEBitmap(), 0, 0), (TRGB{0, 1, 7}));  // top row: old left column, bottom up
  EXPECT_EQ(At(*proc.IEBitmap(), 1, 2), (TRGB{2, 0, 7}));

  *proc.IEBitmap() = Coordinates(5, 4);
  proc.Rotate(180, true, false, -1);
  EXPECT_EQ(At(*proc.IEBitmap(), 0, 0), (TRGB{4, 3, 7}));

  // 450 acts as 90, and -270 (three quarter turns clockwise) gives the same picture
  for (double a : {450.0, -270.0}) {
    *proc.IEBitmap() = Coordinates(37, 70);
    proc.Rotate(a, true, false, -1);
    TIEBitmap ref = Coordinates(37, 70);
    TIEBitmap turned(70, 37, ie24RGB);
    // The reference picture turns the same source once with QuarterTurn, whose last argument true
    // means counter-clockwise. The comparison covers the 70 * 3 pixel bytes of each row and
    // nothing after them.
    QuarterTurn(PixViewOf(ref, 3), PixViewOf(turned, 3), true);
    ASSERT_EQ(proc.IEBitmap()->Width(), 70);
    for (int y = 0; y < 37; ++y)
      ASSERT_EQ(0, std::memcmp(proc.IEBitmap()->ScanLine(y), turned.ScanLine(y), 70 * 3)) << a;
  }
}

TEST(Rotate, RemainderAfterQuarterTurns) {
  struct Case {
    double angle;
    int turns;
    double rest;
  };
  // The angle goes to the nearest quarter turn, so the rest stays within 45 degrees either way:
  // -46 is one turn back plus 44, while exactly 45 is not turned at all. Whole circles drop out of
  // the count: 725.25 is eight quarter turns, counted as 0, plus 5.25. The count keeps the angle's
  // sign, so -270 gives -3 and not 1.
  const Case cases[] = {{90, 1, 0}, {450, 1, 0}, {-270, -3, 0}, {100.5, 1, 10.5}, {-46, -1, 44}, {45, 0, 45},
                        {0.0004, 0, 0}, {725.25, 0, 5.25}};
  for (const Case& c : cases) {
    int turns = 0;
    EXPECT_DOUBLE_EQ(RotateRemainder(c.angle, turns), c.rest) << c.angle;
    EXPECT_EQ(turns, c.turns) << c.angle;
  }
}

TEST(Rotate, ShearSizes) {
  // The turned square's bounding box measures 100 * (cos 30 + sin 30) = 136.6 each way, yet the
  // two output sides differ by one, 137 and 138. Rotate(30) in the next test returns a bitmap of
  // just this size, so both have to change together.
  const TShearSizes z = ShearSizes(100, 100, 30);
  EXPECT_EQ(z.M, 128);
  EXPECT_EQ(z.V, 14);
  EXPECT_EQ(z.O1, 165);
  EXPECT_EQ(z.U, 14);
  EXPECT_EQ(z.Ho, 137);
  EXPECT_EQ(z.Wo, 138);
  const TShearSizes n = ShearSizes(60, 40, -20);
  EXPECT_EQ(n.M, 68);
  EXPECT_EQ(n.Ho, 58);
  EXPECT_EQ(n.Wo, 71);
}

TEST(Rotate, FreeAngleKeepsTheInsideAndFillsTheCorners) {
  for (bool antialias : {false, true}) {
    TImageEnProc proc;
    proc.SetBackground(clWhite);
    TIEBitmap& b = *proc.IEBitmap();
    b.Allocate(100, 100, ie24RGB);
    // An even picture makes blending visible: antialiasing mixes equal colours in the middle, and
    // the mix must not lose a level.
    b.Fill(TRGB{10, 20, 30});
    proc.Rotate(30, antialias, false, -1);
    ASSERT_EQ(b.Width(), 138);
    ASSERT_EQ(b.Height(), 137);
    EXPECT_EQ(At(b, 0, 0), (TRGB{255, 255, 255})) << antialias;
    EXPECT_EQ(At(b, 137, 136), (TRGB{255, 255, 255}));
    // the middle stays the picture's colour exactly, antialiased or not
    for (int y = 50; y < 90; ++y)
      for (int x = 50; x < 90; ++x) ASSERT_EQ(At(b, x, y), (TRGB{10, 20, 30})) << antialias << " " << x << "," << y;
  }
}

TEST(Rotate, WholePixelShearsDoneOneAfterAnother) {
  // the rotation without antialias, written as three separate shears of whole pixels
  for (double d : {30.0, -12.5, 44.9, 0.3}) {
    TIEBitmap src = Coordinates(53, 31);
    const int W = 53, H = 31;
    const TShearSizes z = ShearSizes(W, H, d);
    const bool pos = d > 0;
    const TRGB bg{1, 2, 3};
    // The buffers follow the passes: rows are shifted into b1, columns of b1 into b2, rows of b2
    // into b3. Each starts as pure background, so places that no source pixel reaches keep that
    // colour.
    std::vector<TRGB> b1(size_t(z.M) * H, bg), b2(size_t(z.M) * z.Ho, bg), b3(size_t(z.Wo) * z.Ho, bg);
    for (int y = 0; y < H; ++y) {
      // The shift is rounded once for the whole row, halves to even, and the row moves unchanged.
      // For negative angles it is counted from the other end of the picture.
      const int n = int(std::nearbyint(pos ? y * z.T : (H - y) * z.T));
      for (int x = 0; x < W; ++x)
        if (x + n >= 0 && x + n < z.M) b1[size_t(y) * z.M + x + n] = At(src, x, y);
    }
    for (int x = 0; x < z.M; ++x) {
      // For a positive angle the shift shrinks towards the right, so right-hand columns end up
      // higher, which is the counter-clockwise sense. The constant taken off moves the result up
      // into the output; what still falls outside is dropped by the bounds test.
      const int n = int(std::nearbyint(pos ? (z.M - x) * z.S : x * z.S)) - z.V;
      for (int y = 0; y < H; ++y)
        if (y + n >= 0 && y + n < z.Ho) b2[size_t(y + n) * z.M + x] = b1[size_t(y) * z.M + x];
    }
    for (int y = 0; y < z.Ho; ++y) {
      const int n = int(std::nearbyint(pos ? y * z.T : (z.Ho - y) * z.T)) - z.U;
      for (int x = 0; x < z.M; ++x)
        if (x + n >= 0 && x + n < z.Wo) b3[size_t(y) * z.Wo + x + n] = b2[size_t(y) * z.M + x];
    }
    // The routine under test must match the three passes pixel for pixel, including the choice of
    // dropped pixels; rounding a combined shift once would differ in places.
    RotateIEBitmap(src, d, false, bg);
    ASSERT_EQ(src.Width(), z.Wo);
    ASSERT_EQ(src.Height(), z.Ho);
    for (int y = 0; y < z.Ho; ++y)
      for (int x = 0; x < z.Wo; ++x) ASSERT_EQ(At(src, x, y), b3[size_t(y) * z.Wo + x]) << d << " " << x << "," << y;
  }
}

TEST(Rotate, ShearedRotationTurnsTheRightWay) {
  // a dot right of the centre moves up when turned counter-clockwise
  TIEBitmap b(61, 61, ie24RGB);
  // The dot lies 25 pixels right of the centre (30, 30). After 30 degrees it should be 21.7 to the
  // right and 12.5 up, measured from the centre of the enlarged result; the tolerance of 2 covers
  // the whole-pixel shifts.
  b.RGBLine(30)[55] = TRGB{255, 255, 255};
  RotateIEBitmap(b, 30, false, TRGB{});
  int fx = -1, fy = -1;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (At(b, x, y).r == 255) fx = x, fy = y;
  ASSERT_GE(fx, 0);
  const double cx = (b.Width() - 1) / 2.0, cy = (b.Height() - 1) / 2.0;
  EXPECT_NEAR(fx - cx, 25 * std::cos(M_PI / 6), 2.0);
  EXPECT_NEAR(cy - fy, 25 * std::sin(M_PI / 6), 2.0);
}

TEST(Rotate, TinyAngleAndEmptyBitmap) {
  TImageEnProc proc;
  // With automatic undo on, a count of 0 shows that Rotate returned before taking its snapshot, as
  // it does for an empty picture and for an angle of exactly 0.
  proc.AutoUndo = true;
  proc.Rotate(30, false, true, -1);  // empty: no snapshot
  EXPECT_EQ(proc.UndoCount(), 0);
  *proc.IEBitmap() = Coordinates(4, 3);
  proc.Rotate(0, false, true, -1);
  EXPECT_EQ(proc.UndoCount(), 0);
  proc.Rotate(0.0004, false, true, -1);  // 0 thousandths: unchanged after the snapshot
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(proc.UndoCaptions(0), "Rotate 0.0004");
  EXPECT_EQ(proc.IEBitmap()->Width(), 4);
  EXPECT_EQ(At(*proc.IEBitmap(), 3, 2), (TRGB{3, 2, 7}));
}

TEST(Rotate, OneBitPictures) {
  TIEBitmap b(10, 3, ie1g);
  // The set bits are opposite corners. A half turn swaps them and gives the same picture, while a
  // quarter turn either way puts them top left and bottom right. The width of 10 makes each row
  // end inside a byte.
  b.SetPixel1g(9, 0, true);
  b.SetPixel1g(0, 2, true);
  TIEBitmap q = b;
  RotateIEBitmap(q, 90, true, TRGB{});
  ASSERT_EQ(q.PixelFormat(), ie1g);
  ASSERT_EQ(q.Width(), 3);
  ASSERT_EQ(q.Height(), 10);
  EXPECT_TRUE(q.Pixel1g(0, 0));  // the right end of the top row is now top left
  EXPECT_TRUE(q.Pixel1g(2, 9));
  TIEBitmap c = b;
  RotateIEBitmap(c, 270, true, TRGB{});
  EXPECT_TRUE(c.Pixel1g(2, 9));
  EXPECT_TRUE(c.Pixel1g(0, 0));
  EXPECT_FALSE(c.Pixel1g(2, 0));
  TIEBitmap h = b;
  RotateIEBitmap(h, 180, true, TRGB{});
  EXPECT_TRUE(h.Pixel1g(0, 2));
  EXPECT_TRUE(h.Pixel1g(9, 0));
  EXPECT_FALSE(h.Pixel1g(9, 2));
  // a general angle: sizes from four-decimal sine and cosine, white background bit
  TIEBitmap g(20, 10, ie1g);
  // Both sides come to 30 * 0.7071 = 21.2, cut down to 21.
  RotateIEBitmap(g, 45, true, TRGB{255, 255, 255});
  EXPECT_EQ(g.Width(), int(20 * 0.7071 + 10 * 0.7071));
  EXPECT_EQ(g.Height(), int(20 * 0.7071 + 10 * 0.7071));
  EXPECT_TRUE(g.Pixel1g(0, 0));                         // outside the source: background
  EXPECT_FALSE(g.Pixel1g(g.Width() / 2, g.Height() / 2));  // inside: the black source
}

TEST(Flip, MirrorsPixelsBitsAndAlpha) {
  TImageEnProc proc;
  TIEBitmap& b = *proc.IEBitmap();
  b.Allocate(10, 2, ie1g);
  b.SetPixel1g(0, 0, true);
  b.SetPixel1g(3, 1, true);
  // 0 mirrors left to right and 1 top to bottom. Mirroring the two whole bytes of the row would
  // put the first bit at 15, outside the picture, instead of at 9.
  proc.Flip(0);
  EXPECT_TRUE(b.Pixel1g(9, 0));  // all 10 pixels are mirrored, not 16
  EXPECT_TRUE(b.Pixel1g(6, 1));
  EXPECT_FALSE(b.Pixel1g(0, 0));

  b = Coordinates(3, 2);
  // The alpha mark starts in the same corner as colour (0, 0) and has to travel with it through
  // both flips.
  b.AlphaChannel().ScanLine(0)[0] = 9;
  proc.Flip(0);
  EXPECT_EQ(At(b, 0, 0), (TRGB{2, 0, 7}));
  EXPECT_EQ(b.AlphaChannel().ScanLine(0)[2], 9);
  proc.Flip(1);
  EXPECT_EQ(At(b, 0, 0), (TRGB{2, 1, 7}));
  EXPECT_EQ(b.AlphaChannel().ScanLine(1)[2], 9);

  // left to right is not defined for 16-bit grey; top to bottom works on any format
  b.Allocate(2, 2, ie16g);
  b.ScanLine(0)[0] = 1;
  proc.Flip(0);
  EXPECT_EQ(b.ScanLine(0)[0], 1);
  proc.Flip(1);
  EXPECT_EQ(b.ScanLine(1)[0], 1);
  // An unknown direction does nothing.
  proc.Flip(5);
  EXPECT_EQ(b.ScanLine(1)[0], 1);
}

TEST(Geometry, TinyPictures) {
  for (int s : {1, 2})
    for (double a : {90.0, -90.0, 180.0, 12.5, -44.0, 1000.0}) {
      // At 1 and 2 pixels the shears have almost nothing to move, so the loop mainly shows that
      // each path runs through and leaves a picture. 1000 degrees combines both paths: 11 quarter
      // turns and 10 degrees of shear.
      TImageEnProc proc;
      TIEBitmap& b = *proc.IEBitmap();
      b.Allocate(s, s, ie24RGB);
      b.Fill(TRGB{1, 2, 3});
      proc.Rotate(a, true, false, -1);
      ASSERT_FALSE(b.IsEmpty());
      b.Allocate(s, s, ie1g);
      proc.Rotate(a, true, false, -1);
      proc.Flip(0);
      proc.Flip(1);
    }
}
