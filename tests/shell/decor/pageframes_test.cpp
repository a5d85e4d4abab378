// "Новый проект" on Ctrl+N, and the frames and masks panels on the photo.
#include "platform/forms/header.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "projects/newpage.h"
#include "projects/photoframe.h"
#include "shell/core/bmpmanager.h"
#include "tests/shell/shell_fixture.h"

#include <QDir>

namespace {

void WritePicture(const QString& path, int w, int h, TRGB colour) {
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixelRGB(x, y, colour);
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

class PageFrames : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    QDir(folder_.path()).mkpath("SFrames");
    QDir(folder_.path()).mkpath(QString::fromUtf8("Masks/Прямоугольная"));
    WritePicture(Path("SFrames/01.png"), 16, 16, TRGB{0, 0, 200});
    WritePicture(Path(QString::fromUtf8("Masks/Прямоугольная/01.png")), 8, 8, TRGB{0, 0, 0});
    CreateWindows();
    MainForm->resize(1000, 900);
    MainForm->show();
    MainForm->LoadFrameAndMaskThumbnails();
  }
  TBitmap32& Doc() { return MainForm->ImgView->Bitmap(); }
  void NewPhoto(int w, int h, TColor32 colour = 0xFF336699u) {
    TBitmap32 b(w, h);
    b.Clear(colour);
    MainForm->TakeNewDocument(b, "photo", false);
    MainForm->IsModified = false;
  }
  // Answers the page dialog with OK after `setup`.
  void AnswerPage(std::function<void(TTemplates&)> setup) {
    script_->QueueModal("Templates", mrOk, [setup](TForm& f) {
      auto& t = dynamic_cast<TTemplates&>(f);
      setup(t);
      t.Timer1->Timer();
    });
  }
  int HistoryLines() const { return MainForm->HList->ItemCount(); }
  // The middle pixel of the photo as the last history step recorded it.
  TColor32 HistoryPixel() const { return MainForm->PanelBackup->Pixel(30, 20); }
};

TEST_F(PageFrames, CtrlNMakesAnA4PageInMillimetres) {
  NewPhoto(40, 30);
  MainForm->CommitHistoryStep("step");
  MainForm->IsModified = false;
  ASSERT_TRUE(MainForm->mnFileNew->Enabled());
  AnswerPage([](TTemplates& t) {
    t.Edit3->SetText("300");
    t.Shabl->SetItemIndex(1);
  });
  MainForm->mnFileNew->Click();
  EXPECT_EQ(script_->Pending(), 0);
  ASSERT_EQ(Doc().Width(), 3508);
  ASSERT_EQ(Doc().Height(), 2480);
  EXPECT_EQ(Doc().Pixel(1754, 1240), 0xFFFFFFFFu);
  EXPECT_EQ(MainForm->MKWidth->Text(), "3508");
  EXPECT_EQ(MainForm->MKHeight->Text(), "2480");
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), MainForm->Messages("nd_NewProject"));
  EXPECT_EQ(HistoryLines(), 1);
  EXPECT_TRUE(MainForm->IsModified);
  EXPECT_TRUE(MainForm->SidePanel->Visible());
}

// In millimetres with "Вариант пользователя" the fields hold millimetres, not pixels.
TEST_F(PageFrames, UserSizeInMillimetresIsConverted) {
  AnswerPage([](TTemplates& t) {
    t.Shabl->SetItemIndex(0);
    t.CEP->SetItemIndex(1);
    t.Edit1->SetText("100");
    t.Edit2->SetText("50");
  });
  MainForm->mnFileNewClick(nullptr);
  EXPECT_EQ(Doc().Width(), MillimetresToPixels(100, Templates->Resolution()));
  EXPECT_EQ(Doc().Height(), MillimetresToPixels(50, Templates->Resolution()));
  Templates->CEP->SetItemIndex(0);
}

