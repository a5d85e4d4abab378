#include "browser/batch.h"

#include "imageops/imageenproc.h"
#include "platform/forms/platformtexts.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysutils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

TResampleFilter BatchFilterCode(int item) {
  static const TResampleFilter codes[] = {
      TResampleFilter(0), TResampleFilter(1), TResampleFilter(3),  TResampleFilter(4),
      TResampleFilter(5), TResampleFilter(9), TResampleFilter(10), TResampleFilter(11)};
  if (item < 0 || item > 7) item = 4;
  return codes[item];
}

QString BatchNumber(int position) {
  if (position < 100) return QString::number(position).rightJustified(3, '0');
  return QString::number(position);
}

QString BatchExtension(bool onlyName, int format, const QString& source) {
  if (onlyName) return ExtractFileExt(source);
  switch (format) {
    case bfBMP: return ".bmp";
    case bfTIFF: return ".tif";
    case bfPNG: return ".png";
    case bfGIF: return ".gif";
    default: return ".jpg";
  }
}

QString BatchNamePart(const TBatchNaming& naming, int index, const QString& source) {
  const QString name = ExtractFileName(source);
  const QString bare = name.left(name.size() - ExtractFileExt(name).size());
  switch (naming.scheme) {
    case TNameScheme::Same: return bare;
    case TNameScheme::Add: return bare + " " + naming.addWord;
    case TNameScheme::Sequence:
      if (naming.addSeq == kOnlyNumber) return BatchNumber(index + 1);
      return naming.addSeq + BatchNumber(index + 1);
  }
  return bare;
}

QStringList BatchOutputPaths(const TBatchNaming& naming, const QStringList& sources) {
  QStringList out;
  for (int i = 0; i < sources.size(); ++i)
    out << JoinPath(naming.folder, BatchNamePart(naming, i, sources[i]) +
                                       BatchExtension(naming.onlyName, naming.format, sources[i]));
  return out;
}

namespace {

// One spelling per file, so that two names of the same file compare equal: links followed
// for a file that exists, else for its folder.
QString Canonical(const QString& path) {
  if (path.isEmpty()) return {};
  const QFileInfo info(path);
  if (info.exists()) return info.canonicalFilePath();
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + '/' + info.fileName();
}

// The name with " (2)", " (3)", ... before its extension: the first that is not taken and
// names no file.
QString NumberedName(const QString& path, const QSet<QString>& taken) {
  const QString ext = ExtractFileExt(path);
  const QString stem = path.left(path.size() - ext.size());
  for (int n = 2;; ++n) {
    const QString candidate = stem + " (" + QString::number(n) + ")" + ext;
    const QString key = Canonical(candidate);
    if (!taken.contains(key) && !QFileInfo::exists(key)) return candidate;
  }
}

}  // namespace

std::vector<int> BatchCollisions(const QStringList& sources, const QStringList& outputs) {
  QSet<QString> sourceSet, seen;
  for (const QString& s : sources) sourceSet.insert(Canonical(s));
  std::vector<int> clashes;
  for (int i = 0; i < outputs.size(); ++i) {
    const QString out = Canonical(outputs[i]);
    if (out.isEmpty()) continue;
    if (sourceSet.contains(out) || seen.contains(out) || QFileInfo::exists(out))
      clashes.push_back(i);
    seen.insert(out);
  }
  return clashes;
}

QStringList ResolveCollisions(const QStringList& sources, const QStringList& outputs,
                              TClashAnswer answer) {
  const std::vector<int> clashes = BatchCollisions(sources, outputs);
  QStringList result = outputs;
  if (answer == TClashAnswer::Overwrite) return result;
  if (answer == TClashAnswer::Skip) {
    for (int i : clashes) result[i].clear();
    return result;
  }
  // Number: names already taken are the sources, every output that keeps its name, and
  // each new name as it is given.
  QSet<QString> taken;
  for (const QString& s : sources) taken.insert(Canonical(s));
  std::vector<bool> clashing(size_t(outputs.size()), false);
  for (int i : clashes) clashing[size_t(i)] = true;
  for (int i = 0; i < outputs.size(); ++i)
    if (!clashing[size_t(i)]) taken.insert(Canonical(outputs[i]));
  for (int i : clashes) {
    result[i] = NumberedName(outputs[i], taken);
    taken.insert(Canonical(result[i]));
  }
  return result;
}

