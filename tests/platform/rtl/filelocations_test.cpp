#include "platform/rtl/filelocations.h"
#include "platform/rtl/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileLocations Sample(bool writable) {
  TFileLocations l;
  l.programFolder = "/opt/lumerel/";
  l.programWritable = writable;
  l.configFolder = "/home/u/.config/lumerel";
  l.dataFolder = "/home/u/.local/share/lumerel";
  l.cacheFolder = "/home/u/.cache/lumerel";
  return l;
}

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
  void Set(const char* name, const QByteArray& value) {
    if (!saved_.contains(name))
      saved_.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv(name, value);
  }
  ~Environment() {
    for (auto it = saved_.begin(); it != saved_.end(); ++it) {
      if (it.value()) qputenv(it.key().constData(), *it.value());
      else qunsetenv(it.key().constData());
    }
  }

private:
  QHash<QByteArray, std::optional<QByteArray>> saved_;
};

}  // namespace

// Each kind of file goes to the program folder while it is writable, else to the user's
// folder of its kind; reads prefer the user's copy only when the program folder is not
// writable.
TEST(FileLocations, WritesAndReadsFollowTheProgramFolderAndTheKind) {
  struct Case {
    bool writable;
    TFileKind kind;
    const char* written;
  };
  const Case cases[] = {
      {true, TFileKind::Settings, "/opt/lumerel/Batch/list"},
      {true, TFileKind::Templates, "/opt/lumerel/Batch/list"},
      {true, TFileKind::Scratch, "/opt/lumerel/Batch/list"},
      {false, TFileKind::Settings, "/home/u/.config/lumerel/Batch/list"},
      {false, TFileKind::Templates, "/home/u/.local/share/lumerel/Batch/list"},
      {false, TFileKind::Scratch, "/home/u/.cache/lumerel/Batch/list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "writable " << c.writable << " kind " << int(c.kind));
    const TFileLocations l = Sample(c.writable);
    EXPECT_EQ(l.WritePath("Batch\\list", c.kind), c.written);
    EXPECT_EQ(l.ReadPath("Batch/list", c.kind, false), "/opt/lumerel/Batch/list");
    // The user's copy wins only where the program folder is not written.
    EXPECT_EQ(l.ReadPath("Batch/list", c.kind, true), c.writable ? "/opt/lumerel/Batch/list" : c.written);
    const QStringList folders = l.ReadFolders("Cards", c.kind);
    if (c.writable) {
      EXPECT_EQ(folders, QStringList{"/opt/lumerel/Cards"});
    } else {
      EXPECT_EQ(folders, (QStringList{JoinPath(l.UserFolder(c.kind), "Cards"), "/opt/lumerel/Cards"}));
    }
  }
}

TEST(FileLocations, XdgFoldersNeedAnAbsoluteValue) {
  Environment env;
  env.Set("HOME", "/home/someone");
  struct Case {
    QByteArray value;
    const char* folder;
  };
  const Case cases[] = {
      {"/var/cfg/", "/var/cfg"},
      {"", "/home/someone/.config"},
      {"relative/cfg", "/home/someone/.config"},
  };
  for (const Case& c : cases) {
    env.Set("XDG_CONFIG_HOME", c.value);
    EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), c.folder) << c.value.constData();
  }
}

// Without a usable $HOME the home folder is the password database's, when it is a folder
// the user can write, else the private temp folder; never the root folder.
TEST(FileLocations, TheHomeFolderWithoutHome) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString home = dir.filePath("home");
  ASSERT_TRUE(QDir().mkpath(home));
  QFile file(dir.filePath("file"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const QString temp = "/tmp/lumerel-1000";
  struct Case {
    QString home, passwordHome, expected;
  };
  const Case cases[] = {
      {"/home/someone/", home, "/home/someone"},
      {"", home, home},
      {"relative", home, home},
      {"", "/nonexistent", temp},
      {"", dir.filePath("file"), temp},
      {"", "relative", temp},
      {"", "", temp},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseHomeFolder(c.home, c.passwordHome, temp), c.expected)
        << c.home.toStdString() << " | " << c.passwordHome.toStdString();
  // A home folder the user cannot write (root can write any).
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0555), 0);
    EXPECT_EQ(ChooseHomeFolder("", home, temp), temp);
    ::chmod(QFile::encodeName(home).constData(), 0755);
  }
}

