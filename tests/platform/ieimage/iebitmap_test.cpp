/*
 * Checks the pixel container, its format conversions, its alpha plane and the selection mask that
 * merges one bitmap into another. The conversion tests write known pixels through ScanLine or
 * RGBLine, change the format in place and read the result back. Alpha is a separate 8-bit grey
 * bitmap that the owner creates on first request. It carries a Full flag, which raw writes do not
 * update, so a caller that writes alpha bytes clears or syncs it. The mask tests rely on the
 * mask's bounding box, which says where the work bitmap lands.
 */
#include "platform/ieimage/iebitmap.h"

#include <gtest/gtest.h>

#include "platform/ieimage/iequantize.h"

namespace {

// Four distinct pixels, so a swapped row, column or channel shows up in any test that uses them.
TIEBitmap Rgb2x2() {
  TIEBitmap b(2, 2, ie24RGB);
  b.RGBLine(0)[0] = MakeRGB(255, 0, 0);
  b.RGBLine(0)[1] = MakeRGB(0, 255, 0);
  b.RGBLine(1)[0] = MakeRGB(0, 0, 255);
  b.RGBLine(1)[1] = MakeRGB(10, 20, 30);
  return b;
}

// Rows are packed to whole bytes without further padding: 9 pixels take 2 bytes at 1 bit and 27
// bytes, not 28, at 24 bits. Rows run downwards in memory, one directly after the other.
TEST(TIEBitmap, FormatsHaveTheirBitsPerPixelAndRowLengths) {
  struct Case {
    TIEPixelFormat f;
    int bits;
    size_t rowOf9;
  } cases[] = {{ienull, 0, 0},   {ie1g, 1, 2},     {ie8p, 8, 9},    {ie8g, 8, 9},
               {ie16g, 16, 18},  {ie24RGB, 24, 27}, {ie32f, 32, 36}, {ieCMYK, 32, 36},
               {ieRGB48, 48, 54}, {ieCIELab, 24, 27}, {ie32RGB, 32, 36}};
  for (const Case& c : cases) {
    EXPECT_EQ(IEBitsPerPixel(c.f), c.bits) << int(c.f);
    // A bitmap without a format has no rows to measure.
    if (c.f == ienull) continue;
    TIEBitmap b(9, 2, c.f);
    EXPECT_EQ(b.RowLen(), c.rowOf9) << int(c.f);
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), ptrdiff_t(c.rowOf9));
  }
}

TEST(TIEBitmap, TwentyFourToGreyUsesTheIntegerWeights) {
  TIEBitmap b = Rgb2x2();
  // The weights 21, 71 and 8 add up to 100, so white stays 255. The division truncates: 53.55
  // becomes 53 and 18.7 becomes 18.
  b.SetPixelFormat(ie8g);
  ASSERT_EQ(b.PixelFormat(), ie8g);
  EXPECT_EQ(b.ScanLine(0)[0], 53);   // 21*255/100 = 53.55
  EXPECT_EQ(b.ScanLine(0)[1], 181);  // 71*255/100 = 181.05
  EXPECT_EQ(b.ScanLine(1)[0], 20);   // 8*255/100 = 20.4
  EXPECT_EQ(b.ScanLine(1)[1], 18);   // (210 + 1420 + 240) / 100 = 18.7
}

