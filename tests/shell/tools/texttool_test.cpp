// The text tool on the main window: opening, the caption layer and its rescaling, the
// background, apply and cancel, the ready styles and their sample window, the text box.
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "projects/txsamples.h"
#include "shell/panels/smallwins.h"
#include "tests/shell/shell_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTest>

namespace {

class TextTool : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Three sample pictures, so the style window has something to list.
    QDir().mkpath(Path("TextStyles"));
    for (int i = 1; i <= 3; ++i) {
      TIEBitmap b(27, 18);
      for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 27; ++x) b.SetPixelRGB(x, y, TRGB{uint8_t(40 * i), 90, 200});
      TImageEnIO io(&b);
      io.SaveToFile(Path(QStringLiteral("TextStyles/0%1.jpg").arg(i)).toStdString());
    }
    CreateWindows();
    MainForm->resize(1000, 800);
    MainForm->show();
  }
  TMainForm& F() { return *MainForm; }
  void NewPhoto(int w, int h) { ShellTest::NewPhoto(w, h, 0xFF406080u); }
  std::vector<TBitmapLayer*> Captions() {
    std::vector<TBitmapLayer*> out;
    for (int i = 0; i < F().ImgView->Layers().Count(); ++i)
      if (auto* l = dynamic_cast<TBitmapLayer*>(F().ImgView->Layers().Items(i)); l && l->Tag == 55) out.push_back(l);
    return out;
  }
  TBitmapLayer* Caption() {
    const auto c = Captions();
    return c.size() == 1 ? c[0] : nullptr;
  }
  // Opens the tool on a photo and draws the caption at a size.
  TBitmapLayer* OpenAt(int size) {
    NewPhoto(600, 400);
    F().N76->Click();
    F().FoSize->SetText(QString::number(size));
    F().Apllas->Click();
    return Caption();
  }
  // The user drags the caption's frame to a width factor and lets go; the dragged frame.
  TFloatRect DragTo(TBitmapLayer* layer, double factor) {
    TFloatRect r = layer->Location();
    r.Right = r.Left + (r.Right - r.Left) * factor;
    r.Bottom = r.Top + (r.Bottom - r.Top) * factor;
    layer->SetLocation(r);
    F().TextLayerMouseUp(F().ImgView);
    return r;
  }
};

TEST_F(TextTool, OpensOnAPhotoOnlyWithAFreshSelectedCaptionInTheUpperThird) {
  F().N76->Click();
  EXPECT_FALSE(F().TextPanel->Visible()) << "no photo, no tool";
  EXPECT_TRUE(Captions().empty());

  NewPhoto(200, 150);
  F().N76->Click();
  EXPECT_TRUE(F().TextPanel->Visible());
  EXPECT_EQ(F().TextPanel->height(), 439);
  EXPECT_EQ(F().FoSize->Text(), "15") << "200 / 20 = 10 is raised to the smallest size";
  TBitmapLayer* caption = Caption();
  ASSERT_TRUE(caption);
  EXPECT_EQ(F().SelectedLayer, caption);
  EXPECT_EQ(F().TextPlacementFlag, 53);
  EXPECT_EQ(caption->Bitmap().MasterAlpha(), 255);
  EXPECT_EQ(caption->Bitmap().Resampler().Kind(), TResamplerKind::Draft);
  const TFloatRect l = caption->Location();
  EXPECT_DOUBLE_EQ(l.Right - l.Left, caption->Bitmap().Width());
  // Centred across the view's middle and a third of the way down.
  const TRect vp = F().ImgView->GetViewportRect();
  const TFloatPoint at = F().ImgView->ControlToBitmap(
      TFloatPoint{vp.Left + (vp.Right - vp.Left) / 2.0, vp.Top + (vp.Bottom - vp.Top) / 3.0});
  EXPECT_NEAR((l.Left + l.Right) / 2, at.X, 0.51);
  EXPECT_NEAR((l.Top + l.Bottom) / 2, at.Y, 0.51);
}

