#include "platform/rtl/fileio.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

namespace {

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

std::string Std(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Temporary files the writer left behind.
QStringList Leftovers(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral(".lumerel-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

namespace fs = std::filesystem;

class RtlFiles : public testing::Test {
protected:
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

TEST_F(RtlFiles, StringListReadsCrlfOrLfAndRoundTripsBytes) {
  struct Case {
    QByteArray bytes;
    QStringList lines;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},          // a real empty last line is kept
      {"a\r\nb", {"a", "b"}},            // no break after the last line
      {"", {}},
      {"\xEF\xBB\xBF\xD0\xAF\r\n", {QString::fromUtf8("\xD0\xAF")}},  // UTF-8 mark
      // UTF-16 with its mark, either byte order
      {QByteArrayLiteral("\xFF\xFE" "a\0\r\0\n\0\x31\x04\r\0\n\0"), {"a", QString::fromUtf8("\xD0\xB1")}},
      {QByteArrayLiteral("\xFE\xFF\0a\0\r\0\n\x04\x31\0\r\0\n"), {"a", QString::fromUtf8("\xD0\xB1")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.toHex().toStdString());
    const QString file = Path("list.lst");
    WriteBytes(file, c.bytes);
    TStringList list;
    list.LoadFromFile(file);
    EXPECT_EQ(list.Lines(), c.lines);
    list.SaveToFile(file);
    EXPECT_EQ(ReadBytes(file), c.bytes);
  }
}

// Every line keeps the line break it was read with, also when it is changed or moved; new
// lines take the file's first break, and a new file gets CRLF.
TEST_F(RtlFiles, ListsKeepTheirLineBreaks) {
  struct Case {
    const char* what;
    QByteArray bytes;
    std::function<void(TStringList&)> change;
    QByteArray written;
  };
  const Case cases[] = {
      {"LF, unchanged", "one\ntwo\n", [](TStringList&) {}, "one\ntwo\n"},
      {"LF, a line changed and one added", "one\ntwo\n",
       [](TStringList& l) {
         l.SetStrings(1, QStringLiteral("2"));
         l.Add(QStringLiteral("three"));
       },
       "one\n2\nthree\n"},
      {"LF without a final break, a line added", "one\ntwo",
       [](TStringList& l) { l.Add(QStringLiteral("three")); }, "one\ntwo\nthree"},
      {"lone CR", "a\rb\r", [](TStringList& l) { l.Insert(0, QStringLiteral("z")); }, "z\ra\rb\r"},
      {"mixed, unchanged", "a\rb\r\nc\nd", [](TStringList&) {}, "a\rb\r\nc\nd"},
      {"mixed, sorted backwards", "d\nc\r\nb\ra\n", [](TStringList& l) { l.Sort(); }, "a\nb\rc\r\nd\n"},
      {"LF in UTF-16", QByteArrayLiteral("\xFF\xFE" "a\0\n\0b\0\n\0"), [](TStringList& l) { l.Add(QStringLiteral("c")); },
       QByteArrayLiteral("\xFF\xFE" "a\0\n\0b\0\n\0c\0\n\0")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = Path("list.lst");
    WriteBytes(file, c.bytes);
    TStringList list;
    list.LoadFromFile(file);
    c.change(list);
    list.SaveToFile(file);
    EXPECT_EQ(ReadBytes(file), c.written);
  }
  TStringList fresh;
  fresh.Add(QStringLiteral("a"));
  fresh.SaveToFile(Path("new.lst"));
  EXPECT_EQ(ReadBytes(Path("new.lst")), "a\r\n");

  // Settings files too: a changed key and a new one keep the file's LF.
  const QString ini = Path("Confyg.ini");
  WriteBytes(ini, "[Base]\nStyle=1\n\n[Slide]\nDelay=4");
  TMemIniFile settings(ini);
  settings.WriteInteger(QStringLiteral("Base"), QStringLiteral("Style"), 2);
  settings.WriteInteger(QStringLiteral("Slide"), QStringLiteral("Single"), 1);
  settings.UpdateFile();
  EXPECT_EQ(ReadBytes(ini), "[Base]\nStyle=2\n\n[Slide]\nDelay=4\nSingle=1\n");
}

// A UTF-8 line and a Latin-1 line of the same text (two folders "café", one named in each
// encoding) each keep their own bytes, wherever the line goes; the bytes never pass to
// another line of that text.
TEST_F(RtlFiles, ALinesBytesBelongToThatLineNotToItsText) {
  const QByteArray utf8 = "/x/caf\xC3\xA9", latin1 = "/x/caf\xE9";
  const QString cafe = QString::fromUtf8(utf8);
  struct Case {
    const char* what;
    QByteArray bytes;
    std::function<void(TStringList&)> change;
    QByteArray written;
  };
  const Case cases[] = {
      {"unchanged", utf8 + "\r\n" + latin1 + "\r\n", [](TStringList&) {}, utf8 + "\r\n" + latin1 + "\r\n"},
      {"the other order", latin1 + "\r\n" + utf8 + "\r\n", [](TStringList&) {}, latin1 + "\r\n" + utf8 + "\r\n"},
      {"exchanged", utf8 + "\r\n" + latin1 + "\r\n", [](TStringList& l) { l.Exchange(0, 1); },
       latin1 + "\r\n" + utf8 + "\r\n"},
      {"moved", utf8 + "\r\n/a\r\n" + latin1 + "\r\n", [](TStringList& l) { l.Move(2, 0); },
       latin1 + "\r\n" + utf8 + "\r\n/a\r\n"},
      {"the Latin-1 line deleted", latin1 + "\r\n" + utf8 + "\r\n", [](TStringList& l) { l.Delete(0); },
       utf8 + "\r\n"},
      {"a line inserted before them", latin1 + "\r\n" + utf8 + "\r\n",
       [](TStringList& l) { l.Insert(0, QStringLiteral("/z")); }, "/z\r\n" + latin1 + "\r\n" + utf8 + "\r\n"},
      {"sorted", "/z\r\n" + latin1 + "\r\n" + utf8 + "\r\n", [](TStringList& l) { l.Sort(); },
       latin1 + "\r\n" + utf8 + "\r\n/z\r\n"},
      {"the Latin-1 line changed", latin1 + "\r\n", [](TStringList& l) { l.SetStrings(0, l[0] + "s"); },
       utf8 + "s\r\n"},
      // Lines back from a list box, by their text: the same texts in the same order keep their
      // bytes, a new line of that text is UTF-8.
      {"set from a list box, one added", latin1 + "\r\n/a\r\n" + utf8 + "\r\n",
       [cafe](TStringList& l) { l.SetLines({cafe, QStringLiteral("/a"), cafe, cafe}); },
       latin1 + "\r\n/a\r\n" + utf8 + "\r\n" + utf8 + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = Path("Favorites.lst");
    WriteBytes(file, c.bytes);
    TStringList list;
    list.LoadFromFile(file);
    c.change(list);
    list.SaveToFile(file);
    EXPECT_EQ(ReadBytes(file), c.written);
  }
  // The same in a settings file: each key keeps its own bytes.
  const QString ini = Path("Confyg.ini");
  WriteBytes(ini, "[Base]\r\nA=" + latin1 + "\r\nB=" + utf8 + "\r\n[Slide]\r\nB=" + latin1 + "\r\n");
  TMemIniFile settings(ini);
  settings.WriteInteger(QStringLiteral("Base"), QStringLiteral("A"), 1);
  settings.UpdateFile();
  EXPECT_EQ(ReadBytes(ini), "[Base]\r\nA=1\r\nB=" + utf8 + "\r\n[Slide]\r\nB=" + latin1 + "\r\n");
}

// A list with one line in another encoding (an old Latin-1 folder name) keeps every other
// line's text, and every line the program did not change keeps its bytes when written back.
TEST_F(RtlFiles, ListsAreReadLineByLineAndUnchangedLinesKeepTheirBytes) {
  const QByteArray original = "/home/u/\xD0\x9F\xD1\x80\r\n/home/u/caf\xE9\r\n/tmp\r\n";
  const QString file = Path("Favorites.lst");
  WriteBytes(file, original);
  TStringList list;
  list.LoadFromFile(file);
  EXPECT_EQ(list.Lines(), QStringList({QString::fromUtf8("/home/u/\xD0\x9F\xD1\x80"),
                                       QString::fromUtf8("/home/u/caf\xC3\xA9"), "/tmp"}));
  list.SaveToFile(file);
  EXPECT_EQ(ReadBytes(file), original);
  // A folder added at the end (the browser's favourites) and one at the top (the recent list).
  list.Add(QString::fromUtf8("/new \xE2\x82\xAC"));
  list.Insert(0, QStringLiteral("/first"));
  list.SaveToFile(file);
  EXPECT_EQ(ReadBytes(file), "/first\r\n" + original + "/new \xE2\x82\xAC\r\n");

  // Lone CR line ends split lines too.
  WriteBytes(file, "a\rb\r\nc\nd");
  list.LoadFromFile(file);
  EXPECT_EQ(list.Lines(), QStringList({"a", "b", "c", "d"}));

  // The same for INI files: a key write keeps the other lines' bytes.
  const QString ini = Path("Confyg.ini");
  WriteBytes(ini, "[Base]\r\nFolders=/home/caf\xE9\r\nName=\xD0\x9F\r\n");
  TMemIniFile settings(ini);
  EXPECT_EQ(settings.ReadString(QStringLiteral("Base"), QStringLiteral("Folders"), {}),
            QString::fromUtf8("/home/caf\xC3\xA9"));
  settings.WriteInteger(QStringLiteral("Base"), QStringLiteral("Style"), 1);
  settings.UpdateFile();
  EXPECT_EQ(ReadBytes(ini), "[Base]\r\nFolders=/home/caf\xE9\r\nName=\xD0\x9F\r\nStyle=1\r\n");
}

TEST_F(RtlFiles, StringListFailuresAreReported) {
  TStringList list;
  list.Add(QStringLiteral("x"));
  // A path under a regular file cannot be created, even as root.
  WriteBytes(Path("plain"), "keep");
  EXPECT_THROW(list.SaveToFile(Path("plain/sub.lst")), EFCreateError);
  EXPECT_THROW(list.SaveToFile(Path("missing/dir/x.lst")), EFCreateError);
  QString error;
  EXPECT_FALSE(list.TrySaveToFile(Path("plain/sub.lst"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_THROW(list.LoadFromFile(Path("nope.lst")), EFOpenError);
  EXPECT_THROW(list.Strings(5), Exception);
  EXPECT_EQ(ReadBytes(Path("plain")), QByteArray("keep"));
}

TEST_F(RtlFiles, IniKeyWritesKeepEverythingElseInPlace) {
  const QString file = Path("Confyg.ini");
  WriteBytes(file,
             "; settings\r\n"
             "[Base]\r\n"
             "Style=2\r\n"
             "SaveMode=0\r\n"
             "Folders=/home/u/Photos\r\n"
             "\r\n"
             "[Slide]\r\n"
             "Delay=5\r\n"
             "Trans = 12 \r\n"
             "\r\n"
             "[Form]\r\n"
             "window=1\r\n");
  TMemIniFile ini(file);
  ini.WriteInteger(QStringLiteral("base"), QStringLiteral("SAVEMODE"), 2);
  ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Window"), 10);
  ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Width"), 1024);
  ini.WriteInteger(QStringLiteral("Base"), QStringLiteral("Editor"), 1);
  ini.WriteString(QStringLiteral("New"), QStringLiteral("K"), QStringLiteral("Привет"));
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(file),
            QByteArray("; settings\r\n"
                       "[Base]\r\n"
                       "Style=2\r\n"
                       "SaveMode=2\r\n"
                       "Folders=/home/u/Photos\r\n"
                       "Editor=1\r\n"
                       "\r\n"
                       "[Slide]\r\n"
                       "Delay=5\r\n"
                       "Trans = 12 \r\n"
                       "\r\n"
                       "[Form]\r\n"
                       "window=10\r\n"
                       "Width=1024\r\n"
                       "\r\n"
                       "[New]\r\n"
                       "K=") +
                QStringLiteral("Привет").toUtf8() + "\r\n");

  TMemIniFile again(file);
  EXPECT_EQ(again.ReadInteger(QStringLiteral("FORM"), QStringLiteral("WINDOW"), 0), 10);
  EXPECT_EQ(again.ReadInteger(QStringLiteral("Slide"), QStringLiteral("trans"), 0), 12);
  EXPECT_EQ(again.ReadString(QStringLiteral("new"), QStringLiteral("k"), {}),
            QStringLiteral("Привет"));
  EXPECT_EQ(again.ReadInteger(QStringLiteral("Form"), QStringLiteral("Height"), 600), 600);
  EXPECT_EQ(again.ReadInteger(QStringLiteral("Base"), QStringLiteral("Folders"), 7), 7);
  EXPECT_EQ(again.ReadSection(QStringLiteral("base")),
            QStringList({"Style", "SaveMode", "Folders", "Editor"}));
  EXPECT_TRUE(again.SectionExists(QStringLiteral("SLIDE")));
  EXPECT_FALSE(again.SectionExists(QStringLiteral("Nope")));
  again.EraseSection(QStringLiteral("slide"));
  EXPECT_FALSE(again.SectionExists(QStringLiteral("Slide")));
  EXPECT_EQ(again.ReadSections(), QStringList({"Base", "Form", "New"}));
}

TEST_F(RtlFiles, IniParsingDetails) {
  TMemIniFile ini(Path("absent.ini"));  // a missing file reads as empty
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("A")));
  ini.SetStrings({"key=before any section", "[A]", "; x=1", "q=\"quoted\"", "e=", "=v",
                  "hex=$10", "f=2.5"});
  EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")),
            QStringLiteral("d"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("q"), {}), QStringLiteral("quoted"));
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("e")));
  EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("e"), QStringLiteral("d")), QString());
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("hex"), 0), 16);
  EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("A"), QStringLiteral("f"), 0), 2.5);
  EXPECT_EQ(ini.ReadSection(QStringLiteral("A")), QStringList({"q", "e", "hex", "f"}));
}