TEST(TIEBitmap, SmallFormatsExpandToTwentyFourBits) {
  TIEBitmap g(3, 1, ie8g);
  g.ScanLine(0)[0] = 0;
  g.ScanLine(0)[1] = 77;
  g.ScanLine(0)[2] = 255;
  g.SetPixelFormat(ie24RGB);
  EXPECT_EQ(g.RGBLine(0)[1], MakeRGB(77, 77, 77));
  EXPECT_EQ(g.RGBLine(0)[2], MakeRGB(255, 255, 255));

  TIEBitmap bw(10, 1, ie1g);
  bw.SetPixel1g(0, 0, true);
  bw.SetPixel1g(9, 0, true);
  // The leftmost pixel is the highest bit: pixel 0 is bit 7 of the first byte, pixel 9 is bit 6 of
  // the second. A set bit is white.
  EXPECT_EQ(bw.ScanLine(0)[0], 0x80);
  EXPECT_EQ(bw.ScanLine(0)[1], 0x40);
  bw.SetPixelFormat(ie24RGB);
  EXPECT_EQ(bw.RGBLine(0)[0], MakeRGB(255, 255, 255));
  EXPECT_EQ(bw.RGBLine(0)[1], MakeRGB(0, 0, 0));
  EXPECT_EQ(bw.RGBLine(0)[9], MakeRGB(255, 255, 255));

  TIEBitmap p(2, 1, ie8p);
  p.SetPalette({MakeRGB(1, 2, 3), MakeRGB(200, 100, 50)});
  p.ScanLine(0)[0] = 1;
  p.ScanLine(0)[1] = 7;  // outside the palette: black
  p.SetPixelFormat(ie24RGB);
  EXPECT_EQ(p.RGBLine(0)[0], MakeRGB(200, 100, 50));
  EXPECT_EQ(p.RGBLine(0)[1], MakeRGB(0, 0, 0));
}

TEST(TIEBitmap, ExoticFormatsRoundTripThroughTwentyFourBits) {
  const TIEBitmap src = Rgb2x2();
  for (TIEPixelFormat f : {ieCMYK, ieRGB48, ie32RGB, ieCIELab}) {
    TIEBitmap b = src;
    b.SetPixelFormat(f);
    ASSERT_EQ(b.PixelFormat(), f);
    b.SetPixelFormat(ie24RGB);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const TRGB a = src.RGBLine(y)[x], c = b.RGBLine(y)[x];
        // 8-bit Lab steps are coarse at the edge of the RGB gamut.
        const int tol = f == ieCIELab ? 8 : 0;
        EXPECT_NEAR(c.r, a.r, tol) << int(f);
        EXPECT_NEAR(c.g, a.g, tol) << int(f);
        EXPECT_NEAR(c.b, a.b, tol) << int(f);
      }
  }
  // Grey formats keep grey levels exactly.
  for (TIEPixelFormat f : {ie16g, ie32f}) {
    TIEBitmap g(256, 1, ie8g);
    for (int x = 0; x < 256; ++x) g.ScanLine(0)[x] = uint8_t(x);
    g.SetPixelFormat(f);
    g.SetPixelFormat(ie8g);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(g.ScanLine(0)[x], x) << int(f);
  }
}

TEST(TIEBitmap, PaletteConversionKeepsFewColoursInFirstSeenOrder) {
  // Few enough colours are taken over unchanged and numbered as the rows are read, so the last
  // pixel gets index 3.
  TIEBitmap b = Rgb2x2();
  b.SetPixelFormat(ie8p);
  ASSERT_EQ(b.PaletteLength(), 4);
  EXPECT_EQ(b.Palette()[0], MakeRGB(255, 0, 0));
  EXPECT_EQ(b.Palette()[3], MakeRGB(10, 20, 30));
  EXPECT_EQ(b.ScanLine(1)[1], 3);

  // Many colours: at most 256 entries and every pixel close to its source.
  TIEBitmap ramp(64, 64, ie24RGB);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ramp.RGBLine(y)[x] = MakeRGB(uint8_t(x * 4), uint8_t(y * 4), 128);
  TIEBitmap q = ramp;
  q.SetPixelFormat(ie8p);
  EXPECT_LE(q.PaletteLength(), 256);
  // A quantizer that wasted most of the entries could still pass the upper limit, so the lower
  // bound matters as well.
  EXPECT_GT(q.PaletteLength(), 128);
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const TRGB a = ramp.RGBLine(y)[x], c = q.PixelRGB(x, y);
      worst = std::max({worst, std::abs(a.r - c.r), std::abs(a.g - c.g), std::abs(a.b - c.b)});
    }
  EXPECT_LE(worst, 16);
}

