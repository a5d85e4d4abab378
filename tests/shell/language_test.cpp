/*
 * Checks how window texts and messages are replaced from language files. A hand-built widget tree
 * and an ini held in memory go through TranslateForms, and RestoreDesignTexts must then bring back
 * the texts the widgets had before the first translation. The message table loads from the same
 * kind of ini and falls back to its built-in Russian text where an entry is missing or empty. The
 * last test opens a real file and follows the shared LangIni pointer, which a failed open resets
 * to null.
 */
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "shell/langfile.h"
#include "shell/messages.h"
#include "tests/shell/shell_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace {

// A small window with one component of each kind the translation treats.
struct Fixture {
  QWidget form;
  QLabel* label;
  QPushButton* button;
  QPlainTextEdit* memo;
  QComboBox* combo;
  QListWidget* list;
  Fixture() {
    // The object names set here are the first two parts of the keys, as in Fx.Label1.Caption, so
    // renaming a widget means changing the ini lines of the tests as well.
    form.setObjectName("Fx");
    form.setWindowTitle("Окно");
    label = new QLabel("Метка", &form);
    label->setObjectName("Label1");
    button = new QPushButton("Кнопка", &form);
    button->setObjectName("Btn");
    button->setToolTip("Подсказка");
    memo = new QPlainTextEdit(&form);
    memo->setObjectName("Memo1");
    // Three lines let one test replace the first, empty the second and leave the third without an
    // entry.
    memo->setPlainText("один\nдва\nтри");
    combo = new QComboBox(&form);
    combo->setObjectName("Combo1");
    combo->addItems({"первый", "второй"});
    list = new QListWidget(&form);
    list->setObjectName("List1");
    list->addItems({"data"});
  }
};

// An in-memory language file.
struct Ini : TMemIniFile {
  explicit Ini(const QStringList& lines) : TMemIniFile(QString{}) { SetStrings(lines); }
};

}  // namespace

class Translation : public ::testing::Test {
protected:
  // Qt needs an application object before the first widget is created.
  void SetUp() override { EnsureApplication(); }
};

TEST_F(Translation, RulesForEachKindOfText) {
  Fixture f;
  Ini ini({
      "[fx]",
      "FX.caption=Window",
      "fx.label1.CAPTION=Label",  // keys are case-insensitive
      "Fx.Btn.Caption=",          // empty: unchanged
      "Fx.Btn.Hint=Hint",
      "Fx.Memo1.lines[0]=one",
      "Fx.Memo1.lines[1]=",  // an empty memo line value empties the line
      "Fx.Combo1.items[0]=",  // an empty item value leaves the item
      "Fx.Combo1.items[1]=second",
      "Fx.List1.items[0]=never",  // list boxes hold data
      "Fx.Nobody.Caption=ignored",
      "Fx.Label1.Color=ignored",
  });
  // The null beside the form must be skipped. The section is written [fx] while the form is named
  // Fx, so its lookup ignores case too.
  TranslateForms({&f.form, nullptr}, &ini);
  EXPECT_EQ(f.form.windowTitle(), "Window");
  EXPECT_EQ(f.label->text(), "Label");
  EXPECT_EQ(f.button->text(), "Кнопка");
  EXPECT_EQ(f.button->toolTip(), "Hint");
  EXPECT_EQ(f.memo->toPlainText(), "one\n\nтри");
  EXPECT_EQ(f.combo->itemText(0), "первый");
  EXPECT_EQ(f.combo->itemText(1), "second");
  EXPECT_EQ(f.list->item(0)->text(), "data");

  // Back to the built-in texts: everything the file changed is designed again.
  RestoreDesignTexts(&f.form);
  EXPECT_EQ(f.form.windowTitle(), "Окно");
  EXPECT_EQ(f.label->text(), "Метка");
  EXPECT_EQ(f.button->toolTip(), "Подсказка");
  EXPECT_EQ(f.memo->toPlainText(), "один\nдва\nтри");
  EXPECT_EQ(f.combo->itemText(1), "второй");
}

// Translations pile up: a key absent from the second file leaves the text of the first one in
// place until RestoreDesignTexts is called.
TEST_F(Translation, SecondLanguageOverwritesOnlyWhatItHas) {
  Fixture f;
  Ini first({"[Fx]", "Fx.Label1.Caption=Label", "Fx.Btn.Caption=Button"});
  Ini second({"[Fx]", "Fx.Label1.Caption=Étiquette"});
  TranslateForms({&f.form}, &first);
  TranslateForms({&f.form}, &second);
  EXPECT_EQ(f.label->text(), "Étiquette");
  EXPECT_EQ(f.button->text(), "Button");  // kept from the previous language
  RestoreDesignTexts(&f.form);
  EXPECT_EQ(f.label->text(), "Метка");  // the designed text, not the first translation
  EXPECT_EQ(f.button->text(), "Кнопка");
}

