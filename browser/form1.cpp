/*
 * Runs the window in which photos are browsed: a folder chosen in the tree or among the favourites
 * fills the thumbnail grid, and the selected thumbnail fills the EXIF grid and the description
 * box. The constructor builds both tabs before calling FormCreate, which applies the saved
 * settings and the current language and runs again when the language changes. FormShow loads the
 * favourites, FormActivate restores the frame pictures, row labels and batch choices, and
 * FormClose writes favourites and settings back. Photos to edit are handed to the editor host by
 * path.
 */
#include "browser/form1.h"

#include "browser/slideshow.h"
#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/fileio.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QPainter>
#include <QStatusTipEvent>
#include <QVBoxLayout>

// Starts as null, which is why TBatList::Button1Click tests it before use.
TForm1* Form1 = nullptr;

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The selected-frame picture: the frame with red and blue lowered and green raised.
QImage Tinted(const QImage& frame) {
  // convertToFormat leaves the frame itself unchanged and gives four bytes a pixel, so a line can
  // be read as QRgb. The colours are not premultiplied, so they can be shifted without regard to
  // alpha, which is kept: (200, 100, 30) becomes (150, 120, 0), the blue stopping at 0.
  QImage out = frame.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      p[x] = qRgba(std::clamp(qRed(p[x]) - 50, 0, 255), std::clamp(qGreen(p[x]) + 20, 0, 255),
                   std::clamp(qBlue(p[x]) - 50, 0, 255), qAlpha(p[x]));
  }
  return out;
}

}  // namespace

TForm1::TForm1() : TForm("Form1") {
  SetCaption(U("Просмотр фотографий"));
  resize(1200, 800);
  setWindowState(Qt::WindowMaximized);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 0);
  MTabs = new TPageControl(this, "MTabs", this);
  layout->addWidget(MTabs, 1);
  TabSheet1 = new TTabSheet(this, "TabSheet1", MTabs);
  TabSheet1->SetCaption(U("Просмотр"));
  TabSheet2 = new TTabSheet(this, "TabSheet2", MTabs);
  TabSheet2->SetCaption(U("Пакетная обработка "));
  STM = new TStatusBar(this, "STM", this);
  // Panel 0 shows the advice for the current tab (MTabsChange), panel 1 the hint of the control
  // under the mouse (ApplicationEvents1Hint).
  STM->AddPanel(500);
  STM->AddPanel(0);
  layout->addWidget(STM);
  // Stays hidden: ImageEnMView1ImageSelect uses its IO() to read the selected file's parameters.
  IEN = new TImageEnView(this);
  IEN->setObjectName("IEN");
  IEN->hide();
  // A hidden list through which the favourites pass between the file and Fav, in FormShow and in
  // FormClose.
  LST = new TListBox(this, "LST", this);
  LST->SetVisible(false);

  // The pages come before FormCreate, which sets values in their controls.
  BuildBrowsePage();
  BuildBatchPage();

  OnShow = [this](QObject* s) { FormShow(s); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  OnClose = [this](QObject* s, TCloseAction& a) { FormClose(s, a); };
  MTabs->OnChange = [this](QObject* s) { MTabsChange(s); };
  FormCreate(this);
  // Because of this callback FormCreate has to bear being run more than once in the window's life.
  if (TEditorHost* host = EditorHost()) host->AddLanguageRebuild([this] { FormCreate(this); });
}

