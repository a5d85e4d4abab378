#include "platform/forms/controls.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/registry.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/recents.h"
#include "shell/core/formtable.h"
#include "tests/shell/shell_fixture.h"
#include "shell/decor/collagewindows.h"
#include "browser/form1.h"
#include "effects/catsidewindows.h"
#include "platform/ieimage/views/iedialogs.h"
#include "projects/calendarcontrols.h"
#include "projects/calendarwindows.h"
#include "projects/newpage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>

#include <filesystem>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QStringList ShippedLines() {
  QStringList lines;
  for (int i = 0; i < 19; ++i) lines << QString("opaque %1").arg(i);
  lines[2] = "Fixed";
  lines[8] = "3";
  lines[9] = "2030";
  lines[10] = "0";
  lines[18] = "eng";
  return lines;
}

}  // namespace

class Startup : public ShellTest {};

TEST_F(Startup, OptionsAndRegistryParse) {
  const QString none = "<no value>";
  struct Case {
    const char* name;
    QString month, year, code;
    int monthIndex;
    const char* yearText;
    int language;
    const char* line18;
  } cases[] = {
      {"ordinary", "3", "2030", "fre", 3, "2030", 2, "fre"},
      {"unreadable month and year", "abc", "abc", "spa", 0, "2009", 3, "spa"},
      {"out of range", "12", "0", "ita", 0, "2009", 4, "ita"},
      {"unknown code stays English", "0", "2024", "deu", 0, "2024", 1, "deu"},
      {"missing value means English", "0", "2024", none, 0, "2024", 1, "eng"},
      {"empty value is the built-in texts", "11", "99", "", 11, "99", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList lines = ShippedLines();
    lines[8] = c.month;
    lines[9] = c.year;
    WriteBytes(Path("Fotos.lst"), CrLf(lines));
    CopyShipped("English.ini");
    CopyShipped("French.ini");
    if (c.code == none) SetRegistryLanguage(nullptr);
    else SetRegistryLanguage(&c.code);
    CreateWindows();
    MainForm->TimaTimer(nullptr);
    EXPECT_FALSE(MainForm->StartupFailed());
    EXPECT_EQ(MainForm->MonthBaseIndex, c.monthIndex);
    EXPECT_EQ(MainForm->YearBaseText, c.yearText);
    EXPECT_EQ(MainForm->LanguageIndex, c.language);
    EXPECT_EQ(MainForm->OptionLine(18), c.line18);
    EXPECT_EQ(MainForm->ForumMen->Visible(), c.language == 0);
    EXPECT_TRUE(MainForm->N218->Visible());
    EXPECT_TRUE(MainForm->isVisible());
    Restart();
  }
}

TEST_F(Startup, ShortOptionsListIsPaddedAndConfygRestoresTheWindow) {
  WriteBytes(Path("Fotos.lst"), CrLf({"a", "b"}));
  WriteBytes(Path("Confyg.ini"), "[Base]\r\nSaveMode=0\r\n[Form]\r\nWindow=1\r\nLeft=20\r\nTop=20\r\nWidth=724\r\n"
                                 "Height=500\r\nInterpolate=1\r\nCool=3\r\n");
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  EXPECT_EQ(MainForm->NSN->ItemCount(), 19);
  EXPECT_EQ(MainForm->YearBaseText, "2009");
  EXPECT_EQ(MainForm->SavaModa->Caption(), "0");
  EXPECT_FALSE(MainForm->isMaximized());
  EXPECT_EQ(MainForm->width(), 724);
  EXPECT_TRUE(MainForm->ImageInterpolate->Checked());
  EXPECT_EQ(MainForm->ToolBar, ToolBarPlace::Hidden);
  EXPECT_FALSE(MainForm->StatusBar1->PanelText(0).isEmpty());
}

// The window's rectangle goes to "Confyg.ini" and comes back the same at the next start.
TEST_F(Startup, WindowRectangleRoundTrips) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  // Inside the test screen (800 x 600).
  WriteBytes(Path("Confyg.ini"), "[Form]\r\nWindow=1\r\nLeft=30\r\nTop=40\r\nWidth=700\r\nHeight=500\r\n");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    CreateWindows();
    MainForm->TimaTimer(nullptr);
    EXPECT_EQ(MainForm->geometry(), QRect(30, 40, 700, 500));
    MainForm->close();
    TMemIniFile ini(Path("Confyg.ini"));
    EXPECT_EQ(ini.ReadInteger("Form", "Left", -1), 30);
    EXPECT_EQ(ini.ReadInteger("Form", "Top", -1), 40);
    TearDown();
    SetUp();
  }
}

