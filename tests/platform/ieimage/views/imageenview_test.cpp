/*
 * Checks the picture view: merging of layers, layer bookkeeping, selections, vector objects, saved
 * states, zoom and painting. A picture is assigned as layer 0, further layers are added above it
 * and changed through references, and a merge then yields pixels that are compared with values
 * worked out by hand. The painting test uses the merged picture as its reference for what the view
 * shows on screen. The last test merges the same layers on different numbers of threads and
 * expects equal bytes.
 */
#include "platform/ieimage/views/imageenview.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/forms/forms.h"
#include "platform/rtl/parallel.h"

namespace {

TIEBitmap Solid(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

class ViewTest : public testing::Test {
protected:
  ViewTest() { EnsureApplication(); }
};

// The transparency field acts as opacity: 255 covers the picture below and 0 leaves it unchanged.
struct MergeCase {
  const char* name;
  TIERenderOperation op;
  int transparency;
  int alpha;  // -1: no alpha plane
  bool visible;
  TRGB expected;
};

// Picture below (100, 150, 200), layer (200, 50, 250). The expected values follow
// B + a * (blend - B) / 256 with the division truncating toward zero.
TEST_F(ViewTest, MergeFollowsTheRuleForEveryOperationAndCoverage) {
  const TRGB below = MakeRGB(100, 150, 200), layer = MakeRGB(200, 50, 250);
  // At half, 100 + 128 * 100 / 256 = 150. Full coverage takes the blended colour as it is: the
  // formula would give 100 + 255 * 100 / 256 = 199, but 200 is expected. Lighten and darken pick
  // the larger or smaller value per channel. Screen at half moves green from 150 towards 171 by 21
  // * 128 / 256 = 10.5, cut to 10, giving 160.
  const MergeCase cases[] = {
      {"normal opaque", ielNormal, 255, -1, true, MakeRGB(200, 50, 250)},
      {"normal half", ielNormal, 128, -1, true, MakeRGB(150, 100, 225)},
      // a = 100: +39.06 -> 39, -39.06 -> -39 (toward zero, not down), +19.53 -> 19.
      {"normal 100 truncates toward zero", ielNormal, 100, -1, true, MakeRGB(139, 111, 219)},
      {"alpha 64", ielNormal, 255, 64, true, MakeRGB(125, 125, 212)},
      {"alpha 255 covers fully", ielNormal, 255, 255, true, MakeRGB(200, 50, 250)},
      // Coverage is alpha * transparency / 255 rounded: 128 * 128 / 255 = 64.25 -> 64.
      {"alpha and transparency", ielNormal, 128, 128, true, MakeRGB(125, 125, 212)},
      {"alpha 0", ielNormal, 255, 0, true, below},
      {"transparency 0", ielNormal, 0, -1, true, below},
      {"hidden", ielNormal, 255, -1, false, below},
      {"lighten", ielLighten, 255, -1, true, MakeRGB(200, 150, 250)},
      {"darken", ielDarken, 255, -1, true, MakeRGB(100, 50, 200)},
      // 255 - ((255 - a)(255 - b) >> 8): (55 * 155) >> 8 = 33, (205 * 105) >> 8 = 84, 275 >> 8 = 1.
      {"screen", ielScreen, 255, -1, true, MakeRGB(222, 171, 254)},
      {"screen half", ielScreen, 128, -1, true, MakeRGB(161, 160, 227)},
  };
  for (const MergeCase& c : cases) {
    TImageEnView v;
    v.Assign(Solid(3, 2, below));
    v.LayersAdd(Solid(3, 2, layer));
    // This reference must not be used after LayersMergeAll, which leaves only layer 0.
    TIELayer& l = v.Layers(1);
    l.Operation = c.op;
    l.Transparency = c.transparency;
    l.Visible = c.visible;
    if (c.alpha >= 0) {
      l.Bitmap.AlphaChannel().Fill(MakeRGB(uint8_t(c.alpha), uint8_t(c.alpha), uint8_t(c.alpha)));
      // The flag says whether the whole plane is opaque and has to agree with the value just
      // filled in.
      l.Bitmap.AlphaChannel().SetFull(c.alpha == 255);
    }
    v.LayersMergeAll();
    ASSERT_EQ(v.LayersCount(), 1) << c.name;
    EXPECT_EQ(v.IEBitmap().PixelFormat(), ie24RGB) << c.name;
    // The last pixel of the 3 x 2 picture, so the merge must have reached the final row and
    // column.
    const TRGB got = v.IEBitmap().PixelRGB(2, 1);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << int(got.r) << "," << int(got.g) << "," << int(got.b);
  }
}

TEST_F(ViewTest, LayersAreStretchedToTheirDisplaySizeAndClippedToThePicture) {
  const TRGB grey = MakeRGB(9, 9, 9), red = MakeRGB(255, 0, 0), blue = MakeRGB(0, 0, 255);
  TImageEnView v;
  v.Assign(Solid(6, 4, grey));
  TIEBitmap two(2, 1, ie24RGB);
  two.SetPixelRGB(0, 0, red);
  two.SetPixelRGB(1, 0, blue);
  v.LayersAdd(two);
  v.Layers(1).PosX = 1;
  v.Layers(1).PosY = 1;
  // Two pixels become 4 x 2, so each source pixel covers a 2 x 2 block, at columns 1 to 4 and rows
  // 1 to 2.
  v.Layers(1).SetWidth(4);
  v.Layers(1).SetHeight(2);
  // A third layer hangs over the right and bottom edges.
  v.LayersAdd(Solid(3, 3, MakeRGB(0, 255, 0)));
  // At (5, 3) only one pixel of this 3 x 3 layer lies inside the 6 x 4 picture.
  v.Layers(2).PosX = 5;
  v.Layers(2).PosY = 3;
  TIEBitmap m;
  v.LayersMergeTo(m);
  ASSERT_EQ(m.Width(), 6);
  ASSERT_EQ(m.Height(), 4);
  const char* expected[] = {
      "......",
      ".RRBB.",
      ".RRBB.",
      ".....G",
  };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const TRGB p = m.PixelRGB(x, y);
      // A colour that is none of the four, such as a blend at the border of red and blue, turns
      // into '?' and fails.
      const char c = p == red ? 'R' : p == blue ? 'B' : p == MakeRGB(0, 255, 0) ? 'G' : p == grey ? '.' : '?';
      EXPECT_EQ(c, expected[y][x]) << x << "," << y;
    }
  EXPECT_EQ(v.LayersCount(), 3) << "merging into a bitmap leaves the layers";
}

TEST_F(ViewTest, LayerBookkeeping) {
  TImageEnView v;
  v.Assign(Solid(4, 4, MakeRGB(1, 2, 3)));
  EXPECT_EQ(v.LayersAdd(), 1);
  EXPECT_EQ(v.LayersCurrent(), 1) << "a new layer becomes current";
  EXPECT_EQ(v.IEBitmap().Width(), 4) << "a plain new layer has the picture's size";
  EXPECT_EQ(&v.IO().IEBitmap(), &v.Layers(1).Bitmap) << "IO works on the current layer";
  EXPECT_EQ(v.LayersAdd(Solid(2, 2, MakeRGB(0, 0, 0))), 2);
  EXPECT_NE(v.Layers(1).Identity, v.Layers(2).Identity);
  // An index past the end is clamped to the last layer, here 2.
  v.SetLayersCurrent(9);
  EXPECT_EQ(v.LayersCurrent(), 2);
  v.SetLayersCurrent(1);
  v.LayersRemove(0);  // the layer below the current one goes: the current one keeps its layer
  EXPECT_EQ(v.LayersCount(), 2);
  EXPECT_EQ(v.LayersCurrent(), 0);
  EXPECT_EQ(v.IEBitmap().Width(), 4);
  // The first call leaves one layer. The second empties that layer instead of removing it.
  v.LayersRemove(0);
  v.LayersRemove(0);
  EXPECT_EQ(v.LayersCount(), 1) << "layer 0 always exists";
  EXPECT_TRUE(v.IsEmpty());
}

TEST_F(ViewTest, RemovingAlphaMergesOverTheColour) {
  TImageEnView v;
  TIEBitmap b = Solid(3, 1, MakeRGB(0, 0, 0));
  TIEBitmap& a = b.AlphaChannel();
  a.SetPixelRGB(0, 0, MakeRGB(0, 0, 0));
  a.SetPixelRGB(1, 0, MakeRGB(128, 128, 128));
  a.SetPixelRGB(2, 0, MakeRGB(255, 255, 255));
  // The plane holds values below 255, so it must not be marked as fully opaque.
  a.SetFull(false);
  v.Assign(b);
  // The black picture is merged over white: alpha 0 shows white and alpha 255 gives exact black,
  // where the formula alone would leave 255 - 254 = 1.
  v.RemoveAlphaChannel(true, clWhite);
  EXPECT_FALSE(v.IEBitmap().HasAlphaChannel());
  EXPECT_EQ(v.IEBitmap().PixelRGB(0, 0), MakeRGB(255, 255, 255));
  EXPECT_EQ(v.IEBitmap().PixelRGB(1, 0), MakeRGB(128, 128, 128));  // 255 + 128 * -255 / 256 = 127.5 -> 255 - 127
  EXPECT_EQ(v.IEBitmap().PixelRGB(2, 0), MakeRGB(0, 0, 0));
}

TEST_F(ViewTest, SelectionSurvivesAStreamRoundTrip) {
  TImageEnView v;
  v.Assign(Solid(20, 10, MakeRGB(5, 5, 5)));
  v.SelectPolygon({{2, 1}, {15, 2}, {8, 9}});
  ASSERT_TRUE(v.Selected());
  std::stringstream s;
  v.SaveSelectionToStream(s);
  std::vector<int> before;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) before.push_back(v.SelectionMask().GetPixel(x, y));