void TForm1::BuildBrowsePage() {
  auto* page = new QHBoxLayout(TabSheet1);
  page->setContentsMargins(2, 2, 2, 2);

  // Folder pane: tree, favourites and the buttons at its foot.
  Panel1 = new TPanel(this, "Panel1", TabSheet1);
  auto* left = new QVBoxLayout(Panel1);
  left->setContentsMargins(0, 0, 0, 0);
  STV = new TShellTreeView(this, "STV", Panel1);
  TreePopup = new TPopupMenu(this, "TreePopup");
  N5 = new TMenuItem(this, "N5", U("Добавить в избранное"));
  TreePopup->Add(N5);
  STV->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(STV, &QWidget::customContextMenuRequested, STV, [this](const QPoint& p) {
    // For a scrolling view Qt reports the point in the viewport's coordinates, so the viewport,
    // not STV, maps it to the screen.
    const QPoint g = STV->viewport()->mapToGlobal(p);
    TreePopup->Popup(g.x(), g.y());
  });
  AddFav = new TButton(this, "AddFav", Panel1);
  AddFav->SetCaption(U("Добавить в Избранное"));
  Fav = new TListBox(this, "Fav", Panel1);
  SlideShow = new TButton(this, "SlideShow", Panel1);
  SlideShow->SetCaption(U("Слайд-шоу"));
  ShowOpt = new TButton(this, "ShowOpt", Panel1);
  ShowOpt->SetCaption(U("Настроить"));
  AddBatch = new TButton(this, "AddBatch", Panel1);
  AddBatch->SetCaption(U("Добавить фото в пакет"));
  OpenPhoto = new TButton(this, "OpenPhoto", Panel1);
  OpenPhoto->SetCaption(U("Редактировать фото"));
  // Ends the modal showing after the click, once OpenPhotoClick has passed on the photo.
  OpenPhoto->ModalResult = mrOk;
  left->addWidget(STV, 6);
  left->addWidget(AddFav);
  left->addWidget(Fav, 4);
  auto* slideRow = new QHBoxLayout;
  slideRow->addWidget(SlideShow, 1);
  slideRow->addWidget(ShowOpt, 1);
  left->addLayout(slideRow);
  left->addWidget(AddBatch);
  left->addWidget(OpenPhoto);
  page->addWidget(Panel1);

  // The grid with its edit panel.
  auto* centre = new QVBoxLayout;
  Panel5 = new TPanel(this, "Panel5", TabSheet1);
  auto* edit = new QHBoxLayout(Panel5);
  edit->setContentsMargins(4, 0, 4, 0);
  Label1 = new TLabel(this, "Label1", Panel5);
  Label1->SetCaption(U("Эскизы:"));
  Sizer = new TComboBox(this, "Sizer", Panel5);
  // The order matters: the position is saved in the settings file and is what ThumbnailCellSize
  // takes, from 75 x 75 for item 0 to 170 x 160 for item 3.
  Sizer->SetItems({U("Мелкий"), U("Средний"), U("Крупный"), U("Максимальный")});
  Label2 = new TLabel(this, "Label2", Panel5);
  Label2->SetCaption(U("Стиль:"));
  Styler = new TComboBox(this, "Styler", Panel5);
  // ApplyThumbnailLook goes by these positions: 1 selects iemsACD and 2 the drawn frame. A new
  // item in between would also change the meaning of saved settings.
  Styler->SetItems({U("Простой"), U("Объёмный"), U("Современный")});
  ShowTexta = new TCheckBox(this, "ShowTexta", Panel5);
  ShowTexta->SetCaption(U("Выводить имена файлов"));
  ShowTexta->SetChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{Label1, Sizer, Label2, Styler, ShowTexta}) edit->addWidget(w);
  edit->addStretch(1);
  ImageEnMView1 = new TImageEnMView(TabSheet1);
  ImageEnMView1->setObjectName("ImageEnMView1");
  ImageEnMView1->MultiSelect = true;
  ImageEnMView1->SelectionColor = clRed;
  ImageEnMView1->SelectionWidth = 3;
  ImageEnMView1->Background = clWhite;
  ImageEnMView1->Style = iemsFlat;
  centre->addWidget(Panel5);
  centre->addWidget(ImageEnMView1, 1);
  page->addLayout(centre, 1);

  // Details pane: EXIF grid and description.
  Panel4 = new TPanel(this, "Panel4", TabSheet1);
  Panel4->setFixedWidth(270);
  auto* right = new QVBoxLayout(Panel4);
  right->setContentsMargins(0, 0, 0, 0);
  PhotoData = new TStringGrid(this, "PhotoData", 2, 10, Panel4);
  // Display only: nothing to select or edit, the values stay easy to read.
  PhotoData->setSelectionMode(QAbstractItemView::NoSelection);
  PhotoData->setFocusPolicy(Qt::NoFocus);
  PhotoData->horizontalHeader()->setStretchLastSection(true);
  // Ten rows at the height TStringGrid gave them, plus 4 pixels: rows of 20 pixels make 204.
  PhotoData->setFixedHeight(10 * PhotoData->verticalHeader()->defaultSectionSize() + 4);
  Label3 = new TLabel(this, "Label3", Panel4);
  Label3->SetCaption(U("Описание фото:"));
  ComPhoto = new TMemo(this, "ComPhoto", Panel4);
  AddCom = new TButton(this, "AddCom", Panel4);
  AddCom->SetCaption(U("Сохранить"));
  ClearCom = new TButton(this, "ClearCom", Panel4);
  ClearCom->SetCaption(U("Очистить"));
  // ImageEnMView1ImageSelect switches both buttons on for a photo with EXIF data.
  AddCom->SetEnabled(false);
  ClearCom->SetEnabled(false);
  right->addWidget(PhotoData);
  right->addWidget(Label3);
  right->addWidget(ComPhoto, 1);
  auto* comRow = new QHBoxLayout;
  comRow->addWidget(AddCom);
  comRow->addWidget(ClearCom);
  right->addLayout(comRow);
  page->addWidget(Panel4);

  // These wait for ImageEnMView1AllDisplayed; SlideShow can also be switched on by FavClick.
  for (TButton* b : {OpenPhoto, AddBatch, SlideShow, ShowOpt}) b->SetEnabled(false);

  // The handlers are attached after the controls have received their first values, so setting
  // those values runs none of them.
  STV->OnChange = [this](QObject* s) { STVChange(s); };
  AddFav->OnClick = [this](QObject* s) { N5Click(s); };
  N5->OnClick = [this](QObject* s) { N5Click(s); };
  Fav->OnClick = [this](QObject* s) { FavClick(s); };
  for (TComboBox* c : {Sizer, Styler}) c->OnChange = [this](QObject* s) { StylerChange(s); };
  ShowTexta->OnClick = [this](QObject* s) { StylerChange(s); };
  ImageEnMView1->OnImageSelect = [this](TImageEnMView* v, int i) {
    Guarded([&] { ImageEnMView1ImageSelect(v, i); });
  };
  ImageEnMView1->OnAllDisplayed = [this](TImageEnMView* v) { Guarded([&] { ImageEnMView1AllDisplayed(v); }); };
  ImageEnMView1->OnDblClick = [this](TImageEnMView* v) { Guarded([&] { ImageEnMView1DblClick(v); }); };
  AddCom->OnClick = [this](QObject* s) { AddComClick(s); };
  ClearCom->OnClick = [this](QObject* s) { ClearComClick(s); };
  OpenPhoto->OnClick = [this](QObject* s) { OpenPhotoClick(s); };
  AddBatch->OnClick = [this](QObject* s) { AddBatchClick(s); };
  SlideShow->OnClick = [this](QObject* s) { SlideShowClick(s); };
  ShowOpt->OnClick = [this](QObject* s) { ShowOptClick(s); };
}

