// The main menu as a whole: every item in its place with its caption and key, the enabling
// its menu's opening gives it with and without a photo, the keys (opening handlers first,
// text fields keep their editing keys) and the language-dependent items.
#include "effects/catsidewindows.h"
#include "platform/forms/cursors.h"
#include "platform/ieimage/ieio.h"
#include "tests/shell/shell_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QTest>
#include <QIcon>
#include <QToolBar>

namespace {

// How an item is enabled once its menu has been opened.
enum class Rule {
  Bar,      // a menu of the bar: always open
  Command,  // enabled exactly when it has a command, photo or not
  Photo,    // disabled without a photo; with one, enabled exactly when it has a command
  Off,      // disabled in this fixture either way (no recent files, no history step)
  Free,     // decided by something else (the clipboard, the selected layer)
};

// One expected menu item. The name finds the component in the main window, and the order of the
// rows is itself checked, so a new item must be added at its place in the menu and not at the end.
struct Row {
  // For a menu of the bar the empty text equals the empty string the test uses when an item has no
  // parent.
  const char* parent;  // "" for the menus of the bar
  const char* name;
  const char* caption;
  // Written in the form QKeySequence parses, such as "Ctrl+N"; the empty text gives an empty
  // sequence, so such a row also asserts that the item has no key.
  const char* keys;
  Rule rule;
};

// In menu order, separators left out.
const Row kMenu[] = {
    {"", "mnFile", "Файл", "", Rule::Bar},
    {"mnFile", "mnFileNew", "Новый проект", "Ctrl+N", Rule::Free},
    {"mnFile", "N68", "Открыть фото", "Ctrl+O", Rule::Command},
    {"mnFile", "NedFiles", "Недавние файлы", "", Rule::Free},
    {"mnFile", "N70", "Сканировать фото", "", Rule::Command},
    {"mnFile", "mnSave", "Сохранить", "Ctrl+S", Rule::Photo},
    {"mnFile", "mnSaveAs", "Сохранить как...", "", Rule::Photo},
    {"mnFile", "JPEG2", "Оптимизация JPEG", "", Rule::Photo},
    {"mnFile", "N1", "Быстрый экспорт", "", Rule::Photo},
    {"N1", "BMP1", "BMP", "", Rule::Command},
    {"N1", "JPEG1", "JPEG", "", Rule::Command},
    {"N1", "IFF1", "GIF", "", Rule::Command},
    {"N1", "GI1", "PNG", "", Rule::Command},
    {"N1", "IFF2", "TIFF", "", Rule::Command},
    {"mnFile", "N75", "Просмотр и слайд-шоу", "", Rule::Command},
    {"mnFile", "N189", "Пакетная обработка", "", Rule::Command},
    {"mnFile", "N191", "Создание коллажей", "", Rule::Command},
    {"mnFile", "mnPrint", "Печать файла", "Ctrl+P", Rule::Photo},
    {"mnFile", "N112", "Просмотр для печати", "", Rule::Photo},
    {"mnFile", "N16", "Выход", "F10", Rule::Command},
    {"", "N8", "Правка", "", Rule::Bar},
    {"N8", "N2_UndoM", "Отменить", "Ctrl+Z", Rule::Off},
    {"N8", "N2_RedoM", "Повторить", "Ctrl+Y", Rule::Off},
    {"N8", "Fade1", "Приглушить эффект", "", Rule::Free},
    {"N8", "N71", "Вернуться к исходному", "", Rule::Free},
    {"N8", "N23", "Копировать", "Ctrl+C", Rule::Photo},
    {"N8", "N22", "Вставить", "Ctrl+V", Rule::Free},
    {"N8", "N110", "Настройки программы", "", Rule::Command},
    {"", "mnImage", "Изображение", "", Rule::Bar},
    {"mnImage", "N85", "Цветовой баланс", "", Rule::Photo},
    {"mnImage", "N73", "Яркость и контраст", "", Rule::Photo},
    {"mnImage", "N215", "Коррекция освещения", "", Rule::Photo},
    {"mnImage", "N86", "Оттенок / насыщенность", "", Rule::Photo},
    {"mnImage", "N93", "Авто контраст", "", Rule::Photo},
    {"mnImage", "N79", "Авто уровни", "", Rule::Photo},
    {"mnImage", "N140", "Уровни", "", Rule::Photo},
    {"mnImage", "N141", "Кривые", "", Rule::Photo},
    {"mnImage", "mnFilters", "Фильтры", "", Rule::Photo},
    {"mnFilters", "N150", "Монохромный", "", Rule::Photo},
    {"mnFilters", "N151", "Колоризация", "", Rule::Photo},
    {"mnFilters", "N152", "Негатив", "", Rule::Photo},
    {"mnFilters", "N155", "Резкость", "", Rule::Photo},
    {"mnFilters", "N154", "Сильная резкость", "", Rule::Photo},
    {"mnFilters", "N158", "Нерезкая маска", "", Rule::Photo},
    {"mnFilters", "N156", "Размытие", "", Rule::Photo},
    {"mnFilters", "N153", "Сильное размытие", "", Rule::Photo},
    {"mnImage", "N89", "Изменение размера", "", Rule::Photo},
    {"mnImage", "N87", "Кадрирование", "", Rule::Photo},
    {"mnImage", "mnRotate", "Поворот", "", Rule::Photo},
    {"mnRotate", "N903", "На 90 вправо", "", Rule::Photo},
    {"mnRotate", "N904", "На 90 влево", "", Rule::Photo},
    {"mnRotate", "N1802", "На 180", "", Rule::Photo},
    {"mnRotate", "N96", "Другой угол...", "", Rule::Photo},
    {"mnImage", "mnMirror", "Отражение", "", Rule::Photo},
    {"mnMirror", "N98", "Зеркальное", "", Rule::Photo},
    {"mnMirror", "N99", "Вертикальное", "", Rule::Photo},
    {"mnImage", "mnDefects", "Устранение дефектов", "", Rule::Photo},
    {"mnDefects", "N80", "Эффект красных глаз", "", Rule::Photo},
    {"mnDefects", "N82", "Шумы на фото", "", Rule::Photo},
    {"mnDefects", "N159", "Слишком светлое", "", Rule::Photo},
    {"mnDefects", "N160", "Слишком тёмное", "", Rule::Photo},
    {"mnDefects", "N161", "Бледные цвета", "", Rule::Photo},
    {"mnDefects", "N164", "Не хватает чёткости", "", Rule::Photo},
    {"mnDefects", "N165", "Нарушен цветовой баланс", "", Rule::Photo},
    {"mnImage", "N76", "Добавить надпись", "", Rule::Photo},
    {"mnImage", "N113", "Добавить границы", "", Rule::Photo},
    {"mnImage", "N166", "Добавить тень", "", Rule::Photo},
    {"mnImage", "N111", "Каталог улучшения", "", Rule::Photo},
    {"", "mnEffects", "Эффекты", "", Rule::Bar},
    {"mnEffects", "N105", "Цветовые", "", Rule::Photo},
    {"mnEffects", "N100", "Световые", "", Rule::Photo},
    {"mnEffects", "N104", "Базовые", "", Rule::Photo},
    {"mnEffects", "N101", "Геометрические", "", Rule::Photo},
    {"mnEffects", "N102", "Стилизация", "", Rule::Photo},
    {"mnEffects", "N103", "Природные", "", Rule::Photo},
    {"mnEffects", "N168", "Составные", "", Rule::Photo},
    {"mnEffects", "N143", "Пластические", "", Rule::Photo},
    {"mnEffects", "mnArtistic", "Художественные", "", Rule::Photo},
    {"mnArtistic", "N173", "Барельеф", "", Rule::Photo},
    {"mnArtistic", "N178", "Цветной рельеф", "", Rule::Photo},
    {"mnArtistic", "N175", "Акварель", "", Rule::Photo},
    {"mnArtistic", "N174", "Мокрое стекло", "", Rule::Photo},
    {"mnArtistic", "N176", "Эффект ряби", "", Rule::Photo},
    {"mnArtistic", "N180", "Изморозь", "", Rule::Photo},
    {"mnEffects", "N108", "Эффекты размытия", "", Rule::Photo},
    {"N108", "N177", "Разбрызгивание", "", Rule::Photo},
    {"mnEffects", "mnTunnel", "Эффекты тоннеля", "", Rule::Photo},
    {"mnTunnel", "N184", "Обычный тоннель", "", Rule::Photo},
    {"mnTunnel", "N187", "Глубокий тоннель", "", Rule::Photo},
    {"mnTunnel", "N185", "Эффект пирамиды", "", Rule::Photo},
    {"mnEffects", "mnOptics", "Эффекты оптики", "", Rule::Photo},
    {"mnOptics", "N193", "Отдаление", "", Rule::Photo},
    {"mnOptics", "N197", "Сильное отдаление", "", Rule::Photo},
    {"mnOptics", "N194", "Приближение", "", Rule::Photo},
    {"mnOptics", "N199", "Сильное приближение", "", Rule::Photo},
    {"mnOptics", "N195", "Эффект линзы", "", Rule::Photo},
    {"mnEffects", "mnHDR", "Эффекты HDR", "", Rule::Photo},
    {"mnHDR", "HDR2", "Псевдо HDR", "", Rule::Photo},
    {"mnHDR", "HDR3", "Контрастный HDR", "", Rule::Photo},
    {"mnHDR", "N216", "Максимальная детализация", "", Rule::Photo},
    {"mnEffects", "N107", "Каталог эффектов ", "", Rule::Photo},
    {"", "mnDecor", "Оформление", "", Rule::Bar},
    {"mnDecor", "N35", "Добавить рамку", "", Rule::Photo},
    {"mnDecor", "N139", "Трёхмерный контур", "", Rule::Photo},
    {"mnDecor", "N72", "Маски (обработка краёв)", "", Rule::Photo},
    {"mnDecor", "N188", "Создать календарь", "", Rule::Photo},
    {"mnDecor", "N217", "Трёхмерное отражение", "", Rule::Photo},
    {"mnDecor", "N3D1", "3D-композиция", "", Rule::Photo},
    {"mnDecor", "N25", "Шаблоны открыток", "", Rule::Photo},
    {"mnDecor", "N181", "Старинный свиток", "", Rule::Photo},
    {"mnDecor", "N183", "Импорт шаблонов", "", Rule::Photo},
    {"", "mnView", "Вид", "", Rule::Bar},
    {"mnView", "N1001", "Масштаб 100%", "Ctrl+A", Rule::Photo},
    {"mnView", "N10", "Уместить в окне", "Ctrl+F", Rule::Photo},
    {"mnView", "N218", "Language", "", Rule::Command},
    {"N218", "Russian1", "Русский", "", Rule::Command},
    {"N218", "English1", "English", "", Rule::Command},
    {"N218", "French1", "Français", "", Rule::Command},
    {"N218", "Spanish1", "Español", "", Rule::Command},
    {"N218", "Italian1", "Italiano", "", Rule::Command},
    {"mnView", "N134", "Панель инструментов", "", Rule::Command},
    {"N134", "N135", "Сбоку", "", Rule::Command},
    {"N134", "N136", "Снизу", "", Rule::Command},
    {"N134", "N138", "Скрыть", "", Rule::Command},
    {"mnView", "N11", "Полноэкранный промотр", "", Rule::Photo},
    {"", "mnArrange", "Выделение", "", Rule::Bar},
    {"mnArrange", "mnBringFront", "Поместить вперёд", "", Rule::Free},
    {"mnArrange", "mnSendBack", "Поместить назад", "", Rule::Free},
    {"mnArrange", "mnLevelUp", "Вверх на один уровень", "", Rule::Free},
    {"mnArrange", "mnLevelDown", "Вниз на один уровень", "", Rule::Free},
    {"mnArrange", "mnScaled", "Масштабируемость", "", Rule::Free},
    {"mnArrange", "mnDelete", "Удалить", "Del", Rule::Free},
    {"mnArrange", "mnFlipHorz", "Зеркально", "", Rule::Free},
    {"mnArrange", "mnFlipVert", "Вертикально", "", Rule::Free},
    {"mnArrange", "mnRotate90", "На 90 вправо", "", Rule::Free},
    {"mnArrange", "mnRotate270", "На 90 влево", "", Rule::Free},
    {"mnArrange", "mnRotate180", "На 180", "", Rule::Free},
    {"", "mnHelp", "Справка", "", Rule::Bar},
    {"mnHelp", "N40", "Справка", "F1", Rule::Command},
    {"mnHelp", "Online1", "On-line учебник", "", Rule::Command},
    {"mnHelp", "ForumMen", "Задать вопрос на форуме", "", Rule::Command},
    {"mnHelp", "N41", "Сайт программы", "", Rule::Command},
    {"mnHelp", "N202", "Примеры обработки", "", Rule::Command},
    {"mnHelp", "N214", "Новые шаблоны открыток", "", Rule::Command},
    {"mnHelp", "N219", "Предложить новую функцию", "", Rule::Command},
    {"mnHelp", "N44", "Задать вопрос", "", Rule::Command},
    {"mnHelp", "N45", "О программе", "", Rule::Command},
};

// At 48 x 32 red ends at 47 * 5 = 235 and green at 31 * 7 = 217, so neither wraps.
void WritePhoto(const QString& path) {
  WritePixels(path, 48, 32, [](int x, int y) { return TRGB{uint8_t(x * 5), uint8_t(y * 7), 90}; });
}

// Adds an item before its children, which gives the order of kMenu: N1, then BMP1 to IFF2, then
// N75. A separator is known by its caption "-" and is left out.
void Walk(TMenuItem* m, QList<TMenuItem*>& out) {
  if (m->Caption() != QLatin1String("-")) out << m;
  for (int i = 0; i < m->Count(); ++i) Walk(m->Items(i), out);
}

}  // namespace

