// A private program folder, a scripted modal service, a small editor host and the browser's
// windows, for the window tests.
#pragma once

#include "browser/batdialogs.h"
#include "browser/form1.h"
#include "browser/slideshow.h"
#include "browser/visualjpeg.h"
#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"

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

class BrowserTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  void CreateWindows();
  QString Path(const QString& name) const { return folder_.path() + "/" + name; }
  // A JPEG of w x h with or without an EXIF block.
  QString WritePhoto(const QString& name, int w, int h, bool exif);

  QTemporaryDir folder_;
  QTemporaryDir config_;
  QByteArray oldConfig_;
  std::unique_ptr<TScopedModalScript> script_;
  TFakeHost host_;
  QStringList opened_;
};