void TForm1::LoadTexts() {
  TextAddPhotos = BrowserText("mt_AddPhotos", "Вы можете выделить одно фото для открытия или несколько - для добавления в пакет");
  TextAddBatch = BrowserText("mt_AddBatch", "Добавляйте отдельные файлы и целые папки в список обработки");
  // Ten labels in the order of the grid's rows: name, size, then the eight values of
  // ExifGridValues.
  RowLabels = QStringList{
      BrowserText("mt_Name", "Название"),       BrowserText("mt_Size", "Размер"),
      BrowserText("mt_Date", "Дата"),           BrowserText("mt_Camera", "Камера"),
      BrowserText("mt_Model", "Модель"),        BrowserText("mt_Focus", "Фок. расст."),
      BrowserText("mt_Expo", "Экспозиция"),     BrowserText("mt_Aperture", "Диафрагма"),
      BrowserText("mt_ISO", "ISO"),             BrowserText("mt_mode", "Режим")};
  Words.mm = BrowserText("mt_mm", "мм");
  // In the order of EXIF programs 1 to 8, since ExifGridValues takes the word at program - 1:
  // program 3 shows the third word.
  Words.programs = {BrowserText("mt_Manual", "Ручной"),    BrowserText("mt_ExpAuto", "Автоматический"),
                    BrowserText("mt_Apr", "Пр. диафрагмы"), BrowserText("mt_Expr", "Пр. выдержки"),
                    BrowserText("mt_Slow", "Медленная"),    BrowserText("mt_Sport", "Спорт"),
                    BrowserText("mt_Port", "Портрет"),      BrowserText("mt_Land", "Пейзаж")};
  // The batch name and the naming words follow the language (the designed Russian words
  // with the built-in texts) for as long as they hold the words last put there; a text the
  // user typed stays.
  TEditorHost* host = EditorHost();
  const bool builtIn = !host || host->LanguageIndex() == 0;
  auto follow = [builtIn](auto* field, QString& shown, const char* key, const char* designed) {
    const QString text = builtIn ? QString::fromUtf8(designed) : BrowserText(key, designed);
    // A key the language file lacks gives an empty text and leaves both field and shown alone, so
    // the old word is still recognised at the next change. The second comparison lets shown be
    // recorded when the field already holds the new word. A field with "abc" typed in matches
    // neither and is left as it is.
    if (text.isEmpty() || (field->Text() != shown && field->Text() != text)) return;
    field->SetText(text);
    shown = text;
  };
  follow(SName, ShownBatchName, "sName.Text", "Имя пакета");
  follow(AddWord, ShownAddWord, "AddWord.Text", "копия");
  follow(AddSeq, ShownAddSeq, "AddSeq.Text", "Фото №");
}

