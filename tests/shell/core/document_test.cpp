// The main window's document: opening, history, layers, zoom, saving in every mode, the
// clipboard. Files are real, in the test's program folder.
#include "browser/visualjpeg.h"
#include "platform/forms/cursors.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "shell/core/bmpmanager.h"
#include "shell/core/docrules.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/recents.h"
#include "platform/ieimage/views/imageenmview.h"
#include "tests/shell/shell_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <optional>

namespace {

// A 64 x 48 photo with a gradient, optionally with an EXIF block naming a camera.
void WritePhoto(const QString& path, bool withExif, int w = 64, int h = 48) {
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixelRGB(x, y, TRGB{uint8_t(x * 3), uint8_t(y * 5), 90});
  TImageEnIO io(&bmp);
  if (withExif) {
    io.Params.EXIF_HasEXIFData = true;
    io.Params.EXIF_Make = "Acme";
  }
  io.SaveToFile(path.toStdString());
}

TIOParams ReadParams(const QString& path) {
  TImageEnIO io;
  io.ParamsFromFile(path.toStdString());
  return io.Params;
}

}  // namespace

class Document : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
  }
  TImgView32& View() { return *MainForm->ImgView; }
  QStringList HistoryLines() { return MainForm->HList->Items(); }
  void Open(const QString& path) { ASSERT_TRUE(MainForm->LoadPhoto(path)); }
  // A step that changes the photo visibly: the document is turned a quarter.
  void Step(const QString& caption) {
    View().Bitmap().Rotate90();
    MainForm->CommitHistoryStep(caption);
  }
};

TEST_F(Document, OpeningMakesANewUnmodifiedDocument) {
  const QString path = Path("photo.jpg");
  WritePhoto(path, false);
  Open(path);
  EXPECT_EQ(View().Bitmap().Width(), 64);
  EXPECT_EQ(View().Bitmap().Height(), 48);
  EXPECT_EQ(View().Bitmap().Pixel(0, 0) >> 24, 0xFFu);
  EXPECT_EQ(MainForm->SourceImage->Width(), 64);
  EXPECT_EQ(HistoryLines(), QStringList{"Исходное изображение"});
  EXPECT_EQ(MainForm->HList->ItemIndex(), 0);
  EXPECT_FALSE(MainForm->IsModified);
  EXPECT_FALSE(MainForm->N2_UndoM->Enabled());
  EXPECT_FALSE(MainForm->N2_RedoM->Enabled());
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), path);
  EXPECT_EQ(MainForm->StatusBar1->PanelText(1), "64x48");
  EXPECT_EQ(MainForm->RecentList->Items(), QStringList{path});
  EXPECT_TRUE(MainForm->Imagos->isVisibleTo(MainForm));
}

TEST_F(Document, AFailedOpenChangesNothing) {
  const QString good = Path("photo.jpg");
  WritePhoto(good, false);
  Open(good);
  Step("Поворот");
  const QString bad = Path("broken.jpg");
  WriteBytes(bad, "not a picture at all");
  script_->QueueMessage(mrNo);  // "save changes?" comes first
  script_->QueueMessage(mrOk);
  EXPECT_FALSE(MainForm->LoadPhoto(bad));
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_TRUE(Messages()[1].contains(bad));
  EXPECT_EQ(View().Bitmap().Width(), 48);  // still the turned photo
  EXPECT_EQ(HistoryLines().size(), 2);
  EXPECT_TRUE(MainForm->IsModified);
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), good);
  EXPECT_EQ(MainForm->RecentList->Items(), QStringList{good});
}

TEST_F(Document, HistoryKeepsSevenStatesAndDropsUndoneOnesOnANewStep) {
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  for (int i = 1; i <= 7; ++i) Step(QString("step %1").arg(i));
  EXPECT_EQ(HistoryLines(), QStringList({"step 1", "step 2", "step 3", "step 4", "step 5", "step 6", "step 7"}));
  EXPECT_EQ(MainForm->HList->ItemIndex(), 6);
  EXPECT_TRUE(MainForm->IsModified);

  MainForm->N2_UndoMClick(nullptr);
  MainForm->N2_UndoMClick(nullptr);
  EXPECT_EQ(MainForm->HList->ItemIndex(), 4);
  EXPECT_EQ(View().Bitmap().Width(), 48);  // step 5 is an odd number of quarter turns
  EXPECT_TRUE(MainForm->N2_RedoM->Enabled());
  EXPECT_EQ(MainForm->N2_RedoM->Caption(), "Повторить step 6");
  EXPECT_EQ(MainForm->N2_UndoM->Caption(), "Отменить step 5");
  MainForm->N2_RedoMClick(nullptr);
  EXPECT_EQ(MainForm->HList->ItemIndex(), 5);
  EXPECT_EQ(View().Bitmap().Width(), 64);

  Step("after");
  EXPECT_EQ(HistoryLines(), QStringList({"step 1", "step 2", "step 3", "step 4", "step 5", "step 6", "after"}));
  EXPECT_FALSE(MainForm->N2_RedoM->Enabled());

  // Back to the oldest line: undo is disabled and reads "Отменить " only.
  MainForm->HList->SetItemIndex(1);
  MainForm->N2_UndoMClick(nullptr);
  EXPECT_EQ(MainForm->HList->ItemIndex(), 0);
  EXPECT_FALSE(MainForm->N2_UndoM->Enabled());
  EXPECT_EQ(MainForm->N2_UndoM->Caption(), "Отменить ");
  MainForm->N2_UndoMClick(nullptr);  // nothing below line 0
  EXPECT_EQ(MainForm->HList->ItemIndex(), 0);
}