TEST_F(RtlFiles, IniWriteFailureIsReported) {
  WriteBytes(Path("plain"), "x");
  TMemIniFile mem(Path("plain/c.ini"));
  mem.WriteInteger(QStringLiteral("Base"), QStringLiteral("SaveMode"), 1);
  EXPECT_THROW(mem.UpdateFile(), EFCreateError);
  QString error;
  EXPECT_FALSE(mem.TryUpdateFile(&error));
  EXPECT_FALSE(error.isEmpty());

  TIniFile direct(Path("missing/c.ini"));
  EXPECT_THROW(direct.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")),
               EFCreateError);
}

TEST_F(RtlFiles, TIniFileWritesAtOnceAndSeesOtherWriters) {
  const QString file = Path("shared.ini");
  TIniFile a(file), b(file);
  a.WriteInteger(QStringLiteral("Base"), QStringLiteral("SaveMode"), 1);
  b.WriteInteger(QStringLiteral("Base"), QStringLiteral("Style"), 3);  // b rereads first
  EXPECT_EQ(a.ReadInteger(QStringLiteral("Base"), QStringLiteral("Style"), 0), 3);
  EXPECT_EQ(ReadBytes(file), QByteArray("[Base]\r\nSaveMode=1\r\nStyle=3\r\n"));
}