// The small windows appear centred on the main window, wide enough for their titles.
TEST_F(Startup, SmallWindowsOpenCentredOnTheMainWindow) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  MainForm->showNormal();
  MainForm->setGeometry(60, 40, 640, 520);  // inside the test screen (800 x 600)
  for (TForm* form : std::initializer_list<TForm*>{JpegSimple, Setta, Recents}) {
    SCOPED_TRACE(form->Name().toStdString());
    QRect placed;
    script_->QueueModal(form->Name(), mrCancel, [&placed](TForm& f) { placed = f.frameGeometry(); });
    form->ShowModal();
    EXPECT_LE(std::abs(placed.center().x() - MainForm->frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(placed.center().y() - MainForm->frameGeometry().center().y()), 1);
    EXPECT_GE(placed.width(), form->fontMetrics().horizontalAdvance(form->Caption()) + 100);
    EXPECT_GE(placed.height(), form->minimumSizeHint().height());
  }
}

TEST_F(Startup, MissingOptionsListIsFatalAndNothingIsWritten) {
  WriteBytes(Path("Recent.lst"), "");
  CreateWindows();
  MainForm->IsModified = true;
  script_->QueueMessage(mrOk);
  MainForm->TimaTimer(nullptr);
  EXPECT_TRUE(MainForm->StartupFailed());
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith("Один из файлов программы не найден."));
  EXPECT_TRUE(Messages()[0].endsWith(kSupportEmail));
  EXPECT_FALSE(MainForm->isVisible());
  MainForm->close();  // no question, no writes
  EXPECT_EQ(script_->Asked().size(), 1u);
  EXPECT_FALSE(QFile::exists(Path("Fotos.lst")));
  EXPECT_FALSE(QFile::exists(Path("Confyg.ini")));
  EXPECT_EQ(ReadBytes(Path("Recent.lst")), "");
  bool exists = true;
  RegistryLanguage(&exists);
  EXPECT_FALSE(exists);
}

// An options list that is there but cannot be read ends the program as a missing one does,
// with one message that names the file and its reason; no other file is said to go on with
// its defaults.
TEST_F(Startup, AnUnreadableOptionsListIsNamedInTheOneFatalMessage) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  std::filesystem::resize_file(QFile::encodeName(Path("Fotos.lst")).toStdString(), (16 << 20) + 1);
  WriteBytes(Path("Recent.lst"), "");
  std::filesystem::resize_file(QFile::encodeName(Path("Recent.lst")).toStdString(), (16 << 20) + 1);
  CreateWindows();
  script_->QueueMessage(mrOk);
  MainForm->TimaTimer(nullptr);
  EXPECT_TRUE(MainForm->StartupFailed());
  ASSERT_EQ(Messages().size(), 1) << Messages().join("\n---\n").toStdString();
  const QString text = Messages()[0];
  EXPECT_TRUE(text.startsWith(MainForm->Messages("sm_ProgramFileUnreadable"))) << text.toStdString();
  EXPECT_TRUE(text.contains(Path("Fotos.lst")));
  EXPECT_TRUE(text.contains(MainForm->Messages("sm_TextFileTooLarge")));
  MainForm->close();
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(QFileInfo(Path("Fotos.lst")).size(), (16 << 20) + 1);
}

TEST_F(Startup, RecentListIsLoadedAndPrunedAtCreation) {
  WriteBytes(Path("here.jpg"), "x");
  WriteBytes(Path("Recent.lst"), CrLf({Path("gone1.jpg"), Path("here.jpg"), Path("gone2.jpg")}));
  CreateWindows();
  EXPECT_EQ(MainForm->RecentList->Items(), QStringList{Path("here.jpg")});
  MainForm->AddRecent(Path("here.jpg"));
  MainForm->AddRecent("/new.jpg");
  EXPECT_EQ(MainForm->RecentList->Items(), (QStringList{"/new.jpg", Path("here.jpg")}));
}

// A photo whose name holds a line break is opened, but not put in the recent list (it
// would come back as two names); the user is told.
TEST_F(Startup, ANameWithALineBreakStaysOutOfTheRecentList) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  WritePixels(Path("nl\nname.bmp"), 8, 6, [](int, int) { return TRGB{10, 20, 30}; });
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  script_->QueueMessage(mrOk);
  ASSERT_TRUE(MainForm->LoadPhoto(Path("nl\nname.bmp")));
  EXPECT_EQ(Photo().Width(), 8);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(MainForm->Messages("sm_NameNotListed")));
  EXPECT_TRUE(Messages()[0].contains(Path("nl\nname.bmp")));
  EXPECT_TRUE(MainForm->RecentList->Items().isEmpty());
  MainForm->IsModified = false;
  MainForm->close();
  EXPECT_EQ(ReadBytes(Path("Recent.lst")), "");
}

class Shutdown : public ShellTest {};