// The photo as opened and the panels' backup share the history's snapshots: the opened
// photo outlives its history line, and a picture with transparent pixels (which a snapshot
// cannot keep) is backed up whole.
TEST_F(Document, WorkingCopiesShareTheHistory) {
  WritePhoto(Path("photo.png"), false);
  Open(Path("photo.png"));
  TBitmap32 opened;
  opened.Assign(View().Bitmap());
  EXPECT_TRUE(MainForm->SourceImage->Shared());
  for (int i = 1; i <= 7; ++i) {
    View().Bitmap().SetPixel(i, i, 0xFF0000FFu);
    Step(QString("step %1").arg(i));
    EXPECT_TRUE(MainForm->PanelBackup->Shared());
  }
  EXPECT_EQ(HistoryLines().first(), "step 1");
  MainForm->N2_UndoMClick(nullptr);
  EXPECT_TRUE(MainForm->PanelBackup->Shared());
  EXPECT_TRUE(SamePixels(MainForm->PanelBackup->Bitmap(), View().Bitmap()));

  MainForm->N71Click(nullptr);  // back to the photo as opened
  EXPECT_TRUE(SamePixels(View().Bitmap(), opened));
  EXPECT_EQ(HistoryLines().last(), "Исходное изображение");

  View().Bitmap().SetPixel(2, 3, 0x40102030u);
  MainForm->CommitHistoryStep("transparent");
  EXPECT_FALSE(MainForm->PanelBackup->Shared());
  EXPECT_EQ(MainForm->PanelBackup->Pixel(2, 3), 0x40102030u);
  EXPECT_TRUE(SamePixels(MainForm->PanelBackup->Bitmap(), View().Bitmap()));
}

// A click on the line already selected restores that state and marks the document modified.
TEST_F(Document, ClickOnTheSelectedHistoryLineRestoresIt) {
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  Step("Поворот");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
  View().Bitmap().Rotate90();  // a change the history has not recorded
  MainForm->IsModified = false;
  TListBox* list = MainForm->HList;
  ASSERT_EQ(list->ItemIndex(), 1);
  QCoreApplication::processEvents();  // the list lays its lines out
  const QRect line = list->visualItemRect(list->item(1));
  ASSERT_FALSE(line.isEmpty());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
  EXPECT_EQ(View().Bitmap().Width(), 48);
  EXPECT_TRUE(MainForm->IsModified);
}

// The original image's line takes the new language's caption; later steps keep theirs.
TEST_F(Document, OriginalImageLineFollowsTheLanguage) {
  for (const char* f : {"English.ini", "French.ini"}) CopyShipped(f);
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  EXPECT_EQ(HistoryLines(), QStringList{"Исходное изображение"});
  MainForm->French1Click(nullptr);
  EXPECT_EQ(HistoryLines(), QStringList{"Image d'origine"});
  Step("Поворот");
  MainForm->English1Click(nullptr);
  EXPECT_EQ(HistoryLines(), QStringList({"Original image", "Поворот"}));
  MainForm->N2_UndoMClick(nullptr);
  EXPECT_EQ(MainForm->N2_RedoM->Caption(), "Redo Поворот");
  for (int i = 0; i < 7; ++i) Step(QString("step %1").arg(i));  // the original drops out
  MainForm->Russian1Click(nullptr);
  EXPECT_EQ(HistoryLines().front(), "step 0");
}

TEST_F(Document, LongCaptionsAreCutAndAMissingSelectionRestoresNothing) {
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  Step(QString(200, u'x'));
  EXPECT_EQ(HistoryLines().last(), QString(128, u'x'));
  EXPECT_EQ(MainForm->N2_UndoM->Caption(), "Отменить " + QString(128, u'x'));

  MainForm->HList->setCurrentRow(-1);
  const int width = View().Bitmap().Width();
  MainForm->HListClick(MainForm->HList);
  EXPECT_EQ(View().Bitmap().Width(), width);
}

