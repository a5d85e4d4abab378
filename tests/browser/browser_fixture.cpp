/*
 * Points the editor host and the folder opener at members of the fixture for the length of a test,
 * and resets both afterwards. A test builds the windows itself, so it can first write the files
 * they read. Sample photos come from WritePhoto.
 */
#include "tests/browser/browser_fixture.h"

#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"

void BrowserTest::SetUp() {
  ShellTest::SetUp();
  SetEditorHost(&host_);
  FolderOpener() = [this](const QString& f) {
    openedFolders_ << f;
    return foldersOpen_;
  };
}

void BrowserTest::TearDown() {
  ShellTest::TearDown();
  // Both hooks lead into this fixture's members, so they are replaced before it is destroyed.
  SetEditorHost(nullptr);
  FolderOpener() = [](const QString&) { return true; };
}

void BrowserTest::CreateWindows() {
  VisualJPEG = new TVisualJPEG;
  Form1 = new TForm1;
  OpenDir = new TOpenDir;
  BatList = new TBatList;
  SlideForm = new TSlideForm;
  SlideOpt = new TSlideOpt;
  FinaBatch = new TFinaBatch;
}

QString BrowserTest::WritePhoto(const QString& name, int w, int h, bool exif) {
  TImageEnIO io;
  io.IEBitmap().Allocate(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) io.IEBitmap().RGBLine(y)[x] = MakeRGB(uint8_t(x * 7), uint8_t(y * 5), 90);
  io.Params.EXIF_HasEXIFData = exif;
  if (exif) {
    io.Params.EXIF_Make = "Maker";
    io.Params.EXIF_FNumber = 5.6;
    io.Params.EXIF_ExposureTime = 1.0 / 250;
    io.Params.EXIF_ImageDescription = "old words";
  }
  const QString path = Path(name);
  io.SaveToFile(path.toStdString());
  return path;
}