// A page too large, a cancelled dialog and a cancelled save question leave the document,
// its history and its modified flag as they were; "No" to saving makes the page.
TEST_F(PageFrames, RefusalsKeepTheDocument) {
  NewPhoto(40, 30);
  MainForm->IsModified = true;
  AnswerPage([](TTemplates& t) {
    t.CEP->SetItemIndex(0);
    t.Edit1->SetText("32000");
    t.Edit2->SetText("32000");
  });
  script_->QueueMessage(mrOk);
  MainForm->mnFileNewClick(nullptr);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages()[0], MainForm->Messages("sm_PageSize"));
  EXPECT_EQ(Doc().Width(), 40);

  script_->QueueModal("Templates", mrCancel);
  MainForm->mnFileNewClick(nullptr);
  EXPECT_EQ(Doc().Width(), 40);

  AnswerPage([](TTemplates& t) {
    t.Edit1->SetText("300");
    t.Edit2->SetText("200");
  });
  script_->QueueMessage(mrCancel);  // "save changes?"
  MainForm->mnFileNewClick(nullptr);
  EXPECT_EQ(Messages().size(), 2);
  EXPECT_EQ(Doc().Width(), 40);
  EXPECT_TRUE(MainForm->IsModified);

  AnswerPage([](TTemplates&) {});
  script_->QueueMessage(mrNo);
  MainForm->mnFileNewClick(nullptr);
  EXPECT_EQ(Doc().Width(), 300);
  EXPECT_EQ(Doc().Height(), 200);
  EXPECT_EQ(script_->Pending(), 0);
}

// A page is made only when the document's working copies of it (the source image, the first
// history state, the panels' backup) can be had too; otherwise it is refused before the old
// document goes, which keeps its history. With memory enough it takes them all.
TEST_F(PageFrames, PageWithoutRoomForItsWorkingCopiesIsRefused) {
  NewPhoto(40, 30);
  MainForm->SourceImage->Assign(Doc());
  MainForm->CommitHistoryStep("step");
  MainForm->IsModified = false;
  AnswerPage([](TTemplates& t) {
    t.CEP->SetItemIndex(0);
    t.Shabl->SetItemIndex(0);
    t.Edit1->SetText("2000");
    t.Edit2->SetText("1500");
  });
  script_->QueueMessage(mrOk);
  {
    TPixelBudget budget(size_t(20) << 20);  // the 12 MB page fits, its copies do not
    MainForm->mnFileNewClick(nullptr);
  }
  EXPECT_EQ(Messages(), QStringList{MainForm->Messages("sm_NoMemory")});
  EXPECT_EQ(Doc().Width(), 40);
  EXPECT_EQ(MainForm->SourceImage->Width(), 40);
  EXPECT_EQ(HistoryLines(), 2);
  EXPECT_TRUE(MainForm->N2_UndoM->Enabled());
  EXPECT_FALSE(MainForm->IsModified);

  AnswerPage([](TTemplates&) {});
  MainForm->mnFileNewClick(nullptr);
  ASSERT_EQ(Doc().Width(), 2000);
  EXPECT_EQ(Doc().Pixel(1999, 1499), 0xFFFFFFFFu);
  EXPECT_EQ(MainForm->SourceImage->Width(), 2000);
  EXPECT_EQ(MainForm->SourceImage->Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(HistoryLines(), 1);
  ASSERT_NE(MainForm->BmpManager->GetBitmap(0), nullptr);
  EXPECT_EQ(MainForm->BmpManager->GetBitmap(0)->Width(), 2000);
  // The first step needs no new picture for its backup: it shares the recorded state.
  MainForm->N152->Click();  // negative
  EXPECT_EQ(HistoryLines(), 2);
  EXPECT_TRUE(MainForm->PanelBackup->Shared());
  EXPECT_EQ(MainForm->PanelBackup->Pixel(0, 0), 0xFF000000u);
}

TEST_F(PageFrames, FramePanelPreviewsCommitsAndCancels) {
  NewPhoto(200, 150);
  ASSERT_EQ(MainForm->BFrames->ImageCount(), 1);
  MainForm->N35->Click();
  ASSERT_TRUE(MainForm->FramePanel->Visible());
  EXPECT_EQ(MainForm->FramePanel->height(), 403);
  EXPECT_EQ(MainForm->FWid->Position(), 7);
  // Nothing chosen: no preview, no step.
  EXPECT_FALSE(MainForm->Button26->Enabled());
  EXPECT_FALSE(MainForm->Button26Click(nullptr));
  EXPECT_EQ(Doc().Width(), 200);

  MainForm->BFrames->SetSelectedImage(0);
  ASSERT_TRUE(MainForm->Button27->Enabled());
  const TFrameGeometry g = PhotoFrameGeometry(200, 150, 16, FrameDepth(200, 7), true);
  // Previews do not accumulate: each starts from the photo as the panel found it.
  MainForm->Button26->Click();
  MainForm->Button26->Click();
  EXPECT_EQ(Doc().Width(), g.Result.cx);
  EXPECT_EQ(Doc().Height(), g.Result.cy);
  MainForm->Button28->Click();  // "Отмена"
  EXPECT_EQ(Doc().Width(), 200);
  EXPECT_FALSE(MainForm->FramePanel->Visible());
  EXPECT_EQ(HistoryLines(), 1);

  MainForm->N35Click(nullptr);
  MainForm->SaveProp->SetChecked(false);
  MainForm->Button27->Click();  // "ОК"
  EXPECT_EQ(Doc().Width(), 200 + 2 * 14);
  EXPECT_EQ(Doc().Height(), 150 + 2 * 14);
  EXPECT_EQ(Doc().Pixel(0, 0), 0xFFC80000u);      // the tile
  EXPECT_EQ(Doc().Pixel(114, 89), 0xFF336699u);   // the photo
  EXPECT_EQ(HistoryLines(), 2);
  EXPECT_EQ(MainForm->HList->Item(1), MainForm->Messages("sm_Frame"));
  EXPECT_FALSE(MainForm->FramePanel->Visible());
  EXPECT_EQ(MainForm->Imagos->height(), 150);

  // The header's close box cancels like "Отмена"; so does another panel opening.
  MainForm->N35Click(nullptr);
  MainForm->Button26Click(nullptr);
  MainForm->HeaderControl10->ClickSection(1);
  EXPECT_EQ(Doc().Width(), 228);
  MainForm->N35Click(nullptr);
  MainForm->Button26Click(nullptr);
  MainForm->N72Click(nullptr);
  EXPECT_EQ(Doc().Width(), 228);
  EXPECT_FALSE(MainForm->FramePanel->Visible());
}

TEST_F(PageFrames, UnreadableTileIsReportedAndThePhotoStays) {
  NewPhoto(60, 40);
  WriteBytes(Path("SFrames/01.png"), "not a picture");
  MainForm->N35Click(nullptr);
  MainForm->BFrames->SetSelectedImage(0);
  script_->QueueMessage(mrOk);
  MainForm->Button27Click(nullptr);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(MainForm->Messages("sm_MissingFile")));
  EXPECT_EQ(Doc().Width(), 60);
  EXPECT_EQ(HistoryLines(), 1);
  EXPECT_TRUE(MainForm->FramePanel->Visible());
}