TEST_F(Document, LayersRotateReorderAndFlatten) {
  WritePhoto(Path("photo.jpg"), false, 400, 300);
  Open(Path("photo.jpg"));
  auto* layer = View().Layers().Add<TBitmapLayer>();
  layer->Bitmap().SetSize(200, 100);
  layer->Bitmap().Clear(0xFF00FF00u);
  layer->SetLocation({100, 100, 300, 200});
  MainForm->SetSelection(layer);
  ASSERT_NE(MainForm->RubberBand, nullptr);
  EXPECT_EQ(MainForm->RubberBand->ChildLayer(), layer);

  MainForm->mnRotate90Click(nullptr);
  EXPECT_EQ(layer->Bitmap().Width(), 100);
  EXPECT_EQ(layer->Bitmap().Height(), 200);
  EXPECT_EQ(layer->Location(), (TFloatRect{150, 50, 250, 250}));

  // The bottom layer cannot go lower; the one above it goes down one level.
  auto* second = View().Layers().Add<TBitmapLayer>();
  second->Bitmap().SetSize(10, 10);
  MainForm->SetSelection(layer);
  const int bottom = layer->Index();
  MainForm->mnLevelDown->setData(4);
  MainForm->mnReorder(MainForm->mnLevelDown);
  EXPECT_EQ(layer->Index(), bottom);
  MainForm->SetSelection(second);
  const int above = second->Index();
  MainForm->mnReorder(MainForm->mnLevelDown);
  EXPECT_EQ(second->Index(), above - 1);

  MainForm->mnFlattenClick(nullptr);
  EXPECT_EQ(View().Layers().Count(), 0);
  EXPECT_EQ(MainForm->SelectedLayer, nullptr);
  EXPECT_EQ(MainForm->RubberBand, nullptr);
  EXPECT_EQ(View().Bitmap().Pixel(200, 150), 0xFF00FF00u);  // the layer is in the photo now
}

TEST_F(Document, CompositePaintsLayersWithoutTheSelectionFrame) {
  WritePhoto(Path("photo.jpg"), false, 100, 80);
  Open(Path("photo.jpg"));
  auto* layer = View().Layers().Add<TBitmapLayer>();
  layer->Bitmap().SetSize(20, 20);
  layer->Bitmap().Clear(0xFFFF0000u);
  layer->SetLocation({10, 10, 30, 30});
  MainForm->SetSelection(layer);
  MainForm->RenderComposite();
  ASSERT_NE(MainForm->RenderTarget, nullptr);
  EXPECT_EQ(MainForm->RenderTarget->Width(), 100);
  EXPECT_EQ(MainForm->RenderTarget->Pixel(20, 20), 0xFFFF0000u);
  EXPECT_EQ(MainForm->SelectedLayer, nullptr);
  EXPECT_EQ(MainForm->RenderTarget->Pixel(60, 60), View().Bitmap().Pixel(60, 60));
  EXPECT_EQ(View().Layers().Count(), 2);  // the layer and the hidden rubber band stay
}

// Types into the zoom box as a person does, key by key, then commits with Enter.
static void TypeZoom(TComboBox* combo, const QString& text, bool commit = true) {
  QLineEdit* edit = combo->lineEdit();
  edit->selectAll();
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
  }
  if (!commit) return;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &enter);
}

TEST_F(Document, ZoomComboAndWheel) {
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  TypeZoom(MainForm->ScaleCombo, "150 %");
  EXPECT_DOUBLE_EQ(View().Scale(), 1.5);
  EXPECT_EQ(MainForm->ScaleCombo->Text(), "150%");
  // Nothing happens while typing: "2001" does not pass through 20 % and 200 %.
  TypeZoom(MainForm->ScaleCombo, "200", false);
  EXPECT_DOUBLE_EQ(View().Scale(), 1.5);
  EXPECT_EQ(MainForm->ScaleCombo->Text(), "200");
  for (const char* text : {"0", "2001", "3000", "abc"}) {
    TypeZoom(MainForm->ScaleCombo, text);
    EXPECT_DOUBLE_EQ(View().Scale(), 1.5) << text;
    EXPECT_EQ(MainForm->ScaleCombo->Text(), "150%") << text;
  }
  TypeZoom(MainForm->ScaleCombo, "2000");
  EXPECT_DOUBLE_EQ(View().Scale(), 20.0);
  MainForm->ScaleCombo->setCurrentIndex(3);  // "   50%" from the list
  emit MainForm->ScaleCombo->textActivated(MainForm->ScaleCombo->itemText(3));
  EXPECT_DOUBLE_EQ(View().Scale(), 0.5);
  EXPECT_EQ(MainForm->ScaleCombo->ItemCount(), 11);  // typed values are not added to the list
  for (int i = 0; i < 80; ++i) MainForm->ImgViewMouseWheelUp();
  EXPECT_DOUBLE_EQ(View().Scale(), 0.02);
  EXPECT_EQ(MainForm->ScaleCombo->Text(), "2%");
  MainForm->N1001Click(nullptr);
  EXPECT_DOUBLE_EQ(View().Scale(), 1.0);
}

