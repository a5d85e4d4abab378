// "Новый проект" (Ctrl+N): an empty white page of the size chosen in TTemplates, with a new
// history.
#include "platform/forms/modal.h"
#include "projects/newpage.h"
#include "shell/mainform.h"

#include <cstdint>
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
  // The page is made before anything of the document goes, so a page that does not fit in
  // memory leaves the document as it was.
  TBitmap32 page;
  try {
    page.SetSize(width, height);
  } catch (const EBitmapAllocError&) {
    ShowErrorMessage(Messages("sm_NoMemory"));
    return;
  }
  if (!AskSaveChanges()) return;
  page.Clear(0xFFFFFFFFu);

  // Panels close first: a panel's preview is taken back into the old document, not the page.
  HideSidePanels();
  SidePanel->SetVisible(true);
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->Layers().Clear();
  ImgView->SetScale(1);
  TBitmap32& doc = ImgView->Bitmap();
  // The page takes the document's drawing properties; its pixels are moved, not copied.
  page.SetDrawMode(doc.DrawMode());
  page.SetCombineMode(doc.CombineMode());
  page.SetMasterAlpha(doc.MasterAlpha());
  page.SetResampler(doc.Resampler().Clone());
  doc = std::move(page);
  doc.Changed();
  PanelBackup->SetSize(0, 0);
  SourceImage->Assign(doc);
  if (auto* nav = dynamic_cast<TControl*>(FindComponent("pnlImage"))) nav->SetVisible(true);

  MKHeight->SetText(QString::number(doc.Height()));
  MKWidth->SetText(QString::number(doc.Width()));
  StatusBar1->SetPanelText(0, Messages("nd_NewProject"));
  ForgetFileParams();
  SaveAsProposal.clear();
  StartHistory();
  Imagos->SetVisible(true);
  FitAfterLayout();
  ImgViewChange();
  IsModified = true;
}
