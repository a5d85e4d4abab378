/*
 * Lets the user pick a card template and turns it into a finished bitmap, and copies a folder of
 * pictures into the template folders as a new group. The picker builds a tab per group when
 * constructed, but its views stay empty until LoadCardThumbnails runs. A click on a thumbnail
 * stores the file's path in the hidden CardName, which OK reads to make the card and pass it to
 * the PlaceCard callback. The import window keeps the chosen folder and its file list together,
 * packs them with the settings into a job, and asks before replacing existing templates.
 */
#include "shell/decor/cardwindows.h"

#include "browser/browsercontrols.h"
#include "effects/editorhost.h"
#include "platform/forms/cursors.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/paths.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/messages.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Both start as null, so code that uses these windows tests the pointer first.
TSelectCard* SelectCard = nullptr;
TImportNew* ImportNew = nullptr;

namespace {

// A message text of the current language (the built-in one while no main window exists).
QString Text(const char* key) {
  if (TEditorHost* host = EditorHost()) return host->MessageText(QString::fromLatin1(key));
  // Without a host the table is searched from the start for the key. A key that is not found gives
  // an empty text, not an error.
  for (const MessageEntry& e : BuiltInMessages())
    if (QByteArray(e.key) == key) return QString::fromUtf8(e.russian);
  return {};
}

// True when the picture library can read the file's header.
bool IsReadablePicture(const QString& path) {
  // The library reports an unreadable file by throwing, which is turned into a plain false here.
  // Pixels are not decoded, so a file with a good header and damaged picture data still passes.
  try {
    TImageEnIO io;
    io.ParamsFromFile(path.toStdString());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Processes pending events and keeps the busy cursor while a long run goes on.
struct TBusy {
  // Just the cursor is handled here; pending events are run by the import's own progress callback.
  // The destructor also runs when an exception leaves the block, and it sets the default cursor,
  // not the earlier one, so these objects should not be nested.
  TBusy() { SetScreenCursor(crHourGlass); }
  ~TBusy() { SetScreenCursor(crDefault); }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TSelectCard

QStringList CardsFolders() { return ReadFolders(kCardsFolder, TFileKind::Templates); }

TSelectCard::TSelectCard() : TForm("SelectCard") {
  SetCaption(QString::fromUtf8("Создание открытки"));
  Position = TPosition::MainFormCenter;
  resize(720, 560);
  auto* layout = new QVBoxLayout(this);
  CardName = new TEdit(this, "CardName", this);
  CardName->setVisible(false);
  MarkAsData(CardName);
  TabCards = new TPageControl(this, "TabCards", this);
  layout->addWidget(TabCards, 1);
  auto* options = new QHBoxLayout;
  RadioButton1 = new TRadioButton(this, "RadioButton1", this);
  RadioButton1->SetCaption(QString::fromUtf8("Формат шаблона"));
  RadioButton1->SetChecked(true);
  SavePhotoSize = new TRadioButton(this, "SavePhotoSize", this);
  SavePhotoSize->SetCaption(QString::fromUtf8("Формат фото"));
  SavePhotoProp = new TRadioButton(this, "SavePhotoProp", this);
  SavePhotoProp->SetCaption(QString::fromUtf8("Пропорции фото"));
  for (TRadioButton* r : {RadioButton1, SavePhotoSize, SavePhotoProp}) options->addWidget(r);
  options->addStretch(1);
  btbtnOK = new TButton(this, "btbtnOK", this);
  btbtnOK->SetCaption(QString::fromUtf8("OK"));
  btbtnOK->Default = true;
  btbtnCancel = new TButton(this, "btbtnCancel", this);
  btbtnCancel->SetCaption(QString::fromUtf8("Отмена"));
  // Cancel closes the window through its ModalResult. OK has none, because its result depends on
  // whether ApplyCard succeeds.
  btbtnCancel->ModalResult = mrCancel;
  options->addWidget(btbtnOK);
  options->addWidget(btbtnCancel);
  layout->addLayout(options);
  btbtnOK->OnClick = [this](QObject* s) { btbtnOKClick(s); };
  // Comes last because building the tabs needs TabCards to exist.
  FormCreate(this);
}

void TSelectCard::FormCreate(QObject*) { BuildCardTabs(); }

// Adds tabs without removing earlier ones, so it is meant to run once per window.
// LoadCardThumbnails refills the views but adds no tab.
void TSelectCard::BuildCardTabs() {
  const QStringList groups = CardGroups(CardsFolders());
  for (int i = 0; i < groups.size(); ++i) {
    auto* tab = new TTabSheet(this, QStringLiteral("CardTab%1").arg(i), TabCards);
    tab->SetCaption(groups[i]);
    MarkAsData(tab);  // the group's folder name, not a text to translate
    auto* box = new QVBoxLayout(tab);
    box->setContentsMargins(0, 0, 0, 0);
    auto* view = new TImageEnMView(tab);
    // View finds the thumbnail view by this name, so the number must equal the tab's page index.
    view->setObjectName(QStringLiteral("Im%1").arg(i));
    view->Background = clWhite;
    view->SetThumbWidth(125);
    view->SetThumbHeight(125);
    view->SelectionColor = clRed;
    view->ShowText = false;
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->OnImageSelect = [this](TImageEnMView* sender, int index) { CardImageSelect(sender, index); };
    box->addWidget(view);
  }
}

TImageEnMView* TSelectCard::View(int index) const {
  // Searches the tabs' children by the name given in BuildCardTabs; an index without a tab yields
  // null, which callers have to test.
  return TabCards->findChild<TImageEnMView*>(QStringLiteral("Im%1").arg(index));
}

void TSelectCard::LoadCardThumbnails() {
  for (int i = 0; i < TabCards->PageCount(); ++i) {
    TImageEnMView* view = View(i);
    if (!view) continue;
    view->Clear();
    // The tab's caption is also the key to its group, so a translated or edited caption would find
    // no templates. Unreadable files are left out, so a view's index need not match the position
    // in this list; paths are taken from ImageFileName instead.
    for (const QString& path : CardTemplates(CardsFolders(), TabCards->Pages(i)->Caption()))
      if (IsReadablePicture(path)) view->AppendFile(path);
    if (view->ImageCount() > 0) view->SetSelectedImage(0);
  }
  // Set after the loop, so the first group's first template is the choice whatever the selections
  // made above put into CardName.
  CardName->SetText(FirstTemplate());
}

QString TSelectCard::FirstTemplate() const {
  TImageEnMView* first = View(0);
  return first && first->ImageCount() > 0 ? first->ImageFileName(0) : QString();
}

void TSelectCard::CardImageSelect(TImageEnMView* sender, int index) {
  // Every view reports here, so the last thumbnail picked in any tab counts, and merely changing
  // tabs keeps the choice. An index outside the view, such as -1 for no selection, leaves it alone
  // too.
  if (sender && index >= 0 && index < sender->ImageCount()) CardName->SetText(sender->ImageFileName(index));
}

TCardSize TSelectCard::SizeOption() const {
  if (SavePhotoSize->Checked()) return TCardSize::PhotoSize;
  if (SavePhotoProp->Checked()) return TCardSize::PhotoProportions;
  // Also the answer when neither of the other two buttons is checked.
  return TCardSize::Template;
}

// A failure closes the picker as well, with mrCancel after its message, and N25Click then adds no
// photo layer.
void TSelectCard::btbtnOKClick(QObject*) { SetModalResult(ApplyCard() ? mrOk : mrCancel); }

bool TSelectCard::ApplyCard() {
  // The path decided on is written back, so the test below and MakeCard work with the same one.
  CardName->SetText(ChooseCardTemplate(CardName->Text(), FirstTemplate()));
  if (CardName->Text().isEmpty()) {
    ShowMessage(Text("sm_NoCardTemplate"));
    return false;
  }
  TBitmap32 card;
  QString failed;
  // Without a PhotoSize callback an invalid QSize, -1 by -1, is passed on. On failure MakeCard
  // leaves in failed the file name shown in the message.
  if (!MakeCard(CardName->Text(), SizeOption(), PhotoSize ? PhotoSize() : QSize(), card, failed)) {
    ShowMessage(Text("sm_MissingFile") + "\n" + failed);
    return false;
  }
  // The card is a local bitmap passed by reference, so the receiver must copy its pixels before
  // returning. With no callback set the card is dropped and the result is still true.
  if (PlaceCard) PlaceCard(card);
  return true;
}

// ---------------------------------------------------------------------------------------
// TImportNew

TImportNew::TImportNew() : TForm("ImportNew") {
  SetCaption(QString::fromUtf8("Импорт шаблонов"));
  Position = TPosition::MainFormCenter;
  resize(520, 520);
  auto* layout = new QVBoxLayout(this);
  DLB = new TShellTreeView(this, "DLB", this);
  layout->addWidget(DLB, 1);
  FLB = new TListBox(this, "FLB", this);
  FLB->setVisible(false);
  MarkAsData(FLB);
  auto* grid = new QGridLayout;
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(QString::fromUtf8("Название группы шаблонов"));
  TempName = new TEdit(this, "TempName", this);
  TempName->SetText(QString::fromUtf8("Новая группа"));
  MarkAsData(TempName);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(TempName, 0, 1);
  NPast = new TRadioButton(this, "NPast", this);
  NPast->SetCaption(QString::fromUtf8("Оставлять без изменений"));
  NPast->SetChecked(true);
  NList = new TRadioButton(this, "NList", this);
  NList->SetCaption(QString::fromUtf8("Создавать последовательность"));
  grid->addWidget(NPast, 1, 0, 1, 2);
  grid->addWidget(NList, 2, 0, 1, 2);
  Label2 = new TLabel(this, "Label2", this);
  Label2->SetCaption(QString::fromUtf8("Качество JPEG"));
  JPEGComp = new TSpinEdit(this, "JPEGComp", this);
  // The spin box holds the quality between 20 and 100, so Job needs no check of its own.
  JPEGComp->setRange(20, 100);
  JPEGComp->SetValue(80);
  MarkAsData(JPEGComp);
  grid->addWidget(Label2, 3, 0);
  grid->addWidget(JPEGComp, 3, 1);
  layout->addLayout(grid);
  CHS = new TProgressBar(this, "CHS", this);
  CHS->setTextVisible(false);
  layout->addWidget(CHS);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(QString::fromUtf8("Импортировать"));
  Button2 = new TButton(this, "Button2", this);
  Button2->SetCaption(QString::fromUtf8("Закрыть"));
  Button2->ModalResult = mrCancel;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
  // Connected once FLB and TempName exist, since DLBChange writes to both.
  DLB->OnChange = [this](QObject* s) { DLBChange(s); };
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
}

void TImportNew::DLBChange(QObject*) {
  const QString path = DLB->Path();
  // A node without a real folder changes nothing: the previous folder, file list and group name
  // stay valid together.
  if (path.isEmpty() || !DirectoryExists(path)) return;
  // folder_ and FLB must change together, because Job pairs the file names with this folder.
  folder_ = path;
  FLB->SetItems(ListFiles(path, QStringLiteral("*.psd;*.png")));
  // The trailing delimiter has to go first, or the name part would be empty: "D:\Pictures\Spring\"
  // gives "Spring". Each change of folder replaces a name typed before.
  TempName->SetText(ExtractFileName(ExcludeTrailingPathDelimiter(path)));
}

TTemplateImport TImportNew::Job() const {
  TTemplateImport job;
  job.sourceFolder = folder_;
  job.files = FLB->Items();
  // The target is the Cards folder open for writing, which may differ from the folders the picker
  // reads. The name is not tested here; Button1Click refuses an empty result before it calls Job.
  job.groupFolder = JoinPath(WritePath(kCardsFolder, TFileKind::Templates), ImportGroupName(TempName->Text()));
  // NList alone is read; NPast is its counterpart in the same group of radio buttons.
  job.keepNames = !NList->Checked();
  job.quality = JPEGComp->Value();
  return job;
}

void TImportNew::Button1Click(QObject*) {
  // The name becomes a folder inside Cards: refused, before anything is written, when it would
  // lead elsewhere or when the picker would never show it as a group.
  if (ImportGroupName(TempName->Text()).isEmpty()) {
    ShowMessage(Text("sm_BadGroupName"));
    return;
  }
  const TTemplateImport job = Job();
  // Nothing to import, for instance because no folder has been chosen yet, ends the command
  // without a message.
  if (job.files.isEmpty()) return;
  // Templates of the same names are replaced only when the user says so, once for all. In
  // an installed copy the new ones are the user's; shipped ones of those names count too,
  // since the new ones take their place in the picker.
  QStringList existing;
  for (const QString& cards : CardsFolders()) {
    // A copy of the job with just the target folder changed, so the same file names are looked up
    // in each Cards folder while the real job keeps its own target.
    TTemplateImport there = job;
    there.groupFolder = JoinPath(cards, ImportGroupName(TempName->Text()));
    existing += ExistingTemplateFiles(there);
  }
  // The question comes up once, and just when something would be replaced. Any answer but Yes,
  // closing the box included, stops before a file is written.
  if (!existing.isEmpty() &&
      MessageBox(Text("sm_ReplaceTemplates"), Caption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  TImportOutcome outcome;
  {
    // The inner block ends the busy cursor before the result messages appear, and also if
    // ImportTemplates throws.
    TBusy busy;
    CHS->setMinimum(0);
    CHS->SetMax(std::max(0, int(job.files.size()) - 1));
    CHS->SetPosition(0);
    outcome = ImportTemplates(job, [this](int i) {
      CHS->SetPosition(i + 1);
      // The import runs on the window's own thread, so the bar is repainted through this call.
      QCoreApplication::processEvents();
    });
    CHS->SetPosition(0);
  }
  // Without the group folder there are no results per file to report, so the path that could not
  // be made is shown instead.
  if (!outcome.folderMade) {
    ShowMessage(Text("sm_GroupFolderFailed") + "\n" + job.groupFolder);
    return;
  }
  // Text is passed as a function, so the message can look up its parts in the current language.
  ShowMessage(ImportOutcomeMessage(outcome, Text));
}
