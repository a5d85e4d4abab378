// File > scan a photo, through SANE's "test" backend (the only one this test's SANE
// configuration lists): the device's options in the dialog, scans that become the
// document, and every way of not scanning that leaves the document as it was.
#include "platform/gr32/views/layers32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/iescandialog.h"
#include "platform/ieimage/views/imageenview.h"
#include "tests/shell/shell_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

// CTest points SANE at the test backend's configuration; a run by hand does the same, so
// it never reaches a real scanner.
[[maybe_unused]] const bool kSaneConfigured = [] {
  setenv("SANE_CONFIG_DIR", LUMEREL_TEST_DATA_DIR "/sane/test", 0);
  return true;
}();

// A 64 x 48 photo.
void WritePhoto(const QString& path) {
  TIEBitmap bmp(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) bmp.SetPixelRGB(x, y, TRGB{uint8_t(x * 3), uint8_t(y * 5), 90});
  TImageEnIO(&bmp).SaveToFile(path.toStdString());
}

void Choose(TScanDialog& d, const char* name, const QString& text) {
  auto* combo = qobject_cast<QComboBox*>(d.OptionControl(name));
  ASSERT_TRUE(combo) << name;
  const int i = combo->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  combo->setCurrentIndex(i);
  emit combo->activated(i);
}

void SetNumber(TScanDialog& d, const char* name, double value) {
  auto* spin = qobject_cast<QDoubleSpinBox*>(d.OptionControl(name));
  ASSERT_TRUE(spin) << name;
  spin->setValue(value);
}

double NumberOf(TScanDialog& d, const char* name) {
  auto* spin = qobject_cast<QDoubleSpinBox*>(d.OptionControl(name));
  EXPECT_TRUE(spin) << name;
  return spin ? spin->value() : -1;
}

void Tick(TScanDialog& d, const char* name) {
  auto* box = qobject_cast<QCheckBox*>(d.OptionControl(name));
  ASSERT_TRUE(box) << name;
  ASSERT_FALSE(box->isChecked());
  box->click();
}

// 254 dpi over 10 x 20 mm: 100 x 200 pixels.
void SmallArea(TScanDialog& d) {
  SetNumber(d, "resolution", 254);
  SetNumber(d, "tl-x", 5);
  SetNumber(d, "tl-y", 5);
  SetNumber(d, "br-x", 15);
  SetNumber(d, "br-y", 25);
}

}  // namespace

class Scanning : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    CreateWindows();
    MainForm->resize(900, 700);
    MainForm->show();
    WritePhoto(Path("photo.jpg"));
    ASSERT_TRUE(MainForm->LoadPhoto(Path("photo.jpg")));
    // A changed document with a layer on it.
    View().Bitmap().Rotate90();
    MainForm->CommitHistoryStep("Поворот");
    View().Layers().Add<TBitmapLayer>();
  }
  TImgView32& View() { return *MainForm->ImgView; }
  QStringList HistoryLines() { return MainForm->HList->Items(); }

  void ExpectUnchanged() {
    EXPECT_EQ(View().Bitmap().Width(), 48);
    EXPECT_EQ(View().Bitmap().Height(), 64);
    EXPECT_EQ(HistoryLines().size(), 2);
    EXPECT_TRUE(MainForm->IsModified);
    EXPECT_EQ(MainForm->StatusBar1->PanelText(0), Path("photo.jpg"));
  }
};

TEST_F(Scanning, GreyAndColourScansBecomeANewHistoryWithTheSizeOfTheArea) {
  for (const char* mode : {"Gray", "Color"}) {
    SCOPED_TRACE(mode);
    QStringList modes;
    script_->QueueModal("ScanDialog", mrNone, [&](TForm& f) {
      auto& d = dynamic_cast<TScanDialog&>(f);
      auto* combo = qobject_cast<QComboBox*>(d.OptionControl("mode"));
      ASSERT_TRUE(combo);
      for (int i = 0; i < combo->count(); ++i) modes << combo->itemText(i);
      Choose(d, "mode", mode);
      Choose(d, "test-picture", "Color pattern");
      SmallArea(d);
      d.ScanButton()->click();
    });
    MainForm->N70Click(nullptr);
    EXPECT_EQ(modes, QStringList({"Gray", "Color"}));
    EXPECT_EQ(Messages(), QStringList());
    ASSERT_EQ(View().Bitmap().Width(), 100);
    ASSERT_EQ(View().Bitmap().Height(), 200);
    bool coloured = false;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 100; ++x) {
        const uint32_t p = View().Bitmap().Pixel(x, y);
        EXPECT_EQ(p >> 24, 0xFFu);
        coloured = coloured || ((p >> 16) & 0xFF) != ((p >> 8) & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF);
      }
    EXPECT_EQ(coloured, std::string(mode) == "Color");
    EXPECT_EQ(HistoryLines(), QStringList{"Исходное изображение"});
    EXPECT_TRUE(MainForm->IsModified);
    EXPECT_FALSE(MainForm->N2_UndoM->Enabled());
    EXPECT_FALSE(MainForm->N2_RedoM->Enabled());
    EXPECT_EQ(MainForm->StatusBar1->PanelText(0), "Сканированное изображение (не сохранено)");
    EXPECT_EQ(View().Layers().Count(), 1);          // layers are kept
    EXPECT_EQ(MainForm->SourceImage->Width(), 64);  // the opened photo's
  }
  // The status is no file: saving asks for a name.
  script_->QueueFileCancel();
  EXPECT_FALSE(MainForm->mnSaveClick(nullptr));
  EXPECT_EQ(script_->Asked().back().kind, TQuestion::Kind::SaveFile);
}

