/*
 * Checks the save, open and print dialogs, the placement of a picture on paper and the PDF output,
 * with no user present. The dialog tests queue answers on a script object, call the code that
 * asks, and then compare the result and, in some tests, the recorded questions. Answers must be
 * queued before the call, because the whole dialog runs inside it. The placement test is plain
 * arithmetic, and the PDF tests read the written file back from a temporary folder.
 */
#include "platform/ieimage/views/iedialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdlib>

#include "platform/forms/modal.h"

namespace {

// The script member is constructed before the constructor body runs and destroyed after the
// destructor body, so it is usable in both.
class DialogTest : public testing::Test {
protected:
  DialogTest() {
    EnsureApplication();
    // A function-local static: one form serves the whole process, made by the first test after the
    // application exists.
    static TForm* mainWindow = new TForm(QStringLiteral("DialogTestMain"));
    (void)mainWindow;
    // A question that no queued answer covers becomes a test failure carrying the question's text.
    script.OnUnexpected = [](const QString& what) { ADD_FAILURE() << "unexpected question: " << what.toStdString(); };
  }
  // An answer left in the queue means that an expected dialog was never shown, so it fails the
  // test too.
  ~DialogTest() override { EXPECT_EQ(script.Pending(), 0); }
  TScopedModalScript script;
};

// The masks at a 1-based position of a "name|masks|name|masks" filter.
QString MasksAt(const QString& filter, int index) {
  // Names sit at even indexes and masks at odd ones: position 2 reads part 2 * (2 - 1) + 1 = 3.
  // value() gives an empty string past the end, so a missing position fails the comparison instead
  // of crashing.
  const QStringList parts = filter.split(QLatin1Char('|'));
  return parts.value(2 * (index - 1) + 1);
}

TEST_F(DialogTest, SaveFormatsSitAtTheirPositionsAndAreAllWritable) {
  const QString f = IESaveFilter();
  EXPECT_TRUE(MasksAt(f, 1).contains(QStringLiteral("*.tif")));
  EXPECT_EQ(MasksAt(f, 2), QStringLiteral("*.gif"));
  EXPECT_TRUE(MasksAt(f, 3).contains(QStringLiteral("*.jpg")));
  EXPECT_EQ(MasksAt(f, 5), QStringLiteral("*.bmp"));
  EXPECT_EQ(MasksAt(f, 7), QStringLiteral("*.png"));
  // Every position's extension is written and read back by the input/output object.
  QTemporaryDir dir;
  TImageEnIO io;
  io.IEBitmap().Allocate(16, 8, ie24RGB);
  io.IEBitmap().Fill(MakeRGB(30, 60, 90));
  for (int i = 1; i <= 7; ++i) {
    const QString ext = IESaveFilterExtension(i);
    // Stops here, because the extension is needed below to build the file name.
    ASSERT_FALSE(ext.isEmpty()) << i;
    EXPECT_TRUE(MasksAt(f, i).contains(QStringLiteral("*.") + ext)) << i;
    const std::string path = dir.filePath(QStringLiteral("out.") + ext).toStdString();
    io.SaveToFile(path);
    // A fresh object does the reading, so the width of 16 can only come from the file.
    TImageEnIO back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.IEBitmap().Width(), 16) << ext.toStdString();
  }
  // Position 8 is one past the last format and yields an empty extension.
  EXPECT_TRUE(IESaveFilterExtension(8).isEmpty());
}

TEST_F(DialogTest, SaveDialogKeepsTheChosenFormatAndCompletesTheName) {
  TSaveImageEnDialog d(nullptr, QStringLiteral("SaveMC"));
  // Position 7 is PNG, which is why the bare name below comes back with ".png".
  d.FilterIndex = 7;
  script.QueueFileName(QStringLiteral("/tmp/picture"));
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FilterIndex, 7);
  EXPECT_EQ(d.FileName, QStringLiteral("/tmp/picture.png"));
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].kind, TQuestion::Kind::SaveFile);
  EXPECT_EQ(script.Asked()[0].filter, IESaveFilter());

  // The second argument is the filter position picked in the dialog; it replaces the 7 left from
  // the first run.
  script.QueueFileName(QStringLiteral("/tmp/other.jpeg"), 3);
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FilterIndex, 3) << "the format the user picked comes back";
  EXPECT_EQ(d.FileName, QStringLiteral("/tmp/other.jpeg")) << "a typed extension stays";

  script.QueueFileCancel();
  EXPECT_FALSE(d.Execute());
}