TEST_F(Document, SaveModes) {
  const QString path = Path("photo.jpg");
  struct Case {
    const char* name;
    const char* mode;
    bool answerYes;       // to the overwrite question in mode 2
    bool overwritten;     // the opened file was written again
    bool dialogShown;     // the save dialog came up (and is cancelled here)
  } cases[] = {
      {"mode 1 overwrites silently", "1", false, true, false},
      {"mode 2, Yes, overwrites", "2", true, true, false},
      {"mode 2, No, asks for a name", "2", false, false, true},
      {"mode 0 always asks for a name", "0", false, false, true},
      {"an unknown mode reads as 1", "9", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePhoto(path, false);
    MainForm->IsModified = false;  // the last case's unsaved turn is dropped without a question
    Open(path);
    const QByteArray before = ReadBytes(path);
    Step("Поворот");
    MainForm->SavaModa->SetCaption(c.mode);
    if (QString(c.mode) == "2") script_->QueueMessage(c.answerYes ? mrYes : mrNo);
    if (c.dialogShown) script_->QueueFileCancel();
    MainForm->mnSaveClick(nullptr);
    EXPECT_EQ(ReadBytes(path) != before, c.overwritten);
    EXPECT_EQ(MainForm->IsModified, !c.overwritten);
    EXPECT_EQ(script_->Pending(), 0);
    if (c.overwritten) {
      TImageEnIO io;
      io.LoadFromFile(path.toStdString());
      EXPECT_EQ(io.IEBitmap().Width(), 48);  // the turned photo
    }
  }
}

TEST_F(Document, SaveAfterPasteAsksForAName) {
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(img);
  MainForm->N22Click(nullptr);
  ASSERT_EQ(View().Bitmap().Width(), 30);
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), "Новый проект");
  EXPECT_TRUE(MainForm->IsModified);
  script_->QueueFileCancel();
  EXPECT_FALSE(MainForm->mnSaveClick(nullptr));
  EXPECT_TRUE(MainForm->IsModified);
}

TEST_F(Document, PasteWithCancelChangesNothing) {
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  Step("Поворот");
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(img);
  script_->QueueMessage(mrCancel);
  MainForm->N22Click(nullptr);
  EXPECT_EQ(View().Bitmap().Width(), 48);
  EXPECT_EQ(HistoryLines().size(), 2);
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), Path("photo.jpg"));
}

TEST_F(Document, JpegSaveAsCarriesSoftwareAndThumbnail) {
  for (const bool sourceExif : {false, true}) {
    SCOPED_TRACE(sourceExif ? "source with EXIF" : "source without EXIF");
    const QString src = Path("src.jpg"), out = Path(sourceExif ? "with.jpg" : "without.jpg");
    WritePhoto(src, sourceExif, 320, 200);
    Open(src);
    script_->QueueFileName(out, 3);
    int shownQuality = 0;
    script_->QueueModal("JpegSimple", mrOk, [&](TForm& f) {
      auto& w = dynamic_cast<TJpegSimple&>(f);
      shownQuality = w.JComp->Value();
      w.JComp->SetValue(60);
    });
    ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
    EXPECT_EQ(shownQuality, sourceExif ? 60 : 80);  // the window keeps the last value
    const TIOParams p = ReadParams(out);
    EXPECT_TRUE(p.EXIF_HasEXIFData);
    EXPECT_EQ(p.EXIF_Software, "Lumerel");
    EXPECT_EQ(p.EXIF_Make, sourceExif ? "Acme" : "");
    EXPECT_EQ(p.EXIF_Bitmap.Width(), 160);
    EXPECT_EQ(p.EXIF_Bitmap.Height(), 100);
    EXPECT_FALSE(MainForm->IsModified);
    EXPECT_EQ(MainForm->StatusBar1->PanelText(0), out);
  }
}

// "150" typed into the quality box is kept while typing and saved as 100, not cut to 15.
TEST_F(Document, TypedQualityAboveTheRangeBecomesTheMaximum) {
  WritePhoto(Path("src.bmp"), false);
  Open(Path("src.bmp"));
  for (const auto& [typed, expected] : {std::pair{"150", 100}, {"3", 5}, {"77", 77}}) {
    SCOPED_TRACE(typed);
    script_->QueueFileName(Path("out.jpg"), 3);
    QString shown;
    script_->QueueModal("JpegSimple", mrNone, [&, typed = QString::fromLatin1(typed)](TForm& f) {
      auto& w = dynamic_cast<TJpegSimple&>(f);
      w.JComp->selectAll();
      for (const QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w.JComp, &press);
      }
      shown = w.JComp->text();
      w.Button1->click();
    });
    ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
    EXPECT_EQ(shown, QString::fromLatin1(typed));
    EXPECT_EQ(MainForm->IEN->IO().Params.JPEG_Quality, expected);
    EXPECT_EQ(JpegSimple->JComp->text(), QString::number(expected));
  }
}