// The result tells whether a text was set: an empty value, a property the widget lacks and a null
// widget all give false and change nothing.
TEST_F(Translation, SetStrPropByNameOnlyForExistingPropertiesAndNonEmptyValues) {
  Fixture f;
  EXPECT_TRUE(SetStrPropByName(f.label, "Caption", "x"));
  EXPECT_EQ(f.label->text(), "x");
  EXPECT_FALSE(SetStrPropByName(f.label, "Caption", ""));
  EXPECT_EQ(f.label->text(), "x");
  EXPECT_FALSE(SetStrPropByName(f.label, "Color", "red"));
  EXPECT_FALSE(SetStrPropByName(f.list, "Caption", "y"));  // a list has no caption
  EXPECT_FALSE(SetStrPropByName(nullptr, "Caption", "y"));
  EXPECT_TRUE(SetStrPropByName(f.list, "Hint", "tip"));
  EXPECT_EQ(f.list->toolTip(), "tip");
}

TEST_F(Translation, NoFileTranslatesNothing) {
  Fixture f;
  TranslateForms({&f.form}, nullptr);
  EXPECT_EQ(f.label->text(), "Метка");
}

TEST(MessageTable, BuiltInTextsAndFallbackForMissingKeys) {
  TMessageTable table;
  EXPECT_EQ(table("sm_SaveChanges"), "Сохранить изменения?");
  // An unknown key gives an empty string.
  EXPECT_EQ(table("nope"), "");
  // Two texts carry a Latin letter among the Cyrillic ones.
  EXPECT_EQ(table("sm_Balance").back(), QChar('c'));
  EXPECT_EQ(table("np_Lum").front(), QChar('C'));
  EXPECT_EQ(table.Title(), "Lumerel");

  Ini file({"[messages]", "SM_UNDO=Undo", "sm_Redo=", "mt_Brush=Brush"});
  table.Load(&file);
  EXPECT_EQ(table("sm_Undo"), "Undo");
  EXPECT_EQ(table("mt_Brush"), "Brush");
  EXPECT_EQ(table("sm_Redo"), "Повторить");  // empty in the file
  EXPECT_EQ(table("sm_SaveChanges"), "Сохранить изменения?");  // missing from the file
  // Loading null drops what the file had set, so "Undo" turns back into the built-in text.
  table.Load(nullptr);
  EXPECT_EQ(table("sm_Undo"), "Отменить");

  // Every key is distinct and has a text.
  QSet<QString> keys;
  for (const MessageEntry& e : BuiltInMessages()) {
    // The lookup comes before the insert; the other way round every key would count as a
    // duplicate.
    EXPECT_FALSE(keys.contains(e.key)) << e.key;
    keys.insert(e.key);
    EXPECT_STRNE(e.russian, "");
  }
}

TEST(WebAddressSets, FrenchHasItsOwnSetAndTheOthersShareOne) {
  // Three different home addresses are expected: one for index 0, one for index 2 and one shared
  // by 1, 3 and 4.
  EXPECT_EQ(WebAddressesFor(1).home, WebAddressesFor(3).home);
  EXPECT_EQ(WebAddressesFor(1).home, WebAddressesFor(4).home);
  EXPECT_NE(WebAddressesFor(2).home, WebAddressesFor(1).home);
  EXPECT_NE(WebAddressesFor(0).home, WebAddressesFor(1).home);
  EXPECT_NE(WebAddressesFor(0).home, WebAddressesFor(2).home);
}

class LanguageFileUnit : public ShellTest {};

TEST_F(LanguageFileUnit, OpensFromTheProgramFolderOrGivesNothing) {
  WriteBytes(Path("English.ini"), "[Messages]\r\nsm_Undo=Undo\r\n");
  TMemIniFile* ini = OpenLanguageFile("English.ini");
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(LangIni(), ini);
  EXPECT_EQ(ini->ReadString("Messages", "sm_Undo", ""), "Undo");
  // French.ini was not written, so the open fails, and LangIni no longer returns the English file
  // opened before.
  EXPECT_EQ(OpenLanguageFile("French.ini"), nullptr);
  EXPECT_EQ(LangIni(), nullptr);
  EXPECT_EQ(OpenLanguageFile(""), nullptr);
}
