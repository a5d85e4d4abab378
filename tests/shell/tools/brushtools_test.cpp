// The brush tools of the main window: each button's brush and captions, strokes as history
// steps, the slider ranges, the delayed shape rebuild, the custom shape, the pipette, the
// red-eye command and the view tools.
#include "imageops/retouch_brushes.h"
#include "platform/forms/cursors.h"
#include "platform/forms/header.h"
#include "platform/gr32/views/brushaux.h"
#include "platform/ieimage/views/imageenmview.h"
#include "shell/tools/brushshape.h"
#include "shell/tools/brushshapedlg.h"
#include "tests/shell/shell_fixture.h"

#include <QDir>
#include <QImage>

namespace {

class BrushTools : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow(1000, 760);
    QApplication::processEvents();
  }
  void NewPhoto(int w, int h, TColor32 color) {
    TBitmap32 b(w, h);
    b.Clear(color);
    NewPhoto(b);
  }
  // The document as if opened from a file: the undo brush paints from it.
  void NewPhoto(const TBitmap32& b) {
    MainForm->TakeNewDocument(b, "test", false);
    MainForm->SourceImage->Assign(b);
    MainForm->StartHistory();
    QApplication::processEvents();
  }
  // The view point over a photo pixel.
  TPoint At(int x, int y) { return MainForm->ImgView->BitmapToControl(TPoint{x, y}); }
  void Press(TMouseButton b, TPoint p) {
    if (auto& h = MainForm->ImgView->OnMouseDown) h(MainForm->ImgView, b, TShiftState{}, p.X, p.Y, nullptr);
  }
  void Move(TPoint p, bool left) {
    TShiftState sh;
    if (left) sh = TShiftState(uint16_t(ssLeft));
    if (auto& h = MainForm->ImgView->OnMouseMove) h(MainForm->ImgView, sh, p.X, p.Y, nullptr);
  }
  void Release(TMouseButton b, TPoint p) {
    if (auto& h = MainForm->ImgView->OnMouseUp) h(MainForm->ImgView, b, TShiftState{}, p.X, p.Y, nullptr);
  }
  QString LastStep() { return MainForm->HList->Items().isEmpty() ? QString() : MainForm->HList->Items().last(); }
  // Chooses a brush tool as the user does.
  void Choose(TSpeedButton* b) {
    b->Click();
    QApplication::processEvents();
  }
};

