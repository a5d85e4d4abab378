// The collage command from the picker to the flat new document, the checks made before the
// document is replaced, the tilt of a layer, and the picker's counting texts and presets.
#include "tests/shell/shell_fixture.h"

#include "browser/browsercontrols.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "projects/album.h"
#include "shell/core/bmpmanager.h"
#include "shell/decor/collagewindows.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>

namespace {

// A JPEG of one colour.
void WriteJpeg(const QString& path, int w, int h, TColor32 colour) {
  TBitmap32 b(w, h);
  b.Clear(colour);
  TIEBitmap ie;
  ie.Assign(b);
  TImageEnIO io(&ie);
  io.Params.JPEG_Quality = 95;
  io.SaveToFile(path.toStdString());
}

int Channel(TColor32 c, int shift) { return int((c >> shift) & 0xFF); }

void ExpectNear(TColor32 actual, TColor32 expected, const char* what) {
  for (int shift : {16, 8, 0}) EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), 6) << what;
}

class Collage : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    CreateWindows();
    SetupCollage->CollagePreset->SetItemIndex(0);
    SetupCollage->LayForm->SetItemIndex(0);
    AddSome->CollagePhotos->Clear();
    AddSome->CompSK->SetChecked(true);
    AddSome->CndForm->SetItemIndex(8);  // 1600 x 1200
    AddSome->CoAlbum->SetChecked(true);
  }
  void AddPhotos(const QStringList& files) {
    for (const QString& f : files) AddSome->CollagePhotos->AppendFile(f);
    AddSome->UpdateCountAdvice();
  }
};

// Nine photos of the cells' proportions with a file that is no picture among them: the
// file is named once before anything changes and the nine fill the 3 x 3 grid on a white
// page, which becomes a new unsaved document with a history of its own.
TEST_F(Collage, NinePhotosFillTheGridAndAnUnreadableFileIsNamedFirst) {
  QStringList files;
  std::vector<TColor32> colours;
  for (int i = 0; i < 9; ++i) {
    const TColor32 c = 0xFF000000u | uint32_t(20 + 25 * i) << 16 | uint32_t(200 - 20 * i) << 8 | uint32_t(60 + 15 * i);
    colours.push_back(c);
    files << Path(QString("p%1.jpg").arg(i));
    WriteJpeg(files.back(), 135, 100, c);
  }
  const QString junk = Path("notes.jpg");
  WriteBytes(junk, "this is no picture at all");
  files.insert(4, junk);
  AddPhotos(files);
  MainForm->StatusBar1->SetPanelText(0, "old.jpg");

  script_->QueueModal("AddSome", mrOk);
  script_->QueueMessage(mrOk);
  MainForm->N191Click(nullptr);

  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("notes.jpg"));
  const TBitmap32& page = MainForm->ImgView->Bitmap();
  ASSERT_EQ(page.Width(), 1600);
  ASSERT_EQ(page.Height(), 1200);
  EXPECT_EQ(MainForm->ImgView->Layers().Count(), 0);
  // Cells of 512 x 379 from the margin 32, photos inset by the gap 10: photo 4 covers
  // (554, 421)-(1046, 780).
  for (int i = 0; i < 9; ++i) {
    const int cx = 32 + (i % 3) * 512 + 256, cy = 32 + (i / 3) * 379 + 190;
    ExpectNear(page.Pixel(cx, cy), colours[size_t(i)], "cell centre");
  }
  ExpectNear(page.Pixel(558, 425), colours[4], "inside photo 4");
  EXPECT_EQ(page.Pixel(550, 600), 0xFFFFFFFFu);  // the gap
  EXPECT_EQ(page.Pixel(10, 10), 0xFFFFFFFFu);    // the margin
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), MainForm->Messages("nd_NewProject"));
  EXPECT_TRUE(MainForm->IsModified);
  ASSERT_EQ(MainForm->HList->ItemCount(), 1);
  EXPECT_EQ(MainForm->HList->Item(0), MainForm->Messages("sm_SrcImage"));
  EXPECT_FALSE(GenWait->Visible());
  EXPECT_TRUE(MainForm->isEnabled());
}