void TForm1::FormCreate(QObject*) {
  BitBtn1->SetHint(BitBtn1->Caption());
  const TMemIniFile ini(ReadPath(kConfygFile));
  // The clamps keep a damaged or outdated setting from choosing an item that does not exist or a
  // useless size: a style of 7 becomes 2, a folder pane of 5000 pixels becomes 1000.
  Styler->SetItemIndex(std::clamp(ini.ReadInteger("Base", "Style", 0), 0, 2));
  Sizer->SetItemIndex(std::clamp(ini.ReadInteger("Base", "Sizer", 1), 0, 3));
  Panel5->setFixedHeight(std::clamp(ini.ReadInteger("Base", "Editor", 24), 16, 200));
  Panel1->setFixedWidth(std::clamp(ini.ReadInteger("Base", "Folders", 190), 120, 1000));
  // Without a chosen favourite this just empties the grid; with one, as can happen after a
  // language change, its folder is loaded again.
  FavClick(Fav);
  LoadTexts();
  FitComboBoxes();
}

void TForm1::FitComboBoxes() {
  // The width a combo box takes by itself is measured once, in the language first shown; a
  // language with longer items would cut them. Each box is measured again now that its items
  // are in this language, and kept at least that wide.
  for (TComponent* c : ComponentList())
    if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      // With this policy sizeHint follows the items the box holds now; Qt's default keeps the
      // width of the first showing.
      combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      combo->setMinimumWidth(0);
      combo->setMinimumWidth(combo->sizeHint().width());
    }
}

void TForm1::FormShow(QObject*) {
  LST->ClearItems();
  Fav->ClearItems();
  // Kept until FormClose, since SaveFavourites needs the file's form as read and the knowledge of
  // whether it could be read.
  favouritesFile_ = ReadFavouritesFile(ReadPath(kFavouritesFile));
  LST->SetItems(favouritesFile_.Lines());
  Fav->SetItems(LST->Items());
}

void TForm1::LoadFramePictures() {
  // Emptied first, so that after a failed read both are null and ImageEnMView1BeforeImageDrawEx
  // draws no frame.
  FramePicture = QImage();
  FrameSelected = QImage();
  const QString path = ProgramPath("thumb.dat");
  // A small picture: whatever is no regular file, or far too large for a frame, is refused
  // before it is read, and the thumbnails go without a frame.
  std::vector<uint8_t> bytes;
  TFileFailure why;
  if (!ReadRegularFile(QFile::encodeName(path).toStdString(), kMaxTextFileBytes, bytes, &why)) {
    ReportFileProblem(path, why);
    return;
  }
  // The format is named because the extension .dat does not tell it; data that is no PNG leaves
  // FramePicture null.
  FramePicture.loadFromData(bytes.data(), int(bytes.size()), "PNG");
  if (!FramePicture.isNull()) FrameSelected = Tinted(FramePicture);
}

