// The browser's windows: texts in every language file, the browse page, the batch page, the
// slideshow and the JPEG optimiser.
#include "tests/browser/browser_fixture.h"
#include "platform/rtl/fileio.h"

#include "platform/forms/cursors.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "shell/core/langfile.h"
#include "shell/core/mainform.h"

#include <exiv2/exiv2.hpp>

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The description as another EXIF reader sees it.
std::string DescriptionByExiv2(const QString& path) {
  auto image = Exiv2::ImageFactory::open(path.toStdString());
  image->readMetadata();
  auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.ImageDescription"));
  return it == image->exifData().end() ? std::string() : it->toString();
}

}  // namespace

TEST_F(BrowserTest, EveryTextHasAnEntryInEachLanguageFile) {
  CreateWindows();
  QList<QPair<QString, QString>> needed;
  for (const char* key : {"mt_AddPhotos", "mt_AddBatch", "mt_Name", "mt_Size", "mt_Date", "mt_Camera", "mt_Model",
                          "mt_Focus", "mt_Expo", "mt_Aperture", "mt_ISO", "mt_mode", "mt_mm", "mt_Manual",
                          "mt_ExpAuto", "mt_Apr", "mt_Expr", "mt_Slow", "mt_Sport", "mt_Port", "mt_Land",
                          "sName.Text", "AddWord.Text", "AddSeq.Text", "mt_Kb", "sStatusBar1.Panels[0].Text",
                          "mt_WriteFailed", "mt_ReadFailed", "mt_DescFailed", "mt_BadListName", "mt_ListExists",
                          "mt_BatchSaved", "mt_BatchClash", "mt_BatchClashAsk", "mt_BatchCounts", "mt_BatchSkipped",
                          "mt_BatchRenumbered", "mt_BatchNumbered",
                          "mt_OutDirFailed", "mt_FolderFailed", "sm_NameNotListed", "sm_WriteFailed",
                          "sm_UnreadNotWritten"})
    needed.append(qMakePair(QStringLiteral("Messages"), QString::fromLatin1(key)));
  for (TForm* w : std::initializer_list<TForm*>{VisualJPEG, Form1, OpenDir, BatList, FinaBatch, SlideForm, SlideOpt})
    for (const QString& k : TranslatableKeys(w)) needed.append(qMakePair(w->Name(), k));
  for (const char* name : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) {
    TMemIniFile file(QStringLiteral(LUMEREL_DATA_DIR) + "/" + name);
    for (const auto& [section, key] : needed)
      EXPECT_FALSE(file.ReadString(section, key, "").trimmed().isEmpty())
          << name << ": [" << section.toStdString() << "] " << key.toStdString();
  }
  // A language file gives the grid labels and the words of the exposure programs.
  host_.Language = 1;
  host_.LanguageFile = QStringLiteral(LUMEREL_DATA_DIR) + "/English.ini";
  Form1->FormCreate(Form1);
  EXPECT_EQ(Form1->RowLabels[7], "Aperture");
  EXPECT_EQ(Form1->Words.programs[1], "Automatic");
  EXPECT_EQ(Form1->SName->Text(), "Batch name");
}

TEST_F(BrowserTest, BrowsePageShowsExifAndWritesTheDescriptionIntoTheSelectedFile) {
  const QString a = WritePhoto("a.jpg", 40, 30, true);
  const QString b = WritePhoto("b.jpg", 20, 10, false);
  QFile::copy(a, Path("c.png.jpg"));  // only a name: the grid reads the content
  CreateWindows();
  Form1->FillGrid(folder_.path());
  ASSERT_EQ(Form1->ImageEnMView1->ImageCount(), 3);
  Form1->FormActivate(Form1);
  EXPECT_EQ(Form1->PhotoData->Cells(0, 6), U("Экспозиция"));
  Form1->ImageEnMView1AllDisplayed(Form1->ImageEnMView1);
  EXPECT_TRUE(Form1->OpenPhoto->Enabled() && Form1->SlideShow->Enabled());

  Form1->ImageEnMView1->SetSelectedImage(0);
  EXPECT_EQ(Form1->PhotoData->Cells(1, 0), "a.jpg");
  EXPECT_EQ(Form1->PhotoData->Cells(1, 1), "40 x 30");
  EXPECT_EQ(Form1->PhotoData->Cells(1, 3), "Maker");
  EXPECT_EQ(Form1->PhotoData->Cells(1, 6), "1/250");
  EXPECT_EQ(Form1->PhotoData->Cells(1, 7), "F/6");
  EXPECT_EQ(Form1->ComPhoto->Text(), "old words");
  ASSERT_TRUE(Form1->AddCom->Enabled());

  // Another file read by IEN in between does not take the description.
  Form1->IEN->IO().LoadFromFile(b.toStdString());
  Form1->ComPhoto->SetText("Harbour at dawn");
  Form1->AddComClick(Form1->AddCom);
  EXPECT_EQ(DescriptionByExiv2(a), "Harbour at dawn");
  TImageEnIO check;
  check.LoadFromFile(a.toStdString());
  EXPECT_EQ(check.IEBitmap().Width(), 40);

  Form1->ImageEnMView1->SetSelectedImage(1);
  EXPECT_EQ(Form1->PhotoData->Cells(1, 2), "...");
  EXPECT_EQ(Form1->PhotoData->Cells(1, 9), "...");
  EXPECT_FALSE(Form1->AddCom->Enabled());
  EXPECT_TRUE(Form1->ComPhoto->Text().isEmpty());

  // A file that cannot take a description is reported and left as it was.
  Form1->ImageEnMView1->SetSelectedImage(0);
  QFile::resize(a, 100);
  const QByteArray before = [&] { QFile f(a); f.open(QIODevice::ReadOnly); return f.readAll(); }();
  Form1->ComPhoto->SetText("Pier at noon");
  script_->QueueMessage(mrOk);
  Form1->AddComClick(Form1->AddCom);
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_TRUE(script_->MessageTexts()[0].contains(a));
  QFile f(a);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);

  // "Edit photo" hands the selected file to the editor.
  Form1->ImageEnMView1->SetSelectedImage(1);
  Form1->OpenPhotoClick(Form1->OpenPhoto);
  EXPECT_EQ(host_.Loaded, QStringList{b});
}

