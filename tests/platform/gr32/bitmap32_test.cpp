#include "platform/gr32/bitmap32.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// 3 x 2 with distinct pixels: value = 10 * row + column, opaque.
TBitmap32 Grid3x2() {
  TBitmap32 b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, Gray32(uint8_t(10 * y + x)));
  return b;
}

std::vector<std::vector<int>> Values(const TBitmap32& b) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < b.Height(); ++y) {
    rows.emplace_back();
    for (int x = 0; x < b.Width(); ++x) rows.back().push_back(BlueComponent(b.Pixel(x, y)));
  }
  return rows;
}

using Rows = std::vector<std::vector<int>>;

}  // namespace

TEST(Bitmap32, SizeAndClippedAccess) {
  TBitmap32 b(3, 2);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  b.Clear(Color32(10, 20, 30));
  EXPECT_EQ(b.Pixel(2, 1), 0xFF0A141Eu);
  b.SetPixelS(5, 5, 0x12345678u);  // dropped
  EXPECT_EQ(b.PixelS(-1, 0), 0u);
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 3);  // rows contiguous, no padding
  b.SetSize(0, 7);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Height(), 0);
}

TEST(Bitmap32, AllocationFailureRaisesANeutralTextAndKeepsTheBitmap) {
  TBitmap32 b(4, 4);
  b.Clear(0xFF112233u);
  try {
    b.SetSize(2000000000, 2000000000);
    FAIL() << "no exception";
  } catch (const EBitmapAllocError& e) {
    // Any picture can be too big: the text does not point at calendars.
    EXPECT_STREQ(e.what(), "Not enough memory for this picture.");
  }
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Pixel(3, 3), 0xFF112233u);
}