TEST_F(TextTool, ReRendersReplaceTheCaptionInPlaceAndCancelLeavesNone) {
  TBitmapLayer* caption = OpenAt(30);
  ASSERT_TRUE(caption);
  caption->SetLocation({50.0, 60.0, 50.0 + caption->Bitmap().Width(), 60.0 + caption->Bitmap().Height()});
  const int narrow = caption->Bitmap().Width();
  F().Rtf->SetText("A much longer caption line");
  F().Apllas->Click();
  F().Contas->SetChecked(true);
  F().Shadas->SetChecked(true);
  ASSERT_EQ(Captions().size(), 1u);
  caption = Caption();
  EXPECT_GT(caption->Bitmap().Width(), narrow);
  EXPECT_DOUBLE_EQ(caption->Location().Left, 50);
  EXPECT_DOUBLE_EQ(caption->Location().Top, 60);
  EXPECT_TRUE(F().SC->Enabled());
  EXPECT_TRUE(F().SR->isEnabled());
  EXPECT_FALSE(F().Ratios->Enabled());

  const int steps = F().HList->ItemCount();
  F().Button19->Click();
  EXPECT_TRUE(Captions().empty());
  EXPECT_FALSE(F().TextPanel->Visible());
  EXPECT_EQ(F().HList->ItemCount(), steps);
}

TEST_F(TextTool, ApplyFlattensTheCaptionAsOneStep) {
  TBitmapLayer* caption = OpenAt(40);
  ASSERT_TRUE(caption);
  F().AlphaCheck->SetChecked(false);  // an opaque sky-blue ground
  caption = Caption();
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->Bitmap().Pixel(0, 0), 0xFFA6CAF0u);
  EXPECT_EQ(caption->Bitmap().Pixel(caption->Bitmap().Width() - 1, caption->Bitmap().Height() - 1), 0xFFA6CAF0u);
  const TFloatRect l = caption->Location();
  const int steps = F().HList->ItemCount();
  F().Button18->Click();
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);
  EXPECT_FALSE(F().TextPanel->Visible());
  EXPECT_EQ(F().HList->ItemCount(), steps + 1);
  EXPECT_EQ(F().HList->Items().last(), QString::fromUtf8("Добавление надписи"));
  const TBitmap32& photo = F().ImgView->Bitmap();
  EXPECT_EQ(photo.Pixel(int(l.Left) + 1, int(l.Top) + 1), 0xFFA6CAF0u) << "the ground is in the photo";
  EXPECT_EQ(photo.Pixel(0, 0), 0xFF406080u);
}

TEST_F(TextTool, ResizingTheCaptionRedrawsItAtTheMatchingSize) {
  struct Case {
    int size;
    double factor;
    QString after;
    bool keepsDragged;  // else shown at scale 1
  };
  for (const Case& c : {Case{40, 1.5, "60", false}, Case{150, 2.0, "170", true}, Case{50, 1.01, "50", true}}) {
    SCOPED_TRACE(testing::Message() << c.size << " x " << c.factor);
    TBitmapLayer* caption = OpenAt(c.size);
    ASSERT_TRUE(caption);
    const TFloatRect dragged = DragTo(caption, c.factor);
    EXPECT_EQ(F().FoSize->Text(), c.after);
    caption = Caption();
    ASSERT_TRUE(caption);
    EXPECT_EQ(F().SelectedLayer, caption);
    const TFloatRect l = caption->Location();
    if (c.keepsDragged) {
      EXPECT_DOUBLE_EQ(l.Right - l.Left, dragged.Right - dragged.Left);
    } else {
      EXPECT_DOUBLE_EQ(l.Right - l.Left, caption->Bitmap().Width());
    }
    F().Button19->Click();
  }
}

