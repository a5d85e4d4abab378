// The browse page's rules that need no window: the EXIF grid's values, the favourites file,
// the thumbnail cell sizes and the frame window of the "modern" style.
#pragma once

#include "platform/rtl/stringlist.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

class TIOParams;

// Words the EXIF grid uses for its values, in the current language.
struct TExifWords {
  QString mm = QString::fromUtf8("мм");
  // Exposure programs 1..8: manual, automatic, aperture priority, shutter priority, slow,
  // sport, portrait, landscape.
  std::array<QString, 8> programs{
      QString::fromUtf8("Ручной"),        QString::fromUtf8("Автоматический"),
      QString::fromUtf8("Пр. диафрагмы"), QString::fromUtf8("Пр. выдержки"),
      QString::fromUtf8("Медленная"),     QString::fromUtf8("Спорт"),
      QString::fromUtf8("Портрет"),       QString::fromUtf8("Пейзаж")};
};

// The settings file the browser and the slideshow keep their keys in, and the favourite
// folders (both found through WritePath / ReadPath).
inline constexpr const char* kConfygFile = "Confyg.ini";
inline constexpr const char* kFavouritesFile = "Favorites.lst";

// The text shown where a value is unknown.
inline const QString kNoValue = QStringLiteral("...");

// Rows 2..9 of the EXIF grid (date, make, model, focal length, exposure, aperture, ISO,
// program) for a file's parameters; every row "..." when params is null or holds no EXIF.
std::array<QString, 8> ExifGridValues(const TIOParams* params, const TExifWords& words);
// The exposure time as the grid shows it: "1/250" below a second, the seconds from one
// second on ("2", "1.5"), "..." when unknown.
QString ExposureText(double seconds);

// Thumbnail cell size by the size combo's item (0..3); item 1's size for anything else.
QSize ThumbnailCellSize(int sizerIndex);
// Where the photo goes inside a cell of the "modern" style (relative to the cell).
QRect ModernFrameWindow(int cellWidth, int cellHeight);

// "Favorites.lst": one folder per line, CRLF, duplicates kept. A missing file reads as an
// empty list. Saving returns false (with the reason) when the file cannot be written.
QStringList LoadFavourites(const QString& fileName);
// The file as read, for writing it back: its lines, its form (so that lines the user did
// not change keep their bytes, also those that were not UTF-8) and whether it was there but
// could not be read.
TStringList ReadFavouritesFile(const QString& fileName);
// Writes the folders in the form of the file as read; a file that was there but could not
// be read is not written over (the folders it holds would be lost).
bool SaveFavourites(const QString& fileName, const TStringList& asRead, const QStringList& folders, TFileFailure* why);
