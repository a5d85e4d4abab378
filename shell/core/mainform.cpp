// shell/core: the main window, document, history, opening and saving, settings, languages.
// This file: the main window's menus, start-up, shutdown, options and language switch.
#include "shell/core/mainform.h"
#include "projects/txsamples.h"

#include "browser/batdialogs.h"
#include "browser/form1.h"
#include "browser/slideshow.h"
#include "browser/visualjpeg.h"
#include "effects/catsidewindows.h"
#include "effects/colorform.h"
#include "effects/curvesdlg.h"
#include "effects/editorhost.h"
#include "effects/enhance.h"
#include "effects/levelsdlg.h"
#include "effects/maineffect.h"
#include "effects/mainwarp.h"

#include "platform/forms/modal.h"
#include "platform/rtl/filelocations.h"
#include "platform/forms/platformtexts.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/sysutils.h"
#include "shell/core/bmpmanager.h"
#include "shell/tools/brushshapedlg.h"
#include "shell/core/langfile.h"
#include "shell/core/qttranslations.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/recents.h"
#include "shell/panels/rasm.h"
#include "shell/core/setta.h"
#include "shell/decor/cardwindows.h"
#include "shell/panels/smallwins.h"
#include "shell/decor/collagewindows.h"
#include "projects/album.h"
#include "projects/calendarcontrols.h"
#include "projects/newpage.h"

#include <QDesktopServices>
#include <QActionGroup>
#include <QToolBar>
#include <QVBoxLayout>

TMainForm* MainForm = nullptr;

namespace {

const char* const kOptionsFile = "Fotos.lst";
const char* const kRecentFile = "Recent.lst";
const char* const kConfigFile = "Confyg.ini";
const char* const kLanguageFiles[kLanguageCount] = {"", "English.ini", "French.ini", "Spanish.ini", "Italian.ini"};
const char* const kRegistrySection = "TarnwickLumerel";
const char* const kRegistryValue = "Language";

// Shown before any language is applied, so it is always in the designed language.
const char* const kMissingFileText =
    "Один из файлов программы не найден. Пожалуйста, сообщите об этом разработчикам по адресу ";

// Lists whose selection a language change puts back to a fixed item (their items were
// just translated). Windows and lists not built yet are skipped until they exist.
struct ListReset {
  const char* form;
  const char* list;
  int index;
};
const ListReset kMainWindowResets[] = {
    {"MainForm", "MaskBack", 0}, {"MainForm", "MaskForm", 0}, {"MainForm", "Grad3D", 10},
    {"MainForm", "SvitKind", 0}, {"MainForm", "SvitApp", 1},
};
const ListReset kOtherWindowResets[] = {
    {"AddSome", "Grad3D", 10},       {"AddSome", "CndForm", 8}, {"SetupCollage", "CollagePreset", 0},
    {"SetupCollage", "LayForm", 0}, {"MainForm", "CropsP", 0},
};

template <typename T>
T* FindIn(const char* form, const char* name) {
  TForm* f = Screen().FindForm(QString::fromLatin1(form));
  return f ? dynamic_cast<T*>(f->FindComponent(QString::fromLatin1(name))) : nullptr;
}

template <std::size_t N>
void ApplyResets(const ListReset (&resets)[N]) {
  for (const ListReset& r : resets)
    if (auto* combo = FindIn<TComboBox>(r.form, r.list)) combo->SetItemIndex(r.index);
}

}  // namespace