// Runs the tests against a shown and active main window, because key presses and focus depend on
// that. The photo is only written to disk here; each test loads it when it needs one, so the state
// without a photo can be checked first.
class Menus : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The tool bar's pictures as on a desktop (the bare test platform searches no folder):
    // with text in their place the buttons would not fit.
    if (!QIcon::themeSearchPaths().contains(QStringLiteral("/usr/share/icons")))
      QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
    // An icon theme that is already set is kept. hicolor is the common fallback theme, and both
    // theme settings are made before CreateWindows so that the windows are built with them in
    // force.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("hicolor"));
    CreateWindows();
    MainForm->resize(1000, 700);
    MainForm->show();
    QApplication::setActiveWindow(MainForm);
    // Activation is asynchronous on a window system, so the wait keeps a test from sending keys
    // before the window can receive them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    WritePhoto(Path("p.png"));
  }
  void TearDown() override {
    // The window goes out of sight before the base class starts its own clean-up.
    MainForm->hide();
    ShellTest::TearDown();
  }
  // Opens every menu of the bar as the user does: their opening handlers run.
  void OpenMenus() {
    // Sends only the signal, so the handlers run without a popup on the screen. It goes to the
    // menus of the bar alone, hence their handlers must also settle the items of the sub-menus,
    // which CheckEnabling goes on to read.
    for (int i = 0; i < MainForm->MainMenu->Count(); ++i)
      if (QMenu* m = MainForm->MainMenu->Items(i)->SubMenu()) emit m->aboutToShow();
  }
  // Opens the menus and then compares each row with its rule. The checks are EXPECTs, so one run
  // reports every wrong item; only a missing component ends the pass early.
  void CheckEnabling(bool photo) {
    OpenMenus();
    for (const Row& r : kMenu) {
      // A name with no component, or with one that is not a menu item, gives null here, and the
      // assertion below stops before it is used.
      auto* item = dynamic_cast<TMenuItem*>(MainForm->FindComponent(r.name));
      ASSERT_NE(item, nullptr) << r.name;
      // The expectation comes from the program's own test for a command, so the table need not say
      // which items have one.
      const bool command = TMainForm::HasCommand(item);
      switch (r.rule) {
        case Rule::Bar:
          EXPECT_TRUE(item->Enabled()) << r.name;
          break;
        case Rule::Command:
          EXPECT_EQ(item->Enabled(), command) << r.name << (photo ? " with" : " without") << " a photo";
          break;
        case Rule::Photo:
          // Both conditions count. With a photo loaded, an item without a command must still be
          // disabled, and without a photo a command alone is not enough.
          EXPECT_EQ(item->Enabled(), photo && command) << r.name << (photo ? " with" : " without") << " a photo";
          break;
        case Rule::Off:
          // This holds after loading as well: a photo just opened has a single history state, so
          // there is nothing to undo or redo.
          EXPECT_FALSE(item->Enabled()) << r.name;
          break;
        case Rule::Free:
          // Nothing is asserted about enabling, but the item has still been looked up above and
          // must exist.
          break;
      }
    }
  }
};

