/*
 * Runs the main window from start-up to the writes at closing. The constructor builds the hidden
 * data widgets and the menus, then FormCreate loads a first set of texts; once the event loop
 * runs, TimaTimer reads the options list, the saved language and the window settings. The options
 * and recent paths live in hidden list widgets, which the accessors read and FormClose writes
 * back. A language change goes through LoadLanguageStrings for this window and then
 * ApplyLanguageToForms for the others. Dialogs and web pages are opened through the replaceable
 * functions in Prompts.
 */
#include "shell/mainform.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/sysutils.h"
#include "shell/langfile.h"
#include "shell/setta.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

TMainForm* MainForm = nullptr;

namespace {

const char* const kOptionsFile = "Fotos.lst";
const char* const kRecentFile = "Recent.lst";
const char* const kConfigFile = "Confyg.ini";
// Indexed by LanguageIndex. Slot 0 is empty because the built-in texts need no file.
const char* const kLanguageFiles[kLanguageCount] = {"", "English.ini", "French.ini", "Spanish.ini", "Italian.ini"};
const char* const kRegistrySection = "TarnwickLumerel";
const char* const kRegistryValue = "Language";

// Texts of messages this window shows that are not in the message table.
const char* const kMissingFileText =
    "Один из файлов программы не найден. Пожалуйста, сообщите об этом разработчикам по адресу ";

}  // namespace