bool IsBatchListName(const QString& name) {
  return IsPlainFileName(name) && name != "." && !name.contains("..");
}

bool SaveBatchList(const QString& folder, const QString& name, const QStringList& paths,
                   QString* error) {
  if (!IsBatchListName(name)) {
    if (error) *error = name;
    return false;
  }
  if (!DirectoryExists(folder) && !ForceDirectories(folder)) {
    if (error) *error = folder;
    return false;
  }
  return TStringList(paths).TrySaveToFile(JoinPath(folder, name), error);
}

bool LoadBatchList(const QString& fileName, QStringList& paths, QString* error) {
  TStringList list;
  if (!list.TryLoadFromFile(fileName, error)) return false;
  paths = list.Lines();
  return true;
}

void Masker(TIEBitmap& layer, const TIEBitmap& mask) {
  const int w = std::min(layer.Width(), mask.Width()), h = std::min(layer.Height(), mask.Height());
  TIEBitmap& alpha = layer.AlphaChannel();
  for (int y = 0; y < h; ++y) {
    uint8_t* a = alpha.ScanLine(y);
    if (mask.PixelFormat() == ie8g) {
      std::copy_n(mask.ScanLine(y), w, a);
    } else if (mask.PixelFormat() == ie24RGB) {
      const TRGB* m = mask.RGBLine(y);
      for (int x = 0; x < w; ++x) a[x] = m[x].r;
    } else {
      for (int x = 0; x < w; ++x) a[x] = mask.PixelRGB(x, y).r;
    }
  }
}

void AdaptiveSharpen(TIEBitmap& bitmap) {
  if (bitmap.IsEmpty()) return;
  if (bitmap.PixelFormat() != ie24RGB) bitmap.SetPixelFormat(ie24RGB);
  const int w = bitmap.Width(), h = bitmap.Height();
  // The soft edge map: edges, blurred, with more contrast.
  TImageEnProc edges;
  *edges.IEBitmap() = bitmap;
  edges.IEBitmap()->RemoveAlphaChannel();
  edges.Sobel();
  edges.Blur(double(Round((w + h) / 350.0)));
  edges.Contrast(50);
  // The sharpened copy, shown through the edge map.
  TImageEnProc sharp;
  *sharp.IEBitmap() = bitmap;
  sharp.IEBitmap()->RemoveAlphaChannel();
  sharp.Sharpen(Round((w + h) / 68.0), 5);
  Masker(*sharp.IEBitmap(), *edges.IEBitmap());
  TIELayer base, top;
  base.Bitmap = std::move(bitmap);
  base.Bitmap.RemoveAlphaChannel();
  top.Bitmap = std::move(*sharp.IEBitmap());
  TIEBitmap merged;
  IEMergeLayers({&base, &top}, clBlack, merged);
  bitmap = std::move(merged);
}

int BatchFollowingSide(int side, int ratioFrom, int ratioTo) {
  if (ratioFrom <= 0 || ratioTo <= 0) return std::clamp(side, 1, 15000);
  return std::clamp(Round(double(side) * ratioTo / ratioFrom), 1, 15000);
}

void BatchResize(TIEBitmap& bitmap, const TBatchSettings& s) {
  TImageEnProc proc;
  *proc.IEBitmap() = std::move(bitmap);
  const TResampleFilter f = BatchFilterCode(s.filterItem);
  if (!s.keepProportions) proc.Resample(s.width, s.height, f);
  else if (s.alignWidth) proc.Resample(s.width, -1, f);
  else proc.Resample(-1, s.height, f);
  bitmap = std::move(*proc.IEBitmap());
  if (s.sharpen) AdaptiveSharpen(bitmap);
}

