/*
 * Finds card templates on disk, turns a template and its mask into one picture with alpha, and
 * writes pictures as new templates. A template is a pair of files, and CardMaskPath is the one
 * place that derives the mask's path, for reading and importing alike. MakeCard loads both files,
 * settles the page size, resizes the picture and then lays the mask on it. ImportTemplates goes
 * the other way: it encodes picture and mask in memory and hands them to WriteTemplate, which
 * commits the two together. No state is kept between calls.
 */
#include "projects/greetingcards.h"

#include "imageops/montage_filters.h"
#include "platform/forms/platformtexts.h"
#include "platform/gr32/color32.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/fileio.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/paths.h"
#include "projects/calendarwindows.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cmath>
#include <algorithm>
#include <exception>
#include <stdexcept>

bool IsCardGroupName(const QString& entryName) {
  if (entryName.size() <= 2 || !ExtractFileExt(entryName).isEmpty()) return false;
  // Unicode's line and paragraph separators have categories of their own, so the control character
  // test alone would let them through.
  return std::none_of(entryName.begin(), entryName.end(), [](QChar c) {
    const QChar::Category k = c.category();
    return c == u'/' || c == u'\\' || k == QChar::Other_Control || k == QChar::Separator_Line ||
           k == QChar::Separator_Paragraph;
  });
}

QStringList CardGroups(const QString& cardsFolder) {
  QStringList groups;
  for (const QString& name : ListFolders(cardsFolder))
    if (IsCardGroupName(name)) groups << name;
  return groups;
}

QStringList CardTemplates(const QString& groupFolder) { return ListFilePaths(groupFolder, QStringLiteral("*.jpg")); }

QStringList CardGroups(const QStringList& cardsFolders) {
  QStringList groups;
  for (const QString& folder : cardsFolders)
    for (const QString& name : CardGroups(folder))
      if (!groups.contains(name)) groups << name;
  // Names were gathered folder by folder; without this sort the groups found only in a later
  // folder would all stand at the end.
  std::sort(groups.begin(), groups.end(), NaturalLess);
  return groups;
}

QStringList CardTemplates(const QStringList& cardsFolders, const QString& group) {
  QStringList groupFolders;
  // Keeps the order of cardsFolders, because FirstFileIn below settles by it which copy of a
  // shared name is used.
  for (const QString& folder : cardsFolders) groupFolders << JoinPath(folder, group);
  QStringList paths;
  for (const QString& name : ListFilesOnce(groupFolders, QStringLiteral("*.jpg"))) paths << FirstFileIn(groupFolders, name);
  return paths;
}

// The ending is appended, not exchanged: "a.jpg" has the mask "a.jpg.jpeg", which the "*.jpg"
// listings above pass over.
QString CardMaskPath(const QString& templatePath) { return templatePath + QStringLiteral(".jpeg"); }

QSize CardPageSize(TCardSize option, QSize templateSize, QSize photoSize) {
  // Also keeps a zero height out of the division below.
  if (photoSize.width() <= 0 || photoSize.height() <= 0) return templateSize;
  switch (option) {
    case TCardSize::PhotoSize:
      return photoSize;
    case TCardSize::PhotoProportions: {
      const double ratio = double(photoSize.width()) / photoSize.height();
      // A template 800 wide with a 3000 x 2000 photo has ratio 1.5 and gets the height 533.
      const double h = std::nearbyint(templateSize.width() / ratio);
      // Capped before the cast, since converting a double beyond int's range is undefined: a photo
      // of 1 x 2000000000 would ask an 800 wide template for 1.6e12 rows.
      return {templateSize.width(), std::isfinite(h) ? std::max(1, int(std::min(h, 1e9))) : 1};
    }
    case TCardSize::Template:
      break;
  }
  return templateSize;
}

// The file is looked for at each call, so a choice deleted in the meantime falls back to `first`,
// which is returned unchecked and may be empty.
QString ChooseCardTemplate(const QString& chosen, const QString& first) {
  return !chosen.isEmpty() && FileExists(chosen) ? chosen : first;
}

void ApplyCardMask(TBitmap32& card, const TBitmap32& mask) {
  if (card.Empty() || mask.Empty()) return;
  TBitmap32 sized;
  // Resized in a copy, so the caller's mask keeps its size. One index can then walk both bitmaps,
  // as they have equal dimensions.
  sized.Assign(mask);
  TAIEffects().ResizeBitmap(sized, card.Width(), card.Height(), "Biline");
  const size_t n = size_t(card.Width()) * size_t(card.Height());
  TColor32* dst = card.Bits();
  const TColor32* src = sized.Bits();
  // The old alpha is dropped, not multiplied: 0xFF204060 under a mask pixel of intensity 128
  // becomes 0x80204060.
  for (size_t i = 0; i < n; ++i) dst[i] = (dst[i] & 0x00FFFFFFu) | (TColor32(Intensity(src[i])) << 24);
}

