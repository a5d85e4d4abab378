// The decoration panels on the main window: previews from the panel's starting copy, "ОК"
// with its history step, "Отмена", the pipette, the 3D composition's choices and the files
// they read.
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/forms/updown.h"
#include "projects/album.h"
#include "platform/forms/colorbox.h"
#include "shell/panels/smallwins.h"
#include "tests/shell/shell_fixture.h"

#include <QScrollArea>
#include <QScrollBar>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

constexpr TColor32 kPhoto = 0xFF336699u;

class DecorPanels : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
    TBitmap32 b(40, 30);
    b.Clear(kPhoto);
    MainForm->TakeNewDocument(b, "test", false);
  }
  int Steps() const { return MainForm->HList->ItemCount(); }
  QString LastStep() const { return MainForm->HList->Items().last(); }
  // A picture of one grey level in the program folder.
  void WritePicture(const QString& relative, int w, int h, uint8_t level) {
    QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
    TIEBitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bmp.SetPixelRGB(x, y, TRGB{level, level, level});
    TImageEnIO io(&bmp);
    io.SaveToFile(Path(relative).toStdString());
  }
  bool PhotoUnchanged() { return Photo().Width() == 40 && Photo().Height() == 30 && Photo().Pixel(0, 0) == kPhoto; }
};

TEST_F(DecorPanels, BordersPreviewFromTheStartingCopyAndRecordOnOk) {
  const int steps = Steps();
  MainForm->N113->OnClick(MainForm->N113);
  ASSERT_TRUE(MainForm->Borders->Visible());
  EXPECT_EQ(MainForm->Borders->height(), 308);
  // The first preview: every border 20/400 of the width, in the design colour.
  EXPECT_EQ(Photo().Width(), 44);
  EXPECT_EQ(Photo().Height(), 34);
  EXPECT_EQ(Photo().Pixel(0, 0), Color32FromWin(0x9FB7FD));
  EXPECT_EQ(Photo().Pixel(2, 2), kPhoto);

  // A number typed into an edit previews on the key's release; previews never pile up.
  MainForm->Bord_left->Associate()->SetText("100");
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, "0");
  QCoreApplication::sendEvent(MainForm->Bord_left->Associate(), &release);
  EXPECT_EQ(Photo().Width(), 40 + 10 + 2);
  EXPECT_EQ(Photo().Pixel(9, 10), Color32FromWin(0x9FB7FD));
  EXPECT_EQ(Photo().Pixel(10, 10), kPhoto);

  // "+5" on all four, the contour, "Сброс".
  MainForm->Image1Click(MainForm->Image1);
  EXPECT_EQ(MainForm->Bord_up->Associate()->Text(), "25");
  EXPECT_EQ(MainForm->Bord_left->Associate()->Text(), "105");
  MainForm->Button16Click(MainForm->Button16);
  EXPECT_EQ(MainForm->Bord_left->Position(), 20);
  MainForm->Cont->SetPosition(1);
  MainForm->Bord_upMouseUp(MainForm->Cont);
  EXPECT_EQ(Photo().Pixel(1, 1), 0xFFFFFFFFu);  // the white contour around the photo
  EXPECT_EQ(Photo().Pixel(0, 0), Color32FromWin(0x9FB7FD));

  // A colour picked with the pipette while the panel shows becomes the border colour.
  MainForm->ColClick(MainForm->Col);
  ASSERT_TRUE(STC->Visible());
  EXPECT_TRUE(MainForm->Col->Down());
  MainForm->ApplyPickedColor(0x0000FF);
  STC->Button1->Click();
  EXPECT_FALSE(MainForm->Col->Down());
  EXPECT_EQ(Photo().Pixel(0, 0), 0xFFFF0000u);

  MainForm->Button14Click(MainForm->Button14);
  EXPECT_FALSE(MainForm->Borders->Visible());
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(LastStep(), MainForm->Messages("sm_Borders"));
  EXPECT_EQ(Photo().Width(), 44);

  // "Отменить" and the header's close box put the photo back without a step.
  for (int viaHeader = 0; viaHeader < 2; ++viaHeader) {
    MainForm->N113Click(MainForm->N113);
    EXPECT_EQ(Photo().Width(), 48);
    if (viaHeader) MainForm->HeaderControl6->ClickSection(1);
    else MainForm->Button15Click(MainForm->Button15);
    EXPECT_EQ(Photo().Width(), 44);
    EXPECT_FALSE(MainForm->Borders->Visible());
  }
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(DecorPanels, OpeningAnotherPanelTakesBackAPreview) {
  MainForm->N139Click(MainForm->N139);
  EXPECT_NE(Photo().Pixel(0, 0), kPhoto);  // the outline shows at once
  MainForm->N113Click(MainForm->N113);   // borders: their own preview, from the plain photo
  EXPECT_EQ(Photo().Pixel(2, 2), kPhoto);
  EXPECT_FALSE(MainForm->ButPanel->Visible());
  MainForm->HideSidePanels();
  EXPECT_TRUE(PhotoUnchanged());
}