// A photo that passes the header check but fails while it is decoded is skipped and named
// after the layout; the progress window closes and the main window takes input again.
TEST_F(Collage, APhotoFailingMidLayoutIsSkippedAndReported) {
  QStringList files;
  for (int i = 0; i < 4; ++i) {
    files << Path(QString("q%1.jpg").arg(i));
    WriteJpeg(files.back(), 135, 100, 0xFF3060A0u);
  }
  const QString cut = Path("cut.jpg");
  WriteJpeg(cut, 1350, 1000, 0xFF808080u);
  QByteArray bytes = ReadBytes(cut);
  bytes.truncate(bytes.size() / 3);
  WriteBytes(cut, bytes);
  files.insert(2, cut);
  AddPhotos(files);

  script_->QueueModal("AddSome", mrOk);
  script_->QueueMessage(mrOk);
  MainForm->N191Click(nullptr);

  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("cut.jpg"));
  EXPECT_EQ(MainForm->ImgView->Bitmap().Width(), 1600);
  EXPECT_FALSE(GenWait->Visible());
  EXPECT_EQ(GenWait->PRB->Position(), 0);
  EXPECT_EQ(GenWait->PRB->maximum(), 4);  // it passed the check made before the layout
  EXPECT_TRUE(MainForm->isEnabled());
}

// A missing shape mask, or a picker left with "Cancel", leaves the document as it was.
TEST_F(Collage, MissingMaskOrCancelLeavesTheDocument) {
  QStringList files;
  for (int i = 0; i < 4; ++i) {
    files << Path(QString("r%1.jpg").arg(i));
    WriteJpeg(files.back(), 135, 100, 0xFF3060A0u);
  }
  AddPhotos(files);
  MainForm->ResetCanvas(300, 200, 0xFF102030u);
  SetupCollage->LayForm->SetItemIndex(1);  // rounded: Masks/MSM01.jpg, not in this folder

  script_->QueueModal("AddSome", mrOk);
  script_->QueueMessage(mrOk);
  MainForm->N191Click(nullptr);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("MSM01.jpg"));

  script_->QueueModal("AddSome", mrCancel);
  MainForm->N191Click(nullptr);
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(MainForm->ImgView->Bitmap().Width(), 300);
  EXPECT_EQ(MainForm->ImgView->Bitmap().Pixel(5, 5), 0xFF102030u);
}

