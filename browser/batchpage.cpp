// The batch page of the browser window.
#include "browser/batdialogs.h"
#include "browser/form1.h"

#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/paths.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Turns the UTF-8 bytes of a source literal into a QString, so the Russian captions below come out
// the same whatever the system's own code page is.
QString U(const char* s) { return QString::fromUtf8(s); }

// The folder first offered for the results. Qt can return an empty location, or one that was never
// created on disk, so both are tested before the home folder is used instead.
QString StartFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QDir(pictures).exists()) return pictures;
  return QDir::homePath();
}

}  // namespace

// Builds the page in three stages: the list with its tool bar on the left, the settings column on
// the right, then the handlers. Handlers come last so that the starting values set on the way do
// not run them against controls that do not exist yet. The final ALWClick call then brings the
// size fields and their stored ratio in line with those values.
void TForm1::BuildBatchPage() {
  auto* page = new QHBoxLayout(TabSheet2);
  page->setContentsMargins(2, 2, 2, 2);

  // The list with its tool bar.
  auto* listSide = new QVBoxLayout;
  ToolBar1 = new TPanel(this, "ToolBar1", TabSheet2);
  auto* bar = new QHBoxLayout(ToolBar1);
  bar->setContentsMargins(2, 2, 2, 2);
  // One row per tool button. The button member is a reference to the form's own pointer, so
  // assigning through it in the loop below fills ToolButton1 and the others directly.
  struct Tool {
    TSpeedButton*& button;
    const char* name;
    const char* hint;
    const char* icon;
    QStyle::StandardPixmap fallback;
  };
  // Row order is the order on the bar, left to right, and does not follow the numbers in the
  // names.
  const Tool tools[] = {
      {ToolButton1, "ToolButton1", "Добавить файлы", "list-add", QStyle::SP_FileIcon},
      {ToolButton2, "ToolButton2", "Добавить папку", "folder-new", QStyle::SP_DirIcon},
      {ToolButton4, "ToolButton4", "Просмотр", "zoom-original", QStyle::SP_FileDialogContentsView},
      {ToolButton9, "ToolButton9", "Удалить выделенное", "list-remove", QStyle::SP_TrashIcon},
      {ToolButton3, "ToolButton3", "Очистить список", "edit-clear", QStyle::SP_DialogResetButton},
      {ToolButton6, "ToolButton6", "Открыть пакет", "document-open", QStyle::SP_DialogOpenButton},
      {ToolButton7, "ToolButton7", "Сохранить пакет", "document-save", QStyle::SP_DialogSaveButton},
  };
  for (const Tool& t : tools) {
    t.button = new TSpeedButton(this, t.name, ToolBar1);
    t.button->SetHint(U(t.hint));
    // The desktop's icon theme, else the style's own pictures.
    t.button->setIcon(QIcon::fromTheme(t.icon, style()->standardIcon(t.fallback)));
    t.button->setIconSize(QSize(22, 22));
    bar->addWidget(t.button);
  }
  SName = new TEdit(this, "SName", ToolBar1);
  SName->SetText(U("Имя пакета"));
  SOK = new TButton(this, "SOK", ToolBar1);
  SOK->SetCaption(U("ОК"));
  SNO = new TButton(this, "SNO", ToolBar1);
  SNO->SetCaption(U("Отмена"));
  bar->addSpacing(12);
  bar->addWidget(SName);
  bar->addWidget(SOK);
  bar->addWidget(SNO);
  bar->addStretch(1);
  // The name box and its two buttons stay hidden until ToolButton7Click has gathered a list to
  // save. SOKClick hides them after a successful save, SNOClick on cancel.
  for (TControl* c : std::initializer_list<TControl*>{SName, SOK, SNO}) c->SetVisible(false);
  BatchView = new TImageEnMView(TabSheet2);
  BatchView->setObjectName("BatchView");
  BatchView->MultiSelect = true;
  BatchView->SelectionColor = clRed;
  BatchView->SelectionWidth = 3;
  BatchView->Style = iemsFlat;
  BatchView->SetThumbWidth(102);
  BatchView->SetThumbHeight(100);
  BatchPopup = new TPopupMenu(this, "BatchPopup");
  N19 = new TMenuItem(this, "N19", U("Удалить"));
  N19->SetShortCut(QKeySequence(Qt::Key_Delete));
  N21 = new TMenuItem(this, "N21", U("Очистить список"));
  N21->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  N22 = new TMenuItem(this, "N22", U("Просмотр"));
  N22->SetShortCut(QKeySequence(Qt::CTRL | Qt::Key_S));
  for (TMenuItem* m : {N19, N21, N22}) BatchPopup->Add(m);
  // With this policy Qt emits customContextMenuRequested instead of handling the menu itself. The
  // point arrives relative to the widget, while the menu is placed by screen coordinates, hence
  // the mapping through the viewport.
  BatchView->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(BatchView, &QWidget::customContextMenuRequested, BatchView, [this](const QPoint& p) {
    const QPoint g = BatchView->viewport()->mapToGlobal(p);
    BatchPopup->Popup(g.x(), g.y());
  });
  // Never shown: it only carries the file names from ToolButton7Click, which collects them, to
  // SOKClick, which writes them.
  BatchList = new TListBox(this, "BatchList", TabSheet2);
  BatchList->SetVisible(false);
  listSide->addWidget(ToolBar1);
  listSide->addWidget(BatchView, 1);
  page->addLayout(listSide, 1);

  // The settings.
  auto* settings = new QWidget(TabSheet2);
  // The settings keep a fixed width, so any extra width of the window goes to the list, which is
  // added with stretch 1.
  settings->setFixedWidth(330);
  auto* col = new QVBoxLayout(settings);
  col->setContentsMargins(4, 0, 0, 0);
  ResEn = new TCheckBox(this, "ResEn", settings);
  ResEn->SetCaption(U("Изменить размер фото"));
  OnlyName = new TCheckBox(this, "OnlyName", settings);
  OnlyName->SetCaption(U("Только переименовать"));
  col->addWidget(ResEn);
  PanResize = new TGroupBox(this, "PanResize", settings);
  PanResize->SetCaption(U("Размер изображений"));
  auto* resize = new QGridLayout(PanResize);
  Label6 = new TLabel(this, "Label6", PanResize);
  Label6->SetCaption(U("Ширина:"));
  // The range of both size fields is the one BatchFollowingSide keeps to, 1..15000, so a computed
  // side always fits its field.
  BWD = new TSpinUpDown(this, "BWD", 1, 15000, 800, PanResize);
  Label7 = new TLabel(this, "Label7", PanResize);
  Label7->SetCaption(U("Высота:"));
  BHT = new TSpinUpDown(this, "BHT", 1, 15000, 600, PanResize);
  // Width leads at the start (ALW is ticked below), so height is only displayed. ALWClick changes
  // this when another choice is made.
  BHT->SetEnabled(false);
  SavePropos = new TCheckBox(this, "SavePropos", PanResize);
  SavePropos->SetCaption(U("Сохранять пропорции"));
  SavePropos->SetChecked(true);
  ALW = new TRadioButton(this, "ALW", PanResize);
  ALW->SetCaption(U("Выравнивать по ширине"));
  ALW->SetChecked(true);
  ALH = new TRadioButton(this, "ALH", PanResize);
  ALH->SetCaption(U("Выравнивать по высоте"));
  Label8 = new TLabel(this, "Label8", PanResize);
  Label8->SetCaption(U("Фильтр:"));
  BatchFilter = new TComboBox(this, "BatchFilter", PanResize);
  // The position of an item is its meaning: BatchSettingsFromControls passes the index on as
  // filterItem, and BatchFilterCode maps 0..7 to a filter. Texts may be reworded or translated,
  // but reordering them would change which filter is applied.
  BatchFilter->SetItems({U("Без фильтра"), U("Ускоренный"), U("Смягчение"), U("Размытие"), U("Детализация"),
                         U("Быстрый"), U("Нейтральный"), U("Оптимальный")});
  BatchRes = new TCheckBox(this, "BatchRes", PanResize);
  BatchRes->SetCaption(U("Повышение резкости"));
  resize->addWidget(Label6, 0, 0);
  resize->addWidget(BWD, 0, 1);
  resize->addWidget(Label7, 1, 0);
  resize->addWidget(BHT, 1, 1);
  resize->addWidget(SavePropos, 2, 0, 1, 2);
  resize->addWidget(ALW, 3, 0, 1, 2);
  resize->addWidget(ALH, 4, 0, 1, 2);
  resize->addWidget(Label8, 5, 0);
  resize->addWidget(BatchFilter, 5, 1);
  resize->addWidget(BatchRes, 6, 0, 1, 2);
  // Matches the unticked ResEn; ResEnClick shows the panel once resizing is switched on.
  PanResize->SetVisible(false);
  col->addWidget(PanResize);
  col->addWidget(OnlyName);

  auto* format = new QGridLayout;
  Label9 = new TLabel(this, "Label9", settings);
  Label9->SetCaption(U("Формат:"));
  BatchFormat = new TComboBox(this, "BatchFormat", settings);
  // The order must stay that of TBatchFormat, since the index is used as the format itself: JPEG
  // is item 1, bfJPEG.
  BatchFormat->SetItems({"BMP", "JPEG", "TIFF", "PNG", "GIF"});
  Label10 = new TLabel(this, "Label10", settings);
  Label10->SetCaption(U("Качество JPEG:"));
  JQT = new TTrackBar(this, "JQT", settings);
  JQT->SetMin(10);
  JQT->SetMax(100);
  JQT->SetPosition(80);
  JQ = new TSpinUpDown(this, "JQ", 10, 100, 80, settings);
  // Slider and number field drive each other. The loop ends by itself because Qt emits
  // valueChanged only for a real change: moving the slider from 80 to 95 sets the field to 95,
  // which sets the slider to the 95 it already has. Both need the same range, 10..100, or one
  // would cut a value and push it back to the other.
  QObject::connect(JQT, &QSlider::valueChanged, JQ, [this](int v) { JQ->SetPosition(v); });
  QObject::connect(JQ, &QSpinBox::valueChanged, JQT, [this](int v) { JQT->SetPosition(v); });
  format->addWidget(Label9, 0, 0);
  format->addWidget(BatchFormat, 0, 1, 1, 2);
  format->addWidget(Label10, 1, 0);
  format->addWidget(JQT, 1, 1);
  format->addWidget(JQ, 1, 2);
  col->addLayout(format);

  Label11 = new TLabel(this, "Label11", settings);
  Label11->SetCaption(U("Папка для сохранения:"));
  auto* dirRow = new QHBoxLayout;
  BaDir = new TEdit(this, "BaDir", settings);
  BaDir->SetText(StartFolder());
  BaDirBrowse = new TButton(this, "BaDirBrowse", settings);
  BaDirBrowse->SetCaption("...");
  BaDirBrowse->setFixedWidth(30);
  dirRow->addWidget(BaDir, 1);
  dirRow->addWidget(BaDirBrowse);
  col->addWidget(Label11);
  col->addLayout(dirRow);

  GroupBox2 = new TGroupBox(this, "GroupBox2", settings);
  GroupBox2->SetCaption(U("Имена файлов"));
  auto* names = new QGridLayout(GroupBox2);
  NameSame = new TRadioButton(this, "NameSame", GroupBox2);
  NameSame->SetCaption(U("Без изменения"));
  NameAdd = new TRadioButton(this, "NameAdd", GroupBox2);
  NameAdd->SetCaption(U("Добавить"));
  NameSeq = new TRadioButton(this, "NameSeq", GroupBox2);
  NameSeq->SetCaption(U("Номер"));
  NameSeq->SetChecked(true);
  AddWord = new TComboBox(this, "AddWord", GroupBox2, true);
  AddWord->SetItems({U("копия"), U("дубликат"), U("обработано"), U("эскиз"), U("уменьшено")});
  AddWord->SetText(U("копия"));
  AddWord->SetEnabled(false);
  AddSeq = new TComboBox(this, "AddSeq", GroupBox2, true);
  // kOnlyNumber has to remain the last item: BatchNamingFromControls recognizes the bare-number
  // choice by that place, not by its wording.
  AddSeq->SetItems({U("Фото №"), U("Изображение №"), U("Эскиз №"), U("Фотография #"), U("Картинка "), kOnlyNumber});
  AddSeq->SetText(U("Фото №"));
  names->addWidget(NameSame, 0, 0);
  names->addWidget(NameAdd, 1, 0);
  names->addWidget(AddWord, 1, 1);
  names->addWidget(NameSeq, 2, 0);
  names->addWidget(AddSeq, 2, 1);
  col->addWidget(GroupBox2);
  col->addStretch(1);
  BitBtn1 = new TButton(this, "BitBtn1", settings);
  BitBtn1->SetCaption(U(" Начать обработку"));
  BitBtn1->setIcon(QIcon::fromTheme("media-playback-start"));
  // Starting is possible only with photos in the list. Each method that fills or empties the list
  // sets this again from the image count.
  BitBtn1->SetEnabled(false);
  BaWait = new TProgressBar(this, "BaWait", settings);
  col->addWidget(BitBtn1);
  col->addWidget(BaWait);
  page->addWidget(settings);

  OpenBatch = new TOpenDialog(this, "OpenBatch");
  OpenBatch->MultiSelect = true;

  ToolButton1->OnClick = [this](QObject* s) { ToolButton1Click(s); };
  ToolButton2->OnClick = [this](QObject* s) { ToolButton2Click(s); };
  ToolButton4->OnClick = [this](QObject* s) { ToolButton4Click(s); };
  // The list's menu keys work on the batch page only, where the list is.
  auto onBatchPage = [this](void (TForm1::*handler)(QObject*)) {
    // The returned closure copies the handler pointer, so it stays valid after this method ends.
    // Without the page test, pressing Delete on another page could remove entries from a batch the
    // user is not looking at.
    return [this, handler](QObject* s) {
      if (MTabs->ActivePageIndex() == 1) (this->*handler)(s);
    };
  };
  N22->OnClick = onBatchPage(&TForm1::ToolButton4Click);
  ToolButton9->OnClick = [this](QObject* s) { ToolButton9Click(s); };
  N19->OnClick = onBatchPage(&TForm1::ToolButton9Click);
  ToolButton3->OnClick = [this](QObject* s) { ToolButton3Click(s); };
  N21->OnClick = onBatchPage(&TForm1::N21Click);
  ToolButton6->OnClick = [this](QObject* s) { ToolButton6Click(s); };
  ToolButton7->OnClick = [this](QObject* s) { ToolButton7Click(s); };
  SOK->OnClick = [this](QObject* s) { SOKClick(s); };
  SNO->OnClick = [this](QObject* s) { SNOClick(s); };
  BatchView->OnViewChange = [this](TImageEnMView* v, int c) { Guarded([&] { BatchViewViewChange(v, c); }); };
  for (TCheckBox* c : {ResEn, OnlyName}) c->OnClick = [this](QObject* s) { ResEnClick(s); };
  SavePropos->OnClick = [this](QObject* s) { ALWClick(s); };
  // With proportions kept, the side that is not set shows the size that follows from the
  // one that is.
  BWD->OnChange = [this](QObject*) {
    // Only the leading side writes to the other, so the two OnChange handlers cannot chase each
    // other: when this moves BHT, its handler finds ALH unticked and stops. With a stored ratio of
    // 800:600, a width of 400 gives a height of 300.
    if (SavePropos->Checked() && ALW->Checked()) BHT->SetPosition(BatchFollowingSide(BWD->Position(), ratioW_, ratioH_));
  };
  BHT->OnChange = [this](QObject*) {
    // The same rule with the ratio turned round: at 800:600, a height of 300 gives a width of 400.
    if (SavePropos->Checked() && ALH->Checked()) BWD->SetPosition(BatchFollowingSide(BHT->Position(), ratioH_, ratioW_));
  };
  for (TRadioButton* r : {ALW, ALH}) r->OnClick = [this](QObject* s) { ALWClick(s); };
  for (TRadioButton* r : {NameSame, NameAdd, NameSeq}) r->OnClick = [this](QObject* s) { NameSameClick(s); };
  BatchFormat->OnChange = [this](QObject* s) { BatchFormatChange(s); };
  BitBtn1->OnClick = [this](QObject* s) { BitBtn1Click(s); };
  BaDirBrowse->OnClick = [this](QObject*) {
    // The folder text changes only when the dialog is confirmed with a folder chosen; otherwise
    // the present one stays.
    if (!OpenDir) return;
    OpenDir->ShellTreeView1->SetPath(BaDir->Text());
    if (ShowDialog(OpenDir) == mrOk && !OpenDir->ShellTreeView1->Path().isEmpty())
      BaDir->SetText(OpenDir->ShellTreeView1->Path());
  };
  // ALW/ALH ticks are in a group box of their own with the proportions check box.
  ALWClick(SavePropos);
}