TEST_F(DecorPanels, OutlineFollowsItsControls) {
  const int steps = Steps();
  MainForm->N139Click(MainForm->N139);
  EXPECT_EQ(MainForm->ButPanel->height(), 227);
  const TColor32 first = Photo().Pixel(0, 0);
  EXPECT_GT(RedComponent(first), RedComponent(kPhoto));  // top-left edge lit
  MainForm->Glub->SetPosition(100);
  EXPECT_GT(RedComponent(Photo().Pixel(0, 0)), RedComponent(first));
  MainForm->Button25Click(MainForm->Button25);
  EXPECT_TRUE(PhotoUnchanged());
  MainForm->N139Click(MainForm->N139);
  MainForm->Button24Click(MainForm->Button24);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(LastStep(), MainForm->Messages("sm_Buttonize"));
  EXPECT_FALSE(MainForm->ButPanel->Visible());
}

TEST_F(DecorPanels, ReflectionNeedsItsFadeMask) {
  const int steps = Steps();
  MainForm->N217Click(MainForm->N217);
  EXPECT_EQ(MainForm->DmReflex->height(), 180);
  script_->QueueMessage(mrOk);
  MainForm->Button23Click(MainForm->Button23);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains(Path("Data/Special/MaskRef01.jpg"))) << Messages()[0].toStdString();
  EXPECT_TRUE(PhotoUnchanged());
  EXPECT_EQ(Steps(), steps);
  EXPECT_TRUE(MainForm->DmReflex->Visible());

  WritePicture("Data/Special/MaskRef01.jpg", 16, 16, 255);
  MainForm->RefColor->SetColor(0x00FF00);
  MainForm->Button23Click(MainForm->Button23);
  EXPECT_EQ(Photo().Width(), 40);
  EXPECT_EQ(Photo().Height(), 48);
  EXPECT_EQ(Photo().Pixel(39, 47), 0xFF00FF00u);  // the background colour
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(LastStep(), MainForm->Messages("sm_Reflect"));
}

