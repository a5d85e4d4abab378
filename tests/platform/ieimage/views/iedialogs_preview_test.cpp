// The picture preview of the open and save dialogs: what it reads from each kind of file,
// and that the dialogs hand it to the modal service.
#include "platform/ieimage/views/iedialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/forms/modal.h"

namespace {

// Every pixel has the same colour, so scaling cannot change it and one sample from the middle
// stands for the whole picture.
TIEBitmap Filled(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  TIEBitmap bm(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bm.RGBLine(y)[x] = MakeRGB(r, g, b);
  return bm;
}

class PreviewTest : public testing::Test {
protected:
  PreviewTest() {
    EnsureApplication();
    // A function-local static: the form is built once, by the first test that runs, and is never
    // deleted, so later tests share it.
    static TForm* mainWindow = new TForm(QStringLiteral("PreviewTestMain"));
    (void)mainWindow;
    // A dialog the test did not script becomes a test failure.
    script.OnUnexpected = [](const QString& what) { ADD_FAILURE() << "unexpected question: " << what.toStdString(); };
  }
  // Answers still queued at the end mean that an expected dialog was never asked, which fails the
  // test too.
  ~PreviewTest() override { EXPECT_EQ(script.Pending(), 0); }

  // Takes the picture by value because the TImageEnIO works on it through a pointer, so the
  // caller's bitmap stays out of reach. A null exifThumb leaves the EXIF fields untouched.
  QString Save(const QString& name, TIEBitmap picture, const TIEBitmap* exifThumb = nullptr) {
    TImageEnIO io(&picture);
    if (exifThumb) {
      io.Params.EXIF_HasEXIFData = true;
      io.Params.EXIF_Bitmap = *exifThumb;
    }
    const QString path = dir.filePath(name);
    io.SaveToFile(QFile::encodeName(path).toStdString());
    return path;
  }
  // The QFile closes when it goes out of scope, so the bytes are flushed before the caller opens
  // the returned path.
  QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  QTemporaryDir dir;
  TScopedModalScript script;
};

// The colour in the middle of a preview picture.
QRgb Middle(const QImage& image) { return image.pixel(image.width() / 2, image.height() / 2); }

// JPEG is lossy, so each channel may be off by up to 23; a difference of 24 already fails.
bool Near(QRgb c, int r, int g, int b) {
  return std::abs(qRed(c) - r) < 24 && std::abs(qGreen(c) - g) < 24 && std::abs(qBlue(c) - b) < 24;
}

TEST_F(PreviewTest, PicturesGiveAFittedPictureAndTheirSizeFormatAndFileSize) {
  // A red photo with a blue EXIF thumbnail: the thumbnail is what the preview shows.
  const TIEBitmap thumb = Filled(160, 100, 0, 0, 255);
  // Red and blue differ so that the colour tells which of the two pictures was used.
  const QString exifJpeg = Save(QStringLiteral("exif.jpg"), Filled(1600, 1000, 255, 0, 0), &thumb);
  const TFilePreview e = IEFilePreview(exifJpeg);
  EXPECT_EQ(e.image.size(), QSize(160, 100));
  EXPECT_TRUE(Near(Middle(e.image), 0, 0, 255));
  // The text gives the size of the main picture, not that of the 160 x 100 thumbnail.
  EXPECT_TRUE(e.text.startsWith(QStringLiteral("1600 x 1000, JPEG, "))) << e.text.toStdString();
  EXPECT_TRUE(e.text.endsWith(QStringLiteral(" KB"))) << e.text.toStdString();

  // Without a thumbnail: the scaled decode, fitted into the box.
  const QString plainJpeg = Save(QStringLiteral("plain.jpg"), Filled(1600, 1000, 0, 160, 0));
  const TFilePreview j = IEFilePreview(plainJpeg);
  // The width is the limit: 200 / 1600 is 1/8, and 1000 / 8 gives 125.
  EXPECT_EQ(j.image.size(), QSize(200, 125));
  EXPECT_TRUE(Near(Middle(j.image), 0, 160, 0));
  EXPECT_TRUE(j.text.startsWith(QStringLiteral("1600 x 1000, JPEG, ")));

  // A small JPEG is not shrunk to nothing by the scaled decode.
  const TFilePreview small = IEFilePreview(Save(QStringLiteral("small.jpg"), Filled(120, 90, 0, 0, 200)));
  EXPECT_EQ(small.image.size(), QSize(120, 90));

  const QString png = Save(QStringLiteral("wide.png"), Filled(300, 150, 10, 20, 30));
  const TFilePreview p = IEFilePreview(png);
  EXPECT_EQ(p.image.size(), QSize(200, 100));
  // PNG is lossless and the picture is flat, so the colour must match exactly, without Near.
  EXPECT_EQ(Middle(p.image), qRgb(10, 20, 30));
  const qint64 bytes = QFileInfo(png).size();
  // Guards the next check, which expects the size in bytes and not in KB.
  ASSERT_LT(bytes, 1024);  // a flat picture compresses to almost nothing
  EXPECT_EQ(p.text, QStringLiteral("300 x 150, PNG, %1 bytes").arg(bytes));

  // A large file other than JPEG is not decoded for a preview: size and format only.
  const QString bmp = Save(QStringLiteral("big.bmp"), Filled(1800, 1700, 5, 5, 5));
  // 1800 x 1700 pixels of 3 bytes make 9,180,000 bytes, about 8.75 MB when divided by 1024 twice,
  // hence the 8.8 below.
  ASSERT_GT(QFileInfo(bmp).size(), kIEPreviewFullReadBytes);
  const TFilePreview big = IEFilePreview(bmp);
  EXPECT_TRUE(big.image.isNull());
  EXPECT_EQ(big.text, QStringLiteral("1800 x 1700, BMP, 8.8 MB"));
}

TEST_F(PreviewTest, FoldersAndDamagedFilesGiveNoPictureAndNeverThrow) {
  const TFilePreview folder = IEFilePreview(dir.path());
  EXPECT_TRUE(folder.image.isNull());
  EXPECT_TRUE(folder.text.isEmpty());
  // A missing file gives empty text, unlike an existing file that cannot be decoded, which gives a
  // message.
  EXPECT_TRUE(IEFilePreview(dir.filePath(QStringLiteral("missing.png"))).text.isEmpty());

  QFile good(Save(QStringLiteral("good.png"), Filled(64, 64, 1, 2, 3)));
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  const QByteArray png = good.readAll();
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"truncated.png", png.left(png.size() / 2)},
      {"garbage.jpg", QByteArray("\xFF\xD8\xFF\xE0 not really a picture")},
      {"text.bmp", QByteArray("hello")},
      {"empty.gif", QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFilePreview p;
    // p is declared outside the macro so that the checks below can read it.
    EXPECT_NO_THROW(p = IEFilePreview(Write(QString::fromLatin1(c.name), c.bytes)));
    EXPECT_TRUE(p.image.isNull());
    EXPECT_EQ(p.text, QStringLiteral("Unreadable picture"));
  }
}

TEST_F(PreviewTest, OpenAndSaveDialogsHandThePreviewToTheService) {
  const QString png = Save(QStringLiteral("a.png"), Filled(40, 30, 9, 9, 9));

  // Answers are queued before the dialog runs, because the call returns only once it has its
  // answer.
  script.QueueFileName(png);
  EXPECT_EQ(ExecuteOpenDialog(dir.path(), QStringLiteral("Open")), png);
  script.QueueFileNames({png, png});
  QStringList files;
  // With several files chosen, the result is the first name and the list receives them all, here
  // the same name twice.
  EXPECT_EQ(ExecuteOpenDialog(dir.path(), QStringLiteral("Open"), true, &files), png);
  EXPECT_EQ(files.size(), 2);

  TSaveImageEnDialog save(nullptr, QStringLiteral("Save"));
  save.FilterIndex = 7;
  script.QueueFileName(dir.filePath(QStringLiteral("out")), 7);
  ASSERT_TRUE(save.Execute());
  // The scripted name has no extension; with filter 7 the dialog adds .png to it.
  EXPECT_EQ(save.FileName, dir.filePath(QStringLiteral("out.png")));

  TOpenImageEnDialog quiet(nullptr, QStringLiteral("Quiet"));
  quiet.ShowPreview = false;
  script.QueueFileCancel();
  EXPECT_FALSE(quiet.Execute());

  // Two open dialogs, the save dialog and the cancelled one. It is an ASSERT because the indexing
  // below relies on the count.
  ASSERT_EQ(script.Asked().size(), 4u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(bool(script.Asked()[size_t(i)].preview));
    const TFilePreview p = script.Asked()[size_t(i)].preview(png);
    EXPECT_EQ(p.image.size(), QSize(40, 30));
    EXPECT_TRUE(p.text.startsWith(QStringLiteral("40 x 30, PNG, ")));
  }
  // With ShowPreview off, the request carries an empty function.
  EXPECT_FALSE(bool(script.Asked()[3].preview));
}

}  // namespace