std::function<bool(const QUrl&)>& WebPageOpener() {
  static std::function<bool(const QUrl&)> opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

TMainForm::TMainForm(QWidget* parent) : TForm("MainForm", parent) {
  SetCaption(kApplicationTitle);
  resize(800, 600);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  BuildMenus();
  layout->setMenuBar(MainMenu->Bar());

  Workspace = new TPanel(this, "Workspace", this);
  Workspace->setFrameShape(QFrame::NoFrame);
  layout->addWidget(Workspace, 1);
  BuildDocument(layout);

  NSN = new TListBox(this, "NSN", this);
  NSN->SetVisible(false);
  RecentList = new TListBox(this, "RecentList", this);
  RecentList->SetVisible(false);
  SavaModa = new TLabel(this, "SavaModa", this);
  SavaModa->SetCaption("1");
  SavaModa->SetVisible(false);
  MarkAsData(SavaModa);

  StatusBar1 = new TStatusBar(this, "StatusBar1", this);
  StatusBar1->AddPanel(500);
  StatusBar1->AddPanel();
  layout->addWidget(StatusBar1);

  // The rest of start-up runs once, 100 ms after the message loop starts.
  Tima = new TTimer(this, "Tima", 100, true);
  Tima->OnTimer = [this](QObject* s) { TimaTimer(s); };

  OnCloseQuery = [this](QObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
  OnClose = [this](QObject* s, TCloseAction& action) { FormClose(s, action); };
  OnActivate = [this](QObject* s) { FormActivate(s); };

  Guarded([this] { FormCreate(this); });
}

TMainForm::~TMainForm() { FormDestroy(this); }

void TMainForm::BuildMenus() {
  MainMenu = new TMainMenu(this, "MainMenu");
  auto top = [this](const char* name, const char* caption) {
    auto* m = new TMenuItem(this, name, QString::fromUtf8(caption));
    MainMenu->Add(m);
    return m;
  };
  auto item = [this](TMenuItem* parent, const char* name, const char* caption, TNotifyEvent click,
                     const QKeySequence& key = {}) {
    auto* m = new TMenuItem(this, name, QString::fromUtf8(caption));
    m->SetShortCut(key);
    m->OnClick = std::move(click);
    parent->Add(m);
    return m;
  };

  mnFile = top("mnFile", "Файл");
  mnFileNew = item(mnFile, "mnFileNew", "Новый проект", {}, QKeySequence(Qt::CTRL | Qt::Key_N));
  mnFileNew->SetVisible(false);
  N68 = item(mnFile, "N68", "Открыть фото", [this](QObject* s) { N68Click(s); }, QKeySequence(Qt::CTRL | Qt::Key_O));
  NedFiles = item(mnFile, "NedFiles", "Недавние файлы", [this](QObject* s) { NedFilesClick(s); });
  N70 = item(mnFile, "N70", "Сканировать фото", [this](QObject* s) { N70Click(s); });
  item(mnFile, "SepFile0", "-", {});
  mnSave = item(mnFile, "mnSave", "Сохранить", [this](QObject* s) { mnSaveClick(s); }, QKeySequence(Qt::CTRL | Qt::Key_S));
  mnSaveAs = item(mnFile, "mnSaveAs", "Сохранить как...", [this](QObject* s) { mnSaveAsClick(s); });
  JPEG2 = item(mnFile, "JPEG2", "Оптимизация JPEG", {});
  N1 = item(mnFile, "N1", "Быстрый экспорт", {});
  BMP1 = item(N1, "BMP1", "BMP", [this](QObject*) { QuickExport(5); });
  JPEG1 = item(N1, "JPEG1", "JPEG", [this](QObject*) { QuickExport(3); });
  IFF1 = item(N1, "IFF1", "GIF", [this](QObject*) { QuickExport(2); });
  GI1 = item(N1, "GI1", "PNG", [this](QObject*) { QuickExport(7); });
  IFF2 = item(N1, "IFF2", "TIFF", [this](QObject*) { QuickExport(1); });
  item(mnFile, "SepFile1", "-", {});
  N75 = item(mnFile, "N75", "Просмотр и слайд-шоу", {});
  N189 = item(mnFile, "N189", "Пакетная обработка", {});
  N191 = item(mnFile, "N191", "Создание коллажей", {});
  item(mnFile, "SepFile2", "-", {});
  mnPrint = item(mnFile, "mnPrint", "Печать файла", {}, QKeySequence(Qt::CTRL | Qt::Key_P));
  N112 = item(mnFile, "N112", "Просмотр для печати", {});
  item(mnFile, "SepFile3", "-", {});
  N16 = item(mnFile, "N16", "Выход", [this](QObject* s) { N16Click(s); }, QKeySequence(Qt::Key_F10));
  QObject::connect(mnFile->SubMenu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { mnFileClick(mnFile); }); });

  N8 = top("N8", "Правка");
  N2_UndoM = item(N8, "N2_UndoM", "Отменить", [this](QObject* s) { N2_UndoMClick(s); }, QKeySequence(Qt::CTRL | Qt::Key_Z));
  N2_RedoM = item(N8, "N2_RedoM", "Повторить", [this](QObject* s) { N2_RedoMClick(s); }, QKeySequence(Qt::CTRL | Qt::Key_Y));
  N2_UndoM->SetEnabled(false);
  N2_RedoM->SetEnabled(false);
  item(N8, "SepEdit1", "-", {});
  Fade1 = item(N8, "Fade1", "Приглушить эффект", {});
  N71 = item(N8, "N71", "Вернуться к исходному", {});
  item(N8, "SepEdit3", "-", {});
  N23 = item(N8, "N23", "Копировать", [this](QObject* s) { N23Click(s); }, QKeySequence(Qt::CTRL | Qt::Key_C));
  N22 = item(N8, "N22", "Вставить", [this](QObject* s) { N22Click(s); }, QKeySequence(Qt::CTRL | Qt::Key_V));
  item(N8, "SepEdit2", "-", {});
  N110 = item(N8, "N110", "Настройки программы", [this](QObject* s) { N110Click(s); });
  QObject::connect(N8->SubMenu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { N8Click(N8); }); });

  mnImage = top("mnImage", "Изображение");
  N85 = item(mnImage, "N85", "Цветовой баланс", {});
  N73 = item(mnImage, "N73", "Яркость и контраст", {});
  N215 = item(mnImage, "N215", "Коррекция освещения", {});
  N86 = item(mnImage, "N86", "Оттенок / насыщенность", {});
  item(mnImage, "SepMenu1", "-", {});
  N93 = item(mnImage, "N93", "Авто контраст", {});
  N79 = item(mnImage, "N79", "Авто уровни", {});
  N140 = item(mnImage, "N140", "Уровни", {});
  N141 = item(mnImage, "N141", "Кривые", {});
  mnFilters = item(mnImage, "mnFilters", "Фильтры", {});
  N150 = item(mnFilters, "N150", "Монохромный", {});
  N151 = item(mnFilters, "N151", "Колоризация", {});
  N152 = item(mnFilters, "N152", "Негатив", {});
  item(mnFilters, "SepMenu2", "-", {});
  N155 = item(mnFilters, "N155", "Резкость", {});
  N154 = item(mnFilters, "N154", "Сильная резкость", {});
  N158 = item(mnFilters, "N158", "Нерезкая маска", {});
  item(mnFilters, "SepMenu3", "-", {});
  N156 = item(mnFilters, "N156", "Размытие", {});
  N153 = item(mnFilters, "N153", "Сильное размытие", {});
  item(mnImage, "SepMenu4", "-", {});
  N89 = item(mnImage, "N89", "Изменение размера", {});
  N87 = item(mnImage, "N87", "Кадрирование", {});
  mnRotate = item(mnImage, "mnRotate", "Поворот", {});
  N903 = item(mnRotate, "N903", "На 90 вправо", {});
  N904 = item(mnRotate, "N904", "На 90 влево", {});
  N1802 = item(mnRotate, "N1802", "На 180", {});
  item(mnRotate, "SepMenu5", "-", {});
  N96 = item(mnRotate, "N96", "Другой угол...", {});
  mnMirror = item(mnImage, "mnMirror", "Отражение", {});
  N98 = item(mnMirror, "N98", "Зеркальное", {});
  N99 = item(mnMirror, "N99", "Вертикальное", {});
  mnDefects = item(mnImage, "mnDefects", "Устранение дефектов", {});
  N80 = item(mnDefects, "N80", "Эффект красных глаз", {});
  N82 = item(mnDefects, "N82", "Шумы на фото", {});
  item(mnDefects, "SepMenu6", "-", {});
  N159 = item(mnDefects, "N159", "Слишком светлое", {});
  N160 = item(mnDefects, "N160", "Слишком тёмное", {});
  N161 = item(mnDefects, "N161", "Бледные цвета", {});
  item(mnDefects, "SepMenu7", "-", {});
  N164 = item(mnDefects, "N164", "Не хватает чёткости", {});
  N165 = item(mnDefects, "N165", "Нарушен цветовой баланс", {});
  item(mnImage, "SepMenu8", "-", {});
  N76 = item(mnImage, "N76", "Добавить надпись", {});
  N113 = item(mnImage, "N113", "Добавить границы", {});
  N166 = item(mnImage, "N166", "Добавить тень", {});
  item(mnImage, "SepMenu9", "-", {});
  N111 = item(mnImage, "N111", "Каталог улучшения", {});
  QObject::connect(mnImage->SubMenu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { N4Click(mnImage); }); });

  mnEffects = top("mnEffects", "Эффекты");
  N105 = item(mnEffects, "N105", "Цветовые", {});
  N100 = item(mnEffects, "N100", "Световые", {});
  N104 = item(mnEffects, "N104", "Базовые", {});
  item(mnEffects, "SepMenu10", "-", {});
  N101 = item(mnEffects, "N101", "Геометрические", {});
  N102 = item(mnEffects, "N102", "Стилизация", {});
  N103 = item(mnEffects, "N103", "Природные", {});
  N168 = item(mnEffects, "N168", "Составные", {});
  item(mnEffects, "SepMenu11", "-", {});
  N143 = item(mnEffects, "N143", "Пластические", {});
  mnArtistic = item(mnEffects, "mnArtistic", "Художественные", {});
  N173 = item(mnArtistic, "N173", "Барельеф", {});
  N178 = item(mnArtistic, "N178", "Цветной рельеф", {});
  item(mnArtistic, "SepMenu12", "-", {});
  N175 = item(mnArtistic, "N175", "Акварель", {});
  N174 = item(mnArtistic, "N174", "Мокрое стекло", {});
  N176 = item(mnArtistic, "N176", "Эффект ряби", {});
  N180 = item(mnArtistic, "N180", "Изморозь", {});
  N108 = item(mnEffects, "N108", "Эффекты размытия", {});
  N108->SetVisible(false);
  N177 = item(N108, "N177", "Разбрызгивание", {});
  mnTunnel = item(mnEffects, "mnTunnel", "Эффекты тоннеля", {});
  N184 = item(mnTunnel, "N184", "Обычный тоннель", {});
  N187 = item(mnTunnel, "N187", "Глубокий тоннель", {});
  N185 = item(mnTunnel, "N185", "Эффект пирамиды", {});
  mnOptics = item(mnEffects, "mnOptics", "Эффекты оптики", {});
  N193 = item(mnOptics, "N193", "Отдаление", {});
  N197 = item(mnOptics, "N197", "Сильное отдаление", {});
  item(mnOptics, "SepMenu13", "-", {});
  N194 = item(mnOptics, "N194", "Приближение", {});
  N199 = item(mnOptics, "N199", "Сильное приближение", {});
  item(mnOptics, "SepMenu14", "-", {});
  N195 = item(mnOptics, "N195", "Эффект линзы", {});
  mnHDR = item(mnEffects, "mnHDR", "Эффекты HDR", {});
  HDR2 = item(mnHDR, "HDR2", "Псевдо HDR", {});
  HDR3 = item(mnHDR, "HDR3", "Контрастный HDR", {});
  N216 = item(mnHDR, "N216", "Максимальная детализация", {});
  item(mnEffects, "SepMenu15", "-", {});
  N107 = item(mnEffects, "N107", "Каталог эффектов ", {});
  QObject::connect(mnEffects->SubMenu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { N4Click(mnEffects); }); });

  mnDecor = top("mnDecor", "Оформление");
  N35 = item(mnDecor, "N35", "Добавить рамку", {});
  N139 = item(mnDecor, "N139", "Трёхмерный контур", {});
  N72 = item(mnDecor, "N72", "Маски (обработка краёв)", {});
  N147 = item(mnDecor, "N147", "-", {});
  N188 = item(mnDecor, "N188", "Создать календарь", {});
  N217 = item(mnDecor, "N217", "Трёхмерное отражение", {});
  N3D1 = item(mnDecor, "N3D1", "3D-композиция", {});
  item(mnDecor, "SepMenu16", "-", {});
  N25 = item(mnDecor, "N25", "Шаблоны открыток", {});
  N181 = item(mnDecor, "N181", "Старинный свиток", {});
  N183 = item(mnDecor, "N183", "Импорт шаблонов", {});
  QObject::connect(mnDecor->SubMenu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { N4Click(mnDecor); }); });
  mnView = top("mnView", "Вид");
  N1001 = item(mnView, "N1001", "Масштаб 100%", [this](QObject* s) { N1001Click(s); }, QKeySequence(Qt::CTRL | Qt::Key_A));
  N10 = item(mnView, "N10", "Уместить в окне", [this](QObject* s) { N10Click(s); }, QKeySequence(Qt::CTRL | Qt::Key_F));
  N218 = item(mnView, "N218", "Language", {});
  Russian1 = item(N218, "Russian1", "Русский", [this](QObject* s) { Russian1Click(s); });
  English1 = item(N218, "English1", "English", [this](QObject* s) { English1Click(s); });
  French1 = item(N218, "French1", "Français", [this](QObject* s) { French1Click(s); });
  Spanish1 = item(N218, "Spanish1", "Español", [this](QObject* s) { Spanish1Click(s); });
  Italian1 = item(N218, "Italian1", "Italiano", [this](QObject* s) { Italian1Click(s); });
  for (TMenuItem* m : {Russian1, English1, French1, Spanish1, Italian1}) m->setCheckable(true);
  N134 = item(mnView, "N134", "Панель инструментов", {});
  N135 = item(N134, "N135", "Сбоку", [this](QObject* s) { N135Click(s); });
  N136 = item(N134, "N136", "Снизу", [this](QObject* s) { N136Click(s); });
  item(N134, "SepBar1", "-", {});
  N138 = item(N134, "N138", "Скрыть", [this](QObject* s) { N138Click(s); });
  auto* barGroup = new QActionGroup(this);
  for (TMenuItem* m : {N135, N136, N138}) {
    m->setCheckable(true);
    barGroup->addAction(m);
  }
  N136->SetChecked(true);
  item(mnView, "SepView1", "-", {});
  N11 = item(mnView, "N11", "Полноэкранный промотр", {});
  QObject::connect(mnView->SubMenu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { N4Click(mnView); }); });

  // Hidden: the selection commands act through their shortcut (Delete).
  mnArrange = top("mnArrange", "Выделение");
  mnArrange->SetVisible(false);
  mnBringFront = item(mnArrange, "mnBringFront", "Поместить вперёд", [this](QObject* s) { mnReorder(s); });
  mnBringFront->setData(1);
  mnSendBack = item(mnArrange, "mnSendBack", "Поместить назад", [this](QObject* s) { mnReorder(s); });
  mnSendBack->setData(2);
  mnLevelUp = item(mnArrange, "mnLevelUp", "Вверх на один уровень", [this](QObject* s) { mnReorder(s); });
  mnLevelUp->setData(3);
  mnLevelDown = item(mnArrange, "mnLevelDown", "Вниз на один уровень", [this](QObject* s) { mnReorder(s); });
  mnLevelDown->setData(4);
  mnScaled = item(mnArrange, "mnScaled", "Масштабируемость", {});
  mnDelete = item(mnArrange, "mnDelete", "Удалить", [this](QObject* s) { mnDeleteClick(s); }, QKeySequence(Qt::Key_Delete));
  mnFlipHorz = item(mnArrange, "mnFlipHorz", "Зеркально", [this](QObject* s) { mnFlipHorzClick(s); });
  mnFlipVert = item(mnArrange, "mnFlipVert", "Вертикально", [this](QObject* s) { mnFlipVertClick(s); });
  mnRotate90 = item(mnArrange, "mnRotate90", "На 90 вправо", [this](QObject* s) { mnRotate90Click(s); });
  mnRotate270 = item(mnArrange, "mnRotate270", "На 90 влево", [this](QObject* s) { mnRotate270Click(s); });
  mnRotate180 = item(mnArrange, "mnRotate180", "На 180", [this](QObject* s) { mnRotate180Click(s); });

  mnHelp = top("mnHelp", "Справка");
  N40 = item(mnHelp, "N40", "Справка", {}, QKeySequence(Qt::Key_F1));
  Online1 = item(mnHelp, "Online1", "On-line учебник", [this](QObject*) { OpenWebPage(&WebAddresses::tutorial); });
  ForumMen = item(mnHelp, "ForumMen", "Задать вопрос на форуме", [this](QObject*) { OpenWebPage(&WebAddresses::forum); });
  ForumMen->SetVisible(false);
  item(mnHelp, "SepHelp1", "-", {});
  N41 = item(mnHelp, "N41", "Сайт программы", [this](QObject*) { OpenWebPage(&WebAddresses::home); });
  N202 = item(mnHelp, "N202", "Примеры обработки", [this](QObject*) { OpenWebPage(&WebAddresses::examples); });
  N214 = item(mnHelp, "N214", "Новые шаблоны открыток", [this](QObject*) { OpenWebPage(&WebAddresses::products); });
  item(mnHelp, "SepHelp2", "-", {});
  N219 = item(mnHelp, "N219", "Предложить новую функцию", [this](QObject*) { OpenWebPage(&WebAddresses::feedback); });
  N44 = item(mnHelp, "N44", "Задать вопрос", [this](QObject*) { OpenWebPage(&WebAddresses::support); });
  N45 = item(mnHelp, "N45", "О программе", {});
  SetUpBrowserLinks();
  SetUpDirectCommands();
  SetUpToneCommands();
  SetUpCatalogueCommands();
  // Items whose command is not built stay disabled (see HasCommand).
  DisableItemsWithoutCommand(MainMenu);
}