// Older programs write descriptions and makes in a one-byte code page: the browser shows
// them as written, a save without an edit leaves the file byte for byte, and an edit of the
// description leaves the make's bytes as they were.
TEST_F(BrowserTest, ALatin1DescriptionIsShownAsWrittenAndKeptUntilEdited) {
  const QString a = WritePhoto("a.jpg", 40, 30, true);
  {
    auto image = Exiv2::ImageFactory::open(a.toStdString());
    image->readMetadata();
    Exiv2::ExifData d = image->exifData();
    d["Exif.Image.ImageDescription"] = std::string("Caf\xe9 \xe0 la cr\xe8me");
    d["Exif.Image.Make"] = std::string("Cam\xe9ra");
    image->setExifData(d);
    image->writeMetadata();
  }
  auto bytes = [&] {
    QFile f(a);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = bytes();
  CreateWindows();
  Form1->FillGrid(folder_.path());
  Form1->FormActivate(Form1);
  Form1->ImageEnMView1->SetSelectedImage(0);
  EXPECT_EQ(Form1->ComPhoto->Text(), U("Café à la crème"));
  EXPECT_EQ(Form1->PhotoData->Cells(1, 3), U("Caméra"));

  Form1->AddComClick(Form1->AddCom);
  EXPECT_EQ(bytes(), before);

  Form1->ComPhoto->SetText(U("Crème brûlée"));
  Form1->AddComClick(Form1->AddCom);
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
  EXPECT_EQ(DescriptionByExiv2(a), "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9""e");
  auto image = Exiv2::ImageFactory::open(a.toStdString());
  image->readMetadata();
  auto make = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Make"));
  ASSERT_NE(make, image->exifData().end());
  EXPECT_EQ(make->toString().substr(0, 7), "Cam\xe9ra");
  EXPECT_EQ(bytes().indexOf("\xef\xbf\xbd"), -1);  // no replacement mark anywhere
}

// The browser's combo boxes are wide enough for each of their items in every language, also
// when the language changes after the window was first shown (English first, as at start-up).
TEST_F(BrowserTest, ComboBoxesFitTheirLongestItemInEveryLanguage) {
  CreateWindows();
  QList<TComboBox*> combos;
  for (TComponent* c : Form1->ComponentList())
    if (auto* combo = dynamic_cast<TComboBox*>(c)) combos << combo;
  ASSERT_GE(combos.size(), 2);
  const char* const files[] = {"", "English.ini", "French.ini", "Spanish.ini", "Italian.ini"};
  for (const int language : {1, 2, 3, 4, 0}) {
    SCOPED_TRACE(language == 0 ? "built-in texts" : files[language]);
    host_.Language = language;
    host_.LanguageFile = language == 0 ? QString() : QStringLiteral(LUMEREL_DATA_DIR) + "/" + files[language];
    if (language == 0) {
      RestoreDesignTexts(Form1);
    } else {
      const TMemIniFile file(host_.LanguageFile);
      TranslateForms({Form1}, &file);
    }
    Form1->FormCreate(Form1);  // the language's rebuild of the window
    if (!Form1->isVisible()) {
      // Shown in a laptop screen's width (the offscreen screen is smaller).
      Form1->show();
      Form1->setWindowState(Qt::WindowNoState);
      Form1->resize(1366, 700);
    }
    for (int page = 0; page < 2; ++page) {
      Form1->MTabs->SetActivePageIndex(page);
      QApplication::processEvents();
      for (TComboBox* combo : combos) {
        if (!combo->isVisible()) continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const int room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
        for (const QString& item : combo->Items())
          EXPECT_GE(room, combo->fontMetrics().horizontalAdvance(item))
              << combo->Name().toStdString() << ": " << item.toStdString();
      }
    }
  }
}

TEST_F(BrowserTest, FavouritesAndSettingsSurviveCloseAndReopen) {
  QDir().mkpath(Path("photos"));
  CreateWindows();
  Form1->FormShow(Form1);
  EXPECT_EQ(Form1->Fav->ItemCount(), 0);  // no file yet: an empty list
  for (const QString& folder : {Path("photos"), folder_.path(), Path("photos")}) {
    Form1->STV->SetPath(folder);
    Form1->N5Click(Form1->AddFav);
  }
  Form1->Sizer->SetItemIndex(3);
  Form1->Styler->SetItemIndex(2);
  TCloseAction action = TCloseAction::caHide;
  Form1->FormClose(Form1, action);
  const QStringList expected{Path("photos"), folder_.path(), Path("photos")};
  EXPECT_EQ(LoadFavourites(Path("Favorites.lst")), expected);
  TIniFile ini(Path("Confyg.ini"));
  EXPECT_EQ(ini.ReadInteger("Base", "Style", -1), 2);
  EXPECT_EQ(ini.ReadInteger("Base", "Sizer", -1), 3);
  EXPECT_EQ(ini.ReadInteger("Base", "Folders", -1), 190);

  delete Form1;
  Form1 = new TForm1;
  EXPECT_EQ(Form1->Sizer->ItemIndex(), 3);
  EXPECT_EQ(Form1->Styler->ItemIndex(), 2);
  Form1->FormShow(Form1);
  EXPECT_EQ(Form1->Fav->Items(), expected);
}

// A favourite chosen shows its folder in the tree: selected and scrolled into view, also
// while the tree is still reading (and sorting) the folders above it.
TEST_F(BrowserTest, AChosenFavouriteIsShownInTheFolderTree) {
  for (int i = 0; i < 80; ++i) QDir().mkpath(Path(QString("f%1").arg(i, 2, 10, QLatin1Char('0'))));
  const QString target = Path("f77/inner");
  ASSERT_TRUE(QDir().mkpath(target));
  CreateWindows();
  Form1->resize(900, 600);
  Form1->show();
  Form1->FormShow(Form1);
  Form1->Fav->SetItems({target});
  Form1->Fav->SetItemIndex(0);
  Form1->FavClick(Form1->Fav);

  TShellTreeView* tree = Form1->STV;
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(model, nullptr);
  const QModelIndex parent = model->index(folder_.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(parent) == 80; }, 10000));
  // The sort and the layout that follow the rows come later, on a busy machine much later.
  const auto inView = [&] {
    return tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center());
  };
  const bool shown = QTest::qWaitFor(inView, 5000);
  EXPECT_EQ(tree->Path(), target);
  const QRect row = tree->visualRect(tree->currentIndex());
  EXPECT_TRUE(shown) << "row at " << row.y() << " in a view " << tree->viewport()->height() << " high";
}

