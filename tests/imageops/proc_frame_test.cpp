// The operation frame of TImageEnProc: attachment, selection and merge, format walk, undo
// and redo, events, the clipboard bitmap.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imageops/imageenproc.h"

namespace {

// A view stand-in: one bitmap (or several layers), a selection mask, counters.
class THost : public TIEProcHost {
public:
  std::vector<TIEBitmap> Layers = std::vector<TIEBitmap>(1);
  int Current = 0;
  bool UseLayers = false;
  TIEMask Mask;
  bool Selected = false;
  int Changes = 0;
  TColor Back = clBlack;
  std::vector<uint8_t> SelectionState;  // what kind 2 saves and loads

  TIEBitmap* ProcBitmap() override { return &Layers[size_t(Current)]; }
  TIEMask* ProcSelectionMask() override { return &Mask; }
  bool ProcSelectionActive() const override { return Selected; }
  int ProcLayerCount() const override { return UseLayers ? int(Layers.size()) : 0; }
  int ProcCurrentLayer() const override { return UseLayers ? Current : -1; }
  TIEBitmap* ProcLayerBitmap(int i) override { return &Layers[size_t(i)]; }
  void ProcImageChanged() override { ++Changes; }
  TColor ProcBackground() const override { return Back; }
  void ProcSetBackground(TColor c) override { Back = c; }
  double ProcDpiX() const override { return 300; }
  double ProcDpiY() const override { return 72; }
  bool ProcSaveState(int kind, std::vector<uint8_t>& s) override {
    if (kind != ieuSelection && kind != ieuFullLayer) return false;
    s = SelectionState;
    return true;
  }
  void ProcLoadState(int kind, const std::vector<uint8_t>& s) override {
    if (kind == ieuSelection) SelectionState = s;
  }
};

TIEBitmap Varied(int w = 16, int h = 16) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.RGBLine(y)[x] = TRGB{uint8_t((x * 17) % 256), uint8_t((y * 16 + x) % 256), uint8_t((x * y * 7 + 3) % 256)};
  return b;
}

TIEBitmap Filled(int w, int h, TRGB c) {
  TIEBitmap b(w, h, ie24RGB);
  b.Fill(c);
  return b;
}

bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowLen()) != 0) return false;
  return true;
}

// Attached processing object as a view creates it: with the view as owner.
struct TAttached {
  THost Host;
  std::unique_ptr<TImageEnProc> Proc;
  explicit TAttached(const TIEBitmap& picture) {
    Host.Layers[0] = picture;
    Host.Mask.AllocateBits(picture.Width(), picture.Height(), 1);
    Proc = std::make_unique<TImageEnProc>(&Host);
    Proc->SetAttachedImageEn(&Host);
  }
  TIEBitmap& Bmp() { return *Host.ProcBitmap(); }
};

}  // namespace

TEST(ProcFrame, CreationDefaults) {
  TImageEnProc loose;
  EXPECT_FALSE(loose.AutoUndo);
  EXPECT_EQ(loose.UndoLimit, 1);
  EXPECT_TRUE(loose.AutoConvertFormat);
  ASSERT_NE(loose.IEBitmap(), nullptr);
  EXPECT_TRUE(loose.IEBitmap()->IsEmpty());
  loose.SetBackground(clRed);
  EXPECT_EQ(loose.Background(), clRed);

  THost host;
  TImageEnProc owned(&host);
  EXPECT_TRUE(owned.AutoUndo);
  owned.SetAttachedImageEn(&host);
  EXPECT_EQ(owned.IEBitmap(), host.ProcBitmap());
  owned.SetBackground(clGreen);  // goes to the view
  EXPECT_EQ(host.Back, clGreen);
}

