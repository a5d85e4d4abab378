// The four shipped language files give a text for every message and for every text of
// every window built so far.
#include "platform/rtl/inifiles.h"
#include "shell/langfile.h"
#include "shell/messages.h"
#include "tests/shell/shell_fixture.h"

class LanguageFiles : public ShellTest {};

TEST_F(LanguageFiles, EveryMessageAndWindowTextHasAnEntryInEachFile) {
  CreateWindows();  // the windows as designed, before any translation
  QList<QPair<QString, QString>> needed;  // section, key
  for (const MessageEntry& e : BuiltInMessages()) needed.append(qMakePair(QStringLiteral("Messages"), QString::fromLatin1(e.key)));
  QList<TForm*> windows{MainForm};
  windows += MainForm->TranslatedForms();
  for (TForm* w : windows) {
    const QStringList keys = TranslatableKeys(w);
    EXPECT_FALSE(keys.isEmpty()) << w->Name().toStdString();
    for (const QString& k : keys) needed.append(qMakePair(w->Name(), k));
  }
  for (const char* name : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) {
    TMemIniFile file(QStringLiteral(LUMEREL_DATA_DIR) + "/" + name);
    ASSERT_TRUE(file.SectionExists("Messages")) << name;
    for (const auto& [section, key] : needed)
      EXPECT_FALSE(file.ReadString(section, key, "").trimmed().isEmpty())
          << name << ": [" << section.toStdString() << "] " << key.toStdString();
  }
}