TEST_F(RtlFiles, RegistryLivesUnderXdgConfigHome) {
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  {
    TRegistryIniFile reg;
    EXPECT_EQ(reg.ReadString(QStringLiteral("TarnwickLumerel"), QStringLiteral("Language"),
                             QStringLiteral("eng")),
              QStringLiteral("eng"));
    reg.WriteString(QStringLiteral("TarnwickLumerel"), QStringLiteral("Language"), QStringLiteral("fre"));
    EXPECT_EQ(reg.FileName(), dir.path() + QStringLiteral("/TarnwickLumerel/registry.ini"));
    EXPECT_EQ(ReadBytes(reg.FileName()), QByteArray("[TarnwickLumerel]\r\nLanguage=fre\r\n"));
    reg.WriteString(QStringLiteral("TarnwickLumerel"), QStringLiteral("Language"), QString());
    TRegistryIniFile again;
    EXPECT_EQ(again.ReadString(QStringLiteral("TarnwickLumerel"), QStringLiteral("Language"),
                               QStringLiteral("eng")),
              QString());
  }
  // A relative XDG_CONFIG_HOME is ignored for the home folder's .config.
  qputenv("XDG_CONFIG_HOME", "relative/dir");
  EXPECT_EQ(RegistryFolder(), QDir::homePath() + QStringLiteral("/.config/TarnwickLumerel"));
  qputenv("XDG_CONFIG_HOME", old);
}