// Lines of "Recent.lst" that are not UTF-8 (an older system's Latin-1) are written back with
// their own bytes while they stay in the list.
TEST_F(Shutdown, RecentLinesThatAreNotUtf8KeepTheirBytes) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  // The line names this file once it is read as Latin-1.
  WriteBytes(Path(QString::fromUtf8("caf\u00e9.jpg")), "x");
  WriteBytes(Path("here.jpg"), "x");
  const QByteArray folder = QFile::encodeName(folder_.path());
  WriteBytes(Path("Recent.lst"), folder + "/caf\xe9.jpg\r\n" + folder + "/here.jpg\r\n");
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  MainForm->AddRecent("/new.jpg");
  MainForm->close();
  EXPECT_EQ(ReadBytes(Path("Recent.lst")), "/new.jpg\r\n" + folder + "/caf\xe9.jpg\r\n" + folder + "/here.jpg\r\n");
}

TEST_F(Shutdown, OptionsListRoundTripsByteForByte) {
  // A file as shipped by an older version: no final line break, extra lines, odd contents.
  const QByteArray original = "x\r\n\r\nFixed\r\nopaque;3\r\n4\r\n5\r\n6\r\n7\r\n3\r\n2030\r\n1\r\n11\r\n12\r\n"
                              "13\r\n14\r\n15\r\n16\r\n17\r\neng\r\n19 extra";
  WriteBytes(Path("Fotos.lst"), original);
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  MainForm->close();
  EXPECT_EQ(ReadBytes(Path("Fotos.lst")), original);
}

TEST_F(Shutdown, WritesSettingsAndKeepsForeignKeys) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  WriteBytes(Path("Confyg.ini"), "[Base]\r\nStyle=3\r\nEditor=1\r\n[Form]\r\nWindow=10\r\n[Slide]\r\nDelay=4\r\n");
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  MainForm->showNormal();
  MainForm->resize(900, 650);
  MainForm->FreeModa = true;
  MainForm->MonthBase->SetItemIndex(6);  // the calendar panel's month and year are written
  MainForm->YearBase->SetText("2031");
  MainForm->ToolBar = ToolBarPlace::Side;
  MainForm->SavaModa->SetCaption("2");
  MainForm->French1Click(nullptr);
  MainForm->AddRecent("/photos/a.jpg");
  MainForm->close();
  EXPECT_FALSE(MainForm->isVisible());

  QStringList expected = ShippedLines();
  expected[2] = "Free";
  expected[8] = "6";
  expected[9] = "2031";
  expected[18] = "2";
  EXPECT_EQ(ReadBytes(Path("Fotos.lst")), CrLf(expected));
  EXPECT_EQ(ReadBytes(Path("Recent.lst")), "/photos/a.jpg\r\n");
  TMemIniFile ini(Path("Confyg.ini"));
  EXPECT_EQ(ini.ReadString("Base", "Style", ""), "3");
  EXPECT_EQ(ini.ReadString("Base", "Editor", ""), "1");
  EXPECT_EQ(ini.ReadString("Slide", "Delay", ""), "4");
  EXPECT_EQ(ini.ReadInteger("Base", "SaveMode", -1), 2);
  EXPECT_EQ(ini.ReadInteger("Form", "Window", -1), 1);
  EXPECT_EQ(ini.ReadInteger("Form", "Width", -1), 900);
  EXPECT_EQ(ini.ReadInteger("Form", "Cool", -1), 1);
  EXPECT_EQ(RegistryLanguage(), "fre");
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(Shutdown, BuiltInTextsAreStoredAsEmptyAndReadBack) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  MainForm->Russian1Click(nullptr);
  MainForm->close();
  bool exists = false;
  EXPECT_EQ(RegistryLanguage(&exists), "");
  EXPECT_TRUE(exists);
  // The next run reads the empty value as the built-in texts.
  const QByteArray registry = ReadBytes(RegistryFileName());
  Restart();
  QDir().mkpath(RegistryFolder());
  WriteBytes(RegistryFileName(), registry);
  CopyShipped("English.ini");  // creation translates into English before the registry is read
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  EXPECT_EQ(MainForm->LanguageIndex, 0);
  EXPECT_EQ(MainForm->N110->Caption(), "Настройки программы");
  EXPECT_EQ(MainForm->StatusBar1->PanelText(0), "Новый проект");
}

// An installed copy: the program folder cannot be written (here a folder below a plain
// file, whatever the rights of the user running the test), so the settings go to the
// user's folder, without a word, and are read from there at the next start.
TEST_F(Shutdown, AProgramFolderThatCannotBeWrittenKeepsSettingsInTheUsersFolder) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  MainForm->SavaModa->SetCaption("2");
  WriteBytes(Path("blocker"), "x");
  SetProgramFolder(Path("blocker/folder"));
  MainForm->close();
  EXPECT_FALSE(MainForm->isVisible());
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
  const QString user = config_.path() + "/lumerel/";
  EXPECT_EQ(ReadBytes(user + "Fotos.lst"), CrLf(ShippedLines()));
  EXPECT_TRUE(QFileInfo(user + "Recent.lst").isFile());
  EXPECT_EQ(TMemIniFile(user + "Confyg.ini").ReadInteger("Base", "SaveMode", -1), 2);
  DestroyForms();

  CreateWindows();
  MainForm->TimaTimer(nullptr);
  EXPECT_EQ(MainForm->SavaModa->Caption(), "2");
}