TEST_F(DialogTest, OpenDialogSingleAndMultiple) {
  script.QueueFileName(QStringLiteral("/pics/a.jpg"));
  EXPECT_EQ(ExecuteOpenDialog(), QStringLiteral("/pics/a.jpg"));
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].kind, TQuestion::Kind::OpenFile);
  EXPECT_TRUE(script.Asked()[0].filter.startsWith(QStringLiteral("Common graphic files")));
  EXPECT_TRUE(script.Asked()[0].filter.contains(QStringLiteral("*.psd")));

  QStringList files;
  script.QueueFileNames({QStringLiteral("/pics/b.png"), QStringLiteral("/pics/a.jpg")});
  // With several files the return value is the first one, and the list keeps the order of the
  // answer, unsorted.
  EXPECT_EQ(ExecuteOpenDialog({}, {}, true, &files), QStringLiteral("/pics/b.png"));
  EXPECT_EQ(files, (QStringList{QStringLiteral("/pics/b.png"), QStringLiteral("/pics/a.jpg")}));

  script.QueueFileCancel();
  // Cancelling is reported as an empty name.
  EXPECT_TRUE(ExecuteOpenDialog().isEmpty());
}

TEST(PrintPlacement, SizesAndMargins) {
  struct Case {
    const char* name;
    TIEPrintParams p;
    int w, h;
    TIEInchRect expected;
  };
  TIEPrintParams fit;
  fit.MarginLeft = fit.MarginTop = fit.MarginRight = fit.MarginBottom = 0;
  TIEPrintParams fitMargins = fit;
  fitMargins.MarginLeft = fitMargins.MarginRight = 2.54;  // one inch each
  TIEPrintParams normal = fit;
  normal.Size = iesNORMAL;
  TIEPrintParams stretch = fit;
  stretch.Size = iesFITTOPAGESTRETCH;
  TIEPrintParams spec = fit;
  spec.Size = iesSPECIFIEDSIZE;
  spec.MeasureUnit = ieuINCHES;
  spec.SpecWidth = 4;
  spec.SpecHeight = 2;
  TIEPrintParams noRoom = fit;
  // 30 cm is about 11.8 inches, wider than the 8.5 inch page, so no printable width is left and
  // the result is all zeros.
  noRoom.MarginLeft = 30;
  // Rectangles are left, top, width, height in inches on an 8.5 x 11 page. Fitting 2000 x 3000 is
  // bound by the height: 11 high gives 22/3 wide, centred sideways. With one inch margins the
  // width binds: 6.5 wide, 9.75 high, top (11 - 9.75) / 2 = 0.625. At 300 dpi, 600 x 300 pixels
  // measure 2 x 1 inches, centred at 3.25 and 5.
  const Case cases[] = {
      {"fit portrait", fit, 2000, 3000, {(8.5 - 22.0 / 3) / 2, 0, 22.0 / 3, 11}},
      {"fit landscape on a portrait page", fit, 3000, 2000, {0, 3.0 - 1.0 / 3, 8.5, 8.5 * 2 / 3}},
      {"fit inside margins", fitMargins, 2000, 3000, {1, 0.625, 6.5, 9.75}},
      {"normal size at 300 dpi", normal, 600, 300, {3.25, 5, 2, 1}},
      {"stretch", stretch, 10, 10, {0, 0, 8.5, 11}},
      {"specified size", spec, 10, 10, {2.25, 4.5, 4, 2}},
      {"no room", noRoom, 10, 10, {0, 0, 0, 0}},
      {"empty picture", fit, 0, 10, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const TIEInchRect r = IEPrintPlacement(c.p, 8.5, 11, c.w, c.h);
    EXPECT_NEAR(r.Left, c.expected.Left, 1e-9) << c.name;
    EXPECT_NEAR(r.Top, c.expected.Top, 1e-9) << c.name;
    EXPECT_NEAR(r.Width, c.expected.Width, 1e-9) << c.name;
    EXPECT_NEAR(r.Height, c.expected.Height, 1e-9) << c.name;
  }
}

TEST_F(DialogTest, PrintPreviewIsShownThroughTheModalService) {
  TIEBitmap b(300, 200, ie24RGB);
  b.Fill(MakeRGB(10, 20, 30));
  TIEPrintParams p;
  p.Landscape = true;
  // Proves that the callback ran; its checks would otherwise be skipped silently.
  bool seen = false;
  script.QueueModal(QStringLiteral("PrintPreview"), mrCancel, [&](TForm& form) {
    seen = true;
    EXPECT_EQ(form.Caption(), QStringLiteral("Print"));
    auto* preview = form.findChild<QPrintPreviewWidget*>(QStringLiteral("Preview"));
    // A failing ASSERT leaves only this lambda, not the test around it.
    ASSERT_NE(preview, nullptr);
    // Repaints the preview, so the page count below belongs to a finished page.
    preview->updatePreview();
    EXPECT_EQ(preview->pageCount(), 1);
    EXPECT_EQ(preview->orientation(), QPageLayout::Landscape);
  });
  EXPECT_EQ(IEPrintPreview(b, p), mrCancel);
  EXPECT_TRUE(seen);
}

// The page box of a PDF file, in points.
QSizeF PdfPage(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = f.readAll();
  if (!data.startsWith("%PDF")) return {};
  // Takes the first box whose origin is 0 0. Latin-1 maps each byte to one character, so binary
  // streams in the file do not disturb the search. A failure returns a default QSizeF, whose sides
  // are -1 and match no expected page.
  const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"));
  const QRegularExpressionMatch m = box.match(QString::fromLatin1(data));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

TEST_F(DialogTest, PdfFileIsWrittenOnThePageInItsOrientation) {
  QTemporaryDir dir;
  TIEBitmap b(300, 200, ie24RGB);
  b.Fill(MakeRGB(200, 20, 30));
  TIEPrintParams p;
  p.MarginLeft = p.MarginTop = p.MarginRight = p.MarginBottom = 0;
  p.Landscape = true;
  const QString path = dir.filePath(QStringLiteral("out.pdf"));
  ASSERT_TRUE(IEWritePrintPdf(b, p, QPageSize(QPageSize::A4), path));
  const QSizeF landscape = PdfPage(path);
  // A4 is 210 x 297 mm, which is 595 x 842 points at 72 to the inch; landscape swaps the sides.
  EXPECT_NEAR(landscape.width(), 842, 1);
  EXPECT_NEAR(landscape.height(), 595, 1);
  p.Landscape = false;
  ASSERT_TRUE(IEWritePrintPdf(b, p, QPageSize(QPageSize::A4), path));  // replaces it
  EXPECT_NEAR(PdfPage(path).width(), 595, 1);
  // Hidden files are listed as well, so a leftover temporary file with a leading dot would show.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.pdf")});
  // A folder that does not exist: nothing written, false.
  EXPECT_FALSE(IEWritePrintPdf(b, p, QPageSize(QPageSize::A4), dir.filePath(QStringLiteral("no/such.pdf"))));
  EXPECT_FALSE(IEWritePrintPdf(TIEBitmap(), p, QPageSize(QPageSize::A4), path + QStringLiteral("2")));
}

// Writes a PDF over a good old one under a file-size limit far below the PDF's size; the
// exit code tells what happened (0: refused, the old file kept, nothing left beside it).
int WritePdfUnderAFileSizeLimit() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.pdf"));
  const QByteArray old = "%PDF-1.4 a good old file\n%%EOF\n";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size()) return 5;
  f.close();
  // Noise, so that the page is far larger than the limit however it is compressed.
  TIEBitmap b(500, 500, ie24RGB);
  // A fixed seed makes the noise repeatable. The colours use the upper 24 bits, since the lowest
  // bits of such a generator repeat quickly. The picture holds 500 * 500 * 3 = 750,000 bytes
  // against a limit of 65,536.
  uint32_t seed = 1;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      seed = seed * 134775813u + 1;
      b.SetPixelRGB(x, y, MakeRGB(uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)));
    }
  // Soft and hard limit are both lowered, after the old file is on disk. Writing past the limit
  // raises SIGXFSZ, which by default ends the process, so an exit code of 0 also requires that the
  // signal does not kill the child.
  const rlimit limit{65536, 65536};
  setrlimit(RLIMIT_FSIZE, &limit);
  QString why;
  const bool written = IEWritePrintPdf(b, TIEPrintParams(), QPageSize(QPageSize::A4), path, &why);
  QFile back(path);
  const bool kept = back.open(QIODevice::ReadOnly) && back.readAll() == old;
  const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
  // Exit codes: 2 success was reported, 3 the old file changed, 4 other files lie beside it, 5 the
  // setup failed, 6 no reason was given.
  if (written) return 2;
  if (!kept) return 3;
  if (files != QStringList{QStringLiteral("out.pdf")}) return 4;
  return why.isEmpty() ? 6 : 0;
}