TEST(ProcFrame, FollowsTheViewsBitmapAndSurvivesTheView) {
  auto host = std::make_unique<THost>();
  host->Layers.resize(2);
  host->Layers[1] = Varied(4, 4);
  TImageEnProc proc(host.get());
  proc.SetAttachedImageEn(host.get());
  host->Current = 1;
  host->ProcHostBitmapChanged();
  EXPECT_EQ(proc.IEBitmap(), &host->Layers[1]);
  host.reset();  // the view goes away first
  EXPECT_EQ(proc.AttachedImageEn(), nullptr);
  ASSERT_NE(proc.IEBitmap(), nullptr);
  EXPECT_TRUE(proc.IEBitmap()->IsEmpty());
  proc.Negative();  // works on its own empty bitmap without touching freed memory
}

TEST(ProcFrame, NoSelectionChangesEveryPixelAndRefreshes) {
  TAttached a(Varied());
  const TIEBitmap before = a.Bmp();
  a.Proc->Negative();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(a.Bmp().ScanLine(y)[x], 255 - before.ScanLine(y)[x]);
  EXPECT_EQ(a.Host.Changes, 1);
}

TEST(ProcFrame, RectangularSelectionLeavesOutsideBytesIdentical) {
  TIEBitmap pic = Varied();
  pic.AlphaChannel();  // an opaque alpha plane, which must stay marked opaque
  TAttached a(pic);
  const TIEBitmap before = a.Bmp();
  a.Host.Mask.SetRectangle(4, 5, 9, 10, 1);
  a.Host.Selected = true;
  a.Proc->Negative();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 4 && x <= 9 && y >= 5 && y <= 10;
      for (int c = 0; c < 3; ++c) {
        const int was = before.ScanLine(y)[x * 3 + c], now = a.Bmp().ScanLine(y)[x * 3 + c];
        ASSERT_EQ(now, inside ? 255 - was : was) << x << "," << y;
      }
    }
  EXPECT_TRUE(a.Bmp().IsAlphaFullyOpaque());
  // A mask with the selection switched off is ignored.
  a.Host.Selected = false;
  a.Proc->Negative();
  a.Proc->Negative();
  EXPECT_EQ(a.Bmp().ScanLine(0)[0], before.ScanLine(0)[0]);
  EXPECT_EQ(a.Bmp().ScanLine(7)[15], 255 - before.ScanLine(7)[15]);
}

TEST(ProcFrame, SelectionUsesWholePictureMeans) {
  // Left half 0, right half 200: the red mean is 100. Contrast -100 on a box inside the
  // left half must give 100, not the box's own mean 0.
  TIEBitmap pic = Filled(4, 2, TRGB{0, 0, 0});
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) pic.RGBLine(y)[x] = TRGB{200, 200, 200};
  TAttached a(pic);
  a.Host.Mask.SetRectangle(0, 0, 0, 1, 1);
  a.Host.Selected = true;
  a.Proc->Contrast(-100);
  EXPECT_EQ(a.Bmp().RGBLine(0)[0], (TRGB{100, 100, 100}));
  EXPECT_EQ(a.Bmp().RGBLine(0)[1], (TRGB{0, 0, 0}));
}

TEST(ProcFrame, FeatheredMaskMergesWithArithmeticShift) {
  // Values 100 and 200 inverted under a mask value of 128:
  //   100 -> 155: 100 + (55 * 128) >> 8 = 127
  //   200 -> 55:  200 + (-145 * 128) >> 8 = 200 - 73 = 127 (truncating would give 128)
  // and under 255: 100 + (55 * 255) >> 8 = 154.
  TIEBitmap pic = Filled(3, 1, TRGB{100, 100, 100});
  pic.RGBLine(0)[1] = TRGB{200, 200, 200};
  pic.RGBLine(0)[2] = TRGB{100, 100, 100};
  TAttached a(pic);
  a.Host.Mask.AllocateBits(3, 1, 8);
  a.Host.Mask.SetPixel(0, 0, 128);
  a.Host.Mask.SetPixel(1, 0, 128);
  a.Host.Mask.SetPixel(2, 0, 255);
  a.Host.Selected = true;
  a.Proc->Negative();
  EXPECT_EQ(a.Bmp().RGBLine(0)[0], (TRGB{127, 127, 127}));
  EXPECT_EQ(a.Bmp().RGBLine(0)[1], (TRGB{127, 127, 127}));
  EXPECT_EQ(a.Bmp().RGBLine(0)[2], (TRGB{154, 154, 154}));
}