TEST(FileLocations, ListsTakeEachNameOnceAndTheFirstFolderWins) {
  QTemporaryDir user, shipped;
  for (const QString& path : {user.filePath("b"), user.filePath("Week 10"), shipped.filePath("b"),
                              shipped.filePath("Week 9"), shipped.filePath("a")}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QStringList folders{user.path(), shipped.path(), user.filePath("missing")};
  EXPECT_EQ(ListFilesOnce(folders), (QStringList{"a", "b", "Week 9", "Week 10"}));
  EXPECT_EQ(FirstFileIn(folders, "b"), JoinPath(user.path(), "b"));
  EXPECT_EQ(FirstFileIn(folders, "a"), JoinPath(shipped.path(), "a"));
  // A name found nowhere is where a new one would go.
  EXPECT_EQ(FirstFileIn(folders, "new"), JoinPath(user.path(), "new"));
}

class FileLocationsOfThisProcess : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    env.Set("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    env.Set("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    env.Set("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
    env.Set("TMPDIR", QFile::encodeName(home.filePath("tmp")));
    ASSERT_TRUE(QDir().mkpath(home.filePath("tmp")));
  }
  void TearDown() override { SetProgramFolder(QString()); }
  QTemporaryDir home;
  Environment env;
};

TEST_F(FileLocationsOfThisProcess, AWritableProgramFolderKeepsEveryFile) {
  QTemporaryDir program;
  SetProgramFolder(program.path());
  EXPECT_TRUE(ProgramFolderWritable());
  EXPECT_EQ(WritePath("Confyg.ini"), JoinPath(program.path(), "Confyg.ini"));
  EXPECT_EQ(WritePath("temp.jpg", TFileKind::Scratch), JoinPath(program.path(), "temp.jpg"));
  EXPECT_EQ(ReadPath("Fotos.lst"), JoinPath(program.path(), "Fotos.lst"));
  EXPECT_FALSE(QFileInfo::exists(home.filePath("config/lumerel")));  // nothing made outside
}

// A program folder this process cannot create files in (here one that does not exist, which
// no user can write): the user's folders are made, private, and their copies read first.
TEST_F(FileLocationsOfThisProcess, AnUnwritableProgramFolderSendsFilesToTheUsersFolders) {
  SetProgramFolder(home.filePath("installed"));
  EXPECT_FALSE(ProgramFolderWritable());

  const QString settings = WritePath("Batch/holiday");
  EXPECT_EQ(settings, JoinPath(home.path(), "config/lumerel/Batch/holiday"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(home.filePath("config/lumerel")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(QFileInfo(home.filePath("config/lumerel/Batch")).isDir());
  EXPECT_EQ(WritePath("Cards/Mine", TFileKind::Templates), JoinPath(home.path(), "data/lumerel/Cards/Mine"));
  EXPECT_EQ(WritePath("temp.jpg", TFileKind::Scratch), JoinPath(home.path(), "cache/lumerel/temp.jpg"));

  // Reads fall back to the program folder's copy until the user has one.
  EXPECT_EQ(ReadPath("Fotos.lst"), JoinPath(home.path(), "installed/Fotos.lst"));
  QFile own(home.filePath("config/lumerel/Fotos.lst"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.close();
  EXPECT_EQ(ReadPath("Fotos.lst"), own.fileName());
  // Whatever stands under the name is the user's copy, so that its reader can say it is no file.
  ASSERT_TRUE(QDir().mkpath(home.filePath("config/lumerel/Confyg.ini")));
  EXPECT_EQ(ReadPath("Confyg.ini"), home.filePath("config/lumerel/Confyg.ini"));
}

// Scratch pictures whose cache folder cannot be made go to a private folder in the temp
// folder; a name there that is not this user's own private folder is not used.
TEST_F(FileLocationsOfThisProcess, ScratchFallsBackToAPrivateTempFolder) {
  SetProgramFolder(home.filePath("installed"));
  QFile blocker(home.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  env.Set("XDG_CACHE_HOME", QFile::encodeName(home.filePath("file")));  // a file: no folder below it
  const QString temp = home.filePath("tmp/lumerel-") + QString::number(::geteuid());

  EXPECT_EQ(WritePath("CalenPhoto.bmp", TFileKind::Scratch), JoinPath(temp, "CalenPhoto.bmp"));
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(temp).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Someone else's link in its place: the (unusable) cache path is kept, so the write fails
  // and is reported instead of following the link.
  ASSERT_TRUE(QDir(temp).removeRecursively());
  ASSERT_TRUE(QFile::link(home.filePath("tmp"), temp));
  EXPECT_EQ(WritePath("CalenPhoto.bmp", TFileKind::Scratch), JoinPath(home.path(), "file/lumerel/CalenPhoto.bmp"));
  ASSERT_TRUE(QFile::remove(temp));
  // A folder that others may write is not private either.
  ASSERT_EQ(::mkdir(QFile::encodeName(temp).constData(), 0777), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0777), 0);
  EXPECT_EQ(WritePath("CalenPhoto.bmp", TFileKind::Scratch), JoinPath(home.path(), "file/lumerel/CalenPhoto.bmp"));
}

// HOME unset: the settings, the registry and the other user folders go below the user's
// home folder from the password database (or the private temp folder), not below "/".
TEST_F(FileLocationsOfThisProcess, WithoutHomeTheUsersFoldersStayOutOfTheRootFolder) {
  env.Set("HOME", "");
  qunsetenv("HOME");
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    env.Set(name, "");
    qunsetenv(name);
  }
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  const QString passwordHome = QFile::decodeName(entry->pw_dir);
  const QString temp = home.filePath("tmp/lumerel-") + QString::number(::geteuid());
  const QString expected = ChooseHomeFolder(QString(), passwordHome, temp);
  EXPECT_EQ(UserHomeFolder(), expected);
  EXPECT_NE(expected, "/");
  EXPECT_EQ(XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), JoinPath(expected, ".config"));
  EXPECT_EQ(CurrentFileLocations().configFolder, JoinPath(expected, ".config/lumerel"));
}
