/*
 * Gives each shell test its own temporary program folder and configuration folder, and helpers to
 * fill and compare files and pictures. SetUp redirects process-wide state (the program folder,
 * XDG_CONFIG_HOME, the web page opener) before a test creates its windows, and TearDown destroys
 * the windows before it puts that state back. Restart chains the two, so one test can run several
 * cases from a clean start.
 */
#include "tests/shell/shell_fixture.h"

#include "shell/core/formtable.h"

#include "shell/core/jpegsimple.h"
#include "shell/core/recents.h"

#include "platform/ieimage/ieio.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/registry.h"
#include "shell/core/langfile.h"

#include <QDir>
#include <QFile>

// A file that can't be opened gives the same empty result as an empty file.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A failed assertion leaves only this helper; the calling test runs on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
}

// For example, {"a", "b"} gives the six bytes a, CR, LF, b, CR, LF; an empty list gives no bytes.
QByteArray CrLf(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) out += l.toUtf8() + "\r\n";
  return out;
}

// Alpha counts too, since whole TColor32 values are compared; two empty bitmaps are equal.
bool SamePixels(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

void WritePixels(const QString& path, int w, int h, const std::function<TRGB(int x, int y)>& pixel) {
  TIEBitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixelRGB(x, y, pixel(x, y));
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

void ShellTest::SetUp() {
  EnsureApplication();
  ASSERT_TRUE(folder_.isValid() && config_.isValid());
  SetProgramFolder(folder_.path());
  // Saved before the override, so that TearDown can put it back.
  oldConfig_ = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  // CTest names SANE's configuration for each test executable; a test run by hand still
  // reaches no real scanner.
  if (qEnvironmentVariableIsEmpty("SANE_CONFIG_DIR")) qputenv("SANE_CONFIG_DIR", LUMEREL_TEST_DATA_DIR "/sane/none");
  script_ = std::make_unique<TScopedModalScript>();
  // Records a non-fatal failure, so the test continues past the unexpected dialog.
  script_->OnUnexpected = [](const QString& d) { ADD_FAILURE() << d.toStdString(); };
  WebPageOpener() = [this](const QUrl& u) {
    opened_ << u;
    return true;
  };
}

void ShellTest::TearDown() {
  DestroyForms();
  CloseLanguageFile();
  // Null when SetUp stopped at its folder check, because TearDown still runs then.
  if (script_) {
    EXPECT_EQ(script_->Pending(), 0) << "answers left unused";
  }
  script_.reset();
  // Replaces the handler that captured this fixture, which would otherwise outlive it.
  WebPageOpener() = [](const QUrl&) { return true; };
  SetProgramFolder(QString());
  qputenv("XDG_CONFIG_HOME", oldConfig_);
}

void ShellTest::Restart() {
  TearDown();
  for (QTemporaryDir* d : {&folder_, &config_}) {
    QDir dir(d->path());
    // removeRecursively deletes the folder itself as well, so it is made again at the path the
    // QTemporaryDir still holds.
    ASSERT_TRUE(dir.removeRecursively() && QDir().mkpath(d->path()));
  }
  opened_.clear();
  SetUp();
}

void ShellTest::CopyShipped(const QString& name) {
  ASSERT_TRUE(QFile::copy(QStringLiteral(LUMEREL_DATA_DIR) + "/" + name, Path(name))) << name.toStdString();
}

void ShellTest::CreateWindows() {
  CreateForms();
  MainForm->Tima->SetEnabled(false);
}

void ShellTest::ShowMainWindow(int width, int height) {
  CreateWindows();
  MainForm->resize(width, height);
  MainForm->show();
}

void ShellTest::NewPhoto(int w, int h, TColor32 colour) {
  TBitmap32 b(w, h);
  b.Clear(colour);
  MainForm->TakeNewDocument(b, "test", false);
}

void ShellTest::SetRegistryLanguage(const QString* code) {
  TRegistryIniFile reg;
  // A pointer to an empty string still writes a value.
  if (code) reg.WriteString("TarnwickLumerel", "Language", *code);
  else reg.DeleteKey("TarnwickLumerel", "Language");
}

QString ShellTest::RegistryLanguage(bool* exists) const {
  TRegistryIniFile reg;
  if (exists) *exists = reg.ValueExists("TarnwickLumerel", "Language");
  return reg.ReadString("TarnwickLumerel", "Language", "<none>");
}
