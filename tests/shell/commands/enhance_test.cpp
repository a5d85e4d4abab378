// The automatic-enhancement window on the main window's photo, answered through the modal
// service.
#include "effects/enhance.h"
#include "imageops/direct_filters.h"
#include "imageops/imageenproc.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "tests/shell/shell_fixture.h"

namespace {

// At 50 x 30 red stays within 40..138, green within 30..146 and blue within 90..139, which leaves
// room for the corrections to move the colours either way.
void WritePhoto(const QString& path) {
  WritePixels(path, 50, 30, [](int x, int y) { return TRGB{uint8_t(40 + x * 2), uint8_t(30 + y * 4), uint8_t(90 + x)}; });
}

TBitmap32 ToBitmap(const TIEBitmap& b) {
  TBitmap32 out;
  b.AssignTo(out, false);
  return out;
}

// An operation of the processing object on a copy of a 24-bit picture.
template <class F>
TBitmap32 Through(const TIEBitmap& picture, F&& op) {
  // The operation works on the object's own picture, so the source stays unchanged and one reduced
  // photo can feed several expectations.
  TImageEnProc proc;
  *proc.IEBitmap() = picture;
  op(proc);
  return ToBitmap(*proc.IEBitmap());
}

// Sizes are compared first, so the loop reads inside both pictures. The mask drops the alpha byte,
// since only the colours matter once a picture has been through the 24-bit form.
bool SameColours(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if ((a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

}  // namespace

class Enhance : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    CreateWindows();
    MainForm->show();
    WritePhoto(Path("p.png"));
    ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
    original_.Assign(Photo());
  }
  TBitmap32 original_;
};

TEST_F(Enhance, GalleryShowsEachImprovementOfTheReducedPhoto) {
  CopyShipped("English.ini");
  MainForm->SelectLanguage(1);
  TImageEnProc reduce;
  reduce.IEBitmap()->Assign(original_, false);
  // The factor is 4 on both sides, 50 * 4 = 200 and 30 * 4 = 120, so the proportions are kept.
  reduce.Resample(200, 120, rfLinear);  // 50 x 30: 200 on the longer side
  const TIEBitmap reduced = *reduce.IEBitmap();
  // The second number acts on the shadows and the first on the highlights, as the captions of
  // items 4 and 5 below show. Each call starts from a new copy of the reduced photo.
  auto lit = [&](int h, int s) {
    TBitmap32 b = ToBitmap(reduced);
    CorrectLighting(b, h, s);
    return b;
  };
  // The position in this array is the gallery index, and the captions below follow the same order,
  // so a new item has to go into both at the same place.
  const TBitmap32 expected[kEnhanceItemCount] = {
      ToBitmap(reduced),
      Through(reduced, [](TImageEnProc& p) { p.AdjustSaturation(55); }),
      Through(reduced, [](TImageEnProc& p) { p.WhiteBalance_AutoWhite(); }),
      Through(reduced, [](TImageEnProc& p) { p.HistAutoEqualize(); }),
      lit(0, 150),
      lit(150, 0),
  };
  const char* captions[kEnhanceItemCount] = {"Original image",    "Saturation boost", "White balance adjustment",
                                             "Histogram equalisation", "Shadow correction", "Highlight correction"};
  script_->QueueModal("ENH", mrCancel, [&](TForm& f) {
    auto& w = dynamic_cast<TENH&>(f);
    ASSERT_EQ(w.MV1->ImageCount(), kEnhanceItemCount);
    for (int i = 0; i < kEnhanceItemCount; ++i) {
      EXPECT_TRUE(SameColours(ToBitmap(w.MV1->GetBitmap(i)), expected[i])) << "item " << i;
      EXPECT_EQ(w.MV1->ImageCaption(i), QString::fromUtf8(captions[i])) << i;
    }
    // The window opens with the first real improvement chosen, not with the untouched original at
    // index 0.
    EXPECT_EQ(w.MV1->SelectedImage(), 1);
    EXPECT_EQ(w.Caption(), QStringLiteral("Auto enhance"));
    EXPECT_FALSE(w.Busy());
    EXPECT_TRUE(w.btbtnOK->isEnabled());
  });
  MainForm->N111->Click();
  // The window was cancelled, so neither the previews nor the default choice may have reached the
  // photo or the history.
  EXPECT_TRUE(SameColours(Photo(), original_));
  EXPECT_EQ(MainForm->HList->ItemCount(), 1);

  // Back to the built-in texts: the window builds its captions again.
  MainForm->SelectLanguage(0);
  EXPECT_EQ(ENH->ItemCaption(1), QString::fromUtf8("Улучшение насыщенности"));
  EXPECT_TRUE(ENH->ItemCaption(6).startsWith(QString::fromUtf8("Пожалуйста, выберите")));
}

TEST_F(Enhance, ApplyingRunsTheChosenItemOnThePhotoAsOneStep) {
  struct Case {
    int item;
    TBitmap32 expected;
  };
  // Saturation is expected on a 24-bit copy and the lighting correction directly on the 32-bit
  // picture. Applying uses saturation 45 while the gallery previews 55, so the two expectations
  // cannot share a value.
  TIEBitmap photo24;
  photo24.Assign(original_, false);
  TBitmap32 lit;
  lit.Assign(original_);
  CorrectLighting(lit, 0, 150);
  Case cases[] = {
      {1, Through(photo24, [](TImageEnProc& p) { p.AdjustSaturation(45); })},
      {4, std::move(lit)},
  };
  for (Case& c : cases) {
    // Going back to the first state makes each case start from the original photo. Without it the
    // second case would correct the already saturated picture.
    MainForm->HList->SetItemIndex(0);
    MainForm->HListClick(MainForm->HList);
    script_->QueueModal("ENH", mrCancel, [&](TForm& f) {
      auto& w = dynamic_cast<TENH&>(f);
      w.MV1->SetSelectedImage(c.item);
      w.btbtnOK->Click();
      // The button itself must set mrOk, because the answer queued for the window is mrCancel.
      EXPECT_EQ(w.ModalResult(), mrOk);
    });
    MainForm->N111->Click();
    EXPECT_TRUE(SameColours(Photo(), c.expected)) << c.item;
    // The step follows the original: a state undone before it is dropped.
    EXPECT_EQ(MainForm->HList->ItemCount(), 2) << c.item;
    EXPECT_EQ(MainForm->HList->Items().last(), QString::fromUtf8("Автоматическое улучшение"));
  }
}

TEST_F(Enhance, TheOriginalWarnsAndNoChoiceDoesNothing) {
  script_->QueueModal("ENH", mrCancel, [&](TForm& f) {
    auto& w = dynamic_cast<TENH&>(f);
    w.MV1->SetSelectedImage(0);
    // The answer has to be queued before the click, which raises the warning at once.
    script_->QueueMessage(mrOk);
    w.btbtnOK->Click();
    EXPECT_EQ(w.ModalResult(), mrNone) << "the window stays open";
    w.MV1->SetSelectedImage(-1);
    w.btbtnOK->Click();
    w.MV1DblClick();
    EXPECT_EQ(w.ModalResult(), mrNone);
  });
  MainForm->N111->Click();
  // The one message belongs to the click on the original. The click and the double click without a
  // choice must therefore have stayed silent.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages().first().startsWith(QString::fromUtf8("Пожалуйста, выберите один вариантов")));
  EXPECT_TRUE(SameColours(Photo(), original_));
  EXPECT_EQ(MainForm->HList->ItemCount(), 1);
}