// A settings file that cannot be written is named once and the program ends all the same.
TEST_F(Shutdown, UnwritableSettingsAreReportedOnceNotFatal) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  ASSERT_TRUE(QDir().mkpath(Path("Confyg.ini")));  // a folder where the file should go
  ASSERT_TRUE(QDir().mkpath(Path("Recent.lst")));
  script_->QueueMessage(mrOk);
  MainForm->close();
  EXPECT_FALSE(MainForm->isVisible());
  ASSERT_EQ(Messages().size(), 1);
  for (const char* name : {"Recent.lst", "Confyg.ini"}) EXPECT_TRUE(Messages()[0].contains(name)) << name;
  EXPECT_FALSE(Messages()[0].contains("Fotos.lst"));
  // Each file with its reason: the settings file was read again, so it is not written over.
  EXPECT_EQ(Messages()[0].count(MainForm->Messages("sm_NotAFile")), 2) << Messages()[0].toStdString();
  EXPECT_EQ(Messages()[0].count(MainForm->Messages("sm_UnreadNotWritten")), 1) << Messages()[0].toStdString();
}

// A settings or list file too large to read is named at start-up, then left exactly as it
// was at closing (not replaced by the few keys or lines this run knows) and named, with the
// reason, in the closing message; the files that could be read are written as usual. The
// same holds for an installed copy, whose files are in the user's folder.
TEST_F(Shutdown, SettingsThatCouldNotBeReadAreNotWrittenOver) {
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "installed" : "program folder");
    const QString settings = installed ? config_.path() + "/lumerel/" : folder_.path() + "/";
    WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
    if (installed) {
      ASSERT_TRUE(QDir().mkpath(settings));
      WriteBytes(Path("blocker"), "x");
      SetProgramFolder(Path("blocker/folder"));  // cannot be written
      WriteBytes(settings + "Fotos.lst", CrLf(ShippedLines()));
    }
    const QByteArray confyg = "[Base]\r\nStyle=2\r\n[Slide]\r\nDelay=4\r\n";
    const QByteArray recent = "/photos/old.jpg\r\n";
    const qint64 huge = (16 << 20) + 1;
    WriteBytes(settings + "Confyg.ini", confyg);
    WriteBytes(settings + "Recent.lst", recent);
    for (const char* name : {"Confyg.ini", "Recent.lst"})
      std::filesystem::resize_file(QFile::encodeName(settings + name).toStdString(), huge);

    CreateWindows();
    script_->QueueMessage(mrOk);
    MainForm->TimaTimer(nullptr);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(MainForm->Messages("sm_FileUnreadable")));
    MainForm->SavaModa->SetCaption("2");
    MainForm->AddRecent("/photos/new.jpg");
    script_->QueueMessage(mrOk);
    MainForm->close();
    ASSERT_EQ(Messages().size(), 2);
    const QString text = Messages()[1];
    EXPECT_TRUE(text.startsWith(MainForm->Messages("sm_WriteFailed"))) << text.toStdString();
    for (const char* name : {"Confyg.ini", "Recent.lst"}) {
      EXPECT_TRUE(text.contains(settings + name)) << name;
      EXPECT_EQ(QFileInfo(settings + name).size(), huge) << name;
    }
    EXPECT_EQ(text.count(MainForm->Messages("sm_UnreadNotWritten")), 2) << text.toStdString();
    EXPECT_FALSE(text.contains("Fotos.lst"));
    EXPECT_TRUE(ReadBytes(settings + "Confyg.ini").startsWith(confyg));
    EXPECT_TRUE(ReadBytes(settings + "Recent.lst").startsWith(recent));
    EXPECT_EQ(ReadBytes(settings + "Fotos.lst"), CrLf(ShippedLines()));
    Restart();
  }
}

