/*
 * Checks the texture and montage effects against pixel values worked out by hand, mostly on
 * pictures of a few pixels. A test first writes small textures into a temporary program folder,
 * then runs an effect on a loose bitmap or on layer 0 of the shared view, and compares pixels,
 * layer count and progress calls. The program folder is global state, so the fixture sets it
 * before a picture is written and clears it afterwards. Size 0 stands for the full pictures and
 * size 1 for the small ones; a texture must be written under the same kind, size and preset that
 * the effect is asked for.
 */
#include "effects/textureeffects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "effects/noiseeffect.h"
#include "imageops/imageenproc.h"
#include "imageops/proc_pixels.h"
#include "platform/forms/forms.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

namespace {

TIEBitmap Solid(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

// A picture with a different colour in every pixel.
TIEBitmap Varied(int w, int h) {
  // Green depends on x alone and blue on y alone, so no two pixels match while neither wraps. The
  // casts wrap modulo 256; at the 7 x 5 and 6 x 6 sizes used here red peaks at 146, blue at 175,
  // and green falls no lower than 134.
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.RGBLine(y)[x] = MakeRGB(uint8_t(40 + x * 13 + y * 7), uint8_t(200 - x * 11), uint8_t(90 + y * 17));
  return b;
}

// Size and format are compared first, because the row comparison takes its length from the first
// picture and would otherwise read rows of another length. Alpha counts by presence only; its
// values are not compared.
bool SameBytes(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
  return a.HasAlphaChannel() == b.HasAlphaChannel();
}

// Records what a routine does with its progress bar.
struct TRecorder : TEffectProgress {
  bool Visible = false;
  // Stays true once the bar has been shown, so a test can tell a routine that never showed it from
  // one that showed and hid it again.
  bool EverVisible = false;
  // These start at the resting values, so a routine that never touches the bar also passes
  // ExpectResting.
  int Max = 100, Position = 0;
  std::vector<int> Positions;
  void SetVisible(bool v) override {
    Visible = v;
    EverVisible |= v;
  }
  void SetMax(int m) override { Max = m; }
  void SetPosition(int p) override {
    Position = p;
    Positions.push_back(p);
  }
  // The state a routine has to leave behind on success and on failure alike: hidden, maximum back
  // at 100, position back at 0.
  void ExpectResting() const {
    EXPECT_FALSE(Visible);
    EXPECT_EQ(Max, 100);
    EXPECT_EQ(Position, 0);
  }
};

// A program folder of its own; pictures are written lossless (PNG content under the .jpg
// names: readers go by content), so one-pixel textures keep their exact values.
struct TApplicationFirst {
  TApplicationFirst() { EnsureApplication(); }
};

// The second base exists for construction order: bases are built before members, so
// EnsureApplication has run by the time the FView member is constructed. Calling it in the
// constructor body would be too late.
class TextureTest : public testing::Test, private TApplicationFirst {
protected:
  TextureTest() {
    SetProgramFolder(FDir.path());
  }
  // The destructor body runs before the members are destroyed, so the global folder setting is
  // cleared before FDir deletes the directory it pointed to.
  ~TextureTest() override { SetProgramFolder(QString()); }

  // The picture is saved under a .png name so that the extension selects the lossless format, and
  // is then renamed to the name the effect looks for. The old file is removed first because
  // QFile::rename does not overwrite, and some tests write the same path twice. A failed ASSERT
  // leaves only this helper, not the calling test.
  void Write(const QString& path, const TIEBitmap& pic) {
    ForceDirectories(ExtractFileDir(path));
    TIEBitmap copy = pic;
    TImageEnIO io(&copy);
    const QString tmp = path + ".png";
    io.SaveToFile(tmp.toStdString());
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(tmp, path));
  }
  void WriteTexture(TTextureKind kind, int size, int preset, const TIEBitmap& pic) {
    Write(TexturePath(kind, size, preset), pic);
  }

  QTemporaryDir FDir;
  TImageEnView FView;
  TRecorder FProgress;
};

using TRoutine = std::function<TTextureResult(TImageEnView&, TEffectProgress&, TIEBitmap&)>;

// One pixel of photo and one of texture go in and one pixel comes out. At 1 x 1 there is no
// stretching, so the result shows the arithmetic of the rule alone.
struct RuleCase {
  const char* name;
  TTextureKind kind;
  int preset;
  TRoutine run;
  TRGB photo, texture, expected;
};

TEST_F(TextureTest, PixelRulesOnOnePixel) {
  // The two numbers after the bitmap are preset and size, followed where present by the strength
  // in percent. They must agree with the kind and preset in the table below, since the texture is
  // written from the table but looked up from these arguments.
  auto gradient = [](TImageEnView& v, TEffectProgress& p, TIEBitmap& b) { return GradientTexture(v, p, b, 0, 1); };
  auto colour = [](TImageEnView& v, TEffectProgress& p, TIEBitmap& b) { return ColorLightTexture(v, p, b, 2, 1); };
  auto night = [](TImageEnView& v, TEffectProgress& p, TIEBitmap& b) { return NightTexture(v, p, b, 17, 1, 80); };
  auto spot = [](TImageEnView& v, TEffectProgress& p, TIEBitmap& b) { return SpotTexture(v, p, b, 0, 1, 110); };
  auto stars = [](TImageEnView& v, TEffectProgress& p, TIEBitmap& b) { return StarsTexture(v, p, b, 0, 1, 70); };
  // LightTexture orders its arguments differently: the size follows the rule and the preset comes
  // last.
  auto add = [](TImageEnView& v, TEffectProgress& p, TIEBitmap& b) {
    return LightTexture(v, p, b, lrAdd, 1, 2, 50, 0);
  };
  auto surface = [](int preset) {
    return [preset](TImageEnView& v, TEffectProgress& p, TIEBitmap& b) { return SurfaceTexture(v, p, b, preset, 1, 80); };
  };
  const TRGB grey = MakeRGB(128, 128, 128), white = MakeRGB(255, 255, 255);
  // Night and surface rules read only the texture's red and add one offset to all three channels.
  // Night adds (red - 180) x 80 %, so 255 gives +60 and 0 gives -144. Surface subtracts the
  // preset's own centre instead: preset 5 with red 200 gives (200 - 190) x 80 % = +8, so 128
  // becomes 136. The odd green and blue values in those textures would show up if a rule read
  // them. Results are clamped to 0..255.
  const RuleCase cases[] = {
      {"gradient white on grey: 255 x 384 / 600", TTextureKind::Gradients, 0, gradient, grey, white, MakeRGB(163, 163, 163)},
      {"gradient white on white clamps", TTextureKind::Gradients, 0, gradient, white, white, white},
      {"gradient black", TTextureKind::Gradients, 0, gradient, white, MakeRGB(0, 0, 0), MakeRGB(0, 0, 0)},
      // S = 60: 100 x 60 / 600 = 10, 50 -> 5, 15 -> 1.5 -> 2 (even), 45 -> 4.5 -> 4 (even).
      {"gradient per channel, halves to even", TTextureKind::Gradients, 0, gradient, MakeRGB(10, 20, 30), MakeRGB(100, 15, 45), MakeRGB(10, 2, 4)},
      {"colour lights use the same rule", TTextureKind::ColorLights, 2, colour, grey, white, MakeRGB(163, 163, 163)},
      {"night 180 changes nothing", TTextureKind::Night, 17, night, MakeRGB(10, 120, 250), MakeRGB(180, 0, 255), MakeRGB(10, 120, 250)},
      {"night 255 adds 60", TTextureKind::Night, 17, night, MakeRGB(10, 120, 250), MakeRGB(255, 0, 0), MakeRGB(70, 180, 255)},
      {"night 0 takes 144", TTextureKind::Night, 17, night, MakeRGB(10, 150, 250), MakeRGB(0, 255, 255), MakeRGB(0, 6, 106)},
      // Blue texture: red -198, green takes blue's +82 (82.5 to even), blue takes green's -198.
      {"spot exchanges green and blue offsets", TTextureKind::Spot, 0, spot, MakeRGB(200, 100, 250), MakeRGB(0, 0, 255), MakeRGB(2, 182, 52)},
      {"spot 180 changes nothing", TTextureKind::Spot, 0, spot, MakeRGB(1, 2, 3), MakeRGB(180, 180, 180), MakeRGB(1, 2, 3)},
      // 75 x 0.7 = 52.5 -> 52; green texture 0 lowers blue by 126.
      {"stars", TTextureKind::Stars, 0, stars, MakeRGB(100, 100, 200), MakeRGB(255, 0, 180), MakeRGB(152, 100, 74)},
      {"light add: T.R x 50 %", TTextureKind::SpecLights, 0, add, MakeRGB(10, 20, 250), MakeRGB(101, 0, 0), MakeRGB(60, 70, 255)},
      {"surface preset 0 centre 190", TTextureKind::Textures, 0, surface(0), grey, MakeRGB(190, 0, 0), grey},
      {"surface preset 5 centre 190", TTextureKind::Textures, 5, surface(5), grey, MakeRGB(200, 0, 0), MakeRGB(136, 136, 136)},
      {"surface preset 6 centre 170", TTextureKind::Textures, 6, surface(6), grey, MakeRGB(170, 0, 0), grey},
      {"surface preset 4 centre 120", TTextureKind::Textures, 4, surface(4), grey, MakeRGB(120, 0, 0), grey},
      {"surface preset 11 centre 120", TTextureKind::Textures, 11, surface(11), grey, MakeRGB(20, 0, 0), MakeRGB(48, 48, 48)},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Size 1 matches the size the lambdas ask for. Cases that share a kind and preset overwrite
    // the same file, so it has to be written again before each run.
    WriteTexture(c.kind, 1, c.preset, Solid(1, 1, c.texture));
    TIEBitmap photo = Solid(1, 1, c.photo);
    TRecorder progress;
    ASSERT_TRUE(c.run(FView, progress, photo));
    EXPECT_EQ(photo.PixelRGB(0, 0), c.expected);
    EXPECT_FALSE(progress.EverVisible);  // thumbnails show no progress
    progress.ExpectResting();
  }
}

TEST_F(TextureTest, TexturesAreStretchedAndGreyTexturesReadAsColour) {
  // A 2 x 1 grey texture (black, white) stretched over an 8 x 1 photo: dark on the left,
  // light on the right, rising in between.
  TIEBitmap tex(2, 1, ie8g);
  tex.ScanLine(0)[0] = 0;
  tex.ScanLine(0)[1] = 255;
  WriteTexture(TTextureKind::Night, 0, 3, tex);
  TIEBitmap photo = Solid(8, 1, MakeRGB(100, 100, 100));
  // The bounds are loose because the end pixels may be blended by the stretching. Exact arithmetic
  // would give 0 (100 - 144, clamped) and 160, and the limits 20 and 140 leave room for that.
  ASSERT_TRUE(NightTexture(FView, FProgress, photo, 3, 0, 80));
  EXPECT_LT(photo.PixelRGB(0, 0).r, 20);   // 100 - 144 at black
  EXPECT_GT(photo.PixelRGB(7, 0).r, 140);  // 100 + 60 at white
  for (int x = 1; x < 8; ++x) EXPECT_GE(photo.PixelRGB(x, 0).r, photo.PixelRGB(x - 1, 0).r);
}

TEST_F(TextureTest, GradientStepsProgressAtFullSizeOnly) {
  WriteTexture(TTextureKind::Gradients, 0, 5, Solid(3, 3, MakeRGB(255, 255, 255)));
  TIEBitmap photo = Solid(2, 4, MakeRGB(128, 128, 128));
  ASSERT_TRUE(GradientTexture(FView, FProgress, photo, 5, 0));
  EXPECT_TRUE(FProgress.EverVisible);
  // The photo has 4 rows: the position is set to 0 at the start, then to each row index 0 to 3,
  // then back to 0.
  EXPECT_EQ(FProgress.Positions, (std::vector<int>{0, 0, 1, 2, 3, 0}));
  FProgress.ExpectResting();
  EXPECT_EQ(photo.PixelRGB(1, 3), MakeRGB(163, 163, 163));
}

TEST_F(TextureTest, ScreenOfBlackAndWhite) {
  // screen = 255 - ((255 - a)(255 - b) >> 8): black over 100 gives 101 (the shift, not /255).
  TIEBitmap tex(2, 1, ie24RGB);
  tex.RGBLine(0)[0] = MakeRGB(0, 0, 0);
  tex.RGBLine(0)[1] = MakeRGB(255, 255, 255);
  WriteTexture(TTextureKind::Atmos, 1, 0, tex);
  WriteTexture(TTextureKind::FireLight, 0, 11, tex);
  TIEBitmap thumb = Solid(2, 1, MakeRGB(100, 0, 255));
  ASSERT_TRUE(AtmosTexture(FView, FProgress, thumb, 0, 1));
  // For 100 over black: 155 x 255 = 39525, shifted right by 8 gives 154, and 255 - 154 = 101. In
  // the same way 0 becomes 1, as 65025 >> 8 is 254, while 255 stays 255.
  EXPECT_EQ(thumb.PixelRGB(0, 0), MakeRGB(101, 1, 255));
  EXPECT_EQ(thumb.PixelRGB(1, 0), MakeRGB(255, 255, 255));
  EXPECT_EQ(FView.LayersCount(), 1);

  // Full size works on the working view's layer 0 and leaves one layer.
  FView.Assign(Solid(2, 1, MakeRGB(100, 0, 255)));
  ASSERT_TRUE(FireLightTexture(FView, FProgress, FView.Layers(0).Bitmap, 11, 0));
  EXPECT_EQ(FView.LayersCount(), 1);
  EXPECT_EQ(FView.Layers(0).Bitmap.PixelRGB(0, 0), MakeRGB(101, 1, 255));
  EXPECT_EQ(FView.Layers(0).Bitmap.PixelRGB(1, 0), MakeRGB(255, 255, 255));
  FProgress.ExpectResting();
}

TEST_F(TextureTest, LightenThroughTheTextureAlpha) {
  // Left pixel: texture black (alpha 0, photo stays); right: white (the brightened copy
  // shows, lighten keeps the larger value).
  TIEBitmap tex(2, 1, ie24RGB);
  tex.RGBLine(0)[0] = MakeRGB(0, 0, 0);
  tex.RGBLine(0)[1] = MakeRGB(255, 255, 255);
  WriteTexture(TTextureKind::Lights, 0, 13, tex);
  const TIEBitmap photo = Varied(2, 1);
  TIEBitmap bright = photo;
  // The expected bright copy comes from the same row routine rather than from literals, so this
  // test covers the masking and the lighten step, not the brightness formula.
  BrightnessContrastSaturationRows(RgbRowsOf(bright), TRegion{0, 0, 2, 1}, 75, 0, 0);
  FView.Assign(photo);
  ASSERT_TRUE(LightTexture(FView, FProgress, FView.Layers(0).Bitmap, lrLighten, 0, 1, 30, 13));
  const TIEBitmap& out = FView.Layers(0).Bitmap;
  EXPECT_EQ(FView.LayersCount(), 1);
  EXPECT_EQ(out.PixelRGB(0, 0), photo.PixelRGB(0, 0));
  const TRGB p = photo.PixelRGB(1, 0), b = bright.PixelRGB(1, 0);
  EXPECT_EQ(out.PixelRGB(1, 0), MakeRGB(std::max(p.r, b.r), std::max(p.g, b.g), std::max(p.b, b.b)));
  // Without this the test would also pass if brightening had no effect, since the larger of two
  // equal values is the photo itself.
  EXPECT_NE(out.PixelRGB(1, 0), p);
}

TEST_F(TextureTest, OldPhotoHueByParityAndGrainOnlyAtFullSize) {
  // Texture white: the photo shows, then it is colorized by the preset's parity.
  for (int preset : {0, 1, 3}) WriteTexture(TTextureKind::Ancient, 1, preset, Solid(1, 1, MakeRGB(255, 255, 255)));
  for (int preset : {3}) WriteTexture(TTextureKind::Ancient, 0, preset, Solid(1, 1, MakeRGB(255, 255, 255)));
  const TIEBitmap photo = Varied(6, 6);
  // Each call starts from a fresh copy of the untouched photo, so the expected pictures do not
  // build on one another.
  auto colorized = [&](int hue, int sat, double lum) {
    TIEBitmap b = photo;
    ColorizeRows(RgbRowsOf(b), TRegion{0, 0, 6, 6}, hue, sat, lum);
    return b;
  };
  TIEBitmap even = photo, odd = photo, thumb3 = photo;
  ASSERT_TRUE(AncientTexture(FView, FProgress, even, 0, 1));
  ASSERT_TRUE(AncientTexture(FView, FProgress, odd, 1, 1));
  ASSERT_TRUE(AncientTexture(FView, FProgress, thumb3, 3, 1));
  EXPECT_TRUE(SameBytes(even, colorized(35, 50, 1.1)));
  EXPECT_TRUE(SameBytes(odd, colorized(40, 45, 1.2)));
  // Presets 1 and 3 are both odd and share hue 40, saturation 45 and factor 1.2, so their
  // thumbnails must match byte for byte.
  EXPECT_TRUE(SameBytes(thumb3, odd));  // no grain on thumbnails

  // Full size, preset 3: black grain first (from the given generator), then the same steps.
  TRandomGen random(1234);
  FView.Assign(photo);
  ASSERT_TRUE(AncientTexture(FView, FProgress, FView.Layers(0).Bitmap, 3, 0, random));
  TIEBitmap expected = photo;
  // A second generator with the same seed is needed because the effect has already advanced the
  // first one. The grain matches only if the effect draws its numbers just as NoiseEffect does
  // here, and noise must come before colorizing.
  TRandomGen same(1234);
  NoiseEffect(expected, 50, 1, same);
  ColorizeRows(RgbRowsOf(expected), TRegion{0, 0, 6, 6}, 40, 45, 1.2);
  EXPECT_TRUE(SameBytes(FView.Layers(0).Bitmap, expected));
  // Guards against the grain being skipped: without it the full-size result would equal the
  // thumbnail's.
  EXPECT_FALSE(SameBytes(FView.Layers(0).Bitmap, odd));
  EXPECT_EQ(FView.LayersCount(), 1);

  // Texture black: the white ground shows through.
  WriteTexture(TTextureKind::Ancient, 1, 2, Solid(1, 1, MakeRGB(0, 0, 0)));
  TIEBitmap white = photo;
  ASSERT_TRUE(AncientTexture(FView, FProgress, white, 2, 1));
  TIEBitmap paper = Solid(6, 6, MakeRGB(255, 255, 255));
  ColorizeRows(RgbRowsOf(paper), TRegion{0, 0, 6, 6}, 35, 50, 1.1);
  // The black texture hides the photo completely, so the result is plain white colorized with the
  // even-preset values, whatever the photo held.
  EXPECT_TRUE(SameBytes(white, paper));
}

TEST_F(TextureTest, WoodBurnBlend) {
  TIEBitmap wood = Solid(3, 1, MakeRGB(150, 100, 50));
  TIEBitmap src(3, 1, ie24RGB);
  src.RGBLine(0)[0] = MakeRGB(185, 0, 0);
  src.RGBLine(0)[1] = MakeRGB(255, 0, 0);  // + Round(70 x 0.5) = 35
  src.RGBLine(0)[2] = MakeRGB(0, 255, 255);  // - Round(92.5) = -92 (even)
  // The source's red is measured against a centre of 185 and scaled by 50 %, and the offset goes
  // to all three wood channels. Red 0 gives -92, so 150, 100, 50 become 58, 8 and 0, the last one
  // clamped. The full green and blue in that source pixel have no influence.
  WoodBurnBlend(wood, src, 0, 50);
  EXPECT_EQ(wood.PixelRGB(0, 0), MakeRGB(150, 100, 50));
  EXPECT_EQ(wood.PixelRGB(1, 0), MakeRGB(185, 135, 85));
  EXPECT_EQ(wood.PixelRGB(2, 0), MakeRGB(58, 8, 0));
}

TEST_F(TextureTest, AlphaFromMaskReadsOnlyInsideTheMask) {
  TIEBitmap target = Solid(4, 2, MakeRGB(1, 2, 3));
  TIEBitmap mask(2, 1, ie8g);  // smaller, grey
  mask.ScanLine(0)[0] = 10;
  mask.ScanLine(0)[1] = 200;
  // The mask covers only the first two pixels of the first row. Alpha outside it stays at 255, so
  // a smaller mask leaves the rest of the target opaque instead of being stretched or read past
  // its end.
  AlphaFromMask(target, mask);
  const TIEBitmap& a = target.AlphaChannel();
  EXPECT_EQ(a.ScanLine(0)[0], 10);
  EXPECT_EQ(a.ScanLine(0)[1], 200);
  EXPECT_EQ(a.ScanLine(0)[2], 255);
  EXPECT_EQ(a.ScanLine(1)[0], 255);
  EXPECT_FALSE(a.Full());
}

TEST_F(TextureTest, MontageMargins) {
  int mx = -1, my = -1;
  // Both margins come from the width: 15 % of 1000 is 150 for the height too, although 15 % of 800
  // would be 120.
  MontageMargins(1000, 800, 15, mx, my);
  EXPECT_EQ(mx, 150);
  EXPECT_EQ(my, 150);
  MontageMargins(1000, 800, 0, mx, my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  MontageMargins(1000, 120, 15, mx, my);  // a panorama keeps one row inside
  EXPECT_EQ(mx, 150);
  // The vertical margin is limited by the height, as 150 above and below would not fit in 120
  // rows. With 59 on each side, 118 rows are taken and the photo still has an area left.
  EXPECT_EQ(my, 59);
  MontageMargins(50, 40, 3, mx, my);  // 1.5 -> 2
  EXPECT_EQ(mx, 2);
}

class MontageTest : public TextureTest {
protected:
  // The base constructor has already set the program folder, so these paths fall in the temporary
  // directory. The white centre mask keeps the photo fully opaque, which gives the other tests
  // exact values. Run passes an empty ready name and relies on 7.jpg being the surface used in
  // that case.
  MontageTest() {
    Write(ProgramPath("Area/Center.jpg"), Solid(3, 3, MakeRGB(255, 255, 255)));
    Write(ProgramPath("Data/Mix/7.jpg"), Solid(5, 5, kSurface));
  }
  static constexpr TRGB kPhoto = MakeRGB(200, 40, 100);
  static constexpr TRGB kSurface = MakeRGB(60, 150, 220);
  // Runs the montage on a 20 x 10 photo and returns the picture.
  TIEBitmap Run(TMontageSettings s) {
    FView.Assign(Solid(20, 10, kPhoto));
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void and this one
    // returns the picture.
    EXPECT_TRUE(MontageEffect(FView, FProgress, s, QString()));
    EXPECT_EQ(FView.LayersCount(), 1);
    FProgress.ExpectResting();
    return FView.Layers(0).Bitmap;
  }
};

TEST_F(MontageTest, OverlayMethodsSetThePhotoInsideTheMargin) {
  struct Case {
    int method;
    // Screen uses the shifted formula: for red, 55 x 195 = 10725, shifted right by 8 gives 41, and
    // 255 - 41 = 214. Darken and lighten take the smaller and the larger value of each channel
    // separately.
    TRGB inside;
  };
  // Photo over the surface: normal, screen, darken, lighten per channel.
  const Case cases[] = {
      {2, kPhoto},
      {3, MakeRGB(255 - ((55 * 195) >> 8), 255 - ((215 * 105) >> 8), 255 - ((155 * 35) >> 8))},
      {4, MakeRGB(60, 40, 100)},
      {5, MakeRGB(200, 150, 220)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    TMontageSettings s;
    s.MixMethod = c.method;
    s.MixPole = 10;  // 2 pixels of 20
    const TIEBitmap out = Run(s);
    // A margin of 2 on 20 x 10 leaves the photo x 2 to 17 and y 2 to 7. The probes sit on both
    // sides of that border: (2, 2) and (17, 7) are the outermost photo pixels, (17, 8) and (18, 5)
    // the first surface pixels beyond them.
    EXPECT_EQ(out.PixelRGB(1, 1), kSurface);
    EXPECT_EQ(out.PixelRGB(17, 7), c.inside);
    EXPECT_EQ(out.PixelRGB(17, 8), kSurface);
    EXPECT_EQ(out.PixelRGB(2, 2), c.inside);
    EXPECT_EQ(out.PixelRGB(18, 5), kSurface);
  }
  TMontageSettings whole;
  whole.MixMethod = 2;
  whole.MixPole = 0;
  const TIEBitmap out = Run(whole);
  EXPECT_EQ(out.PixelRGB(0, 0), kPhoto);
  EXPECT_EQ(out.PixelRGB(19, 9), kPhoto);
}

TEST_F(MontageTest, GreyFieldMethodsModulateTheSurface) {
  TMontageSettings s;
  s.MixPole = 10;
  s.MixOp = 50;
  s.MixMethod = 0;
  TIEBitmap out = Run(s);
  // Margin: field 192 -> +6; inside: photo red 200 -> +10 on every channel.
  EXPECT_EQ(out.PixelRGB(0, 0), MakeRGB(66, 156, 226));
  // The field is measured against 180 and scaled by MixOp: (200 - 180) x 50 % = +10, added to each
  // channel of the surface.
  EXPECT_EQ(out.PixelRGB(10, 5), MakeRGB(70, 160, 230));
  // The margin field changes from 192 to 128, so (128 - 180) x 50 % = -26. Method 1 takes the
  // offset per channel from the photo: 200, 40 and 100 give +10, -70 and -40.
  s.MixLa = false;  // field 128: -26
  s.MixMethod = 1;  // each channel by its own: +10, -70, -40
  out = Run(s);
  EXPECT_EQ(out.PixelRGB(0, 9), MakeRGB(34, 124, 194));
  EXPECT_EQ(out.PixelRGB(10, 5), MakeRGB(70, 80, 180));
}

TEST_F(MontageTest, SoftEdgesComeFromTheCentreMask) {
  // A black centre mask makes the photo fully transparent when soft edges are on.
  Write(ProgramPath("Area/Center.jpg"), Solid(3, 3, MakeRGB(0, 0, 0)));
  TMontageSettings s;
  s.MixMethod = 2;
  // Soft edges are on by default, so the mask applies in this first run; the second run switches
  // them off and must ignore the same black mask.
  EXPECT_EQ(Run(s).PixelRGB(10, 5), kSurface);
  s.MixBlur = false;
  EXPECT_EQ(Run(s).PixelRGB(10, 5), kPhoto);
}

TEST_F(TextureTest, MissingOrUnreadablePicturesChangeNothing) {
  // An unreadable file beside the missing ones.
  ForceDirectories(ProgramPath("Data/Full/Spot"));
  {
    // The inner scope closes the file before the effects run, so its contents are on disk when the
    // spot routine opens it.
    QFile f(TexturePath(TTextureKind::Spot, 0, 2));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  // Comparing the format as well as the bytes shows that a routine loads its texture before it
  // converts the photo: a failed call must leave even the 8-bit grey format as it was.
  TIEBitmap grey(4, 3, ie8g);  // a format the rules would convert
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) grey.ScanLine(y)[x] = uint8_t(x * 50 + y);
  const std::vector<std::pair<const char*, TRoutine>> routines = {
      {"gradient", [](auto& v, auto& p, auto& b) { return GradientTexture(v, p, b, 0, 0); }},
      {"light add", [](auto& v, auto& p, auto& b) { return LightTexture(v, p, b, lrAdd, 1, 1, 50, 0); }},
      {"light lighten", [](auto& v, auto& p, auto& b) { return LightTexture(v, p, b, lrLighten, 0, 2, 30, 0); }},
      {"colour light", [](auto& v, auto& p, auto& b) { return ColorLightTexture(v, p, b, 0, 0); }},
      {"night", [](auto& v, auto& p, auto& b) { return NightTexture(v, p, b, 0, 0, 80); }},
      {"spot unreadable", [](auto& v, auto& p, auto& b) { return SpotTexture(v, p, b, 2, 0, 110); }},
      {"stars", [](auto& v, auto& p, auto& b) { return StarsTexture(v, p, b, 0, 1, 80); }},
      {"atmos", [](auto& v, auto& p, auto& b) { return AtmosTexture(v, p, b, 0, 0); }},
      {"fire", [](auto& v, auto& p, auto& b) { return FireLightTexture(v, p, b, 0, 1); }},
      {"ancient", [](auto& v, auto& p, auto& b) { return AncientTexture(v, p, b, 3, 0); }},
      {"surface", [](auto& v, auto& p, auto& b) { return SurfaceTexture(v, p, b, 0, 0, 80); }},
  };
  for (const auto& [name, run] : routines) {
    SCOPED_TRACE(name);
    // The view is refilled before each routine, so a change made by one of them cannot hide or
    // cause a failure in the next.
    FView.Assign(grey);
    TRecorder progress;
    const TTextureResult r = run(FView, progress, FView.Layers(0).Bitmap);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.FileName.endsWith(".jpg")) << r.FileName.toStdString();
    EXPECT_EQ(FView.LayersCount(), 1);
    EXPECT_TRUE(SameBytes(FView.Layers(0).Bitmap, grey));
    progress.ExpectResting();
  }
  EXPECT_TRUE(GradientTexture(FView, FProgress, FView.Layers(0).Bitmap, 0, 0).FileName.endsWith(
      "Data/Full/Gradients/0.jpg"));
}

TEST_F(MontageTest, MissingPicturesChangeNothing) {
  const TIEBitmap photo = Varied(7, 5);
  // The result must name the exact file that could not be loaded, and the photo and the single
  // layer must be as before.
  auto expectUnchanged = [&](const TMontageSettings& s, const QString& ready, const QString& file) {
    FView.Assign(photo);
    const TTextureResult r = MontageEffect(FView, FProgress, s, ready);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.FileName, file);
    EXPECT_TRUE(SameBytes(FView.Layers(0).Bitmap, photo));
    EXPECT_EQ(FView.LayersCount(), 1);
  };
  TMontageSettings fromFile;
  fromFile.MixReady = false;
  expectUnchanged(fromFile, QString(), QString());  // empty name
  fromFile.MixEdit = ProgramPath("nowhere.jpg");
  expectUnchanged(fromFile, QString(), fromFile.MixEdit);
  QFile g(ProgramPath("garbage.jpg"));
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  // The content begins with the marker bytes of a JPEG, so it can be recognised as one by content
  // and still fail to decode. That differs from a file of no known format.
  g.write("\xFF\xD8\xFF garbage");
  // Closing is needed here because g stays in scope: the buffered bytes must be on disk before the
  // montage reads the file.
  g.close();
  fromFile.MixEdit = ProgramPath("garbage.jpg");
  expectUnchanged(fromFile, QString(), fromFile.MixEdit);
  TMontageSettings ready;
  expectUnchanged(ready, ProgramPath("Data/Mix/3.jpg"), ProgramPath("Data/Mix/3.jpg"));
  QFile::remove(ProgramPath("Area/Center.jpg"));
  // The surface 7.jpg is still present, so the only file missing is the centre mask, and the name
  // returned must be that of the mask.
  expectUnchanged(ready, QString(), ProgramPath("Area/Center.jpg"));
}

TEST(TextureKinds, FoldersAsTheProgramWritesThem) {
  // Nothing is read from this folder; only the path building is tested. There is no fixture here,
  // so the test clears the global folder itself at the end, and EXPECT never returns early, so
  // that last line is reached.
  SetProgramFolder("/opt/app");
  // Folder names keep their backslashes, and the small wood folder also starts with one.
  // TexturePath has to turn both forms into the same kind of absolute path with forward slashes.
  EXPECT_EQ(TextureFolder(TTextureKind::ColorLights, 0), "Data\\Full\\ColorLights\\");
  EXPECT_EQ(TextureFolder(TTextureKind::Wood, 1), "\\Data\\Small\\Wood\\");
  EXPECT_EQ(TexturePath(TTextureKind::Night, 0, 17), "/opt/app/Data/Full/Night/17.jpg");
  EXPECT_EQ(TexturePath(TTextureKind::SpecLights, 1, 3), "/opt/app/Data/Small/SpecLights/3.jpg");
  EXPECT_EQ(TexturePath(TTextureKind::ColorLights, 1, 0), "/opt/app/Data/Small/ColorLights/0.jpg");
  EXPECT_EQ(TexturePath(TTextureKind::Wood, 1, 7), "/opt/app/Data/Small/Wood/7.jpg");
  EXPECT_EQ(TextureKindInfo(TTextureKind::Night).Presets, 18);
  EXPECT_EQ(TextureKindInfo(TTextureKind::Stars).Presets, 12);
  SetProgramFolder(QString());
}

}  // namespace