// Returns a reference to one shared set of functions, so a caller can replace any of them. The
// initialisers are positional and must follow the order of the struct's fields.
ShellPrompts& Prompts() {
  static ShellPrompts prompts{
      [](const QString& text) {
        // MainForm is read when the box is shown, not when the set is built, so a null parent
        // before the window exists is fine. The title is the application name that
        // LoadLanguageStrings sets.
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                        MainForm);
        box.exec();
      },
      [](const QString& text, const QString& title) {
        const auto answer = QMessageBox::question(
            MainForm, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) return SaveAnswer::Yes;
        if (answer == QMessageBox::No) return SaveAnswer::No;
        // Escape and the close box also end up here, as QMessageBox maps them to the Cancel
        // button.
        return SaveAnswer::Cancel;
      },
      [](const QUrl& url) { QDesktopServices::openUrl(url); },
      [](QWidget* window) {
        auto* dialog = qobject_cast<QDialog*>(window);
        // A null window or one that is not a dialog is not shown and counts as rejected.
        return dialog ? dialog->exec() : int(QDialog::Rejected);
      }};
  return prompts;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName("MainForm");
  setWindowTitle(kApplicationTitle);
  resize(800, 600);

  // The two hidden lists are storage: NSN has one row for each options line, RecentList one for
  // each path.
  NSN = new QListWidget(this);
  NSN->setObjectName("NSN");
  NSN->hide();
  RecentList = new QListWidget(this);
  RecentList->setObjectName("RecentList");
  RecentList->hide();
  SavaModa = new QLabel("1", this);
  SavaModa->setObjectName("SavaModa");
  SavaModa->hide();
  SavaModa->setProperty("lumerelData", true);  // holds a value, not a text to read

  BuildMenus();

  StatusPanel0 = new QLabel(this);
  StatusPanel0->setObjectName("StatusPanel0");
  statusBar()->addWidget(StatusPanel0, 1);

  // The rest of start-up runs once, 100 ms after the message loop starts.
  Tima = new QTimer(this);
  Tima->setObjectName("Tima");
  Tima->setSingleShot(true);
  Tima->setInterval(100);
  connect(Tima, &QTimer::timeout, this, [this] { TimaTimer(); });
  Tima->start();

  // Comes last because it translates the menus and sets their visibility, so they must exist. The
  // timer is already started but cannot fire before the event loop runs.
  FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::BuildMenus() {
  MainMenu = menuBar();
  MainMenu->setObjectName("MainMenu");
  // The object name is what language files address and what findChild looks for, so renaming an
  // item breaks its translation. Without a key the shortcut stays empty.
  auto item = [this](QMenu* menu, const char* name, const char* caption, std::function<void()> handler,
                     const QKeySequence& key = {}) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(name);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, [handler] { handler(); });
    menu->addAction(a);
    return a;
  };
  // A null parent puts the menu on the menu bar; otherwise it becomes a submenu.
  auto menu = [this](QMenu* parent, const char* name, const char* caption) {
    auto* m = new QMenu(QString::fromUtf8(caption), this);
    m->setObjectName(name);
    if (parent) parent->addMenu(m);
    else MainMenu->addMenu(m);
    return m;
  };

  mnFile = menu(nullptr, "mnFile", "Файл");
  NedFiles = item(mnFile, "NedFiles", "Недавние файлы", [this] { NedFilesClick(); });
  mnFile->addSeparator();
  N16 = item(mnFile, "N16", "Выход", [this] { N16Click(); }, QKeySequence(Qt::Key_F10));

  N8 = menu(nullptr, "N8", "Правка");
  N110 = item(N8, "N110", "Настройки программы", [this] { N110Click(); });

  mnView = menu(nullptr, "mnView", "Вид");
  N218 = menu(mnView, "N218", "Language");
  Russian1 = item(N218, "Russian1", "Русский", [this] { Russian1Click(); });
  English1 = item(N218, "English1", "English", [this] { English1Click(); });
  French1 = item(N218, "French1", "French", [this] { French1Click(); });
  Spanish1 = item(N218, "Spanish1", "Spanish", [this] { Spanish1Click(); });
  Italian1 = item(N218, "Italian1", "Italian", [this] { Italian1Click(); });
  // Checkable so that ApplyLanguageVisibility can tick the current language.
  for (QAction* a : {Russian1, English1, French1, Spanish1, Italian1}) a->setCheckable(true);

  mnHelp = menu(nullptr, "mnHelp", "Справка");
  // Passes a member of WebAddresses rather than an address, so the page is looked up at the click
  // and follows the current language.
  Online1 = item(mnHelp, "Online1", "On-line учебник", [this] { OpenWebPage(&WebAddresses::tutorial); });
  ForumMen = item(mnHelp, "ForumMen", "Задать вопрос на форуме", [this] { OpenWebPage(&WebAddresses::forum); });
  ForumMen->setVisible(false);
  mnHelp->addSeparator();
  N41 = item(mnHelp, "N41", "Сайт программы", [this] { OpenWebPage(&WebAddresses::home); });
  N202 = item(mnHelp, "N202", "Примеры обработки", [this] { OpenWebPage(&WebAddresses::examples); });
  N214 = item(mnHelp, "N214", "Новые шаблоны открыток", [this] { OpenWebPage(&WebAddresses::products); });
  mnHelp->addSeparator();
  N219 = item(mnHelp, "N219", "Предложить новую функцию", [this] { OpenWebPage(&WebAddresses::feedback); });
  N44 = item(mnHelp, "N44", "Задать вопрос", [this] { OpenWebPage(&WebAddresses::support); });
}

// ---- start-up ----

void TMainForm::FormCreate() {
  // A provisional language, so messages have texts even if TimaTimer fails before it reads the
  // saved one.
  LanguageIndex = 1;
  SourceImage = std::make_unique<TBitmap32>();
  PanelBackup = std::make_unique<TBitmap32>();
  // The recent list: a missing file gives an empty list.
  TStringList recent;
  if (FileExists(ProgramPath(kRecentFile))) recent.TryLoadFromFile(ProgramPath(kRecentFile));
  SetRecentPaths(recent.Lines());
  CheckRecentList();
  LoadLanguageStrings(LanguageIndex);
}