// The windows that write on closing: a file that cannot be written (a folder stands where
// each should go) is named once, and the window closes all the same.
TEST_F(BrowserTest, ClosingWindowsReportAnUnwritableFileOnceAndClose) {
  ASSERT_TRUE(QDir().mkpath(Path("Confyg.ini")));
  ASSERT_TRUE(QDir().mkpath(Path("Favorites.lst")));
  CreateWindows();
  script_->QueueModal("Form1", mrCancel);
  script_->QueueMessage(mrOk);
  EXPECT_EQ(Form1->ShowModal(), mrCancel);
  EXPECT_FALSE(Form1->isVisible());
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_TRUE(script_->MessageTexts()[0].startsWith(U("Не удалось сохранить настройки")));
  // Each with its reason: found not to be a file when it was read, it was not written over.
  for (const char* name : {"Favorites.lst", "Confyg.ini"})
    EXPECT_TRUE(script_->MessageTexts()[0].contains(Path(name) + "\nsm_UnreadNotWritten")) << name;

  script_->QueueModal("SlideOpt", mrNone, [](TForm&) { SlideOpt->btbtnOK->Click(); });
  script_->QueueMessage(mrOk);
  EXPECT_EQ(SlideOpt->ShowModal(), mrOk);
  ASSERT_EQ(script_->MessageTexts().size(), 2);
  EXPECT_TRUE(script_->MessageTexts()[1].contains(Path("Confyg.ini") + "\nsm_UnreadNotWritten"));
}

// An installed copy, whose program folder cannot be written (here one that does not exist):
// the favourites, the browser's keys, the slideshow's options and the saved batch lists go
// to the user's settings folder without a word, and are read back from there.
TEST_F(BrowserTest, AnInstalledCopyKeepsTheBrowsersFilesInTheUsersFolder) {
  CreateWindows();
  SetProgramFolder(Path("installed"));
  Form1->Fav->AddItem(folder_.path());
  Form1->Sizer->SetItemIndex(3);
  TCloseAction action = TCloseAction::caHide;
  Form1->FormClose(Form1, action);
  SlideOpt->TbeOneBy->SetChecked(true);
  SlideOpt->btbtnOKClick(SlideOpt->btbtnOK);
  Form1->BatchList->SetItems({Path("a.jpg")});
  Form1->SName->SetText("Trip");
  script_->QueueMessage(mrOk);  // saved
  Form1->SOKClick(Form1->SOK);
  ASSERT_EQ(script_->MessageTexts(), QStringList{U("Пакет успешно сохранён.")});

  const QString user = config_.path() + "/lumerel/";
  EXPECT_EQ(LoadFavourites(user + "Favorites.lst"), QStringList{folder_.path()});
  const TMemIniFile ini(user + "Confyg.ini");
  EXPECT_EQ(ini.ReadInteger("Base", "Sizer", -1), 3);
  EXPECT_EQ(ini.ReadInteger("Slide", "Single", 0), -1);
  EXPECT_EQ(LoadFavourites(user + "Batch/Trip"), QStringList{Path("a.jpg")});
  BatList->FormActivate(BatList);
  EXPECT_EQ(BatList->FLD->Items(), QStringList{"Trip"});

  delete Form1;
  Form1 = new TForm1;
  EXPECT_EQ(Form1->Sizer->ItemIndex(), 3);
  Form1->FormShow(Form1);
  EXPECT_EQ(Form1->Fav->Items(), QStringList{folder_.path()});
  SlideOpt->FormActivate(SlideOpt);
  EXPECT_TRUE(SlideOpt->TbeOneBy->Checked());
}

// A pipe in place of the favourites and a link to a device in place of the frame picture:
// the browser neither waits nor runs out of memory; it goes on without them and each file
// is told once.
TEST_F(BrowserTest, FavouritesAndFramePictureThatAreNoFilesAreSkippedAndTold) {
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("Favorites.lst")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", Path("thumb.dat")));
  QStringList told;
  SetFileProblemHandler([&told](const QString& name, const TFileFailure&) { told << name; });
  CreateWindows();
  Form1->FormShow(Form1);
  Form1->FormActivate(Form1);
  Form1->FormActivate(Form1);
  EXPECT_EQ(Form1->Fav->ItemCount(), 0);
  EXPECT_TRUE(Form1->FramePicture.isNull());
  EXPECT_EQ(told, QStringList({Path("Favorites.lst"), Path("thumb.dat")}));
  SetFileProblemHandler({});
}

// "Favorites.lst" as an older system wrote it, with a folder in Latin-1: closing writes back
// the lines it did not change with their own bytes, and a folder added meanwhile in UTF-8.
TEST_F(BrowserTest, FavouriteLinesThatAreNotUtf8KeepTheirBytes) {
  const QByteArray original = "/photos/caf\xe9\r\n/photos/plain\r\n";
  WriteBytes(Path("Favorites.lst"), original);
  CreateWindows();
  Form1->FormShow(Form1);
  ASSERT_EQ(Form1->Fav->ItemCount(), 2);
  TCloseAction action = TCloseAction::caHide;
  Form1->FormClose(Form1, action);
  EXPECT_EQ(ReadBytes(Path("Favorites.lst")), original);
  EXPECT_TRUE(script_->MessageTexts().isEmpty());

  Form1->FormShow(Form1);
  Form1->STV->SetPath(folder_.path());
  Form1->N5Click(Form1->AddFav);
  Form1->FormClose(Form1, action);
  EXPECT_EQ(ReadBytes(Path("Favorites.lst")), original + QFile::encodeName(folder_.path()) + "\r\n");
}