  // Replaces the selection with the whole picture, so a match below can only come from the stream.
  v.Select(0, 0, 19, 9);
  ASSERT_TRUE(v.LoadSelectionFromStream(s));
  EXPECT_TRUE(v.Selected());
  EXPECT_EQ(v.SelectionPolygon(), (std::vector<TPoint>{{2, 1}, {15, 2}, {8, 9}}));
  std::vector<int> after;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) after.push_back(v.SelectionMask().GetPixel(x, y));
  EXPECT_EQ(after, before);
  // One point inside the triangle and one outside; equal masks alone would also pass if both were
  // blank.
  EXPECT_EQ(v.SelectionMask().GetPixel(8, 5), 1);
  EXPECT_EQ(v.SelectionMask().GetPixel(0, 9), 0);

  // A truncated stream is refused and changes nothing.
  const std::string whole = s.str();
  // str() returns the whole buffer even after it was read, and the copy lacks the last 7 bytes.
  std::stringstream cut(whole.substr(0, whole.size() - 7));
  // Starts without a selection, so a half-loaded one would be noticed.
  v.Deselect();
  EXPECT_FALSE(v.LoadSelectionFromStream(cut));
  EXPECT_FALSE(v.Selected());
}

TEST_F(ViewTest, RectangleSelectionIsInclusiveAndClipped) {
  TImageEnView v;
  v.Assign(Solid(8, 8, MakeRGB(0, 0, 0)));
  // The corners are put in order, and both ends belong to the selection: columns 2 to 5 and rows 3
  // to 6.
  v.Select(5, 6, 2, 3);  // corners in any order
  EXPECT_EQ(v.SelectionMask().X1(), 2);
  EXPECT_EQ(v.SelectionMask().Y1(), 3);
  EXPECT_EQ(v.SelectionMask().X2(), 5);
  EXPECT_EQ(v.SelectionMask().Y2(), 6);
  // The picture is 8 pixels wide, so the right edge is cut to the last column, 7.
  v.Select(6, 6, 40, 40);
  EXPECT_EQ(v.SelectionMask().X2(), 7);
  v.Select(20, 20, 30, 30);
  EXPECT_FALSE(v.Selected()) << "a selection wholly outside the picture selects nothing";
}

