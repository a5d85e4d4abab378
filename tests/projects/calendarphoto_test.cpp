// The calendar's photo file against the picture codec's own BMP writer, the photo read back
// from it, and the opaque photo on any number of threads.
#include "projects/calendarphoto.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/parallel.h"
#include "projects/calendarwindows.h"
#include "tests/imageops/thread_picture.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture with translucent and transparent pixels and colours that differ in every channel.
TBitmap32 Picture(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t alpha = (x + y) % 3 == 0 ? 0u : (x * 7 + y) % 3 == 1 ? 0x80u : 0xFFu;
      const uint32_t r = uint32_t(x * 13 + y) % 256, g = uint32_t(y * 5 + x) % 256, bl = uint32_t(x ^ y) % 256;
      b.SetPixel(x, y, alpha << 24 | r << 16 | g << 8 | bl);
    }
  return b;
}

// The file the codec writes for the picture's colours at that resolution.
QByteArray CodecFile(const TBitmap32& picture, int dpiX, int dpiY, const QString& path) {
  TIEBitmap b;
  b.Assign(picture, false);
  TImageEnIO io;
  io.AttachIEBitmap(&b);
  io.Params.DpiX = dpiX;
  io.Params.DpiY = dpiY;
  io.SaveToFile(path.toStdString());
  return ReadAll(path);
}

}  // namespace

// Every row padding (widths 4 to 7), resolutions including none, and a picture of several
// bands of rows; the photo read back from the file is the picture made opaque.
TEST(CalendarPhoto, FileIsTheCodecsBmpAndReadsBackAsTheOpaquePhoto) {
  QTemporaryDir dir;
  struct TCase {
    int w, h, dpiX, dpiY;
  };
  const TCase cases[] = {{4, 3, 96, 96}, {5, 2, 300, 72}, {6, 5, 0, 1}, {7, 1, 600, 600}, {2001, 1500, 96, 150}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const TBitmap32 picture = Picture(c.w, c.h);
    const QString path = dir.filePath("CalenPhoto.bmp");
    SaveCalendarPhotoFile(path.toStdString(), picture, c.dpiX, c.dpiY);
    const QByteArray written = ReadAll(path);
    ASSERT_EQ(written.size(), 54 + ((c.w * 3 + 3) / 4 * 4) * c.h);
    EXPECT_TRUE(written == CodecFile(picture, c.dpiX, c.dpiY, dir.filePath("codec.bmp")));

    TBitmap32 read;
    LoadPictureFile(path, read);
    TBitmap32 opaque = picture;
    MakeCalendarPhotoOpaque(opaque);
    ASSERT_EQ(read.Width(), c.w);
    ASSERT_EQ(read.Height(), c.h);
    EXPECT_TRUE(std::equal(read.Bits(), read.Bits() + size_t(c.w) * size_t(c.h), opaque.Bits()));
  }
}

// A file that cannot be written is an error, and whatever stood in its place stays.
TEST(CalendarPhoto, UnwritableFileThrowsAndReplacesNothing) {
  QTemporaryDir dir;
  const TBitmap32 picture = Picture(9, 4);
  ASSERT_TRUE(QDir(dir.path()).mkpath("CalenPhoto.bmp/inside"));
  EXPECT_THROW(SaveCalendarPhotoFile(dir.filePath("CalenPhoto.bmp").toStdString(), picture, 96, 96), EIEIOError);
  EXPECT_TRUE(QDir(dir.filePath("CalenPhoto.bmp/inside")).exists());
  EXPECT_THROW(SaveCalendarPhotoFile(dir.filePath("missing/CalenPhoto.bmp").toStdString(), picture, 96, 96),
               EIEIOError);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/CalenPhoto.bmp")));
}

TEST(CalendarPhoto, OpaquePhotoIsTheSameAtEveryThreadCount) {
  const TBitmap32 picture = ThreadTestPicture(777, false);
  const size_t n = size_t(kThreadPictureW) * kThreadPictureH;
  TBitmap32 first;
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    TScopedParallelThreads scope(threads);
    TBitmap32 opaque = picture;
    MakeCalendarPhotoOpaque(opaque);
    if (threads == 1) {
      first = opaque;
      EXPECT_FALSE(std::equal(opaque.Bits(), opaque.Bits() + n, picture.Bits())) << "nothing was changed";
    } else {
      EXPECT_TRUE(std::equal(opaque.Bits(), opaque.Bits() + n, first.Bits()));
    }
  }
}
