/*
 * Checks the montage effects: resizing by resampler name, the raised frame, the tunnel of ever
 * smaller copies and the paper overlay. Resize, frame and tunnel change a bitmap in place, and the
 * tests probe single pixels on either side of a computed edge. The overlay reads its paper and
 * mask from files, so its fixture writes small pictures to a temporary folder and passes their
 * paths in the settings. It returns false and leaves its output alone when a file cannot be used.
 */
#include "imageops/montage_filters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/ieimage/ieio.h"

namespace {

TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// Copies the pixels out, so that a picture can be compared with its own earlier state after an
// effect has run in place.
std::vector<TColor32> Pixels(const TBitmap32& b) {
  return std::vector<TColor32>(b.Bits(), b.Bits() + size_t(b.Width()) * b.Height());
}

// The plain sum of the channels, from 0 to 765, serves only to tell lighter from darker.
int Brightness(TColor32 c) { return RedComponent(c) + GreenComponent(c) + BlueComponent(c); }

// ---------------------------------------------------------------------------------------
// ResizeBitmap

TEST(ResizeBitmap, OwnSizeDoesNothingWhateverTheName) {
  TBitmap32 b(30, 20);
  for (int i = 0; i < 600; ++i) b.Bits()[i] = 0xFF000000u | TColor32(i * 7919);
  const auto before = Pixels(b);
  // Asking for the present size returns before the name is looked at, so the bitmap also keeps its
  // resampler.
  TAIEffects().ResizeBitmap(b, 30, 20, "Bicube");
  EXPECT_EQ(Pixels(b), before);
  EXPECT_EQ(b.Resampler().Kind(), TResamplerKind::Nearest);  // not even installed
}

TEST(ResizeBitmap, MinusOneKeepsTheProportions) {
  // The side given as -1 follows from the other one: 600 * 300 / 400 = 450.
  struct { int w, h, ew, eh; } cases[] = {{-1, 300, 450, 300}, {300, -1, 300, 200}, {-1, 3, 4, 3}};  // 4.5 rounds to even
  for (const auto& c : cases) {
    TBitmap32 b = Filled(600, 400, Color32(10, 20, 30));
    TAIEffects().ResizeBitmap(b, c.w, c.h, "Biline");
    EXPECT_EQ(b.Width(), c.ew) << c.w << "," << c.h;
    EXPECT_EQ(b.Height(), c.eh) << c.w << "," << c.h;
    EXPECT_EQ(b.Pixel(b.Width() - 1, b.Height() - 1), Color32(10, 20, 30));
  }
}

TEST(ResizeBitmap, NamesChooseTheResampler) {
  struct { const char* name; TResamplerKind kind; } cases[] = {
      {"Nearest", TResamplerKind::Nearest}, {"Biline", TResamplerKind::Draft},
      {"Spline", TResamplerKind::Kernel},   {"Bicube", TResamplerKind::Kernel},
      {"bicube", TResamplerKind::Linear},   {"", TResamplerKind::Linear}};
  for (const auto& c : cases) {
    TBitmap32 b = Filled(40, 20, Color32(1, 2, 3));
    // A linear resampler is installed first, so that a name without a match shows itself by
    // leaving it in place. Names are case-sensitive: "bicube" is not "Bicube".
    b.NewResampler<TLinearResampler>();
    TAIEffects().ResizeBitmap(b, 20, 10, c.name);
    EXPECT_EQ(b.Resampler().Kind(), c.kind) << c.name;
    EXPECT_EQ(b.Width(), 20);
  }
  // The cubic kernel for "Spline" and the B-spline for "Bicube": the cubic one is negative
  // beyond 1, the B-spline never.
  TBitmap32 s = Filled(4, 4, 0), q = Filled(4, 4, 0);
  TAIEffects().ResizeBitmap(s, 2, 2, "Spline");
  TAIEffects().ResizeBitmap(q, 2, 2, "Bicube");
  // The casts rely on both names installing a kernel resampler, as the table above has checked.
  const auto& ks = static_cast<const TKernelResampler&>(s.Resampler()).Kernel();
  const auto& kq = static_cast<const TKernelResampler&>(q.Resampler()).Kernel();
  EXPECT_LT(ks.Filter(1.5), 0.0);
  // At 1.5 the cubic B-spline is (2 - 1.5)^3 / 6, about 0.02.
  EXPECT_GT(kq.Filter(1.5), 0.0);
}

TEST(ResizeBitmap, NearestHalvingTakesTheCoveringPixel) {
  TBitmap32 b(600, 400);
  // Columns run past 255, so red takes the low byte and green the high one: column 301 reads as 45
  // and 1.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) b.SetPixel(x, y, Color32(uint8_t(x), uint8_t(x >> 8), uint8_t(y)));
  TAIEffects().ResizeBitmap(b, -1, 200, "Nearest");
  ASSERT_EQ(b.Width(), 300);
  // Destination pixel d samples source 2d + 1.
  EXPECT_EQ(b.Pixel(0, 0), Color32(1, 0, 1));
  EXPECT_EQ(b.Pixel(150, 100), Color32(uint8_t(301), 1, 201));
}

TEST(ResizeBitmap, EmptyAndTinyBitmaps) {
  TBitmap32 empty;
  // Working out a width from the proportions would divide by the height, which is 0 here, so an
  // empty bitmap has to be turned away first.
  TAIEffects().ResizeBitmap(empty, -1, 50, "Nearest");
  TAIEffects().ResizeBitmap(empty, 10, 10, "Nearest");
  EXPECT_TRUE(empty.Empty());

  TBitmap32 one = Filled(1, 1, Color32(9, 8, 7));
  TAIEffects().ResizeBitmap(one, -1, 3, "Spline");
  ASSERT_EQ(one.Width(), 3);
  EXPECT_EQ(one.Pixel(2, 2), Color32(9, 8, 7));
  TAIEffects().ResizeBitmap(one, -1, 0, "Nearest");  // a zero size keeps the picture
  EXPECT_EQ(one.Width(), 3);
}

// ---------------------------------------------------------------------------------------
// RaiseFrame and Tunnel

TEST(RaiseFrame, TwoPercentOfAThousandPixelsIsTwentyFrames) {
  const TColor32 grey = Color32(128, 128, 128);
  TBitmap32 b = Filled(1000, 60, grey);
  // The 20 frames come from the width of 1000; 2 % of the height would be a single one. Twenty
  // rows at the top and twenty at the bottom leave rows 20 to 39 grey.
  RaiseFrame(b, 1, 50, 2.0);
  for (int c = 0; c < 20; ++c) {
    EXPECT_GT(Brightness(b.Pixel(500, c)), Brightness(grey)) << c;      // top: light
    EXPECT_LT(Brightness(b.Pixel(500, 59 - c)), Brightness(grey)) << c; // bottom: dark
  }
  EXPECT_EQ(b.Pixel(500, 20), grey);
  EXPECT_GT(Brightness(b.Pixel(500, 0)), Brightness(b.Pixel(500, 15)));  // weaker inwards
}

TEST(RaiseFrame, LargerStepTurnsTheInnerFramesSunken) {
  // n = 20, f = 2.4, step 2: contrast round((20 - 2c) * 2.4) is 0 at c = 10 and -10 at c = 12.
  const TColor32 grey = Color32(128, 128, 128);
  TBitmap32 b = Filled(1000, 60, grey);
  RaiseFrame(b, 2, 50, 2.0);
  // Row 5 is still on the raised side: (20 - 10) * 2.4 = 24.
  EXPECT_GT(Brightness(b.Pixel(500, 5)), Brightness(grey));
  EXPECT_EQ(b.Pixel(500, 10), grey);
  EXPECT_LT(Brightness(b.Pixel(500, 12)), Brightness(grey));
}

// A 1000 x 800 grey picture with a 50-pixel red frame.
TBitmap32 FramedPicture() {
  // The red frame scales with each copy and so marks its edge: at a scale of 0.4 it is 20 pixels
  // wide.
  TBitmap32 b = Filled(1000, 800, Color32(200, 0, 0));
  b.FillRect(50, 50, 950, 750, Color32(128, 128, 128));
  return b;
}
// Red leads green by 200 in the frame; the wide margin of 100 keeps the test true when a bevel
// lightens or darkens it.
bool IsRedFrame(TColor32 c) { return RedComponent(c) > GreenComponent(c) + 100; }
bool IsGrey(TColor32 c) { return RedComponent(c) == GreenComponent(c) && GreenComponent(c) == BlueComponent(c); }

TEST(Tunnel, InnermostCopyFillsItsRectangle) {
  // Style 0, count 10: the innermost copy spans (300, 240, 700, 560); its frame is red,
  // and just outside it lies the grey inside of the copy before.
  TBitmap32 b = FramedPicture();
  // Each copy moves in by 3 % of the width and height, 30 and 24 pixels, so the tenth starts at
  // (300, 240). The ninth spans (270, 216, 730, 584) with a red frame of 23 pixels, which ends
  // just before row 239; the probes at 239 and 560 are therefore the last grey rows beside the
  // innermost copy.
  TAIEffects().Tunnel(b, 10, 0);
  EXPECT_TRUE(IsRedFrame(b.Pixel(300, 400)));
  EXPECT_TRUE(IsGrey(b.Pixel(299, 400)));
  EXPECT_TRUE(IsRedFrame(b.Pixel(699, 400)));
  EXPECT_TRUE(IsGrey(b.Pixel(700, 400)));
  EXPECT_TRUE(IsRedFrame(b.Pixel(500, 240)));
  EXPECT_TRUE(IsGrey(b.Pixel(500, 239)));
  EXPECT_TRUE(IsRedFrame(b.Pixel(500, 559)));
  EXPECT_TRUE(IsGrey(b.Pixel(500, 560)));
  EXPECT_EQ(b.Pixel(500, 400), Color32(128, 128, 128));
  // Outside the first copy the picture is untouched: the bevel is only on the copies.
  EXPECT_EQ(b.Pixel(500, 0), Color32(200, 0, 0));
  // The first copy starts at column 30, so 29 is the last column of the original.
  EXPECT_EQ(b.Pixel(29, 400), Color32(200, 0, 0));
  EXPECT_TRUE(IsRedFrame(b.Pixel(30, 400)));
}

TEST(Tunnel, StylesFrameAndRecolour) {
  const TColor32 red = Color32(200, 0, 0);
  // Style 1: the picture itself gets the raised frame; copies step by 3 %.
  TBitmap32 pyramid = FramedPicture();
  TAIEffects().Tunnel(pyramid, 9, 1);
  // In style 0 this same pixel keeps its plain red; here the outer picture is bevelled as well.
  EXPECT_GT(Brightness(pyramid.Pixel(500, 0)), Brightness(red));
  // The innermost copy starts at 9 * 30 with its light frame; the copy before shows its
  // grey inside there.
  EXPECT_GT(Brightness(pyramid.Pixel(270, 400)), 3 * 128 + 100);
  // The copy before starts at 240 and is 520 wide, so its red frame of 26 pixels ends at 266 and
  // column 269 already lies in its grey.
  EXPECT_EQ(pyramid.Pixel(269, 400), Color32(128, 128, 128));

  // Style 3: steps of 2 %, the innermost copy recoloured (lighter grey inside).
  // The innermost copy spans (300, 240, 700, 560) at 0.4: its red frame ends at 320, and
  // its grey, lightened by 30, is 128 + (127 * 30) shr 8 = 142.
  TBitmap32 deep = FramedPicture();
  // Fifteen steps of 20 and 16 pixels reach the same corner (300, 240) as ten steps of style 0.
  TAIEffects().Tunnel(deep, 15, 3);
  EXPECT_EQ(deep.Pixel(500, 400), Color32(142, 142, 142));
  EXPECT_EQ(deep.Pixel(320, 400), Color32(142, 142, 142));
  EXPECT_FALSE(IsGrey(deep.Pixel(319, 400)));

  // Any other style leaves the picture alone.
  TBitmap32 other = FramedPicture();
  TAIEffects().Tunnel(other, 10, 2);
  EXPECT_EQ(Pixels(other), Pixels(FramedPicture()));
}

TEST(Tunnel, TinyPictures) {
  // These are the styles that draw. On a single pixel the step and the frame width round to
  // nothing, and the size must still hold.
  for (int style : {0, 1, 3}) {
    TBitmap32 one = Filled(1, 1, Color32(50, 60, 70));
    TAIEffects().Tunnel(one, 10, style);
    EXPECT_EQ(one.Width(), 1);
    TBitmap32 empty;
    TAIEffects().Tunnel(empty, 10, style);
    EXPECT_TRUE(empty.Empty());
  }
  TBitmap32 one = Filled(1, 1, Color32(50, 60, 70));
  RaiseFrame(one, 1, 70, 2.0);  // n = round(0.02) = 0
  EXPECT_EQ(one.Pixel(0, 0), Color32(50, 60, 70));
}

// ---------------------------------------------------------------------------------------
// ScrollOverlay

class ScrollOverlayTest : public ::testing::Test {
protected:
  // Runs before each test. The folder name contains the test's name, so tests running side by side
  // do not overwrite or delete each other's files. The defaults keep the overlay simple: an even
  // paper, a white mask that lets the photo through everywhere, and no margin.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("lumerel_scroll_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    settings_.TextureFile = Save("paper.bmp", Uniform(40, 30, MakeRGB(100, 150, 200)));
    settings_.FadeMaskFile = Save("mask.bmp", Uniform(40, 30, MakeRGB(255, 255, 255)));
    settings_.MarginPercent = 0;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static TIEBitmap Uniform(int w, int h, TRGB c) {
    TIEBitmap b(w, h, ie24RGB);
    b.Fill(c);
    return b;
  }
  // Takes the bitmap by value because TImageEnIO works through a pointer to a picture it may
  // change. The files are named .bmp so that the colours come back exactly; lossy compression
  // would upset the sums in the tests.
  std::string Save(const std::string& name, TIEBitmap b) {
    const std::string path = (dir_ / name).string();
    TImageEnIO io(&b);
    io.SaveToFile(path);
    return path;
  }