// The one folder lists are saved to; BatchFolders gives the folders searched when looking for an
// existing list.
QString TForm1::BatchFolder() { return WritePath(kBatchFolder); }

QStringList TForm1::BatchFolders() { return ReadFolders(kBatchFolder); }

// Adds one photo at the end, captioned with its bare file name. The view is the batch's only
// store: saving and running read the full paths back through ImageFileName. A path already in the
// list is not filtered out here, so the same photo may stand in it twice.
void TForm1::AppendToBatch(const QString& path) {
  const int i = BatchView->AppendFile(path);
  BatchView->SetImageBottomText(i, ExtractFileName(path));
}

// Takes the multiple selection of the browsing view, or the single selected image when there is
// none. With neither, nothing is added.
void TForm1::AddBatchClick(QObject*) {
  std::vector<int> chosen = ImageEnMView1->MultiSelectedImages();
  if (chosen.empty() && ImageEnMView1->SelectedImage() >= 0) chosen.push_back(ImageEnMView1->SelectedImage());
  for (int i : chosen) AppendToBatch(ImageEnMView1->ImageFileName(i));
  BitBtn1->SetEnabled(BatchView->ImageCount() > 0);
}

void TForm1::ToolButton1Click(QObject*) {
  // Title and file type in the interface's language: the button's own hint, and the name
  // the editor's open dialog gives the same list of picture files.
  OpenBatch->Title = ToolButton1->Hint();
  // A dialog filter is a description and its patterns parted by a bar; the patterns themselves are
  // separated by semicolons.
  OpenBatch->Filter = BrowserText("dlg_CommonFiles", "Основные графические файлы", true) +
                      "|*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.gif;*.jp2;*.j2k;*.tga;*.pcx;*.pnm;*.ppm;*.pgm;*.pbm;*.psd;*.sgi";
  if (!OpenBatch->Execute()) return;
  for (const QString& f : OpenBatch->Files) AppendToBatch(f);
  BitBtn1->SetEnabled(BatchView->ImageCount() > 0);
}

