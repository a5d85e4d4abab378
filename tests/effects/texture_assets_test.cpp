// The pictures of the effects' data folders in the built program folder: every kind and
// preset is there in both sizes, and each picture means what its effect reads from it.
#include "effects/textureeffects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"

namespace {

class AssetTest : public testing::Test {
protected:
  AssetTest() { SetProgramFolder(QStringLiteral(LUMEREL_BIN_DIR)); }
  ~AssetTest() override { SetProgramFolder(QString()); }
};

TIEBitmap Load(const QString& path) {
  TIEBitmap b;
  TImageEnIO io(&b);
  io.LoadFromFile(path.toStdString());
  b.SetPixelFormat(ie24RGB);
  return b;
}

TIOParams Params(const QString& path) {
  TImageEnIO io;
  io.ParamsFromFile(path.toStdString());
  return io.Params;
}

// Statistics of one channel (0 red, 1 green, 2 blue) over a rectangle of relative bounds.
struct Stats {
  double mean = 0;
  int min = 255, max = 0;
  double darkShare = 0;  // pixels whose brightest channel is below 40
};
Stats Measure(const TIEBitmap& b, int channel, double x0 = 0, double y0 = 0, double x1 = 1, double y1 = 1) {
  Stats s;
  const int ax = int(x0 * b.Width()), bx = std::max(ax + 1, int(x1 * b.Width()));
  const int ay = int(y0 * b.Height()), by = std::max(ay + 1, int(y1 * b.Height()));
  double sum = 0, dark = 0;
  for (int y = ay; y < by; ++y)
    for (int x = ax; x < bx; ++x) {
      const TRGB p = b.RGBLine(y)[x];
      const int v = channel == 0 ? p.r : (channel == 1 ? p.g : p.b);
      sum += v;
      s.min = std::min(s.min, v);
      s.max = std::max(s.max, v);
      if (std::max({p.r, p.g, p.b}) < 40) dark += 1;
    }
  const double n = double(bx - ax) * (by - ay);
  s.mean = sum / n;
  s.darkShare = dark / n;
  return s;
}

TEST_F(AssetTest, EveryKindAndPresetInBothSizes) {
  for (const TTextureKindInfo& k : TextureKinds()) {
    for (int n = 0; n < k.Presets; ++n) {
      SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(n));
      const TIOParams full = Params(TexturePath(k.Kind, 0, n));
      const TIOParams small = Params(TexturePath(k.Kind, 1, n));
      EXPECT_EQ(full.FileType, ioJPEG);
      EXPECT_EQ(full.Width, 1600);
      EXPECT_GE(full.Height, 1000);
      EXPECT_LE(std::max(small.Width, small.Height), 200);
      EXPECT_EQ(full.SamplesPerPixel, 3);
      if (k.Kind == TTextureKind::Wood) {
        EXPECT_EQ(small.Width, 138);
        EXPECT_EQ(small.Height, 90);
      }
    }
    // Nothing past the last preset: the wood gallery lists its whole folder.
    EXPECT_FALSE(FileExists(TexturePath(k.Kind, 1, k.Presets)));
  }
  for (int n = 0; n < 10; ++n) EXPECT_TRUE(FileExists(ProgramPath(QString("Data/Mix/%1.jpg").arg(n))));
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(FileExists(ProgramPath(QString("Textures/%1.jpg").arg(n, 2, 10, QChar('0')))));
  EXPECT_TRUE(FileExists(ProgramPath("Data\\Pencil.jpg")));
  EXPECT_TRUE(FileExists(DefaultMontagePicture()));
}