TEST_F(Document, ClosingTheQualityWindowCancelsTheSave) {
  WritePhoto(Path("src.jpg"), false);
  Open(Path("src.jpg"));
  Step("Поворот");
  script_->QueueFileName(Path("out.jpg"), 3);
  script_->QueueModal("JpegSimple", mrCancel);
  EXPECT_FALSE(MainForm->mnSaveAsClick(nullptr));
  EXPECT_FALSE(QFile::exists(Path("out.jpg")));
  EXPECT_TRUE(MainForm->IsModified);
}

TEST_F(Document, AFailedSaveKeepsTheOriginalAndTheModifiedFlag) {
  // A JPEG under a name no writer knows: it opens (by its content) but cannot be written.
  const QString path = Path("photo.dat");
  WritePhoto(Path("photo.jpg"), false);
  ASSERT_TRUE(QFile::rename(Path("photo.jpg"), path));
  Open(path);
  const QByteArray before = ReadBytes(path);
  Step("Поворот");
  MainForm->SavaModa->SetCaption("1");
  script_->QueueMessage(mrOk);
  EXPECT_FALSE(MainForm->mnSaveClick(nullptr));
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(MainForm->IsModified);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains(path));
}

TEST_F(Document, PastedPicturesDoNotTakeTheOpenedFilesExif) {
  WritePhoto(Path("src.jpg"), true);
  Open(Path("src.jpg"));
  QImage img(50, 40, QImage::Format_RGB32);
  img.fill(Qt::green);
  QGuiApplication::clipboard()->setImage(img);
  MainForm->N22Click(nullptr);  // the opened file is unmodified: no question
  script_->QueueFileName(Path("pasted.jpg"), 3);
  script_->QueueModal("JpegSimple", mrOk);
  ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
  const TIOParams p = ReadParams(Path("pasted.jpg"));
  EXPECT_EQ(p.EXIF_Make, "");
  EXPECT_EQ(p.EXIF_Software, "Lumerel");
  EXPECT_EQ(p.EXIF_Bitmap.Width(), 160);
  EXPECT_EQ(p.EXIF_Bitmap.Height(), 128);
}

TEST_F(Document, EmptyDocumentCannotBeSavedAndScanningReportsNoScanner) {
  EXPECT_FALSE(MainForm->mnSaveClick(nullptr));
  EXPECT_FALSE(MainForm->mnSaveAsClick(nullptr));
  MainForm->mnFileClick(nullptr);
  EXPECT_FALSE(MainForm->mnSave->Enabled());
  EXPECT_FALSE(MainForm->N1->Enabled());
  script_->QueueMessage(mrOk);
  MainForm->N70Click(nullptr);
  EXPECT_EQ(Messages(), QStringList{"Сканер не найден. Пожалуйста, убедитесь, что сканер установлен и включен."});
  EXPECT_TRUE(View().Bitmap().Empty());
}

TEST_F(Document, RecentsWindowOpensAPhotoAndClearsTheList) {
  WritePhoto(Path("a.jpg"), false);
  WritePhoto(Path("b.jpg"), false, 30, 30);
  MainForm->RecentList->SetItems({Path("a.jpg"), Path("gone.jpg"), Path("b.jpg")});
  script_->QueueModal("Recents", mrNone, [](TForm& f) {
    auto& w = dynamic_cast<TRecents&>(f);
    ASSERT_EQ(w.RecentPhoto->ImageCount(), 2);  // the missing file left the list
    EXPECT_EQ(w.RecentPhoto->ImageBottomText(1), "b.jpg");
    w.RecentPhoto->SetSelectedImage(1);
    w.Button1->Click();
  });
  MainForm->NedFilesClick(nullptr);
  EXPECT_EQ(View().Bitmap().Width(), 30);
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), Path("b.jpg"));

  script_->QueueModal("Recents", mrNone, [](TForm& f) { dynamic_cast<TRecents&>(f).Button3->Click(); });
  MainForm->NedFilesClick(nullptr);
  EXPECT_EQ(MainForm->RecentList->ItemCount(), 0);
  EXPECT_EQ(View().Bitmap().Width(), 30);
}

TEST_F(Document, SaveAsEntersTheRecentListWhenTheOptionSaysSo) {
  WritePhoto(Path("src.jpg"), false);
  for (const bool option : {false, true}) {
    SCOPED_TRACE(option);
    MainForm->RecentList->ClearItems();
    Open(Path("src.jpg"));
    MainForm->SetOptionLine(kOptionRecentAs, option ? "1" : "0");  // as read at start-up
    script_->QueueFileName(Path("copy.png"), 7);
    ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
    EXPECT_EQ(MainForm->RecentList->Items().contains(Path("copy.png")), option);
  }
}