TEST(ProcFrame, FormatWalk) {
  // 32-bit RGB given to a 24-bit operation: converted to ie24RGB (first of its row).
  {
    TIEBitmap pic = Varied(4, 4);
    pic.SetPixelFormat(ie32RGB);
    TAttached a(pic);
    a.Proc->Negative();  // accepts all: stays 32-bit
    EXPECT_EQ(a.Bmp().PixelFormat(), ie32RGB);
    a.Proc->Contrast(10);
    EXPECT_EQ(a.Bmp().PixelFormat(), ie24RGB);
    // The snapshot was taken before the conversion.
    a.Proc->Undo(false);
    EXPECT_EQ(a.Bmp().PixelFormat(), ie32RGB);
  }
  // A set with only ie1g: row 5 has no match, the highest format of the set is taken.
  {
    TImageEnProc proc;
    proc.IEBitmap()->Assign(Varied(4, 4));
    EXPECT_TRUE(proc.EnsurePixelFormat({ie1g}));
    EXPECT_EQ(proc.IEBitmap()->PixelFormat(), ie1g);
    proc.IEBitmap()->Assign(Varied(4, 4));
    EXPECT_TRUE(proc.EnsurePixelFormat({ie8g, ie16g}));  // row 5 meets ie16g before ie8g
    EXPECT_EQ(proc.IEBitmap()->PixelFormat(), ie16g);
  }
  // Conversion switched off: nothing happens, but the snapshot taken first stays.
  {
    TIEBitmap pic = Varied(4, 4);
    pic.SetPixelFormat(ie8g);
    TAttached a(pic);
    const TIEBitmap before = a.Bmp();
    a.Proc->AutoConvertFormat = false;
    int finished = 0;
    a.Proc->OnFinishWork = [&](TImageEnProc*) { ++finished; };
    a.Proc->Contrast(50);
    EXPECT_TRUE(SamePixels(a.Bmp(), before));
    EXPECT_EQ(a.Proc->UndoCount(), 1);
    EXPECT_EQ(finished, 0);
  }
}

TEST(ProcUndo, LimitOneReplacesAndTogglesWithRedo) {
  TAttached a(Varied());
  const TIEBitmap s0 = a.Bmp();
  a.Proc->Negative();
  const TIEBitmap s1 = a.Bmp();
  a.Proc->Contrast(40);
  const TIEBitmap s2 = a.Bmp();
  EXPECT_EQ(a.Proc->UndoCount(), 1);
  EXPECT_EQ(a.Proc->UndoCaptions(0), "Contrast 40");

  a.Proc->Undo(false);  // back to the state before the second operation
  EXPECT_TRUE(SamePixels(a.Bmp(), s1));
  EXPECT_EQ(a.Proc->RedoCount(), 0);

  a.Proc->Contrast(40);
  a.Proc->Undo(true);
  EXPECT_TRUE(SamePixels(a.Bmp(), s1));
  a.Proc->Redo();
  EXPECT_TRUE(SamePixels(a.Bmp(), s2));
  EXPECT_EQ(a.Proc->UndoCount(), 1);
  EXPECT_EQ(a.Proc->RedoCount(), 1);
  a.Proc->Undo(true);
  EXPECT_TRUE(SamePixels(a.Bmp(), s1));
  a.Proc->Redo();
  EXPECT_TRUE(SamePixels(a.Bmp(), s2));
  EXPECT_FALSE(SamePixels(s0, s1));

  // Positions beyond the store do nothing.
  a.Proc->UndoAt(1);
  a.Proc->UndoAt(-1);
  a.Proc->RedoAt(3);
  EXPECT_TRUE(SamePixels(a.Bmp(), s2));
  a.Proc->ClearOneRedo();
  EXPECT_EQ(a.Proc->RedoCount(), 0);
}

