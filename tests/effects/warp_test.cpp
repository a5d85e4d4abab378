#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QFocusEvent>
#include <QTemporaryDir>

#include "effects/editorhost.h"
#include "effects/mainwarp.h"
#include "effects/warpmesh.h"
#include "platform/forms/modal.h"
#include "platform/rtl/random.h"
#include "platform/rtl/inifiles.h"

namespace {

class FakeHost : public TEditorHost {
public:
  TBitmap32 document;
  QStringList steps;
  int language = 0;
  QString languageFile;
  TBitmap32& DocumentBitmap() override { return document; }
  bool DocumentEmpty() const override { return document.Empty(); }
  void CommitHistoryStep(const QString& caption) override { steps << caption; }
  void RestoreHistoryState() override {}
  QString MessageText(const QString& key) const override { return key; }
  int LanguageIndex() const override { return language; }
  QString LanguageFileName() const override { return languageFile; }
};

TBitmap32 Photo(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | uint32_t(x * 4 % 256) << 16 | uint32_t(y * 5 % 256) << 8 | 0x40);
  return b;
}

std::vector<TFixedVector> Vectors(const TVectorMap& m) {
  return std::vector<TFixedVector>(m.Vectors(), m.Vectors() + size_t(m.Width()) * size_t(m.Height()));
}

bool AllZero(const TVectorMap& m) {
  for (const TFixedVector& v : Vectors(m))
    if (v.X || v.Y) return false;
  return true;
}

std::vector<TColor32> Pixels(const TBitmap32& b) {
  return std::vector<TColor32>(b.Bits(), b.Bits() + size_t(b.Width()) * size_t(b.Height()));
}

TGenericBrush DesignBrush() {
  TGenericBrush b;
  b.SetPressure(0.5f);
  b.SetFeather(0.12f);
  return b;
}

}  // namespace

TEST(WarpMesh, SizeFiveCellsAndWeights) {
  TVectorMap meshes[2];
  BuildBrushMeshes(meshes, 5, DesignBrush(), false, 0.2f);
  ASSERT_EQ(meshes[0].Width(), 5);
  // Cells lie at -1, -0.5, 0, 0.5, 1: the centre weighs 0.5, half way 0.25, the rim 0.
  EXPECT_EQ(meshes[0].FixedVector(2, 2), (TFixedVector{32768, 32768}));
  EXPECT_EQ(meshes[0].FixedVector(1, 2), (TFixedVector{16384, 16384}));
  for (auto [i, j] : {std::pair{0, 2}, std::pair{4, 2}, std::pair{2, 0}, std::pair{0, 0}, std::pair{3, 4}})
    EXPECT_EQ(meshes[0].FixedVector(i, j), (TFixedVector{})) << i << "," << j;
  EXPECT_TRUE(meshes[1].Empty());  // warp builds the left button's mesh only

  BuildBrushMeshes(meshes, 5, DesignBrush(), true, 0.8f);
  // Zoom: the cell half way left moves towards the centre by its shrunk radius, times 0.25:
  // r' = 0.5 - (1 - 0.5 * 0.8) * 0.1 = 0.44, so x' = -0.44 and the shift is
  // ((0.56 * 2) - 1) * 0.25 = 0.03 pixels.
  EXPECT_NEAR(meshes[0].FixedVector(1, 2).X, 0.03 * 65536, 2);
  EXPECT_EQ(meshes[0].FixedVector(1, 2).Y, 0);
  EXPECT_EQ(Vectors(meshes[0]), Vectors(meshes[1]));
  // The centre's radius becomes -0.02: it shifts by 0.02 * 2 * 0.5 pixel along the x axis.
  EXPECT_NEAR(meshes[0].FixedVector(2, 2).X, -0.02 * 65536, 2);
  EXPECT_EQ(meshes[0].FixedVector(2, 2).Y, 0);
}

