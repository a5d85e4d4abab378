// A private program folder and registry store per test, the main and settings windows, and
// a scripted modal service that answers the program's questions and records them.
#pragma once

#include "platform/forms/modal.h"
#include "platform/gr32/pixelmem.h"
#include "platform/ieimage/iebitmap.h"
#include "shell/core/mainform.h"
#include "shell/core/setta.h"
#include "effects/mainwarp.h"
#include "effects/watercolor.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Lines joined with CRLF, each ending with one.
QByteArray CrLf(const QStringList& lines);
// The same size and the same pixels.
bool SamePixels(const TBitmap32& a, const TBitmap32& b);
// Writes a w x h picture of the given pixels (its extension picks the format).
void WritePixels(const QString& path, int w, int h, const std::function<TRGB(int x, int y)>& pixel);

// While it exists, pictures may take only `extra` bytes beyond what is live now: bigger ones
// fail as when memory runs out.
class TPixelBudget {
public:
  explicit TPixelBudget(size_t extra) { PixelMemSetBudget(PixelMemLiveBytes() + extra); }
  ~TPixelBudget() { PixelMemSetBudget(0); }
  TPixelBudget(const TPixelBudget&) = delete;
  TPixelBudget& operator=(const TPixelBudget&) = delete;
};

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh program folder, registry and script, for the next case of a table.
  void Restart();

  QString Path(const QString& name) const { return folder_.path() + "/" + name; }
  // Copies a shipped data file into the program folder.
  void CopyShipped(const QString& name);
  // Creates the windows as start-up does (FormCreate runs inside); the start-up timer is
  // stopped so that each test runs its handler itself.
  void CreateWindows();
  // The windows created and the main window shown in that size, for the tests of its panels.
  void ShowMainWindow(int width = 900, int height = 700);
  // The document's picture.
  TBitmap32& Photo() { return MainForm->ImgView->Bitmap(); }
  // A new unnamed document of one colour, not modified from a file.
  void NewPhoto(int w, int h, TColor32 colour);
  void SetRegistryLanguage(const QString* code);  // nullptr: no value at all
  QString RegistryLanguage(bool* exists = nullptr) const;
  // Message boxes asked so far.
  QStringList Messages() const { return script_->MessageTexts(); }

  QTemporaryDir folder_;
  QTemporaryDir config_;
  QByteArray oldConfig_;
  std::unique_ptr<TScopedModalScript> script_;
  QList<QUrl> opened_;
};