// The closing message says why a file it did not write over could not be read.
TEST_F(Shutdown, TheClosingMessageSaysWhyAFileCouldNotBeRead) {
  struct Case {
    const char* what;
    std::function<void(const QString&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"too large",
       [](const QString& path) {
         WriteBytes(path, "/photos/old.jpg\r\n");
         std::filesystem::resize_file(QFile::encodeName(path).toStdString(), (16 << 20) + 1);
       },
       "sm_TextFileTooLarge"},
      {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, "sm_NotAFile"},
      {"a pipe", [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
       "sm_NotAFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
    c.make(Path("Recent.lst"));
    CreateWindows();
    script_->QueueMessage(mrOk);
    MainForm->TimaTimer(nullptr);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains(Path("Recent.lst") + "\n" + MainForm->Messages(c.reason))) << Messages()[0].toStdString();
    MainForm->AddRecent("/photos/new.jpg");
    script_->QueueMessage(mrOk);
    MainForm->close();
    ASSERT_EQ(Messages().size(), 2);
    const QString told = Path("Recent.lst") + "\n" + MainForm->Messages("sm_UnreadNotWritten") + "\n" +
                         MainForm->Messages(c.reason);
    EXPECT_TRUE(Messages()[1].contains(told)) << Messages()[1].toStdString();
    Restart();
  }
}

// An installed copy whose user's folder holds a folder in place of Confyg.ini and a pipe in
// place of Recent.lst: they are named at start-up, as unreadable files are, rather than the
// shipped copies being read in silence, and left as they were at closing.
TEST_F(Shutdown, AnInstalledCopyNamesSettingsThatAreNoFilesAtStart) {
  const QString user = config_.path() + "/lumerel/";
  ASSERT_TRUE(QDir().mkpath(user + "Confyg.ini"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(user + "Recent.lst").constData(), 0600), 0);
  WriteBytes(user + "Fotos.lst", CrLf(ShippedLines()));
  WriteBytes(Path("blocker"), "x");
  SetProgramFolder(Path("blocker/folder"));  // cannot be written
  CreateWindows();
  script_->QueueMessage(mrOk);
  MainForm->TimaTimer(nullptr);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(MainForm->Messages("sm_FileUnreadable"))) << Messages()[0].toStdString();
  for (const char* name : {"Confyg.ini", "Recent.lst"})
    EXPECT_TRUE(Messages()[0].contains(user + name + "\n" + MainForm->Messages("sm_NotAFile")))
        << name << ": " << Messages()[0].toStdString();
  script_->QueueMessage(mrOk);
  MainForm->close();
  ASSERT_EQ(Messages().size(), 2);
  for (const char* name : {"Confyg.ini", "Recent.lst"})
    EXPECT_TRUE(Messages()[1].contains(user + name + "\n" + MainForm->Messages("sm_UnreadNotWritten")))
        << name << ": " << Messages()[1].toStdString();
  EXPECT_TRUE(QFileInfo(user + "Confyg.ini").isDir());
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(user + "Recent.lst").constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Confyg.ini linked to a character device and Recent.lst replaced by a pipe: start-up goes
// on with defaults and names the unreadable file; closing writes the other settings and
// leaves the device and the pipe exactly as they were, saying which files it could not
// write. (The device is a node of the test's own, so a wrong write could replace nothing
// but it.)
TEST_F(Shutdown, SettingsThatAreDevicesOrPipesAreLeftAsTheyWere) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  const QByteArray device = QFile::encodeName(Path("device"));
  ASSERT_EQ(::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_TRUE(QFile::link(Path("device"), Path("Confyg.ini")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("Recent.lst")).constData(), 0600), 0);
  struct stat before {};
  ASSERT_EQ(::lstat(device.constData(), &before), 0);

  CreateWindows();
  script_->QueueMessage(mrOk);
  MainForm->TimaTimer(nullptr);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains(Path("Confyg.ini")));
  EXPECT_EQ(MainForm->SavaModa->Caption(), "1");  // the default
  script_->QueueMessage(mrOk);
  MainForm->close();
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_TRUE(Messages()[1].contains("Confyg.ini"));
  EXPECT_TRUE(Messages()[1].contains("Recent.lst"));

  struct stat after {};
  ASSERT_EQ(::lstat(device.constData(), &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_rdev, before.st_rdev);
  EXPECT_TRUE(QFileInfo(Path("Confyg.ini")).isSymLink());
  ASSERT_EQ(::lstat(QFile::encodeName(Path("Recent.lst")).constData(), &after), 0);
  EXPECT_TRUE(S_ISFIFO(after.st_mode));
  EXPECT_EQ(ReadBytes(Path("Fotos.lst")), CrLf(ShippedLines()));
  EXPECT_TRUE(QDir(folder_.path()).entryList({".lumerel-*"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

TEST_F(Shutdown, UnsavedChangeDecidesWhetherTheWindowCloses) {
  struct Case {
    const char* name;
    SaveAnswer answer;
    bool saves;
    bool closes;
  } cases[] = {
      {"cancel keeps running, nothing written", SaveAnswer::Cancel, true, false},
      {"yes with a cancelled save keeps running", SaveAnswer::Yes, false, false},
      {"yes and saved closes", SaveAnswer::Yes, true, true},
      {"no closes", SaveAnswer::No, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
    CreateWindows();
    MainForm->TimaTimer(nullptr);
    MainForm->IsModified = true;
    int saves = 0;
    MainForm->SaveDocument = [&] { ++saves; return c.saves; };
    script_->QueueMessage(c.answer == SaveAnswer::Yes ? mrYes : c.answer == SaveAnswer::No ? mrNo : mrCancel);
    MainForm->close();
    ASSERT_EQ(script_->Asked().size(), 1u);
    EXPECT_EQ(script_->Asked()[0].text, "Сохранить изменения?");
    EXPECT_EQ(script_->Asked()[0].buttons, (std::vector<TModalResult>{mrYes, mrNo, mrCancel}));
    EXPECT_EQ(MainForm->isVisible(), !c.closes);
    EXPECT_EQ(QFile::exists(Path("Confyg.ini")), c.closes);
    EXPECT_EQ(saves, c.answer == SaveAnswer::Yes ? 1 : 0);
    Restart();
  }
}

class Language : public ShellTest {};

TEST_F(Language, SwitchAtRunTimeTranslatesAllBuiltWindows) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  for (const char* f : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) CopyShipped(f);
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  ASSERT_EQ(MainForm->LanguageIndex, 1);
  EXPECT_EQ(MainForm->N110->Caption(), "Program settings");
  EXPECT_EQ(Setta->chAs->Caption(), "Save the file as..., that is, make a copy");
  EXPECT_FALSE(MainForm->N219->Visible());

  MainForm->French1Click(nullptr);
  EXPECT_EQ(MainForm->GetLanguageFileName(), Path("French.ini"));
  EXPECT_EQ(MainForm->N110->Caption(), "Réglages du programme");
  EXPECT_EQ(Setta->windowTitle(), "Réglages du programme");
  EXPECT_EQ(Setta->PageControl1->tabText(0), "Général");
  EXPECT_EQ(MainForm->Messages("sm_Undo"), "Annuler");
  EXPECT_EQ(MainForm->OptionLine(18), "2");
  EXPECT_TRUE(MainForm->French1->Checked());
  MainForm->N41->Click();
  ASSERT_EQ(opened_.size(), 1);
  EXPECT_EQ(opened_[0].toString(), WebAddressesFor(2).home);

  MainForm->Italian1Click(nullptr);
  EXPECT_EQ(Setta->Button2->Caption(), "Annulla");

  MainForm->Russian1Click(nullptr);
  EXPECT_EQ(MainForm->GetLanguageFileName(), "");
  EXPECT_EQ(MainForm->N110->Caption(), "Настройки программы");
  EXPECT_EQ(MainForm->mnFile->Caption(), "Файл");
  EXPECT_EQ(Setta->windowTitle(), "Настройки программы");
  EXPECT_EQ(Setta->Button2->Caption(), "Отмена");
  EXPECT_EQ(MainForm->Messages("sm_Undo"), "Отменить");
  EXPECT_TRUE(MainForm->ForumMen->Visible());
  EXPECT_TRUE(MainForm->N219->Visible());
  EXPECT_TRUE(MainForm->N218->Visible());
  EXPECT_EQ(MainForm->OptionLine(18), "0");
}

// The catalogue's category browser and its montage picture chooser take their titles and
// buttons from each language file, and the designed Russian texts come back with Russian.
TEST_F(Language, CatalogueSideWindowsFollowEachLanguage) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  const char* const files[] = {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"};
  for (const char* f : files) CopyShipped(f);
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  const QRegularExpression cyrillic("[\\x{0400}-\\x{04FF}]");
  for (int index = 1; index <= 4; ++index) {
    MainForm->SelectLanguage(index);
    const TMemIniFile file(Path(files[index - 1]));
    SCOPED_TRACE(files[index - 1]);
    const QString browse = file.ReadString("BrowseEffect", "BrowseEffect.Caption", "");
    const QString mix = file.ReadString("SelectMix", "SelectMix.Caption", "");
    ASSERT_FALSE(browse.isEmpty() || mix.isEmpty());
    EXPECT_EQ(BrowseEffect->windowTitle(), browse);
    EXPECT_EQ(SelectMix->windowTitle(), mix);
    for (int button = 1; button <= 9; ++button)
      EXPECT_FALSE(BrowseEffect->Button(button)->Caption().contains(cyrillic)) << button;
    EXPECT_FALSE(SelectMix->sButton6->Caption().contains(cyrillic));
  }
  MainForm->SelectLanguage(0);
  EXPECT_EQ(BrowseEffect->windowTitle(), QString::fromUtf8("Каталог эффектов"));
  EXPECT_EQ(SelectMix->windowTitle(), QString::fromUtf8("Выбор изображения"));
  EXPECT_EQ(BrowseEffect->sBitBtn9->Caption(), QString::fromUtf8("Закрыть"));
}

// Qt's own texts follow the language menu: message-box buttons and the file dialog. Each
// language is named in its own words in every language.
TEST_F(Language, QtTextsAndLanguageNamesFollowTheSwitch) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  for (const char* f : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) CopyShipped(f);
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  auto texts = [] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* look = dialog.findChild<QLabel*>("lookInLabel");
    return QStringList{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::Cancel)->text(),
                       look ? look->text() : QString()};
  };
  const QStringList english = texts();
  EXPECT_EQ(english, QStringList({"&Yes", "Cancel", "Look in:"}));
  struct Case {
    void (TMainForm::*select)(QObject*);
    const char* yes;
  } cases[] = {{&TMainForm::French1Click, "&Oui"},
               {&TMainForm::Spanish1Click, "&Sí"},
               {&TMainForm::Italian1Click, "&Sì"},
               {&TMainForm::Russian1Click, "Да"},
               {&TMainForm::English1Click, "&Yes"}};
  for (const Case& c : cases) {
    (MainForm->*c.select)(nullptr);
    SCOPED_TRACE(MainForm->LanguageIndex);
    const QStringList now = texts();
    EXPECT_EQ(QString(now[0]).remove(u'&'), QString::fromUtf8(c.yes).remove(u'&'));
    if (MainForm->LanguageIndex != 1) {
      EXPECT_NE(now[1], english[1]);
      EXPECT_NE(now[2], english[2]);
    }
    const QStringList names{MainForm->Russian1->Caption(), MainForm->English1->Caption(), MainForm->French1->Caption(),
                            MainForm->Spanish1->Caption(), MainForm->Italian1->Caption()};
    EXPECT_EQ(names, QStringList({"Русский", "English", "Français", "Español", "Italiano"}));
  }
}

// Texts put on screen before a switch follow it: the tool hint in the status bar, history
// lines, the batch naming words, the text box's start text, the colour lists, the New
// project window and the platform's own windows (message titles, picture dialogs, the print
// preview). A word the user typed stays.
TEST_F(Language, TextsShownBeforeASwitchFollowIt) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  for (const char* f : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) CopyShipped(f);
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  TMainForm& f = *MainForm;
  TBitmap32 photo(40, 30);
  photo.Clear(0xFF336699u);
  f.TakeNewDocument(photo, "test", false);
  f.N156Click(nullptr);              // a history line "Blur"
  f.CommitHistoryStep("Mon étape");  // a caption of no message key
  f.mtHand->Click();                 // the hand tool's hint
  Form1->SName->SetText("Vacances");  // typed by the user
  const TColorBox* colours = f.SColor;

  struct Step {
    int index;
    const char* file;  // nullptr: the built-in texts
  };
  for (const Step& step : {Step{2, "French.ini"}, Step{3, "Spanish.ini"}, Step{4, "Italian.ini"}, Step{1, "English.ini"},
                           Step{0, nullptr}}) {
    SCOPED_TRACE(step.index);
    f.SelectLanguage(step.index);
    TMemIniFile file(step.file ? Path(step.file) : QString());
    // The file's text of a message key, or the built-in one.
    auto msg = [&](const char* key) {
      if (step.file) return file.ReadString("Messages", key, "");
      for (const MessageEntry& e : BuiltInMessages())
        if (QString::fromLatin1(e.key) == key) return QString::fromUtf8(e.russian);
      return QString();
    };
    EXPECT_EQ(f.StatusBar1->PanelText(2), msg("sh_Hand"));
    EXPECT_EQ(f.HList->Items(), QStringList({msg("sm_SrcImage"), msg("sm_Blur"), "Mon étape"}));
    EXPECT_EQ(f.N2_UndoM->Caption(), msg("sm_Undo") + " Mon étape");
    EXPECT_EQ(f.Rtf->Text(), msg("sm_NewText"));
    EXPECT_EQ(Form1->AddWord->Text(), step.file ? file.ReadString("Messages", "AddWord.Text", "") : "копия");
    EXPECT_EQ(Form1->AddSeq->Text(), step.file ? file.ReadString("Messages", "AddSeq.Text", "") : "Фото №");
    EXPECT_EQ(Form1->SName->Text(), "Vacances");
    EXPECT_EQ(colours->Item(15), msg("mt_ColourName[15]"));
    EXPECT_EQ(FontBrowser->ColorIt->Item(0), msg("mt_ColourDefault"));
    const QString newProject = step.file ? file.ReadString("Templates", "Templates.Caption", "") : "Новый проект";
    EXPECT_EQ(Templates->Caption(), newProject);
    EXPECT_EQ(Templates->Label3->Caption(), Templates->CEP->Text());
    EXPECT_TRUE(IEOpenFilter().startsWith(msg("dlg_CommonFiles") + " ("));
    EXPECT_TRUE(IESaveFilter().startsWith(msg("dlg_TIFF") + " ("));
    EXPECT_EQ(IEPdfPrinterName(), msg("pp_PdfFile"));

    // The open dialog offers the file types in the language of the moment.
    script_->QueueFileCancel();
    f.N68Click(nullptr);
    EXPECT_TRUE(script_->Asked().back().filter.startsWith(msg("dlg_CommonFiles")));
    // A confirmation, such as the effects catalogue's closing question, has its title.
    script_->QueueMessage(mrNo);
    MessageDlg("?", TMsgDlgType::mtConfirmation, mbYes | mbNo);
    EXPECT_EQ(script_->Asked().back().title, msg("dlg_Confirm"));
    // The print preview.
    script_->QueueModal("PrintPreview", mrCancel, [&](TForm& preview) {
      EXPECT_EQ(preview.Caption(), msg("pp_Print"));
      EXPECT_EQ(preview.findChild<QPushButton*>("CloseButton")->text(), msg("pp_Close"));
      EXPECT_EQ(preview.findChild<QComboBox*>("SizeList")->itemText(1), msg("pp_FitToPage"));
    });
    f.mnPrintClick(nullptr);
  }
}

