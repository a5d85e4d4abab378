#include "platform/rtl/fileio.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/stringlist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

std::string Std(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Temporary files the writer left behind.
QStringList Leftovers(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".lumerel-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

class FileIo : public testing::Test {
protected:
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

// Every kind of thing a name can stand for: only a regular file or nothing is replaced;
// whatever else is there stays exactly as it was, and no temporary file is left.
TEST_F(FileIo, ReplacesOnlyRegularFilesOrMissingOnes) {
  enum class Kind { Regular, Missing, LinkToRegular, LinkToCharDevice, Fifo, Folder, DanglingLink, WriteProtected };
  struct Row {
    const char* name;
    Kind kind;
    TFileFailure::Kind failure;  // None: written
  };
  const Row rows[] = {
      {"regular file", Kind::Regular, TFileFailure::Kind::None},
      {"missing file", Kind::Missing, TFileFailure::Kind::None},
      {"link to a regular file", Kind::LinkToRegular, TFileFailure::Kind::None},
      {"link to a character device", Kind::LinkToCharDevice, TFileFailure::Kind::NotAFile},
      {"named pipe", Kind::Fifo, TFileFailure::Kind::NotAFile},
      {"folder", Kind::Folder, TFileFailure::Kind::NotAFile},
      {"dangling link", Kind::DanglingLink, TFileFailure::Kind::None},
      {"write-protected file", Kind::WriteProtected, TFileFailure::Kind::WriteProtected},
  };
  const QByteArray data = "[Base]\r\nSaveMode=1\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QTemporaryDir d;
    const QString name = d.filePath(QStringLiteral("Confyg.ini"));
    const QString real = d.filePath(QStringLiteral("real.ini"));
    const QString device = d.filePath(QStringLiteral("device"));
    struct stat before {};
    switch (row.kind) {
      case Kind::Regular: WriteBytes(name, "old"); break;
      case Kind::Missing: break;
      case Kind::LinkToRegular:
        WriteBytes(real, "old");
        ASSERT_EQ(::symlink("real.ini", Std(name).c_str()), 0);
        break;
      case Kind::LinkToCharDevice:
        // A device of the test's own (the numbers of the null device): were the code wrong,
        // only this node would be replaced, never one of the machine's devices.
        if (::geteuid() != 0) {
          std::printf("[   INFO   ] row \"%s\" skipped: making a device node needs root\n", row.name);
          continue;
        }
        ASSERT_EQ(::mknod(Std(device).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        ASSERT_EQ(::symlink(Std(device).c_str(), Std(name).c_str()), 0);
        ASSERT_EQ(::lstat(Std(device).c_str(), &before), 0);
        break;
      case Kind::Fifo: ASSERT_EQ(::mkfifo(Std(name).c_str(), 0600), 0); break;
      case Kind::Folder: ASSERT_TRUE(QDir().mkdir(name)); break;
      case Kind::DanglingLink: ASSERT_EQ(::symlink("real.ini", Std(name).c_str()), 0); break;
      case Kind::WriteProtected:
        WriteBytes(name, "old");
        ASSERT_EQ(::chmod(Std(name).c_str(), 0444), 0);
        break;
    }

    TFileFailure why;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    const bool written = WriteFileReplacing(Std(name), bytes, &why);
    EXPECT_EQ(written, row.failure == TFileFailure::Kind::None) << why.text;
    if (!written) {
      EXPECT_EQ(why.kind, row.failure);
      EXPECT_NE(why.text.find(Std(name)), std::string::npos) << "the message names the file: " << why.text;
      EXPECT_STREQ(why.key, row.failure == TFileFailure::Kind::NotAFile ? kFileKeyNotAFile : kFileKeyWriteProtected);
    }
    EXPECT_TRUE(Leftovers(d.path()).isEmpty()) << Leftovers(d.path()).join(' ').toStdString();

    struct stat st {};
    switch (row.kind) {
      case Kind::Regular:
      case Kind::Missing: EXPECT_EQ(ReadBytes(name), data); break;
      case Kind::LinkToRegular:
      case Kind::DanglingLink:
        // The link stays a link; the file it points at gets the bytes.
        EXPECT_TRUE(QFileInfo(name).isSymLink());
        EXPECT_EQ(ReadBytes(real), data);
        break;
      case Kind::LinkToCharDevice:
        EXPECT_TRUE(QFileInfo(name).isSymLink());
        ASSERT_EQ(::lstat(Std(device).c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, before.st_rdev);
        EXPECT_EQ(st.st_ino, before.st_ino);
        break;
      case Kind::Fifo:
        ASSERT_EQ(::lstat(Std(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        break;
      case Kind::Folder: EXPECT_TRUE(QFileInfo(name).isDir()); break;
      case Kind::WriteProtected: EXPECT_EQ(ReadBytes(name), "old"); break;
    }
  }
}

// The Qt form of the same writer, used by lists and INI files: the reason names the file.
TEST_F(FileIo, ListsAndIniFilesRefuseWhatIsNoRegularFile) {
  ASSERT_EQ(::mkfifo(Std(Path("Favorites.lst")).c_str(), 0600), 0);
  QString error;
  EXPECT_FALSE(TStringList(QStringList{"/a"}).TrySaveToFile(Path("Favorites.lst"), &error));
  EXPECT_TRUE(error.contains(Path("Favorites.lst"))) << error.toStdString();
  ASSERT_TRUE(QDir().mkdir(Path("Confyg.ini")));
  TMemIniFile ini(Path("Confyg.ini"));
  ini.WriteInteger(QStringLiteral("Base"), QStringLiteral("SaveMode"), 1);
  EXPECT_FALSE(ini.TryUpdateFile(&error));
  EXPECT_TRUE(QFileInfo(Path("Confyg.ini")).isDir());
}

// Under a file-size limit, a list longer than the limit is not written and the program goes
// on (the limit's signal would otherwise end it); the old file stays whole.
TEST_F(FileIo, AWriteOverTheFileSizeLimitFailsAndKeepsTheOldFile) {
  const QString path = Path("Recent.lst");
  WriteBytes(path, "/old.jpg\r\n");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    TStringList list;
    for (int i = 0; i < 200; ++i) list.Add(QStringLiteral("/photos/a long folder name/picture %1.jpg").arg(i));
    QString error;
    const bool saved = list.TrySaveToFile(path, &error);
    _exit(saved ? 2 : error.contains(QStringLiteral("too large")) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(path), "/old.jpg\r\n");
  EXPECT_TRUE(Leftovers(dir.path()).isEmpty());
}

// Settings, language and list files are read as pictures are: never a pipe (which would
// wait for a writer forever) or a device (which never ends), never more than a sane size.
TEST_F(FileIo, ReadsOnlyRegularFilesOfASaneSize) {
  WriteBytes(Path("ok.lst"), "a\r\n");
  ASSERT_EQ(::mkfifo(Std(Path("pipe.lst")).c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", Std(Path("zero.ini")).c_str()), 0);
  ASSERT_TRUE(QDir().mkdir(Path("folder.ini")));
  WriteBytes(Path("huge.ini"), "[Base]\r\n");
  fs::resize_file(Std(Path("huge.ini")), uint64_t(kMaxTextFileBytes) + 1);  // sparse
  struct Row {
    const char* name;
    TFileFailure::Kind kind;
    const char* key;
  };
  const Row rows[] = {
      {"ok.lst", TFileFailure::Kind::None, nullptr},
      {"missing.lst", TFileFailure::Kind::Missing, nullptr},
      {"pipe.lst", TFileFailure::Kind::NotAFile, kFileKeyNotAFile},
      {"zero.ini", TFileFailure::Kind::NotAFile, kFileKeyNotAFile},
      {"folder.ini", TFileFailure::Kind::NotAFile, kFileKeyNotAFile},
      {"huge.ini", TFileFailure::Kind::TooLarge, kFileKeyTextTooLarge},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QByteArray bytes;
    TFileFailure why;
    const bool read = ReadTextFileBytes(Path(QString::fromLatin1(row.name)), bytes, &why);
    EXPECT_EQ(read, row.kind == TFileFailure::Kind::None);
    if (read) {
      EXPECT_EQ(bytes, "a\r\n");
    } else {
      EXPECT_EQ(why.kind, row.kind);
      EXPECT_STREQ(why.key, row.key);
      EXPECT_NE(why.text.find(row.name), std::string::npos) << why.text;
    }
  }
}

// Readers that go on with defaults tell each unreadable file once, through the handler; a
// missing file is no problem, and a caller that asks for the reason is not told twice.
TEST_F(FileIo, UnreadableSettingsAreToldOnceAndNeverWrittenOver) {
  QStringList told;
  SetFileProblemHandler([&told](const QString& name, const TFileFailure&) { told << name; });
  ASSERT_EQ(::mkfifo(Std(Path("Favorites.lst")).c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(Std(Path("Confyg.ini")).c_str(), 0600), 0);
  TStringList list;
  list.Add(QStringLiteral("kept"));
  EXPECT_FALSE(list.TryLoadFromFile(Path("Favorites.lst")));
  EXPECT_EQ(list.Lines(), QStringList{"kept"});
  EXPECT_FALSE(list.TryLoadFromFile(Path("Favorites.lst")));
  QString error;
  EXPECT_FALSE(list.TryLoadFromFile(Path("Favorites.lst"), &error));
  EXPECT_FALSE(list.TryLoadFromFile(Path("none.lst")));
  TIniFile ini(Path("Confyg.ini"));  // reads the file at every call
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Base"), QStringLiteral("Style"), 7), 7);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Base"), QStringLiteral("Sizer"), 1), 1);
  EXPECT_EQ(told, QStringList({Path("Favorites.lst"), Path("Confyg.ini")}));

  // A settings file that exists but was not read is not replaced by the few keys written
  // over its empty reading: its other settings would be lost.
  const QString huge = Path("Big.ini");
  WriteBytes(huge, "[Slide]\r\nDelay=4\r\n");
  fs::resize_file(Std(huge), uint64_t(kMaxTextFileBytes) + 10);
  TMemIniFile big(huge);
  big.WriteInteger(QStringLiteral("Base"), QStringLiteral("SaveMode"), 1);
  EXPECT_FALSE(big.TryUpdateFile(&error));
  EXPECT_TRUE(error.contains(huge)) << error.toStdString();
  EXPECT_EQ(fs::file_size(Std(huge)), uint64_t(kMaxTextFileBytes) + 10);
  EXPECT_TRUE(ReadBytes(huge).startsWith("[Slide]\r\nDelay=4\r\n"));
  EXPECT_EQ(told.size(), 3);
  SetFileProblemHandler({});
}
