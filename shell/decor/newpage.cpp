// "Новый проект" (Ctrl+N): an empty white page of the size chosen in TTemplates, with a new
// history.
#include "platform/forms/modal.h"
#include "projects/newpage.h"
#include "shell/core/bmpmanager.h"
#include "shell/core/mainform.h"

#include <cstdint>
#include <memory>
#include <utility>

void TMainForm::mnFileNewClick(QObject*) {
  if (!Templates || Templates->ShowModal() != mrOk) return;
  // The pixel size in either unit: in millimetres the fields do not hold pixels.
  Templates->Perev();
  const int width = Templates->ProjectWidth, height = Templates->ProjectHeight;
  if (width < 1 || height < 1 || int64_t(width) * int64_t(height) > kMaxPagePixels) {
    ShowErrorMessage(Messages("sm_PageSize"));
    return;
  }
  // The page and the working copies the document keeps of it (the source image, the first
  // history state, the panels' backup) are all made before anything of the document goes:
  // should one of them not fit in memory, the page is refused and the document, with its
  // history, stays as it was. A page without them would fail at every later command.
  TBitmap32 page, source, backup;
  std::unique_ptr<TBmpManager> history;
  try {
    page.SetSize(width, height);
    source.SetSize(width, height);
    backup.SetSize(width, height);
    page.Clear(0xFFFFFFFFu);
    history = std::make_unique<TBmpManager>();
    if (!history->Add(page, Messages("sm_SrcImage"))) throw EBitmapAllocError();
  } catch (const EBitmapAllocError&) {
    ShowErrorMessage(Messages("sm_NoMemory"));
    return;
  }
  if (!AskSaveChanges()) return;

  // Panels close first: a panel's preview is taken back into the old document, not the page.
  HideSidePanels();
  SidePanel->SetVisible(true);
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->Layers().Clear();
  ImgView->SetScale(1);
  TBitmap32& doc = ImgView->Bitmap();
  // The page takes the document's drawing properties; its pixels are moved, not copied. The
  // copies fill the pictures made for them (same size: nothing is allocated any more).
  page.SetDrawMode(doc.DrawMode());
  page.SetCombineMode(doc.CombineMode());
  page.SetMasterAlpha(doc.MasterAlpha());
  page.SetResampler(doc.Resampler().Clone());
  doc = std::move(page);
  doc.Changed();
  source.Assign(doc);
  *SourceImage = std::move(source);
  backup.Assign(doc);
  *PanelBackup = std::move(backup);
  if (auto* nav = dynamic_cast<TControl*>(FindComponent("pnlImage"))) nav->SetVisible(true);

  MKHeight->SetText(QString::number(doc.Height()));
  MKWidth->SetText(QString::number(doc.Width()));
  StatusBar1->SetPanelText(0, Messages("nd_NewProject"));
  ForgetFileParams();
  SaveAsProposal.clear();
  StartHistory(std::move(history));
  Imagos->SetVisible(true);
  FitAfterLayout();
  ImgViewChange();
  IsModified = true;
}