TEST(Bitmap32, FlipsAndQuarterTurnsOn3x2) {
  struct Case {
    const char* name;
    void (TBitmap32::*op)();
    Rows expected;
  };
  const Case cases[] = {
      {"FlipHorz", &TBitmap32::FlipHorz, {{2, 1, 0}, {12, 11, 10}}},
      {"FlipVert", &TBitmap32::FlipVert, {{10, 11, 12}, {0, 1, 2}}},
      {"Rotate90 (clockwise)", &TBitmap32::Rotate90, {{10, 0}, {11, 1}, {12, 2}}},
      {"Rotate180", &TBitmap32::Rotate180, {{12, 11, 10}, {2, 1, 0}}},
      {"Rotate270", &TBitmap32::Rotate270, {{2, 12}, {1, 11}, {0, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap32 b = Grid3x2();
    (b.*c.op)();
    EXPECT_EQ(Values(b), c.expected);
  }
}

TEST(Bitmap32, CopiesCarryPixelsAndProperties) {
  TBitmap32 a = Grid3x2();
  a.SetDrawMode(dmBlend);
  a.SetCombineMode(cmMerge);
  a.SetMasterAlpha(300);  // limited to 255
  EXPECT_EQ(a.MasterAlpha(), 255);
  a.SetMasterAlpha(99);
  a.SetOuterColor(0x12u);
  a.NewResampler<TKernelResampler>(std::make_unique<TCubicKernel>());
  a.Font().Name = "Arial Cyr";
  TBitmap32 b;
  b.Assign(a);
  EXPECT_EQ(Values(b), Values(a));
  EXPECT_EQ(b.DrawMode(), dmBlend);
  EXPECT_EQ(b.CombineMode(), cmMerge);
  EXPECT_EQ(b.MasterAlpha(), 99);
  EXPECT_EQ(b.OuterColor(), 0x12u);
  ASSERT_EQ(b.Resampler().Kind(), TResamplerKind::Kernel);
  EXPECT_NE(dynamic_cast<const TCubicKernel*>(&static_cast<const TKernelResampler&>(b.Resampler()).Kernel()), nullptr);
  EXPECT_EQ(b.Font().Name, "Arial Cyr");
  // The copy owns its own resampler.
  a.NewResampler<TDraftResampler>();
  EXPECT_EQ(b.Resampler().Kind(), TResamplerKind::Kernel);
  // A moved-from bitmap is empty and still usable.
  TBitmap32 moved = std::move(b);
  EXPECT_EQ(moved.Width(), 3);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Resampler().Kind(), TResamplerKind::Nearest);
  b.SetSize(2, 2);
  moved.DrawTo(b, TRect{0, 0, 2, 2});
  EXPECT_EQ(b.Width(), 2);

  const uint8_t rows[2][8] = {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}};  // stride 8
  TBitmap32 c;
  c.Assign24(&rows[0][0], 2, 2, 8);
  EXPECT_EQ(c.Pixel(0, 0), Color32(3, 2, 1, 255));
  EXPECT_EQ(c.Pixel(1, 1), Color32(12, 11, 10, 255));
}

TEST(Bitmap32, ChangeNotificationRespectsUpdates) {
  TBitmap32 b(2, 2);
  int calls = 0;
  b.OnChange = [&] { ++calls; };
  b.Clear(0);
  EXPECT_EQ(calls, 1);
  b.BeginUpdate();
  b.FillRect(0, 0, 1, 1, 0xFFFFFFFFu);
  b.FlipHorz();
  EXPECT_EQ(calls, 1);
  b.EndUpdate();
  b.Changed();
  EXPECT_EQ(calls, 2);
}

TEST(Bitmap32, DrawAtPointChangesOnlyTheOverlap) {
  TBitmap32 dst(4, 3);
  dst.Clear(0xFF000000u);
  TBitmap32 src(3, 3);
  src.Clear(0xFFFFFFFFu);
  src.DrawTo(dst, 2, -1);  // covers columns 2..3, rows 0..1 of dst
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dst.Pixel(x, y), (x >= 2 && y <= 1) ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
  // From a source rectangle.
  TBitmap32 g = Grid3x2();
  TBitmap32 d2(2, 1);
  g.DrawTo(d2, 0, 0, TRect{1, 1, 3, 2});
  EXPECT_EQ(Values(d2), (Rows{{11, 12}}));
  // Entirely outside: nothing happens.
  src.DrawTo(dst, 10, 10);
  EXPECT_EQ(dst.Pixel(0, 2), 0xFF000000u);
}

TEST(Bitmap32, DrawModesAndMasterAlpha) {
  TBitmap32 dst(1, 1);
  TBitmap32 src(1, 1);
  src.SetPixel(0, 0, Color32(200, 0, 0, 64));
  // Opaque copies alpha too, whatever the master alpha.
  dst.Clear(Color32(0, 0, 100));
  src.SetMasterAlpha(10);
  src.DrawTo(dst);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(200, 0, 0, 64));
  // Blend with master alpha 255 follows BlendReg.
  dst.Clear(Color32(0, 0, 100));
  src.SetDrawMode(dmBlend);
  src.SetMasterAlpha(255);
  src.DrawTo(dst);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(50, 0, 75));
  // Master alpha 0 leaves the destination as it was.
  src.SetMasterAlpha(0);
  dst.Clear(0x00336699u);
  src.DrawTo(dst);
  EXPECT_EQ(dst.Pixel(0, 0), 0x00336699u);
  // Merge onto transparent keeps the source colour; master alpha 127 of an opaque pixel.
  src.SetPixel(0, 0, Color32(200, 100, 50));
  src.SetCombineMode(cmMerge);
  src.SetMasterAlpha(127);
  dst.Clear(0u);
  src.DrawTo(dst);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(200, 100, 50, 127));
}