  std::filesystem::path dir_;
  TScrollOverlaySettings settings_;
};

TEST_F(ScrollOverlayTest, GreyOf180LeavesThePaperAsItIs) {
  TIEBitmap out;
  // The overlay adds the photo's distance from 180 to the paper, so 180 itself adds nothing. The
  // output takes the photo's size, not the 40 x 30 of the paper.
  ASSERT_TRUE(TAIEffects().ScrollOverlay(Uniform(20, 10, MakeRGB(180, 180, 180)), settings_, 100, out));
  ASSERT_EQ(out.Width(), 20);
  ASSERT_EQ(out.Height(), 10);
  EXPECT_EQ(out.PixelFormat(), ie24RGB);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(out.RGBLine(y)[x], MakeRGB(100, 150, 200)) << x << "," << y;
}

TEST_F(ScrollOverlayTest, ColourAndMonochromeOverlays) {
  // Each channel is paper + (photo - 180) * amount / 100: 200 gives 100 + 20 = 120 and 160 gives
  // 200 - 20 = 180. Halves go to the even number, and the sum is clamped to a byte: 200 + 75 stays
  // at 255.
  struct { int mode, amount; TRGB photo, want; } cases[] = {
      {0, 100, MakeRGB(200, 180, 160), MakeRGB(120, 150, 180)},
      {1, 100, MakeRGB(200, 180, 160), MakeRGB(120, 170, 220)},  // red's difference for all
      {0, 50, MakeRGB(185, 175, 0), MakeRGB(102, 148, 110)},     // 2.5 -> 2, -2.5 -> -2, -90
      {0, 100, MakeRGB(0, 255, 255), MakeRGB(0, 225, 255)},      // clamped
  };
  for (const auto& c : cases) {
    settings_.OverlayMode = c.mode;
    TIEBitmap out;
    ASSERT_TRUE(TAIEffects().ScrollOverlay(Uniform(8, 6, c.photo), settings_, c.amount, out));
    EXPECT_EQ(out.RGBLine(3)[4], c.want) << "mode " << c.mode << " amount " << c.amount;
  }
}

TEST_F(ScrollOverlayTest, MarginColourAroundTheInsetPhoto) {
  // Margin round(40 * 10 / 100) = 4 pixels of $C0C0C0 (192: +12) or $808080 (128: -52).
  settings_.MarginPercent = 10;
  for (bool light : {true, false}) {
    settings_.LightMargin = light;
    TIEBitmap out;
    // The photo's 180 leaves the paper unchanged, so any difference must come from the margin.
    // Column 3 is its last column, and (4, 4) is the first pixel of the inset photo.
    ASSERT_TRUE(TAIEffects().ScrollOverlay(Uniform(40, 30, MakeRGB(180, 180, 180)), settings_, 100, out));
    const int d = light ? 12 : -52;
    EXPECT_EQ(out.RGBLine(0)[0], MakeRGB(uint8_t(100 + d), uint8_t(150 + d), uint8_t(200 + d)));
    EXPECT_EQ(out.RGBLine(15)[3], out.RGBLine(0)[0]);
    EXPECT_EQ(out.RGBLine(15)[20], MakeRGB(100, 150, 200));
    EXPECT_EQ(out.RGBLine(4)[4], MakeRGB(100, 150, 200));
  }
}

TEST_F(ScrollOverlayTest, FadedEdgesLetTheMarginColourThrough) {
  settings_.FadeEdges = true;
  settings_.LightMargin = true;
  // Black in the mask hides the photo completely and shows the margin colour, even though the
  // margin itself is 0 wide. The mask also differs in size from the photo, so it has to be fitted
  // to it.
  settings_.FadeMaskFile = Save("black.bmp", Uniform(10, 10, MakeRGB(0, 0, 0)));
  TIEBitmap out;
  ASSERT_TRUE(TAIEffects().ScrollOverlay(Uniform(12, 9, MakeRGB(180, 180, 180)), settings_, 100, out));
  EXPECT_EQ(out.RGBLine(4)[6], MakeRGB(112, 162, 212));  // all margin colour: +12
  settings_.FadeEdges = false;  // the same mask unused: the photo shows
  ASSERT_TRUE(TAIEffects().ScrollOverlay(Uniform(12, 9, MakeRGB(180, 180, 180)), settings_, 100, out));
  EXPECT_EQ(out.RGBLine(4)[6], MakeRGB(100, 150, 200));
}

TEST_F(ScrollOverlayTest, RotatedPaperTurnsCounterClockwise) {
  // Paper 40 x 20, left half black, right half white. Turned counter-clockwise, the right
  // half comes to the top.
  TIEBitmap paper = Uniform(40, 20, MakeRGB(0, 0, 0));
  // Only the right half is painted; turned, it fills the upper 20 rows. The probes at rows 5 and
  // 35 keep well away from the seam, where stretching could blend the halves.
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) paper.RGBLine(y)[x] = MakeRGB(255, 255, 255);
  settings_.TextureFile = Save("halves.bmp", paper);
  const TIEBitmap photo = Uniform(20, 40, MakeRGB(180, 180, 180));
  TIEBitmap out;
  settings_.RotateTexture = true;
  ASSERT_TRUE(TAIEffects().ScrollOverlay(photo, settings_, 100, out));
  EXPECT_EQ(out.RGBLine(5)[10], MakeRGB(255, 255, 255));
  EXPECT_EQ(out.RGBLine(35)[10], MakeRGB(0, 0, 0));
  // Unturned, the 40 x 20 paper is squeezed to the photo's 20 x 40, so the seam moves to column 10
  // and left stays left.
  settings_.RotateTexture = false;
  ASSERT_TRUE(TAIEffects().ScrollOverlay(photo, settings_, 100, out));
  EXPECT_EQ(out.RGBLine(20)[2], MakeRGB(0, 0, 0));
  EXPECT_EQ(out.RGBLine(20)[17], MakeRGB(255, 255, 255));
}

