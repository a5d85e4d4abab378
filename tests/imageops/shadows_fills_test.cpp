/*
 * Checks drawing a soft shadow under a bitmap and filling a bitmap or a region of it. The small
 * gradient from Photo goes in, the call changes the bitmap in place, and colours and alpha are
 * read back at places worked out from the margin: twice the larger offset plus five sigmas, with
 * half of that margin before the picture. Some tests call the bitmap functions directly, others go
 * through TImageEnProc, where undo captions are checked as well.
 */
#include "imageops/shadows_fills.h"

#include <gtest/gtest.h>

#include "imageops/imageenproc.h"

namespace {

TIEBitmap Photo(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.RGBLine(y)[x] = TRGB{uint8_t(x * 9), uint8_t(y * 7), 200};
  return b;
}

int AlphaAt(TIEBitmap& b, int x, int y) { return b.AlphaChannel().ScanLine(y)[x]; }

}  // namespace

TEST(SoftShadow, Margin) {
  EXPECT_EQ(SoftShadowMargin(0, 0, 4), 20);
  EXPECT_EQ(SoftShadowMargin(3, -5, 2), 20);
  EXPECT_EQ(SoftShadowMargin(0, 0, 0), 1);
  EXPECT_EQ(SoftShadowMargin(0, 0, 1e300), 200);  // the blur reaches 100 pixels at most
  // The magnitude of INT32_MIN doesn't fit in an int, so the margin has to be computed in 64 bits.
  EXPECT_EQ(SoftShadowMargin(INT32_MIN, 0, 1), 2 * int64_t(2147483648) + 5);
}

TEST(SoftShadow, GlowAroundAnOpaquePhoto) {
  TImageEnProc proc;
  proc.AutoUndo = true;
  *proc.IEBitmap() = Photo(20, 10);
  proc.AddSoftShadow(0, 0, 3, true, clBlack, 100);
  TIEBitmap& b = *proc.IEBitmap();
  const int m = 15;  // 2 * 0 + trunc(5 * 3)
  ASSERT_EQ(b.Width(), 20 + m);
  ASSERT_EQ(b.Height(), 10 + m);
  EXPECT_EQ(proc.UndoCaptions(0), "AddSoftShadow");
  EXPECT_FALSE(b.IsAlphaFullyOpaque());
  // the photo sits m / 2 = 7 pixels in; its pixels and alpha are unchanged
  const TIEBitmap photo = Photo(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(b.RGBLine(y + 7)[x + 7], photo.RGBLine(y)[x]);
      ASSERT_EQ(AlphaAt(b, x + 7, y + 7), 255);
    }
  // the border is black, its alpha fading out with distance; 7 pixels on the near sides,
  // 8 on the far sides
  EXPECT_EQ(b.RGBLine(12)[6], (TRGB{0, 0, 0}));
  EXPECT_GT(AlphaAt(b, 6, 12), AlphaAt(b, 3, 12));
  EXPECT_GT(AlphaAt(b, 3, 12), AlphaAt(b, 0, 12));
  // The photo ends at column 26, so columns 27 and 6 are each one pixel away from it and fade
  // alike.
  EXPECT_EQ(AlphaAt(b, 27, 12), AlphaAt(b, 6, 12));
  EXPECT_GT(AlphaAt(b, 33, 12), 0);
}

TEST(SoftShadow, OffsetMovesTheShadowDownAndRight) {
  TIEBitmap b = Photo(16, 16);
  AddSoftShadowBitmap(b, 4, 4, 1, true, TRGB{0, 0, 255}, 100);
  const int m = 2 * 4 + 5;
  ASSERT_EQ(b.Width(), 16 + m);
  const int o = m / 2;  // 6
  // below and right of the photo the shadow is solid; above and left there is none
  EXPECT_EQ(AlphaAt(b, o + 10, o + 16), 255);
  EXPECT_EQ(b.RGBLine(o + 16)[o + 10], (TRGB{0, 0, 255}));
  EXPECT_EQ(AlphaAt(b, o + 16, o + 10), 255);
  // The shadow starts at 6 + 4 = 10, which is 7 pixels past row and column 3, farther than a sigma
  // of 1 reaches.
  EXPECT_EQ(AlphaAt(b, o + 10, o - 3), 0);
  EXPECT_EQ(AlphaAt(b, o - 3, o + 10), 0);
}

