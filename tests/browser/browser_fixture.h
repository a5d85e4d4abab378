// The shell's fixture (a private program folder and settings, a scripted modal service) with
// a small editor host in place of the main window, and the browser's windows.
#pragma once

#include "browser/batdialogs.h"
#include "browser/form1.h"
#include "browser/slideshow.h"
#include "browser/visualjpeg.h"
#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "tests/shell/shell_fixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

class TFakeHost : public TEditorHost {
public:
  TBitmap32 Doc;
  QStringList Loaded;
  int Language = 0;
  QString LanguageFile;
  TBitmap32& DocumentBitmap() override { return Doc; }
  bool DocumentEmpty() const override { return Doc.Width() == 0; }
  void CommitHistoryStep(const QString&) override {}
  void RestoreHistoryState() override {}
  QString MessageText(const QString& key) const override { return key; }
  int LanguageIndex() const override { return Language; }
  QString LanguageFileName() const override { return LanguageFile; }
  bool LoadPhoto(const QString& path) override {
    Loaded << path;
    return true;
  }
};

class BrowserTest : public ShellTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // The browser's windows alone, in the start-up order (the shell's fixture frees them).
  void CreateWindows();
  // A JPEG of w x h with or without an EXIF block.
  QString WritePhoto(const QString& name, int w, int h, bool exif);

  TFakeHost host_;
  QStringList openedFolders_;
  // What the recording folder opener answers: false for a desktop that cannot open folders.
  bool foldersOpen_ = true;
};