TEST_F(Language, MissingLanguageFileKeepsTextsAndFallsBackToBuiltInMessages) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  const QString code = "spa";
  SetRegistryLanguage(&code);
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  EXPECT_EQ(MainForm->LanguageIndex, 3);
  EXPECT_EQ(MainForm->N110->Caption(), "Настройки программы");
  EXPECT_EQ(MainForm->Messages("sm_SaveChanges"), "Сохранить изменения?");
}

TEST_F(Language, EmptyRecentListShowsTheMessage) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  CopyShipped("English.ini");
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  script_->QueueMessage(mrOk);
  MainForm->NedFiles->Click();
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages()[0], "There are no recent files yet");
}

class SettingsWindow : public ShellTest {};

TEST_F(SettingsWindow, ShowsAndAppliesTheSaveModeAndRecentOption) {
  QStringList lines = ShippedLines();
  lines[10] = "1";
  WriteBytes(Path("Fotos.lst"), CrLf(lines));
  WriteBytes(Path("Confyg.ini"), "[Base]\r\nSaveMode=2\r\n");
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  EXPECT_FALSE(Setta->TabSheet2->TabVisible());

  // "Исходные" then "Отмена": nothing changes.
  script_->QueueModal("Setta", mrNone, [](TForm& form) {
    auto& setta = static_cast<TSetta&>(form);
    EXPECT_TRUE(setta.chReq->Checked());
    EXPECT_TRUE(setta.RecentAs->Checked());
    setta.Button1->Click();
    EXPECT_TRUE(setta.chAs->Checked());
    EXPECT_FALSE(setta.RecentAs->Checked());
    setta.Button2->Click();
  });
  MainForm->N110->Click();
  EXPECT_EQ(Setta->ModalResult(), mrCancel);
  EXPECT_EQ(MainForm->SavaModa->Caption(), "2");
  EXPECT_EQ(MainForm->OptionLine(10), "1");

  // OK applies.
  script_->QueueModal("Setta", mrNone, [](TForm& form) {
    auto& setta = static_cast<TSetta&>(form);
    setta.chNow->SetChecked(true);
    setta.RecentAs->SetChecked(false);
    setta.Button3->Click();
  });
  MainForm->N110->Click();
  EXPECT_EQ(Setta->ModalResult(), mrOk);
  EXPECT_EQ(MainForm->SavaModa->Caption(), "1");
  EXPECT_EQ(MainForm->OptionLine(10), "0");
}

