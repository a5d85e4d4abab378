// The edit panel on a small photo: the openers and their pages, the previews made afresh from
// the backup, "ОК", "Отмена" and "Сброс", the crop frame with its presets and numbers, the
// crop itself and the return to the opened photo.
#include "platform/forms/updown.h"
#include "platform/gr32/views/image32.h"
#include "shell/core/bmpmanager.h"
#include "shell/core/docrules.h"
#include "tests/shell/shell_fixture.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

class EditPanel : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
  }
  // A 40 x 30 photo whose pixel (x, y) is (100 + x, 50 + y, 128), opened as a document
  // (so that it is also the photo to return to).
  void NewPhoto() {
    TBitmap32 b(40, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) b.SetPixel(x, y, Color32(uint8_t(100 + x), uint8_t(50 + y), 128));
    MainForm->TakeNewDocument(b, "test", false);
    MainForm->SourceImage->Assign(Photo());
  }
  QString LastCaption() { return MainForm->HList->Items().last(); }
  TPositionedLayer* Frame() { return MainForm->CropFrame(); }
  static void Release(TTrackBar* bar, int position) {
    bar->SetPosition(position);
    bar->OnMouseUp(bar);
  }
};

TEST_F(EditPanel, EachOpenerShowsOnlyItsPageAndOkRecordsItsStepUntouched) {
  struct Row {
    TMenuItem* TMainForm::*item;
    int page;
    const char* caption;
  };
  const Row rows[] = {{&TMainForm::N73, 0, "Яркость и контрастность"},
                      {&TMainForm::N85, 1, "Цветовой баланc"},
                      {&TMainForm::N86, 2, "Оттенки и насыщенность"},
                      {&TMainForm::N96, 3, "Поворот"},
                      {&TMainForm::N87, 4, "Кадрирование"}};
  // Without a document no opener shows the panel.
  for (const Row& r : rows) {
    (MainForm->*r.item)->Click();
    EXPECT_FALSE(MainForm->EditPanel->Visible());
  }
  NewPhoto();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    const int steps = MainForm->HList->ItemCount();
    (MainForm->*r.item)->Click();
    ASSERT_TRUE(MainForm->EditPanel->isVisibleTo(MainForm));
    EXPECT_EQ(MainForm->EditMTab->ActivePageIndex(), r.page);
    for (int i = 0; i < MainForm->EditMTab->PageCount(); ++i)
      EXPECT_EQ(MainForm->EditMTab->isTabVisible(i), i == r.page) << i;
    EXPECT_EQ(r.page == 4 ? MainForm->BtCrop->Down() : MainForm->mtArrow->Down(), true);
    MainForm->Button11->Click();
    EXPECT_EQ(MainForm->HList->ItemCount(), steps + 1);
    EXPECT_EQ(LastCaption(), QString::fromUtf8(r.caption));
    EXPECT_FALSE(MainForm->EditPanel->Visible());
  }
  // The crop page's "ОК" hands the view back to the arrow tool.
  EXPECT_TRUE(MainForm->mtArrow->Down());
}

TEST_F(EditPanel, PreviewsStartFromTheBackupAndCancelOrResetPutItBack) {
  NewPhoto();
  const TBitmap32 original(Photo());
  const auto same = [&](const TBitmap32& a) {
    if (a.Width() != Photo().Width() || a.Height() != Photo().Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.Pixel(x, y) != Photo().Pixel(x, y)) return false;
    return true;
  };
  MainForm->N73->Click();
  // Brightness 1 and -1 count as untouched; 2 changes the photo.
  Release(MainForm->EBrid, 1);
  EXPECT_TRUE(same(original));
  Release(MainForm->EBrid, -1);
  EXPECT_TRUE(same(original));
  Release(MainForm->EBrid, 2);
  EXPECT_FALSE(same(original));
  // Previews never pile up: 100 after 2 is 100 on the backup.
  Release(MainForm->EBrid, 100);
  TBitmap32 once(original);
  TMainForm::ApplyBrightness(once, 100);
  EXPECT_TRUE(same(once));
  MainForm->Button13->Click();  // "Сброс": back to the backup, the panel stays
  EXPECT_TRUE(same(original));
  EXPECT_EQ(MainForm->EBrid->Position(), 0);
  EXPECT_TRUE(MainForm->EditPanel->Visible());
  MainForm->Button12->Click();
  EXPECT_FALSE(MainForm->EditPanel->Visible());

  MainForm->N85->Click();
  Release(MainForm->ERed, 60);
  EXPECT_EQ(Photo().Pixel(0, 0), Color32(147, 50, 128));  // 100 + (100 * 120) div 255
  MainForm->Button12->Click();
  EXPECT_TRUE(same(original));

  MainForm->N86->Click();
  Release(MainForm->ESat, -250);
  // (105, 55, 128) loses its colour: the channels come within a step of each other.
  const TColor32 grey = Photo().Pixel(5, 5);
  const int spread = std::max({RedComponent(grey), GreenComponent(grey), BlueComponent(grey)}) -
                     std::min({RedComponent(grey), GreenComponent(grey), BlueComponent(grey)});
  EXPECT_LE(spread, 1);
  MainForm->N73->Click();  // another opener takes the preview back first
  EXPECT_TRUE(same(original));
  MainForm->Button12->Click();
}