TEST_F(AssetTest, PicturesMeanWhatTheirEffectsRead) {
  for (int n = 0; n < 14; ++n) {
    SCOPED_TRACE(n);
    // Gradients multiply: nothing dark.
    const TIEBitmap g = Load(TexturePath(TTextureKind::Gradients, 1, n));
    for (int c = 0; c < 3; ++c) EXPECT_GE(Measure(g, c).min, 100);
    // Light masks reach black and white.
    for (TTextureKind k : {TTextureKind::Lights, TTextureKind::SpecLights}) {
      const Stats s = Measure(Load(TexturePath(k, 1, n)), 0);
      EXPECT_LE(s.min, 8);
      EXPECT_GE(s.max, 245);
    }
    // Spotlights and flashes: a darker ground (below the neutral 180) with light above it.
    const TIEBitmap sp = Load(TexturePath(TTextureKind::Spot, 1, n));
    EXPECT_LT(Measure(sp, 0, 0, 0, 0.05, 0.05).mean, 180);
    EXPECT_GT(Measure(sp, 0).max, 200);
  }
  for (int n = 0; n < 18; ++n) {
    SCOPED_TRACE(n);
    const Stats s = Measure(Load(TexturePath(TTextureKind::Night, 1, n)), 0);
    EXPECT_LT(s.min, 170);
    EXPECT_GT(s.max, 200);
  }
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    // Screened pictures are mostly black.
    EXPECT_GE(Measure(Load(TexturePath(TTextureKind::Atmos, 1, n)), 0).darkShare, 0.5);
    EXPECT_GE(Measure(Load(TexturePath(TTextureKind::FireLight, 1, n)), 0).darkShare, 0.5);
    // Old photo: white in the middle (the photo shows), dark worn corners.
    const TIEBitmap a = Load(TexturePath(TTextureKind::Ancient, 1, n));
    EXPECT_GE(Measure(a, 0, 0.4, 0.4, 0.6, 0.6).mean, 245);
    EXPECT_LE(Measure(a, 0, 0, 0, 0.03, 0.03).mean, 60);
    // Surfaces: the mean red is the centre the effect subtracts.
    for (int size : {1, 0}) {
      if (size == 0 && n % 4 != 0) continue;  // a few full-size ones are enough
      EXPECT_NEAR(Measure(Load(TexturePath(TTextureKind::Textures, size, n)), 0).mean, SurfaceCentre(n), 4.0);
    }
    // Stars: a darker sky than the neutral 180 in every channel.
    const TIEBitmap st = Load(TexturePath(TTextureKind::Stars, 1, n));
    for (int c = 0; c < 3; ++c) EXPECT_LT(Measure(st, c, 0, 0.9, 0.1, 1).mean, 180);
  }
}

TEST_F(AssetTest, AreaMasksAndTiles) {
  struct Corner {
    const char* file;
    double x, y;
    bool white;
  };
  const Corner corners[] = {
      {"Area/Down.jpg", 0.02, 0.01, false}, {"Area/Down.jpg", 0.98, 0.99, true},
      {"Area/Up.jpg", 0.02, 0.01, true},    {"Area/Up.jpg", 0.98, 0.99, false},
      {"Area/Edges.jpg", 0.5, 0.5, false},  {"Area/Edges.jpg", 0.01, 0.01, true},
      {"Area/VinMax.jpg", 0.5, 0.5, false}, {"Area/VinMax.jpg", 0.01, 0.99, true},
      // The soft edge is short: still black at 0.7 of the way out, white at the side's end.
      {"Area/VinMax.jpg", 0.5 + 0.35, 0.5, false}, {"Area/VinMax.jpg", 0.5, 0.995, true},
      {"Area/Center.jpg", 0.5, 0.5, true},  {"Area/Center.jpg", 0.01, 0.01, false},
  };
  for (const Corner& c : corners) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
    const TIEBitmap b = Load(ProgramPath(c.file));
    const TRGB p = b.RGBLine(int(c.y * b.Height()))[int(c.x * b.Width())];
    if (c.white)
      EXPECT_GE(p.r, 220);
    else
      EXPECT_LE(p.r, 35);
  }
  // Tiles are seamless: the last column continues into the first.
  for (int n = 1; n <= 8; ++n) {
    const TIEBitmap t = Load(ProgramPath(QString("Textures/%1.jpg").arg(n, 2, 10, QChar('0'))));
    const Stats left = Measure(t, 0, 0, 0, 1.0 / t.Width(), 1), right = Measure(t, 0, 1 - 1.0 / t.Width(), 0, 1, 1);
    EXPECT_NEAR(left.mean, right.mean, 6.0) << n;
  }
  // Wood: mid-brown.
  for (int n = 0; n < 8; ++n) {
    const TIEBitmap w = Load(TexturePath(TTextureKind::Wood, 1, n));
    const double r = Measure(w, 0).mean, g = Measure(w, 1).mean, b = Measure(w, 2).mean;
    EXPECT_GT(r, g);
    EXPECT_GT(g, b);
    EXPECT_GT(r, 100);
    EXPECT_LT(r, 200);
  }
}

}  // namespace