TEST_F(ViewTest, VectorObjectsRoundTripAndRemoveAll) {
  TImageEnVect v;
  TIEVObject box;
  box.X1 = 1, box.Y1 = 2, box.X2 = 30, box.Y2 = 40, box.PenColor = clRed, box.Filled = true;
  TIEVObject text;
  // Text outside ASCII, to check that it comes through the stream unchanged.
  text.Kind = iekTEXT, text.Text = "Привет", text.FontHeight = 20;
  v.AddNewObject(box);
  v.AddNewObject(text);
  std::stringstream s;
  v.SaveToStreamIEV(s);
  // Emptied first, so the two objects found after loading must come from the stream.
  v.RemoveAllObjects();
  EXPECT_EQ(v.ObjectsCount(), 0);
  ASSERT_TRUE(v.LoadFromStreamIEV(s));
  ASSERT_EQ(v.ObjectsCount(), 2);
  EXPECT_EQ(v.Objects(0), box);
  EXPECT_EQ(v.Objects(1), text);
  std::stringstream junk("not a vector stream");
  // Foreign data is refused and the objects already there stay.
  EXPECT_FALSE(v.LoadFromStreamIEV(junk));
  EXPECT_EQ(v.ObjectsCount(), 2);
}

TEST_F(ViewTest, UndoStateStreamsRestoreLayerProperties) {
  TImageEnView v;
  v.Assign(Solid(4, 4, MakeRGB(1, 1, 1)));
  v.LayersAdd();
  v.Layers(1).PosX = 3;
  v.Layers(1).Transparency = 77;
  v.Layers(1).Operation = ielScreen;
  std::vector<uint8_t> state;
  ASSERT_TRUE(v.ProcSaveState(4, state));
  // All three values are changed, so that each one has to be restored from the saved state.
  v.Layers(1).PosX = 0;
  v.Layers(1).Transparency = 255;
  v.Layers(1).Operation = ielNormal;
  v.ProcLoadState(4, state);
  EXPECT_EQ(v.Layers(1).PosX, 3);
  EXPECT_EQ(v.Layers(1).Transparency, 77);
  EXPECT_EQ(v.Layers(1).Operation, ielScreen);
  EXPECT_FALSE(v.ProcSaveState(3, state)) << "a plain view keeps no vector objects";
}

