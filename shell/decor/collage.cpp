// The collage command of the main window: the picker's page, the photos laid out on the
// square grid as layers (cropped to their cell's proportions, shaped, reduced, shifted and
// tilted), then flattened into a new unsaved document. Also the calendar's door to the
// background catalogue.
#include "shell/core/mainform.h"

#include "browser/browsercontrols.h"
#include "platform/forms/modal.h"
#include "platform/gr32/color32.h"
#include "platform/gr32/resamplers.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"
#include "projects/album.h"
#include "projects/calendarwindows.h"
#include "projects/collagephoto.h"
#include "shell/decor/collagewindows.h"
#include "shell/core/docrules.h"

#include <cmath>

namespace {

const char* const kCollageMasks[3] = {"Masks/MSM01.jpg", "Masks/MSM02.jpg", "Masks/Mask17.png"};

int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::nearbyint(std::fmax(-2.0e9, std::fmin(2.0e9, v))));
}

// The header of a picture file reads (size and format); the pixels are read later.
bool PictureHeaderReadable(const QString& path) {
  try {
    TImageEnIO io;
    io.ParamsFromFile(path.toStdString());
    return io.Params.Width > 0 && io.Params.Height > 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool TryLoadPicture(const QString& path, TBitmap32& out) {
  try {
    LoadPictureFile(path, out);
    return !out.Empty();
  } catch (const std::exception&) {
    return false;
  }
}

QString NamedFiles(const QString& head, const QStringList& files) {
  QString text = head;
  for (const QString& f : files) text += "\n" + f;
  return text;
}

// The main window takes no input while a layout runs; it takes it again on every path.
class TInputLock {
public:
  explicit TInputLock(QWidget* w) : w_(w), was_(w->isEnabled()) { w_->setEnabled(false); }
  ~TInputLock() { w_->setEnabled(was_); }
  TInputLock(const TInputLock&) = delete;
  TInputLock& operator=(const TInputLock&) = delete;

private:
  QWidget* w_;
  bool was_;
};

// The progress window of a layout: shown while it lives, closed with its bar at 0 on every
// path out, also when a photo throws.
class TLayoutProgress {
public:
  explicit TLayoutProgress(int count) {
    if (!GenWait) return;
    GenWait->PRB->setMinimum(0);
    GenWait->PRB->SetMax(std::max(0, count - 1));
    GenWait->PRB->SetPosition(0);
    GenWait->Show();
  }
  ~TLayoutProgress() {
    if (!GenWait) return;
    GenWait->PRB->SetPosition(0);
    GenWait->Hide();
  }
  void Step() {
    if (GenWait) GenWait->PRB->SetPosition(std::min(GenWait->PRB->maximum(), GenWait->PRB->Position() + 1));
  }
  TLayoutProgress(const TLayoutProgress&) = delete;
  TLayoutProgress& operator=(const TLayoutProgress&) = delete;
};

void LetMessagesRun() {
  if (TApplication* app = Application()) app->ProcessMessages();
}

}  // namespace

void TMainForm::SetUpCollage() {
  N191->OnClick = [this](QObject* s) { N191Click(s); };
  N191->SetEnabled(true);
  ShowCollage = [this] { N191Click(this); };
  UpdateStartLinks();
  if (Button10) Button10->OnClick = [this](QObject* s) { Button10Click(s); };
  // The 3D composition's "Готовый" background comes from the same catalogue.
  ChooseReadyBackground = [this] { Button10Click(this); };
  DrawReadyBackground = [this] { return Album && Album->Button1Click(this); };
  if (CompReady) CompReadyClick(this);
}

void TMainForm::Button10Click(QObject*) {
  if (Album) Album->ShowModal();
}

void TMainForm::N191Click(QObject*) {
  if (!AddSome || AddSome->ShowModal() != mrOk) return;
  if (!AskSaveChanges()) return;

  // Everything the layout reads is checked before the document is replaced.
  QStringList readable, unreadable;
  for (const QString& f : AddSome->PhotoFiles()) (PictureHeaderReadable(f) ? readable : unreadable) << f;
  const int shape = SetupCollage->Settings().LayForm;
  TBitmap32 mask;
  if (shape >= 1 && shape <= 3) {
    const QString path = ProgramPath(QString::fromLatin1(kCollageMasks[shape - 1]));
    if (!TryLoadPicture(path, mask)) {
      ShowMessage(NamedFiles(Messages("sm_MissingFile"), {path}));
      return;
    }
  }
  if (AddSome->CompReady->Checked()) {
    const QString back = Album ? Album->BackName->Text() : QString();
    if (back.isEmpty() || !PictureHeaderReadable(back)) {
      ShowMessage(NamedFiles(Messages("sm_MissingFile"), {back}));
      return;
    }
  }
  if (!unreadable.isEmpty()) ShowMessage(NamedFiles(Messages("mt_CollageSkipped"), unreadable));
  if (readable.isEmpty()) return;

  QStringList failed;
  {
    TInputLock lock(this);
    mtArrow->click();
    HideSidePanels();
    SetSelection(nullptr);
    RubberBand = nullptr;
    ImgView->Layers().Clear();
    SetupCollagePage();
    failed = BuildShapedCollage(readable, mask.Empty() ? nullptr : &mask);
    mnFlattenClick(this);
    const TBitmap32 page = [this] {
      TBitmap32 b;
      b.Assign(ImgView->Bitmap());
      return b;
    }();
    // A new unsaved document with a history of its own; the last file's EXIF is forgotten.
    // Saving it proposes the first photo's name with a suffix, beside that photo.
    TakeNewDocument(page, Messages("nd_NewProject"), true,
                    DerivedPageName(readable.first(), QStringLiteral("-collage")));
    KeepSourceImage();
  }
  if (!failed.isEmpty()) ShowMessage(NamedFiles(Messages("mt_CollageSkipped"), failed));
}

void TMainForm::SetupCollagePage() {
  const TSize size = AddSome->PageSize();
  ResetCanvas(size.cx, size.cy, 0xFFFFFFFFu);
  if (AddSome->CompSK->Checked()) {
    ImgView->Bitmap().Clear(AddSome->Comp3DColor->Color32());
    ImgView->Bitmap().Changed();
  } else if (AddSome->CompGK->Checked()) {
    ApplyGradientBackground(AddSome->Grad3D->ItemIndex(), AddSome->Grad3d1->Color32(), AddSome->Grad3d2->Color32());
  } else if (AddSome->CompReady->Checked() && Album) {
    Album->Button1Click(this);
  }
}

TBitmapLayer* TMainForm::AddCollagePhotoLayer(const QString& path) {
  SetSelection(nullptr);
  auto* layer = ImgView->Layers().Add<TBitmapLayer>();
  try {
    LoadPictureFile(path, layer->Bitmap());
  } catch (...) {
    ImgView->Layers().Delete(layer->Index());
    throw;
  }
  TBitmap32& b = layer->Bitmap();
  b.SetDrawMode(dmBlend);
  const TRect vp = ImgView->GetViewportRect();
  const TPoint c = ImgView->ControlToBitmap(TPoint{(vp.Left + vp.Right) / 2, (vp.Top + vp.Bottom) / 2});
  const int pageH = ImgView->Bitmap().Height();
  double w = b.Width(), h = b.Height();
  if (h > pageH) {
    const double nh = RoundInt(0.9 * pageH);
    w = RoundInt(w / h * nh);
    h = nh;
  }
  layer->SetLocation({c.X - w / 2, c.Y - h / 2, c.X + w / 2, c.Y + h / 2});
  layer->SetScaled(true);
  layer->SetMouseEvents(true);
  layer->OnMouseDown = [this](TCustomLayer* sender, TMouseButton, TShiftState, int, int) { LayerMouseDown(sender); };
  return layer;
}

QStringList TMainForm::BuildShapedCollage(const QStringList& files, const TBitmap32* mask) {
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->Layers().Clear();
  const int W = ImgView->Bitmap().Width(), H = ImgView->Bitmap().Height();
  const TCollageSettings s = SetupCollage->Settings();
  const int n = int(files.size());
  const TCollageGrid g = CollageGrid(W, H, n, s);
  QStringList failed;
  std::vector<TBitmapLayer*> photos;
  TRandomGen& rng = DefaultRandom();
  {
    TLayoutProgress progress(n);
    rng.Randomize();
    for (int i = 0; i < n; ++i) {
      LetMessagesRun();
      TBitmapLayer* layer = nullptr;
      try {
        layer = AddCollagePhotoLayer(files[i]);
      } catch (const std::exception&) {
        failed << files[i];
        progress.Step();
        continue;
      }
      TBitmap32& b = layer->Bitmap();
      // The photo's middle in the cell's proportions, from the full photo.
      const TRect crop = CollageAspectCrop(b.Width(), b.Height(), g.CellW, g.CellH);
      if (crop != b.BoundsRect()) {
        TBitmap32 part(crop.Right - crop.Left, crop.Bottom - crop.Top);
        b.SetDrawMode(dmOpaque);
        b.DrawTo(part, 0, 0, crop);
        b.Assign(part);
        b.SetDrawMode(dmBlend);
      }
      if (mask) {
        TBitmap32 m;
        m.Assign(*mask);
        SetAlphaFromMask(m, b);
      }
      progress.Step();
      // The cell of the photo's place among those laid out, reduced to it at once.
      const TRect r = CollageCellRect(g, int(photos.size()), CollageJitter(s, g, rng));
      const int rw = std::max(1, r.Right - r.Left), rh = std::max(1, r.Bottom - r.Top);
      TBitmap32 cell(rw, rh);
      b.NewResampler<TKernelResampler>();
      b.SetDrawMode(dmOpaque);
      b.DrawTo(cell, cell.BoundsRect());
      b.Assign(cell);
      b.SetDrawMode(dmBlend);
      layer->SetLocation({double(r.Left), double(r.Top), double(r.Right), double(r.Bottom)});
      photos.push_back(layer);
    }
    SetSelection(nullptr);
  }
  if (s.RandAngle) {
    rng.Randomize();
    for (TBitmapLayer* layer : photos) {
      SetSelection(layer);
      RotateSelectedLayer(CollageAngle(s.AngleAmp, rng));
      LetMessagesRun();
    }
  }
  return failed;
}

void TMainForm::RotateSelectedLayer(double angle) {
  auto* layer = dynamic_cast<TBitmapLayer*>(SelectedLayer);
  if (!layer) return;
  TBitmap32& b = layer->Bitmap();
  const int w = b.Width(), h = b.Height();
  TBitmap32 turned = RotateCollagePhoto(b, angle);
  if (turned.Empty()) return;
  const TFloatRect location = RotatedLocation(layer->Location(), w, h, angle);
  b.Assign(turned);
  b.SetDrawMode(dmBlend);
  layer->SetLocation(location);
  const int index = layer->Index();
  SetSelection(nullptr);
  SetSelection(dynamic_cast<TPositionedLayer*>(ImgView->Layers().Items(index)));
}