// ---- start-up ----

void TMainForm::FormCreate(QObject*) {
  LanguageIndex = 1;
  InstallFileProblemHandler();
  SetUpSidePanels();
  SetUpSharpPanel();
  SetUpCards();
  SetUpEditPanel();
  SetUpDecorPanels();
  SetUpTextTool();
  SetUpBrushTools();
  SourceImage = std::make_unique<TSharedPhoto>();
  PanelBackup = std::make_unique<TSharedPhoto>();
  InstallEditorHost();
  // Errors reach the user in the language of the message table.
  SetExceptionTextHook([this](const std::exception& e) { return Messages.ErrorText(e); });
  SetUpEffectCommands();
  SaveDocument = [this] { return mnSaveClick(this); };
  ShowRecents = [] {
    if (!Recents) Recents = new TRecents;
    Recents->ShowAndOpen();
  };
  // The recent list: a missing file gives an empty list; one that is there but cannot be
  // read (a folder, a pipe, too large) is told and gives an empty list too.
  TStringList recent;
  recent.TryLoadFromFile(ReadPath(kRecentFile));
  recentFile_ = recent;
  RecentList->SetItems(recent.Lines());
  CheckRecentList();
  LoadLanguageStrings(LanguageIndex);
  SetUpCalendar();
  SetUpCollage();
  SetUpPageFramesMasks();
  SetUpMenuCommands();
  UpdateToolButtons();
}