// Two real folders named "café", one in UTF-8 and one in Latin-1, both favourites: closing
// the browser writes each line back with its own bytes, so neither favourite comes to point
// at the other folder; a file with LF line breaks keeps them.
TEST_F(BrowserTest, FavouritesOfTheSameTextKeepTheirOwnBytesAndLineBreaks) {
  const QByteArray base = QFile::encodeName(folder_.path());
  const QByteArray utf8 = base + "/caf\xC3\xA9", latin1 = base + "/caf\xE9";
  for (const QByteArray& folder : {utf8, latin1}) ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
  CreateWindows();
  for (const QByteArray& lineBreak : {QByteArray("\r\n"), QByteArray("\n")}) {
    SCOPED_TRACE(lineBreak == "\n" ? "LF" : "CRLF");
    const QByteArray original = utf8 + lineBreak + latin1 + lineBreak;
    WriteBytes(Path("Favorites.lst"), original);
    Form1->FormShow(Form1);
    ASSERT_EQ(Form1->Fav->ItemCount(), 2);
    TCloseAction action = TCloseAction::caHide;
    Form1->FormClose(Form1, action);
    EXPECT_EQ(ReadBytes(Path("Favorites.lst")), original);
  }
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
  ::rmdir(latin1.constData());  // a name the temporary folder's clean-up cannot spell
}

// A "Favorites.lst" too large to read is told when the browser reads it and left exactly as
// it was when the browser closes, named with the reason; the browser's keys are written.
TEST_F(BrowserTest, FavouritesThatCouldNotBeReadAreNotWrittenOver) {
  const qint64 huge = (16 << 20) + 1;
  WriteBytes(Path("Favorites.lst"), "/photos/kept\r\n");
  ASSERT_TRUE(QFile::resize(Path("Favorites.lst"), huge));
  QStringList told;
  SetFileProblemHandler([&told](const QString& name, const TFileFailure&) { told << name; });
  CreateWindows();
  Form1->FormShow(Form1);
  EXPECT_EQ(told, QStringList{Path("Favorites.lst")});
  EXPECT_EQ(Form1->Fav->ItemCount(), 0);
  Form1->STV->SetPath(folder_.path());
  Form1->N5Click(Form1->AddFav);
  script_->QueueMessage(mrOk);
  TCloseAction action = TCloseAction::caHide;
  Form1->FormClose(Form1, action);
  SetFileProblemHandler({});
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  const QString text = script_->MessageTexts()[0];
  EXPECT_TRUE(text.contains(Path("Favorites.lst") + "\n" + "sm_UnreadNotWritten")) << text.toStdString();
  EXPECT_FALSE(text.contains("Confyg.ini"));
  EXPECT_EQ(QFileInfo(Path("Favorites.lst")).size(), huge);
  EXPECT_TRUE(ReadBytes(Path("Favorites.lst")).startsWith("/photos/kept\r\n"));
  EXPECT_EQ(TMemIniFile(Path("Confyg.ini")).ReadInteger("Base", "Sizer", -1), 1);
}

// A folder or photo whose name holds a line break cannot be kept in a list file (it would
// come back as two names): it is refused with a message where it would enter the list.
TEST_F(BrowserTest, NamesWithALineBreakAreKeptOutOfListFiles) {
  const QString odd = Path("nl\nname");
  ASSERT_TRUE(QDir().mkpath(odd));
  const QString a = WritePhoto("a.jpg", 16, 16, false);
  const QString b = WritePhoto("nl\nname.jpg", 16, 16, false);
  CreateWindows();
  Form1->FormShow(Form1);
  Form1->STV->SetPath(odd);
  ASSERT_EQ(Form1->STV->Path(), odd);
  script_->QueueMessage(mrOk);
  Form1->N5Click(Form1->AddFav);
  EXPECT_EQ(Form1->Fav->ItemCount(), 0);
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_TRUE(script_->MessageTexts()[0].contains(odd));

  // The photo stays in the batch, but not in the saved list.
  Form1->AppendToBatch(a);
  Form1->AppendToBatch(b);
  script_->QueueMessage(mrOk);
  Form1->ToolButton7Click(Form1->ToolButton7);
  ASSERT_EQ(script_->MessageTexts().size(), 2);
  EXPECT_TRUE(script_->MessageTexts()[1].startsWith(U("Имя содержит перевод строки")));
  EXPECT_TRUE(script_->MessageTexts()[1].contains(b));
  Form1->SName->SetText("Trip");
  script_->QueueMessage(mrOk);  // saved
  Form1->SOKClick(Form1->SOK);
  EXPECT_EQ(ReadBytes(Path("Batch/Trip")), QFile::encodeName(a) + "\r\n");
  EXPECT_EQ(Form1->BatchView->ImageCount(), 2);
}

// A batch output the system refuses (here a name longer than a folder entry may be) is
// listed with the system's reason.
TEST_F(BrowserTest, BatchOutputsThatFailSayWhy) {
  const QString good = WritePhoto("good.jpg", 20, 20, false);
  CreateWindows();
  TBatchSettings settings;
  settings.onlyName = true;
  const QString tooLong = Path(QString(300, u'x') + ".jpg");
  const TBatchReport report = RunBatch(settings, {good}, {tooLong}, Form1->IEN->IO());
  ASSERT_EQ(report.failed.size(), 1u);
  FinaBatch->SetResult(Path("out"), report);
  const QString text = FinaBatch->Report->Text();
  EXPECT_TRUE(text.contains(tooLong));
  EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)))) << text.toStdString();
}

TEST_F(BrowserTest, ModernStyleFramesThumbnailsAndLocksFileNames) {
  CreateWindows();
  QImage frame(188, 188, QImage::Format_ARGB32);
  frame.fill(qRgb(100, 100, 100));
  ASSERT_TRUE(frame.save(Path("thumb.dat"), "PNG"));
  Form1->ShowTexta->SetChecked(false);
  Form1->FormActivate(Form1);
  ASSERT_FALSE(Form1->FramePicture.isNull());
  EXPECT_EQ(Form1->FrameSelected.pixel(5, 5), qRgb(50, 120, 50));
  Form1->Styler->SetItemIndex(2);
  EXPECT_FALSE(Form1->ShowTexta->Enabled());
  EXPECT_FALSE(Form1->ImageEnMView1->ShowText);
  ASSERT_TRUE(bool(Form1->ImageEnMView1->OnBeforeImageDrawEx));
  Form1->Styler->SetItemIndex(0);
  EXPECT_TRUE(Form1->ShowTexta->Enabled());
  EXPECT_FALSE(Form1->ShowTexta->Checked());
  EXPECT_FALSE(bool(Form1->ImageEnMView1->OnBeforeImageDrawEx));
  Form1->Sizer->SetItemIndex(0);
  EXPECT_EQ(Form1->ImageEnMView1->ThumbWidth(), 75);
  // The hint of the control under the mouse goes to status panel 1.
  QStatusTipEvent tip(Form1->AddFav->statusTip());
  QCoreApplication::sendEvent(Form1->AddFav, &tip);
  EXPECT_EQ(Form1->STM->PanelText(1), Form1->AddFav->statusTip());
  Form1->ToolButton1->SetHint("Add files|Adds photos to the list");
  QStatusTipEvent toolTip(Form1->ToolButton1->statusTip());
  QCoreApplication::sendEvent(Form1->ToolButton1, &toolTip);
  EXPECT_EQ(Form1->STM->PanelText(1), "Adds photos to the list");
}