TEST_F(DecorPanels, CompositionWaitsForAThumbnailAndItsMasks) {
  for (int i = 1; i <= 9; ++i) WritePicture(QString("Data/Pers/%1.jpg").arg(i), 20, 20, uint8_t(20 * i));
  MainForm->LoadCompos3D();
  ASSERT_EQ(MainForm->Compos3D->ImageCount(), 9);
  const int steps = Steps();
  // The side panel's column as high as asked, through the window's height.
  QWidget* column = MainForm->SidePanel->parentWidget();
  const auto setColumn = [&](int wanted) {
    for (int i = 0; i < 3; ++i) {
      MainForm->resize(MainForm->width(), MainForm->height() + wanted - column->height());
      QApplication::processEvents();
    }
    ASSERT_EQ(column->height(), wanted);
  };
  setColumn(700);
  MainForm->N3D1Click(MainForm->N3D1);
  QApplication::processEvents();
  EXPECT_EQ(MainForm->PersPanel->height(), 416);
  // It stands in the side panel, risen from its top of 400 just enough to show whole in the
  // low column, under the stacked panels; with room it stands at 400.
  EXPECT_EQ(MainForm->PersPanel->parentWidget(), MainForm->SidePanel);
  EXPECT_EQ(MainForm->PersPanel->geometry().top(), 700 - 416);
  EXPECT_GT(MainForm->PersPanel->geometry().top(), MainForm->Imagos->geometry().bottom());
  EXPECT_EQ(MainForm->PersPanel->width(), MainForm->SidePanel->width() - 4);
  setColumn(900);
  EXPECT_EQ(MainForm->PersPanel->geometry().top(), 400);
  // Lower than the stacked panels and the composition panel need: it stands under the
  // stack and the column scrolls to its bottom.
  setColumn(400);
  EXPECT_EQ(MainForm->PersPanel->geometry().top(), MainForm->Imagos->geometry().bottom() + 1 + 3);
  EXPECT_EQ(MainForm->SidePanel->height(), MainForm->PersPanel->geometry().bottom() + 1);
  EXPECT_EQ(static_cast<QScrollArea*>(column->parentWidget())->verticalScrollBar()->maximum(),
            MainForm->SidePanel->height() - 400);
  EXPECT_EQ(MainForm->Imagos->height(), 29);  // folded to make room
  MainForm->HideSidePanels();
  EXPECT_EQ(MainForm->Imagos->height(), 150);
  MainForm->N3D1Click(MainForm->N3D1);

  // No thumbnail chosen, or one past the eight compositions: nothing happens.
  for (int pick : {-1, 8}) {
    MainForm->Compos3D->SetSelectedImage(pick);
    MainForm->Button38Click(MainForm->Button38);
    EXPECT_TRUE(PhotoUnchanged()) << pick;
    EXPECT_EQ(Steps(), steps) << pick;
    EXPECT_TRUE(Messages().isEmpty());
  }

  // Rounding reads the corner mask: missing, it is named and the photo stays.
  MainForm->Compos3D->SetSelectedImage(6);
  script_->QueueMessage(mrOk);
  MainForm->Button37Click(MainForm->Button37);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains(Path("Data/Special/Mask01.jpg")));
  EXPECT_TRUE(PhotoUnchanged());

  // The glow excludes rounding and shadow, and needs its own mask.
  MainForm->PRound->SetChecked(false);
  EXPECT_TRUE(MainForm->SvechP->Enabled());
  MainForm->ShadP->SetChecked(true);
  EXPECT_FALSE(MainForm->SvechP->Enabled());
  MainForm->ShadP->SetChecked(false);
  MainForm->SvechP->SetChecked(true);
  EXPECT_FALSE(MainForm->PRound->Enabled());
  EXPECT_FALSE(MainForm->ShadP->Enabled());
  script_->QueueMessage(mrOk);
  MainForm->Button37Click(MainForm->Button37);
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_TRUE(Messages()[1].contains(Path("Masks/M11.jpg")));
  WritePicture("Masks/M11.jpg", 16, 16, 255);
  // On a gradient page the background runs from one swatch colour to the other.
  MainForm->CompGK->SetChecked(true);
  EXPECT_TRUE(MainForm->Grad3D->Enabled());
  EXPECT_FALSE(MainForm->Comp3DColor->Enabled());
  EXPECT_TRUE(MainForm->CompReady->Enabled());  // the background catalogue is there
  EXPECT_FALSE(MainForm->ChooseBack->Enabled());  // but "Готовый" is not the choice
  MainForm->Grad3D->SetItemIndex(10);
  // A swatch opens the colour dialog on its colour and keeps the choice.
  script_->QueueColor(0x0000FF);
  MainForm->Grad3d1->Click();
  EXPECT_EQ(MainForm->Grad3d1->Color(), 0x0000FF);
  MainForm->Grad3d2->SetColor(0xFF0000);
  MainForm->Compos3D->SetSelectedImage(5);
  MainForm->Button38Click(MainForm->Button38);
  EXPECT_EQ(Photo().Width(), 52);  // 40 + 2 x round(0.15 x 40)
  EXPECT_EQ(Photo().Height(), 42);
  // Left of the turned photo the page is red, right of it blue.
  EXPECT_GT(RedComponent(Photo().Pixel(0, 0)), 200);
  EXPECT_LT(BlueComponent(Photo().Pixel(0, 0)), 60);
  EXPECT_GT(BlueComponent(Photo().Pixel(51, 1)), 200);
  EXPECT_LT(RedComponent(Photo().Pixel(51, 1)), 60);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(LastStep(), MainForm->Messages("sm_3D"));
  EXPECT_FALSE(MainForm->PersPanel->Visible());
  EXPECT_EQ(MainForm->Imagos->height(), 150);
}

