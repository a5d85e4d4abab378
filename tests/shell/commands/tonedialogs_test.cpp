// The levels and curves dialogs on the main window's photo, answered through the modal
// service.
#include "effects/colorform.h"
#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"
#include "effects/svemod.h"
#include "imageops/auto_levels.h"
#include "imageops/shadows_highlights.h"
#include "imageops/imageenproc.h"
#include "imageops/montage_filters.h"
#include "platform/forms/updown.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "tests/shell/shell_fixture.h"

namespace {

void WritePhoto(const QString& path) {
  WritePixels(path, 40, 20, [](int x, int) { return TRGB{uint8_t(60 + x * 2), uint8_t(40 + x * 3), uint8_t(20 + x * 4)}; });
}

// The picture colorized as the dialog and the main window do it, through a processing object.
TBitmap32 Colorized(const TBitmap32& picture, int hue) {
  TImageEnProc proc;
  proc.IEBitmap()->Assign(picture, false);
  proc.Colorize(hue, 100, 1.1);
  TBitmap32 out;
  proc.IEBitmap()->AssignTo(out, false);
  return out;
}

}  // namespace

class ToneDialogs : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    CreateWindows();
    MainForm->show();
    WritePhoto(Path("p.png"));
    ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
    original_.Assign(Photo());
  }
  bool PhotoUnchanged() {
    for (int y = 0; y < original_.Height(); ++y)
      for (int x = 0; x < original_.Width(); ++x)
        if (original_.Pixel(x, y) != Photo().Pixel(x, y)) return false;
    return true;
  }
  TBitmap32 original_;
};

TEST_F(ToneDialogs, LevelsOkUntouchedRecordsTheStepAndCancelPutsTheStateBack) {
  script_->QueueModal("LevelsMod", mrNone, [](TForm& f) { dynamic_cast<TLevelsMod&>(f).btbtnOK->Click(); });
  MainForm->N140->Click();
  EXPECT_TRUE(PhotoUnchanged());
  EXPECT_EQ(MainForm->HList->Items().last(), "Уровни");

  // A preview, then the close box: the current history state comes back, no step.
  script_->QueueModal("LevelsMod", mrNone, [](TForm& f) {
    auto& w = dynamic_cast<TLevelsMod&>(f);
    w.Tool()->SetLowInput(100);
    w.Preview();
    w.Close();
  });
  MainForm->N140->Click();
  EXPECT_TRUE(PhotoUnchanged());
  EXPECT_EQ(MainForm->HList->ItemCount(), 2);
}

// After "OK" the photo as it was is gone and the panels' backup is the recorded history
// state itself, not a copy beside it.
TEST_F(ToneDialogs, OkKeepsNoCopyBesideTheHistory) {
  script_->QueueModal("LevelsMod", mrNone, [](TForm& f) {
    auto& w = dynamic_cast<TLevelsMod&>(f);
    w.Tool()->SetLowInput(90);
    w.Preview();
    w.btbtnOK->Click();
  });
  MainForm->N140->Click();
  EXPECT_FALSE(PhotoUnchanged());
  EXPECT_EQ(LevelsMod->Tool(), nullptr);
  EXPECT_TRUE(MainForm->PanelBackup->Shared());
  EXPECT_TRUE(MainForm->SourceImage->Shared());
  const TBitmap32 levelled = [this] {
    TBitmap32 b;
    b.Assign(Photo());
    return b;
  }();
  EXPECT_TRUE(SamePixels(MainForm->PanelBackup->Bitmap(), levelled));

  script_->QueueModal("CurvesMod", mrOk, [](TForm& f) {
    auto& w = dynamic_cast<TCurvesMod&>(f);
    w.img32GraphMouseDown(131, 60);
    w.img32GraphMouseUp();
  });
  MainForm->N141->Click();
  EXPECT_FALSE(SamePixels(Photo(), levelled));
  EXPECT_EQ(CurvesMod->Tool(), nullptr);
  EXPECT_TRUE(MainForm->PanelBackup->Shared());
  EXPECT_TRUE(SamePixels(MainForm->PanelBackup->Bitmap(), Photo()));

  // Undo goes back to the levels state, the backup with it.
  MainForm->N2_UndoMClick(nullptr);
  EXPECT_TRUE(SamePixels(Photo(), levelled));
  EXPECT_TRUE(MainForm->PanelBackup->Shared());
  EXPECT_TRUE(SamePixels(MainForm->PanelBackup->Bitmap(), levelled));
  EXPECT_TRUE(SamePixels(MainForm->SourceImage->Bitmap(), original_));
}