TEST_F(Language, SwitchResetsListsOfTheWindowsThatHaveThem) {
  WriteBytes(Path("Fotos.lst"), CrLf(ShippedLines()));
  WriteBytes(Path("French.ini"), "[Messages]\r\nMaskForm.Items[1]=Ovale\r\nMaskForm.Items[2]=\r\n");
  CreateWindows();
  MainForm->TimaTimer(nullptr);
  TComboBox* shapes = MainForm->MaskForm;
  shapes->SetItems({"Прямоугольник", "Овал", "Круг", "Ромб"});
  shapes->SetItemIndex(3);
  TComboBox* grad = AddSome->Grad3D;
  grad->SetItemIndex(3);
  TSpeedButton* zoom = AddSome->SpeedButton1;
  zoom->SetHint("Приблизить");

  QStringList rebuilt;
  MainForm->LanguageRebuilds = {[&] { rebuilt << "Form1"; }, [&] { rebuilt << "Rasm"; }};
  MainForm->French1Click(nullptr);
  EXPECT_EQ(rebuilt, (QStringList{"Form1", "Rasm"}));
  MainForm->Russian1Click(nullptr);  // texts built from messages are made again in Russian
  EXPECT_EQ(rebuilt.size(), 4);
  MainForm->French1Click(nullptr);
  EXPECT_EQ(shapes->ItemIndex(), 0);
  EXPECT_EQ(shapes->Items(), (QStringList{"Прямоугольник", "Ovale", "Круг", "Ромб"}));
  EXPECT_EQ(grad->ItemIndex(), 10);
  EXPECT_EQ(zoom->Hint(), "");
}