void TMainForm::TimaTimer() {
  Tima->stop();
  // Hidden while texts are replaced; show() comes after the language is applied. On failure the
  // window stays hidden.
  hide();
  const QString optionsPath = ProgramPath(kOptionsFile);
  TStringList options;
  QString error;
  if (!FileExists(optionsPath) || !options.TryLoadFromFile(optionsPath, &error)) {
    // Without its options list the program cannot run; nothing is written on the way out.
    startupFailed_ = true;
    Prompts().showMessage(QString::fromUtf8(kMissingFileText) + QString::fromLatin1(kSupportEmail));
    QCoreApplication::exit(1);
    return;
  }
  PadOptionsList(options);
  NSN->clear();
  NSN->addItems(options.Lines());
  optionsFile_ = options;  // keeps the file's form (mark, final line break) for the write
  optionsLoaded_ = true;

  // Index 0 would skip the stored language altogether; FormCreate leaves 1, so start-up does enter
  // here.
  if (LanguageIndex != 0) {
    QString code = QString::fromLatin1(kDefaultLanguageCode);
    try {
      TRegistryIniFile reg;
      // The default is both the starting value and the fallback of the read, so code is usable
      // whether the value is missing or the read throws.
      code = reg.ReadString(kRegistrySection, kRegistryValue, code);
    } catch (const Exception&) {
      // An unreadable store reads as a missing value.
    }
    SetOptionLine(kOptionLanguage, code);
    LanguageIndex = LanguageIndexFromCode(code, LanguageIndex);
    // Must precede ApplyLanguageToForms, which works from the LanguageIndex and file name settled
    // here.
    LoadLanguageStrings(LanguageIndex);
    ApplyLanguageToForms();
  }
  MonthBaseIndex = ParseOptionMonth(OptionLine(kOptionMonth));
  YearBaseText = QString::number(ParseOptionYear(OptionLine(kOptionYear)));
  show();
  ForumMen->setVisible(LanguageIndex == 0);

  TMemIniFile ini(ProgramPath(kConfigFile));
  const ConfygSettings s = ReadConfyg(ini);
  SavaModa->setText(QString::number(s.saveMode));
  ImageInterpolate = s.interpolate == 1;
  // 1 puts the bar at the side and 3 hides it; other numbers leave ToolBar as it was.
  if (s.cool == 1) ToolBar = ToolBarPlace::Side;
  else if (s.cool == 3) ToolBar = ToolBarPlace::Hidden;
  RestoreWindow(s);

  StatusPanel0->setText(Messages("nd_NewProject"));
}

void TMainForm::RestoreWindow(const ConfygSettings& s) {
  if (s.maximized()) {
    showMaximized();
  } else {
    showNormal();
    move(s.left, s.top);
    // Keeps a stored size from making the window too small to use: 120 by 90 becomes 200 by 150.
    resize(std::max(s.width, 200), std::max(s.height, 150));
  }
}

// ---- shutdown ----

