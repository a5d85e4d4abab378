// The history commands: recording a step, restoring a chosen state, undo and redo.
#include "shell/core/bmpmanager.h"
#include "shell/core/mainform.h"

#include "platform/gr32/resamplers.h"
#include "platform/forms/modal.h"

#include <QSignalBlocker>

namespace {

// Moves the history selection from code; the restore runs only where the caller asks for it.
void SelectLine(TListBox* list, int index) {
  const QSignalBlocker quiet(list);
  list->SetItemIndex(index);
}

}  // namespace

void TMainForm::SetUndoRedo(bool undo, bool redo) {
  N2_UndoM->SetEnabled(undo);
  ToolButton4->SetEnabled(undo);
  N2_RedoM->SetEnabled(redo);
  ToolButton5->SetEnabled(redo);
}

void TMainForm::StartHistory() {
  BmpManager.reset();  // the old states go before the new one is copied
  auto history = std::make_unique<TBmpManager>();
  history->Add(ImgView->Bitmap(), Messages("sm_SrcImage"));
  StartHistory(std::move(history));
}

void TMainForm::KeepSourceImage() {
  SourceImage->Share(ImgView->Bitmap(), BmpManager ? BmpManager->Snapshot(0) : nullptr);
}

void TMainForm::StartHistory(std::unique_ptr<TBmpManager> history) {
  BmpManager = std::move(history);
  HList->ClearItems();
  if (BmpManager->Count() > 0) {
    HList->SetItems(BmpManager->GetCaptionList());
    SelectLine(HList, 0);
  }
  SetUndoRedo(false, false);
  const QString undo = Messages("sm_Undo") + " ", redo = Messages("sm_Redo") + " ";
  N2_UndoM->SetCaption(undo);
  N2_RedoM->SetCaption(redo);
}

void TMainForm::RetranslateHistory(const TMessageTable& before) {
  if (!BmpManager) return;
  for (int i = 0; i < BmpManager->Count(); ++i)
    BmpManager->SetCaption(i, TranslateCaption(BmpManager->Caption(i), before, Messages));
  if (HList->ItemCount() == BmpManager->Count()) {
    const int line = HList->ItemIndex();
    for (int i = 0; i < BmpManager->Count(); ++i) HList->SetItem(i, BmpManager->Caption(i));
    SelectLine(HList, line);
  }
  ShowUndoRedoCaptions(BmpManager->Current());
}

void TMainForm::ShowUndoRedoCaptions(int line) {
  // The captions of the steps on either side of the current state (none at the ends).
  const bool valid = BmpManager && line >= 0 && line < BmpManager->Count();
  const QString undo = valid && line > 0 ? BmpManager->Caption(line) : QString();
  const QString redo = valid && line < BmpManager->Count() - 1 ? BmpManager->Caption(line + 1) : QString();
  const QString undoText = Messages("sm_Undo") + " " + undo, redoText = Messages("sm_Redo") + " " + redo;
  N2_UndoM->SetCaption(undoText);
  N2_UndoM->SetHint(undoText);
  ToolButton4->SetHint(undoText);
  N2_RedoM->SetCaption(redoText);
  N2_RedoM->SetHint(redoText);
  ToolButton5->SetHint(redoText);
}

