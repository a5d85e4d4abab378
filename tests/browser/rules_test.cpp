// The browse page's rules: EXIF grid values read back from real files, thumbnail cells and
// the favourites file.
#include "browser/browserrules.h"

#include "platform/ieimage/ieio.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Writes a 16 x 12 JPEG and returns its path; a second call with the same name replaces the file.
// The fields are filled even when `exif` is false, so a reader that shows them then has ignored
// the flag.
std::string WriteJpeg(const QTemporaryDir& dir, const char* name, bool exif, double exposure,
                      double fnumber, int program) {
  TImageEnIO io;
  io.IEBitmap().Allocate(16, 12, ie24RGB);
  io.Params.EXIF_HasEXIFData = exif;
  io.Params.EXIF_DateTime = "2024:05:01 10:20:30";
  io.Params.EXIF_Make = "Maker";
  io.Params.EXIF_Model = "Model 7";
  io.Params.EXIF_FocalLength = 5.8;
  io.Params.EXIF_ExposureTime = exposure;
  io.Params.EXIF_FNumber = fnumber;
  io.Params.EXIF_ISOSpeedRatings[0] = 200;
  io.Params.EXIF_ExposureProgram = program;
  const std::string path = (dir.path() + "/" + name).toStdString();
  io.SaveToFile(path);
  return path;
}

}  // namespace

TEST(ExifGrid, RowsOfFilesWithAndWithoutExif) {
  QTemporaryDir dir;
  struct Case {
    double exposure, fnumber;
    int program;
    const char* expo;
    const char* aperture;
    QString programText;
  };
  const TExifWords words;
  const Case cases[] = {
      {1.0 / 250, 5.6, 2, "1/250", "F/6", QString::fromUtf8("Автоматический")},
      {2.0, 2.5, 8, "2", "F/2", QString::fromUtf8("Пейзаж")},  // halves to even
      {1.0, 3.5, 1, "1", "F/4", QString::fromUtf8("Ручной")},
      {0.0, 8.0, 9, "...", "F/8", "..."},  // no exposure, program outside 1..8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expo);
    TImageEnIO io;
    io.ParamsFromFile(WriteJpeg(dir, "a.jpg", true, c.exposure, c.fnumber, c.program));
    const auto rows = ExifGridValues(&io.Params, words);
    EXPECT_EQ(rows[0], "2024:05:01 10:20:30");
    EXPECT_EQ(rows[1], "Maker");
    EXPECT_EQ(rows[2], "Model 7");
    EXPECT_EQ(rows[3], QString::fromUtf8("5.8 мм"));
    EXPECT_EQ(rows[4], c.expo);
    EXPECT_EQ(rows[5], c.aperture);
    EXPECT_EQ(rows[6], "200");
    EXPECT_EQ(rows[7], c.programText);
  }
  TImageEnIO plain;
  plain.ParamsFromFile(WriteJpeg(dir, "b.jpg", false, 0.01, 4, 2));
  // The file was given an exposure of 0.01, an aperture of 4 and program 2, so dots in each row
  // show that a missing block hides them. Null parameters give the same dots.
  for (const QString& row : ExifGridValues(&plain.Params, words)) EXPECT_EQ(row, "...");
  for (const QString& row : ExifGridValues(nullptr, words)) EXPECT_EQ(row, "...");
}