TEST_F(PageFrames, MaskPanelShapesBackgroundsAndCommits) {
  NewPhoto(60, 40, 0xFF00FF00u);
  ASSERT_EQ(MainForm->MaskForm->ItemIndex(), 0);
  ASSERT_EQ(MainForm->SMaska->ImageCount(), 1);
  EXPECT_TRUE(MainForm->SMaska->ImageBottomText(0).isEmpty());
  MainForm->N72->Click();
  ASSERT_TRUE(MainForm->MaskPanel->Visible());
  EXPECT_EQ(MainForm->MaskPanel->height(), 400);
  EXPECT_FALSE(MainForm->Button30->Enabled());

  // Choosing a mask previews at once (black mask: the background alone).
  MainForm->SMaska->SetSelectedImage(0);
  EXPECT_TRUE(MainForm->Button30->Enabled());
  EXPECT_EQ(Doc().Pixel(30, 20), 0xFFFFFFFFu);  // white at design time
  script_->QueueColor(0x000000FF);               // red, as the framework writes it
  MainForm->MaskColor->Click();
  EXPECT_EQ(Doc().Pixel(30, 20), 0xFFFF0000u);
  MainForm->MaskBack->SetItemIndex(1);  // pale photo on white
  const TColor32 pale = Doc().Pixel(30, 20);
  EXPECT_GT(RedComponent(pale), 200);
  EXPECT_GT(GreenComponent(pale), 240);
  MainForm->Button30->Click();
  EXPECT_EQ(HistoryLines(), 2);
  EXPECT_EQ(MainForm->HList->Item(1), MainForm->Messages("sm_Mask"));
  EXPECT_FALSE(MainForm->MaskPanel->Visible());
  EXPECT_EQ(Doc().Width(), 60);

  // With the panel closed, a change of the lists (as a language change makes) previews nothing.
  MainForm->SMaska->SetSelectedImage(0);
  MainForm->MaskBack->SetItemIndex(2);
  EXPECT_EQ(Doc().Pixel(30, 20), HistoryPixel());

  // A shape without a folder leaves the list empty and the buttons waiting.
  MainForm->MaskForm->SetItemIndex(2);
  EXPECT_EQ(MainForm->SMaska->ImageCount(), 0);
  EXPECT_FALSE(MainForm->Button29->Enabled());
  MainForm->MaskForm->SetItemIndex(0);
  EXPECT_EQ(MainForm->SMaska->ImageCount(), 1);
}

}  // namespace