namespace {

// The table of the gradient rule against the floating formula, for every channel sum and
// texture value.
TEST(TextureRules, GradientTableMatchesTheFormulaEverywhere) {
  // Rows stand for the photo's channel sum, 0 to 765 (3 x 255), and columns for the texture value,
  // so one pass covers all 766 x 256 pairs.
  TIEBitmap photo(256, 766, ie24RGB), tex(256, 766, ie24RGB);
  for (int s = 0; s < 766; ++s)
    for (int t = 0; t < 256; ++t) {
      // The sum is split by filling red first, then green, then blue: 600 becomes 255, 255, 90. As
      // s is at most 765, blue never exceeds 255.
      const int r = std::min(s, 255), g = std::min(s - r, 255), b = s - r - g;
      photo.RGBLine(s)[t] = MakeRGB(uint8_t(r), uint8_t(g), uint8_t(b));
      // Each channel gets a different texture value, so a rule that mixed up the channels would
      // fail.
      tex.RGBLine(s)[t] = MakeRGB(uint8_t(t), uint8_t(255 - t), uint8_t(t / 2));
    }
  MultiplyTextureRule(photo, tex);
  auto expect = [](int t, int s) {
    // The product is at most 255 x 765 = 195075, which fits an int. In the default rounding mode
    // nearbyint takes halves to the even neighbour, as the rule does, and the clamp is needed
    // because the quotient can reach 325.
    const double v = std::nearbyint(double(t * s) / 600.0);
    return uint8_t(std::min(255.0, v));
  };
  for (int s = 0; s < 766; ++s)
    for (int t = 0; t < 256; ++t)
      ASSERT_EQ(photo.RGBLine(s)[t], MakeRGB(expect(t, s), expect(255 - t, s), expect(t / 2, s))) << s << " " << t;
}

}  // namespace