TEST_F(ViewTest, ZoomFitAndViewPosition) {
  TImageEnView v;
  v.resize(200, 100);
  v.Assign(Solid(800, 200, MakeRGB(0, 0, 0)));
  std::vector<int> changes;
  v.OnViewChange = [&](TImageEnView*, int c) { changes.push_back(c); };
  v.Fit();
  // The smaller ratio decides: 200 / 800 is 25 % and 100 / 200 is 50 %.
  EXPECT_DOUBLE_EQ(v.Zoom(), 25.0);
  v.SetZoom(100);
  // At 100 % the furthest left edge is 800 - 200 = 600, and a negative position becomes 0.
  v.SetViewXY(10000, -5);
  EXPECT_EQ(v.ViewX(), 600) << "scrolling stops at the picture's edge";
  EXPECT_EQ(v.ViewY(), 0);
  // The zoom changes from Fit and SetZoom report 1, and the scroll reports 0.
  EXPECT_EQ(changes, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(v.ControlToBitmap({0, 0}).X, 600);
  // NaN is ignored and the zoom stays as it was.
  v.SetZoom(std::nan(""));
  EXPECT_DOUBLE_EQ(v.Zoom(), 100.0);
}

// The view merges only the pixels it shows. What it paints must be what merging every layer
// into a full-size picture and showing that would paint: at 100 % each control pixel is the
// merged picture's pixel (scrolled part way), fitted each one is the merged pixel that
// ControlToBitmap names, and the background shows around a centred picture. The layers hang
// over the edges, are stretched, half transparent, carry an alpha plane, and one is grey (not
// 24 bits); the picture is large enough for the rows to be merged on several threads.
TEST_F(ViewTest, PaintedPixelsAreTheMergedPictureAtFullSizeAndFitted) {
  // Neighbouring pixels differ and each seed gives another pattern, so a shift by one pixel or a
  // mixed-up layer shows. The casts wrap at 256 on purpose of the pattern.
  auto varied = [](int bw, int bh, int seed) {
    TIEBitmap b(bw, bh, ie24RGB);
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x)
        b.SetPixelRGB(x, y, MakeRGB(uint8_t(x * 7 + seed), uint8_t(y * 5 + x * seed), uint8_t(x ^ (y + seed))));
    return b;
  };
  const int w = 900, h = 700;
  TImageEnView v;
  v.SetBackground(TColor(0x00336699));
  v.resize(640, 420);
  v.Assign(varied(w, h, 1));
  v.LayersAdd(varied(300, 200, 2));
  v.Layers(1).PosX = -40;  // over the left edge
  v.Layers(1).PosY = 130;
  v.Layers(1).SetWidth(611);  // stretched
  v.Layers(1).SetHeight(377);
  v.Layers(1).Transparency = 150;
  v.Layers(1).Operation = ielScreen;
  TIEBitmap grey = varied(400, 300, 3);
  // Converted before the alpha plane is requested, so the plane belongs to the grey bitmap.
  grey.SetPixelFormat(ie8g);
  TIEBitmap& alpha = grey.AlphaChannel();
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) alpha.ScanLine(y)[x] = uint8_t(x + 2 * y);
  alpha.SetFull(false);
  v.LayersAdd(grey);
  v.Layers(2).PosX = 650;  // over the right and bottom edges
  v.Layers(2).PosY = 500;
  v.Layers(2).Operation = ielDarken;
  v.LayersAdd(varied(120, 90, 4));
  v.Layers(3).PosX = 200;
  v.Layers(3).PosY = 250;
  v.Layers(3).Transparency = 77;
  v.Update();
  TIEBitmap merged;
  v.LayersMergeTo(merged);
  // TColor keeps red in its lowest byte, so 0x00336699 is red 0x99, green 0x66, blue 0x33.
  const QRgb background = qRgb(0x99, 0x66, 0x33);

  struct ViewCase {
    const char* name;
    bool fit;
    int viewX, viewY;
  };
  // The scroll position is within the limits of 900 - 640 = 260 and 700 - 420 = 280, so it is not
  // clamped. Fitted, the height decides: 420 / 700 = 60 %, which makes the picture 540 wide and
  // leaves 50 background pixels on either side.
  for (const ViewCase c : {ViewCase{"100 %, scrolled", false, 213, 171}, ViewCase{"fitted", true, 0, 0}}) {
    if (c.fit) {
      v.Fit();
    } else {
      v.SetZoom(100);
      v.SetViewXY(c.viewX, c.viewY);
    }
    // RGB32 pixels read back with an alpha of 255, as qRgb builds them, so whole values can be
    // compared.
    const QImage shot = v.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(640, 420)) << c.name;
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const TPoint b = v.ControlToBitmap({x, y});
        QRgb want = background;
        // Control pixels beside the picture map to coordinates outside it and must show the
        // background.
        if (b.X >= 0 && b.Y >= 0 && b.X < w && b.Y < h) {
          const TRGB m = merged.PixelRGB(b.X, b.Y);
          want = qRgb(m.r, m.g, m.b);
        }
        // Only the first five wrong pixels are printed, but all are counted.
        if (shot.pixel(x, y) != want && ++wrong <= 5)
          ADD_FAILURE() << c.name << ": control pixel " << x << "," << y << " shows " << std::hex << shot.pixel(x, y)
                        << " for " << want;
      }
    EXPECT_EQ(wrong, 0) << c.name;
  }
  EXPECT_LT(v.Zoom(), 100) << "the fitted case shrinks the picture";
}

}  // namespace