// Numbers are read by their tag's type: RATIONAL, SHORT and LONG are unsigned, SRATIONAL
// signed; a zero denominator or a negative camera value reads as "not present".
TEST(ExifGrid, NumbersAreReadByTheirTagType) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    // Fills the EXIF block; the C++ type assigned picks the stored one: URational becomes
    // RATIONAL, uint16_t SHORT, uint32_t LONG and Rational SRATIONAL.
    std::function<void(Exiv2::ExifData&)> tags;
    const char* focal;
    const char* exposure;
    const char* aperture;
    const char* iso;
  };
  const Case cases[] = {
      {"normal values",
       [](Exiv2::ExifData& d) {
         d["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
         d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
         d["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
         d["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
       },
       "50", "1/250", "F/3", "400"},
      {"unsigned maximum",
       [](Exiv2::ExifData& d) {
         // 4294967295 is the largest unsigned 32-bit value; read as signed it would be -1 and
         // count as absent.
         d["Exif.Photo.FocalLength"] = Exiv2::URational(4294967295u, 1);
         d["Exif.Photo.ExposureTime"] = Exiv2::URational(4294967295u, 1);
         d["Exif.Photo.FNumber"] = Exiv2::URational(4294967295u, 1);
         d["Exif.Photo.ISOSpeedRatings"] = uint16_t(65535);
       },
       "4294967295", "4294967295", "F/4294967295", "65535"},
      {"maximum over maximum",
       [](Exiv2::ExifData& d) {
         d["Exif.Photo.FocalLength"] = Exiv2::URational(4294967295u, 4294967295u);
         // 2147483648 / 4294967295 is just over 0.5, so its reciprocal rounds to 2 and the text is
         // 1/2. The aperture has the inverse ratio, just under 2. ISO is not set and reads as 0.
         d["Exif.Photo.ExposureTime"] = Exiv2::URational(2147483648u, 4294967295u);
         d["Exif.Photo.FNumber"] = Exiv2::URational(4294967295u, 2147483648u);
       },
       "1", "1/2", "F/2", "0"},
      {"zero denominators",
       [](Exiv2::ExifData& d) {
         // Each fraction reads as 0, which the rows show in their own way: 0 for the focal length,
         // dots for the exposure and F/0 for the aperture.
         d["Exif.Photo.FocalLength"] = Exiv2::URational(0, 0);
         d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 0);
         d["Exif.Photo.FNumber"] = Exiv2::URational(4294967295u, 0);
       },
       "0", "...", "F/0", "0"},
      {"signed types",
       [](Exiv2::ExifData& d) {
         // A negative value reads as 0, also when the sign sits in the denominator. The positive
         // 56/10 in the signed type is still taken, as 5.6, and rounds to F/6.
         d["Exif.Photo.FocalLength"] = Exiv2::Rational(-35, 1);
         d["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, -60);
         d["Exif.Photo.FNumber"] = Exiv2::Rational(56, 10);
         d["Exif.Photo.ISOSpeedRatings"] = int16_t(-1);
       },
       "0", "...", "F/6", "0"},
      {"a LONG beyond an int",
       [](Exiv2::ExifData& d) {
         d["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
         // Does not fit an int, so it reads as 0 and not as a wrapped negative number.
         d["Exif.Photo.ISOSpeedRatings"] = uint32_t(4294967295u);
       },
       "0", "...", "F/8", "0"},
  };
  const TExifWords words;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file starts without EXIF and the block is built from an empty ExifData, so a tag the
    // case leaves out is truly absent.
    const std::string path = WriteJpeg(dir, "t.jpg", false, 0, 0, 0);
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData d;
    d["Exif.Image.Make"] = "Maker";
    c.tags(d);
    image->setExifData(d);
    image->writeMetadata();
    TImageEnIO io;
    io.ParamsFromFile(path);
    const auto rows = ExifGridValues(&io.Params, words);
    EXPECT_EQ(rows[3], QString::fromUtf8(c.focal) + QString::fromUtf8(" мм"));
    EXPECT_EQ(rows[4], c.exposure);
    EXPECT_EQ(rows[5], c.aperture);
    EXPECT_EQ(rows[6], c.iso);
  }
}

// Below one second the text is 1 over the rounded reciprocal, from one second up the number
// itself. A negative value, NaN and a value so small that its reciprocal is 1e300 give dots.
TEST(ExifGrid, ExposureTextsNeverDivideIntoNonsense) {
  EXPECT_EQ(ExposureText(1.0 / 3), "1/3");
  EXPECT_EQ(ExposureText(0.6), "1/2");  // 1.67 rounds to 2
  EXPECT_EQ(ExposureText(1.5), "1.5");
  EXPECT_EQ(ExposureText(30), "30");
  EXPECT_EQ(ExposureText(-1), "...");
  EXPECT_EQ(ExposureText(std::nan("")), "...");
  EXPECT_EQ(ExposureText(1e-300), "...");
}

TEST(Thumbnails, CellSizesAndTheModernFrameWindow) {
  EXPECT_EQ(ThumbnailCellSize(0), QSize(75, 75));
  EXPECT_EQ(ThumbnailCellSize(1), QSize(102, 100));
  EXPECT_EQ(ThumbnailCellSize(2), QSize(130, 125));
  EXPECT_EQ(ThumbnailCellSize(3), QSize(170, 160));
  EXPECT_EQ(ThumbnailCellSize(7), QSize(102, 100));
  // A QRect made from two points includes both corners, so this window covers x 32 to 153 and y 49
  // to 139. In the smaller cell the edges just past it, 154 and 140, scale to 83.55 and 74.47,
  // round to 84 and 74 and lose one, which gives 83 and 73.
  EXPECT_EQ(ModernFrameWindow(188, 188), QRect(QPoint(32, 49), QPoint(153, 139)));
  // 102 x 32/188 = 17.36, 102 x 154/188 = 83.55; 100 x 49/188 = 26.06, 100 x 140/188 = 74.47.
  EXPECT_EQ(ModernFrameWindow(102, 100), QRect(QPoint(17, 26), QPoint(83, 73)));
}

TEST(Favourites, KeptInOrderWithDuplicatesAcrossSaveAndLoad) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/Favorites.lst";
  EXPECT_TRUE(LoadFavourites(file).isEmpty());  // missing file: an empty list
  const QStringList folders{"/home/a/Photos", "/mnt/b", "/home/a/Photos", QString::fromUtf8("/home/a/Фото")};
  TFileFailure why;
  // The second argument is the list as last read, here from a missing file. The saved text is
  // UTF-8 with CRLF after each folder, the last one too.
  ASSERT_TRUE(SaveFavourites(file, ReadFavouritesFile(file), folders, &why)) << why.text;
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QString::fromUtf8("/home/a/Photos\r\n/mnt/b\r\n/home/a/Photos\r\n/home/a/Фото\r\n").toUtf8());
  EXPECT_EQ(LoadFavourites(file), folders);
  EXPECT_FALSE(SaveFavourites(dir.path() + "/missing/Favorites.lst", TStringList(), folders, &why));
  EXPECT_NE(why.text.find("Favorites.lst"), std::string::npos) << why.text;
}
