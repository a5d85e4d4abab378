// The document never loses a photographer's work on its own: a page made from a photo is
// saved under a new name beside it, opening another photo asks about unsaved changes first,
// and a preview taken back leaves the modified flag as it was.
#include "browser/form1.h"
#include "effects/colorform.h"
#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/ieimage/views/imageenmview.h"
#include "projects/calendarwindows.h"
#include "shell/decor/cardwindows.h"
#include "shell/decor/collagewindows.h"
#include "shell/core/recents.h"
#include "tests/shell/shell_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace {

// A picture of one colour, written by the program's own writer (the name gives the format).
void WritePicture(const QString& path, int w, int h, TRGB colour, bool cameraExif = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixelRGB(x, y, colour);
  TImageEnIO io(&bmp);
  if (cameraExif) {
    io.Params.EXIF_HasEXIFData = true;
    io.Params.EXIF_Make = "Acme";
  }
  io.Params.JPEG_Quality = 95;
  io.SaveToFile(path.toStdString());
}

class UnsavedEdits : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The data files the previewing panels read: a frame tile, an edge mask, a card with its
    // window mask, the 3D thumbnails and masks, a scroll paper.
    WritePicture(Path("SFrames/01.png"), 16, 16, TRGB{0, 0, 200});
    WritePicture(Path(QString::fromUtf8("Masks/Прямоугольная/01.png")), 8, 8, TRGB{0, 0, 0});
    WritePicture(Path("Cards/Frames/one.jpg"), 80, 60, TRGB{255, 255, 255});
    WritePicture(Path("Cards/Frames/one.jpg.jpeg"), 80, 60, TRGB{0, 0, 0});
    for (int i = 1; i <= 8; ++i) WritePicture(Path(QString("Data/Pers/%1.jpg").arg(i)), 20, 20, TRGB{90, 90, 90});
    WritePicture(Path("Data/Special/Mask01.jpg"), 16, 16, TRGB{255, 255, 255});
    WritePicture(Path("Data/Special/MaskRef01.jpg"), 16, 16, TRGB{255, 255, 255});
    WritePicture(Path("Data/Canvas/1.jpg"), 30, 20, TRGB{200, 200, 200});
    WritePicture(Path("Area/Center.jpg"), 30, 20, TRGB{255, 255, 255});
    CreateWindows();
    MainForm->ConnectCalendarWindows();
    MainForm->resize(1000, 800);
    MainForm->show();
    MainForm->LoadFrameAndMaskThumbnails();
    MainForm->LoadCardsAtStart();
    MainForm->LoadCompos3D();
  }
  TMainForm& F() { return *MainForm; }
  TBitmap32& Doc() { return MainForm->ImgView->Bitmap(); }
  // Pictures still laid over the photo (a rubber band left hidden does not count).
  int BitmapLayers() {
    int n = 0;
    for (int i = 0; i < F().ImgView->Layers().Count(); ++i)
      if (dynamic_cast<TBitmapLayer*>(F().ImgView->Layers().Items(i))) ++n;
    return n;
  }
  // "photo.jpg", with a camera's EXIF block, opened as an unmodified document.
  QString OpenPhoto() {
    const QString path = Path("photo.jpg");
    WritePicture(path, 120, 90, TRGB{200, 100, 50}, true);
    F().IsModified = false;  // each case starts from a fresh opening
    EXPECT_TRUE(F().LoadPhoto(path));
    return path;
  }
  void MakeCalendar() {
    script_->QueueModal("Templas", mrOk, [](TForm&) {
      Templas->CndForm->SetItemIndex(6);  // 1200 x 1600
      Templas->TempView->SetSelectedImage(-1);
    });
    F().N17Click(nullptr);
    ASSERT_TRUE(F().CalendarPan->Visible());
    F().CndmakeTimer(nullptr);
  }
  void MakeCard() {
    script_->QueueModal("SelectCard", mrCancel, [](TForm&) { SelectCard->btbtnOK->Click(); });
    F().N25Click(nullptr);
    ASSERT_TRUE(F().SetCard->Visible());
  }
  void MakeCollage() {
    QStringList files;
    for (int i = 0; i < 4; ++i) {
      files << Path(QString("album/p%1.jpg").arg(i));
      WritePicture(files.back(), 60, 40, TRGB{uint8_t(50 * i), 80, 120});
    }
    AddSome->CollagePhotos->Clear();
    for (const QString& f : files) AddSome->CollagePhotos->AppendFile(f);
    script_->QueueModal("AddSome", mrOk);
    F().N191Click(nullptr);
  }
};