bool MakeCard(const QString& templatePath, TCardSize option, QSize photoSize, TBitmap32& card, QString& failedFile) {
  // Emptied first, so that no early return leaves an earlier card behind.
  card.SetSize(0, 0);
  TBitmap32 picture, mask;
  const QString maskPath = CardMaskPath(templatePath);
  try {
    // Set before each attempt, so that a plain return and an exception from the loader both leave
    // the name of the file in hand.
    failedFile = templatePath;
    if (templatePath.isEmpty() || !FileExists(templatePath)) return false;
    LoadPictureFile(templatePath, picture);
    failedFile = maskPath;
    if (!FileExists(maskPath)) return false;
    LoadPictureFile(maskPath, mask);
  } catch (const std::exception&) {
    return false;
  }
  if (picture.Empty() || mask.Empty()) return false;
  failedFile.clear();
  const QSize page = CardPageSize(option, {picture.Width(), picture.Height()}, photoSize);
  TAIEffects().ResizeBitmap(picture, page.width(), page.height(), "Bicube");
  // Comes after the resize, so the mask is stretched once, straight to the final page size.
  ApplyCardMask(picture, mask);
  card = std::move(picture);
  return true;
}

// ---- Import ----

QString ImportGroupName(const QString& typed) {
  // The rule is applied to the trimmed text: " ab " becomes "ab" and is refused for its length.
  const QString name = typed.trimmed();
  return IsCardGroupName(name) ? name : QString();
}

QString ImportedTemplateName(bool keepNames, const QString& fileName, int index) {
  if (!keepNames) return QStringLiteral("Template") + QString::number(index);
  const QString name = ExtractFileName(fileName);
  // Cuts the last extension alone: "a.b.png" becomes "a.b".
  return name.left(name.size() - ExtractFileExt(name).size());
}