TEST_F(BrowserTest, BatchControlsFollowEachOther) {
  CreateWindows();
  Form1->FormActivate(Form1);
  EXPECT_EQ(Form1->BatchFilter->ItemIndex(), 4);
  EXPECT_EQ(Form1->BatchFormat->ItemIndex(), 1);
  EXPECT_TRUE(Form1->JQ->Enabled());
  Form1->BatchFormat->SetItemIndex(3);
  EXPECT_FALSE(Form1->JQ->Enabled() || Form1->JQT->Enabled());

  Form1->ResEn->SetChecked(true);
  EXPECT_TRUE(Form1->PanResize->Visible());
  EXPECT_TRUE(Form1->BWD->Enabled());
  EXPECT_FALSE(Form1->BHT->Enabled());
  // With proportions kept, the side that is not set shows the size that follows from the
  // typed one, at the proportions the fields had (800 x 600 at first).
  Form1->BWD->selectAll();
  QTest::keyClicks(Form1->BWD, "300");
  EXPECT_EQ(Form1->BHT->Position(), 225);
  EXPECT_EQ(Form1->BatchSettingsFromControls().width, 300);
  Form1->ALH->SetChecked(true);
  EXPECT_TRUE(Form1->BHT->Enabled());
  Form1->BHT->selectAll();
  QTest::keyClicks(Form1->BHT, "150");
  EXPECT_EQ(Form1->BWD->Position(), 200);
  EXPECT_EQ(Form1->BatchSettingsFromControls().height, 150);
  Form1->ALW->SetChecked(true);
  Form1->SavePropos->SetChecked(false);
  EXPECT_TRUE(Form1->BWD->Enabled() && Form1->BHT->Enabled());
  EXPECT_FALSE(Form1->ALW->Enabled() || Form1->ALH->Enabled());
  Form1->OnlyName->SetChecked(true);
  EXPECT_FALSE(Form1->ResEn->Enabled());
  EXPECT_FALSE(Form1->PanResize->Visible());
  Form1->OnlyName->SetChecked(false);

  Form1->NameAdd->SetChecked(true);
  EXPECT_TRUE(Form1->AddWord->Enabled());
  EXPECT_FALSE(Form1->AddSeq->Enabled());
  Form1->NameSame->SetChecked(true);
  EXPECT_FALSE(Form1->OnlyName->Enabled());
  Form1->NameSeq->SetChecked(true);
  Form1->AddSeq->SetText(Form1->AddSeq->Item(5));
  EXPECT_EQ(Form1->BatchNamingFromControls().addSeq, kOnlyNumber);
}

TEST_F(BrowserTest, OpenFolderSaysSoWhenTheDesktopCannotOpenFolders) {
  CreateWindows();
  FinaBatch->SetResult(Path("out"), TBatchReport{});
  // A desktop that opens folders: no message.
  script_->QueueModal("FinaBatch", mrNone, [&](TForm&) { FinaBatch->Button1->Click(); });
  EXPECT_EQ(FinaBatch->ShowModal(), mrOk);
  EXPECT_TRUE(Messages().isEmpty());
  // One without a launcher for folders: a message in the interface's language names the
  // folder, and the window closes as before.
  foldersOpen_ = false;
  struct Case { int language; const char* file; const char* text; };
  for (const Case& c : {Case{0, "", "Не удалось открыть папку:"}, Case{1, "English.ini", "The folder could not be opened:"}}) {
    host_.Language = c.language;
    host_.LanguageFile = c.language ? QStringLiteral(LUMEREL_DATA_DIR) + "/" + c.file : QString();
    script_->QueueModal("FinaBatch", mrNone, [&](TForm&) { FinaBatch->Label2->OnClick(FinaBatch->Label2); });
    script_->QueueMessage(mrOk);
    EXPECT_EQ(FinaBatch->ShowModal(), mrOk);
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().back(), QString::fromUtf8(c.text) + "\n" + Path("out"));
  }
  EXPECT_EQ(openedFolders_, QStringList(3, Path("out")));
}