TEST_F(TextTool, OnlyTheCaptionIsRescaledAndOnlyWhenSelected) {
  TBitmapLayer* caption = OpenAt(40);
  ASSERT_TRUE(caption);
  const int width = caption->Bitmap().Width();
  // Another layer moved and resized while the panel is open leaves the caption alone.
  auto* other = F().ImgView->Layers().Add<TBitmapLayer>();
  other->Bitmap().SetSize(20, 20);
  other->SetLocation({0, 0, 20, 20});
  F().SetSelection(other);
  DragTo(other, 2.0);
  F().Apllas->Click();
  EXPECT_EQ(F().FoSize->Text(), "40");
  EXPECT_EQ(Caption(), caption);
  // Nothing selected: the re-render triggers draw nothing.
  F().SetSelection(nullptr);
  F().Contas->SetChecked(true);
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(caption->Bitmap().Width(), width);
  // A size that is no number is reported and the caption stays.
  F().SetSelection(caption);
  F().FoSize->SetText("big");
  script_->QueueMessage(mrOk);
  F().Apllas->Click();
  EXPECT_EQ(Caption(), caption);
  EXPECT_EQ(Messages().size(), 1);
}

TEST_F(TextTool, ACaptionTooLargeToDrawIsReportedAndTheOldOneStays) {
  TBitmapLayer* caption = OpenAt(150);
  ASSERT_TRUE(caption);
  F().Rtf->SetText(QString(300, QLatin1Char('W')));
  script_->QueueMessage(mrOk);
  F().Apllas->Click();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages()[0], F().Messages("sm_NoMemory"));
  EXPECT_EQ(Caption(), caption);
}

TEST_F(TextTool, StylesSetColoursOutlineAndShadow) {
  ASSERT_TRUE(OpenAt(30));
  F().ShadColor->SetColor(TColor(0x563412));
  F().ApplyTextStyleIndex(0);
  EXPECT_TRUE(F().Contas->Checked());
  EXPECT_FALSE(F().Shadas->Checked());
  EXPECT_EQ(F().FoColo->Color32(), 0xFFFFFFFFu);
  EXPECT_EQ(F().ContColor->Color32(), 0xFFFF0000u);
  EXPECT_EQ(F().ShadColor->Color32(), 0xFF123456u) << "style 0 keeps the shadow colour";
  F().ApplyTextStyleIndex(4);
  EXPECT_TRUE(F().Shadas->Checked());
  EXPECT_EQ(F().FoColo->Color32(), 0xFF9933FFu);
  EXPECT_EQ(F().ContColor->Color32(), 0xFFBBEEA6u);
  EXPECT_EQ(F().ShadColor->Color32(), 0xFF000000u);
  ASSERT_EQ(Captions().size(), 1u);
  // The caption now holds the outline colour at its edge.
  const TBitmap32& b = Caption()->Bitmap();
  bool outline = false;
  for (int i = 0; i < b.Width() * b.Height() && !outline; ++i) outline = (b.Bits()[i] | 0xFF000000u) == 0xFFBBEEA6u;
  EXPECT_TRUE(outline);
  // An index without a style changes nothing.
  F().ApplyTextStyleIndex(11);
  EXPECT_EQ(F().FoColo->Color32(), 0xFF9933FFu);
}

