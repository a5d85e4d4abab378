// An installed copy: the program runs from a program folder its user cannot write. Start-up,
// the browser with a favourite and a saved batch list, a template import, a calendar and
// the JPEG optimiser all work without a single error message, every file the program
// writes lands in the user's own folders, the next start reads them back, and the program
// folder is left exactly as it was.
//
// The program runs in a child process as a user who cannot write the folder: as root (as
// CI runs) the child becomes the user "nobody"; otherwise the folder is made read-only.
#include "browser/batdialogs.h"
#include "browser/browsercontrols.h"
#include "browser/form1.h"
#include "browser/visualjpeg.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "projects/calendarwindows.h"
#include "shell/decor/cardwindows.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;
constexpr int kSkipped = 77;

// Every entry of a folder with its mode and, for files, a hash of the bytes.
QStringList Snapshot(const QString& folder) {
  QStringList lines;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QString line = path + " " + QString::number(int(info.permissions()), 16);
    QFile f(path);
    if (info.isFile() && f.open(QIODevice::ReadOnly))
      line += " " + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
    lines << line;
  }
  lines.sort();
  return lines;
}

void WriteJpeg(const QString& path, int w, int h, uint8_t grey) {
  TImageEnIO io;
  io.IEBitmap().Allocate(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) io.IEBitmap().RGBLine(y)[x] = MakeRGB(grey, uint8_t(x), uint8_t(y));
  QDir().mkpath(QFileInfo(path).absolutePath());
  io.SaveToFile(path.toStdString());
}

void CopyFolder(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(source);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::copy(source, target);
  }
}

// Adds or removes write permission on a folder tree (its folders only).
void SetFoldersWritable(const QString& folder, bool writable) {
  QStringList folders{folder};
  QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) folders << it.next();
  for (const QString& f : folders) ::chmod(QFile::encodeName(f).constData(), writable ? 0755 : 0555);
}

struct Folders {
  QString program, home;
  QString Config(const QString& name) const { return home + "/config/lumerel/" + name; }
  QString Data(const QString& name) const { return home + "/data/lumerel/" + name; }
  QString Cache(const QString& name) const { return home + "/cache/lumerel/" + name; }
};

