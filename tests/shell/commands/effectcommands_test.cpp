// The special-effect commands of the main window: mesh warp, watercolor and the lens items,
// each ending in one history step.
#include "effects/presets.h"
#include "platform/ieimage/ieio.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Red runs to 63 * 3 = 189 and green to 47 * 5 = 235 at 64 x 48, so neither channel wraps and
// moved pixels show as changed colours.
void WritePhoto(const QString& path, int w, int h) {
  WritePixels(path, w, h, [](int x, int y) { return TRGB{uint8_t(x * 3), uint8_t(y * 5), 90}; });
}

// Copies the whole picture out, so the result stays as it was while the commands change the photo,
// and == then compares each pixel with its alpha byte.
std::vector<TColor32> Pixels(const TBitmap32& b) {
  return std::vector<TColor32>(b.Bits(), b.Bits() + size_t(b.Width()) * size_t(b.Height()));
}

}  // namespace

class EffectCommands : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
    WritePhoto(Path("photo.jpg"), 64, 48);
    // The tests take their reference from Photo() after this load, not from the formula in
    // WritePhoto, so they do not depend on how the file stores the colours.
    ASSERT_TRUE(MainForm->LoadPhoto(Path("photo.jpg")));
  }
  QStringList History() { return MainForm->HList->Items(); }
};

TEST(WatercolorDetailLevel, RoundsWidthBy500WithinOneToTwelve) {
  for (auto [w, level] : {std::pair{749, 1}, std::pair{1250, 2}, std::pair{1750, 4}, std::pair{6000, 12},
                          std::pair{7000, 12}, std::pair{10, 1}})
    EXPECT_EQ(WatercolorDetail(w), level) << w;
}

TEST_F(EffectCommands, ItemsHaveCommands) {
  for (TMenuItem* item : {MainForm->N143, MainForm->N175, MainForm->N193, MainForm->N197, MainForm->N194,
                          MainForm->N199, MainForm->N195}) {
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(TMainForm::HasCommand(item)) << item->Name().toStdString();
  }
  MainForm->N4Click(MainForm->mnEffects);
  EXPECT_TRUE(MainForm->N195->Enabled());
  EXPECT_FALSE(MainForm->ArtDet->Visible());
}

TEST_F(EffectCommands, LensItemsApplyTheirPowersAndRecordSteps) {
  const int before = History().size();
  const TBitmap32 original(Photo());
  TBitmap32 expected(original);
  // The reference is the same transform run directly on a copy, so the command must use power 10
  // to match it bit for bit.
  LensTransform32(expected, 10.0f);
  MainForm->N195->Click();
  EXPECT_EQ(Pixels(Photo()), Pixels(expected));
  ASSERT_EQ(History().size(), before + 1);
  EXPECT_EQ(History().last(), MainForm->Messages("sm_Effect"));
  // These four work on top of each other's results and are only counted: one step from N195 and
  // four here make before + 5.
  for (TMenuItem* item : {MainForm->N193, MainForm->N197, MainForm->N194, MainForm->N199}) item->Click();
  EXPECT_EQ(History().size(), before + 5);
}

TEST_F(EffectCommands, WatercolorSetsTheDetailAndSaturatesIntoThePhoto) {
  const int before = History().size();
  const std::vector<TColor32> original = Pixels(Photo());
  MainForm->N175->Click();
  // A width of 64 gives 64 / 500, which rounds to 0 and is raised to the lowest level, 1.
  EXPECT_EQ(MainForm->ArtDet->Position(), 1);
  EXPECT_EQ(Photo().Width(), 64);
  EXPECT_NE(Pixels(Photo()), original);
  ASSERT_EQ(History().size(), before + 1);
  EXPECT_EQ(History().last(), MainForm->Messages("sm_Effect"));
}

TEST_F(EffectCommands, WarpWindowSwellsThePhotoAndCommits) {
  const int before = History().size();
  const std::vector<TColor32> original = Pixels(Photo());
  // The script is queued before the click on N143, because that click opens the window and the
  // lambda then acts as its user.
  script_->QueueModal("MainWarpos", mrNone, [](TForm& f) {
    auto& w = static_cast<TMainWarpos&>(f);
    w.tpZoom->SetChecked(true);
    w.SizeBar->SetPosition(40);
    w.GaugeMouseUp();
    // The mouse handlers take control coordinates, so the centre of the 64 x 48 picture is
    // converted first.
    const TPoint p = w.DstImg->BitmapToControl(TPoint{32, 24});
    w.DstImgMouseDown(mbLeft, TShiftState(ssLeft), p.X, p.Y);
    // The timer handler is called by hand while the button is held, so the effect gets five ticks
    // whatever the clock does.
    for (int i = 0; i < 5; ++i) w.UpdateTimerTimer(nullptr);
    w.DstImgMouseUp(mbLeft, TShiftState(), p.X, p.Y);
    w.SpeedButton3->Click();
  });
  MainForm->N143->Click();
  EXPECT_NE(Pixels(Photo()), original);
  ASSERT_EQ(History().size(), before + 1);
  EXPECT_EQ(History().last(), QString::fromUtf8("Пластические эффекты"));  // no language file here
}

TEST_F(EffectCommands, WarpWindowCancelKeepsThePhoto) {
  const int before = History().size();
  const std::vector<TColor32> original = Pixels(Photo());
  script_->QueueModal("MainWarpos", mrNone, [](TForm& f) {
    auto& w = static_cast<TMainWarpos&>(f);
    const TPoint p = w.DstImg->BitmapToControl(TPoint{32, 24});
    w.DstImgMouseDown(mbLeft, TShiftState(ssLeft), p.X, p.Y);
    w.DstImgMouseMove(TShiftState(ssLeft), p.X - 10, p.Y);
    w.SpeedButton4->Click();
  });
  MainForm->N143->Click();
  EXPECT_EQ(Pixels(Photo()), original);
  EXPECT_EQ(History().size(), before);
}
