/*
 * Keeps the history as an unbroken run of states from slot 0, with snapshot, caption and loaded
 * flag at the same index of three parallel arrays. Add appends behind the current state. LoadItem,
 * GetBitmap, RestoreTo and GetUndoRedoCaptions move the current state when they succeed, and that
 * position decides which states the next Add discards.
 */
#include "shell/core/bmpmanager.h"

#include <new>
#include <stdexcept>
#include <utility>

bool TBmpManager::Add(const TBitmap32& bitmap, const QString& caption) {
  // When seven states are kept and none lies after the current one, the oldest goes before
  // the copy is made: a big picture's history then never holds eight snapshots at once.
  // Should the copy fail, that state is gone all the same.
  if (FCount >= kMaxStates && FCurrent == FCount - 1) DropOldest();
  std::shared_ptr<TIEBitmap> copy;
  try {
    copy = std::make_shared<TIEBitmap>();
    copy->Assign(bitmap, false);
  } catch (const std::exception&) {
    return false;
  }
  // The later states go only once the copy exists, so a failed copy leaves them in place. With
  // state 2 current out of 5, slots 3 and 4 are freed, the new state takes slot 3 and the count
  // becomes 4.
  if (FCurrent < FCount - 1) TruncateRedo();
  if (FCount >= kMaxStates) DropOldest();
  ++FCurrent;
  FItems[size_t(FCurrent)] = std::move(copy);
  FCaptions[size_t(FCurrent)] = caption.left(kMaxCaption);
  FLoaded[size_t(FCurrent)] = true;
  FCount = FCurrent + 1;
  return true;
}

// Needs a full history whose last state is current, because count and current are set outright to
// 6 and 5. Each remaining state moves down one index.
void TBmpManager::DropOldest() {
  FreeItem(0);
  for (int i = 1; i < kMaxStates; ++i) {
    FItems[size_t(i - 1)] = std::move(FItems[size_t(i)]);
    FCaptions[size_t(i - 1)] = std::move(FCaptions[size_t(i)]);
    FLoaded[size_t(i - 1)] = FLoaded[size_t(i)];
  }
  FItems[kMaxStates - 1].reset();
  FCaptions[kMaxStates - 1].clear();
  FLoaded[kMaxStates - 1] = false;
  FCount = kMaxStates - 1;
  FCurrent = kMaxStates - 2;
}

bool TBmpManager::LoadItem(int index) {
  if (!Valid(index)) return false;
  FCurrent = index;
  return true;
}

const TIEBitmap* TBmpManager::GetBitmap(int index) {
  if (!Valid(index) || !FItems[size_t(index)]) return nullptr;
  FCurrent = index;
  return FItems[size_t(index)].get();
}

std::shared_ptr<const TIEBitmap> TBmpManager::Snapshot(int index) const {
  return Valid(index) ? FItems[size_t(index)] : nullptr;
}

bool TBmpManager::RestoreTo(int index, TBitmap32& dest) {
  const TIEBitmap* snap = GetBitmap(index);
  if (!snap) return false;
  snap->AssignTo(dest, false);
  return true;
}

// A caption names the step that led to its state: at state 3, undo shows caption 3 and redo
// caption 4.
bool TBmpManager::GetUndoRedoCaptions(int index, QString& undoCaption, QString& redoCaption) {
  if (!Valid(index)) return false;
  undoCaption = index == 0 ? QString() : FCaptions[size_t(index)];
  redoCaption = index == FCount - 1 ? QString() : FCaptions[size_t(index + 1)];
  FCurrent = index;
  return true;
}

void TBmpManager::TruncateRedo() {
  for (int i = FCurrent + 1; i < FCount; ++i) FreeItem(i);
  FCount = FCurrent + 1;
}

QStringList TBmpManager::GetCaptionList() const {
  QStringList list;
  for (int i = 0; i < FCount; ++i) list << FCaptions[size_t(i)];
  return list;
}

QString TBmpManager::Caption(int index) const { return Valid(index) ? FCaptions[size_t(index)] : QString(); }

void TBmpManager::SetCaption(int index, const QString& caption) {
  if (Valid(index)) FCaptions[size_t(index)] = caption.left(kMaxCaption);
}

// Releases only the history's own reference, so a pointer from Snapshot keeps its pixels. The
// counters are left to the caller.
void TBmpManager::FreeItem(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  FItems[size_t(slot)].reset();
  FCaptions[size_t(slot)].clear();
  FLoaded[size_t(slot)] = false;
}