TEST(Bitmap32, FillsAndRaisedRectangle) {
  TBitmap32 b(4, 4);
  b.Clear(0xFF000000u);
  b.FillRectS(-5, -5, 2, 1, 0xFFFFFFFFu);
  EXPECT_EQ(b.Pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(b.Pixel(2, 0), 0xFF000000u);
  EXPECT_EQ(b.Pixel(0, 1), 0xFF000000u);
  b.FillRectTS(0, 0, 4, 4, 0x80FFFFFFu);
  EXPECT_EQ(b.Pixel(3, 3), 0xFF808080u);

  // Contrast 10: light = white at alpha 51, dark = black at alpha 25, over mid grey.
  TBitmap32 r(5, 4);
  const TColor32 grey = Color32(100, 100, 100);
  r.Clear(grey);
  r.RaiseRectTS(0, 0, 5, 4, 10);
  const TColor32 light = BlendReg(SetAlpha(0xFFFFFF, 51), grey);
  const TColor32 dark = BlendReg(SetAlpha(0, 25), grey);
  EXPECT_EQ(r.Pixel(0, 0), light);
  EXPECT_EQ(r.Pixel(3, 0), light);
  EXPECT_EQ(r.Pixel(4, 0), dark);  // top-right corner belongs to the dark side
  EXPECT_EQ(r.Pixel(0, 2), light);
  EXPECT_EQ(r.Pixel(0, 3), dark);  // bottom-left corner too
  EXPECT_EQ(r.Pixel(4, 2), dark);
  EXPECT_EQ(r.Pixel(2, 3), dark);
  EXPECT_EQ(r.Pixel(2, 1), grey);  // inside untouched
  // Negative contrast swaps the sides; alphas are capped at 255.
  r.Clear(grey);
  r.RaiseRectTS(0, 0, 5, 4, -80);
  EXPECT_EQ(r.Pixel(0, 0), BlendReg(SetAlpha(0, 204), grey));
  EXPECT_EQ(r.Pixel(4, 3), 0xFFFFFFFFu);  // 80 * 512 / 100 > 255
  // Zero draws nothing.
  r.Clear(grey);
  r.RaiseRectTS(0, 0, 5, 4, 0);
  EXPECT_EQ(r.Pixel(0, 0), grey);
}

TEST(Bitmap32, LinesAndPolygons) {
  TBitmap32 b(5, 5);
  b.Clear(0u);
  b.LineS(0, 2, 4, 2, 0xFFFFFFFFu);  // end point excluded
  EXPECT_EQ(b.Pixel(3, 2), 0xFFFFFFFFu);
  EXPECT_EQ(b.Pixel(4, 2), 0u);
  b.LineS(-10, -10, 20, 20, 0xFF0000FFu, true);  // clipped diagonal
  EXPECT_EQ(b.Pixel(4, 4), 0xFF0000FFu);

  // An anti-aliased horizontal line on a pixel row's centre covers that row fully.
  TBitmap32 a(6, 3);
  a.Clear(0xFF000000u);
  a.SetPenColor(0xFFFFFFFFu);
  a.MoveToF(0.5, 1.5);
  a.LineToFS(5.5, 1.5);
  EXPECT_EQ(a.Pixel(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(a.Pixel(2, 0), 0xFF000000u);
  // Half-way between two rows, both get about half.
  a.Clear(0xFF000000u);
  a.LineFS(0.5, 1.0, 5.5, 1.0, 0xFFFFFFFFu);
  EXPECT_NEAR(RedComponent(a.Pixel(2, 0)), 128, 1);
  EXPECT_NEAR(RedComponent(a.Pixel(2, 1)), 128, 1);

  // A square from (1, 1) to (3, 3) fills four pixels fully; a half-pixel edge gives half.
  TBitmap32 p(5, 5);
  p.Clear(0xFF000000u);
  p.PolygonTS({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 0xFFFFFFFFu);
  EXPECT_EQ(p.Pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(p.Pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(p.Pixel(3, 3), 0xFF000000u);
  p.Clear(0xFF000000u);
  p.PolygonTS({{0, 0}, {2.5, 0}, {2.5, 1}, {0, 1}}, 0xFFFFFFFFu);
  EXPECT_EQ(p.Pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_NEAR(RedComponent(p.Pixel(2, 0)), 128, 1);
}

TEST(Bitmap32, BmpFilesRoundTripAndBadFilesAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TBitmap32 a = Grid3x2();
  a.SetPixel(1, 1, Color32(1, 2, 3, 4));
  const QString name = dir.filePath("a.bmp");
  a.SaveToFile(name);
  TBitmap32 b;
  b.SetDrawMode(dmBlend);
  b.LoadFromFile(name);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Pixel(x, y), a.Pixel(x, y));
  EXPECT_EQ(b.DrawMode(), dmBlend);  // loading keeps the properties

  // A truncated copy is refused and the bitmap stays as it was.
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  f.close();
  const QString cut = dir.filePath("cut.bmp");
  QFile c(cut);
  ASSERT_TRUE(c.open(QIODevice::WriteOnly));
  c.write(whole.left(whole.size() - 5));
  c.close();
  EXPECT_THROW(b.LoadFromFile(cut), EBitmapFileError);
  EXPECT_EQ(b.Pixel(2, 1), a.Pixel(2, 1));
  EXPECT_THROW(b.LoadFromFile(dir.filePath("missing.bmp")), EBitmapFileError);

  // Claimed size beyond the limits.
  QByteArray huge = whole;
  huge[18] = char(0x40);  // width 0x9C40 = 40000
  huge[19] = char(0x9C);
  const QString big = dir.filePath("big.bmp");
  QFile h(big);
  ASSERT_TRUE(h.open(QIODevice::WriteOnly));
  h.write(huge);
  h.close();
  EXPECT_THROW(b.LoadFromFile(big), EBitmapFileError);
}

TEST(Bitmap32, Bmp24BitFilesLoadOpaque) {
  // A 2 x 1 bottom-up 24-bit file written by hand: rows padded to 8 bytes.
  const unsigned char file[] = {
      'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header
      40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,            // size, w, h, planes, bpp
      0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // compression .. colours
      0, 0, 0, 0,                                                  // important colours
      10, 20, 30, 40, 50, 60, 0, 0};
  QTemporaryDir dir;
  const QString name = dir.filePath("p.bmp");
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(reinterpret_cast<const char*>(file), sizeof(file));
  f.close();
  TBitmap32 b;
  b.LoadFromFile(name);
  ASSERT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Pixel(0, 0), Color32(30, 20, 10));
  EXPECT_EQ(b.Pixel(1, 0), Color32(60, 50, 40));
}

TEST(Bitmap32, ExtremeArgumentsAreClippedWithoutUndefinedBehaviour) {
  TBitmap32 b(8, 8);
  b.Clear(0xFF000000u);
  b.RaiseRectTS(0, 0, 8, 8, std::numeric_limits<int>::min());  // fully opaque bevel
  EXPECT_EQ(b.Pixel(0, 0), 0xFF000000u);                      // dark top-left
  EXPECT_EQ(b.Pixel(7, 7), 0xFFFFFFFFu);
  b.PolygonTS({{-1e300, -1e300}, {1e300, 0}, {0, 1e300}}, 0xFFFFFFFFu);
  b.PolygonTS({{0, 0}, {std::nan(""), 3}, {5, 5}}, 0xFFFFFFFFu);
  b.LineFS(0, 0, std::numeric_limits<double>::infinity(), 4, 0xFFFFFFFFu);
  b.LineS(std::numeric_limits<int>::min() / 2, 0, 3, 3, 0xFFFFFFFFu);
  b.Font().Height = std::numeric_limits<int>::min();
  EXPECT_GT(b.Font().Size(), 0);
  b.Font().Height = std::numeric_limits<int>::max();
  b.Font().SetSize(std::numeric_limits<int>::max());
  b.RenderText(0, 0, "x", 1, 0xFFFFFFFFu);
  SUCCEED();
}