TEST(WarpMesh, DragAmountHalvesAndAStillClickChangesNothing) {
  TVectorMap meshes[2], temp, main;
  BuildBrushMeshes(meshes, 5, DesignBrush(), false, 0.2f);
  main.SetSize(20, 20);
  TWarpStroke s{{8, 8}, {}};
  WarpAt(main, meshes[0], temp, {8, 8}, false, s);  // no move, no amount
  EXPECT_TRUE(AllZero(main));
  EXPECT_EQ(s.LastDelta, (TFixedVector{}));

  WarpAt(main, meshes[0], temp, {6, 8}, false, s);  // moved 2 pixels left
  EXPECT_EQ(s.LastDelta, (TFixedVector{65536, 0}));
  EXPECT_EQ(main.FixedVector(8, 10), (TFixedVector{32768, 0}));  // weight 0.5 * one pixel
  std::vector<int32_t> amounts;
  for (int i = 0; i < 4; ++i) {
    WarpAt(main, meshes[0], temp, {6, 8}, false, s);  // the timer repeats at rest
    amounts.push_back(s.LastDelta.X);
  }
  EXPECT_EQ(amounts, (std::vector<int32_t>{32768, 16384, 8192, 4096}));
  EXPECT_EQ(s.LastPos, (TPoint{6, 8}));
}

TEST(WarpMesh, ZoomStrokesAccumulateAndEdgesStayInside) {
  TVectorMap meshes[2], temp, main;
  BuildBrushMeshes(meshes, 9, DesignBrush(), true, 0.8f);
  main.SetSize(12, 12);
  TWarpStroke s;
  const TRect changed = WarpAt(main, meshes[0], temp, {-4, -4}, true, s);
  EXPECT_EQ(changed, (TRect{0, 0, 5, 5}));
  const TFixedVector once = main.FixedVector(1, 1);
  EXPECT_NE(once, (TFixedVector{}));
  WarpAt(main, meshes[0], temp, {-4, -4}, true, s);
  EXPECT_GT(std::abs(main.FixedVector(1, 1).X), std::abs(once.X));
  EXPECT_EQ(main.FixedVector(6, 6), (TFixedVector{}));
  EXPECT_TRUE(WarpAt(main, meshes[0], temp, {40, 40}, true, s).IsEmpty());
}

TEST(WarpMesh, RenderingEqualsTheGeneralTransformation) {
  TBitmap32 source = Photo(31, 17);
  source.SetPixel(0, 0, source.Pixel(0, 0) & 0x00FFFFFFu);  // a transparent pixel
  source.SetPixel(5, 5, 0x80FF0000u);                        // a half-transparent one
  source.SetDrawMode(dmBlend);
  source.SetCombineMode(cmMerge);
  source.NewResampler<TLinearResampler>();
  TRemapTransformation remap;
  remap.VectorMap().SetSize(31, 17);
  remap.SrcRect = FloatRect(source.BoundsRect());
  remap.MappingRect = remap.SrcRect;
  TRandomGen r(4);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 31; ++x)
      if (r.Random(3) != 0)  // a third stay zero
        remap.VectorMap().FixedVector(x, y) = {r.Random(12 * 65536) - 6 * 65536, r.Random(12 * 65536) - 6 * 65536};
  for (double level : {1.0, -2.5, 0.0}) {
    remap.SetScalingFactors(level, level);
    TBitmap32 fast(source), general(source);
    fast.Clear(0xFF123456u);
    general.Clear(0xFF123456u);
    RenderThroughMesh(fast, source, remap, TRect{2, 1, 29, 16});
    general.FillRect(2, 1, 29, 16, 0);
    Transform(general, source, remap, TRect{2, 1, 29, 16});
    EXPECT_EQ(Pixels(fast), Pixels(general)) << level;
  }
}