void TForm1::FormActivate(QObject*) {
  ImageEnMView1->Style = iemsFlat;
  LoadFramePictures();
  ImageEnMView1->OnBeforeImageDrawEx = nullptr;
  // The batch's filter and format return to these on every showing of the window.
  BatchFilter->SetItemIndex(4);
  BatchFormat->SetItemIndex(1);
  PhotoData->SetColWidth(0, 85);
  PhotoData->SetColWidth(1, 120);
  // The labels enter the grid here and not in LoadTexts, so a new language shows in them at the
  // next activation. value(r) gives an empty text if a label is missing.
  for (int r = 0; r < 10; ++r) PhotoData->SetCells(0, r, RowLabels.value(r));
  PhotoData->clearSelection();
  // Sets the style and the drawing hook again from Styler, replacing the plain values given above;
  // it comes after LoadFramePictures so that the repaint uses the new frames.
  ApplyThumbnailLook();
  if (SlideOpt) SlideOpt->FormActivate(SlideOpt);
  // Called directly to refresh the status text, as the tab itself has not changed.
  MTabsChange(MTabs);
}

void TForm1::FormClose(QObject*, TCloseAction&) {
  // A file that cannot be written is named once; the window closes all the same.
  std::vector<TUnsavedFile> failures;
  TFileFailure why;
  LST->SetItems(Fav->Items());
  const QString favourites = WritePath(kFavouritesFile);
  // A failure is only noted, so that the settings below are still written; the message at the end
  // covers both files.
  if (!SaveFavourites(favourites, favouritesFile_, LST->Items(), &why)) failures.emplace_back(favourites, why);
  // The keys of the other windows stay as they were read.
  TMemIniFile ini(ReadPath(kConfygFile));
  // The place read from and the place written to may differ. The keys already in memory are kept,
  // false meaning no reload from the new name, and go into the new file together with the four set
  // below.
  ini.Rename(WritePath(kConfygFile), false);
  ini.WriteInteger("Base", "Style", Styler->ItemIndex());
  ini.WriteInteger("Base", "Sizer", Sizer->ItemIndex());
  ini.WriteInteger("Base", "Editor", Panel5->height());
  ini.WriteInteger("Base", "Folders", Panel1->width());
  if (!ini.TryUpdateFile(&why)) failures.emplace_back(ini.FileName(), why);
  ReportUnsavedSettings(failures);
}

void TForm1::FillGrid(const QString& folder) {
  // Comes before the test, so an empty path leaves an empty grid instead of the former folder's
  // photos.
  ImageEnMView1->Clear();
  if (folder.isEmpty()) return;
  ImageEnMView1->FillFromDirectory(folder);
  // Lets waiting events run, the user's input among them, so handlers of this window can be called
  // before FillGrid returns.
  QApplication::processEvents();
}

void TForm1::STVChange(QObject*) {
  // ShowFolder moves the selection and so calls this handler as well; the flag keeps FavClick's
  // folder from being loaded twice.
  if (!openingFavourite_) FillGrid(STV->Path());
}

void TForm1::N5Click(QObject*) {
  const QString path = STV->Path();
  if (path.isEmpty()) return;
  // A folder named with a line break would come back from "Favorites.lst" as two names.
  if (!ListCanHold(path)) {
    ShowMessage(BrowserText("sm_NameNotListed", "Имя содержит перевод строки, поэтому его нельзя сохранить в списке:", true) +
                "\n\"" + path + "\"");
    return;
  }
  // Added to the visible list alone; the file is written in FormClose. A folder already listed is
  // added again.
  Fav->AddItem(path);
}