TEST(ProcUndo, LimitsSizesAndEvents) {
  TAttached a(Varied());
  std::vector<int> saved;
  a.Proc->OnSaveUndo = [&](TImageEnProc*, int source) { saved.push_back(source); };

  a.Proc->UndoLimit = 3;
  for (int v : {1, 2, 3, 4}) a.Proc->Contrast(v);
  EXPECT_EQ(a.Proc->UndoCount(), 3);
  EXPECT_EQ(a.Proc->UndoCaptions(0), "Contrast 4");
  EXPECT_EQ(a.Proc->UndoCaptions(2), "Contrast 2");  // the oldest went first
  EXPECT_EQ(saved, (std::vector<int>{1, 1, 1, 1}));

  a.Proc->UndoLimit = 0;
  a.Proc->ClearUndo();
  a.Proc->Contrast(5);
  EXPECT_EQ(a.Proc->UndoCount(), 0);
  a.Proc->Undo(true);
  EXPECT_EQ(a.Proc->RedoCount(), 0);

  // A 1x1 picture is processed but leaves no snapshot.
  TAttached tiny(Filled(1, 1, TRGB{10, 20, 30}));
  tiny.Proc->Negative();
  EXPECT_EQ(tiny.Proc->UndoCount(), 0);
  EXPECT_EQ(tiny.Bmp().RGBLine(0)[0], (TRGB{245, 235, 225}));

  // Without an owner nothing is saved unless AutoUndo is switched on.
  TImageEnProc loose;
  loose.IEBitmap()->Assign(Varied(4, 4));
  loose.Negative();
  EXPECT_EQ(loose.UndoCount(), 0);
}

TEST(ProcUndo, RestoresIntoTheLayerItCameFrom) {
  THost host;
  host.UseLayers = true;
  host.Layers = {Varied(4, 4), Filled(4, 4, TRGB{1, 2, 3})};
  host.Current = 1;
  host.Mask.AllocateBits(4, 4, 1);
  TImageEnProc proc(&host);
  proc.SetAttachedImageEn(&host);
  proc.Negative();
  host.Current = 0;
  host.ProcHostBitmapChanged();
  const TIEBitmap layer0 = host.Layers[0];
  proc.Undo(false);
  EXPECT_EQ(host.Layers[1].RGBLine(0)[0], (TRGB{1, 2, 3}));
  EXPECT_TRUE(SamePixels(host.Layers[0], layer0));
}

TEST(ProcUndo, StateKindsGoThroughTheView) {
  TAttached a(Varied(4, 4));
  a.Host.SelectionState = {1, 2, 3};
  a.Proc->SaveUndoCaptioned("sel", ieuSelection);
  ASSERT_EQ(a.Proc->UndoCount(), 1);
  EXPECT_EQ(a.Proc->UndoSource(0), ieuSelection);
  EXPECT_EQ(a.Proc->UndoCaptions(0), "sel");
  a.Host.SelectionState = {9};
  a.Proc->Undo(true);
  EXPECT_EQ(a.Host.SelectionState, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(a.Proc->RedoSource(0), ieuSelection);
  a.Proc->Redo();
  EXPECT_EQ(a.Host.SelectionState, (std::vector<uint8_t>{9}));

  // The view keeps no vector objects: nothing is stored and the caption does not land on
  // the older entry.
  a.Proc->SaveUndoCaptioned("objects", ieuObject);
  EXPECT_EQ(a.Proc->UndoCaptions(0), "sel");
  // The redo store takes no kind 5.
  a.Proc->ClearRedo();
  a.Proc->SaveRedo(ieuFullLayer);
  EXPECT_EQ(a.Proc->RedoCount(), 0);
}

TEST(ProcFrame, ProgressEndsWithHundredThenFinish) {
  TAttached a(Varied(8, 8));
  std::vector<std::string> log;
  a.Proc->OnProgress = [&](TImageEnProc*, int p) { log.push_back("p" + std::to_string(p)); };
  a.Proc->OnFinishWork = [&](TImageEnProc*) { log.push_back("finish"); };
  a.Proc->IntensityRGBall(1, 1, 1);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 2], "p100");
  EXPECT_EQ(log.back(), "finish");
  // Row progress stays within 0..100 and never falls.
  int last = -1;
  for (size_t i = 0; i + 2 < log.size(); ++i) {
    const int p = std::stoi(log[i].substr(1));
    EXPECT_GE(p, last);
    EXPECT_LE(p, 100);
    last = p;
  }
}