TEST_F(Document, ToolBarPlacesAndMenuEnabling) {
  MainForm->N135Click(nullptr);
  EXPECT_EQ(MainForm->ToolBar, ToolBarPlace::Side);
  EXPECT_EQ(MainForm->CoolBar->parentWidget(), MainForm->Workspace);
  EXPECT_TRUE(MainForm->N135->Checked());
  EXPECT_FALSE(MainForm->N136->Checked());
  MainForm->N138Click(nullptr);
  EXPECT_EQ(MainForm->ToolBar, ToolBarPlace::Hidden);
  EXPECT_FALSE(MainForm->CoolBar->isVisibleTo(MainForm));
  MainForm->N136Click(nullptr);
  EXPECT_EQ(MainForm->ToolBar, ToolBarPlace::Bottom);
  EXPECT_TRUE(MainForm->CoolBar->isVisibleTo(MainForm));
  EXPECT_EQ(MainForm->CoolBar->parentWidget(), MainForm);

  MainForm->N4Click(MainForm->mnView);
  EXPECT_FALSE(MainForm->N10->Enabled());
  EXPECT_TRUE(MainForm->N134->Enabled());  // the tool-bar place is a setting
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  MainForm->N4Click(MainForm->mnView);
  EXPECT_TRUE(MainForm->N10->Enabled());
}

// Fit measures the whole view, so the scroll bars shown at 100 % do not change its result.
TEST_F(Document, FitIsTheSameFromAnyScale) {
  WritePhoto(Path("big.bmp"), false, 1600, 1000);
  Open(Path("big.bmp"));
  const double fitted = View().Scale();
  EXPECT_DOUBLE_EQ(fitted, FitScale(1600, 1000, View().width(), View().height(), 0));
  MainForm->N1001Click(nullptr);
  ASSERT_TRUE(View().HorzScrollBar()->isVisibleTo(&View()));
  ASSERT_TRUE(View().VertScrollBar()->isVisibleTo(&View()));
  MainForm->N10Click(nullptr);
  EXPECT_DOUBLE_EQ(View().Scale(), fitted);
  MainForm->N10Click(nullptr);
  EXPECT_DOUBLE_EQ(View().Scale(), fitted);
}

TEST_F(Document, ZoomToolStaysWithinItsLimits) {
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  MainForm->mtZoom->SetDown(true);
  View().SetScale(19.5);
  MainForm->ImgViewMouseDown(mbLeft, {}, View().width() / 2 + 10, View().height() / 2, nullptr);
  EXPECT_DOUBLE_EQ(View().Scale(), 20.0);
  EXPECT_EQ(MainForm->Visa->Text(), "10");
  View().SetScale(0.021);
  MainForm->ImgViewMouseDown(mbRight, {}, 0, 0, nullptr);
  EXPECT_DOUBLE_EQ(View().Scale(), 0.02);
}

TEST_F(Document, DeletingALayer) {
  WritePhoto(Path("photo.jpg"), false);
  Open(Path("photo.jpg"));
  auto select = [&] {
    auto* layer = View().Layers().Add<TBitmapLayer>();
    layer->Bitmap().SetSize(10, 10);
    MainForm->SetSelection(layer);
    return layer;
  };
  auto layers = [&] { return View().Layers().Count(); };

  select();
  const int withLayer = layers();
  script_->QueueMessage(mrNo);
  MainForm->mnDeleteClick(MainForm->mnDelete);
  EXPECT_EQ(layers(), withLayer);
  script_->QueueMessage(mrYes);
  MainForm->mnDeleteClick(MainForm->mnDelete);
  EXPECT_EQ(layers(), withLayer - 1);
  EXPECT_EQ(MainForm->SelectedLayer, nullptr);
  EXPECT_EQ(MainForm->RubberBand, nullptr);

  // While the text panel shows, the Delete key never deletes; the panel's own command does,
  // without a question.
  TPanel* textPanel = MainForm->TextPanel;
  textPanel->show();
  select();
  const int count = layers();
  MainForm->mnDeleteClick(MainForm->mnDelete);
  MainForm->mnDeleteClick(MainForm->N53);
  EXPECT_EQ(layers(), count);
  MainForm->mnDeleteClick(textPanel);
  EXPECT_EQ(layers(), count - 1);
}