void TForm1::FavClick(QObject*) {
  const int i = Fav->ItemIndex();
  // FormCreate calls this before the window is shown, when the tree is to be left alone.
  if (Fav->ItemCount() > 0 && i >= 0 && Visible()) {
    // The tree follows the favourite; the grid is filled once, below.
    openingFavourite_ = true;
    STV->ShowFolder(Fav->Item(i));
    openingFavourite_ = false;
  }
  // Needed for the case without a favourite, which returns before FillGrid would clear the grid.
  ImageEnMView1->Clear();
  if (i < 0) return;
  FillGrid(Fav->Item(i));
  if (ImageEnMView1->ImageCount() > 0) {
    ImageEnMView1->SetSelectedImage(0);
  }
  SlideShow->SetEnabled(true);
}

void TForm1::StylerChange(QObject*) { ApplyThumbnailLook(); }

void TForm1::ApplyThumbnailLook() {
  const QSize cell = ThumbnailCellSize(Sizer->ItemIndex());
  ImageEnMView1->SetThumbWidth(cell.width());
  ImageEnMView1->SetThumbHeight(cell.height());
  ImageEnMView1->Style = Styler->ItemIndex() == 1 ? iemsACD : iemsFlat;
  ImageEnMView1->ShowText = ShowTexta->Checked();
  if (Styler->ItemIndex() == 2) {
    // The modern style is drawn through this hook, which is taken away again for the other styles.
    ImageEnMView1->OnBeforeImageDrawEx = [this](TImageEnMView* v, QPainter& p, int i, const QRect& c,
                                                QRect& r, bool& h) {
      ImageEnMView1BeforeImageDrawEx(v, p, i, c, r, h);
    };
    ImageEnMView1->Style = iemsFlat;
    ImageEnMView1->ShowText = false;
    // The box is disabled but keeps its check mark, so the user's choice about names returns with
    // another style.
    ShowTexta->SetEnabled(false);
  } else {
    ImageEnMView1->OnBeforeImageDrawEx = nullptr;
    ShowTexta->SetEnabled(true);
  }
  // The thumbnails are painted on the viewport, so that is the widget to repaint.
  ImageEnMView1->viewport()->update();
}

void TForm1::ImageEnMView1BeforeImageDrawEx(TImageEnMView*, QPainter& painter, int index,
                                            const QRect& cell, QRect& imageRect, bool& handled) {
  const QImage& frame = ImageEnMView1->IsSelected(index) ? FrameSelected : FramePicture;
  if (!frame.isNull()) painter.drawImage(cell, frame);
  // The photo goes into the opening of the frame: in a cell of 102 x 100 it gets x from 17 to 83
  // and y from 26 to 73, that is 67 x 48 pixels.
  imageRect = ModernFrameWindow(cell.width(), cell.height());
  handled = true;
}

void TForm1::ImageEnMView1ImageSelect(TImageEnMView*, int index) {
  const QString path = ImageEnMView1->ImageFileName(index);
  PhotoData->SetCells(1, 0, ExtractFileName(path));
  TImageEnIO& io = IEN->IO();
  bool read = false;
  try {
    io.ParamsFromFile(path.toStdString());
    read = true;
  } catch (const std::exception&) {
    // Removes EXIF values that may remain from the photo read before; with read still false the
    // grid shows "..." and the description is empty.
    io.Params.ClearEXIF();
  }
  PhotoData->SetCells(1, 1, read ? QString("%1 x %2").arg(io.Params.Width).arg(io.Params.Height) : kNoValue);
  QApplication::processEvents();
  const auto rows = ExifGridValues(read ? &io.Params : nullptr, Words);
  // Rows 0 and 1 hold name and size, hence the shift by two: rows[7], the exposure program, lands
  // in row 9.
  for (int r = 0; r < 8; ++r) PhotoData->SetCells(1, r + 2, rows[size_t(r)]);
  const bool exif = read && io.Params.EXIF_HasEXIFData;
  ComPhoto->SetText(exif ? QString::fromStdString(io.Params.EXIF_ImageDescription) : QString());
  DescriptionFile = path;
  // Read back from the box and not taken from the EXIF text, so that AddComClick compares two
  // texts in the form the box returns them.
  ShownDescription = ComPhoto->Text();
  // Without EXIF data in the file the description can be neither saved nor cleared from here.
  AddCom->SetEnabled(exif);
  ClearCom->SetEnabled(exif);
}