TEST(RtlPaths, JoinAndNormalize) {
  struct Case {
    QString got, expected;
  };
  const Case cases[] = {
      {NormalizePath(QStringLiteral("Data\\Cards\\Nature\\01.jpg")), "Data/Cards/Nature/01.jpg"},
      {NormalizePath(QStringLiteral("a//b\\\\c/")), "a/b/c/"},
      {NormalizePath(QStringLiteral("\\\\abs")), "/abs"},
      {JoinPath(QStringLiteral("/opt/app/"), QStringLiteral("\\Data\\Cards\\01.jpg")), "/opt/app/Data/Cards/01.jpg"},
      {JoinPath(QStringLiteral("/opt/app"), QStringLiteral("SFrames\\")), "/opt/app/SFrames/"},
      {JoinPath(QStringLiteral("/opt/app//"), QStringLiteral("//x")), "/opt/app/x"},
      {JoinPath(QString(), QStringLiteral("a\\b")), "a/b"},
      {JoinPath(QStringLiteral("/a"), QStringLiteral("/Data/Special/"), QStringLiteral("Mask01.jpg")),
       "/a/Data/Special/Mask01.jpg"},
      {ExtractFileName(QStringLiteral("C:\\x\\photo.JPG")), "photo.JPG"},
      {ExtractFilePath(QStringLiteral("/x/y\\photo.jpg")), "/x/y/"},
      {ExtractFileDir(QStringLiteral("/x/y/photo.jpg")), "/x/y"},
      {ExtractFileExt(QStringLiteral("/x.d/photo.tar.gz")), ".gz"},
      {ExtractFileExt(QStringLiteral("/x.d/photo")), ""},
      {ChangeFileExt(QStringLiteral("/x/photo.jpg"), QStringLiteral(".bmp")), "/x/photo.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(RtlPaths, PlainFileNames) {
  for (const char* ok : {"Summer 2009", "list.bat", "Отпуск", "a.b.c"})
    EXPECT_TRUE(IsPlainFileName(QString::fromUtf8(ok))) << ok;
  for (const char* bad : {"", "   ", "..", "../x", "a/b", "a\\b", "x..", "/abs", "tab\there"})
    EXPECT_FALSE(IsPlainFileName(QString::fromUtf8(bad))) << bad;
}

TEST(RtlPaths, ProgramFolderOverride) {
  const QString exeFolder = ProgramFolder();
  EXPECT_TRUE(exeFolder.endsWith(u'/'));
  EXPECT_TRUE(FileExists(exeFolder + QStringLiteral("test_rtl")));
  SetProgramFolder(QStringLiteral("/tmp/prog"));
  EXPECT_EQ(ProgramPath(QStringLiteral("\\Data\\x.jpg")), QStringLiteral("/tmp/prog/Data/x.jpg"));
  SetProgramFolder(QString());
  EXPECT_EQ(ProgramFolder(), exeFolder);
}

TEST_F(RtlFiles, ListingIsNaturalCaseInsensitiveAndMasked) {
  for (const char* n : {"img10.jpg", "IMG2.JPG", "img1.png", "b.txt", "A.bmp", "img02a.gif", "x.Jpeg"})
    WriteBytes(Path(QString::fromUtf8(n)), "");
  QDir(dir.path()).mkdir(QStringLiteral("sub.jpg"));
  EXPECT_EQ(ListFiles(dir.path()),
            QStringList({"A.bmp", "b.txt", "img1.png", "IMG2.JPG", "img02a.gif", "img10.jpg", "x.Jpeg"}));
  EXPECT_EQ(ListFiles(dir.path(), QStringLiteral("*.bmp;*.jpg;*.jpeg")),
            QStringList({"A.bmp", "IMG2.JPG", "img10.jpg", "x.Jpeg"}));
  EXPECT_EQ(ListFilePaths(dir.path() + u'/', QStringLiteral("*.PNG")),
            QStringList({dir.path() + QStringLiteral("/img1.png")}));
  EXPECT_EQ(ListFolders(dir.path()), QStringList({"sub.jpg"}));
  EXPECT_TRUE(ListFiles(Path("missing")).isEmpty());
  EXPECT_FALSE(FileExists(Path("sub.jpg")));
  EXPECT_TRUE(DirectoryExists(Path("sub.jpg")));

  EXPECT_TRUE(MatchesMaskList(QStringLiteral("/a/photo.JPG"), QStringLiteral("*.gif; *.jpg")));
  EXPECT_TRUE(MatchesMaskList(QStringLiteral("noext"), QStringLiteral("*.*")));
  EXPECT_TRUE(MatchesMaskList(QStringLiteral("ab1.x"), QStringLiteral("a?1.*")));
  EXPECT_FALSE(MatchesMaskList(QStringLiteral("photo.jpg.txt"), QStringLiteral("*.jpg")));
  EXPECT_LT(CompareNatural(QStringLiteral("Page9"), QStringLiteral("page10")), 0);
  EXPECT_GT(CompareNatural(QStringLiteral("b"), QStringLiteral("A")), 0);
}

// Every kind of thing a name can stand for: only a regular file or nothing is replaced;
// whatever else is there stays exactly as it was, and no temporary file is left.
TEST_F(RtlFiles, ReplacesOnlyRegularFilesOrMissingOnes) {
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
TEST_F(RtlFiles, ListsAndIniFilesRefuseWhatIsNoRegularFile) {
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

// Two files replaced as one (a template's picture and mask): when the second cannot be
// replaced at the last moment (a folder took its place), the first is put back as it was, or
// removed again when it is new, and neither temporary files nor kept links are left.
TEST_F(RtlFiles, FilesReplacedTogetherAreAllReplacedOrNone) {
  const auto replace = [](const QString& first, const QString& second, const std::function<void()>& meanwhile,
                          TFileFailure& why) {
    TReplacingFile a, b;
    if (!a.Open(Std(first), &why) || !b.Open(Std(second), &why)) return false;
    a.Write("new picture", 11);
    b.Write("new mask", 8);
    if (meanwhile) meanwhile();
    TReplacingFile* const both[] = {&a, &b};
    return CommitReplacingFiles(both, &why);
  };
  for (const bool firstExisted : {true, false}) {
    SCOPED_TRACE(firstExisted ? "the first file existed" : "the first file was new");
    QTemporaryDir d;
    const QString first = d.filePath("pair.jpg"), second = d.filePath("pair.jpg.jpeg");
    if (firstExisted) WriteBytes(first, "old picture");
    WriteBytes(second, "old mask");
    TFileFailure why;
    const bool replaced = replace(first, second, [&] {
      ASSERT_TRUE(QFile::remove(second));
      ASSERT_TRUE(QDir().mkdir(second));
    }, why);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(why.kind, TFileFailure::Kind::NotAFile);
    EXPECT_NE(why.text.find(Std(second)), std::string::npos) << why.text;
    if (firstExisted) EXPECT_EQ(ReadBytes(first), "old picture");
    else EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo(second).isDir());
    EXPECT_TRUE(Leftovers(d.path()).isEmpty()) << Leftovers(d.path()).join(' ').toStdString();
  }

  WriteBytes(Path("pair.jpg"), "old picture");
  WriteBytes(Path("pair.jpg.jpeg"), "old mask");
  TFileFailure why;
  EXPECT_TRUE(replace(Path("pair.jpg"), Path("pair.jpg.jpeg"), {}, why)) << why.text;
  EXPECT_EQ(ReadBytes(Path("pair.jpg")), "new picture");
  EXPECT_EQ(ReadBytes(Path("pair.jpg.jpeg")), "new mask");
  EXPECT_TRUE(Leftovers(dir.path()).isEmpty()) << Leftovers(dir.path()).join(' ').toStdString();
}

// Temporary files that a killed write left behind go when the program next writes into their
// folder: only regular files of exactly the writer's name pattern, more than a day old and
// open in no process; links are never followed; a folder is looked at once per run.
TEST_F(RtlFiles, StalePartFilesGoWhenTheirFolderIsNextWrittenTo) {
  const QString folder = Path("photos");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString linked = Path("linked.jpg");
  WriteBytes(linked, "a picture outside");
  enum class Kind { File, Link, Folder, Pipe };
  struct Row {
    const char* name;
    Kind kind;
    int hoursOld;
    bool held;  // open in this process while the folder is written to
    bool removed;
  };
  const Row rows[] = {
      {".lumerel-a1B2c3", Kind::File, 48, false, true},
      {".lumerel-ZZZZZ9", Kind::File, 25, false, true},
      {".lumerel-d4E5f6", Kind::File, 23, false, false},  // younger than a day: may be a write going on
      {".lumerel-g7H8i9", Kind::File, 48, true, false},
      {".lumerel-abc12", Kind::File, 48, false, false},     // five characters
      {".lumerel-abc1234", Kind::File, 48, false, false},   // seven
      {".lumerel-abc_12", Kind::File, 48, false, false},    // a character mkstemp never uses
      {"lumerel-abc123", Kind::File, 48, false, false},
      {".Lumerel-abc123", Kind::File, 48, false, false},
      {".lumerel-Link01", Kind::Link, 48, false, false},
      {".lumerel-Dir001", Kind::Folder, 48, false, false},
      {".lumerel-Pipe01", Kind::Pipe, 48, false, false},
  };
  const auto makeOld = [](const QString& path, int hours) {
    const timespec when{::time(nullptr) - hours * 3600, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, Std(path).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
  };
  std::vector<int> held;
  for (const Row& row : rows) {
    const QString path = folder + "/" + row.name;
    switch (row.kind) {
      case Kind::File: WriteBytes(path, "part"); break;
      case Kind::Link: ASSERT_EQ(::symlink(Std(linked).c_str(), Std(path).c_str()), 0); break;
      case Kind::Folder: ASSERT_TRUE(QDir().mkdir(path)); break;
      case Kind::Pipe: ASSERT_EQ(::mkfifo(Std(path).c_str(), 0600), 0); break;
    }
    makeOld(path, row.hoursOld);
    if (row.held) held.push_back(::open(Std(path).c_str(), O_RDONLY | O_CLOEXEC));
  }
  makeOld(linked, 48);

  const QByteArray picture = "picture";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(picture.constData()), size_t(picture.size()));
  TFileFailure why;
  ASSERT_TRUE(WriteFileReplacing(Std(folder + "/photo.jpg"), bytes, &why)) << why.text;
  for (const int fd : held) ::close(fd);
  for (const Row& row : rows) {
    struct stat st;
    EXPECT_EQ(::lstat(Std(folder + "/" + row.name).c_str(), &st) != 0, row.removed) << row.name;
  }
  EXPECT_EQ(ReadBytes(linked), "a picture outside");
  EXPECT_EQ(ReadBytes(folder + "/photo.jpg"), picture);

  // Looked at once: what a later run would remove stays for now.
  WriteBytes(folder + "/.lumerel-j1K2l3", "part");
  makeOld(folder + "/.lumerel-j1K2l3", 48);
  ASSERT_TRUE(WriteFileReplacing(Std(folder + "/photo.jpg"), bytes, &why)) << why.text;
  EXPECT_TRUE(QFileInfo::exists(folder + "/.lumerel-j1K2l3"));
}

// Under a file-size limit, a list longer than the limit is not written and the program goes
// on (the limit's signal would otherwise end it); the old file stays whole.
TEST_F(RtlFiles, AWriteOverTheFileSizeLimitFailsAndKeepsTheOldFile) {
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
TEST_F(RtlFiles, ReadsOnlyRegularFilesOfASaneSize) {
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

// A file this user may not read is refused with a reason of its own. Run as root, the read is
// tried by a child that gave up root for an unprivileged user.
TEST_F(RtlFiles, AFileWithoutReadPermissionIsToldAsSuch) {
  WriteBytes(Path("denied.ini"), "[Base]\r\n");
  ASSERT_EQ(::chmod(Std(Path("denied.ini")).c_str(), 0), 0);
  const auto deniedKeyGiven = [this] {
    QByteArray bytes;
    TFileFailure why;
    return !ReadTextFileBytes(Path("denied.ini"), bytes, &why) && why.kind == TFileFailure::Kind::System &&
           why.key && std::strcmp(why.key, kFileKeyReadDenied) == 0 && why.text.find("denied.ini") != std::string::npos;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(deniedKeyGiven());
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(deniedKeyGiven() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Readers that go on with defaults tell each unreadable file once, through the handler; a
// missing file is no problem, and a caller that asks for the reason is not told twice.
TEST_F(RtlFiles, UnreadableSettingsAreToldOnceAndNeverWrittenOver) {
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

// A file that was there but could not be read stays as it was whatever the object that read
// it does with it: renamed to its own name (as the closing windows do with the path they
// write), reached through a link, or copied with lines changed meanwhile. A write to a
// file that was not the one read loses nothing and goes ahead; so does one after a read
// that found no file at all.
TEST_F(RtlFiles, AnUnreadFileIsNotWrittenUnderAnyNameThatLeadsToIt) {
  const QByteArray head = "[Slide]\r\nDelay=4\r\n";
  for (const char* name : {"Confyg.ini", "Recent.lst"}) {
    WriteBytes(Path(name), head);
    fs::resize_file(Std(Path(name)), uint64_t(kMaxTextFileBytes) + 10);
  }
  ASSERT_TRUE(QFile::link(Path("Confyg.ini"), Path("link.ini")));
  TFileFailure why;

  TMemIniFile ini(Path("Confyg.ini"));
  EXPECT_EQ(ini.ReadFailure().kind, TFileFailure::Kind::TooLarge);
  for (const char* name : {"Confyg.ini", "link.ini"}) {
    SCOPED_TRACE(name);
    ini.Rename(Path(name), false);
    ini.WriteInteger(QStringLiteral("Form"), QStringLiteral("Width"), 800);
    why = TFileFailure();
    EXPECT_FALSE(ini.TryUpdateFile(&why));
    EXPECT_STREQ(why.key, kFileKeyUnreadKept);
    EXPECT_NE(why.text.find("Confyg.ini"), std::string::npos) << why.text;
  }
  ini.Rename(Path("other.ini"), false);
  EXPECT_TRUE(ini.TryUpdateFile(&why)) << why.text;
  EXPECT_EQ(TMemIniFile(Path("other.ini")).ReadInteger(QStringLiteral("Form"), QStringLiteral("Width"), -1), 800);

  TStringList read;
  EXPECT_FALSE(read.TryLoadFromFile(Path("Recent.lst")));
  TStringList later = read;
  later.SetLines(QStringList{QStringLiteral("/a.jpg")});
  why = TFileFailure();
  EXPECT_FALSE(later.TrySaveToFile(Path("Recent.lst"), &why));
  EXPECT_STREQ(why.key, kFileKeyUnreadKept);
  QString error;
  EXPECT_FALSE(later.TrySaveToFile(Path("Recent.lst"), &error));
  EXPECT_TRUE(error.contains(Path("Recent.lst"))) << error.toStdString();
  EXPECT_TRUE(later.TrySaveToFile(Path("new.lst"), &error)) << error.toStdString();

  for (const char* name : {"Confyg.ini", "Recent.lst"}) {
    EXPECT_EQ(fs::file_size(Std(Path(name))), uint64_t(kMaxTextFileBytes) + 10) << name;
    EXPECT_TRUE(ReadBytes(Path(name)).startsWith(head)) << name;
  }
  TStringList none;
  EXPECT_FALSE(none.TryLoadFromFile(Path("none.lst")));
  none.Add(QStringLiteral("x"));
  EXPECT_TRUE(none.TrySaveToFile(Path("none.lst"), &error)) << error.toStdString();
}

// Lists hold one name per line: a name with a line break of any kind does not fit.
TEST(RtlLists, ANameWithALineBreakDoesNotFitInAList) {
  const std::pair<QString, bool> cases[] = {
      {QStringLiteral("/photos/a.jpg"), true},
      {QString(), true},
      {QStringLiteral("/photos/caf\u00e9 \t tab.jpg"), true},
      {QStringLiteral("/photos/nl\nname.jpg"), false},
      {QStringLiteral("/photos/cr\rname.jpg"), false},
      {QStringLiteral("/photos/end\r\n"), false},
  };
  for (const auto& [name, fits] : cases) EXPECT_EQ(ListCanHold(name), fits) << name.toStdString();
}