void TMainForm::closeEvent(QCloseEvent* event) {
  // After a failed start there is nothing to ask or save, and after FormClose has run a second
  // close event must not ask again.
  if (startupFailed_ || closed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
  // Closing the main window ends the program, whatever other windows are open.
  QCoreApplication::quit();
}

bool TMainForm::FormCloseQuery() { return AskSaveChanges(); }

// The question and the save are passed as functions, to be run only if the decision needs them.
// With no SaveDocument set, the save reports false, as a failed one does.
bool TMainForm::AskSaveChanges() {
  return DecideDiscard(
      IsModified, [this] { return Prompts().askSave(Messages("sm_SaveChanges"), windowTitle()); },
      [this] { return SaveDocument && SaveDocument(); });
}

void TMainForm::FormClose() {
  if (startupFailed_ || closed_) return;
  // Set before the writes, so a repeated call does nothing.
  closed_ = true;
  // Collects the files that could not be written. One failure does not stop the later writes, and
  // the user gets a single message at the end.
  QStringList failures;
  QString error;

  // The options list is written back only when it was read: an empty list would replace
  // the lines this window does not know.
  if (optionsLoaded_) {
    // Starts from the list as loaded to keep the file's form, then takes the current rows from
    // NSN.
    TStringList options = optionsFile_;
    options.Lines() = Options().Lines();
    WriteOptionsAtClose(options, FreeModa, MonthBaseIndex, YearBaseText);
    if (!options.TrySaveToFile(ProgramPath(kOptionsFile), &error)) failures << ProgramPath(kOptionsFile);
  }

  // Both pictures are null from here on, although the window object still exists.
  PanelBackup.reset();
  SourceImage.reset();

  TStringList recent(RecentPaths());
  if (!recent.TrySaveToFile(ProgramPath(kRecentFile), &error)) failures << ProgramPath(kRecentFile);

  TMemIniFile ini(ProgramPath(kConfigFile));
  ConfygAtClose state;
  state.saveModeCaption = SavaModa->text();
  // Minimized is tested first, so a maximized window that was then minimized is recorded as
  // Minimized.
  state.show = isMinimized() ? WindowShow::Minimized : isMaximized() ? WindowShow::Maximized : WindowShow::Normal;
  // pos() includes the window frame and width() does not, which matches the move() and resize() in
  // RestoreWindow.
  state.left = pos().x();
  state.top = pos().y();
  state.width = width();
  state.height = height();
  state.interpolate = ImageInterpolate;
  state.toolBarAtSide = ToolBar == ToolBarPlace::Side;
  state.toolBarHidden = ToolBar == ToolBarPlace::Hidden;
  WriteConfyg(ini, state);
  if (!ini.TryUpdateFile(&error)) failures << ProgramPath(kConfigFile);

  // The registry store reports failure by throwing, unlike the Try calls above, so it is caught
  // here and joins the same list.
  try {
    TRegistryIniFile reg;
    reg.WriteString(kRegistrySection, kRegistryValue, LanguageCodeFromIndex(LanguageIndex));
  } catch (const Exception&) {
    failures << RegistryFileName();
  }
  ReportWriteFailures(failures);
}

void TMainForm::ReportWriteFailures(const QStringList& failures) {
  if (failures.isEmpty()) return;
  Prompts().showMessage(Messages("sm_WriteFailed") + "\n" + failures.join('\n'));
}

void TMainForm::FormDestroy() {
  // The selection and the rubber band belong to the document, which releases them itself.
}

// ---- settings ----

void TMainForm::AddRecent(const QString& path) {
  QStringList paths = RecentPaths();
  // The leading :: picks the free function, which this member's name hides. It edits a copy, and
  // the widget is rebuilt only when it reports a change.
  if (::AddRecent(paths, path)) SetRecentPaths(paths);
}

void TMainForm::CheckRecentList() {
  QStringList paths = RecentPaths();
  // Existence is passed in as a function, and the widget is rebuilt only for a count above zero.
  if (::CheckRecentList(paths, [](const QString& p) { return FileExists(p); }) > 0) SetRecentPaths(paths);
}

QStringList TMainForm::RecentPaths() const {
  QStringList out;
  for (int i = 0; i < RecentList->count(); ++i) out << RecentList->item(i)->text();
  return out;
}

void TMainForm::SetRecentPaths(const QStringList& paths) {
  RecentList->clear();
  RecentList->addItems(paths);
}

// Builds a new list from the rows, so changing the result does not change NSN.
TStringList TMainForm::Options() const {
  QStringList lines;
  for (int i = 0; i < NSN->count(); ++i) lines << NSN->item(i)->text();
  return TStringList(lines);
}

// A line outside the list reads as empty text, so callers need no range check.
QString TMainForm::OptionLine(int line) const {
  return line >= 0 && line < NSN->count() ? NSN->item(line)->text() : QString();
}

void TMainForm::SetOptionLine(int line, const QString& value) {
  if (line < 0) return;
  while (NSN->count() <= line) NSN->addItem(QString());
  NSN->item(line)->setText(value);
}

// ---- language ----

QString TMainForm::GetLanguageFileName() const {
  if (LanguageIndex <= 0 || LanguageIndex >= kLanguageCount) return {};
  return ProgramPath(kLanguageFiles[LanguageIndex]);
}

void TMainForm::ApplyLanguageVisibility() {
  const bool builtIn = LanguageIndex == 0;
  // Calendars, the lighting command and the feature request page are offered only with the
  // built-in texts; the forum only with them too. Items made by other parts of the editor
  // are found by name once they exist.
  for (const char* name : {"N219", "ToolButton2", "N188", "N147", "N146", "N215"}) {
    // Menu entries are actions and the rest are widgets, so both kinds are tried; a name not found
    // is passed over.
    if (auto* a = findChild<QAction*>(name)) a->setVisible(builtIn);
    else if (auto* w = findChild<QWidget*>(name)) w->setVisible(builtIn);
  }
  ForumMen->setVisible(builtIn);
  // The language menu stays reachable at every index, so the built-in texts can be chosen
  // back.
  N218->menuAction()->setVisible(true);
  const QList<QAction*> items{Russian1, English1, French1, Spanish1, Italian1};
  // The position in the list is the language index, so the order must match kLanguageFiles. A
  // click toggles the clicked item by itself, and this puts the ticks right again; setChecked does
  // not emit triggered, so no handler runs.
  for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == LanguageIndex);
}