TEST_F(ToneDialogs, LevelsSlidersGammaAndPreview) {
  script_->QueueModal("LevelsMod", mrNone, [](TForm& f) {
    auto& w = dynamic_cast<TLevelsMod&>(f);
    TGimpLevelsTool32& tool = *w.Tool();
    // Gamma up-down positions 1, 10 and 100 give 0.1, 1 and 10.
    for (auto [position, gamma] : {std::pair{1, 0.1}, std::pair{10, 1.0}, std::pair{100, 10.0}}) {
      w.updwnLevelsGamma->SetPosition(position);
      w.updwnLevelsGammaClick(w.updwnLevelsGamma);
      EXPECT_NEAR(tool.GetGamma(), gamma, 1e-9);
    }
    w.updwnLevelsGamma->SetPosition(10);
    w.updwnLevelsGammaClick(w.updwnLevelsGamma);
    // The arrows step from the position, not from the gamma the box shows ("1").
    w.updwnLevelsGamma->Press(TUpDown::btNext);
    EXPECT_NEAR(tool.GetGamma(), 1.1, 1e-9);
    EXPECT_EQ(w.edtLevelsGamma->Text(), "1.1");
    w.updwnLevelsGamma->Press(TUpDown::btPrev);
    EXPECT_NEAR(tool.GetGamma(), 1.0, 1e-9);
    // A press on the high input slider where it stands (255) keeps 255.
    const int bar = w.imgInputBar->Bitmap().Width();
    w.InputBarMouseDown(tool.SliderPos[2]);
    w.InputBarMouseUp();
    EXPECT_EQ(tool.GetHighInput(), 255);
    EXPECT_EQ(TLevelsMod::PointerLevel(3, bar), 0);
    // The low input dragged past the high one stops at it.
    tool.SetHighInput(150);
    w.Refresh(TLevelsMod::rfAll);
    w.InputBarMouseDown(tool.SliderPos[0]);
    w.InputBarMouseMove(bar - 3);
    w.InputBarMouseUp();
    EXPECT_EQ(tool.GetLowInput(), 150);
    EXPECT_EQ(w.edtLevelsLowInput->Text(), "150");
    // "Просмотр" off keeps the document as it stands; on, it shows the latest result.
    w.chckbxPreview->SetChecked(false);
    tool.SetLowInput(0);
    w.Preview();
    w.chckbxPreview->SetChecked(true);
    w.btbtnOK->Click();
  });
  MainForm->N140->Click();
  EXPECT_FALSE(PhotoUnchanged());
  EXPECT_EQ(MainForm->HList->ItemCount(), 2);
}

TEST_F(ToneDialogs, CurvesPreviewOkRecordsCancelRestores) {
  auto bend = [](TForm& f) {
    auto& w = dynamic_cast<TCurvesMod&>(f);
    w.img32GraphMouseDown(131, 60);  // pull the middle of the value curve up
    w.img32GraphMouseUp();
  };
  script_->QueueModal("CurvesMod", mrCancel, bend);
  MainForm->N141->Click();
  EXPECT_TRUE(PhotoUnchanged());
  EXPECT_EQ(MainForm->HList->ItemCount(), 1);
  script_->QueueModal("CurvesMod", mrOk, bend);
  MainForm->N141->Click();
  EXPECT_FALSE(PhotoUnchanged());
  EXPECT_EQ(MainForm->HList->Items().last(), "Кривые");
}