TEST_F(ScrollOverlayTest, MissingFilesLeaveTheOutputAlone) {
  const TIEBitmap photo = Uniform(8, 8, MakeRGB(1, 2, 3));
  // A recognisable 2 x 2 picture: if a failed call resized or cleared the output, the last two
  // checks would show it.
  TIEBitmap out = Uniform(2, 2, MakeRGB(7, 7, 7));
  std::string message;
  // Each case breaks a copy of the settings, so the mask case still has a valid paper and fails
  // for the mask alone.
  TScrollOverlaySettings noPaper = settings_;
  noPaper.TextureFile = (dir_ / "none.jpg").string();
  EXPECT_FALSE(TAIEffects().ScrollOverlay(photo, noPaper, 100, out, &message));
  EXPECT_EQ(message, kScrollNoTextureText);
  // The folder does exist, so a test for mere existence would let it pass as a paper.
  noPaper.TextureFile = dir_.string();  // a folder is no picture file either
  EXPECT_FALSE(TAIEffects().ScrollOverlay(photo, noPaper, 100, out, &message));
  EXPECT_EQ(message, kScrollNoTextureText);

  TScrollOverlaySettings noMask = settings_;
  noMask.FadeMaskFile = (dir_ / "none.jpg").string();
  // Cleared because it still holds the paper text; otherwise the next check could not tell whether
  // the mask failure wrote a message of its own.
  message.clear();
  EXPECT_FALSE(TAIEffects().ScrollOverlay(photo, noMask, 100, out, &message));
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message, kScrollNoTextureText);
  EXPECT_EQ(out.Width(), 2);
  EXPECT_EQ(out.RGBLine(0)[0], MakeRGB(7, 7, 7));
}

TEST_F(ScrollOverlayTest, OnePixelPhoto) {
  TIEBitmap out;
  // A margin forced to at least one pixel would cover the whole photo here; rounded to 0, it lets
  // the photo's differences of +10, 0 and -10 through.
  settings_.MarginPercent = 5;  // round(0.05) = 0
  ASSERT_TRUE(TAIEffects().ScrollOverlay(Uniform(1, 1, MakeRGB(190, 180, 170)), settings_, 100, out));
  ASSERT_EQ(out.Width(), 1);
  EXPECT_EQ(out.RGBLine(0)[0], MakeRGB(110, 150, 190));
}

}  // namespace