class WarpWindow : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    host_.document = Photo(60, 40);
    SetEditorHost(&host_);
    window_ = std::make_unique<TMainWarpos>();
    window_->resize(900, 600);
    window_->DstImg->resize(600, 500);
    window_->FormActivate(window_.get());
    window_->DstImg->SetScale(1.0);
  }
  void TearDown() override {
    window_.reset();
    SetEditorHost(nullptr);
  }
  // The view point over a photo pixel.
  TPoint At(int x, int y) const { return window_->DstImg->BitmapToControl(TPoint{x, y}); }
  void Press(TMouseButton b, int x, int y) {
    const TPoint p = At(x, y);
    const uint16_t held = b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle;
    window_->DstImgMouseDown(b, TShiftState(held), p.X, p.Y);
  }
  void Move(uint16_t held, int x, int y) {
    const TPoint p = At(x, y);
    window_->DstImgMouseMove(TShiftState(held), p.X, p.Y);
  }
  void Release(TMouseButton b) { window_->DstImgMouseUp(b, TShiftState(), 0, 0); }

  FakeHost host_;
  std::unique_ptr<TMainWarpos> window_;
};

TEST_F(WarpWindow, ActivationBuildsTheTransparentRingCopy) {
  TMainWarpos& w = *window_;
  ASSERT_TRUE(w.SourceBitmap);
  EXPECT_EQ(w.SourceBitmap->Pixel(0, 5) >> 24, 0u);
  EXPECT_EQ(w.SourceBitmap->Pixel(59, 39) >> 24, 0u);
  EXPECT_EQ(w.SourceBitmap->Pixel(0, 5) & 0xFFFFFF, host_.document.Pixel(0, 5) & 0xFFFFFF);
  EXPECT_EQ(w.SourceBitmap->Pixel(5, 5), host_.document.Pixel(5, 5));
  EXPECT_EQ(Pixels(w.DstImg->Bitmap()), Pixels(*w.SourceBitmap));
  EXPECT_EQ(w.Remapper->VectorMap().Width(), 60);
  EXPECT_EQ(w.ScaleBar->Position(), 100);
  EXPECT_EQ(w.BrushMeshes[0].Width(), 100);
  EXPECT_EQ(w.StatusText(), QString::fromUtf8("Для изменения ФОРМЫ следует передвигать курсор, удерживая кнопку мыши"));
  w.tpZoom->SetChecked(true);
  EXPECT_EQ(w.StatusText(),
            QString::fromUtf8("Для изменения РАЗМЕРА следует просто нажимать кнопку мыши, но не удерживать её"));
  EXPECT_FLOAT_EQ(w.MeshParameter(), 0.8f);
  EXPECT_EQ(w.mOpenImage->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(w.mSaveImage->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(w.mResetMesh->ShortCut(), QKeySequence(Qt::CTRL | Qt::Key_R));
  EXPECT_EQ(w.UpdateTimer->Interval(), 50);
  EXPECT_EQ(w.SizeBar->Min(), 5);
  EXPECT_EQ(w.SizeBar->Max(), 500);
  EXPECT_EQ(w.ScaleBar->Min(), -300);
  EXPECT_EQ(w.ScaleBar->Max(), 300);
}

TEST_F(WarpWindow, OkWithoutEditsKeepsTheDocumentAndRecordsAStep) {
  const std::vector<TColor32> before = Pixels(host_.document);
  host_.document.FillRect(0, 0, 60, 1, 0xFF123456u);  // the border ring keeps the document's pixels
  const std::vector<TColor32> withTop = Pixels(host_.document);
  window_->N10Click(nullptr);
  EXPECT_EQ(Pixels(host_.document), withTop);
  EXPECT_EQ(host_.steps, QStringList{QString::fromUtf8("Пластические эффекты")});
  (void)before;
}

TEST_F(WarpWindow, WarpDragMovesThePictureAndOkCommitsIt) {
  TMainWarpos& w = *window_;
  w.SizeBar->SetPosition(21);
  w.GaugeMouseUp();
  Press(mbLeft, 30, 20);
  w.UpdateTimerTimer(nullptr);  // held still: no amount yet
  EXPECT_TRUE(AllZero(w.Remapper->VectorMap()));
  Move(ssLeft, 26, 20);
  EXPECT_FALSE(AllZero(w.Remapper->VectorMap()));
  EXPECT_NE(Pixels(w.DstImg->Bitmap()), Pixels(*w.SourceBitmap));
  Release(mbLeft);
  EXPECT_FALSE(w.MouseIsDown);
  const std::vector<TColor32> warped = Pixels(w.DstImg->Bitmap());
  // The inner pixels (the transparent ring is cleared to 0 by a whole re-render).
  auto inner = [](const std::vector<TColor32>& p) {
    std::vector<TColor32> out;
    for (int y = 1; y < 39; ++y)
      for (int x = 1; x < 59; ++x) out.push_back(p[size_t(y) * 60 + size_t(x)]);
    return out;
  };

  // Level 0 shows the copy unwarped; 100 the warp again; the view is cleared first.
  w.ScaleBar->SetPosition(0);
  w.ScaleBarMouseUp();
  EXPECT_EQ(Pixels(w.DstImg->Bitmap())[20 * 60 + 30], w.SourceBitmap->Pixel(30, 20));
  w.ScaleBar->SetPosition(-300);
  w.ScaleBarMouseUp();
  w.ScaleBar->SetPosition(100);
  w.ScaleBarMouseUp();
  EXPECT_EQ(inner(Pixels(w.DstImg->Bitmap())), inner(warped));

  w.N10Click(nullptr);
  EXPECT_EQ(host_.document.Pixel(30, 20), warped[20 * 60 + 30]);
  EXPECT_EQ(host_.steps.size(), 1);
}

TEST_F(WarpWindow, ZoomStepsPerTickAndPerMove) {
  TMainWarpos& w = *window_;
  w.tpZoom->SetChecked(true);
  w.SizeBar->SetPosition(15);
  w.GaugeMouseUp();
  Press(mbLeft, 30, 20);
  Release(mbLeft);
  w.UpdateTimerTimer(nullptr);  // released before the tick: no step
  EXPECT_TRUE(AllZero(w.Remapper->VectorMap()));

  Press(mbLeft, 30, 20);
  w.UpdateTimerTimer(nullptr);
  const std::vector<TFixedVector> one = Vectors(w.Remapper->VectorMap());
  EXPECT_FALSE(AllZero(w.Remapper->VectorMap()));
  w.UpdateTimerTimer(nullptr);
  const std::vector<TFixedVector> two = Vectors(w.Remapper->VectorMap());
  EXPECT_NE(one, two);
  Move(ssLeft, 30, 20);  // a move with the button held is one more step
  EXPECT_NE(Vectors(w.Remapper->VectorMap()), two);
  Release(mbLeft);

  // Ctrl+R puts everything back.
  w.ScaleBar->SetPosition(50);
  w.mResetMeshClick(nullptr);
  EXPECT_TRUE(AllZero(w.Remapper->VectorMap()));
  EXPECT_EQ(w.ScaleBar->Position(), 100);
  EXPECT_EQ(Pixels(w.DstImg->Bitmap()), Pixels(*w.SourceBitmap));
}

TEST_F(WarpWindow, MouseStateEndsWithFocusLossAndHidingAndTheMiddleButtonOnlyRepeats) {
  TMainWarpos& w = *window_;
  Press(mbLeft, 30, 20);
  ASSERT_TRUE(w.MouseIsDown);
  QFocusEvent out(QEvent::FocusOut);
  QCoreApplication::sendEvent(w.DstImg, &out);
  EXPECT_FALSE(w.MouseIsDown);
  Press(mbLeft, 30, 20);
  w.LoseMouse();
  EXPECT_FALSE(w.MouseIsDown);

  // The middle button sets the flag without a mesh or a position; the timer then repeats the
  // last stroke's position with the last mesh.
  Press(mbRight, 10, 10);
  Release(mbRight);
  const TPoint last = w.Stroke.LastPos;
  Press(mbMiddle, 40, 30);
  EXPECT_TRUE(w.MouseIsDown);
  EXPECT_EQ(w.ActiveMesh, 1);
  EXPECT_EQ(w.Stroke.LastPos, last);
  w.UpdateTimerTimer(nullptr);
  EXPECT_EQ(w.Stroke.LastPos, last);
  // In warp mode the right button's mesh is empty, so the repeats change nothing, even after
  // the zoom tool built it.
  w.tpZoom->SetChecked(true);
  w.tpWarp->SetChecked(true);
  EXPECT_TRUE(AllZero(w.BrushMeshes[1]));
  EXPECT_TRUE(AllZero(w.Remapper->VectorMap()));
}

TEST_F(WarpWindow, ResetRebuildsWithoutFittingAndCancelKeepsTheDocument) {
  TMainWarpos& w = *window_;
  w.DstImg->SetScale(2.0);
  Press(mbLeft, 30, 20);
  Move(ssLeft, 20, 20);
  Release(mbLeft);
  w.ScaleBar->SetPosition(40);
  const std::vector<TColor32> doc = Pixels(host_.document);
  w.Button2Click(nullptr);
  EXPECT_TRUE(AllZero(w.Remapper->VectorMap()));
  EXPECT_EQ(w.ScaleBar->Position(), 100);
  EXPECT_DOUBLE_EQ(w.DstImg->Scale(), 2.0);
  w.mExitClick(nullptr);
  EXPECT_EQ(Pixels(host_.document), doc);
  EXPECT_TRUE(host_.steps.isEmpty());
}

TEST_F(WarpWindow, OpenAndSaveShortcuts) {
  TMainWarpos& w = *window_;
  QTemporaryDir dir;
  TScopedModalScript script;
  // An unreadable file raises the loader's error and changes nothing.
  const QString bad = dir.filePath("bad.png");
  QFile f(bad);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a picture");
  f.close();
  const std::vector<TColor32> source = Pixels(*w.SourceBitmap);
  script.QueueFileName(bad);
  EXPECT_ANY_THROW(w.mOpenImageClick(nullptr));
  EXPECT_EQ(Pixels(*w.SourceBitmap), source);
  EXPECT_EQ(w.Remapper->VectorMap().Width(), 60);

  // Save appends ".bmp" and asks before replacing a file the dialog did not ask about.
  script.QueueFileName(dir.filePath("warped"));
  w.mSaveImageClick(nullptr);
  ASSERT_TRUE(QFile::exists(dir.filePath("warped.bmp")));
  script.QueueFileName(dir.filePath("warped"));
  script.QueueMessage(mrNo);
  w.mSaveImageClick(nullptr);
  EXPECT_EQ(script.MessageTexts().size(), 1);

  // Open reads a picture of another size: the mesh follows it.
  script.QueueFileName(dir.filePath("warped.bmp"));
  w.mOpenImageClick(nullptr);
  EXPECT_EQ(w.SourceBitmap->Width(), 60);
  TBitmap32 small = Photo(9, 7);
  small.SaveToFile(dir.filePath("small.bmp"));
  script.QueueFileName(dir.filePath("small.bmp"));
  w.mOpenImageClick(nullptr);
  EXPECT_EQ(w.SourceBitmap->Width(), 9);
  EXPECT_EQ(w.Remapper->VectorMap().Width(), 9);
  EXPECT_EQ(w.DstImg->Bitmap().Height(), 7);
}

TEST_F(WarpWindow, TextsComeFromTheLanguageFileWithBuiltInFallbacks) {
  QTemporaryDir dir;
  const QString path = dir.filePath("English.ini");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Messages]\r\nwarp0=Tool settings\r\nwarp3=Liquify\r\nHeaderControl5.Sections[0].Text=Editing\r\n");
  f.close();
  host_.language = 1;
  host_.languageFile = path;
  window_->FormCreate(nullptr);
  EXPECT_EQ(window_->HeaderControl5->Caption(), "Tool settings");
  // warp1 is missing: the built-in text stays.
  EXPECT_EQ(window_->StatusText(), QString::fromUtf8("Для изменения ФОРМЫ следует передвигать курсор, удерживая кнопку мыши"));
  window_->N10Click(nullptr);
  EXPECT_EQ(host_.steps, QStringList{"Liquify"});
}

TEST(WarpTexts, EveryLanguageFileHasTheWindowsMessages) {
  for (const char* name : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) {
    TMemIniFile file(QStringLiteral(LUMEREL_DATA_DIR) + "/" + name);
    for (const char* key : {"warp0", "warp1", "warp2", "warp3", "warp4"})
      EXPECT_FALSE(file.ReadString("Messages", key, "").trimmed().isEmpty()) << name << " " << key;
    EXPECT_TRUE(file.ReadString("Messages", "warp4", "").contains("%1")) << name;
  }
}

TEST_F(WarpWindow, LevelChangeLeavesNoStalePixels) {
  TMainWarpos& w = *window_;
  w.SizeBar->SetPosition(21);
  w.GaugeMouseUp();
  // Drags rightwards at the left edge: the pixels there now show what lay to their left,
  // which at a stronger level is outside the photo.
  for (int drag = 0; drag < 4; ++drag) {
    Press(mbLeft, 4, 20);
    for (int x = 6; x <= 16; x += 2) Move(ssLeft, x, 20);
    Release(mbLeft);
  }
  std::vector<int> opaque;
  for (int x = 1; x < 16; ++x)
    if ((w.DstImg->Bitmap().Pixel(x, 20) >> 24) == 0xFF) opaque.push_back(x);
  w.ScaleBar->SetPosition(300);
  w.ScaleBarMouseUp();
  int cleared = 0;
  for (int x : opaque) cleared += (w.DstImg->Bitmap().Pixel(x, 20) >> 24) == 0;
  EXPECT_GT(cleared, 0);
}

namespace {

// The scale that shows the whole picture in a view of this size (what "Подогнать" gives).
double FittedScale(const TMainWarpos& w) {
  const TBitmap32& b = w.DstImg->Bitmap();
  const double cw = w.DstImg->width(), ch = w.DstImg->height();
  return std::min(cw / b.Width(), ch / b.Height()) / 1.1;
}

// A click on a gauge's track, away from its handle.
void ClickTrack(TTrackBar* bar, bool nearEnd) {
  const QPoint at(nearEnd ? bar->width() - 3 : 3, bar->height() / 2);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace

TEST_F(WarpWindow, OnScreenTheFitFollowsTheFinalSizeAndTheOutlineThePointer) {
  // Larger than the view on the test's screen, so that fitting shrinks it.
  host_.document = Photo(2400, 1600);
  window_ = std::make_unique<TMainWarpos>();
  TMainWarpos& w = *window_;
  w.show();  // activation builds and fits; the window is maximised meanwhile
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(w.DstImg->Scale(), FittedScale(w));
  // A later size (the window manager's maximising) is fitted again.
  w.DstImg->resize(w.DstImg->width() + 300, w.DstImg->height() + 200);
  EXPECT_DOUBLE_EQ(w.DstImg->Scale(), FittedScale(w));
  // Before the pointer comes over the view no outline is drawn.
  ASSERT_NE(w.BrushLayer, nullptr);
  EXPECT_FALSE(w.BrushLayer->Visible());
  w.DstImgMouseMove(TShiftState(), 40, 30);
  EXPECT_TRUE(w.BrushLayer->Visible());
  EXPECT_EQ(w.BrushLayer->CenterX, 40);
  EXPECT_EQ(w.BrushLayer->CenterY, 30);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w.DstImg, &leave);
  EXPECT_FALSE(w.BrushLayer->Visible());

  // A click on either gauge's track acts on its release, like a drag of the handle.
  const int size = w.SizeBar->Position();
  ClickTrack(w.SizeBar, true);
  ASSERT_NE(w.SizeBar->Position(), size);
  EXPECT_EQ(w.BrushMeshes[0].Width(), w.SizeBar->Position());
  EXPECT_FALSE(w.BrushLayer->Visible());  // the size preview goes when the gauge is let go
  ClickTrack(w.ScaleBar, false);
  ASSERT_LT(w.ScaleBar->Position(), 100);
  EXPECT_DOUBLE_EQ(w.Remapper->ScaleX, w.ScaleBar->Position() / 100.0);

  // Once the user has zoomed, a new size keeps the chosen scale.
  w.SpeedButton1Click(nullptr);
  const double zoomed = w.DstImg->Scale();
  w.DstImg->resize(w.DstImg->width() - 200, w.DstImg->height() - 100);
  EXPECT_DOUBLE_EQ(w.DstImg->Scale(), zoomed);
  w.hide();
}
