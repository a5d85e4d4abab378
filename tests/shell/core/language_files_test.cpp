// The four shipped language files give a text for every message and for every text of
// every window built so far.
#include "platform/rtl/inifiles.h"
#include "shell/core/langfile.h"
#include "shell/core/messages.h"
#include "tests/shell/shell_fixture.h"

#include <QRegularExpression>

#include <memory>
#include <vector>

class LanguageFiles : public ShellTest {};

// Collects every required section and key once, then holds each file to that same list. The keys
// come from the message table and the windows themselves, so a new message is required in all four
// files without any change here.
TEST_F(LanguageFiles, EveryMessageAndWindowTextHasAnEntryInEachFile) {
  CreateWindows();  // the windows as designed, before any translation
  QList<QPair<QString, QString>> needed;  // section, key
  for (const MessageEntry& e : BuiltInMessages()) needed.append(qMakePair(QStringLiteral("Messages"), QString::fromLatin1(e.key)));
  QList<TForm*> windows{MainForm};
  windows += MainForm->TranslatedForms();
  for (TForm* w : windows) {
    const QStringList keys = TranslatableKeys(w);
    // A window that yielded no keys would add nothing to the list and its texts would go
    // unchecked, so an empty result is a failure in itself.
    EXPECT_FALSE(keys.isEmpty()) << w->Name().toStdString();
    // A window's own name is its section, while message keys share the section "Messages"; the
    // settings window's title is thus Setta.Caption under [Setta].
    for (const QString& k : keys) needed.append(qMakePair(w->Name(), k));
  }
  for (const char* name : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) {
    TMemIniFile file(QStringLiteral(LUMEREL_DATA_DIR) + "/" + name);
    // ASSERT ends the whole test at a file without messages, which spares a separate failure for
    // every needed key; the files after it are then not looked at.
    ASSERT_TRUE(file.SectionExists("Messages")) << name;
    // A missing key falls back to "" and a blank value is trimmed to it, so both fail in the same
    // way.
    for (const auto& [section, key] : needed)
      EXPECT_FALSE(file.ReadString(section, key, "").trimmed().isEmpty())
          << name << ": [" << section.toStdString() << "] " << key.toStdString();
  }
}