TEST_F(Document, MenuItemsWithoutACommandStayDisabledAndTheRestFollowTheDocument) {
  TMainForm& f = *MainForm;
  // A sub-menu whose items have no command yet, and one item given a command here.
  for (TMenuItem* m : {f.N98, f.N99, f.N85}) m->OnClick = nullptr;
  int runs = 0;
  f.N904->OnClick = [&runs](QObject*) { ++runs; };
  // The menus of the bar stay enabled so their items can be seen.
  EXPECT_TRUE(f.mnImage->Enabled());
  f.N4Click(f.mnImage);
  EXPECT_FALSE(f.N904->Enabled()) << "no photo";
  const QString path = Path("photo.jpg");
  WritePhoto(path, false);
  Open(path);
  f.N4Click(f.mnImage);
  EXPECT_FALSE(f.N85->Enabled()) << "an item without a command is never enabled";
  EXPECT_FALSE(f.mnMirror->Enabled()) << "a sub-menu without any command is never enabled";
  EXPECT_TRUE(f.mnRotate->Enabled());
  EXPECT_TRUE(f.N904->Enabled());
  f.N904->Click();
  EXPECT_EQ(runs, 1);
  f.N75->OnClick = nullptr;
  f.mnFileClick(nullptr);
  EXPECT_FALSE(f.N75->Enabled());
  // Tool-bar buttons run their item's command and follow its enabling.
  auto* button = dynamic_cast<TSpeedButton*>(f.FindComponent("ToolButton73"));
  ASSERT_TRUE(button);
  f.mnPrint->OnClick = nullptr;
  f.UpdateToolButtons();
  EXPECT_FALSE(button->Enabled());
  int prints = 0;
  f.mnPrint->OnClick = [&prints](QObject*) { ++prints; };
  f.UpdateToolButtons();
  EXPECT_TRUE(button->Enabled());
  button->Click();
  EXPECT_EQ(prints, 1);
}

namespace {

TIOFileType ContentType(const QString& path) {
  const QByteArray bytes = ReadBytes(path);
  return IEFileTypeFromContent(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

}  // namespace

// After saving "x.jpg", quick export to PNG proposes "x.png" in the document's folder and
// writes a PNG beside the untouched JPEG; save mode 0 proposes the current document's name.
TEST_F(Document, SaveDialogsProposeTheDocumentsNameWithTheChosenExtension) {
  WritePhoto(Path("src.bmp"), false);
  Open(Path("src.bmp"));
  script_->QueueFileName(Path("x.jpg"), 3);
  script_->QueueModal("JpegSimple", mrOk);
  ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
  const QByteArray jpeg = ReadBytes(Path("x.jpg"));

  script_->QueueFileName(Path("x.png"), 7);
  MainForm->QuickExport(7);
  const TQuestion& asked = script_->Asked().back();
  EXPECT_EQ(asked.kind, TQuestion::Kind::SaveFile);
  EXPECT_EQ(asked.fileName, "x.png");
  EXPECT_EQ(asked.initialDir, folder_.path());
  EXPECT_EQ(asked.title, "Сохранить как");
  EXPECT_EQ(ContentType(Path("x.png")), ioPNG);
  EXPECT_EQ(ReadBytes(Path("x.jpg")), jpeg);

  WritePhoto(Path("other.bmp"), false);
  Open(Path("other.bmp"));
  MainForm->SavaModa->SetCaption("0");
  script_->QueueFileCancel();
  EXPECT_FALSE(MainForm->mnSaveClick(nullptr));
  EXPECT_EQ(script_->Asked().back().fileName, "other.png");

  // A pasted picture has no name to propose.
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(img);
  MainForm->N22Click(nullptr);
  script_->QueueFileCancel();
  EXPECT_FALSE(MainForm->mnSaveAsClick(nullptr));
  EXPECT_EQ(script_->Asked().back().fileName, "");
}

// The JPEG optimiser's save dialog and the PDF name of printing to a file start where the
// editor's save dialog does: in the photo's folder, else the folder last saved to. The
// optimiser's dialog has the editor's save title.
TEST_F(Document, EverySaveDialogStartsWhereTheEditorsDoes) {
  const QString album = Path("album"), out = Path("out");
  ASSERT_TRUE(QDir().mkpath(album) && QDir().mkpath(out));
  const auto optimiserSave = [this] {
    script_->QueueModal("VisualJPEG", mrNone, [](TForm&) { VisualJPEG->sButton2->Click(); });
    script_->QueueFileCancel();
    MainForm->JPEG2Click(nullptr);
    return script_->Asked().back();
  };
  const auto pdfName = [this] {
    script_->QueueModal("PrintPreview", mrCancel, [](TForm& form) {
      auto* printers = form.findChild<QComboBox*>(QStringLiteral("PrinterList"));
      ASSERT_NE(printers, nullptr);
      printers->setCurrentIndex(printers->count() - 1);  // "PDF file"
      form.findChild<QPushButton*>(QStringLiteral("PrintButton"))->click();
    });
    script_->QueueFileCancel();
    MainForm->mnPrintClick(nullptr);
    return script_->Asked().back();
  };

  WritePhoto(album + "/a.bmp", false);
  Open(album + "/a.bmp");
  const TQuestion saved = optimiserSave();
  EXPECT_EQ(saved.kind, TQuestion::Kind::SaveFile);
  EXPECT_EQ(saved.title, "Сохранить как");
  EXPECT_EQ(saved.initialDir, album);
  const TQuestion printed = pdfName();
  EXPECT_EQ(printed.kind, TQuestion::Kind::SaveFile);
  EXPECT_EQ(printed.initialDir, album);

  // A pasted picture after a save into another folder: that folder.
  script_->QueueFileName(out + "/x.png", 7);
  ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(img);
  MainForm->N22Click(nullptr);
  EXPECT_EQ(optimiserSave().initialDir, out);
  EXPECT_EQ(pdfName().initialDir, out);
}

// The extension typed decides the format: "typed.jpg" with BMP selected is a JPEG with its
// quality question and EXIF block; "typed.png" with JPEG selected asks no quality.
TEST_F(Document, TheTypedExtensionDecidesTheFormat) {
  WritePhoto(Path("src.bmp"), false);
  Open(Path("src.bmp"));
  script_->QueueFileName(Path("typed.jpg"), 5);
  script_->QueueModal("JpegSimple", mrOk);
  ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
  EXPECT_EQ(ContentType(Path("typed.jpg")), ioJPEG);
  const TIOParams p = ReadParams(Path("typed.jpg"));
  EXPECT_TRUE(p.EXIF_HasEXIFData);
  EXPECT_EQ(p.EXIF_Software, "Lumerel");
  EXPECT_FALSE(p.EXIF_Bitmap.IsEmpty());

  script_->QueueFileName(Path("typed.png"), 3);
  ASSERT_TRUE(MainForm->mnSaveAsClick(nullptr));
  EXPECT_EQ(ContentType(Path("typed.png")), ioPNG);
}

// The open dialog is titled and starts in the pictures folder, then where the document came
// from, then (for a document without a file) in the folder it last used.
TEST_F(Document, OpenDialogTitleAndStartFolder) {
  const QString pictures = Path("pics"), album = Path("album");
  ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(album));
  WriteBytes(config_.path() + "/user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
  script_->QueueFileCancel();
  MainForm->N68Click(nullptr);
  EXPECT_EQ(script_->Asked().back().title, "Открыть");
  EXPECT_EQ(script_->Asked().back().initialDir, pictures);

  WritePhoto(album + "/a.bmp", false);
  script_->QueueFileName(album + "/a.bmp");
  MainForm->N68Click(nullptr);
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), album + "/a.bmp");
  WritePhoto(Path("b.bmp"), false);
  Open(Path("b.bmp"));  // from the recent list, say
  script_->QueueFileCancel();
  MainForm->N68Click(nullptr);
  EXPECT_EQ(script_->Asked().back().initialDir, folder_.path());

  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(img);
  MainForm->N22Click(nullptr);
  script_->QueueFileCancel();
  MainForm->N68Click(nullptr);
  EXPECT_EQ(script_->Asked().back().initialDir, album);
}