namespace {

// Shared by ExistingTemplateFiles and ImportTemplates, so the files reported are the files
// written. With keepNames, a.png and a.jpg lead to one path: the later in the list takes the
// earlier one's place and is noted in `replaced`.
QString PicturePath(const TTemplateImport& job, int index) {
  return JoinPath(job.groupFolder, ImportedTemplateName(job.keepNames, job.files[index], index) + QStringLiteral(".jpg"));
}

// Writes a template's picture and mask as one: both or neither (the mask is renamed into
// place first). Throws EIEIOError with the reason.
void WriteTemplate(const QString& picture, const std::vector<uint8_t>& pictureBytes, const std::vector<uint8_t>& maskBytes) {
  TReplacingFile pictureFile, maskFile;
  TFileFailure why;
  // The mask is not opened when the picture's file fails, so `why` keeps the first reason.
  bool written = pictureFile.Open(picture.toStdString(), &why) && maskFile.Open(CardMaskPath(picture).toStdString(), &why);
  if (written) {
    // A failed write is reported by the commit.
    pictureFile.Write(pictureBytes.data(), pictureBytes.size());
    maskFile.Write(maskBytes.data(), maskBytes.size());
    // CardTemplates lists a template by its picture, so with the mask in place first a new
    // template is not listed before it is complete.
    TReplacingFile* const both[] = {&maskFile, &pictureFile};
    written = CommitReplacingFiles(both, &why);
  }
  if (!written) throw EIEIOError(why.text, why.key);
}

// What a file is now, to tell whether a failed import left it as it was.
struct TFileState {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{};
  // Two missing files are equal, as both hold the defaults. Device and inode reveal a file renamed
  // over the old one even when the size is the same; the time reveals one rewritten in place.
  bool operator==(const TFileState& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

TFileState StateOf(const QString& path) {
  TFileState state;
  struct stat st {};
  // A path that cannot be examined counts as missing.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return state;
  state.exists = true;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.size = st.st_size;
  state.changed = st.st_mtim;
  return state;
}

}  // namespace

// Follows the job's order, each picture before its mask. A mask without its picture is reported
// too.
QStringList ExistingTemplateFiles(const TTemplateImport& job) {
  QStringList found;
  for (int i = 0; i < job.files.size(); ++i) {
    const QString picture = PicturePath(job, i);
    for (const QString& path : {picture, CardMaskPath(picture)})
      if (FileExists(path)) found << path;
  }
  return found;
}

// Each file stands alone: an exception adds it to the skipped files and the loop goes on. The
// catch block appends one entry each to skipped, reasons and oldKept, which keeps the three lists
// parallel by index.
TImportOutcome ImportTemplates(const TTemplateImport& job, const std::function<void(int)>& progress) {
  TImportOutcome outcome;
  if (!ForceDirectories(job.groupFolder)) {
    outcome.folderMade = false;
    return outcome;
  }
  for (int i = 0; i < job.files.size(); ++i) {
    const QString source = JoinPath(job.sourceFolder, job.files[i]);
    const QString picture = PicturePath(job, i);
    const QString name = ImportedTemplateName(job.keepNames, job.files[i], i);
    // Taken before any work on this file, for the comparison in the catch block.
    const TFileState oldPicture = StateOf(picture), oldMask = StateOf(CardMaskPath(picture));
    try {
      TImageEnIO io;
      io.LoadFromFile(source.toStdString());
      TIEBitmap& bmp = io.IEBitmap();
      if (bmp.IsEmpty()) throw std::runtime_error("empty picture");
      // The mask: the alpha as grey, opaque = white.
      TIEBitmap grey(bmp.Width(), bmp.Height(), ie8g);
      // The alpha is read before MergeAlphaOver works on the bitmap, so the mask does not depend
      // on what that call leaves of it.
      if (const TIEBitmap* alpha = bmp.AlphaChannelIfAny()) {
        for (int y = 0; y < bmp.Height(); ++y)
          std::copy_n(alpha->ScanLine(y), bmp.Width(), grey.ScanLine(y));
      } else {
        grey.Fill(TRGB{255, 255, 255});
      }
      // A PNG's transparent parts become white in the picture.
      if (ExtractFileExt(source).toUpper() == QStringLiteral(".PNG")) bmp.MergeAlphaOver(TRGB{255, 255, 255});
      TImageEnIO maskIo(&grey);
      maskIo.Params.JPEG_Quality = 70;
      // Both files are encoded before WriteTemplate touches the target, so an encoder error leaves
      // an old template alone.
      const std::vector<uint8_t> maskBytes = maskIo.SaveToBuffer(ioJPEG);
      io.Params.JPEG_Quality = job.quality;
      const std::vector<uint8_t> pictureBytes = io.SaveToBuffer(ioJPEG);
      // Asked before the write, after which both files exist in any case.
      const bool existed = FileExists(picture) || FileExists(CardMaskPath(picture));
      WriteTemplate(picture, pictureBytes, maskBytes);
      ++outcome.imported;
      if (existed) outcome.replaced << name;
    } catch (const std::exception& e) {
      outcome.skipped << job.files[i];
      outcome.reasons << ExceptionText(e);
      // Told only when it is so: a failed rename may have replaced a file it could not put back.
      const bool wasThere = oldPicture.exists || oldMask.exists;
      // With neither file there before, nothing was kept and the entry is false.
      outcome.oldKept << (wasThere && StateOf(picture) == oldPicture && StateOf(CardMaskPath(picture)) == oldMask);
    }
    // Outside the try block, so skipped files are counted as well, and an exception from the
    // callback ends the import.
    if (progress) progress(i);
  }
  return outcome;
}

// The caller has to deal with folderMade == false itself: it is not read here, and such an outcome
// has no skipped files, so it would get the heading for full success.
QString ImportOutcomeMessage(const TImportOutcome& outcome, const std::function<QString(const char* key)>& text) {
  QStringList parts;
  if (outcome.skipped.isEmpty()) parts << text("sm_TemplatesImported");
  else if (outcome.imported > 0) parts << text("sm_TemplatesPartlyImported");
  else parts << text("sm_TemplatesNotImported");
  if (!outcome.replaced.isEmpty()) parts << text("sm_TemplatesReplaced") + "\n" + outcome.replaced.join('\n');
  if (!outcome.skipped.isEmpty()) {
    QStringList lines;
    for (qsizetype i = 0; i < outcome.skipped.size(); ++i) {
      QString line = outcome.skipped[i];
      // The bounds checks allow reasons and oldKept to be shorter than skipped; a missing entry
      // just leaves its text out.
      if (i < outcome.reasons.size()) line += QString::fromUtf8(" — ") + outcome.reasons[i];
      if (i < outcome.oldKept.size() && outcome.oldKept[i]) line += " " + text("sm_OldTemplateKept");
      lines << line;
    }
    parts << text("sm_TemplatesSkipped") + "\n" + lines.join('\n');
  }
  return parts.join(QStringLiteral("\n\n"));
}