TIEBitmap ExifThumbnail160(const TIEBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w <= 0 || h <= 0) return {};
  int tw = 160, th = std::max(1, Round(160.0 * h / w));
  if (th > 160) {
    th = 160;
    tw = std::max(1, Round(160.0 * w / h));
  }
  TImageEnProc proc;
  *proc.IEBitmap() = bitmap;
  proc.Resample(tw, th, TResampleFilter(1));
  return std::move(*proc.IEBitmap());
}

namespace {

// Why a photo failed: the reason in the user's language where the program knows the error,
// and its message key for the closing window.
TBatchProblem Problem(const QString& path, const std::exception& e) {
  const auto* io = dynamic_cast<const EIEIOError*>(&e);
  return {path, ExceptionText(e), io ? io->Key() : nullptr};
}

}  // namespace

bool PrepareBatchFolder(const QString& folder) {
  if (folder.trimmed().isEmpty()) return false;
  return DirectoryExists(folder) || (ForceDirectories(folder) && DirectoryExists(folder));
}

TBatchReport RunBatch(const TBatchSettings& s, const QStringList& sources,
                      const QStringList& outputs, TImageEnIO& io,
                      const std::function<void(int)>& progress) {
  const int n = int(sources.size());
  TBatchReport report;
  report.writtenTo = QStringList(n, QString());
  QStringList targets;
  for (int i = 0; i < n; ++i) targets << (i < outputs.size() ? outputs[i] : QString());
  // Each name's one spelling, worked out once: sources and outputs are compared by it.
  std::vector<QString> sourceKey(static_cast<size_t>(n)), targetKey(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    sourceKey[size_t(i)] = Canonical(sources[i]);
    targetKey[size_t(i)] = Canonical(targets[i]);
  }

  // Two outputs never share a name: the later one is numbered.
  QSet<QString> taken, seen;
  for (int i = 0; i < n; ++i) {
    taken.insert(sourceKey[size_t(i)]);
    if (!targets[i].isEmpty()) taken.insert(targetKey[size_t(i)]);
  }
  for (int i = 0; i < n; ++i) {
    if (targets[i].isEmpty()) continue;
    if (seen.contains(targetKey[size_t(i)])) {
      const QString given = NumberedName(targets[i], taken);
      report.renumbered.push_back({i, targets[i], given});
      targets[i] = given;
      targetKey[size_t(i)] = Canonical(given);
      taken.insert(targetKey[size_t(i)]);
    }
    seen.insert(targetKey[size_t(i)]);
  }

  // The entries that read each source file, in list order.
  QHash<QString, std::vector<int>> readers;
  for (int i = 0; i < n; ++i) readers[sourceKey[size_t(i)]].push_back(i);

  enum class TState { Open, Waiting, Written, NotWritten };
  std::vector<TState> state(size_t(n), TState::Open);
  // Outputs that replace a source of the list, complete in their temporary files.
  struct TWaiting {
    int index;
    QString key;  // the source file it replaces
    std::unique_ptr<TReplacingFile> file;
  };
  std::vector<TWaiting> waiting;
  auto written = [&](int i) {
    state[size_t(i)] = TState::Written;
    report.writtenTo[i] = targets[i];
    ++report.written;
  };
  auto notWritten = [&](int i, const std::exception& e) {
    state[size_t(i)] = TState::NotWritten;
    report.failed.push_back(Problem(targets[i], e));
  };

  // Puts waiting outputs in place once every entry that reads the file they replace has
  // read it (entries up to `last`), those that would lose a photo left out.
  auto settle = [&](int last) {
    std::vector<TWaiting*> group;
    for (TWaiting& w : waiting)
      if (readers[w.key].back() <= last) group.push_back(&w);
    const auto inGroup = [&](int index) {
      return std::any_of(group.begin(), group.end(), [&](const TWaiting* w) { return w->index == index; });
    };
    // The photo of a replaced source is kept when the output is that source's own result,
    // or when an entry of that source has its output in place or going in place with it.
    for (bool changed = true; changed;) {
      changed = false;
      for (auto it = group.begin(); it != group.end();) {
        TWaiting& w = **it;
        bool kept = false, undecided = false;
        for (int e : readers[w.key]) {
          if (e == w.index || state[size_t(e)] == TState::Written) kept = true;
          else if (state[size_t(e)] == TState::Waiting) (inGroup(e) ? kept : undecided) = true;
        }
        if (kept) {
          ++it;
          continue;
        }
        if (!undecided) {
          w.file->Cancel();
          notWritten(w.index, EIEIOError("The file \"" + targets[w.index].toStdString() +
                                             "\" was not written: it would replace the photo \"" +
                                             w.key.toStdString() + "\", which was not processed.",
                                         kBatchKeyPhotoKept));
        }
        it = group.erase(it);
        changed = true;
      }
    }
    if (!group.empty()) {
      std::vector<TReplacingFile*> files;
      for (TWaiting* w : group) files.push_back(w->file.get());
      TFileFailure why;
      const bool done = CommitReplacingFiles(files, &why);
      for (TWaiting* w : group)
        if (done) written(w->index);
        else notWritten(w->index, EIEIOError(why.text, why.key));
    }
    std::erase_if(waiting, [&](const TWaiting& w) { return state[size_t(w.index)] != TState::Waiting; });
  };

  for (int i = 0; i < n; ++i) {
    const QString source = sources[i];
    const QString target = targets[i];
    if (target.isEmpty()) {
      state[size_t(i)] = TState::NotWritten;
      ++report.skipped;
    } else if (s.onlyName && sourceKey[size_t(i)] == targetKey[size_t(i)]) {
      written(i);  // the copy would be the file itself
    } else {
      // The bytes of the output: the source's own when only renaming (a copy; the source
      // stays where it is), else the picture decoded, resized when asked and encoded.
      std::vector<uint8_t> bytes;
      bool made = false;
      if (s.onlyName) {
        try {
          bytes = IEReadFile(source.toStdString());
          made = true;
        } catch (const std::exception& e) {
          notWritten(i, e);
        }
      } else {
        bool decoded = false;
        try {
          io.LoadFromFile(source.toStdString());
          decoded = true;
        } catch (const std::exception& e) {
          state[size_t(i)] = TState::NotWritten;
          report.unreadable.push_back(Problem(source, e));
        }
        if (decoded) {
          try {
            TIEBitmap& bmp = io.IEBitmap();
            if (s.resize) BatchResize(bmp, s);
            if (s.format == bfJPEG) {
              if (bmp.PixelFormat() != ie24RGB) bmp.SetPixelFormat(ie24RGB);
              io.Params.JPEG_Quality = s.quality;
              io.Params.EXIF_HasEXIFData = true;
              io.Params.EXIF_Software = kIESoftwareName;  // as every other save
              io.Params.EXIF_Bitmap = ExifThumbnail160(bmp);
            }
            const TIOFileType type = IEFileTypeFromExtension(target.toStdString());
            if (type == ioUnknown)
              throw EIEIOError("The file name \"" + target.toStdString() +
                               "\" has no picture format extension the program writes.");
            bytes = io.SaveToBuffer(type);
            made = true;
          } catch (const std::exception& e) {
            notWritten(i, e);
          }
        }
      }
      if (made) {
        // Written beside the output under a temporary name; put in place at once unless
        // it replaces a source of the list.
        auto file = std::make_unique<TReplacingFile>();
        TFileFailure why;
        const bool complete = file->Open(target.toStdString(), &why) &&
                              (file->Write(bytes.data(), bytes.size()), file->Finish(&why));
        const QString& key = targetKey[size_t(i)];
        if (!complete) {
          notWritten(i, EIEIOError(why.text, why.key));
        } else if (readers.contains(key)) {
          state[size_t(i)] = TState::Waiting;
          waiting.push_back({i, key, std::move(file)});
        } else if (file->Commit(&why)) {
          written(i);
        } else {
          notWritten(i, EIEIOError(why.text, why.key));
        }
      }
    }
    settle(i);
    if (progress) progress(i);
  }
  return report;
}