TEST_F(BrowserTest, BatchRunAsksOnceBeforeReplacingAndReportsTheRest) {
  QDir().mkpath(Path("out"));
  const QString a = WritePhoto("a.jpg", 64, 48, true);
  const QString b = WritePhoto("b.jpg", 48, 64, false);
  QFile bad(Path("bad.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("broken");
  bad.close();
  QFile old(Path("out/Foto 001.jpg"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("an older photo");
  old.close();
  CreateWindows();
  Form1->FormActivate(Form1);
  for (const QString& p : {a, b, Path("bad.jpg")}) Form1->AppendToBatch(p);
  Form1->BatchViewViewChange(Form1->BatchView, 1);
  ASSERT_TRUE(Form1->BitBtn1->Enabled());
  Form1->BaDir->SetText(Path("out"));
  Form1->AddSeq->SetText("Foto ");
  Form1->ResEn->SetChecked(true);
  Form1->BWD->SetPosition(32);
  Form1->BatchRes->SetChecked(true);

  script_->QueueMessage(mrNo);  // number the new names
  script_->QueueModal("FinaBatch", mrCancel, [&](TForm&) {
    EXPECT_EQ(FinaBatch->Label2->Caption(), Path("out"));
    EXPECT_TRUE(FinaBatch->Report->Text().contains(Path("bad.jpg")));
    FinaBatch->Button1->Click();
  });
  Form1->BitBtn1Click(Form1->BitBtn1);
  ASSERT_EQ(script_->MessageTexts().size(), 1);
  EXPECT_TRUE(script_->MessageTexts()[0].contains(Path("out/Foto 001.jpg")));
  EXPECT_EQ(openedFolders_, QStringList{Path("out")});
  QFile kept(Path("out/Foto 001.jpg"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "an older photo");
  TImageEnIO io;
  io.LoadFromFile(Path("out/Foto 001 (2).jpg").toStdString());
  EXPECT_EQ(io.IEBitmap().Width(), 32);
  EXPECT_EQ(io.Params.EXIF_Software, "Lumerel");
  io.LoadFromFile(Path("out/Foto 002.jpg").toStdString());
  EXPECT_EQ(io.IEBitmap().Height(), 42);
  EXPECT_FALSE(QFile::exists(Path("out/Foto 003.jpg")));
  EXPECT_EQ(Form1->BaWait->Position(), 0);
}

// The closing window counts every photo: the ones skipped as the user answered, and the one
// the run numbered because an earlier photo of the batch takes its name.
TEST_F(BrowserTest, BatchClosingWindowCountsSkippedAndNumberedPhotos) {
  const QString a = WritePhoto("a.jpg", 20, 20, false);
  const QString b = WritePhoto("a.png", 20, 20, false);
  CreateWindows();
  Form1->FormActivate(Form1);
  Form1->NameSame->SetChecked(true);
  Form1->NameSameClick(Form1->NameSame);
  Form1->BaDir->SetText(QFileInfo(a).absolutePath());
  struct Case {
    TModalResult answer;
    const char* counts;
    QStringList report;
  };
  const Case cases[] = {
      {mrIgnore, "Записано фотографий: 0. Не удалось обработать: 0.\nПропущено по вашему выбору: 2.", {}},
      {mrYes,
       "Записано фотографий: 2. Не удалось обработать: 0.\n"
       "Записано под номером, так как другое фото пакета получило то же имя: 1.",
       {U("Имя %1 получило другое фото пакета, это фото записано как %2").arg(Path("a.jpg"), Path("a (2).jpg"))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    script_->Clear();
    Form1->N21Click(Form1);
    for (const QString& p : {a, b}) Form1->AppendToBatch(p);
    script_->QueueMessage(c.answer);
    script_->QueueModal("FinaBatch", mrCancel, [&](TForm&) {
      EXPECT_EQ(FinaBatch->Label4->Caption(), QString::fromUtf8(c.counts));
      EXPECT_EQ(FinaBatch->Report->Lines(), c.report);
      EXPECT_EQ(FinaBatch->Report->isHidden(), c.report.isEmpty());
      EXPECT_TRUE(FinaBatch->Label3->isHidden());  // nothing failed
    });
    Form1->BitBtn1Click(Form1->BitBtn1);
    EXPECT_EQ(script_->Pending(), 0);
  }
}

// The batch's "Add files" dialog: its title and its file type in the interface's language.
TEST_F(BrowserTest, BatchAddFilesDialogSpeaksTheInterfacesLanguage) {
  CreateWindows();
  struct Case {
    int language;
    const char* file;
    const char* title;
    const char* type;
  };
  for (const Case& c : {Case{0, "", "Добавить файлы", "Основные графические файлы|*.jpg;"},
                        Case{1, "English.ini", "Add files", "Common graphic files|*.jpg;"},
                        Case{2, "French.ini", "Ajouter des fichiers", "Fichiers graphiques courants|*.jpg;"}}) {
    SCOPED_TRACE(c.file);
    host_.Language = c.language;
    host_.LanguageFile = c.language ? QStringLiteral(LUMEREL_DATA_DIR) + "/" + c.file : QString();
    if (c.language) {
      const TMemIniFile lang(host_.LanguageFile);
      TranslateForms({Form1}, &lang);
    }
    script_->QueueFileCancel();
    Form1->ToolButton1Click(Form1->ToolButton1);
    ASSERT_FALSE(script_->Asked().empty());
    const TQuestion& asked = script_->Asked().back();
    EXPECT_EQ(asked.title, QString::fromUtf8(c.title));
    EXPECT_TRUE(asked.filter.startsWith(QString::fromUtf8(c.type))) << asked.filter.toStdString();
    EXPECT_EQ(Form1->BatchView->ImageCount(), 0);
  }
}

// A missing output folder is made with its parents; the closing window counts what was
// written and what failed, in the interface's language, and says "saved" only when every
// photo was. A folder that cannot be made stops the batch before the run.
TEST_F(BrowserTest, BatchMakesItsOutputFolderAndCountsWhatWasWritten) {
  const QString good = WritePhoto("good.jpg", 20, 20, false);
  QFile bad(Path("bad.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("broken");
  bad.close();
  CreateWindows();
  Form1->FormActivate(Form1);
  struct Case {
    const char* name;
    QStringList photos;
    QString folder;
    bool runs;
    bool saved;
    const char* counts;
  };
  QFile plain(Path("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const Case cases[] = {
      {"missing folder, one photo unreadable", {good, Path("bad.jpg")}, Path("new/out"), true, false,
       "Записано фотографий: 1. Не удалось обработать: 1."},
      {"none written", {Path("bad.jpg")}, Path("new/none"), true, false,
       "Записано фотографий: 0. Не удалось обработать: 1."},
      {"all written", {good}, Path("new/all"), true, true, "Записано фотографий: 1. Не удалось обработать: 0."},
      {"folder below a file", {good}, Path("plain/out"), false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_->Clear();
    Form1->N21Click(Form1);
    for (const QString& p : c.photos) Form1->AppendToBatch(p);
    Form1->BaDir->SetText(c.folder);
    if (c.runs) {
      script_->QueueModal("FinaBatch", mrCancel, [&](TForm&) {
        EXPECT_EQ(!FinaBatch->Label1->isHidden(), c.saved);
        EXPECT_EQ(FinaBatch->Label4->Caption(), QString::fromUtf8(c.counts));
        const QString report = FinaBatch->Report->Text();
        EXPECT_EQ(report.contains(Path("bad.jpg")), !c.saved);
        if (!c.saved) {
          EXPECT_TRUE(report.startsWith(QString::fromUtf8("Не удалось прочитать файл: "))) << report.toStdString();
        }
      });
    } else {
      script_->QueueMessage(mrOk);
    }
    Form1->BitBtn1Click(Form1->BitBtn1);
    EXPECT_EQ(QFileInfo(c.folder).isDir(), c.runs);
    if (!c.runs) {
      ASSERT_EQ(script_->MessageTexts().size(), 1);
      EXPECT_TRUE(script_->MessageTexts()[0].contains(c.folder));
    }
    EXPECT_EQ(script_->Pending(), 0);
  }
}

TEST_F(BrowserTest, BatchListsAreSavedCheckedAndOpened) {
  const QString a = WritePhoto("a.jpg", 16, 16, false);
  const QString b = WritePhoto("b.jpg", 16, 16, false);
  CreateWindows();
  Form1->AppendToBatch(a);
  Form1->AppendToBatch(b);
  Form1->ToolButton7Click(Form1->ToolButton7);
  EXPECT_TRUE(Form1->SName->Visible());
  Form1->SName->SetText("../escape");
  script_->QueueMessage(mrOk);
  Form1->SOKClick(Form1->SOK);
  EXPECT_TRUE(Form1->SName->Visible());
  EXPECT_FALSE(QFile::exists(Path("escape")));
  Form1->SName->SetText("Trip");
  script_->QueueMessage(mrOk);  // saved
  Form1->SOKClick(Form1->SOK);
  EXPECT_FALSE(Form1->SName->Visible());
  EXPECT_EQ(LoadFavourites(Path("Batch/Trip")), (QStringList{a, b}));  // same line format
  // A second save under the name asks first; "No" keeps the old list.
  Form1->ToolButton7Click(Form1->ToolButton7);
  Form1->SName->SetText("Trip");
  script_->QueueMessage(mrNo);
  Form1->BatchView->DeleteImage(0);
  Form1->ToolButton7Click(Form1->ToolButton7);
  Form1->SName->SetText("Trip");
  Form1->SOKClick(Form1->SOK);
  EXPECT_EQ(LoadFavourites(Path("Batch/Trip")), (QStringList{a, b}));

  Form1->N21Click(Form1->N21);
  EXPECT_EQ(Form1->BatchView->ImageCount(), 0);
  Form1->BatchFormat->SetItemIndex(bfPNG);  // back to JPEG once the dialog closes
  script_->QueueModal("BatList", mrNone, [&](TForm&) {
    EXPECT_EQ(BatList->FLD->Items(), QStringList{"Trip"});
    BatList->Button1->Click();
  });
  Form1->ToolButton6Click(Form1->ToolButton6);
  ASSERT_EQ(Form1->BatchView->ImageCount(), 2);
  EXPECT_EQ(Form1->BatchView->ImageFileName(1), b);
  EXPECT_EQ(Form1->BatchFormat->ItemIndex(), bfJPEG);
  // An unreadable list leaves the list as it is.
  script_->QueueMessage(mrOk);
  EXPECT_FALSE(Form1->OpenBatchFile(Path("Batch/none")));
  EXPECT_EQ(Form1->BatchView->ImageCount(), 2);
  // "Clear list" asks first.
  script_->QueueMessage(mrNo);
  Form1->ToolButton3Click(Form1->ToolButton3);
  EXPECT_EQ(Form1->BatchView->ImageCount(), 2);
  script_->QueueMessage(mrYes);
  Form1->ToolButton3Click(Form1->ToolButton3);
  EXPECT_EQ(Form1->BatchView->ImageCount(), 0);
  EXPECT_FALSE(Form1->BitBtn1->Enabled());
}

TEST_F(BrowserTest, SlideOptionsLoadSaveAndCancel) {
  {
    TIniFile ini(Path("Confyg.ini"));
    ini.WriteInteger("Slide", "Single", 3);
    ini.WriteString("Slide", "Color", "$00FF0000");
    ini.WriteInteger("Slide", "Auto", 1);
    ini.WriteInteger("Slide", "Time", 4);
  }
  CreateWindows();
  SlideOpt->FormActivate(SlideOpt);
  EXPECT_TRUE(SlideOpt->TbeSingle->Checked());
  EXPECT_EQ(SlideOpt->SingleTrans->Text(), U("Выталкивание"));
  EXPECT_EQ(SlideOpt->BackColor->Color(), clBlue);
  EXPECT_TRUE(SlideOpt->SpAuto->Checked());
  EXPECT_EQ(SlideOpt->SeTime->Position(), 4);
  EXPECT_FALSE(SlideOpt->SpPanel->Visible());

  SlideOpt->TbeOneBy->SetChecked(true);
  SlideOpt->TeRepeat->SetChecked(true);
  SlideOpt->btbtnCancelClick(SlideOpt->btbtnCancel);  // a cancelled change never takes effect
  EXPECT_TRUE(SlideOpt->TbeSingle->Checked());
  EXPECT_FALSE(SlideOpt->TeRepeat->Checked());
  SlideOpt->TbeOneBy->SetChecked(true);
  SlideOpt->btbtnOKClick(SlideOpt->btbtnOK);
  TIniFile ini(Path("Confyg.ini"));
  EXPECT_EQ(ini.ReadInteger("Slide", "Single", 0), -1);
  EXPECT_EQ(ini.ReadString("Slide", "Color", ""), "clBlue");
}

TEST_F(BrowserTest, SlideShowRunsInOrderAndSkipsUnreadableFilesQuietlyWhenTimed) {
  for (const char* n : {"1.jpg", "2.jpg", "4.jpg"}) WritePhoto(n, 32, 24, false);
  QFile bad(Path("3.jpg"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("\xFF\xD8\xFF broken");
  bad.close();
  {
    TIniFile ini(Path("Confyg.ini"));
    ini.WriteInteger("Slide", "Single", -1);
    ini.WriteInteger("Slide", "Auto", 1);
  }
  CreateWindows();
  Form1->FillGrid(folder_.path());
  ASSERT_EQ(Form1->ImageEnMView1->ImageCount(), 4);
  SlideForm->resize(160, 120);
  SlideForm->FormActivate(SlideForm);
  EXPECT_EQ(SlideForm->LastPhoto(), 0);
  EXPECT_EQ(SlideForm->LastTransition(), 0);
  EXPECT_TRUE(SlideForm->STima->Enabled());
  EXPECT_EQ(SlideForm->STima->Interval(), 1000);  // a stored 0 counts as one second
  SlideForm->N2Click(SlideForm);  // before the first: stays on the first
  EXPECT_EQ(SlideForm->LastPhoto(), 0);
  EXPECT_EQ(SlideForm->LastTransition(), 1);
  SlideForm->STimaTimer(SlideForm->STima);
  SlideForm->STimaTimer(SlideForm->STima);  // the broken file: no box in a timed show
  EXPECT_EQ(SlideForm->LastPhoto(), 2);
  EXPECT_TRUE(script_->MessageTexts().isEmpty());
  SlideForm->FinishTransition();
  const QImage shown = SlideForm->BImage->Frame;
  EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));  // background around the photo
  SlideForm->STimaTimer(SlideForm->STima);
  EXPECT_EQ(SlideForm->LastPhoto(), 3);
  EXPECT_EQ(SlideForm->LastTransition(), 4);
  TCloseAction action = TCloseAction::caHide;
  SlideForm->FormClose(SlideForm, action);
  EXPECT_FALSE(SlideForm->STima->Enabled());
}

TEST_F(BrowserTest, JpegOptimiserSizesTrialAndSave) {
  host_.Doc.SetSize(1000, 1000);
  host_.Doc.Clear(0xFF336699);
  CreateWindows();
  VisualJPEG->Compress->SetPosition(100);
  VisualJPEG->FormActivate(VisualJPEG);
  EXPECT_EQ(VisualJPEG->Source->Caption(), U("Размер 2930 Kb при качестве 100%"));
  EXPECT_TRUE(VisualJPEG->Dest->Caption().endsWith("100%"));
  EXPECT_TRUE(QFile::exists(Path("temp.jpg")));
  EXPECT_EQ(VisualJPEG->DS->IEBitmap().Width(), 1000);
  // Moving a track bar alone does not recompress.
  const QString before = VisualJPEG->Dest->Caption();
  VisualJPEG->Compress->SetPosition(10);
  EXPECT_EQ(VisualJPEG->Dest->Caption(), before);
  VisualJPEG->sButton1Click(VisualJPEG->sButton1);
  EXPECT_TRUE(VisualJPEG->Dest->Caption().endsWith(" 10%"));

  // The views follow each other.
  VisualJPEG->SR->SetZoom(50);
  EXPECT_EQ(VisualJPEG->DS->Zoom(), 50);

  EXPECT_EQ(JpegTargetName("/x/photo"), "/x/photo.jpg");
  EXPECT_EQ(JpegTargetName("/x/photo.JPG"), "/x/photo.JPG");
  script_->QueueFileName(Path("saved"));
  VisualJPEG->sButton2Click(VisualJPEG->sButton2);
  TImageEnIO io;
  io.LoadFromFile(Path("saved.jpg").toStdString());
  EXPECT_EQ(io.Params.EXIF_Bitmap.Width(), 160);
  // A target that cannot be written is reported.
  script_->QueueFileName(Path("missing/x.jpg"));
  script_->QueueMessage(mrOk);
  VisualJPEG->sButton2Click(VisualJPEG->sButton2);
  EXPECT_EQ(script_->MessageTexts().size(), 1);
}

// Opening the optimiser and its Preview compress the whole photo (a second or more on a
// 24-megapixel one): the wait cursor is over the program while they work, and the cursor
// shown before is back afterwards.
TEST_F(BrowserTest, JpegOptimiserShowsTheWaitCursorWhileItWorks) {
  host_.Doc.SetSize(300, 200);
  host_.Doc.Clear(0xFF336699);
  CreateWindows();
  std::vector<int> seen;
  auto record = [&](TImageEnView*) { seen.push_back(ScreenCursor()); };
  VisualJPEG->SR->OnImageChange = record;
  VisualJPEG->DS->OnImageChange = record;
  struct TCommand {
    const char* name;
    std::function<void()> run;
  };
  const TCommand commands[] = {
      {"opening", [] { VisualJPEG->FormActivate(VisualJPEG); }},
      {"preview", [] { VisualJPEG->sButton1Click(VisualJPEG->sButton1); }},
  };
  for (const TCommand& c : commands) {
    seen.clear();
    c.run();
    ASSERT_FALSE(seen.empty()) << c.name;
    for (int cursor : seen) EXPECT_EQ(cursor, int(crHourGlass)) << c.name;
    EXPECT_EQ(ScreenCursor(), int(crDefault)) << c.name;
  }
  VisualJPEG->SR->OnImageChange = nullptr;
  VisualJPEG->DS->OnImageChange = nullptr;
}

TEST_F(BrowserTest, TheEditorOpensBothPagesAndTheOptimiserAndTakesThePhoto) {
  const QString photo = WritePhoto("harbour.jpg", 120, 80, true);
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMEREL_DATA_DIR) + "/English.ini", Path("English.ini")));
  MainForm = new TMainForm;  // English, its texts from the language file
  MainForm->Tima->SetEnabled(false);
  CreateWindows();
  Form1->MTabs->SetActivePageIndex(1);
  script_->QueueModal("Form1", mrCancel, [](TForm&) { EXPECT_EQ(Form1->MTabs->ActivePageIndex(), 0); });
  MainForm->N75->Click();
  script_->QueueModal("Form1", mrCancel, [](TForm&) { EXPECT_EQ(Form1->MTabs->ActivePageIndex(), 1); });
  MainForm->N189->Click();

  // "Edit photo" on a thumbnail opens it as the editor's document.
  Form1->FillGrid(folder_.path());
  Form1->ImageEnMView1->SetSelectedImage(0);
  Form1->OpenPhotoClick(Form1->OpenPhoto);
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), photo);
  EXPECT_EQ(MainForm->ImgView->Bitmap().Width(), 120);

  script_->QueueModal("VisualJPEG", mrCancel, [](TForm&) {
    EXPECT_EQ(VisualJPEG->Source->Caption(), "Size 28 Kb at quality 100%");  // 120 x 80 x 3 / 1024
  });
  MainForm->JPEG2->Click();

  delete FinaBatch;
  FinaBatch = nullptr;
  delete SlideOpt;
  SlideOpt = nullptr;
  delete SlideForm;
  SlideForm = nullptr;
  delete BatList;
  BatList = nullptr;
  delete OpenDir;
  OpenDir = nullptr;
  delete Form1;
  Form1 = nullptr;
  delete VisualJPEG;
  VisualJPEG = nullptr;
  MainForm->IsModified = false;
  delete MainForm;
  MainForm = nullptr;
}
