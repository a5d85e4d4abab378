#include "browser/browserrules.h"

#include "platform/ieimage/ieio.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysutils.h"

#include <cmath>

namespace {

// A real number in its shortest general form ("5.8", "50").
QString General(double v) { return QString::number(v, 'g', 15); }

}  // namespace

QString ExposureText(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return kNoValue;
  // From one second on, 1/t would round to 1 or 0: the seconds themselves say more.
  if (seconds >= 1) return General(seconds);
  const double reciprocal = 1.0 / seconds;
  if (!std::isfinite(reciprocal) || reciprocal > 1e9) return kNoValue;
  return "1/" + QString::number(Round(reciprocal));
}

std::array<QString, 8> ExifGridValues(const TIOParams* params, const TExifWords& words) {
  std::array<QString, 8> rows;
  rows.fill(kNoValue);
  if (!params || !params->EXIF_HasEXIFData) return rows;
  const TIOParams& p = *params;
  rows[0] = QString::fromStdString(p.EXIF_DateTime);
  rows[1] = QString::fromStdString(p.EXIF_Make);
  rows[2] = QString::fromStdString(p.EXIF_Model);
  rows[3] = General(p.EXIF_FocalLength) + " " + words.mm;
  rows[4] = ExposureText(p.EXIF_ExposureTime);
  // An F-number is an unsigned fraction up to 4294967295: 64 bits hold every rounding of it.
  const double f = std::isfinite(p.EXIF_FNumber) ? p.EXIF_FNumber : 0;
  rows[5] = "F/" + QString::number(Round64(f));
  rows[6] = QString::number(p.EXIF_ISOSpeedRatings[0]);
  const int program = p.EXIF_ExposureProgram;
  rows[7] = program >= 1 && program <= 8 ? words.programs[size_t(program - 1)] : kNoValue;
  return rows;
}

QSize ThumbnailCellSize(int sizerIndex) {
  switch (sizerIndex) {
    case 0: return {75, 75};
    case 2: return {130, 125};
    case 3: return {170, 160};
    default: return {102, 100};
  }
}

QRect ModernFrameWindow(int w, int h) {
  const int left = Round(w * 32.0 / 188), right = Round(w * 154.0 / 188);
  const int top = Round(h * 49.0 / 188), bottom = Round(h * 140.0 / 188);
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

TStringList ReadFavouritesFile(const QString& fileName) {
  TStringList list;
  list.TryLoadFromFile(fileName);  // an unreadable file is told and leaves the list empty
  return list;
}

QStringList LoadFavourites(const QString& fileName) { return ReadFavouritesFile(fileName).Lines(); }

bool SaveFavourites(const QString& fileName, const TStringList& asRead, const QStringList& folders, TFileFailure* why) {
  TStringList list = asRead;
  list.SetLines(folders);
  return list.TrySaveToFile(fileName, why);
}
