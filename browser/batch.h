// The batch's rules and its run, without a window: output names, the resampling filter
// table, the check for outputs that would replace files, batch list files, the resize with
// adaptive sharpening, and the run over a list.
#pragma once

#include "imageops/resample.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TIEBitmap;
class TImageEnIO;

// Output formats, by item of the format combo.
enum TBatchFormat : int { bfBMP = 0, bfJPEG = 1, bfTIFF = 2, bfPNG = 3, bfGIF = 4 };
// Naming schemes: the source's name, the source's name and a word, a number.
enum class TNameScheme { Same, Add, Sequence };

// The last item of the prefix combo: bare numbers.
inline const QString kOnlyNumber = QString::fromUtf8("> Только номер");

// The resampling filter of an item of the filter combo (0..7); item 4's for anything else.
TResampleFilter BatchFilterCode(int item);
// A position counted from 1: "001".."099", then "100", "101", ...
QString BatchNumber(int position);
// The extension of an output (with its dot): the source's own when only renaming, else that
// of the format.
QString BatchExtension(bool onlyName, int format, const QString& source);

struct TBatchNaming {
  TNameScheme scheme = TNameScheme::Sequence;
  QString addWord = QString::fromUtf8("копия");
  QString addSeq = QString::fromUtf8("Фото №");
  bool onlyName = false;
  int format = bfJPEG;
  QString folder;  // output folder
};
// The name of the output of entry index (from 0) without folder and extension.
QString BatchNamePart(const TBatchNaming& naming, int index, const QString& source);
// The full output paths of a list, in list order.
QStringList BatchOutputPaths(const TBatchNaming& naming, const QStringList& sources);

// Outputs that would replace a file: one that exists, one that is a source of the list, or
// one an earlier entry already writes. The indexes of such entries, in list order.
std::vector<int> BatchCollisions(const QStringList& sources, const QStringList& outputs);
// What the user chose for them.
enum class TClashAnswer { Overwrite, Skip, Number };
// The outputs after the answer: unchanged for Overwrite; an empty text (entry skipped) for
// Skip; for Number, the colliding names get " (2)", " (3)", ... before the extension, the
// first free one that no file, source or other output uses.
QStringList ResolveCollisions(const QStringList& sources, const QStringList& outputs,
                              TClashAnswer answer);

// Batch list files: a name typed by the user, in the folder "Batch" (of the program folder,
// or of the user's settings folder for an installed copy: WritePath / ReadFolders).
inline constexpr const char* kBatchFolder = "Batch";
// A usable name is not empty and holds no separator and no "..".
bool IsBatchListName(const QString& name);
// Writes the list (creating the folder when missing). False with the reason on failure.
bool SaveBatchList(const QString& folder, const QString& name, const QStringList& paths,
                   QString* error = nullptr);
// Reads a list file; false with the reason (and paths untouched) when it cannot be read.
bool LoadBatchList(const QString& fileName, QStringList& paths, QString* error = nullptr);

// What the run does to each photo.
struct TBatchSettings {
  bool onlyName = false;  // copy under the new name, nothing else
  bool resize = false;
  bool keepProportions = true;
  bool alignWidth = true;  // with proportions kept: the width is set (else the height)
  int width = 800;
  int height = 600;
  int filterItem = 4;
  bool sharpen = false;
  int format = bfJPEG;
  int quality = 80;
};

// The size field that follows the other while proportions are kept: `side` scaled by
// ratioTo / ratioFrom, rounded (halves to even), within the fields' range 1..15000.
int BatchFollowingSide(int side, int ratioFrom, int ratioTo);

// Resizes a picture by the settings (and sharpens it when asked).
void BatchResize(TIEBitmap& bitmap, const TBatchSettings& settings);
// Sharpening that shows along edges and fades out in flat areas: a sharpened copy laid over
// the picture through a soft edge map of it.
void AdaptiveSharpen(TIEBitmap& bitmap);
// The alpha of layer := the red value of mask at the same place (same size).
void Masker(TIEBitmap& layer, const TIEBitmap& mask);

// A 160-pixel EXIF thumbnail of a picture (160 on its longer side), or an empty bitmap.
TIEBitmap ExifThumbnail160(const TIEBitmap& bitmap);

// One photo the run could not handle.
struct TBatchProblem {
  QString path;                // the source that could not be read, or the output not written
  QString reason;              // the error's own text
  const char* key = nullptr;   // the message key of the reason's translation, or nullptr
};
// An output the run gave a numbered name, since an earlier entry writes the planned one.
struct TBatchRenumbered {
  int index = 0;
  QString planned;
  QString given;
};
struct TBatchReport {
  int written = 0;
  QStringList writtenTo;                  // by entry: the file its photo was written to, or empty
  std::vector<TBatchProblem> unreadable;  // sources that could not be decoded
  std::vector<TBatchProblem> failed;      // outputs that could not be written
  int skipped = 0;                        // entries without an output (the user chose to skip them)
  std::vector<TBatchRenumbered> renumbered;
};
// The message key of an output left unwritten because it would replace a photo of the list
// that was not processed (its source could not be read, or its own output failed).
inline constexpr const char* kBatchKeyPhotoKept = "sm_BatchPhotoKept";
// Makes the output folder (with its parents) when it is missing. False, with nothing run,
// when there is no folder name or the folder cannot be made (a file in its place, no rights).
bool PrepareBatchFolder(const QString& folder);
// Runs the batch: for every source with a non-empty output, decode it into io's bitmap (not
// when only renaming), resize it when asked, and write it through a temporary file beside
// the output. Copies when only renaming; a source is never removed. progress(i) after each
// entry.
// No photo is lost, whatever the outputs replace: two outputs never share a name (a later
// one is numbered as ResolveCollisions numbers, and listed in `renumbered`); an output that
// replaces a source of the list waits in its temporary file until every entry of that source
// has read it, and then goes in place only when that photo is kept: the output is the
// source's own result, or the source's own output is in place or goes in place with it
// (outputs that replace each other's sources are put in place together, or not at all).
// Otherwise it is not written (kBatchKeyPhotoKept). Only one decoded picture is held at a time.
TBatchReport RunBatch(const TBatchSettings& settings, const QStringList& sources,
                      const QStringList& outputs, TImageEnIO& io,
                      const std::function<void(int)>& progress = {});