void TMainForm::CommitHistoryStep(const QString& caption) {
  if (!BmpManager) return;
  // The backup becomes the photo as recorded: it shares the new snapshot, so its old pixels
  // go before the snapshot is copied. Without a snapshot it holds a copy of its own.
  PanelBackup->Clear();
  int selW = -1, selH = -1;
  if (const TIEBitmap* sel = BmpManager->GetBitmap(HList->ItemIndex())) {
    selW = sel->Width();
    selH = sel->Height();
  }
  SetUndoRedo(true, false);
  const bool added = BmpManager->Add(ImgView->Bitmap(), caption);
  try {
    PanelBackup->Share(ImgView->Bitmap(), added ? BmpManager->Snapshot(BmpManager->Current()) : nullptr);
  } catch (const EBitmapAllocError&) {
    // No room for a copy beside a failed step: the backup stays empty, which the panels
    // treat as nothing to put back.
  }
  HList->SetItems(BmpManager->GetCaptionList());  // a failed step may still drop the oldest
  if (!added) ShowErrorMessage(Messages("sm_HistoryFailed"));
  SelectLine(HList, HList->ItemCount() - 1);
  const QString undoText = Messages("sm_Undo") + " " + caption.left(TBmpManager::kMaxCaption);
  N2_UndoM->SetCaption(undoText);
  N2_UndoM->SetHint(undoText);
  ToolButton4->SetHint(undoText);
  IsModified = true;
  const TBitmap32& doc = ImgView->Bitmap();
  const bool sourceSize = doc.Width() == SourceImage->Width() && doc.Height() == SourceImage->Height();
  EnableUndoBrush(sourceSize);
  if (auto* fade = dynamic_cast<TMenuItem*>(FindComponent("Fade1")))
    fade->SetEnabled(HList->ItemIndex() > 0 && selW == doc.Width() && selH == doc.Height());
}

void TMainForm::HListClick(QObject*) {
  if (!BmpManager) return;
  const int line = HList->ItemIndex();
  if (line < 0 || line >= BmpManager->Count()) return;  // no selection: nothing to restore
  const double scale = ImgView->Scale();
  const double ox = ImgView->OffsetHorz(), oy = ImgView->OffsetVert();
  const int oldW = ImgView->Bitmap().Width(), oldH = ImgView->Bitmap().Height();
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->SetScale(1);
  if (!BmpManager->RestoreTo(line, ImgView->Bitmap())) return;
  ImgView->Bitmap().Changed();
  PanelBackup->Share(ImgView->Bitmap(), BmpManager->Snapshot(line));
  SetUndoRedo(line > 0, line < HList->ItemCount() - 1);
  QString undo, redo;
  BmpManager->GetUndoRedoCaptions(line, undo, redo);  // makes `line` the current state
  ShowUndoRedoCaptions(line);
  ImgView->SetScale(scale);
  ShowZoomText();
  IsModified = true;
  const TBitmap32& doc = ImgView->Bitmap();
  const bool sourceSize = doc.Width() == SourceImage->Width() && doc.Height() == SourceImage->Height();
  EnableUndoBrush(sourceSize);
  if (auto* fade = dynamic_cast<TMenuItem*>(FindComponent("Fade1"))) fade->SetEnabled(sourceSize && line > 1);
  if (doc.Width() == oldW && doc.Height() == oldH) {
    ImgView->SetOffsetHorz(ox);
    ImgView->SetOffsetVert(oy);
  }
  if (ImageInterpolate->Checked()) ImgView->Bitmap().NewResampler<TDraftResampler>();
  else ImgView->Bitmap().NewResampler<TNearestResampler>();
  ImgView->Invalidate();
}

void TMainForm::RestoreCurrentState() {
  const bool modified = IsModified;
  HListClick(HList);
  IsModified = modified;
}

void TMainForm::N2_UndoMClick(QObject*) {
  if (!BmpManager || HList->ItemCount() == 0 || HList->ItemIndex() == 0) return;
  if (HList->ItemIndex() < 0) SelectLine(HList, HList->ItemCount() - 1);
  SelectLine(HList, HList->ItemIndex() - 1);
  HListClick(HList);
}

void TMainForm::N2_RedoMClick(QObject*) {
  if (!BmpManager || HList->ItemCount() == 0 || HList->ItemIndex() == HList->ItemCount() - 1) return;
  if (HList->ItemIndex() < 0) SelectLine(HList, 0);
  SelectLine(HList, HList->ItemIndex() + 1);
  HListClick(HList);
}