void TForm1::ImageEnMView1AllDisplayed(TImageEnMView*) {
  // An empty folder does not switch the buttons on, but once a folder with photos has done so they
  // stay on; OpenPhotoClick therefore tests the selection itself.
  if (ImageEnMView1->ImageCount() < 1 && !buttonsEnabled_) return;
  buttonsEnabled_ = true;
  for (TButton* b : {OpenPhoto, AddBatch, SlideShow, ShowOpt}) b->SetEnabled(true);
}

void TForm1::AddComClick(QObject*) {
  // The description goes into the file of the selected thumbnail, whatever IEN read last.
  const int index = ImageEnMView1->SelectedImage();
  if (index < 0) return;
  const QString path = ImageEnMView1->ImageFileName(index);
  // The file already holds the text shown: writing it again could only change its bytes.
  if (path == DescriptionFile && ComPhoto->Text() == ShownDescription) return;
  // A separate reader, so the parameters IEN holds for the photo on display are not disturbed.
  TImageEnIO io;
  bool ok = false;
  // The reason of a refusal that has a translation (a description too long for the EXIF
  // block, a write-protected file); the file then keeps its old description.
  QString reason;
  try {
    // The file's present parameters are read first, so that the other EXIF fields are there to be
    // written back with the new description.
    io.ParamsFromFile(path.toStdString());
    io.Params.EXIF_HasEXIFData = true;
    io.Params.EXIF_ImageDescription = ComPhoto->Text().toStdString();
    EIEIOError why("");
    // Anything but a JPEG ends here without a write; why then carries no key, and the message
    // names the file without a reason.
    ok = io.Params.FileType == ioJPEG && io.InjectJpegEXIF(path.toStdString(), &why);
    // Only when the box belongs to this file may its text count as saved; a second click then
    // writes nothing.
    if (ok && path == DescriptionFile) ShownDescription = ComPhoto->Text();
    if (!ok && why.Key() && EditorHost()) reason = EditorHost()->MessageText(QString::fromLatin1(why.Key()));
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok)
    ShowMessage(BrowserText("mt_DescFailed", "Не удалось записать описание в файл:", true) + "\n" + path +
                (reason.isEmpty() ? QString() : "\n" + reason));
}

void TForm1::ClearComClick(QObject* sender) {
  ComPhoto->SetText(QString());
  // Saves the emptied box, which removes the description from the file too; if the box was already
  // shown empty for this file, nothing is written.
  AddComClick(sender);
}

void TForm1::OpenPhotoClick(QObject*) {
  const int index = ImageEnMView1->SelectedImage();
  if (index < 0) return;
  if (TEditorHost* host = EditorHost()) host->LoadPhoto(ImageEnMView1->ImageFileName(index));
}

void TForm1::ImageEnMView1DblClick(TImageEnMView*) {
  OpenPhotoClick(OpenPhoto);
  // A double click has no ModalResult to end the showing as the OpenPhoto button has, so the
  // window is closed here.
  Close();
}

TModalResult TForm1::ShowDialog(TForm* dialog) {
  // A dialog that was not created counts as cancelled, and the window is not activated again.
  if (!dialog) return mrCancel;
  const TModalResult result = dialog->ShowModal();
  // Coming back from a dialog activates the window again, as its first showing did.
  FormActivate(this);
  return result;
}

void TForm1::SlideShowClick(QObject*) { ShowDialog(SlideForm); }

void TForm1::ShowOptClick(QObject*) { ShowDialog(SlideOpt); }

void TForm1::ApplicationEvents1Hint(const QString& hint) { STM->SetPanelText(1, hint); }

bool TForm1::event(QEvent* e) {
  // Qt sends a status tip up through the parent widgets; true ends its way here, with the text in
  // the window's own status bar.
  if (e->type() == QEvent::StatusTip) {
    Guarded([&] { ApplicationEvents1Hint(static_cast<QStatusTipEvent*>(e)->tip()); });
    return true;
  }
  return TForm::event(e);
}

void TForm1::MTabsChange(QObject*) {
  // Page 1 is the batch tab. The texts come from LoadTexts, so a new language appears at the next
  // change of tab or activation.
  STM->SetPanelText(0, MTabs->ActivePageIndex() == 1 ? TextAddBatch : TextAddPhotos);
}