void TMainForm::TimaTimer(QObject*) {
  Tima->SetEnabled(false);
  Hide();
  const QString optionsPath = ReadPath(kOptionsFile);
  TStringList options;
  QString error;  // asked for, so that the reason goes to the one message below
  if (!options.TryLoadFromFile(optionsPath, &error)) {
    // Without its options list the program cannot run; nothing is written on the way out.
    // One message says so: none of the files read so far is said to go on with defaults.
    startupFailed_ = true;
    pendingFileProblems_.clear();
    const TFileFailure& why = options.ReadFailure();
    if (why.kind == TFileFailure::Kind::None)
      ShowErrorMessage(QString::fromUtf8(kMissingFileText) + QString::fromLatin1(kSupportEmail));
    else
      ShowErrorMessage(Messages("sm_ProgramFileUnreadable") + "\n" + optionsPath + "\n" + Messages.FailureText(why));
    if (TApplication* app = Application()) app->Terminate();
    return;
  }
  optionsFile_ = options;  // keeps the file's form (mark, final line break) for the write
  PadOptionsList(options);
  NSN->SetItems(options.Lines());
  optionsLoaded_ = true;

  if (LanguageIndex != 0) {
    QString code = QString::fromLatin1(kDefaultLanguageCode);
    try {
      TRegistryIniFile reg;
      code = reg.ReadString(kRegistrySection, kRegistryValue, code);
    } catch (const Exception&) {
      // An unreadable store reads as a missing value.
    }
    SetOptionLine(kOptionLanguage, code);
    LanguageIndex = LanguageIndexFromCode(code, LanguageIndex);
    LoadLanguageStrings(LanguageIndex);
    ApplyLanguageToForms();
  }
  MonthBaseIndex = ParseOptionMonth(OptionLine(kOptionMonth));
  YearBaseText = QString::number(ParseOptionYear(OptionLine(kOptionYear)));
  CalendarOptionsLoaded();
  Show();
  ForumMen->SetVisible(LanguageIndex == 0);
  LoadCardsAtStart();

  const TMemIniFile ini(ReadPath(kConfigFile));
  const ConfygSettings s = ReadConfyg(ini);
  SavaModa->SetCaption(QString::number(s.saveMode));
  RestoreWindow(s);
  ImageInterpolate->SetChecked(s.interpolate == 1);
  if (s.cool == 1) PlaceToolBar(ToolBarPlace::Side);
  else if (s.cool == 3) PlaceToolBar(ToolBarPlace::Hidden);
  FillDecorations();
  LoadFrameAndMaskThumbnails();

  StatusBar1->SetPanelText(0, Messages("nd_NewProject"));
  UpdateStartLinks();
  startupEnded_ = true;
  ShowFileProblems();
}