TEST(SoftShadow, IntensityAndPartlyTransparentEdges) {
  TIEBitmap full = Photo(8, 8), faint = Photo(8, 8);
  AddSoftShadowBitmap(full, 0, 0, 2, true, TRGB{}, 100);
  AddSoftShadowBitmap(faint, 0, 0, 2, true, TRGB{}, 0);
  int shadowPixels = 0;
  for (int y = 0; y < full.Height(); ++y)
    for (int x = 0; x < full.Width(); ++x) {
      const int a = AlphaAt(full, x, y);
      // The photo's own pixels have alpha 255 and don't depend on the intensity; in the shadow,
      // intensity 0 keeps a third of the alpha that 100 gives.
      if (a == 255) continue;
      ++shadowPixels;
      ASSERT_EQ(AlphaAt(faint, x, y), int(a / 3.0)) << x << "," << y;
    }
  EXPECT_GT(shadowPixels, 0);

  // a half-transparent pixel over the shadow: colour mixed toward the shadow, alpha raised
  TIEBitmap edge(5, 5, ie24RGB);
  edge.Fill(TRGB{200, 200, 200});
  TIEBitmap& a = edge.AlphaChannel();
  for (int y = 0; y < 5; ++y) std::memset(a.ScanLine(y), 255, 5);
  a.ScanLine(2)[4] = 128;
  a.SetFull(false);
  AddSoftShadowBitmap(edge, 0, 0, 0, false, TRGB{}, 100);
  // no blur, no offset: the shadow under it is its own alpha 128
  const double u = 128 / 255.0, bw = 128 / 255.0;
  // Here u is the shadow's alpha and bw the pixel's own. The backdrop becomes int(0.498 * 200) =
  // 99, the colour int(100.39 + 49.31) = 149, and the alpha int(0.752 * 255) = 191.
  const int sc = int(0 * u + (1 - u) * 200);
  EXPECT_EQ(edge.RGBLine(2)[4].r, int(bw * 200 + (1 - bw) * sc));
  EXPECT_EQ(AlphaAt(edge, 4, 2), int((bw + u * (1 - bw)) * 255));
}

TEST(SoftShadow, NoEnlargeOnOpaquePhotoOnlyClearsTheFullFlag) {
  TIEBitmap b = Photo(9, 6);
  AddSoftShadowBitmap(b, 2, 2, 3, false, TRGB{}, 100);
  const TIEBitmap photo = Photo(9, 6);
  ASSERT_EQ(b.Width(), 9);
  for (int y = 0; y < 6; ++y) {
    ASSERT_EQ(std::memcmp(b.ScanLine(y), photo.ScanLine(y), b.RowLen()), 0);
    for (int x = 0; x < 9; ++x) ASSERT_EQ(AlphaAt(b, x, y), 255);
  }
  // The flag is separate from the data: it is cleared although each alpha value just read was 255.
  EXPECT_FALSE(b.IsAlphaFullyOpaque());
}

TEST(SoftShadow, OneBitPicture) {
  TIEBitmap b(6, 6, ie1g);
  b.Fill(TRGB{255, 255, 255});
  AddSoftShadowBitmap(b, 3, 3, 0.5, true, TRGB{}, 100);
  ASSERT_EQ(b.PixelFormat(), ie1g);
  // The picture covers 4 to 9 and its shadow, moved by 3, covers 7 to 12, so 4 + 7 = 11 shows the
  // shadow alone.
  const int o = (2 * 3 + 2) / 2;
  EXPECT_TRUE(b.Pixel1g(o + 1, o + 1));        // the picture stays white
  EXPECT_FALSE(b.Pixel1g(o + 7, o + 7));       // shadow: black, visible
  EXPECT_GT(AlphaAt(b, o + 7, o + 7), 0);
  EXPECT_EQ(AlphaAt(b, 0, 0), 0);
}

TEST(SoftShadow, TinyPicturesAndHugeSigma) {
  for (int s : {1, 2}) {
    TImageEnProc proc;
    *proc.IEBitmap() = Photo(s, s);
    proc.AddSoftShadow(1, 1, 1e9, true, clBlack, 100);
    EXPECT_EQ(proc.IEBitmap()->Width(), s + 202);
    // A sigma that is not a number only has to let the call return; no result is checked.
    proc.AddSoftShadow(0, 0, std::nan(""), false, clRed, 50);
  }
}

TEST(Fill, RegionColourAndOneBit) {
  TImageEnProc proc;
  proc.AutoUndo = true;
  *proc.IEBitmap() = Photo(4, 3);
  proc.FillColor(clBlack);
  EXPECT_EQ(proc.IEBitmap()->RGBLine(2)[3], (TRGB{0, 0, 0}));
  EXPECT_EQ(proc.UndoCaptions(0), "Fill");
  // Red is the lowest byte of the colour, so 0x102030 has red 0x30 and blue 0x10.
  proc.Fill(0x102030);
  EXPECT_EQ(proc.IEBitmap()->RGBLine(1)[1], (TRGB{0x30, 0x20, 0x10}));
  proc.FillColor(clGray);
  EXPECT_EQ(proc.IEBitmap()->RGBLine(0)[0], (TRGB{128, 128, 128}));

  TIEBitmap& b = *proc.IEBitmap();
  b.Allocate(10, 2, ie1g);
  proc.Fill(0x010000);  // red part set: white
  EXPECT_TRUE(b.Pixel1g(9, 1));
  proc.Fill(0x00FFFF);
  EXPECT_FALSE(b.Pixel1g(9, 1));

  TIEBitmap part = Photo(6, 5);
  // The right and bottom limits are exclusive: columns 1 and 2 of rows 2 and 3 are filled.
  FillRegion(part, 1, 2, 3, 4, TRGB{1, 1, 1});
  EXPECT_EQ(part.RGBLine(2)[1], (TRGB{1, 1, 1}));
  EXPECT_EQ(part.RGBLine(3)[2], (TRGB{1, 1, 1}));
  EXPECT_EQ(part.RGBLine(4)[2], Photo(6, 5).RGBLine(4)[2]);
  EXPECT_EQ(part.RGBLine(2)[3], Photo(6, 5).RGBLine(2)[3]);
}