TEST_F(EditPanel, RotationFollowsTheSliderTheTypedAngleAndTheButtons) {
  NewPhoto();
  MainForm->N96->Click();
  MainForm->sBitBtn2->Click();
  EXPECT_EQ(MainForm->ALV->Position(), 90);
  EXPECT_EQ(MainForm->Angle->Text(), "90");
  ASSERT_EQ(Photo().Width(), 30);
  ASSERT_EQ(Photo().Height(), 40);
  EXPECT_EQ(Photo().Pixel(29, 0), Color32(100, 50, 128));  // top-left went to the top-right
  MainForm->sBitBtn1->Click();
  EXPECT_EQ(Photo().Pixel(0, 39), Color32(100, 50, 128));  // from the backup, not from 90
  // Typing: a lone "-" stays as typed (the slider reads 0); a number moves the slider.
  MainForm->Angle->setText("-");
  EXPECT_EQ(MainForm->ALV->Position(), 0);
  EXPECT_EQ(MainForm->Angle->Text(), "-");
  MainForm->Angle->selectAll();
  QTest::keyClicks(MainForm->Angle, "45");
  EXPECT_EQ(MainForm->ALV->Position(), 45);
  EXPECT_EQ(Photo().Width(), Photo().Height());
  EXPECT_EQ(Photo().Pixel(0, 0), 0xFFFFFFFFu);  // white corners
  MainForm->Angle->setText("500");
  EXPECT_EQ(MainForm->ALV->Position(), 180);
  MainForm->Button12->Click();
  EXPECT_EQ(Photo().Width(), 40);
  EXPECT_EQ(MainForm->ALV->Position(), 0);
}

TEST_F(EditPanel, CropFrameIsCutAtTheEdgeAndTheCropClearsEveryLayer) {
  NewPhoto();
  MainForm->CreatePositionedLayer();  // a layer of the document, such as a caption
  MainForm->N87->Click();
  ASSERT_NE(Frame(), nullptr);
  EXPECT_EQ(MainForm->SelectedLayer, Frame());
  EXPECT_EQ(Frame()->Tag, 4);
  EXPECT_DOUBLE_EQ(Frame()->Location().Left, 2);
  EXPECT_DOUBLE_EQ(Frame()->Location().Bottom, 28);
  // Painted over the view: grey over the photo outside the frame, nothing inside it or
  // beyond the photo.
  {
    const TRect B = MainForm->ImgView->GetBitmapRect();
    const TFloatRect L = Frame()->GetPaintLocation();
    TBitmap32 buffer(MainForm->ImgView->width(), MainForm->ImgView->height());
    buffer.Clear(0xFF000000u);
    MainForm->PaintCropFrame(Frame(), buffer);
    const int midY = int((L.Top + L.Bottom) / 2);
    const TColor32 shaded = buffer.Pixel(B.Left, midY);
    EXPECT_NE(shaded, 0xFF000000u);
    EXPECT_EQ(RedComponent(shaded), BlueComponent(shaded));
    EXPECT_EQ(buffer.Pixel(B.Left + 5, B.Top), shaded);
    EXPECT_EQ(buffer.Pixel(int((L.Left + L.Right) / 2), midY), 0xFF000000u);
    ASSERT_GT(B.Left, 0);
    EXPECT_EQ(buffer.Pixel(B.Left - 1, midY), 0xFF000000u);
  }
  // Dragged beyond the right edge, then deselected: "ОК" still crops to it.
  Frame()->SetLocation({30, 5, 70, 15});
  MainForm->SetSelection(nullptr);
  MainForm->Button11->Click();
  EXPECT_EQ(Photo().Width(), 10);
  EXPECT_EQ(Photo().Height(), 10);
  EXPECT_EQ(Photo().Pixel(0, 0), Color32(130, 55, 128));
  EXPECT_EQ(MainForm->ImgView->Layers().Count(), 0);
  EXPECT_EQ(MainForm->SelectedLayer, nullptr);
  EXPECT_EQ(MainForm->RubberBand, nullptr);
  EXPECT_EQ(LastCaption(), "Кадрирование");
  EXPECT_EQ(MainForm->StatusBar1->PanelText(1), "10x10");
  EXPECT_EQ(MainForm->EditMTab->ActivePageIndex(), 0);

  // A crop page whose frame is gone records nothing and keeps the document's layers.
  MainForm->N87->Click();
  MainForm->RemoveToolLayer();
  TPositionedLayer* kept = MainForm->CreatePositionedLayer();
  const int steps = MainForm->HList->ItemCount();
  MainForm->Button11->Click();
  EXPECT_EQ(MainForm->HList->ItemCount(), steps);
  EXPECT_GE(MainForm->ImgView->Layers().IndexOf(kept), 0);
  EXPECT_EQ(Photo().Width(), 10);
}