// On a full disk (here: a file-size limit) the PDF cannot be written whole: the existing
// file stays as it was, no part file is left, and the failure is reported. A child process
// runs it, so that the limit binds nothing else.
TEST_F(DialogTest, APdfThatCannotBeWrittenWholeLeavesTheOldFile) {
  // In this style the child starts the test program afresh instead of continuing from a bare fork,
  // which matters once threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The function returns before _Exit is called, so its temporary folder is removed; _Exit then
  // skips the static destructors.
  EXPECT_EXIT(std::_Exit(WritePdfUnderAFileSizeLimit()), testing::ExitedWithCode(0), "");
}

TEST_F(DialogTest, PrintWindowWritesAPdfFileAfterAskingItsName) {
  QTemporaryDir dir;
  TIEBitmap b(200, 300, ie24RGB);
  b.Fill(MakeRGB(10, 120, 30));
  TIEPrintParams p;
  p.Landscape = false;
  const QString path = dir.filePath(QStringLiteral("photo"));
  // Queued with mrNone, yet the call returns mrOk: that result comes from the click on
  // PrintButton.
  script.QueueModal(QStringLiteral("PrintPreview"), mrNone, [](TForm& form) {
    auto* printers = form.findChild<QComboBox*>(QStringLiteral("PrinterList"));
    ASSERT_NE(printers, nullptr);
    // The PDF entry is the last one, so the test finds it whatever printers the machine has.
    EXPECT_EQ(printers->itemText(printers->count() - 1), IEPdfPrinterName());
    printers->setCurrentIndex(printers->count() - 1);
    form.findChild<QComboBox*>(QStringLiteral("OrientationList"))->setCurrentIndex(1);
    auto* sizes = form.findChild<QComboBox*>(QStringLiteral("SizeList"));
    ASSERT_EQ(sizes->count(), 4);
    EXPECT_EQ(sizes->currentIndex(), 1);
    form.findChild<QPushButton*>(QStringLiteral("PrintButton"))->click();
  });
  // Consumed during the click inside the callback above, so it must be queued before the preview
  // opens. The name has no extension; the file is found with ".pdf" added.
  script.QueueFileName(path);
  EXPECT_EQ(IEPrintPreview(b, p), mrOk);
  const QSizeF page = PdfPage(path + QStringLiteral(".pdf"));
  EXPECT_GT(page.width(), page.height());  // the orientation chosen in the window

  // Cancelling the name prints nothing and leaves the window open.
  script.QueueModal(QStringLiteral("PrintPreview"), mrCancel, [](TForm& form) {
    auto* printers = form.findChild<QComboBox*>(QStringLiteral("PrinterList"));
    printers->setCurrentIndex(printers->count() - 1);
    form.findChild<QPushButton*>(QStringLiteral("PrintButton"))->click();
    // Still mrNone after the click, so the window has not been closed; the queued mrCancel ends it
    // afterwards.
    EXPECT_EQ(form.ModalResult(), mrNone);
  });
  script.QueueFileCancel();
  EXPECT_EQ(IEPrintPreview(b, p), mrCancel);
}

}  // namespace
