#include "tests/browser/browser_fixture.h"

#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"

void BrowserTest::SetUp() {
  EnsureApplication();
  ASSERT_TRUE(folder_.isValid() && config_.isValid());
  SetProgramFolder(folder_.path());
  oldConfig_ = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  script_ = std::make_unique<TScopedModalScript>();
  script_->OnUnexpected = [](const QString& d) { ADD_FAILURE() << d.toStdString(); };
  SetEditorHost(&host_);
  FolderOpener() = [this](const QString& f) { opened_ << f; };
}

void BrowserTest::TearDown() {
  auto drop = [](auto*& form) {
    delete form;
    form = nullptr;
  };
  drop(FinaBatch);
  drop(SlideOpt);
  drop(SlideForm);
  drop(BatList);
  drop(OpenDir);
  drop(Form1);
  drop(VisualJPEG);
  SetEditorHost(nullptr);
  if (script_) {
    EXPECT_EQ(script_->Pending(), 0) << "answers left unused";
  }
  script_.reset();
  FolderOpener() = [](const QString&) {};
  SetProgramFolder(QString());
  qputenv("XDG_CONFIG_HOME", oldConfig_);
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