// The turned layer keeps its centre, grows to hold the turned photo and is transparent in
// its corners.
TEST_F(Collage, RotateSelectedLayerKeepsTheCentre) {
  MainForm->ResetCanvas(600, 400, 0xFFFFFFFFu);
  auto* layer = MainForm->ImgView->Layers().Add<TBitmapLayer>();
  layer->Bitmap().SetSize(100, 60);
  layer->Bitmap().Clear(0xFFC04020u);
  layer->SetLocation({200, 100, 300, 160});
  MainForm->SetSelection(layer);
  MainForm->RotateSelectedLayer(30);

  ASSERT_EQ(MainForm->SelectedLayer, layer);
  const TFloatRect r = layer->Location();
  EXPECT_NEAR((r.Left + r.Right) / 2, 250, 1e-9);
  EXPECT_NEAR((r.Top + r.Bottom) / 2, 130, 1e-9);
  EXPECT_NEAR(r.Right - r.Left, 100 * std::cos(M_PI / 6) + 60 * 0.5, 1e-9);
  const TBitmap32& b = layer->Bitmap();
  EXPECT_EQ(b.Width(), 117);
  EXPECT_EQ(b.Height(), 102);
  EXPECT_EQ(b.Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(b.Pixel(b.Width() - 1, b.Height() - 1) >> 24, 0u);
  EXPECT_EQ(b.Pixel(b.Width() / 2, b.Height() / 2), 0xFFC04020u);
}

// The count and its advice follow the list; presets leave the shape and the amplitudes
// they do not set.
TEST_F(Collage, CountAdviceAndPresets) {
  QStringList files;
  for (int i = 0; i < 5; ++i) {
    files << Path(QString("s%1.jpg").arg(i));
    WriteJpeg(files.back(), 40, 30, 0xFF3060A0u);
  }
  AddPhotos(files);
  EXPECT_EQ(AddSome->StatusBar1->PanelText(1), QString::fromUtf8("Выбрано 5 фото"));
  EXPECT_TRUE(AddSome->StatusBar1->PanelText(2).startsWith(QString::fromUtf8("Для законченной композиции следует УДАЛИТЬ 1")));
  EXPECT_TRUE(AddSome->CreateIt->isEnabled());
  EXPECT_FALSE(AddSome->CoLab->isVisibleTo(AddSome));
  AddSome->CollagePhotos->SetSelectedImage(0);
  AddSome->N1Click(nullptr);
  EXPECT_EQ(AddSome->StatusBar1->PanelText(2), QString::fromUtf8("Вы добавили оптимальное число фотографий. Можно создавать коллаж."));
  EXPECT_TRUE(AddSome->CreateIt->font().bold());
  AddSome->Button4Click(nullptr);
  EXPECT_EQ(AddSome->StatusBar1->PanelText(1), QString::fromUtf8("Фото не выбраны"));
  EXPECT_FALSE(AddSome->CreateIt->isEnabled());

  SetupCollage->LayForm->SetItemIndex(3);
  SetupCollage->CollagePreset->SetItemIndex(5);
  TCollageSettings s = SetupCollage->Settings();
  EXPECT_EQ(s.CanvasPole, 1);
  EXPECT_EQ(s.PosAmp, 45);
  EXPECT_EQ(s.AngleAmp, 50);
  EXPECT_TRUE(SetupCollage->PosAmp->isEnabled());
  SetupCollage->CollagePreset->SetItemIndex(1);
  s = SetupCollage->Settings();
  EXPECT_EQ(s.PhotoPole, 80);
  EXPECT_FALSE(s.RandPos);
  EXPECT_EQ(s.PosAmp, 45);  // a dash leaves it
  EXPECT_EQ(s.LayForm, 3);
  EXPECT_FALSE(SetupCollage->PosAmp->isEnabled());
}

// The count advice for 15 photos is the longest ("... ДОБАВИТЬ 1 ФОТО (или удалить 6 фото)"):
// it wraps onto a second line of the status bar instead of widening the picker, whose
// buttons would be cut off until the window caught up.
TEST_F(Collage, TheCountAdviceWrapsInsteadOfWideningThePicker) {
  AddSome->show();
  AddSome->Button7->Click();  // to the picker
  ASSERT_TRUE(AddSome->CollagePhotos->isVisible());
  AddSome->layout()->activate();
  const int emptyWidth = AddSome->minimumSizeHint().width();
  QStringList files;
  for (int i = 0; i < 15; ++i) {
    files << Path(QString("p%1.jpg").arg(i));
    WriteJpeg(files.back(), 40, 30, 0xFF3060A0u);
  }
  AddPhotos(files);
  ASSERT_TRUE(AddSome->StatusBar1->PanelText(2).contains(QString::fromUtf8("удалить 6 фото")));
  QLabel* advice = nullptr;
  for (QLabel* l : AddSome->StatusBar1->findChildren<QLabel*>())
    if (l->text() == AddSome->StatusBar1->PanelText(2)) advice = l;
  ASSERT_NE(advice, nullptr);
  // The advice asks for less than its one-line width, and the window for no more than before.
  EXPECT_LT(advice->minimumSizeHint().width(), advice->fontMetrics().horizontalAdvance(advice->text()));
  AddSome->layout()->activate();
  EXPECT_LE(AddSome->minimumSizeHint().width(), emptyWidth);
  // At the window's narrowest the advice is whole on its lines.
  AddSome->resize(AddSome->minimumSizeHint());
  AddSome->layout()->activate();
  EXPECT_GE(advice->height(), advice->heightForWidth(advice->width()));
  EXPECT_GE(advice->contentsRect().width(), advice->fontMetrics().horizontalAdvance(QString::fromUtf8("(или удалить 6 фото)")));
  AddSome->hide();
}

// The gradient's colours are picked through the window's colour dialog (a cancel keeps the
// colour) and the page's gradient runs between them.
TEST_F(Collage, GradientBackgroundTakesTheColoursPickedInTheDialog) {
  AddSome->CompGK->SetChecked(true);
  AddSome->CompReadyClick(nullptr);
  EXPECT_TRUE(AddSome->Grad3d1->isEnabled());
  EXPECT_FALSE(AddSome->Comp3DColor->isEnabled());
  AddSome->Grad3D->SetItemIndex(10);  // horizontal
  script_->QueueColor(TColor(0x0000FF));
  AddSome->Grad3d1->Click();
  script_->QueueColorCancel();
  AddSome->Grad3d2->Click();
  EXPECT_EQ(AddSome->Grad3d1->Color(), TColor(0x0000FF));
  EXPECT_EQ(AddSome->Grad3d2->Color(), TColor(0x00A06020));

  WriteJpeg(Path("one.jpg"), 135, 100, 0xFF3060A0u);
  AddPhotos({Path("one.jpg")});
  script_->QueueModal("AddSome", mrOk);
  MainForm->N191Click(nullptr);
  const TBitmap32& page = MainForm->ImgView->Bitmap();
  ASSERT_EQ(page.Width(), 1600);
  ExpectNear(page.Pixel(2, 5), 0xFFFF0000u, "left edge");
  ExpectNear(page.Pixel(1597, 5), 0xFF2060A0u, "right edge");
}

// A missing "Favorites.lst" is an empty list; adding a folder writes it in the list format.
TEST_F(Collage, FavouritesStartEmptyAndAreWritten) {
  Favor->FVL->SetItems({"/stale"});
  AddSome->FormActivate(nullptr);
  EXPECT_EQ(Favor->FVL->ItemCount(), 0);
  EXPECT_TRUE(AddSome->SetPan->isVisibleTo(AddSome));
  AddSome->Directa->SetPath("/");
  if (AddSome->Directa->Path().isEmpty()) GTEST_SKIP() << "the folder tree has not listed / yet";
  script_->QueueMessage(mrOk);
  AddSome->SpeedButton1Click(nullptr);
  EXPECT_EQ(ReadBytes(Path("Favorites.lst")), CrLf({AddSome->Directa->Path()}));
  // A list that cannot be written is named.
  ASSERT_TRUE(QFile::remove(Path("Favorites.lst")) && QDir().mkpath(Path("Favorites.lst")));
  script_->QueueMessage(mrOk);
  AddSome->SpeedButton1Click(nullptr);
  EXPECT_TRUE(Messages().last().contains(Path("Favorites.lst"))) << Messages().last().toStdString();
}

// A list that was there but could not be read is not replaced by the one folder added, and a
// folder whose name holds a line break is refused; lines in Latin-1 keep their bytes.
TEST_F(Collage, FavouritesThatCannotBeKeptAreNotWritten) {
  const qint64 huge = (16 << 20) + 1;
  WriteBytes(Path("Favorites.lst"), "/kept\r\n");
  ASSERT_TRUE(QFile::resize(Path("Favorites.lst"), huge));
  AddSome->FormActivate(nullptr);
  AddSome->Directa->SetPath("/");
  if (AddSome->Directa->Path().isEmpty()) GTEST_SKIP() << "the folder tree has not listed / yet";
  script_->QueueMessage(mrOk);
  AddSome->SpeedButton1Click(nullptr);
  ASSERT_FALSE(Messages().isEmpty());
  EXPECT_TRUE(Messages().last().contains(Path("Favorites.lst"))) << Messages().last().toStdString();
  EXPECT_EQ(QFileInfo(Path("Favorites.lst")).size(), huge);

  const QByteArray latin1 = "/photos/caf\xe9\r\n";
  WriteBytes(Path("Favorites.lst"), latin1);
  AddSome->FormActivate(nullptr);
  script_->QueueMessage(mrOk);  // added
  AddSome->SpeedButton1Click(nullptr);
  EXPECT_EQ(ReadBytes(Path("Favorites.lst")), latin1 + QFile::encodeName(AddSome->Directa->Path()) + "\r\n");

  const QString odd = Path("nl\nname");
  ASSERT_TRUE(QDir().mkpath(odd));
  AddSome->Directa->SetPath(odd);
  ASSERT_EQ(AddSome->Directa->Path(), odd);
  const QByteArray before = ReadBytes(Path("Favorites.lst"));
  script_->QueueMessage(mrOk);
  AddSome->SpeedButton1Click(nullptr);
  EXPECT_TRUE(Messages().last().startsWith(MainForm->Messages("sm_NameNotListed"))) << Messages().last().toStdString();
  EXPECT_EQ(ReadBytes(Path("Favorites.lst")), before);
}

}  // namespace