// Ctrl+S on a calendar, a card or a collage, in the save mode that overwrites silently, shows
// the save dialog in the photo's folder with the photo's name and the page's suffix; the
// photo's file keeps its bytes, and the page saved under the new name carries none of the
// photo's EXIF data.
TEST_F(UnsavedEdits, PagesMadeFromAPhotoAreSavedUnderANewName) {
  struct Case {
    const char* kind;
    std::function<void()> make;
    QString folder, proposed;
  } cases[] = {
      {"calendar", [this] { MakeCalendar(); F().Button40Click(nullptr); }, folder_.path(), "photo-calendar.jpg"},
      {"card", [this] { MakeCard(); F().Button32Click(nullptr); }, folder_.path(), "photo-card.jpg"},
      {"collage", [this] { MakeCollage(); }, Path("album"), "p0-collage.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString photo = OpenPhoto();
    const QByteArray before = ReadBytes(photo);
    c.make();
    EXPECT_TRUE(F().IsModified);
    F().SavaModa->SetCaption("1");
    F().SaveMC->FilterIndex = 3;  // JPEG
    script_->QueueFileCancel();
    EXPECT_FALSE(F().mnSaveClick(nullptr));
    const TQuestion& asked = script_->Asked().back();
    EXPECT_EQ(asked.kind, TQuestion::Kind::SaveFile);
    EXPECT_EQ(asked.initialDir, c.folder);
    EXPECT_EQ(asked.fileName, c.proposed);
    EXPECT_EQ(ReadBytes(photo), before);
    EXPECT_TRUE(F().IsModified);

    const QString page = QDir(c.folder).filePath(c.proposed);
    script_->QueueFileName(page, 3);
    script_->QueueModal("JpegSimple", mrOk);
    ASSERT_TRUE(F().mnSaveClick(nullptr));
    EXPECT_EQ(ReadBytes(photo), before);
    TImageEnIO io;
    io.LoadFromFile(page.toStdString());
    EXPECT_EQ(io.IEBitmap().Width(), Doc().Width());
    EXPECT_EQ(io.Params.EXIF_Make, "");
    EXPECT_EQ(io.Params.EXIF_Software, "Lumerel");
    EXPECT_EQ(F().StatusBar1->PanelText(0), page);
  }
}

// "Yes" to "save changes?" at File > New project after a card asks for a name too: cancelling
// that dialog keeps the card and makes no page, and the photo's file is untouched.
TEST_F(UnsavedEdits, SavingACardBeforeANewProjectAsksForAName) {
  const QString photo = OpenPhoto();
  const QByteArray before = ReadBytes(photo);
  MakeCard();
  F().Button32Click(nullptr);
  const int cardWidth = Doc().Width();
  script_->QueueModal("Templates", mrOk);
  script_->QueueMessage(mrYes);
  script_->QueueFileCancel();
  F().mnFileNewClick(nullptr);
  EXPECT_EQ(script_->Asked().back().kind, TQuestion::Kind::SaveFile);
  EXPECT_EQ(script_->Asked().back().fileName, "photo-card." + IESaveFilterExtension(F().SaveMC->FilterIndex));
  EXPECT_EQ(Doc().Width(), cardWidth);
  EXPECT_EQ(ReadBytes(photo), before);
}

// Every road that opens a photo into the document asks first when it is modified: "Cancel"
// keeps the document and opens nothing, "No" opens the photo, "Yes" saves and then opens.
TEST_F(UnsavedEdits, OpeningAnotherPhotoAsksFirst) {
  const QString other = Path("other.bmp");
  WritePicture(other, 30, 20, TRGB{10, 200, 10});
  // Each road chooses "other.bmp" and gives `answer` to the question that follows.
  struct Road {
    const char* name;
    std::function<void(TModalResult answer)> open;
  } roads[] = {
      {"Ctrl+O",
       [&](TModalResult answer) {
         script_->QueueFileName(other);
         script_->QueueMessage(answer);
         F().N68Click(nullptr);
       }},
      {"Recent files",
       [&](TModalResult answer) {
         F().RecentList->SetItems({other});
         script_->QueueModal("Recents", mrNone, [](TForm& f) {
           auto& w = dynamic_cast<TRecents&>(f);
           w.RecentPhoto->SetSelectedImage(0);
           w.Button1->Click();
         });
         script_->QueueMessage(answer);
         F().NedFilesClick(nullptr);
       }},
      {"the browser",
       [&](TModalResult answer) {
         script_->QueueMessage(answer);
         Form1->FillGrid(QFileInfo(other).absolutePath());
         for (int i = 0; i < Form1->ImageEnMView1->ImageCount(); ++i)
           if (Form1->ImageEnMView1->ImageFileName(i) == other) Form1->ImageEnMView1->SetSelectedImage(i);
         Form1->OpenPhotoClick(Form1->OpenPhoto);
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const QString photo = OpenPhoto();
    Doc().Rotate90();
    F().CommitHistoryStep("Поворот");
    const int asked = Messages().size();

    road.open(mrCancel);
    ASSERT_EQ(Messages().size(), asked + 1);
    EXPECT_EQ(Messages().last(), F().Messages("sm_SaveChanges"));
    EXPECT_EQ(Doc().Width(), 90);  // still the turned photo
    EXPECT_EQ(F().HList->ItemCount(), 2);
    EXPECT_TRUE(F().IsModified);
    EXPECT_EQ(F().StatusBar1->PanelText(0), photo);

    road.open(mrNo);
    EXPECT_EQ(Doc().Width(), 30);
    EXPECT_EQ(F().StatusBar1->PanelText(0), other);
    EXPECT_FALSE(F().IsModified);
  }

  // "Yes" saves the turned photo (here by overwriting it) before the other one opens.
  const QString photo = OpenPhoto();
  Doc().Rotate90();
  F().CommitHistoryStep("Поворот");
  F().SavaModa->SetCaption("1");
  roads[0].open(mrYes);
  EXPECT_EQ(F().StatusBar1->PanelText(0), other);
  TImageEnIO io;
  io.LoadFromFile(photo.toStdString());
  EXPECT_EQ(io.IEBitmap().Width(), 90);
}

// Each panel or dialog that previews on the photo, taken back with its cancel: the photo is
// as it was, no step is recorded, and the modified flag is what it was before the preview,
// for an unmodified photo and for one with an unsaved step.
TEST_F(UnsavedEdits, APreviewTakenBackLeavesTheModifiedFlag) {
  struct Panel {
    const char* name;
    std::function<void()> previewAndCancel;
  } panels[] = {
      {"calendar",
       [this] {
         MakeCalendar();
         F().Button41Click(nullptr);
       }},
      {"calendar left for another panel",
       [this] {
         MakeCalendar();
         F().N113Click(nullptr);  // borders, previewing on the photo
         F().Button15Click(nullptr);
       }},
      {"card",
       [this] {
         MakeCard();
         F().Button33Click(nullptr);
       }},
      {"frames",
       [this] {
         F().N35Click(nullptr);
         F().BFrames->SetSelectedImage(0);
         ASSERT_TRUE(F().Button26Click(nullptr));
         F().Button28Click(nullptr);
       }},
      {"masks",
       [this] {
         F().N72Click(nullptr);
         F().SMaska->SetSelectedImage(0);
         ASSERT_TRUE(F().Button29Click(nullptr));
         F().Button31Click(nullptr);
       }},
      {"borders",
       [this] {
         F().N113Click(nullptr);
         F().Button15Click(nullptr);
       }},
      {"3D outline",
       [this] {
         F().N139Click(nullptr);
         F().Button25Click(nullptr);
       }},
      {"reflection",
       [this] {
         F().N217Click(nullptr);
         ASSERT_TRUE(F().Button43Click(nullptr));
         F().Button42Click(nullptr);
       }},
      {"3D composition",
       [this] {
         F().N3D1Click(nullptr);
         F().Compos3D->SetSelectedImage(0);
         ASSERT_TRUE(F().Button37Click(nullptr));
         F().Button39Click(nullptr);
       }},
      {"old scroll",
       [this] {
         F().N181Click(nullptr);
         F().SvitKind->SetItemIndex(0);
         ASSERT_TRUE(F().Button34Click(nullptr));
         F().Button36Click(nullptr);
       }},
      {"edit panel",
       [this] {
         F().N73->Click();
         F().EBrid->SetPosition(60);
         F().EBrid->OnMouseUp(F().EBrid);
         F().Button12->Click();
       }},
      {"sharpen panel",
       [this] {
         F().N158->Click();
         F().Button17->Click();
         F().Button22->Click();
       }},
      {"text",
       [this] {
         F().N76->Click();
         F().Apllas->Click();
         F().Button19->Click();
       }},
      {"levels",
       [this] {
         script_->QueueModal("LevelsMod", mrNone, [](TForm& f) {
           auto& w = dynamic_cast<TLevelsMod&>(f);
           w.Tool()->SetLowInput(100);
           w.Preview();
           w.btbtnCancel->Click();
         });
         F().N140->Click();
       }},
      {"curves",
       [this] {
         script_->QueueModal("CurvesMod", mrCancel, [](TForm& f) {
           auto& w = dynamic_cast<TCurvesMod&>(f);
           w.img32GraphMouseDown(131, 60);
           w.img32GraphMouseUp();
         });
         F().N141->Click();
       }},
      {"colorize",
       [this] {
         script_->QueueModal("ColorForm", mrCancel, [](TForm& f) {
           auto& w = dynamic_cast<TColorForm&>(f);
           w.eHue->SetPosition(40);
           w.eHueMouseUp(w.eHue);
         });
         F().N151->Click();
       }},
      {"lighting",
       [this] {
         script_->QueueModal("SveMod", mrCancel);
         F().N215->Click();
       }},
  };
  for (const Panel& panel : panels) {
    for (const bool modified : {false, true}) {
      SCOPED_TRACE(testing::Message() << panel.name << (modified ? ", after an unsaved step" : ", unmodified"));
      OpenPhoto();
      if (modified) F().CommitHistoryStep("Шаг");
      TBitmap32 before;
      before.Assign(Doc());
      const int steps = F().HList->ItemCount();
      panel.previewAndCancel();
      EXPECT_TRUE(SamePixels(Doc(), before));
      EXPECT_EQ(BitmapLayers(), 0);
      EXPECT_EQ(F().HList->ItemCount(), steps);
      EXPECT_EQ(F().IsModified, modified);
    }
  }
}

}  // namespace