TEST_F(TextTool, SampleWindowAppliesTheSelectedStyle) {
  ASSERT_EQ(TXSamples->SPText->ImageCount(), 3);
  EXPECT_TRUE(TXSamples->SPText->ImageCaption(0).isEmpty());
  ASSERT_TRUE(OpenAt(30));

  // A double click with nothing selected leaves the window open and the text as it was.
  TXSamples->Show();
  TXSamples->SPText->SetSelectedImage(-1);
  TXSamples->SPTextDblClick(TXSamples->SPText);
  EXPECT_TRUE(TXSamples->Visible());
  EXPECT_FALSE(F().Contas->Checked());
  // With a sample selected the style applies at once and the window closes.
  TXSamples->SPText->SetSelectedImage(2);
  TXSamples->SPTextDblClick(TXSamples->SPText);
  EXPECT_FALSE(TXSamples->Visible());
  EXPECT_TRUE(F().Contas->Checked());
  EXPECT_EQ(F().FoColo->Color32(), 0xFFFF00FFu);

  // "Стиль": OK applies the selection, "Закрыть" nothing.
  script_->QueueModal("TXSamples", mrCancel, [](TForm&) { TXSamples->SPText->SetSelectedImage(1); });
  F().Button20->Click();
  EXPECT_EQ(F().FoColo->Color32(), 0xFFFF00FFu);
  script_->QueueModal("TXSamples", mrOk, [](TForm&) { TXSamples->SPText->SetSelectedImage(1); });
  F().Button20->Click();
  EXPECT_EQ(F().FoColo->Color32(), 0xFF0000FFu);
  EXPECT_EQ(F().ShadColor->Color32(), 0xFF000000u);
  EXPECT_EQ(Captions().size(), 1u);
}

TEST_F(TextTool, TextBoxKeepsAlignmentsAndItsMenu) {
  ASSERT_TRUE(OpenAt(30));
  F().Rtf->SetText("one\ntwo");
  F().ToolButton11->Click();
  EXPECT_EQ(F().Rtf->LineAlignment(0), TParaAlign::Right);
  EXPECT_EQ(F().Rtf->LineAlignment(1), TParaAlign::Right);
  EXPECT_FALSE(F().Rtf->textCursor().hasSelection());

  // The editing keys act on the text.
  F().Rtf->setFocus();
  QTest::keyClick(F().Rtf, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(F().Rtf, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "one\ntwo");
  QTest::keyClick(F().Rtf, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(F().Rtf, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(F().Rtf->Lines(), QStringList({"one", "twoone", "two"}));

  F().TextMenuPopup();
  EXPECT_TRUE(F().N117->Enabled());
  QApplication::clipboard()->clear();
  F().TextMenuPopup();
  EXPECT_FALSE(F().N117->Enabled());
  F().N119->Items(3)->Click();
  EXPECT_EQ(F().Rtf->Text(), QString::fromUtf8("С Днём Рождения!"));
  F().N114->Click();
  EXPECT_TRUE(F().Rtf->Text().isEmpty());
}

TEST_F(TextTool, ThePickedColourRedrawsTheCaption) {
  TBitmapLayer* caption = OpenAt(30);
  ASSERT_TRUE(caption);
  F().ToolButton21->Click();
  ASSERT_TRUE(STC->Visible());
  // The click on the photo beside the caption unselects it; the pick still redraws it.
  F().SetSelection(nullptr);
  STC->SetColor(0x0000FF);  // red
  STC->Button2->Click();
  EXPECT_EQ(F().FoColo->Color32(), 0xFFFF0000u);
  ASSERT_TRUE(Caption());
  EXPECT_NE(Caption(), caption);

  // Any other colour comes from the colour dialog, and the caption is drawn again in it; a
  // cancelled dialog changes nothing.
  TBitmapLayer* picked = Caption();
  script_->QueueColorCancel();
  F().FoColo->Click();
  EXPECT_EQ(F().FoColo->Color32(), 0xFFFF0000u);
  EXPECT_EQ(Caption(), picked);
  script_->QueueColor(TColor(0x30A020));
  F().FoColo->Click();
  EXPECT_EQ(F().FoColo->Color32(), 0xFF20A030u);
  ASSERT_TRUE(Caption());
  EXPECT_NE(Caption(), picked);
  const TBitmap32& b = Caption()->Bitmap();
  bool drawn = false;
  for (int i = 0; i < b.Width() * b.Height() && !drawn; ++i) drawn = (b.Bits()[i] | 0xFF000000u) == 0xFF20A030u;
  EXPECT_TRUE(drawn);
}

}  // namespace