// The program's side, in the child, as the user who cannot write the program folder.
void RunTheProgram(const Folders& f) {
  qputenv("HOME", QFile::encodeName(f.home));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(f.home + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(f.home + "/data"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(f.home + "/cache"));
  EnsureApplication();
  SetProgramFolder(f.program);
  // The user's own pictures: a photo and a folder of templates with transparency.
  const QString photos = f.home + "/photos";
  ASSERT_TRUE(QDir().mkpath(photos + "/incoming"));
  TBitmap32 photo(300, 200);
  photo.Clear(0xFF3070B0u);
  photo.SaveToFile(photos + "/photo.bmp");
  for (const char* name : {"heart.png", "star.png"}) {
    QImage png(120, 80, QImage::Format_ARGB32);
    png.fill(QColor(200, 40, 60, 255));
    for (int y = 20; y < 60; ++y)
      for (int x = 30; x < 90; ++x) png.setPixelColor(x, y, QColor(0, 0, 0, 0));
    ASSERT_TRUE(png.save(photos + "/incoming/" + name));
  }

  TScopedModalScript script;
  script.OnUnexpected = [](const QString& d) { ADD_FAILURE() << "unexpected question: " << d.toStdString(); };

  // Start-up reads the shipped settings.
  CreateForms();
  MainForm->Tima->Timer();
  ASSERT_TRUE(MainForm->isVisible());
  ASSERT_TRUE(MainForm->LoadPhoto(photos + "/photo.bmp"));

  // The browser: a favourite, a saved batch list; closing writes its settings.
  script.QueueModal("Form1", mrCancel, [&](TForm&) {
    Form1->STV->SetPath(photos);
    Form1->N5Click(Form1->AddFav);
    Form1->AppendToBatch(photos + "/photo.bmp");
    Form1->ToolButton7Click(Form1->ToolButton7);
    Form1->SName->SetText("Trip");
    Form1->SOKClick(Form1->SOK);
  });
  script.QueueMessage(mrOk);  // the list was saved
  MainForm->N75Click(nullptr);

  // A template import: the group goes to the user's data folder.
  script.QueueModal("ImportNew", mrCancel, [&](TForm&) {
    ImportNew->DLB->SetPath(photos + "/incoming");
    ImportNew->DLBChange(ImportNew->DLB);
    ImportNew->TempName->SetText("Mine");
    ImportNew->Button1Click(ImportNew->Button1);
  });
  script.QueueMessage(mrOk);  // imported
  MainForm->N183Click(nullptr);

  // A calendar keeps the photo in the cache folder.
  script.QueueModal("Templas", mrOk, [](TForm&) {
    Templas->CndForm->SetItemIndex(6);
    Templas->KindYear->SetChecked(true);
  });
  MainForm->N17Click(nullptr);
  EXPECT_EQ(MainForm->AddFilename->Text(), f.Cache("CalenPhoto.bmp"));
  MainForm->CndmakeTimer(nullptr);
  MainForm->Button40Click(nullptr);
  EXPECT_EQ(MainForm->HList->Items().last(), MainForm->Messages("sm_Calend"));

  // The JPEG optimiser's trial file goes to the cache folder too.
  script.QueueModal("VisualJPEG", mrCancel);
  MainForm->JPEG2Click(nullptr);
  EXPECT_TRUE(VisualJPEG->Dest->Caption().endsWith("80%"));

  // Closing: the calendar is not saved; the settings are written without a word.
  script.QueueMessage(mrNo);
  MainForm->close();
  EXPECT_FALSE(MainForm->isVisible());

  const QStringList expected{BrowserText("mt_BatchSaved", "Пакет успешно сохранён.", true),
                             MainForm->Messages("sm_TemplatesImported"), MainForm->Messages("sm_SaveChanges")};
  EXPECT_EQ(script.MessageTexts().join("\n---\n").toStdString(), expected.join("\n---\n").toStdString());
  EXPECT_EQ(script.Pending(), 0);
  for (const QString& file : {f.Config("Fotos.lst"), f.Config("Recent.lst"), f.Config("Confyg.ini"),
                              f.Config("Favorites.lst"), f.Config("Batch/Trip"), f.Data("Cards/Mine/heart.jpg"),
                              f.Data("Cards/Mine/star.jpg.jpeg"), f.Cache("CalenPhoto.bmp"), f.Cache("temp.jpg")})
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
  DestroyForms();

  // The next start reads the user's files, and the picker shows the imported group beside
  // the shipped one.
  CreateForms();
  MainForm->Tima->Timer();
  ASSERT_TRUE(SelectCard);
  QStringList tabs;
  for (int i = 0; i < SelectCard->TabCards->PageCount(); ++i) tabs << SelectCard->TabCards->Pages(i)->Caption();
  EXPECT_EQ(tabs, (QStringList{"Mine", "Shipped"}));
  EXPECT_EQ(SelectCard->View(0)->ImageCount(), 2);
  EXPECT_EQ(MainForm->RecentList->Items(), QStringList{photos + "/photo.bmp"});
  Form1->FormShow(Form1);
  EXPECT_EQ(Form1->Fav->Items(), QStringList{photos});
  BatList->FormActivate(BatList);
  EXPECT_EQ(BatList->FLD->Items(), QStringList{"Trip"});
  DestroyForms();
  SetProgramFolder(QString());
}

}  // namespace

TEST(InstalledCopy, RunsFromAProgramFolderItsUserCannotWrite) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  ::chmod(QFile::encodeName(root.path()).constData(), 0755);
  Folders f{root.path() + "/lib/lumerel", root.path() + "/home"};
  CopyFolder(QStringLiteral(LUMEREL_DATA_DIR), f.program);
  WriteJpeg(f.program + "/Cards/Shipped/one.jpg", 90, 60, 200);
  WriteJpeg(f.program + "/Cards/Shipped/one.jpg.jpeg", 90, 60, 255);
  ASSERT_TRUE(QDir().mkpath(f.program + "/Batch"));
  ASSERT_TRUE(QDir().mkpath(f.home));
  const bool root_user = ::geteuid() == 0;
  if (root_user) {
    ASSERT_EQ(::chown(QFile::encodeName(f.home).constData(), kNobody, kNobody), 0);
  }
  SetFoldersWritable(f.program, false);
  const QStringList before = Snapshot(f.program);

  fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root_user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        fprintf(stderr, "cannot become the user nobody (%s)\n", strerror(errno));
        _exit(kSkipped);
      }
      // Changing the user makes the process undumpable; the sanitizers read /proc/self.
      ::prctl(PR_SET_DUMPABLE, 1);
    }
    const QByteArray program = QFile::encodeName(f.program), home = QFile::encodeName(f.home);
    if (::access(program.constData(), R_OK | X_OK) != 0 || ::access(home.constData(), W_OK | X_OK) != 0) {
      fprintf(stderr, "the test's folders cannot be reached by this user (temp folder %s)\n",
              QFile::encodeName(QDir::tempPath()).constData());
      _exit(kSkipped);
    }
    if (::access(program.constData(), W_OK) == 0) {
      fprintf(stderr, "this user can write the read-only program folder\n");
      _exit(kSkipped);
    }
    RunTheProgram(f);
    fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const QStringList after = Snapshot(f.program);
  SetFoldersWritable(f.program, true);  // so that the temporary folder can be removed
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "no user here who cannot write the folder (see above)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the program's side failed (see above)";
  EXPECT_EQ(after, before);
}