void TForm1::ToolButton2Click(QObject*) {
  if (!OpenDir) return;
  ShowDialog(OpenDir);
  const QString folder = OpenDir->ShellTreeView1->Path();
  if (folder.isEmpty()) return;
  // A temporary view, never shown, serves to list the folder's pictures. Its names are copied into
  // the batch before it is destroyed at the end of the method.
  TImageEnMView lister;
  lister.FillFromDirectory(folder);
  for (int i = 0; i < lister.ImageCount(); ++i) AppendToBatch(lister.ImageFileName(i));
  BitBtn1->SetEnabled(BatchView->ImageCount() > 0);
}

void TForm1::ToolButton4Click(QObject*) {
  const int i = BatchView->SelectedImage();
  // The index is negative when nothing is selected.
  if (i < 0) return;
  // Loads the photo into the editor view, then switches to page 0 and runs that page's change
  // handling.
  IEN->IO().LoadFromFile(BatchView->ImageFileName(i).toStdString());
  IEN->Update();
  MTabs->SetActivePageIndex(0);
  MTabsChange(MTabs);
}

void TForm1::ToolButton9Click(QObject*) {
  std::vector<int> chosen = BatchView->MultiSelectedImages();
  if (chosen.empty() && BatchView->SelectedImage() >= 0) chosen.push_back(BatchView->SelectedImage());
  // Deletion needs distinct indexes from the highest down, because removing an entry shifts those
  // after it. A choice of 4, 1, 4 becomes 1, 4 and is deleted as 4, then 1; taking 1 first would
  // move the old entry 4 to place 3. The indexes are already copied, so the selection can be
  // cleared beforehand.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  BatchView->DeselectNone();
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) BatchView->DeleteImage(*it);
  BitBtn1->SetEnabled(BatchView->ImageCount() > 0);
}