// Checks the structure first, then each item's texts, key and parent, and last the enabling
// without and with a photo.
TEST_F(Menus, EveryItemInPlaceWithCaptionKeyAndEnabling) {
  MainForm->SelectLanguage(0);
  QList<TMenuItem*> items;
  for (int i = 0; i < MainForm->MainMenu->Count(); ++i) Walk(MainForm->MainMenu->Items(i), items);
  QStringList names, expected;
  for (TMenuItem* m : items) names << m->Name();
  for (const Row& r : kMenu) expected << QString::fromLatin1(r.name);
  // Comparing the whole lists catches a missing, an added and a misplaced item alike. The lookups
  // by name further down would not notice an extra item or a changed order.
  EXPECT_EQ(names, expected) << "the menu tree, depth first";
  for (const Row& r : kMenu) {
    auto* item = dynamic_cast<TMenuItem*>(MainForm->FindComponent(r.name));
    ASSERT_NE(item, nullptr) << r.name;
    EXPECT_EQ(item->Caption(), QString::fromUtf8(r.caption)) << r.name;
    EXPECT_EQ(item->ShortCut(), QKeySequence(QString::fromLatin1(r.keys))) << r.name;
    // The depth-first order alone does not fix the nesting: an item moved from the end of a
    // sub-menu to just behind it keeps its place in the list. The parent's name tells the two
    // apart.
    const QString parent = item->Parent() ? item->Parent()->Name() : QString();
    EXPECT_EQ(parent, QString::fromLatin1(r.parent)) << r.name;
  }
  // Hidden: the new-project key's item, the selection menu, the spatter effect's menu.
  for (TMenuItem* m : {MainForm->mnFileNew, MainForm->mnArrange, MainForm->N108}) EXPECT_FALSE(m->Visible()) << m->Name().toStdString();

  // The check without a photo has to come before the load, while the main window still has no
  // document.
  CheckEnabling(false);
  ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
  CheckEnabling(true);
  // Commands built here are there to be enabled.
  EXPECT_TRUE(MainForm->N111->Enabled());
  // The Photo rule would also accept a disabled item if HasCommand returned false for it, so these
  // two are required to be enabled outright.
  EXPECT_TRUE(MainForm->N152->Enabled());
}