TEST(TIEBitmap, Bitmap32AssignDropsOrKeepsAlpha) {
  TBitmap32 src(2, 1);
  src.SetPixel(0, 0, Color32(10, 20, 30, 40));
  src.SetPixel(1, 0, Color32(1, 2, 3, 255));

  TIEBitmap b;
  // Without the second argument the alpha of 40 is lost, and copying back gives an opaque 255.
  b.Assign(src);
  EXPECT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_FALSE(b.HasAlphaChannel());
  EXPECT_EQ(b.RGBLine(0)[0], MakeRGB(10, 20, 30));

  TBitmap32 back;
  b.AssignTo(back);
  EXPECT_EQ(back.Pixel(0, 0), Color32(10, 20, 30, 255));

  b.Assign(src, true);
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_FALSE(b.AlphaChannel().Full());
  b.AssignTo(back, true);
  EXPECT_EQ(back.Pixel(0, 0), Color32(10, 20, 30, 40));
  EXPECT_EQ(back.Pixel(1, 0), Color32(1, 2, 3, 255));
}

TEST(TIEBitmap, AlphaPlaneIsCreatedOpaqueAndFollowsCopiesAndConversions) {
  TIEBitmap b = Rgb2x2();
  // A bitmap without an alpha plane counts as opaque. Asking for AlphaChannel creates the plane,
  // filled with 255.
  EXPECT_TRUE(b.IsAlphaFullyOpaque());
  TIEBitmap& a = b.AlphaChannel();
  EXPECT_TRUE(a.Full());
  EXPECT_EQ(a.PixelFormat(), ie8g);
  EXPECT_EQ(a.ScanLine(1)[1], 255);
  a.ScanLine(0)[1] = 9;
  // The byte was written directly, so the flag has to be cleared by hand.
  a.SetFull(false);

  TIEBitmap copy = b;
  b.AlphaChannel().ScanLine(0)[1] = 100;  // deep copy: copy keeps 9
  ASSERT_TRUE(copy.HasAlphaChannel());
  EXPECT_EQ(copy.AlphaChannel().ScanLine(0)[1], 9);
  copy.SetPixelFormat(ie8g);
  ASSERT_TRUE(copy.HasAlphaChannel());
  EXPECT_EQ(copy.AlphaChannel().ScanLine(0)[1], 9);
  EXPECT_FALSE(copy.IsAlphaFullyOpaque());

  copy.AlphaChannel().ScanLine(0)[1] = 255;
  // SyncFull sets the flag from the bytes: the only translucent pixel was just put back to 255.
  copy.AlphaChannel().SyncFull();
  EXPECT_TRUE(copy.IsAlphaFullyOpaque());

  // Moving hands over pixels and alpha and leaves an empty bitmap behind.
  TIEBitmap moved = std::move(copy);
  EXPECT_EQ(moved.Width(), 2);
  EXPECT_TRUE(moved.HasAlphaChannel());
  EXPECT_TRUE(copy.IsEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(copy.PixelFormat(), ienull);
  EXPECT_FALSE(copy.HasAlphaChannel());
}

TEST(TIEBitmap, MergingAlphaOverABackgroundFlattensThePicture) {
  TIEBitmap b(3, 1, ie8g);
  b.ScanLine(0)[0] = b.ScanLine(0)[1] = b.ScanLine(0)[2] = 100;
  TIEBitmap& a = b.AlphaChannel();
  a.ScanLine(0)[0] = 0;
  a.ScanLine(0)[1] = 128;
  a.ScanLine(0)[2] = 255;
  // The plane's Full flag was not cleared after the writes above, and the merge goes by the bytes
  // all the same. The grey picture becomes 24-bit, since the background may be a colour.
  b.MergeAlphaOver(MakeRGB(255, 255, 255));
  EXPECT_FALSE(b.HasAlphaChannel());
  ASSERT_EQ(b.PixelFormat(), ie24RGB);
  EXPECT_EQ(b.RGBLine(0)[0], MakeRGB(255, 255, 255));
  EXPECT_EQ(b.RGBLine(0)[1], MakeRGB(177, 177, 177));  // (100*128 + 255*127 + 127) div 255
  EXPECT_EQ(b.RGBLine(0)[2], MakeRGB(100, 100, 100));
}

TEST(TIEBitmap, CopyRectClipsAndHandlesOneBitOffsets) {
  TIEBitmap src(4, 3, ie24RGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.RGBLine(y)[x] = MakeRGB(uint8_t(x), uint8_t(y), 0);
  TIEBitmap dst(3, 3, ie24RGB);
  // Asks for more than fits at both ends.
  src.CopyRectTo(dst, 2, -1, 1, 0, 5, 5);
  // The source row -1 is cut off, which moves the first copied row down to target row 1. Source
  // columns 2 and 3 land in columns 1 and 2, so (3,1) arrives at (2,2) and target row 0 stays
  // black.
  EXPECT_EQ(dst.RGBLine(1)[1], MakeRGB(2, 0, 0));
  EXPECT_EQ(dst.RGBLine(2)[2], MakeRGB(3, 1, 0));
  EXPECT_EQ(dst.RGBLine(0)[0], MakeRGB(0, 0, 0));
  EXPECT_EQ(dst.RGBLine(0)[1], MakeRGB(0, 0, 0));

  TIEBitmap bits(12, 1, ie1g);
  for (int x : {3, 4, 9}) bits.SetPixel1g(x, 0, true);
  TIEBitmap piece(7, 1, ie1g);
  // The copy starts in the middle of a byte and crosses into the next one. Pixels 3, 4 and 9
  // arrive at 0, 1 and 6.
  bits.CopyRectTo(piece, 3, 0, 0, 0, 7, 1);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(piece.Pixel1g(x, 0), x == 0 || x == 1 || x == 6) << x;

  TIEBitmap grey(2, 2, ie8g);
  // CopyRectTo does not convert: both bitmaps need the same format.
  EXPECT_THROW(src.CopyRectTo(grey, 0, 0, 0, 0, 1, 1), std::invalid_argument);
}

TEST(TIEBitmap, ConversionChoiceFollowsThePreferenceRows) {
  EXPECT_EQ(IEChooseFormat(ie32RGB, {ie24RGB}), ie24RGB);
  EXPECT_EQ(IEChooseFormat(ie24RGB, {ie1g}), ie1g);                 // no candidate: highest
  // The order of the caller's list does not count: ie8p is chosen although it comes last.
  EXPECT_EQ(IEChooseFormat(ie24RGB, {ie1g, ie8g, ie8p}), ie8p);     // row order wins
  EXPECT_EQ(IEChooseFormat(ie1g, {ie24RGB, ie32f}), ie32f);
  EXPECT_EQ(IEChooseFormat(ie8p, {}), ie8p);
  EXPECT_EQ(IEChooseFormat(ie8p, {ie8p, ie24RGB}), ie8p);
  EXPECT_EQ(IEChooseFormat(ie24RGB, {ienull}), ienull);
}

TEST(TIEMask, BoundingBoxIsInclusiveAndEmptyAtMaxInt) {
  TIEMask m(10, 8, 1);
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.X1(), INT_MAX);
  // The corners are inclusive, so this sets columns 2 to 4 and rows 3 to 5.
  m.SetRectangle(2, 3, 4, 5, 1);
  m.SetPixel(-1, 0, 1);  // clipped
  EXPECT_EQ(m.X1(), 2);
  EXPECT_EQ(m.Y1(), 3);
  EXPECT_EQ(m.X2(), 4);
  EXPECT_EQ(m.Y2(), 5);
  m.SetRectangle(4, 3, 4, 5, 0);
  // Column 4 is now empty, and the rescan brings the right edge back to 3.
  m.SyncBoundingBox();
  EXPECT_EQ(m.X2(), 3);
  m.Clear();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_THROW(m.AllocateBits(2, 2, 4), std::invalid_argument);
}

TEST(TIEMask, OneBitMergeReplacesOnlySelectedPixels) {
  TIEBitmap dest(4, 4, ie24RGB);
  dest.Fill(MakeRGB(10, 10, 10));
  TIEMask m(4, 4, 1);
  m.SetRectangle(1, 1, 2, 2, 1);
  m.SetPixel(2, 2, 0);  // a hole inside the box
  // The work bitmap has the size of the mask's bounding box, and its pixel (0,0) belongs to the
  // box's corner (1,1).
  TIEBitmap work(2, 2, ie24RGB);
  work.Fill(MakeRGB(200, 100, 0));
  m.MergeInto(dest, work);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2 && !(x == 2 && y == 2);
      EXPECT_EQ(dest.RGBLine(y)[x], inside ? MakeRGB(200, 100, 0) : MakeRGB(10, 10, 10))
          << x << "," << y;
    }
}