TEST_F(ToneDialogs, ColorizePreviewsAfreshAndOkColorizesThePhoto) {
  TBitmap32 copy;
  copy.Assign(original_);
  TAIEffects().ResizeBitmap(copy, 350, -1, "Biline");
  TBitmap32 shown;
  auto preview = [&](TColorForm& w) {
    w.PreView->IEBitmap().AssignTo(shown, false);
    return shown;
  };
  script_->QueueModal("ColorForm", mrOk, [&](TForm& f) {
    auto& w = dynamic_cast<TColorForm&>(f);
    // Opening shows position 179, which is hue 180.
    EXPECT_EQ(w.eHue->Position(), 179);
    EXPECT_TRUE(SamePixels(preview(w), Colorized(copy, 180)));
    // Two further hues: each starts again from the placed picture.
    w.eHue->SetPosition(0);
    w.eHueMouseUp(w.eHue);
    EXPECT_TRUE(SamePixels(preview(w), Colorized(copy, 359)));
    w.eHue->SetPosition(300);
    w.eHueMouseUp(w.eHue);
    EXPECT_TRUE(SamePixels(preview(w), Colorized(copy, 59)));
    w.btnCurvesResetAllChannels->Click();
    EXPECT_EQ(w.eHue->Position(), 179);
    EXPECT_TRUE(SamePixels(preview(w), Colorized(copy, 180)));
  });
  MainForm->N151->Click();
  EXPECT_TRUE(SamePixels(Photo(), Colorized(original_, 180)));
  EXPECT_EQ(MainForm->HList->Items().last(), "Колоризация");
  EXPECT_EQ(MainForm->HList->ItemCount(), 2);

  // "Отмена" changes nothing; a second photo previews itself, not the first one.
  TBitmap32 second;
  second.Assign(Photo());
  TBitmap32 secondCopy;
  secondCopy.Assign(second);
  TAIEffects().ResizeBitmap(secondCopy, 350, -1, "Biline");
  script_->QueueModal("ColorForm", mrCancel, [&](TForm& f) {
    auto& w = dynamic_cast<TColorForm&>(f);
    EXPECT_TRUE(SamePixels(preview(w), Colorized(secondCopy, 180)));
  });
  MainForm->N151->Click();
  EXPECT_TRUE(SamePixels(Photo(), second));
  EXPECT_EQ(MainForm->HList->ItemCount(), 2);
}

TEST_F(ToneDialogs, LightingPresetsFillTheRecordAndOkAppliesItFromTheHistoryState) {
  struct Case {
    int preset;
    TShadowHighlightParams record;
  };
  const Case cases[] = {
      {0, {0, 20, 60, 50, 50, 50, 100}},      {1, {0, 150, 60, 100, 100, 50, 100}},
      {2, {150, 0, 60, 100, 100, 50, 100}},   {3, {70, 70, 80, 100, 100, 50, 100}},
      {4, {180, 180, 80, 100, 100, 50, 100}}, {5, {150, 150, 80, 100, 100, 50, 100}},
  };
  auto same = [](const TShadowHighlightParams& a, const TShadowHighlightParams& b) {
    return a.Highlights == b.Highlights && a.Shadows == b.Shadows && a.Detail == b.Detail &&
           a.HighlightColor == b.HighlightColor && a.ShadowColor == b.ShadowColor && a.Limit == b.Limit &&
           a.Radius == b.Radius;
  };
  script_->QueueModal("SveMod", mrOk, [&](TForm& f) {
    auto& w = dynamic_cast<TSveMod&>(f);
    // Opening previews the first preset on the reduced copy.
    EXPECT_EQ(w.ColorPres->ItemIndex(), 0);
    EXPECT_TRUE(same(LightingParams, cases[0].record));
    EXPECT_EQ(LightingSource.Width(), 600);  // the preview copy is always 600 pixels wide
    for (const Case& c : cases) {
      w.ColorPres->SetItemIndex(c.preset);
      EXPECT_TRUE(same(LightingParams, c.record)) << c.preset;
      EXPECT_EQ(w.AdContrast->Checked(), c.preset == 5) << c.preset;
    }
    // A released gauge previews with its new value; the depth is the limit's complement.
    w.gCR->SetPosition(70);
    w.gSAMouseUp(w.gCR);
    EXPECT_EQ(LightingParams.Limit, 30);
    w.btnCurvesResetAllChannels->Click();
    EXPECT_TRUE(same(LightingParams, cases[0].record));
    EXPECT_FALSE(w.AdContrast->Checked());
    w.ColorPres->SetItemIndex(5);
  });
  MainForm->N215->Click();
  TBitmap32 expected;
  expected.SetSize(original_.Width(), original_.Height());
  AdjustShadowsHighlights(original_, expected, cases[5].record, true);
  TImaBest().AutoContrast(expected);
  EXPECT_TRUE(SamePixels(Photo(), expected));
  EXPECT_EQ(MainForm->HList->Items().last(), "Коррекция освещения");
  EXPECT_EQ(LightingSource.Width(), 5);

  // "Отмена" leaves the photo and the history alone.
  TBitmap32 before;
  before.Assign(Photo());
  script_->QueueModal("SveMod", mrCancel);
  MainForm->N215->Click();
  EXPECT_TRUE(SamePixels(Photo(), before));
  EXPECT_EQ(MainForm->HList->ItemCount(), 2);
}
