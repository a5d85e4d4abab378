/*
 * Checks how texts from a language file reach the screen and how the built-in Russian ones come
 * back. The window tests pass a file held in memory through TranslateForms onto a small form, read
 * its components, and in two cases undo the change with RestoreDesignTexts. The message table
 * tests load the same kind of file and look at the fallback for keys it lacks; image errors take
 * their text from that table. The last test opens a real file by name and follows what LangIni()
 * returns.
 */
#include "platform/ieimage/ieio.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "shell/core/langfile.h"
#include "shell/core/messages.h"
#include "tests/shell/shell_fixture.h"

#include <gtest/gtest.h>

#include "platform/forms/controls.h"

namespace {

// A small window with one component of each kind the translation treats.
struct Fixture {
  TForm form{"Fx"};
  TLabel* label;
  TButton* button;
  TMemo* memo;
  TComboBox* combo;
  TListBox* list;
  Fixture() {
    form.SetCaption("Окно");
    label = new TLabel(&form, "Label1", &form);
    label->SetCaption("Метка");
    button = new TButton(&form, "Btn", &form);
    button->SetCaption("Кнопка");
    button->SetHint("Подсказка");
    memo = new TMemo(&form, "Memo1", &form);
    memo->SetLines({"один", "два", "три"});
    combo = new TComboBox(&form, "Combo1", &form);
    combo->SetItems({"первый", "второй"});
    list = new TListBox(&form, "List1", &form);
    list->SetItems({"data"});
  }
};

// An in-memory language file.
struct Ini : TMemIniFile {
  explicit Ini(const QStringList& lines) : TMemIniFile(QString{}) { SetStrings(lines); }
};

}  // namespace

class Translation : public ::testing::Test {
protected:
  // Qt allows no widget before its application object exists, and each test builds its Fixture in
  // its body, which runs after SetUp.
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
  TranslateForms({&f.form, nullptr}, &ini);
  EXPECT_EQ(f.form.Caption(), "Window");
  EXPECT_EQ(f.label->Caption(), "Label");
  EXPECT_EQ(f.button->Caption(), "Кнопка");
  EXPECT_EQ(f.button->Hint(), "Hint");
  EXPECT_EQ(f.memo->Lines(), (QStringList{"one", "", "три"}));
  EXPECT_EQ(f.combo->Item(0), "первый");
  EXPECT_EQ(f.combo->Item(1), "second");
  EXPECT_EQ(f.list->Item(0), "data");

  // Back to the built-in texts: everything the file changed is designed again.
  RestoreDesignTexts(&f.form);
  EXPECT_EQ(f.form.Caption(), "Окно");
  EXPECT_EQ(f.label->Caption(), "Метка");
  EXPECT_EQ(f.button->Hint(), "Подсказка");
  EXPECT_EQ(f.memo->Lines(), (QStringList{"один", "два", "три"}));
  EXPECT_EQ(f.combo->Item(1), "второй");
}

// A file is laid over the texts now shown, with no reset between languages. A caller that wants
// nothing left of the previous language has to call RestoreDesignTexts first.
TEST_F(Translation, SecondLanguageOverwritesOnlyWhatItHas) {
  Fixture f;
  Ini first({"[Fx]", "Fx.Label1.Caption=Label", "Fx.Btn.Caption=Button"});
  Ini second({"[Fx]", "Fx.Label1.Caption=Étiquette"});
  TranslateForms({&f.form}, &first);
  TranslateForms({&f.form}, &second);
  EXPECT_EQ(f.label->Caption(), "Étiquette");
  EXPECT_EQ(f.button->Caption(), "Button");  // kept from the previous language
  RestoreDesignTexts(&f.form);
  EXPECT_EQ(f.label->Caption(), "Метка");  // the designed text, not the first translation
  EXPECT_EQ(f.button->Caption(), "Кнопка");
}

TEST_F(Translation, SetStrPropByNameOnlyForExistingPropertiesAndNonEmptyValues) {
  Fixture f;
  EXPECT_TRUE(SetStrPropByName(f.label, "Caption", "x"));
  EXPECT_EQ(f.label->Caption(), "x");
  EXPECT_FALSE(SetStrPropByName(f.label, "Caption", ""));
  EXPECT_EQ(f.label->Caption(), "x");
  EXPECT_FALSE(SetStrPropByName(f.label, "Color", "red"));
  EXPECT_FALSE(SetStrPropByName(f.list, "Caption", "y"));  // a list has no caption
  EXPECT_FALSE(SetStrPropByName(nullptr, "Caption", "y"));
  EXPECT_TRUE(SetStrPropByName(f.list, "Hint", "tip"));
  EXPECT_EQ(f.list->Hint(), "tip");
}

TEST_F(Translation, NoFileTranslatesNothing) {
  Fixture f;
  // Null is a legal file here, since OpenLanguageFile returns it when the file is not there.
  TranslateForms({&f.form}, nullptr);
  EXPECT_EQ(f.label->Caption(), "Метка");
}

TEST(MessageTable, BuiltInTextsAndFallbackForMissingKeys) {
  TMessageTable table;
  EXPECT_EQ(table("sm_SaveChanges"), "Сохранить изменения?");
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
  // Loading null is a reset here, whereas TranslateForms leaves the texts alone: sm_Undo goes from
  // "Undo" back to the built-in text.
  table.Load(nullptr);
  EXPECT_EQ(table("sm_Undo"), "Отменить");

  // Every key is distinct and has a text.
  QSet<QString> keys;
  for (const MessageEntry& e : BuiltInMessages()) {
    EXPECT_FALSE(keys.contains(e.key)) << e.key;
    keys.insert(e.key);
    EXPECT_STRNE(e.russian, "");
  }
}

TEST(MessageTable, ImageFileErrorsWithAKeyAreShownInTheLanguage) {
  TMessageTable table;
  const EIEIOError memory("Not enough memory for this picture.", kIEKeyNoMemory);
  EXPECT_EQ(table.ErrorText(memory), "Недостаточно памяти для этой картинки.");
  Ini file({"[Messages]", "sm_NoMemoryPicture=Mémoire insuffisante pour cette image."});
  // The error object stays the same while its text changes: the key is looked up when ErrorText is
  // called, so an error made before a language switch is shown in the new language.
  table.Load(&file);
  EXPECT_EQ(table.ErrorText(memory), "Mémoire insuffisante pour cette image.");
  // Errors without a key keep their own text.
  EXPECT_EQ(table.ErrorText(EIEIOError("The PNG file is truncated.")), "The PNG file is truncated.");
  EXPECT_EQ(table.ErrorText(std::runtime_error("other")), "other");
}

// The indexes are those of the main window's LanguageIndex: 0 for the built-in texts, then
// English, French, Spanish and Italian. Languages 1, 3 and 4 share a home page, and the three
// inequalities cover each pair among the sets of 0, 1 and 2.
TEST(WebAddressSets, FrenchHasItsOwnSetAndTheOthersShareOne) {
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
  EXPECT_EQ(OpenLanguageFile("French.ini"), nullptr);
  // A failed open also drops the file opened before, so code that uses LangIni() must be ready for
  // null after a switch to a language whose file is missing.
  EXPECT_EQ(LangIni(), nullptr);
  EXPECT_EQ(OpenLanguageFile(""), nullptr);
}
