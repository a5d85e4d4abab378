/*
 * Runs the whole life of the main window in one process, from creation through a hand-fired
 * start-up timer and a menu exit to destruction, with a temporary folder as the program folder.
 */
#include "shell/core/formtable.h"
#include "platform/forms/forms.h"
#include "platform/rtl/paths.h"
#include "shell/core/mainform.h"
#include "shell/core/setta.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(ProgramEntry, WindowsAreMadeInOrderWithTheMainWindowFirst) {
  EnsureApplication();
  QTemporaryDir folder;
  SetProgramFolder(folder.path());

  const QStringList made = CreateForms();
  ASSERT_FALSE(made.isEmpty());
  EXPECT_EQ(made.first(), "MainForm");
  // indexOf gives -1 for a missing name, so this proves both that the window was made and that it
  // came after the first.
  EXPECT_GT(made.indexOf("Setta"), 0);
  ASSERT_NE(MainForm, nullptr);
  ASSERT_NE(Setta, nullptr);
  // The main window is not shown until its timer has read the settings.
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_TRUE(MainForm->Tima->Enabled());
  EXPECT_EQ(MainForm->Tima->Interval(), 100);
  EXPECT_EQ(Application()->MainForm(), MainForm);
  EXPECT_EQ(MainForm->LanguageIndex, 1);

  // Start-up finishes; "Выход" closes the main window, which ends the program.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QFile options(folder.filePath("Fotos.lst"));
  ASSERT_TRUE(options.open(QIODevice::WriteOnly));
  options.write(QByteArray("0\r\n").repeated(19));
  // Closing flushes QFile's buffer, so all 19 lines (57 bytes) are on disk before the timer runs.
  options.close();
  MainForm->Tima->Timer();
  EXPECT_TRUE(MainForm->isVisible());
  EXPECT_FALSE(Application()->Terminated());
  MainForm->N16->Click();
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_TRUE(Application()->Terminated());
  EXPECT_TRUE(QFile::exists(folder.filePath("Confyg.ini")));

  DestroyForms();
  EXPECT_EQ(MainForm, nullptr);
  EXPECT_EQ(Setta, nullptr);
  // The folder setting outlives this test, while the temporary folder is deleted at its end.
  SetProgramFolder(QString());
}