// Merging big layers runs over bands of rows: the bytes are the same on 1, 2 and 8 threads.
// Layers with an alpha plane, scaling, an offset past the edges and each operation.
TEST_F(ViewTest, MergeGivesTheSameBytesOnAnyThreadCount) {
  const int w = 643, h = 421;  // above the size that stays on one thread
  auto varied = [](int bw, int bh, int seed) {
    TIEBitmap b(bw, bh, ie24RGB);
    for (int y = 0; y < bh; ++y)
      for (int x = 0; x < bw; ++x)
        b.SetPixelRGB(x, y, MakeRGB(uint8_t(x * 7 + seed), uint8_t(y * 5 + x * seed), uint8_t(x ^ (y + seed))));
    return b;
  };
  // Sized once and never grown, because the alpha reference and the pointer list below point into
  // it.
  std::vector<TIELayer> layers(4);
  layers[0].Bitmap = varied(w, h, 1);
  layers[1].Bitmap = varied(300, 200, 2);
  layers[1].SetWidth(611);  // stretched
  layers[1].SetHeight(377);
  layers[1].PosX = 20;
  layers[1].PosY = 30;
  layers[1].Transparency = 180;
  layers[1].Operation = ielScreen;
  layers[2].Bitmap = varied(500, 400, 3);
  TIEBitmap& alpha = layers[2].Bitmap.AlphaChannel();
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 500; ++x) alpha.ScanLine(y)[x] = uint8_t(x + y);
  alpha.SetFull(false);
  // 300 + 500 = 800 passes the width of 643, and 100 + 400 = 500 passes the height of 421.
  layers[2].PosX = 300;  // past the right and bottom edges
  layers[2].PosY = 100;
  layers[2].Operation = ielDarken;
  layers[3].Bitmap = varied(w, h, 4);
  layers[3].Transparency = 77;
  std::vector<const TIELayer*> list;
  for (const TIELayer& l : layers) list.push_back(&l);

  std::vector<uint8_t> first;
  // The single thread must come first, as its bytes are the reference for the other runs.
  for (int threads : {1, 2, 8}) {
    // The thread count applies until the end of this pass of the loop.
    TScopedParallelThreads scope(threads);
    TIEBitmap out;
    IEMergeLayers(list, 0, out);
    ASSERT_EQ(out.Width(), w);
    std::vector<uint8_t> bytes;
    // Rows are copied one at a time through ScanLine, so the comparison does not depend on how
    // they lie in memory.
    for (int y = 0; y < h; ++y) bytes.insert(bytes.end(), out.ScanLine(y), out.ScanLine(y) + out.RowLen());
    if (threads == 1) first = bytes;
    else EXPECT_TRUE(bytes == first) << threads << " threads";
  }
}