TEST(ProcColorHelpers, SwapAndResolve) {
  EXPECT_EQ(TImageEnProc::SwapRedBlue(0x12345678), 0x00785634);
  EXPECT_EQ(TImageEnProc::ColorToRGBTriple(clRed), (TRGB{0, 0, 255}));
  EXPECT_EQ(TImageEnProc::ColorToRGBTriple(RGBColor(1, 2, 3)), (TRGB{3, 2, 1}));
  EXPECT_EQ(TImageEnProc::MakeRGB(1, 2, 3), (TRGB{3, 2, 1}));
  // A system colour resolves to its fixed value like every other colour.
  const TColor sys = clSystemColor | 5;
  const TColor rgb = ColorToRGB(sys);
  EXPECT_EQ(TImageEnProc::ColorToRGBTriple(sys),
            (TRGB{uint8_t(GetBValue(rgb)), uint8_t(GetGValue(rgb)), uint8_t(GetRValue(rgb))}));
}

TEST(ProcClipboard, DibOfThreeByTwo) {
  TIEBitmap b(3, 2, ie24RGB);
  uint8_t v = 1;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; ++x) b.ScanLine(y)[x] = v++;
  const std::vector<uint8_t> dib = TImageEnProc::PackedDib(b, 300, 72);
  std::vector<uint8_t> want = {
      40, 0, 0, 0,  3, 0, 0, 0,  2, 0, 0, 0,  1, 0,  24, 0,  0, 0, 0, 0,  0, 0, 0, 0,
      0x23, 0x2E, 0, 0,  // 300 dpi: 11811 pixels per metre
      0x12, 0x0B, 0, 0,  // 72 dpi: 2834
      0, 0, 0, 0,  0, 0, 0, 0,
      10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0,  // bottom row first, padded to 12 bytes
      1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  EXPECT_EQ(dib, want);
}

TEST(ProcClipboard, DibPalettes) {
  TIEBitmap bw(9, 1, ie1g);
  bw.SetPixel1g(0, 0, true);
  bw.SetPixel1g(8, 0, true);
  std::vector<uint8_t> d = TImageEnProc::PackedDib(bw, 96, 96);
  ASSERT_EQ(d.size(), 40u + 8u + 4u);
  EXPECT_EQ(d[14], 1);
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 40, d.begin() + 48), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 48, d.end()), (std::vector<uint8_t>{0x80, 0x80, 0, 0}));

  TIEBitmap grey(2, 1, ie8g);
  grey.ScanLine(0)[1] = 77;
  d = TImageEnProc::PackedDib(grey, 96, 96);
  ASSERT_EQ(d.size(), 40u + 1024u + 4u);
  EXPECT_EQ(d[40 + 77 * 4], 77);
  EXPECT_EQ(d[40 + 77 * 4 + 3], 0);
  EXPECT_EQ(d[40 + 1024 + 1], 77);

  // A short palette is padded to 256 entries so the rows start where readers expect them.
  TIEBitmap pal(1, 1, ie8p);
  pal.SetPalette({TRGB{1, 2, 3}, TRGB{4, 5, 6}});
  pal.ScanLine(0)[0] = 1;
  d = TImageEnProc::PackedDib(pal, 96, 96);
  ASSERT_EQ(d.size(), 40u + 1024u + 4u);
  EXPECT_EQ(std::vector<uint8_t>(d.begin() + 44, d.begin() + 48), (std::vector<uint8_t>{4, 5, 6, 0}));
  EXPECT_EQ(d[40 + 1024], 1);

  // Other formats go through 24 bits.
  TIEBitmap wide(1, 1, ie32RGB);
  d = TImageEnProc::PackedDib(wide, 96, 96);
  EXPECT_EQ(d[14], 24);
  EXPECT_EQ(d.size(), 40u + 4u);
}

