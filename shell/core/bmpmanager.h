// The history store: up to seven snapshots of the document with their captions. Snapshots
// are 24-bit copies (alpha dropped); a restored state is opaque.
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/iebitmap.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class TBmpManager {
public:
  static constexpr int kSlots = 8;
  static constexpr int kMaxStates = 7;
  static constexpr int kMaxCaption = 128;

  TBmpManager() = default;
  TBmpManager(const TBmpManager&) = delete;
  TBmpManager& operator=(const TBmpManager&) = delete;

  int Count() const { return FCount; }
  int Current() const { return FCurrent; }

  // Records a state after the current one (dropping the states after it); the oldest goes
  // when seven are kept (before the copy is made, when no state lies after the current
  // one). False when the copy could not be made.
  bool Add(const TBitmap32& bitmap, const QString& caption);
  bool LoadItem(int index);
  // The snapshot of a state (null for an invalid index); makes it current.
  const TIEBitmap* GetBitmap(int index);
  // The snapshot of a state (null for an invalid index), shared with whoever keeps it beyond
  // the history's own life of it; the current state stays as it is.
  std::shared_ptr<const TIEBitmap> Snapshot(int index) const;
  // Copies a state into a 32-bit bitmap (opaque) and makes it current; false for an
  // invalid index, `dest` then unchanged.
  bool RestoreTo(int index, TBitmap32& dest);
  bool GetUndoRedoCaptions(int index, QString& undoCaption, QString& redoCaption);
  void TruncateRedo();
  QStringList GetCaptionList() const;
  QString Caption(int index) const;
  // Renames a state (cut to kMaxCaption); nothing for an invalid index.
  void SetCaption(int index, const QString& caption);
  void FreeItem(int slot);

private:
  bool Valid(int index) const { return index >= 0 && index < FCount; }
  void DropOldest();
  std::array<std::shared_ptr<const TIEBitmap>, kSlots> FItems;
  std::array<QString, kSlots> FCaptions;
  std::array<bool, kSlots> FLoaded{};
  int FCount = 0;
  int FCurrent = -1;
};