TEST(TIEMask, FeatheredMergeUsesTheArithmeticShift) {
  TIEBitmap dest(3, 1, ie24RGB);
  dest.RGBLine(0)[0] = MakeRGB(200, 100, 0);
  dest.RGBLine(0)[1] = MakeRGB(200, 100, 0);
  dest.RGBLine(0)[2] = MakeRGB(200, 100, 0);
  TIEMask m(3, 1, 8);
  m.SetPixel(0, 0, 128);
  m.SetPixel(1, 0, 255);
  // Only the first two mask pixels are set, so the box and the work bitmap are 2 wide and the
  // third pixel stays as it is.
  TIEBitmap work(2, 1, ie24RGB);
  work.RGBLine(0)[0] = MakeRGB(100, 99, 255);
  work.RGBLine(0)[1] = MakeRGB(0, 100, 255);
  m.MergeInto(dest, work);
  // 200 + (-100*128 >> 8) = 150; 100 + (-1*128 >> 8) = 99 (a division would give 100);
  // 0 + (255*128 >> 8) = 127.
  EXPECT_EQ(dest.RGBLine(0)[0], MakeRGB(150, 99, 127));
  // m = 255 does not quite reach the new value: 200 + (-200*255 >> 8) = 0 (-199.2 floors to -200).
  EXPECT_EQ(dest.RGBLine(0)[1], MakeRGB(0, 100, 254));
  EXPECT_EQ(dest.RGBLine(0)[2], MakeRGB(200, 100, 0));
}