void TMainForm::LoadLanguageStrings(int index) {
  // Set first, because GetLanguageFileName and ApplyLanguageVisibility read the member, not the
  // argument.
  LanguageIndex = index;
  Web = WebAddressesFor(index);
  if (index == 0) {
    Messages.Load(nullptr);
    // Covers this window only; ApplyLanguageToForms restores the others.
    RestoreDesignTexts(this);
  } else {
    TMemIniFile file(GetLanguageFileName());
    Messages.Load(&file);
  }
  QApplication::setApplicationName(Messages.Title());
  if (index != 0) {
    // OpenLanguageFile adds the program folder itself, so it gets the bare file name. A missing
    // file gives null and the window keeps its present texts.
    if (TMemIniFile* lang = OpenLanguageFile(ExtractFileName(GetLanguageFileName())))
      TranslateForms({this}, lang);
  }
  ApplyLanguageVisibility();
  // The panel is empty until TimaTimer fills it, so the first load leaves it empty.
  if (StatusPanel0 && !StatusPanel0->text().isEmpty()) StatusPanel0->setText(Messages("nd_NewProject"));
}

// An entry may be null while its window does not exist; TranslateForms and RestoreDesignTexts both
// skip nulls.
QList<QObject*> TMainForm::TranslatedForms() const {
  // In this order; windows of the editor that are not built yet join the list at their place:
  // Album, AboutLumerel, VisualJPEG, AddSome, SetupCollage, GenWait, Form1, OpenDir, BatList,
  // Recents, Rasm, JpegSimple, then Setta, then STC, TXSamples, LevelsMod, CurvesMod,
  // FinaBatch, ColorForm, BrushShape, FormEffect, WaitForm, MainWarpos, ImportNew, ENH,
  // SlideForm, SlideOpt, SelectCard, TexturesCat, Favor.
  return {Setta};
}

void TMainForm::ApplyLanguageToForms() {
  // The built-in language has no file to read, so the remembered design texts are put back
  // instead.
  if (LanguageIndex == 0) {
    for (QObject* form : TranslatedForms()) RestoreDesignTexts(form);
    return;
  }
  N218->menuAction()->setVisible(true);
  if (TMemIniFile* lang = OpenLanguageFile(ExtractFileName(GetLanguageFileName())))
    TranslateForms(TranslatedForms(), lang);
}

// An index outside the language table is ignored. The choice goes into the options row at once but
// reaches the disk and the registry only in FormClose.
void TMainForm::SelectLanguage(int index) {
  if (index < 0 || index >= kLanguageCount) return;
  LanguageIndex = index;
  LoadLanguageStrings(index);
  ApplyLanguageToForms();
  SetOptionLine(kOptionLanguage, QString::number(index));
}

// ---- menu commands ----

void TMainForm::NedFilesClick() {
  if (RecentList->count() == 0) {
    Prompts().showMessage(Messages("wb_NoRecent"));
    return;
  }
  // ShowRecents may be unset, in which case the click does nothing.
  if (ShowRecents) ShowRecents();
}

void TMainForm::N110Click() {
  if (Setta) Prompts().showModal(Setta);
}

// Goes through closeEvent, so leaving by the menu asks about changes and writes the settings like
// the close box.
void TMainForm::N16Click() { close(); }

void TMainForm::OpenWebPage(QString WebAddresses::*page) { Prompts().openUrl(QUrl(Web.*page)); }