// The tool bar's way to empty the list, which asks first. N21Click, behind the menu item and
// Ctrl+Delete, empties it at once.
void TForm1::ToolButton3Click(QObject*) {
  TEditorHost* host = EditorHost();
  const QString text = host ? host->MessageText("sm_DeleteAll") : U("Удалить все фотографии из пакета?");
  const QString title = host && host->MainWindow() ? host->MainWindow()->Caption() : ApplicationTitle();
  if (MessageBox(text, title, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  BatchView->Clear();
  BitBtn1->SetEnabled(false);
}

void TForm1::N21Click(QObject*) {
  BatchView->Clear();
  BitBtn1->SetEnabled(false);
}

void TForm1::BatchViewViewChange(TImageEnMView*, int) { BitBtn1->SetEnabled(BatchView->ImageCount() > 0); }

void TForm1::ToolButton7Click(QObject*) {
  // The list is rebuilt on every click, so names gathered for an earlier save do not end up in
  // this one.
  BatchList->ClearItems();
  // A photo named with a line break would come back from the list file as two names: it
  // stays in the batch but is left out of the list, and the user is told.
  QStringList refused;
  for (int i = 0; i < BatchView->ImageCount(); ++i) {
    const QString name = BatchView->ImageFileName(i);
    if (ListCanHold(name)) BatchList->AddItem(name);
    else refused << "\"" + name + "\"";
  }
  if (!refused.isEmpty())
    ShowMessage(BrowserText("sm_NameNotListed", "Имя содержит перевод строки, поэтому его нельзя сохранить в списке:", true) +
                "\n" + refused.join('\n'));
  for (TControl* c : std::initializer_list<TControl*>{SName, SOK, SNO}) c->SetVisible(true);
}

void TForm1::SOKClick(QObject*) {
  // Spaces around the typed name are dropped before it is checked, so a name of spaces alone
  // counts as empty.
  const QString name = SName->Text().trimmed();
  if (!IsBatchListName(name)) {
    ShowMessage(BrowserText("mt_BadListName", "Имя пакета не должно быть пустым и не может содержать / \\ или ..", true));
    return;
  }
  // A list of that name shipped with the program counts too: the new one would hide it.
  const QString file = FirstFileIn(BatchFolders(), name);
  if (FileExists(file) &&
      MessageDlg(BrowserText("mt_ListExists", "Пакет с таким именем уже есть. Заменить его?", true) + "\n" + name,
                 TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  QString error;
  if (!SaveBatchList(BatchFolder(), name, BatchList->Items(), &error)) {
    ShowMessage(BrowserText("mt_WriteFailed", "Не удалось записать файл:", true) + "\n" + JoinPath(BatchFolder(), name) +
                "\n" + error);
    // The name box stays visible after a refusal or a failed write, so the user can change the
    // name and try again.
    return;
  }
  for (TControl* c : std::initializer_list<TControl*>{SName, SOK, SNO}) c->SetVisible(false);
  ShowMessage(BrowserText("mt_BatchSaved", "Пакет успешно сохранён.", true));
}

void TForm1::SNOClick(QObject*) {
  for (TControl* c : std::initializer_list<TControl*>{SName, SOK, SNO}) c->SetVisible(false);
}

void TForm1::ToolButton6Click(QObject*) {
  ShowDialog(BatList);
}

// Replaces the batch with the contents of a list file. The file is read completely before anything
// is cleared, so a failed read leaves the present batch as it was and returns false.
bool TForm1::OpenBatchFile(const QString& fileName) {
  QStringList paths;
  QString error;
  if (!LoadBatchList(fileName, paths, &error)) {
    ShowMessage(BrowserText("mt_ReadFailed", "Не удалось прочитать файл:", true) + "\n" + fileName + "\n" + error);
    return false;
  }
  BatchView->Clear();
  BatchList->ClearItems();
  // Blank lines are skipped, but a path is added untrimmed, since spaces at its ends may belong to
  // the file name.
  for (const QString& p : paths)
    if (!p.trimmed().isEmpty()) AppendToBatch(p);
  BitBtn1->SetEnabled(BatchView->ImageCount() > 0);
  return true;
}

void TForm1::ResEnClick(QObject*) {
  // This must come before the next line, which reads the enabled state. The tick itself is kept
  // while renaming only, so the size panel returns when OnlyName is cleared.
  ResEn->SetEnabled(!OnlyName->Checked());
  PanResize->SetVisible(ResEn->Checked() && ResEn->Enabled());
}

void TForm1::ALWClick(QObject*) {
  const bool keep = SavePropos->Checked();
  // The ratio is taken from the fields at the moment of a click and then held, not recomputed at
  // each change. Rounding of the following side thus does not add up while the user steps through
  // sizes. To set a new ratio, the user clears the proportions box, enters both sides and ticks it
  // again.
  ratioW_ = BWD->Position();
  ratioH_ = BHT->Position();
  // With proportions kept only the leading side can be edited; without them both can, and the
  // choice of a leading side is disabled as meaningless.
  BWD->SetEnabled(ALW->Checked() || !keep);
  BHT->SetEnabled(ALH->Checked() || !keep);
  ALW->SetEnabled(keep);
  ALH->SetEnabled(keep);
}

void TForm1::NameSameClick(QObject*) {
  AddWord->SetEnabled(NameAdd->Checked());
  AddSeq->SetEnabled(NameSeq->Checked());
  // Renaming only makes no sense when names stay unchanged. The tick may remain under the disabled
  // box, which is why the two methods that read it also test Enabled.
  OnlyName->SetEnabled(!NameSame->Checked());
}

void TForm1::BatchFormatChange(QObject*) {
  const bool jpeg = BatchFormat->ItemIndex() == bfJPEG;
  JQT->SetEnabled(jpeg);
  JQ->SetEnabled(jpeg);
}

TBatchSettings TForm1::BatchSettingsFromControls() const {
  TBatchSettings s;
  s.onlyName = OnlyName->Checked() && OnlyName->Enabled();
  s.resize = !s.onlyName && ResEn->Checked();
  s.keepProportions = SavePropos->Checked();
  s.alignWidth = ALW->Checked();
  s.width = BWD->Position();
  s.height = BHT->Position();
  s.filterItem = BatchFilter->ItemIndex();
  s.sharpen = BatchRes->Checked();
  // A negative index, meaning no item, becomes 0, bfBMP. The filter index above needs no such
  // limit, because BatchFilterCode accepts any value.
  s.format = std::max(0, BatchFormat->ItemIndex());
  s.quality = JQ->Position();
  return s;
}

TBatchNaming TForm1::BatchNamingFromControls() const {
  TBatchNaming n;
  n.scheme = NameSame->Checked() ? TNameScheme::Same : NameAdd->Checked() ? TNameScheme::Add : TNameScheme::Sequence;
  n.addWord = AddWord->Text();
  // The last item means bare numbers, in whatever language its text is shown.
  n.addSeq = AddSeq->Text() == AddSeq->Item(AddSeq->ItemCount() - 1) ? kOnlyNumber : AddSeq->Text();
  // This and the format must be read exactly as in BatchSettingsFromControls: the naming picks the
  // extension from them and the run picks the contents, so a difference would give files whose
  // extension does not match their data.
  n.onlyName = OnlyName->Checked() && OnlyName->Enabled();
  n.format = std::max(0, BatchFormat->ItemIndex());
  n.folder = BaDir->Text();
  return n;
}

// Runs the batch: plan the output names, settle clashes, make the folder, process, report. Every
// early return comes before running_ is set, so leaving there needs no cleanup.
void TForm1::BitBtn1Click(QObject*) {
  // The progress callback processes events during the run, so a click could arrive here again
  // before the first run has ended.
  if (running_) return;
  QStringList sources;
  for (int i = 0; i < BatchView->ImageCount(); ++i) sources << BatchView->ImageFileName(i);
  if (sources.isEmpty()) return;
  const TBatchNaming naming = BatchNamingFromControls();
  const TBatchSettings settings = BatchSettingsFromControls();
  // Sources and outputs are parallel lists: entry i of one belongs to entry i of the other, and
  // ResolveCollisions keeps that by leaving an empty text for a skipped photo.
  QStringList outputs = BatchOutputPaths(naming, sources);

  // Nothing is replaced without one question before the run.
  const std::vector<int> clashes = BatchCollisions(sources, outputs);
  if (!clashes.empty()) {
    QStringList names;
    // At most ten names are listed to keep the message readable; the count in the text is the full
    // one. With 13 clashes the user sees 13, ten names and the dots.
    for (size_t k = 0; k < clashes.size() && k < 10; ++k) names << outputs[clashes[k]];
    if (clashes.size() > 10) names << "...";
    const QString text = BrowserText("mt_BatchClash", "Новые файлы заменят существующие файлы или друг друга (%1):", true)
                             .arg(clashes.size()) +
                         "\n" + names.join("\n") + "\n\n" +
                         BrowserText("mt_BatchClashAsk",
                                     "Да - заменить их, Нет - дать новым файлам номера, Пропустить - не обрабатывать эти фото.",
                                     true);
    // Cancel, like any answer other than the three handled below, ends the method with nothing
    // created or written.
    const TModalResult answer = MessageDlg(text, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbIgnore | mbCancel);
    if (answer == mrYes) outputs = ResolveCollisions(sources, outputs, TClashAnswer::Overwrite);
    else if (answer == mrNo) outputs = ResolveCollisions(sources, outputs, TClashAnswer::Number);
    else if (answer == mrIgnore) outputs = ResolveCollisions(sources, outputs, TClashAnswer::Skip);
    else return;
  }
  // A missing output folder is made with its parents; one that cannot be made stops the
  // batch before any photo is read.
  if (!PrepareBatchFolder(naming.folder)) {
    ShowMessage(BrowserText("mt_OutDirFailed", "Не удалось создать папку для результатов:", true) + "\n" +
                naming.folder);
    return;
  }

  running_ = true;
  // Disabling the pages keeps the list and the settings from being changed while events are
  // processed during the run. The call to processEvents below lets the window show this state
  // before the work begins.
  MTabs->setEnabled(false);
  BatchView->setCursor(Qt::WaitCursor);
  QApplication::processEvents();
  TEditorHost* host = EditorHost();
  if (!host || host->LanguageIndex() == 0) STM->SetPanelText(1, U("Идёт процесс обработки..."));
  // Progress reports indexes from 0, so the maximum is the last one: 5 photos give 4, and the bar
  // is full after the fifth. For a single photo the maximum is held at 1 instead of 0.
  BaWait->SetMax(std::max(1, int(sources.size()) - 1));
  // Declared outside the lambda so the result dialog can read it. Should RunBatch throw, the
  // assignment does not happen and the report keeps its zero counts and empty lists.
  TBatchReport report;
  Guarded([&] {
    report = RunBatch(settings, sources, outputs, IEN->IO(), [this](int i) {
      BaWait->SetPosition(i);
      // The run works on the interface's own thread, so without this the window would not repaint
      // until the last photo was done.
      QApplication::processEvents();
    });
  });
  // The run decoded photos through this view's own IO object, so the view is refreshed afterwards.
  IEN->Update();
  BaWait->SetPosition(0);
  BatchView->unsetCursor();
  MTabs->setEnabled(true);
  running_ = false;
  if (FinaBatch) {
    FinaBatch->SetResult(naming.folder, report);
    // The report is handed over before the dialog opens, so its contents are ready when it
    // appears.
    FinaBatch->ShowingOwner = this;  // centred on this window
    ShowDialog(FinaBatch);
  }
}