TEST(ProcClipboard, PlacesBitmapAndRawFormat) {
  TImageEnProc proc;
  EXPECT_FALSE(proc.CopyToClipboard(true));  // no application, and an empty bitmap
  int argc = 1;
  char name[] = "proc_frame_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  EXPECT_FALSE(proc.CopyToClipboard(true));  // empty bitmap
  proc.IEBitmap()->Assign(Varied(3, 2));
  ASSERT_TRUE(proc.CopyToClipboard(true));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  const QByteArray bmp = mime->data("image/bmp");
  const std::vector<uint8_t> dib = TImageEnProc::PackedDib(*proc.IEBitmap(), 96, 96);
  ASSERT_EQ(size_t(bmp.size()), 14 + dib.size());
  EXPECT_EQ(bmp.left(2), QByteArray("BM"));
  EXPECT_EQ(0, std::memcmp(bmp.constData() + 14, dib.data(), dib.size()));
  const QByteArray raw = mime->data("application/x-qt-windows-mime;value=\"IMAGEEN RAW FORMAT\"");
  EXPECT_TRUE(raw.startsWith("TIEBITMAPRAW"));
  EXPECT_TRUE(mime->hasImage());

  ASSERT_TRUE(proc.CopyToClipboard(false));
  EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(
      "application/x-qt-windows-mime;value=\"IMAGEEN RAW FORMAT\""));
}

TEST(ProcClipboard, RawDumpRoundTripsAndRejectsDamage) {
  TIEBitmap pal(5, 3, ie8p);
  pal.SetPalette({TRGB{1, 2, 3}, TRGB{4, 5, 6}, TRGB{7, 8, 9}});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) pal.ScanLine(y)[x] = uint8_t((x + y) % 3);
  TIEBitmap withAlpha = Varied(4, 3);
  withAlpha.AlphaChannel().ScanLine(1)[2] = 9;
  withAlpha.AlphaChannel().SetFull(false);
  TIEBitmap bw(13, 2, ie1g);
  bw.SetPixel1g(12, 1, true);

  for (const TIEBitmap* src : {&pal, &withAlpha, &bw}) {
    const std::vector<uint8_t> raw = TImageEnProc::RawDump(*src);
    TIEBitmap back;
    ASSERT_TRUE(TImageEnProc::RawLoad(raw.data(), raw.size(), back));
    EXPECT_TRUE(SamePixels(back, *src));
    EXPECT_EQ(back.Palette(), src->Palette());
    EXPECT_EQ(back.HasAlphaChannel(), src->HasAlphaChannel());
    if (src->HasAlphaChannel()) {
      EXPECT_TRUE(SamePixels(*back.AlphaChannelIfAny(), *src->AlphaChannelIfAny()));
      EXPECT_FALSE(back.IsAlphaFullyOpaque());
    }
    // Every truncation is refused and leaves the target as it was.
    for (size_t cut = 0; cut < raw.size(); ++cut) {
      TIEBitmap keep = Varied(2, 2);
      ASSERT_FALSE(TImageEnProc::RawLoad(raw.data(), cut, keep)) << cut;
      ASSERT_EQ(keep.Width(), 2);
    }
  }
  // Absurd dimensions and an unknown format.
  std::vector<uint8_t> raw = TImageEnProc::RawDump(bw);
  raw[12 + 1] = 0xFF;  // width far above 30000
  TIEBitmap t;
  EXPECT_FALSE(TImageEnProc::RawLoad(raw.data(), raw.size(), t));
  raw = TImageEnProc::RawDump(bw);
  raw[20] = 11;
  EXPECT_FALSE(TImageEnProc::RawLoad(raw.data(), raw.size(), t));
}