// Reading a file shows the wait cursor and the busy bar; both go when it ends, also when
// it fails.
TEST_F(Document, ReadingShowsTheWaitCursorAndTheBusyBar) {
  const TIEFormatReader* existing = IEFindFormatReader(ioSGI);
  const std::optional<TIEFormatReader> previous = existing ? std::optional(*existing) : std::nullopt;
  int cursorDuring = crDefault;
  bool barDuring = false;
  TIEFormatReader probe;
  probe.type = ioSGI;
  probe.extensions = {"busyprobe"};
  probe.read = [&](std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params) {
    cursorDuring = ScreenCursor();
    auto* bar = MainForm->findChild<QProgressBar*>("Waita");
    barDuring = bar && bar->isVisibleTo(MainForm);
    if (data.front() == 'x') throw EIEIOError("damaged");
    params.Width = params.Height = 4;
    if (bitmap) bitmap->Allocate(4, 4, ie24RGB);
  };
  IERegisterFormatReader(probe);
  WriteBytes(Path("good.busyprobe"), "good");
  WriteBytes(Path("bad.busyprobe"), "xbad");
  Open(Path("good.busyprobe"));
  EXPECT_EQ(cursorDuring, crHourGlass);
  EXPECT_TRUE(barDuring);
  auto* bar = MainForm->findChild<QProgressBar*>("Waita");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisibleTo(MainForm));
  EXPECT_EQ(ScreenCursor(), crDefault);

  cursorDuring = crDefault;
  script_->QueueMessage(mrOk);
  EXPECT_FALSE(MainForm->LoadPhoto(Path("bad.busyprobe")));
  EXPECT_EQ(script_->Asked().back().icon, TMsgIcon::Error);
  EXPECT_EQ(cursorDuring, crHourGlass);
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_FALSE(bar->isVisibleTo(MainForm));
  if (previous) IERegisterFormatReader(*previous);
}