void TMainForm::RestoreWindow(const ConfygSettings& s) {
  if (s.maximized()) {
    showMaximized();
  } else {
    showNormal();
    // The same rectangle that shutdown writes: the window's own area, without the frame;
    // used only where the framed window lies on the screen, else centred on it. The window
    // manager has not framed the window yet, so a title bar is assumed above it.
    const ConfygSettings designed;
    setGeometry(StoredWindowPlace(s.left, s.top, s.width, s.height, QSize(200, 150),
                                  QSize(designed.width, designed.height), PlacementArea(), PlacementFrame()));
  }
}

// ---- shutdown ----

void TMainForm::FormCloseQuery(QObject*, bool& canClose) {
  canClose = startupFailed_ || AskSaveChanges();
}

bool TMainForm::AskSaveChanges() {
  return DecideDiscard(
      IsModified,
      [this] {
        switch (MessageBox(Messages("sm_SaveChanges"), Caption(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
          case IDYES:
            return SaveAnswer::Yes;
          case IDNO:
            return SaveAnswer::No;
          default:
            return SaveAnswer::Cancel;
        }
      },
      [this] { return SaveDocument && SaveDocument(); });
}

void TMainForm::FormClose(QObject*, TCloseAction&) {
  if (startupFailed_) return;
  std::vector<std::pair<QString, TFileFailure>> failures;
  TFileFailure why;
  // A settings file that cannot be read is not written either: it is named once, in the
  // message about what could not be saved, not a second time as unreadable.
  startupEnded_ = false;

  // The options list is written back only when it was read: an empty list would replace
  // the lines this window does not know.
  if (optionsLoaded_) {
    TStringList options = optionsFile_;
    options.SetLines(NSN->Items());
    CalendarOptionsToSave();
    WriteOptionsAtClose(options, FreeModa, MonthBaseIndex, YearBaseText);
    const QString optionsPath = WritePath(kOptionsFile);
    if (!options.TrySaveToFile(optionsPath, &why)) failures.emplace_back(optionsPath, why);
  }

  PanelBackup.reset();
  SourceImage.reset();
  RenderTarget.reset();
  BmpManager.reset();

  // Written in the form it was read; a list that was there but could not be read is kept.
  TStringList recent = recentFile_;
  recent.SetLines(RecentList->Items());
  const QString recentPath = WritePath(kRecentFile);
  if (!recent.TrySaveToFile(recentPath, &why)) failures.emplace_back(recentPath, why);

  // The keys of the other windows stay as they were read.
  TMemIniFile ini(ReadPath(kConfigFile));
  ini.Rename(WritePath(kConfigFile), false);
  ConfygAtClose state;
  state.saveModeCaption = SavaModa->Caption();
  state.show = isMinimized() ? WindowShow::Minimized : isMaximized() ? WindowShow::Maximized : WindowShow::Normal;
  state.left = geometry().x();
  state.top = geometry().y();
  state.width = width();
  state.height = height();
  state.interpolate = ImageInterpolate->Checked();
  state.toolBarAtSide = ToolBar == ToolBarPlace::Side;
  state.toolBarHidden = ToolBar == ToolBarPlace::Hidden;
  WriteConfyg(ini, state);
  if (!ini.TryUpdateFile(&why)) failures.emplace_back(ini.FileName(), why);

  try {
    TRegistryIniFile reg;
    reg.WriteString(kRegistrySection, kRegistryValue, LanguageCodeFromIndex(LanguageIndex));
  } catch (const Exception& e) {
    TFileFailure failed;
    failed.kind = TFileFailure::Kind::System;
    failed.text = e.what();
    failures.emplace_back(RegistryFileName(), failed);
  }
  ShowWriteFailures(failures);
  ShowFileProblems();
}

void TMainForm::FormDestroy(QObject*) {
  RemoveEditorHost();
  RemoveFileProblemHandler();
  SetExceptionTextHook(nullptr);
  // The selection and its rubber band belong to the document view, which releases them
  // after this window's own fields are gone: it must not report back here.
  if (ImgView) ImgView->Layers().OnLayerFreed = nullptr;
  SelectedLayer = nullptr;
  RubberBand = nullptr;
  BrushLayer = nullptr;
}

// ---- settings ----

void TMainForm::AddRecent(const QString& path) {
  // A name with a line break would come back from "Recent.lst" as two names.
  if (!ListCanHold(path)) {
    ShowMessage(Messages("sm_NameNotListed") + "\n\"" + path + "\"");
    return;
  }
  QStringList paths = RecentList->Items();
  if (::AddRecent(paths, path)) RecentList->SetItems(paths);
}

void TMainForm::CheckRecentList() {
  QStringList paths = RecentList->Items();
  if (::CheckRecentList(paths, [](const QString& p) { return FileExists(p); }) > 0) RecentList->SetItems(paths);
}

TStringList TMainForm::Options() const { return TStringList(NSN->Items()); }

QString TMainForm::OptionLine(int line) const {
  return line >= 0 && line < NSN->ItemCount() ? NSN->Item(line) : QString();
}

void TMainForm::SetOptionLine(int line, const QString& value) {
  if (line < 0) return;
  while (NSN->ItemCount() <= line) NSN->AddItem(QString());
  NSN->SetItem(line, value);
}

// ---- language ----

QString TMainForm::GetLanguageFileName() const {
  if (LanguageIndex <= 0 || LanguageIndex >= kLanguageCount) return {};
  return ProgramPath(kLanguageFiles[LanguageIndex]);
}

void TMainForm::SetControlShown(TControl* control, bool shown) {
  // A tool bar shows and hides its buttons by their actions (it also hides those that do
  // not fit); hiding the button itself would be undone by the bar's layout.
  auto* widget = qobject_cast<QWidget*>(control->Object());
  if (auto* bar = widget ? qobject_cast<QToolBar*>(widget->parentWidget()) : nullptr) {
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == widget) {
        a->setVisible(shown);
        return;
      }
  }
  control->SetVisible(shown);
}

void TMainForm::ApplyLanguageVisibility() {
  const bool builtIn = LanguageIndex == 0;
  // Calendars, the lighting command and the feature request page are offered only with the
  // built-in texts. Items that other parts of the editor add are found by name.
  for (const char* name : {"N219", "ToolButton2", "N188", "N147", "N146", "N215"}) {
    if (TComponent* c = FindComponent(name)) {
      if (auto* item = dynamic_cast<TMenuItem*>(c)) item->SetVisible(builtIn);
      else if (auto* control = dynamic_cast<TControl*>(c)) SetControlShown(control, builtIn);
    }
  }
  ForumMen->SetVisible(builtIn);
  // The language menu stays reachable at every index, so the built-in texts can be chosen
  // back.
  N218->SetVisible(true);
  const QList<TMenuItem*> items{Russian1, English1, French1, Spanish1, Italian1};
  for (int i = 0; i < items.size(); ++i) items[i]->SetChecked(i == LanguageIndex);
}

void TMainForm::LoadLanguageStrings(int index) {
  LanguageIndex = index;
  Web = WebAddressesFor(index);
  const TMessageTable before = Messages;
  if (index == 0) {
    Messages.Load(nullptr);
    RestoreDesignTexts(this);
    TranslateHeaders(nullptr);
  } else {
    const TMemIniFile file(GetLanguageFileName());
    Messages.Load(&file);
  }
  if (TApplication* app = Application()) app->SetTitle(Messages.Title());
  SetQtLanguage(index);
  SetPlatformTexts(Messages.Texts());
  if (index != 0) {
    if (TMemIniFile* lang = OpenLanguageFile(ExtractFileName(GetLanguageFileName()))) {
      TranslateForms({this}, lang);
      TranslateHeaders(lang);
      // The mask-shape list's items come from the message section; a missing key keeps the
      // item as it is.
      if (auto* shapes = FindIn<TComboBox>("MainForm", "MaskForm")) {
        for (int i = 0; i < shapes->ItemCount(); ++i) {
          const QString text = ReadMessageKey(lang, QString("MaskForm.Items[%1]").arg(i));
          if (!text.isEmpty()) shapes->SetItem(i, text);
        }
      }
    }
  }
  ApplyResets(kMainWindowResets);
  ApplyLanguageVisibility();
  // Panel 0 names the document's file once one is open; only a message text is translated.
  if (StatusBar1->PanelCount() > 0 && !StatusBar1->PanelText(0).isEmpty() && !FileExists(StatusBar1->PanelText(0)))
    StatusBar1->SetPanelText(0, Messages("nd_NewProject"));
  // Texts shown from the message table before the change follow the new language.
  if (!StatusHintKey.isEmpty() && StatusBar1->PanelCount() > 2)
    StatusBar1->SetPanelText(2, Messages(StatusHintKey));
  RetranslateHistory(before);
  RelabelColourBoxes();
  if (Rtf && Rtf->Text() == before("sm_NewText")) Rtf->SetText(Messages("sm_NewText"));
}

void TMainForm::RelabelColourBoxes() {
  for (TForm* form : Screen().Forms())
    for (TComponent* c : form->ComponentList())
      if (auto* box = dynamic_cast<TColorBox*>(c)) box->SetColourNames(Messages);
}

QList<TForm*> TMainForm::TranslatedForms() const {
  // In this order; windows of the editor that are not built yet join the list at their place:
  // Album, AboutLumerel, VisualJPEG, AddSome, SetupCollage, GenWait, Form1, OpenDir, BatList,
  // Recents, Rasm, JpegSimple, then Setta, then STC, TXSamples, LevelsMod, CurvesMod,
  // FinaBatch, ColorForm, BrushShape, FormEffect, WaitForm, MainWarpos, ImportNew, ENH,
  // SlideForm, SlideOpt, SelectCard, TexturesCat, Favor; then New project, which every
  // language reaches through Ctrl+N, and the catalogue's category browser and montage
  // picture chooser, which every language reaches from the catalogue.
  QList<TForm*> forms;
  for (TForm* f : std::initializer_list<TForm*>{
           Album, AboutLumerel, VisualJPEG, AddSome, SetupCollage, GenWait, Form1, OpenDir, BatList, Recents, Rasm,
           JpegSimple, Setta, STC, TXSamples, LevelsMod, CurvesMod, FinaBatch, ColorForm, BrushShape, FormEffect,
           WaitForm, MainWarpos, ImportNew, ENH, SlideForm, SlideOpt, SelectCard, TexturesCat, Favor, Templates,
           BrowseEffect, SelectMix})
    if (f) forms << f;
  return forms;
}

void TMainForm::RunLanguageRebuilds() {
  for (const auto& rebuild : LanguageRebuilds)
    if (rebuild) Guarded(rebuild);
}

void TMainForm::ApplyLanguageToForms() {
  if (LanguageIndex == 0) {
    // Back to the built-in texts: the designed texts return, and texts that windows build
    // from the message table (English at their creation) are built again.
    for (TForm* form : TranslatedForms()) RestoreDesignTexts(form);
    RunLanguageRebuilds();
    return;
  }
  N218->SetVisible(true);
  if (TMemIniFile* lang = OpenLanguageFile(ExtractFileName(GetLanguageFileName())))
    TranslateForms(TranslatedForms(), lang);
  // Two buttons of the compositions window lose their hints in the other languages.
  for (const char* button : {"SpeedButton1", "SpeedButton2"})
    if (auto* b = FindIn<TControl>("AddSome", button)) b->SetHint(QString());
  ApplyResets(kOtherWindowResets);
  RunLanguageRebuilds();
}

void TMainForm::SelectLanguage(int index) {
  if (index < 0 || index >= kLanguageCount) return;
  LoadLanguageStrings(index);
  ApplyLanguageToForms();
  SetOptionLine(kOptionLanguage, QString::number(index));
}

// ---- menu commands ----

void TMainForm::NedFilesClick(QObject*) {
  if (RecentList->ItemCount() == 0) {
    ShowMessage(Messages("wb_NoRecent"));
    return;
  }
  if (ShowRecents) ShowRecents();
}

void TMainForm::N110Click(QObject*) {
  if (Setta) Setta->ShowModal();
}

void TMainForm::N16Click(QObject*) { Close(); }

void TMainForm::OpenWebPage(QString WebAddresses::*page) {
  // The desktop says nothing when it cannot open a page: the program does.
  const QUrl url(Web.*page);
  if (!WebPageOpener()(url)) ShowMessage(Messages("sm_PageFailed") + "\n" + url.toString());
}