// The mode is kept as the caption of SavaModa and takes effect when the menus open, so each change
// is followed by OpenMenus. Starting with "0" also shows that a later mode brings the hidden item
// back.
TEST_F(Menus, SaveModeZeroHidesSaveAs) {
  ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
  for (const auto& [mode, shown] : {std::pair{"0", false}, std::pair{"1", true}, std::pair{"2", true}}) {
    MainForm->SavaModa->SetCaption(mode);
    OpenMenus();
    EXPECT_EQ(MainForm->mnSaveAs->Visible(), shown) << mode;
    EXPECT_TRUE(MainForm->mnSave->Visible()) << mode;
  }
}

TEST_F(Menus, KeysRunTheOpeningHandlersFirstAndOnlyEnabledItems) {
  QStringList printed;
  // The print command is replaced by a recorder, so the test can count the runs and nothing is
  // sent to a printer.
  MainForm->mnPrint->OnClick = [&](QObject*) { printed << "print"; };
  // No photo: Ctrl+P does nothing, whatever the item's state before the key.
  MainForm->mnPrint->SetEnabled(true);
  // The item was enabled just above against the facts. The key must first run the opening handler,
  // which disables it again, and only then decide whether to run the command.
  QTest::keyClick(MainForm, Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(printed.isEmpty());
  EXPECT_FALSE(MainForm->mnPrint->Enabled());

  // A photo opened while the item was disabled: the File menu's opening handler, run by the
  // key, enables it and the key prints.
  ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
  // Loading does not refresh the menu by itself; the item keeps its old state until a handler
  // runs, which is what makes the next key press a real test.
  ASSERT_FALSE(MainForm->mnPrint->Enabled());
  QTest::keyClick(MainForm, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(printed, QStringList({"print"}));

  // The same for an item of a sub-menu two levels down, run through its menu's handler.
  MainForm->N4Click(MainForm->mnImage);
  // Counted after the menu's handler has run and just before the key, so the difference below can
  // come only from the command.
  const int steps = MainForm->HList->ItemCount();
  // N152 has no key in the menu table, so it borrows one here and gives it back at the end. It
  // sits in mnFilters, itself inside mnImage.
  MainForm->N152->SetShortCut(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
  // Puts the item in the wrong state on purpose: the key can run it only if the handler enables it
  // first.
  MainForm->N152->SetEnabled(false);
  QTest::keyClick(MainForm, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(MainForm->HList->ItemCount(), steps + 1) << "the negative ran";
  EXPECT_TRUE(MainForm->N152->Enabled());
  MainForm->N152->SetShortCut(QKeySequence());
  MainForm->mnSave->SetEnabled(false);
}

// Ctrl+V and Ctrl+A are menu keys too, in N22 and N1001. While the zoom box has the focus they
// must reach the text field, and the history, the picture width and the scale show whether a menu
// command ran instead.
TEST_F(Menus, TextFieldsKeepTheirEditingKeys) {
  ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
  const int steps = MainForm->HList->ItemCount();
  const int width = MainForm->ImgView->Bitmap().Width();
  // A picture and a text on the clipboard: Ctrl+V in the zoom box must paste the text, not
  // the picture as a new document.
  auto* data = new QMimeData;
  // The size of 10 x 10 differs from the 48 x 32 photo, so a paste into the document would show in
  // the width as well as in the history.
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  data->setImageData(image);
  data->setText(QStringLiteral("250"));
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QApplication::clipboard()->setMimeData(data);

  QLineEdit* edit = MainForm->ScaleCombo->lineEdit();
  QApplication::setActiveWindow(MainForm);
  // A widget gets the keyboard focus only in the active window, so the window is activated again
  // before the focus is set and asserted.
  ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  // The box is emptied first, so the text after the paste is exactly the clipboard's and not mixed
  // with the current zoom.
  edit->clear();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), QStringLiteral("250"));
  EXPECT_EQ(MainForm->HList->ItemCount(), steps);
  EXPECT_EQ(MainForm->ImgView->Bitmap().Width(), width);

  // Ctrl+A selects the text; the zoom stays.
  const double scale = MainForm->ImgView->Scale();
  // The selection made here is also what the Ctrl+X below cuts, so the order of the two keys
  // matters.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->selectedText(), QStringLiteral("250"));
  EXPECT_EQ(MainForm->ImgView->Scale(), scale);
  // Ctrl+X cuts it, Ctrl+C copies: the clipboard holds the text, the document is the same.
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("250"));
  EXPECT_EQ(MainForm->HList->ItemCount(), steps);
}

TEST_F(Menus, LanguageDecidesTheRussianOnlyItems) {
  // The language file must be in the program folder before language 1 is selected.
  CopyShipped("English.ini");
  // The foreign language comes first, so the second round also proves that returning to the
  // built-in texts shows the hidden items again.
  for (int language : {1, 0}) {
    MainForm->SelectLanguage(language);
    const bool builtIn = language == 0;
    for (const char* name : {"N215", "N188", "N147", "N219", "ForumMen"})
      EXPECT_EQ(dynamic_cast<TMenuItem*>(MainForm->FindComponent(name))->Visible(), builtIn) << name << " " << language;
    QApplication::processEvents();  // the tool bar lays its buttons out again
    // isHidden tells whether the button itself was hidden, which does not depend on whether its
    // parents are on the screen.
    EXPECT_EQ(dynamic_cast<QWidget*>(MainForm->FindComponent("ToolButton2")->Object())->isHidden(), !builtIn);
    // The language menu has to stay in each language, or the user could not switch back.
    EXPECT_TRUE(MainForm->N218->Visible());
  }
}

TEST_F(Menus, MainToolBarOrderHintsAndPictures) {
  MainForm->SelectLanguage(0);
  // An empty name stands for a separator, and an empty hint means that the hint is not checked, as
  // for ToolButton4 and ToolButton5.
  struct Button {
    const char* name;
    const char* hint;
  };
  const Button expected[] = {
      {"ToolButton10", "Открыть"},          {"ToolButton17", "Просмотр и слайд-шоу"},
      {"ToolButton34", "Сохранить"},        {"ToolButton73", "Печать"},
      {"ToolButton55", "Полноэкранный просмотр"}, {"", ""},
      {"ToolButton4", ""},                  {"ToolButton5", ""},
      {"", ""},                             {"ToolButton6", "Добавить надпись"},
      {"ToolButton1", "Каталог эффектов"},  {"", ""},
      {"ToolButton8", "Добавить рамку"},    {"ToolButton2", "Создать календарь"},
      {"ToolButton18", "Шаблоны открыток"}, {"", ""},
      {"ToolButton12", "Справка"},          {"ToolButton14", "Сайт программы"},
  };
  const QList<QAction*> actions = MainForm->ToolBar1->actions();
  // The bar may hold more actions than the table. Only its beginning is compared, and this
  // assertion keeps the indexing below within the list.
  ASSERT_GE(actions.size(), qsizetype(std::size(expected)));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    QAction* a = actions[qsizetype(i)];
    if (!*expected[i].name) {
      EXPECT_TRUE(a->isSeparator()) << i;
      continue;
    }
    // The bar wraps each button in an action, so the button is reached through it. The null check
    // also fails for a widget of another type.
    auto* button = dynamic_cast<TSpeedButton*>(MainForm->ToolBar1->widgetForAction(a));
    ASSERT_NE(button, nullptr) << i;
    EXPECT_EQ(button->objectName(), QString::fromLatin1(expected[i].name)) << i;
    if (*expected[i].hint) {
      EXPECT_EQ(button->Hint(), QString::fromUtf8(expected[i].hint)) << expected[i].name;
    }
    EXPECT_FALSE(button->icon().isNull()) << expected[i].name << " has a picture";
  }
  // The menu items of the same commands show the same pictures.
  const std::pair<TMenuItem*, QWidget*> pairs[] = {
      {MainForm->N68, MainForm->ToolButton10}, {MainForm->mnSave, MainForm->ToolButton34},
      {MainForm->mnPrint, MainForm->ToolButton73}, {MainForm->N2_UndoM, MainForm->ToolButton4},
      {MainForm->N2_RedoM, MainForm->ToolButton5}, {MainForm->N40, MainForm->ToolButton12},
  };
  for (const auto& [item, button] : pairs) {
    EXPECT_FALSE(item->icon().isNull()) << item->Name().toStdString();
    // QIcon has no equality operator, so the theme names are compared. The check above it rules
    // out an item without a picture.
    EXPECT_EQ(item->icon().name(), static_cast<TSpeedButton*>(button)->icon().name()) << item->Name().toStdString();
  }
}