TEST_F(BrushTools, EachButtonTakesItsBrushCaptionsAndLabelAndAStrokeIsOneStep) {
  NewPhoto(300, 200, 0xFF4080C0u);
  TMainForm* f = MainForm;
  struct Case {
    TSpeedButton* button;
    TGTBrush* brush;
    const char* caption;
    const char* label;
  };
  const Case cases[] = {
      {f->BtBrush, f->BrushPaint.get(), "mt_Brush", "sm_Level"},
      {f->btBluren, f->BrushBlur.get(), "mt_Bluren", "np_Blur"},
      {f->btSharpen, f->BrushSharpen.get(), "mt_Sharpen", "np_Sharp"},
      {f->BtDark, f->BrushBurn.get(), "mt_Darken", "np_Dark"},
      {f->BtLight, f->BrushBurn.get(), "mt_Light", "np_Lum"},
      {f->btContrast, f->BrushContrast.get(), "mt_Contrast", "np_Contrast"},
      {f->btSat, f->BrushSaturation.get(), "mt_Sat", "np_Sat"},
      {f->btLastik, f->BrushUndo.get(), "mt_History", "mt_Effect"},
      {f->btColorize, f->BrushColorize.get(), "mt_Colorize", "mt_Effect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    Choose(c.button);
    EXPECT_TRUE(c.button->Down());
    EXPECT_EQ(f->CurrentBrush, c.brush);
    EXPECT_EQ(f->BrushCon->SectionText(0), f->Messages(c.caption));
    EXPECT_EQ(f->NamBrush->Caption(), f->Messages(c.label));
    EXPECT_TRUE(f->BrushPanel->Visible());
    ASSERT_NE(f->BrushLayer, nullptr);
    if (c.button == f->BtDark || c.button == f->BtLight) {
      EXPECT_EQ(f->BrushBurn->Darken(), c.button == f->BtDark);
    }
    // A press and release without movement stamps once and records one step.
    f->StartHistory();
    const int steps = f->HList->ItemCount();
    const TPoint p = At(150, 100);
    Press(mbLeft, p);
    Release(mbLeft, p);
    EXPECT_EQ(f->HList->ItemCount(), steps + 1);
    EXPECT_EQ(LastStep(), f->Messages(c.caption));
  }
  // The paint brush took the selector's colour: the stamp's centre is navy now.
  Choose(f->BtBrush);
  const TPoint p = At(60, 60);
  Press(mbLeft, p);
  Release(mbLeft, p);
  const TColor32 navy = Photo().Pixel(60, 60);  // 254/256 of the way at the centre
  EXPECT_LE((navy >> 16) & 0xFF, 6u);
  EXPECT_LE((navy >> 8) & 0xFF, 6u);
  EXPECT_NEAR(int(navy & 0xFF), 0x80, 2);
}

TEST_F(BrushTools, OnlyTheReleaseEndingALeftStrokeRecordsAndAnEmptyDocumentTakesNoStroke) {
  TMainForm* f = MainForm;
  Choose(f->btBluren);
  Press(mbLeft, TPoint{200, 200});
  Release(mbLeft, TPoint{200, 200});
  EXPECT_TRUE(Photo().Empty());
  EXPECT_EQ(f->HList->ItemCount(), 0);

  NewPhoto(300, 200, 0xFF808080u);
  Choose(f->BtDark);
  const int steps = f->HList->ItemCount();
  const TPoint p = At(100, 100);
  Press(mbRight, p);
  Release(mbRight, p);
  EXPECT_EQ(f->HList->ItemCount(), steps);
  EXPECT_EQ(Photo().Pixel(100, 100), 0xFF808080u);
  // A left stroke released with the right button still ends with the left release only.
  Press(mbLeft, p);
  Release(mbRight, p);
  EXPECT_EQ(f->HList->ItemCount(), steps);
  Release(mbLeft, p);
  EXPECT_EQ(f->HList->ItemCount(), steps + 1);
  EXPECT_LT(Photo().Pixel(100, 100) & 0xFF, 0x80u);
}

TEST_F(BrushTools, StrokeStampsAlongTheMoveEveryQuarterOfTheSize) {
  NewPhoto(400, 200, 0xFF808080u);
  TMainForm* f = MainForm;
  Choose(f->BtBrush);
  f->gOpacity->SetPosition(255);
  f->gSize->SetPosition(20);  // stamps every 5 pixels
  f->UpdateBrushShape();
  f->ImgView->SetScale(1);
  QApplication::processEvents();
  Press(mbLeft, At(100, 100));
  Move(At(103, 100), true);  // shorter than 5: nothing
  EXPECT_EQ(f->LastStamp.X, 100);
  Move(At(160, 100), true);
  EXPECT_EQ(f->LastStamp.X, 160);
  Release(mbLeft, At(160, 100));
  EXPECT_EQ(f->HList->ItemCount(), 2);
  // Painted all along the line, untouched well above it.
  for (int x = 100; x <= 160; x += 5) EXPECT_NE(Photo().Pixel(x, 100), 0xFF808080u) << x;
  EXPECT_EQ(Photo().Pixel(130, 60), 0xFF808080u);
}

TEST_F(BrushTools, SliderRangesAndResetsFollowTheTool) {
  NewPhoto(300, 200, 0xFF808080u);
  TMainForm* f = MainForm;
  Choose(f->BtBrush);
  f->gHardNess->SetPosition(60);
  EXPECT_FALSE(f->gValue->isEnabled());
  Choose(f->btSat);
  EXPECT_EQ(f->gValue->Min(), -255);
  EXPECT_EQ(f->gValue->Max(), 200);
  EXPECT_EQ(f->gValue->Position(), 80);
  EXPECT_EQ(f->gHardNess->Position(), 0);
  EXPECT_TRUE(f->gValue->isEnabled());
  EXPECT_FALSE(f->tsColors->TabVisible());
  f->gValue->SetPosition(-200);
  EXPECT_EQ(f->BrushSaturation->Amount(), -200);
  Choose(f->btBluren);
  EXPECT_EQ(f->gValue->Min(), 30);
  EXPECT_EQ(f->gValue->Max(), 100);
  EXPECT_EQ(f->gValue->Position(), 80);
  f->gValue->SetPosition(40);
  EXPECT_EQ(f->BrushBlur->Amount(), 40);
  EXPECT_EQ(f->BrushContrast->Amount(), -20);
  // Paint keeps its hardness; the colour tab comes back.
  f->gHardNess->SetPosition(50);
  Choose(f->BtBrush);
  EXPECT_EQ(f->gHardNess->Position(), 50);
  EXPECT_TRUE(f->tsColors->TabVisible());
  EXPECT_FALSE(f->gValue->isEnabled());
}

TEST_F(BrushTools, ShapeIsRebuiltOnlyAfterTheQuietTime) {
  NewPhoto(300, 200, 0xFF808080u);
  TMainForm* f = MainForm;
  Choose(f->btBluren);
  EXPECT_EQ(f->ShapeBitmap->Width(), 45);
  f->gSize->SetPosition(80);
  EXPECT_TRUE(f->tmrUpdate->Enabled());
  f->tmrUpdate->Timer();
  EXPECT_EQ(f->ShapeBitmap->Width(), 45);
  f->ShapeChangeTick -= 1000;
  f->tmrUpdate->Timer();
  EXPECT_FALSE(f->tmrUpdate->Enabled());
  EXPECT_EQ(f->ShapeBitmap->Width(), 80);
  EXPECT_EQ(static_cast<TBrushLayer*>(f->BrushLayer)->Radius, int(std::nearbyint(40 * f->ImgView->Scale())));
}

TEST_F(BrushTools, ChosenFootprintShapesThePaintBrushAndAMissingOneGivesTheRoundBrush) {
  NewPhoto(300, 200, 0xFF808080u);
  TMainForm* f = MainForm;
  // A footprint: a black bar across a white square.
  ASSERT_TRUE(QDir().mkpath(Path("Data/Brushes")));
  QImage bar(40, 40, QImage::Format_RGB32);
  bar.fill(Qt::white);
  for (int y = 16; y < 24; ++y)
    for (int x = 0; x < 40; ++x) bar.setPixel(x, y, qRgb(0, 0, 0));
  ASSERT_TRUE(bar.save(Path("Data/Brushes/bar.png")));
  BrushShape->FillGrid();
  ASSERT_EQ(BrushShape->SPText->ImageCount(), 1);
  Choose(f->BtBrush);
  script_->QueueModal("BrushShape", mrNone, [](TForm&) {
    BrushShape->SPText->SetSelectedImage(0);
    BrushShape->Button1->Click();
  });
  f->Shapos->Click();
  EXPECT_TRUE(BrushShape->BrushSpec->Checked());
  EXPECT_EQ(QFileInfo(f->Brusha->Text()).fileName(), "bar.png");
  EXPECT_EQ(f->gHardNess->Position(), 95);
  ASSERT_EQ(f->ShapeFileBitmap->Width(), 40);
  const TBitmap32& shape = *f->ShapeBitmap;
  const int c = shape.Width() / 2;
  EXPECT_LT(shape.Pixel(c, c) & 0xFF, 40u);      // on the bar
  EXPECT_GT(shape.Pixel(c, 4) & 0xFF, 200u);     // above it: no effect
  // A file that cannot be read, then the file gone: the round brush each time, not a white
  // (ineffective) shape, and no message.
  TBitmap32 round;
  BuildBrushShape(round, f->gSize->Position(), 95);
  auto bytes = [](const TBitmap32& b) {
    return QByteArray(reinterpret_cast<const char*>(b.Bits()), qsizetype(b.Width()) * b.Height() * 4);
  };
  // A big footprint is kept at the largest brush size from the moment it is read.
  QImage big(1200, 900, QImage::Format_RGB32);
  big.fill(Qt::black);
  ASSERT_TRUE(big.save(Path("Data/Brushes/big.png")));
  f->Brusha->SetText(Path("Data/Brushes/big.png"));
  f->UpdateBrushShape();
  EXPECT_EQ(f->ShapeFileBitmap->Width(), f->gSize->Max());
  EXPECT_EQ(f->ShapeFileBitmap->Height(), f->gSize->Max());
  EXPECT_LT(shape.Pixel(c, c) & 0xFF, 40u);
  f->Brusha->SetText(Path("Data/Brushes/bar.png"));
  WriteBytes(f->Brusha->Text(), "not a picture");
  f->UpdateBrushShape();
  EXPECT_EQ(bytes(shape), bytes(round));
  QFile::remove(f->Brusha->Text());
  f->UpdateBrushShape();
  EXPECT_EQ(bytes(shape), bytes(round));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(BrushTools, PipettePicksThePixelAndReturnsToTheToolItCameFromInEnglish) {
  CopyShipped("English.ini");
  MainForm->SelectLanguage(1);
  TBitmap32 b(300, 200);
  b.Clear(0xFF808080u);
  b.FillRect(140, 90, 160, 110, 0xFF20A040u);
  NewPhoto(b);
  TMainForm* f = MainForm;
  for (TSpeedButton* tool : {f->btColorize, f->BtBrush}) {
    SCOPED_TRACE(tool->Name().toStdString());
    Choose(tool);
    f->btPipet->Click();
    EXPECT_TRUE(f->mtArrow->Down());
    EXPECT_EQ(f->ImgView->CursorId(), 326);
    EXPECT_EQ(f->BrushLayer, nullptr);
    Move(At(150, 100), false);
    EXPECT_EQ(f->pnlColor->Color(), TColor(0x40A020));
    Release(mbLeft, At(150, 100));
    EXPECT_TRUE(tool->Down());
    EXPECT_FALSE(f->btPipet->Down());
    EXPECT_EQ(f->PalBox->Color(), f->pnlColor->Color());
    EXPECT_NE(f->BrushLayer, nullptr);
    EXPECT_NE(f->ImgView->CursorId(), 326);
  }
  // The paint brush paints in the picked colour.
  EXPECT_EQ(f->BrushPaint->Color(), 0xFF20A040u);
}

TEST_F(BrushTools, RedEyeStrokeTurnsRedGreyAndRecordsTheSaturationBrush) {
  TBitmap32 b(300, 200);
  b.Clear(0xFF604030u);
  b.FillRect(145, 95, 155, 105, 0xFFE01010u);  // the red pupil
  NewPhoto(b);
  TMainForm* f = MainForm;
  f->N4Click(f->mnImage);  // the menu opens with a photo: its items are enabled
  f->N80->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(f->btSat->Down());
  EXPECT_EQ(f->gValue->Position(), -255);
  EXPECT_EQ(f->BrushCon->SectionText(0), f->Messages("sm_RedEyeTool"));
  f->gHardNess->SetPosition(99);
  f->UpdateBrushShape();
  // The caption stays while the shape is rebuilt.
  EXPECT_EQ(f->BrushCon->SectionText(0), f->Messages("sm_RedEyeTool"));
  const TPoint p = At(150, 100);
  Press(mbLeft, p);
  Release(mbLeft, p);
  const TColor32 c = Photo().Pixel(150, 100);  // grey, but for the 2/256 the blend leaves
  EXPECT_NEAR(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), 3);
  EXPECT_NEAR(int((c >> 8) & 0xFF), int(c & 0xFF), 3);
  EXPECT_EQ(LastStep(), f->Messages("mt_Sat"));
  // Far outside the brush nothing changed.
  EXPECT_EQ(Photo().Pixel(5, 5), 0xFF604030u);
}

TEST_F(BrushTools, ViewToolsEndTheBrushToolWithTheirCursorAndStatus) {
  NewPhoto(300, 200, 0xFF808080u);
  TMainForm* f = MainForm;
  struct Case {
    TSpeedButton* button;
    int cursor;
    const char* status;
  };
  for (const Case& c : {Case{f->mtHand, 252, "sh_Hand"}, Case{f->mtZoom, 317, "sh_Zoom"}, Case{f->mtArrow, 0, "sh_Arrow"}}) {
    SCOPED_TRACE(c.status);
    Choose(f->BtLight);
    Choose(c.button);
    EXPECT_EQ(f->ImgView->CursorId(), c.cursor);
    EXPECT_EQ(f->StatusBar1->PanelText(2), f->Messages(c.status));
    EXPECT_FALSE(f->BrushPanel->Visible());
    EXPECT_EQ(f->BrushLayer, nullptr);
    EXPECT_EQ(f->Imagos->height(), 150);
    // The view's ordinary handlers are back: a press takes no stamp.
    const int steps = f->HList->ItemCount();
    Press(mbLeft, At(150, 100));
    Release(mbLeft, At(150, 100));
    EXPECT_EQ(f->HList->ItemCount(), steps);
  }
  // The brush panel's close box ends the tool like the arrow.
  Choose(f->btContrast);
  f->BrushCon->ClickSection(1);
  EXPECT_TRUE(f->mtArrow->Down());
  EXPECT_FALSE(f->BrushPanel->Visible());
}

TEST_F(BrushTools, ADocumentOfAnotherSizeEndsTheUndoBrush) {
  NewPhoto(300, 200, 0xFF808080u);
  TMainForm* f = MainForm;
  Choose(f->btLastik);
  ASSERT_TRUE(f->btLastik->Down());
  Photo().SetSize(150, 100);
  Photo().Clear(0xFF000000u);
  f->CommitHistoryStep("resize");
  EXPECT_FALSE(f->btLastik->isEnabled());
  EXPECT_FALSE(f->btLastik->Down());
  EXPECT_TRUE(f->mtArrow->Down());
  EXPECT_FALSE(f->BrushPanel->Visible());
}

}  // namespace