TEST(TIEMask, MergeCarriesTranslucentAlphaAndMarksItNotFull) {
  TIEBitmap dest(2, 1, ie24RGB);
  TIEMask m(2, 1, 1);
  m.SetPixel(1, 0, 1);
  TIEBitmap work(1, 1, ie24RGB);
  work.AlphaChannel().ScanLine(0)[0] = 30;
  work.AlphaChannel().SetFull(false);
  m.MergeInto(dest, work);
  ASSERT_TRUE(dest.HasAlphaChannel());
  // The destination had no alpha, so its new plane starts opaque and only the selected pixel takes
  // the 30.
  EXPECT_EQ(dest.AlphaChannel().ScanLine(0)[0], 255);
  EXPECT_EQ(dest.AlphaChannel().ScanLine(0)[1], 30);
  EXPECT_FALSE(dest.AlphaChannel().Full());

  // An opaque work alpha leaves dest without an alpha plane.
  TIEBitmap dest2(2, 1, ie24RGB);
  TIEBitmap work2(1, 1, ie24RGB);
  // Called for its effect: it gives the work bitmap an alpha plane that is fully opaque.
  work2.AlphaChannel();
  m.MergeInto(dest2, work2);
  EXPECT_FALSE(dest2.HasAlphaChannel());
}

}  // namespace