TEST_F(Scanning, CancellingTheDialogChangesNothing) {
  script_->QueueModal("ScanDialog", mrNone, [](TForm& f) {
    auto& d = dynamic_cast<TScanDialog&>(f);
    Choose(d, "mode", "Color");
    d.CancelButton()->click();
  });
  MainForm->N70Click(nullptr);
  EXPECT_EQ(Messages(), QStringList());
  ExpectUnchanged();
}

TEST_F(Scanning, CancellingDuringTheScanChangesNothing) {
  script_->QueueModal("ScanDialog", mrNone, [](TForm& f) {
    auto& d = dynamic_cast<TScanDialog&>(f);
    // Slow data: the device pauses a fifth of a second after each 64 KB, and the picture
    // (590 x 590 pixels in colour) is about a megabyte.
    Tick(d, "read-delay");
    SetNumber(d, "read-delay-duration", 200000);
    Choose(d, "mode", "Color");
    SetNumber(d, "resolution", 150);
    SetNumber(d, "br-x", 100);
    SetNumber(d, "br-y", 100);
    d.ScanButton()->click();
  });
  // Once the progress bar has moved, the progress window's Cancel is pressed.
  bool pressed = false;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "ScanProgress" || !w->isVisible()) continue;
      auto* bar = w->findChild<QProgressBar*>("ScanProgressBar");
      if (!pressed && bar && bar->value() > 0) {
        w->findChild<QPushButton*>("CancelBtn")->click();
        pressed = true;
      }
    }
  });
  watcher.start(10);
  MainForm->N70Click(nullptr);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(Messages(), QStringList());
  ExpectUnchanged();
}

TEST_F(Scanning, ADeviceFailingMidScanIsReportedAndChangesNothing) {
  script_->QueueModal("ScanDialog", mrNone, [](TForm& f) {
    auto& d = dynamic_cast<TScanDialog&>(f);
    Choose(d, "read-return-value", "SANE_STATUS_IO_ERROR");
    d.ScanButton()->click();
  });
  script_->QueueMessage(mrOk);
  MainForm->N70Click(nullptr);
  EXPECT_EQ(Messages(), QStringList{"Не удалось отсканировать изображение:\n" + ScanStatusText(SANE_STATUS_IO_ERROR)});
  ExpectUnchanged();
}

TEST_F(Scanning, ThePreviewShowsTheWholeAreaAndDrawingOnItSetsTheArea) {
  script_->QueueModal("ScanDialog", mrNone, [](TForm& f) {
    auto& d = dynamic_cast<TScanDialog&>(f);
    Choose(d, "test-picture", "Grid");
    d.PreviewButton()->click();
    // 200 x 200 mm at 75 dpi; the dialog's own settings are back afterwards.
    const QImage shot = d.PreviewPicture()->Picture();
    EXPECT_NEAR(shot.width(), 200 / 25.4 * 75, 1);
    EXPECT_NEAR(shot.height(), 200 / 25.4 * 75, 1);
    EXPECT_EQ(NumberOf(d, "resolution"), 50);
    EXPECT_EQ(NumberOf(d, "br-x"), 80);
    // The area as drawn: 80 x 100 mm from the corner.
    const QRectF area = d.PreviewPicture()->Area();
    EXPECT_NEAR(area.width(), shot.width() * 0.4, 1);
    EXPECT_NEAR(area.height(), shot.height() * 0.5, 1);

    // Dragging across the picture's middle: from a quarter to a half across, a quarter to
    // three quarters down (the picture is square, fitted with a 4-pixel margin).
    TScanPreview* label = d.PreviewPicture();
    const double side = TScanPreview::kSide - 8;
    auto at = [&](double fx, double fy) { return QPoint(int(4 + side * fx), int(4 + side * fy)); };
    QTest::mousePress(label, Qt::LeftButton, {}, at(0.25, 0.25));
    QTest::mouseMove(label, at(0.4, 0.5));
    QTest::mouseRelease(label, Qt::LeftButton, {}, at(0.5, 0.75));
    EXPECT_NEAR(NumberOf(d, "tl-x"), 50, 1);
    EXPECT_NEAR(NumberOf(d, "tl-y"), 50, 1);
    EXPECT_NEAR(NumberOf(d, "br-x"), 100, 1);
    EXPECT_NEAR(NumberOf(d, "br-y"), 150, 1);
    d.CancelButton()->click();
  });
  MainForm->N70Click(nullptr);
  EXPECT_EQ(Messages(), QStringList());
  ExpectUnchanged();
}
