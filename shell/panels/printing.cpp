// Printing, the print preview and the full-screen view of the document.
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/ieimage/views/imageenview.h"
#include "shell/core/mainform.h"
#include "shell/panels/sizing.h"
#include "shell/panels/smallwins.h"

namespace {

// The print settings the program always uses: 300 dpi, no margins, fit to the page,
// centimetres, the orientation by the picture's shape.
TIEPrintParams DocumentPrintParams(int width, int height) {
  TIEPrintParams p;
  p.DpiX = p.DpiY = 300;
  p.MarginLeft = p.MarginTop = p.MarginRight = p.MarginBottom = 0;
  p.Size = iesFITTOPAGE;
  p.MeasureUnit = ieuCENTIMETERS;
  p.Landscape = PrintLandscape(width, height);
  return p;
}

// The composite as a 24-bit picture at 300 dpi in the print window, which the two commands
// open normally or maximised; the window's texts follow the user's language, and printing
// to a PDF file asks its name starting where the editor's save dialog starts.
void PrintComposite(TMainForm& form, bool maximized) {
  if (form.DocumentEmpty()) return;
  form.RenderComposite();
  const TBitmap32& composite = *form.RenderTarget;
  form.IEN->IEBitmap().Assign(composite, false);
  form.IEN->IO().Params.DpiX = form.IEN->IO().Params.DpiY = 300;
  IEPrintPreview(form.IEN->IEBitmap(), DocumentPrintParams(composite.Width(), composite.Height()), QString(),
                 maximized, form.SaveDialogFolder());
  form.IEN->IEBitmap().FreeImage();
  form.ImgView->Invalidate();
}

}  // namespace

void TMainForm::mnPrintClick(QObject*) { PrintComposite(*this, false); }

void TMainForm::N112Click(QObject*) { PrintComposite(*this, true); }

void TMainForm::N11Click(QObject*) {
  if (DocumentEmpty() || !Full) return;
  RenderComposite();
  Full->Image321->Bitmap().Assign(*RenderTarget);
  Full->Image321->Bitmap().NewResampler<TDraftResampler>();
  Full->Image321->Bitmap().Changed();
  Full->ShowModal();
  // The copy is not needed once the view is closed.
  Full->Image321->Bitmap().SetSize(0, 0);
  ImgView->Invalidate();
}