TEST_F(EditPanel, DoubleClickOnTheCropPageCrops) {
  NewPhoto();
  MainForm->N87->Click();
  // A real double click inside the frame: the frame and its handles go away under the mouse.
  const TRect B = MainForm->ImgView->GetBitmapRect();
  const QPoint inside((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  QTest::mouseClick(MainForm->ImgView, Qt::LeftButton, {}, inside);
  QTest::mouseDClick(MainForm->ImgView, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(MainForm->ImgView, Qt::LeftButton, {}, inside);
  QTest::mouseMove(MainForm->ImgView, inside + QPoint(3, 3));
  EXPECT_EQ(Photo().Width(), 36);
  EXPECT_EQ(Photo().Height(), 26);
  EXPECT_EQ(LastCaption(), "Кадрирование");
}

TEST_F(EditPanel, FrameDraggedWithTheMouseStaysOnThePhoto) {
  NewPhoto();
  MainForm->N87->Click();
  ASSERT_TRUE(MainForm->BtCrop->Down());
  const TRect B = MainForm->ImgView->GetBitmapRect();
  const QPoint inside((B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2);
  QTest::mousePress(MainForm->ImgView, Qt::LeftButton, {}, inside);
  for (int step = 1; step <= 4; ++step) {
    QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(40 * step, 0)),
                     MainForm->ImgView->mapToGlobal(QPointF(inside + QPoint(40 * step, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(MainForm->ImgView, &move);
  }
  QTest::mouseRelease(MainForm->ImgView, Qt::LeftButton, {}, inside + QPoint(160, 0));
  const TFloatRect f = Frame()->Location();
  EXPECT_DOUBLE_EQ(f.Right, 40);  // stopped at the photo's right edge, its size kept
  EXPECT_DOUBLE_EQ(f.Right - f.Left, 36);
  EXPECT_DOUBLE_EQ(f.Top, 2);
  MainForm->Button11->Click();
  EXPECT_EQ(Photo().Width(), 36);
  EXPECT_EQ(Photo().Pixel(0, 0), Color32(104, 52, 128));
}

// The status bar shows the frame's size as the frame is after each step of a corner drag,
// and still after the release: the size the crop then gives.
TEST_F(EditPanel, StatusShowsTheFrameSizeAfterEachStepOfACornerDrag) {
  NewPhoto();
  MainForm->N87->Click();
  const TFloatRect start = Frame()->GetPaintLocation();
  const QPoint corner(int(std::lround(start.Right)), int(std::lround(start.Bottom)));
  QTest::mousePress(MainForm->ImgView, Qt::LeftButton, {}, corner);
  auto sizeText = [this] {
    const TFloatRect f = Frame()->Location();
    return QString("%1x%2").arg(std::lround(f.Right - f.Left)).arg(std::lround(f.Bottom - f.Top));
  };
  const QPoint steps[] = {{-3, -2}, {-7, -5}, {-12, -9}, {-10, -8}};
  for (const QPoint& step : steps) {
    const QPointF at = corner + step;
    QMouseEvent move(QEvent::MouseMove, at, MainForm->ImgView->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(MainForm->ImgView, &move);
    EXPECT_EQ(MainForm->StatusBar1->PanelText(1), sizeText()) << step.x();
  }
  QTest::mouseRelease(MainForm->ImgView, Qt::LeftButton, {}, corner + steps[3]);
  const TFloatRect f = Frame()->Location();
  const double scale = MainForm->ImgView->Scale();
  EXPECT_NEAR(f.Right - f.Left, 36 - 10 / scale, 1e-9);  // the frame did follow the mouse
  EXPECT_EQ(MainForm->StatusBar1->PanelText(1), sizeText());
  const QString shown = MainForm->StatusBar1->PanelText(1);
  MainForm->Button11->Click();
  EXPECT_EQ(QString("%1x%2").arg(Photo().Width()).arg(Photo().Height()), shown);
}

TEST_F(EditPanel, PresetsAndNumbersShapeTheFrame) {
  NewPhoto();
  MainForm->N87->Click();
  EXPECT_FALSE(MainForm->CropsP->Enabled());
  MainForm->CropProp->SetChecked(true);
  EXPECT_TRUE(MainForm->CropsP->Enabled());
  EXPECT_TRUE(MainForm->Edit6->Enabled());
  // "Квадрат": the fields take 100 x 100 and the frame its proportion.
  MainForm->CropsP->SetItemIndex(1);
  EXPECT_EQ(MainForm->Edit6->Text(), "100");
  EXPECT_EQ(MainForm->Edit7->Text(), "100");
  const TFloatRect& f = Frame()->Location();
  EXPECT_DOUBLE_EQ(f.Bottom - f.Top, f.Right - f.Left);
  // "Не выбрано" leaves the numbers as they were.
  MainForm->CropaW->SetPosition(300);
  MainForm->CropaH->SetPosition(200);
  MainForm->CropsP->SetItemIndex(0);
  EXPECT_EQ(MainForm->CropaW->Position(), 300);
  EXPECT_EQ(MainForm->CropaH->Position(), 200);
  // "Портретные" turns a preset upright: the fields show the preset as listed, the frame stands.
  MainForm->Obrat->SetChecked(true);
  MainForm->CropsP->SetItemIndex(4);
  EXPECT_EQ(MainForm->CropaW->Position(), 1772);
  EXPECT_EQ(MainForm->CropaH->Position(), 1181);
  EXPECT_GT(Frame()->Location().Bottom - Frame()->Location().Top, Frame()->Location().Right - Frame()->Location().Left);
  // Exact size: a typed width moves its up-down and the frame; a number out of range is
  // left as typed and changes nothing.
  MainForm->Obrat->SetChecked(false);
  MainForm->CropPrec->SetChecked(true);
  MainForm->Edit6->selectAll();
  QTest::keyClicks(MainForm->Edit6, "120");
  EXPECT_EQ(MainForm->CropaW->Position(), 120);
  EXPECT_DOUBLE_EQ(Frame()->Location().Right - Frame()->Location().Left, 120);
  EXPECT_DOUBLE_EQ(Frame()->Location().Bottom - Frame()->Location().Top, 1181);
  MainForm->Edit6->selectAll();
  QTest::keyClicks(MainForm->Edit6, "7");
  EXPECT_EQ(MainForm->Edit6->Text(), "7");
  EXPECT_EQ(MainForm->CropaW->Position(), 120);
  // The drag rules read the same numbers while the crop page is open.
  EXPECT_EQ(MainForm->ResizeContext().cropW, 120);
  EXPECT_TRUE(MainForm->ResizeContext().cropPage);
  // Free mode disables the numbers again.
  MainForm->CropFree->SetChecked(true);
  EXPECT_FALSE(MainForm->Edit6->Enabled());
  MainForm->Button12->Click();
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_TRUE(MainForm->mtArrow->Down());
}

TEST_F(EditPanel, ReturnToTheOpenedPhotoNeedsAHistoryAndRecordsIt) {
  MainForm->N8->SubMenu()->aboutToShow();
  EXPECT_FALSE(MainForm->N71->Enabled());
  NewPhoto();
  MainForm->N98->Click();  // mirror: a step away from the opened photo
  ASSERT_NE(Photo().Pixel(0, 0), Color32(100, 50, 128));
  MainForm->N8->SubMenu()->aboutToShow();
  EXPECT_TRUE(MainForm->N71->Enabled());
  MainForm->N71->Click();
  EXPECT_EQ(Photo().Pixel(0, 0), Color32(100, 50, 128));
  EXPECT_EQ(LastCaption(), "Исходное изображение");
}

}  // namespace