namespace {

// Dropped photos go in at the drop index in the order they were selected, and leave the
// folder view unless duplicates are allowed.
TEST_F(Collage, DropInsertsInSelectionOrderAtTheIndex) {
  QStringList files;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "x.jpg", "y.jpg"}) {
    files << Path(n);
    WriteJpeg(files.back(), 40, 30, 0xFF3060A0u);
  }
  AddPhotos({files[3], files[4]});
  for (int i = 0; i < 3; ++i) AddSome->Back->AppendFile(files[i]);
  AddSome->Back->ClickItem(2, Qt::NoModifier);
  AddSome->Back->ClickItem(0, Qt::ControlModifier);
  AddSome->CollagePhotosDragDrop(1, 2);
  EXPECT_EQ(AddSome->PhotoFiles(), (QStringList{files[3], files[2], files[0], files[4]}));
  ASSERT_EQ(AddSome->Back->ImageCount(), 1);
  EXPECT_EQ(AddSome->Back->ImageFileName(0), files[1]);

  AddSome->DoubFiles->SetChecked(true);
  AddSome->Button2Click(nullptr);  // everything, at the end
  EXPECT_EQ(AddSome->PhotoFiles().size(), 5);
  EXPECT_EQ(AddSome->PhotoFiles().last(), files[1]);
  EXPECT_EQ(AddSome->Back->ImageCount(), 1);
}

// In English the formats come from "ListEn.lst", the counting texts and the catalogue's
// tabs from the language file, and back in Russian the built-in texts return.
TEST_F(Collage, LanguageRebuildsTheFormatsTabsAndCount) {
  for (const char* f : {"English.ini", "ListEn.lst"}) CopyShipped(f);
  AddPhotos({});
  MainForm->SelectLanguage(1);
  EXPECT_EQ(AddSome->CndForm->ItemCount(), 14);
  EXPECT_EQ(AddSome->CndForm->Item(0), "A4 sheet (210 x 297 mm)");
  EXPECT_EQ(AddSome->CndForm->ItemIndex(), 8);
  EXPECT_EQ(Album->BCCTabs[3]->Caption(), "Abstract");
  EXPECT_EQ(AddSome->StatusBar1->PanelText(1), "No photos selected");
  MainForm->SelectLanguage(0);
  EXPECT_EQ(AddSome->CndForm->Item(0), QString::fromUtf8("Лист A4 (210 x 297 мм)"));
  EXPECT_EQ(Album->BCCTabs[3]->Caption(), QString::fromUtf8("Абстракция"));
}

}  // namespace