// "Готовый" lays the catalogue's chosen background under the composition; one that cannot be
// read is named and the photo stays.
TEST_F(DecorPanels, CompositionOnACatalogueBackground) {
  for (int i = 1; i <= 8; ++i) WritePicture(QString("Data/Pers/%1.jpg").arg(i), 20, 20, uint8_t(20 * i));
  MainForm->LoadCompos3D();
  MainForm->N3D1Click(MainForm->N3D1);
  for (TCheckBox* c : {MainForm->PRound, MainForm->ShadP, MainForm->SvechP}) c->SetChecked(false);
  MainForm->Compos3D->SetSelectedImage(5);
  MainForm->CompReady->SetChecked(true);
  EXPECT_TRUE(MainForm->ChooseBack->Enabled());
  ASSERT_NE(Album, nullptr);

  QFile broken(Path("broken.jpg"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("\xFF\xD8\xFF\xE0 not a picture");
  broken.close();
  Album->BackName->SetText(Path("broken.jpg"));
  script_->QueueMessage(mrOk);
  EXPECT_FALSE(MainForm->Button37Click(MainForm->Button37));
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("broken.jpg"));
  EXPECT_TRUE(PhotoUnchanged());

  WritePicture("ready.bmp", 30, 20, 90);
  Album->BackName->SetText(Path("ready.bmp"));
  EXPECT_TRUE(MainForm->Button37Click(MainForm->Button37));
  EXPECT_EQ(Photo().Pixel(0, 0), Color32(90, 90, 90));  // the background, beside the turned photo
  MainForm->Button39Click(MainForm->Button39);
  EXPECT_TRUE(PhotoUnchanged());
}

TEST_F(DecorPanels, OldScrollPrintsOnThePaperTexture) {
  const int steps = Steps();
  MainForm->N181Click(MainForm->N181);
  EXPECT_EQ(MainForm->SvitPanel->height(), 206);
  MainForm->SvitKind->SetItemIndex(2);
  script_->QueueMessage(mrOk);
  MainForm->Button35Click(MainForm->Button35);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains(Path("Data/Canvas/3.jpg"))) << Messages()[0].toStdString();
  EXPECT_TRUE(PhotoUnchanged());

  WritePicture("Data/Canvas/3.jpg", 30, 20, 200);
  script_->QueueMessage(mrOk);
  MainForm->Button35Click(MainForm->Button35);
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_TRUE(Messages()[1].contains(Path("Area/Center.jpg")));
  EXPECT_EQ(Steps(), steps);

  WritePicture("Area/Center.jpg", 30, 20, 255);
  MainForm->Button35Click(MainForm->Button35);
  EXPECT_EQ(Messages().size(), 2);
  EXPECT_EQ(Photo().Width(), 40);
  EXPECT_EQ(Photo().Height(), 30);
  // The light margin ($C0C0C0, 12 over the neutral 180) lightens the grey-200 paper at the
  // edge; the dark photo darkens it inside.
  EXPECT_GT(RedComponent(Photo().Pixel(0, 15)), 205);
  EXPECT_LT(RedComponent(Photo().Pixel(20, 15)), 120);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(LastStep(), MainForm->Messages("sm_Svit"));
}

TEST_F(DecorPanels, DecorCommandsNeedAPhoto) {
  MainForm->N4Click(MainForm->mnImage);  // "Добавить границы" is on the image menu
  MainForm->N4Click(MainForm->mnDecor);
  for (TMenuItem* m : {MainForm->N113, MainForm->N139, MainForm->N217, MainForm->N3D1, MainForm->N181})
    EXPECT_TRUE(m->Enabled()) << m->Name().toStdString();
}

}  // namespace