namespace {

// The history test relies on this order: its tables start with the built-in texts at 0, so English
// is tables[1] and French is tables[2]. New names belong at the end.
const char* const kLanguageFiles[] = {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"};

TMemIniFile Shipped(const char* name) { return TMemIniFile(QStringLiteral(LUMEREL_DATA_DIR) + "/" + name); }

// A key and its section; "Messages" for the message table.
struct Key {
  const char* section;
  const char* key;
};

}  // namespace

// A menu item, the window it opens and the history line it records use one name; so do the
// effect categories of the menu and of the catalogue.
TEST(LanguageFileNames, OneNamePerThingInEachFile) {
  // Each inner list names keys whose texts must be equal within one file; nothing is compared
  // across files. For example, MainForm.N110.Caption and Setta.Caption must agree, as both read
  // "Réglages du programme" in French. An inner list needs at least one key, since its first is
  // read without a check.
  const std::vector<std::vector<Key>> things = {
      {{"MainForm", "MainForm.ToolButton1.Caption"}, {"MainForm", "MainForm.ToolButton1.Hint"},
       {"MainForm", "MainForm.N107.Caption"}, {"FormEffect", "FormEffect.Caption"},
       {"FormEffect", "FormEffect.N58.Caption"}, {"BrowseEffect", "BrowseEffect.Caption"}},
      {{"MainForm", "MainForm.N105.Caption"}, {"FormEffect", "FormEffect.ColEf.Caption"},
       {"FormEffect", "FormEffect.ColorTab.Caption"}, {"BrowseEffect", "BrowseEffect.sBitBtn2.Caption"}},
      {{"MainForm", "MainForm.N100.Caption"}, {"FormEffect", "FormEffect.N50.Caption"},
       {"FormEffect", "FormEffect.SvetoTab.Caption"}, {"BrowseEffect", "BrowseEffect.sBitBtn1.Caption"}},
      {{"MainForm", "MainForm.N104.Caption"}, {"FormEffect", "FormEffect.N52.Caption"},
       {"FormEffect", "FormEffect.BasaTab.Caption"}, {"BrowseEffect", "BrowseEffect.sBitBtn3.Caption"}},
      {{"MainForm", "MainForm.N101.Caption"}, {"FormEffect", "FormEffect.N51.Caption"},
       {"FormEffect", "FormEffect.GeomTab.Caption"}, {"BrowseEffect", "BrowseEffect.sBitBtn4.Caption"}},
      {{"MainForm", "MainForm.N102.Caption"}, {"FormEffect", "FormEffect.N53.Caption"},
       {"FormEffect", "FormEffect.StyleTab.Caption"}, {"BrowseEffect", "BrowseEffect.sBitBtn6.Caption"}},
      {{"MainForm", "MainForm.N103.Caption"}, {"FormEffect", "FormEffect.N55.Caption"},
       {"FormEffect", "FormEffect.NaturTab.Caption"}, {"BrowseEffect", "BrowseEffect.sBitBtn7.Caption"}},
      {{"MainForm", "MainForm.N168.Caption"}, {"FormEffect", "FormEffect.N54.Caption"},
       {"FormEffect", "FormEffect.CompTab.Caption"}, {"BrowseEffect", "BrowseEffect.sBitBtn5.Caption"}},
      {{"MainForm", "MainForm.N143.Caption"}, {"MainWarpos", "MainWarpos.Caption"}, {"Messages", "warp3"}},
      {{"Messages", "sm_Effect"}, {"WaitForm", "WaitForm.Caption"}},
      {{"MainForm", "MainForm.N110.Caption"}, {"Setta", "Setta.Caption"}},
      {{"MainForm", "MainForm.Online1.Caption"}, {"FormEffect", "FormEffect.N60.Caption"}},
      {{"MainForm", "MainForm.N71.Caption"}, {"FormEffect", "FormEffect.N5.Caption"}},
      {{"MainForm", "MainForm.N80.Caption"}, {"Messages", "sm_RedEyeTool"}},
      {{"Messages", "nd_NewProject"}, {"MainForm", "MainForm.mnFileNew.Caption"}, {"Templates", "Templates.Caption"}},
      {{"Messages", "sm_Undo"}, {"MainForm", "MainForm.N2_UndoM.Caption"}, {"FormEffect", "FormEffect.Undo1.Caption"}},
      {{"Messages", "sm_Redo"}, {"MainForm", "MainForm.N2_RedoM.Caption"}, {"FormEffect", "FormEffect.Redo1.Caption"}},
      {{"MainForm", "MainForm.FileCrop.Caption"}, {"Album", "Album.SetProp.Caption"}},
      {{"MainForm", "MainForm.GCard.Caption"}, {"MainForm", "MainForm.CompReady.Caption"}},
      {{"MainForm", "MainForm.SK.Caption"}, {"MainForm", "MainForm.CompSK.Caption"},
       {"MainForm", "MainForm.MaskBack.items[0]"}},
      {{"MainForm", "MainForm.lbOpacity.Caption"}, {"FormEffect", "FormEffect.OpasCheck.Caption"}},
  };
  for (const char* name : kLanguageFiles) {
    const TMemIniFile file = Shipped(name);
    for (const std::vector<Key>& thing : things) {
      const QString first = file.ReadString(thing[0].section, thing[0].key, "");
      for (const Key& k : thing)
        EXPECT_EQ(file.ReadString(k.section, k.key, ""), first) << name << ": " << k.key << " and " << thing[0].key;
    }
  }
}

// English is written with one spelling: British.
TEST(LanguageFileNames, EnglishUsesBritishSpellingThroughout) {
  // The stems end where the two spellings part: "color" cannot match "colour", and "catalog" with
  // a word end after it passes over "catalogue". The word start before "color" keeps it from
  // matching inside "watercolor", which is why that word and "recolor" have entries of their own.
  const QRegularExpression american(
      "\\bcolor|catalog\\b|styliz|coloriz|recolor|watercolor|optimiz|equaliz|solariz|\\bgray|\\bcenter|favorite",
      QRegularExpression::CaseInsensitiveOption);
  const TMemIniFile file = Shipped("English.ini");
  for (const QString& section : file.ReadSections())
    for (const QString& key : file.ReadSection(section)) {
      // Only the value is matched. Keys carry component names such as FormEffect.ColorTab.Caption,
      // where "Color" after the dot would count as a match.
      const QString value = file.ReadString(section, key, "");
      EXPECT_FALSE(american.match(value).hasMatch()) << key.toStdString() << "=" << value.toStdString();
    }
}

// A history line recorded in one language is found again by its text and shown in another:
// history captions that read the same in one language read the same in every other.
TEST(LanguageFileNames, HistoryCaptionsTranslateBetweenEveryPairOfLanguages) {
  std::vector<TMessageTable> tables(1);  // the built-in texts first
  std::vector<std::unique_ptr<TMemIniFile>> files;
  for (const char* name : kLanguageFiles) {
    files.push_back(std::make_unique<TMemIniFile>(QStringLiteral(LUMEREL_DATA_DIR) + "/" + name));
    tables.emplace_back().Load(files.back().get());
  }
  // Five tables give 25 ordered pairs, each table with itself included. TranslateCaption gets the
  // text but not the key: if two history keys read the same in one language and differently in
  // another, it has one answer for both, and one of the two expectations fails.
  for (const TMessageTable& from : tables)
    for (const TMessageTable& to : tables)
      for (const QString& key : HistoryCaptionKeys())
        EXPECT_EQ(TranslateCaption(from(key), from, to), to(key)) << key.toStdString() << ": " << from(key).toStdString();
  // A caption of no history key stays as it was.
  EXPECT_EQ(TranslateCaption("Mon étape", tables[2], tables[1]), "Mon étape");
}