TEST_F(Menus, SlowCommandsTakeTheirWaitNoticesDownAfterwards) {
  ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
  // The work view's progress: the bar and the hourglass while it runs, both gone at 100.
  MainForm->IENProgress(nullptr, 40);
  EXPECT_TRUE(MainForm->Waita->isVisibleTo(MainForm));
  EXPECT_EQ(MainForm->Waita->value(), 40);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  MainForm->IENProgress(nullptr, 100);
  EXPECT_FALSE(MainForm->Waita->isVisibleTo(MainForm));
  EXPECT_EQ(ScreenCursor(), crDefault);

  // Blur, fading it, noise removal (through the work view), the shadow, the watercolor, the
  // sharpenings, pale colours, emboss, scatter and a lens: each shows the wait window while it
  // works; after each one no wait window, bar or hourglass stays, and the step is there.
  ASSERT_NE(WaitForm, nullptr);
  int shown = 0;
  // The handler already set is kept and called first by the counter, so the window behaves as
  // usual while its showings are counted.
  const TNotifyEvent placing = WaitForm->OnShow;
  WaitForm->OnShow = [&](QObject* sender) {
    if (placing) placing(sender);
    ++shown;
  };
  for (TMenuItem* item : {MainForm->N156, MainForm->Fade1, MainForm->N82, MainForm->N166, MainForm->N175,
                          MainForm->N155, MainForm->N164, MainForm->N161, MainForm->N173, MainForm->N177,
                          MainForm->N195}) {
    MainForm->StartHistory();  // a fresh list: the history keeps only so many states
    if (item == MainForm->Fade1) MainForm->N152->Click();  // fading needs an earlier state
    // Read after the negative that prepares the fade, so that extra step is part of the starting
    // count and only the command under test may add one.
    const int steps = MainForm->HList->ItemCount();
    // Reset after the preparation too, so a wait window shown by the negative is not counted for
    // the fade.
    shown = 0;
    item->Click();
    // Exactly one showing is required: none would leave the user without a notice, and more would
    // mean that the window was opened again during one command.
    EXPECT_EQ(shown, 1) << item->Name().toStdString() << ": the wait window shows during the work";
    EXPECT_EQ(MainForm->HList->ItemCount(), steps + 1) << item->Name().toStdString();
    EXPECT_FALSE(WaitForm && WaitForm->isVisible()) << item->Name().toStdString();
    EXPECT_FALSE(MainForm->Waita && MainForm->Waita->isVisibleTo(MainForm)) << item->Name().toStdString();
    EXPECT_EQ(ScreenCursor(), crDefault) << item->Name().toStdString();
    // Qt keeps application-wide cursors on a stack apart from the cursor checked above. A null
    // result means that each one set during the command was also taken off.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << item->Name().toStdString();
  }
  // The counter refers to a local variable of this test, so the earlier handler must be back
  // before the test returns.
  WaitForm->OnShow = placing;
}
