// The one-step commands of the "Изображение", "Эффекты" and "Правка" menus: each changes
// the photo at once and records one history step with its caption.
#include "shell/core/bmpmanager.h"
#include "shell/core/mainform.h"

#include "effects/catsidewindows.h"
#include "imageops/auto_levels.h"
#include "imageops/direct_filters.h"
#include "imageops/gaussian_blur.h"
#include "imageops/imageenproc.h"
#include "imageops/montage_filters.h"
#include "imageops/pixel_filters.h"
#include "imageops/shadows_highlights.h"
#include "platform/forms/cursors.h"
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"

#include <QCoreApplication>

#include <exception>

namespace {

// The wait window and the hourglass over the program while a slow command runs, on every
// path out; the message loop runs once before the work so both show.
class TBusy {
public:
  // The wait_ member is built before this body runs, so the window already exists when the events
  // are processed. On the way out the cursor is restored first and the window goes after it.
  TBusy() {
    SetScreenCursor(crHourGlass);
    QCoreApplication::processEvents();
  }
  ~TBusy() { SetScreenCursor(crDefault); }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

private:
  TWaitShown wait_;
};

// The work view's progress comes down when its operation ends, also when it throws.
class TIENProgressEnd {
public:
  explicit TIENProgressEnd(TMainForm* form) : form_(form) {}
  // Reports 100 by hand, so the progress ends even when the operation stopped before reaching it.
  ~TIENProgressEnd() { form_->IENProgress(form_->IEN, 100); }
  TIENProgressEnd(const TIENProgressEnd&) = delete;
  TIENProgressEnd& operator=(const TIENProgressEnd&) = delete;

private:
  TMainForm* form_;
};

}  // namespace

// Ties each menu item to its handler behind one shared check for an open photo. N178, N176 and
// N180 reuse the handler of another item, which tells them apart by the sender, so the sender has
// to be passed on unchanged.
void TMainForm::SetUpDirectCommands() {
  auto on = [this](TMenuItem* item, void (TMainForm::*handler)(QObject*)) {
    // The handler is captured by value because the click comes long after this function has
    // returned.
    item->OnClick = [this, handler](QObject* sender) {
      // Every command here works on the photo: from a key or a menu, nothing without one.
      if (!DocumentEmpty()) (this->*handler)(sender);
    };
  };
  on(N93, &TMainForm::N93Click);
  on(N79, &TMainForm::N79Click);
  on(N150, &TMainForm::N150Click);
  on(N152, &TMainForm::N152Click);
  on(N155, &TMainForm::N155Click);
  on(N154, &TMainForm::N154Click);
  on(N156, &TMainForm::N156Click);
  on(N153, &TMainForm::N153Click);
  on(N903, &TMainForm::N903Click);
  on(N904, &TMainForm::N904Click);
  on(N1802, &TMainForm::N1802Click);
  on(N82, &TMainForm::N82Click);
  on(N159, &TMainForm::N159Click);
  on(N160, &TMainForm::N160Click);
  on(N161, &TMainForm::N161Click);
  on(N164, &TMainForm::N164Click);
  on(N165, &TMainForm::N165Click);
  on(N166, &TMainForm::N166Click);
  on(N173, &TMainForm::N173Click);
  on(N178, &TMainForm::N173Click);
  on(N174, &TMainForm::N174Click);
  on(N176, &TMainForm::N174Click);
  on(N180, &TMainForm::N174Click);
  on(N177, &TMainForm::N177Click);
  on(N184, &TMainForm::N184Click);
  on(N187, &TMainForm::N187Click);
  on(N185, &TMainForm::N185Click);
  on(HDR2, &TMainForm::HDR2Click);
  on(HDR3, &TMainForm::HDR3Click);
  on(N216, &TMainForm::N216Click);
  on(Fade1, &TMainForm::Fade1Click);
}

// This is the live bitmap of the view, not a copy: whatever a command writes here changes the
// document at once.
TBitmap32& TMainForm::Photo() { return ImgView->Bitmap(); }

// Ends a command, once its pixels are final. A command made of several filters calls this once, so
// that it gives a single history step.
void TMainForm::PhotoChanged(const QString& caption) {
  Photo().Changed();
  CommitHistoryStep(caption);
}

// Lends the photo to the work view, runs the operation there and copies the result back. If the
// operation throws, the copy back is not reached and the photo keeps its pixels, while progressEnd
// still clears the progress.
void TMainForm::RunThroughIEN(const std::function<void(TImageEnProc&)>& operation) {
  TIENProgressEnd progressEnd(this);
  TIEBitmap work;
  work.Assign(Photo(), false);  // 24 bits: the photo's alpha does not travel this path
  IEN->IEBitmap() = std::move(work);
  operation(*IEN->Proc());
  IEN->IEBitmap().AssignTo(Photo(), false);
}

void TMainForm::N93Click(QObject*) {
  TImaBest().AutoContrast(Photo());
  PhotoChanged(Messages("sm_AutoContrast"));
}

void TMainForm::N79Click(QObject*) {
  TImaBest().AutoLevels(Photo());
  PhotoChanged(Messages("sm_AutoEnhance"));
}

void TMainForm::N150Click(QObject*) {
  ColorToGrayscale(Photo(), Photo(), true);
  PhotoChanged(Messages("sm_Mono"));
}

void TMainForm::N152Click(QObject*) {
  InvertRGB(Photo(), Photo());
  PhotoChanged(Messages("sm_Invert"));
}

void TMainForm::SharpenPhoto(float alpha) {
  // Under 3 x 3 every pixel lies on the border the 3 x 3 sharpening keeps: the photo is
  // sharpened as it is, and no step is recorded for it.
  if (Photo().Width() < 3 || Photo().Height() < 3) return;
  {
    // The inner block takes the wait window down before the history step is recorded; the other
    // slow commands here are built the same way.
    TBusy busy;
    TIEBitmap work;
    work.Assign(Photo(), false);
    Sharpen3x3(work, alpha);
    work.AssignTo(Photo(), false);
  }
  PhotoChanged(Messages("sm_Sharp"));
}

void TMainForm::N155Click(QObject*) { SharpenPhoto(3.0f); }
void TMainForm::N154Click(QObject*) { SharpenPhoto(5.0f); }

void TMainForm::N156Click(QObject*) {
  {
    TBusy busy;
    GaussianBlur32(Photo(), 2.0);
  }
  PhotoChanged(Messages("sm_Blur"));
}

void TMainForm::N153Click(QObject*) {
  {
    TBusy busy;
    GaussianBlur32(Photo(), 5.0);
  }
  PhotoChanged(Messages("sm_Blur"));
}

void TMainForm::N903Click(QObject*) {
  Photo().Rotate90();
  PhotoChanged(Messages("sm_Rotate"));
  // A quarter turn swaps width and height, so the view is fitted again; the half turn in
  // N1802Click keeps the size and needs no fitting.
  FitAfterLayout();
}

void TMainForm::N904Click(QObject*) {
  Photo().Rotate270();
  PhotoChanged(Messages("sm_Rotate"));
  FitAfterLayout();
}

void TMainForm::N1802Click(QObject*) {
  Photo().Rotate180();
  PhotoChanged(Messages("sm_Rotate"));
}

void TMainForm::N82Click(QObject*) {
  {
    TBusy busy;
    RunThroughIEN([](TImageEnProc& proc) { proc.MedianFilter(5, 5, 50, 50, 1, 20, 0); });
  }
  PhotoChanged(Messages("sm_NoiseBust"));
}

// Corrects the lighting from a separate source bitmap into the photo and records nothing, so a
// caller can add another filter before its single PhotoChanged. It relies on the photo still
// matching the selected history state, because that state is what gets read.
void TMainForm::ShadowsHighlightsFromHistory(const TShadowHighlightParams& record) {
  TBusy busy;
  // The stored copy of the current state is the source: no extra copy of the photo.
  TBitmap32 source;
  // Without a manager, or when the state cannot be restored, a plain copy of the photo serves as
  // the source.
  if (!BmpManager || !BmpManager->RestoreTo(HList->ItemIndex(), source)) source.Assign(Photo());
  AdjustShadowsHighlights(source, Photo(), record, true);
}

void TMainForm::N159Click(QObject*) {
  ShadowsHighlightsFromHistory(LightingRecord(TLightingPreset::TooLight));
  PhotoChanged(Messages("sm_ShadHi"));
}

void TMainForm::N160Click(QObject*) {
  ShadowsHighlightsFromHistory(LightingRecord(TLightingPreset::TooDark));
  PhotoChanged(Messages("sm_ShadHi"));
}

void TMainForm::N161Click(QObject*) {
  {
    TBusy busy;
    TImaBest().AutoContrast(Photo());
    // The backup has to be taken after the contrast step: HLSCorrect reads from it and writes to
    // the photo, so an earlier copy would lose the contrast correction.
    PanelBackup->Assign(Photo());
    HLSCorrect(*PanelBackup, Photo(), 0, 100, 0);
  }
  PhotoChanged(Messages("sm_Hue"));
}

void TMainForm::N164Click(QObject*) {
  {
    TBusy busy;
    TBitmap32 copy;
    // The filter gets two separate bitmaps, so it does not read pixels it has already changed.
    copy.Assign(Photo());
    UnsharpMask32(Photo(), copy, 0, 3.0f);
  }
  PhotoChanged(Messages("sm_UnsharpMask"));
}

// Does the same work under the same caption as N79Click, so a change to one usually concerns the
// other.
void TMainForm::N165Click(QObject*) {
  TImaBest().AutoLevels(Photo());
  PhotoChanged(Messages("sm_AutoEnhance"));
}

void TMainForm::N166Click(QObject*) {
  // The shadow scales with the photo: 1400 pixels of width give r = 20 and an offset of 16. Up to
  // a width of 35 both round to 0.
  const int r = int(std::nearbyint(Photo().Width() / 70.0));
  const int offset = int(std::nearbyint(0.8 * r));
  {
    TBusy busy;
    // Declared after busy and so destroyed before it: the progress is cleared while the wait
    // window is still up.
    TIENProgressEnd progressEnd(this);
    TIEBitmap work;
    work.Assign(Photo(), false);
    // The same route as RunThroughIEN, written out with the merge onto white placed before the
    // copy back.
    IEN->IEBitmap() = std::move(work);
    IEN->Proc()->AddSoftShadow(offset, offset, r, true, clBlack, 100);
    // The shadow lies on white, not on transparency.
    IEN->IEBitmap().MergeAlphaOver(TRGB{255, 255, 255});
    IEN->IEBitmap().AssignTo(Photo(), false);
  }
  PhotoChanged(Messages("sm_Shadow"));
  N10Click(this);
}

void TMainForm::N173Click(QObject* sender) {
  {
    TBusy busy;
    TEmbossFilter filter;
    // For the other item the filter keeps its default mode.
    if (sender == N178) filter.EmbossMode = 0;  // "Цветной рельеф": bump map, the colours shaded
    filter.Execute(Photo());
    TImaBest().AutoContrast(Photo());
  }
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::N174Click(QObject* sender) {
  // Any sender other than N176 and N180 gets the last map.
  const QString map = sender == N176 ? QStringLiteral("Data/Plasma/901.bmp")
                      : sender == N180 ? QStringLiteral("Data/Plasma/502.jpg")
                                       : QStringLiteral("Data/Plasma/903.bmp");
  TIEBitmap mapPicture;
  {
    // This block ends before the emptiness check, so the message below does not appear under the
    // wait window and the hourglass.
    TBusy busy;
    try {
      TImageEnIO io(&mapPicture);
      io.LoadFromFile(ProgramPath(map).toStdString());
    } catch (const std::exception& e) {
      // Drops whatever was read before the failure, so a damaged file and a missing one both end
      // in the empty check below.
      mapPicture = TIEBitmap();
    }
  }
  if (mapPicture.IsEmpty()) {
    // A missing or unreadable map leaves the photo and the history as they were.
    ShowMessage(Messages("sm_MissingFile") + "\n" + ProgramPath(map));
    return;
  }
  {
    TBusy busy;
    // The map is repeated over a bitmap of the photo's size, so that both pictures given to the
    // effect match pixel for pixel.
    TBitmap32 tile, covered(Photo().Width(), Photo().Height());
    mapPicture.AssignTo(tile, false);
    covered.NewResampler<TDraftResampler>();
    TileBitmap(tile, covered);
    TIEBitmap a, e;
    a.Assign(Photo(), false);
    e.Assign(covered, false);
    // The photo's copy is passed twice, and the result is taken from it afterwards.
    WetGlass(a, e, a, 0.03, 10.0);
    a.AssignTo(Photo(), false);
  }
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::N177Click(QObject*) {
  {
    TBusy busy;
    TRandomGen random;
    // Seeded anew at each call, so repeating the command scatters the pixels differently.
    random.Randomize();
    // The distance follows the width: 1000 pixels give 5, and a photo up to 100 wide gives 0.
    ScatterPixels(Photo(), int(std::nearbyint(Photo().Width() / 200.0)), random);
  }
  PhotoChanged(Messages("sm_Effect"));
}

// This command and the next two differ only in the numbers given to Tunnel and share one history
// caption.
void TMainForm::N184Click(QObject*) {
  {
    TBusy busy;
    TAIEffects().Tunnel(Photo(), 10, 0);
  }
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::N187Click(QObject*) {
  {
    TBusy busy;
    TAIEffects().Tunnel(Photo(), 15, 3);
  }
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::N185Click(QObject*) {
  {
    TBusy busy;
    TAIEffects().Tunnel(Photo(), 9, 1);
  }
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::HDR2Click(QObject*) {
  ShadowsHighlightsFromHistory(LightingRecord(TLightingPreset::PseudoHDR));
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::HDR3Click(QObject*) {
  ShadowsHighlightsFromHistory(LightingRecord(TLightingPreset::ContrastHDR));
  // Works on the already corrected photo and comes before PhotoChanged, so one undo takes back
  // both changes.
  TImaBest().AutoContrast(Photo());
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::N216Click(QObject*) {
  ShadowsHighlightsFromHistory(LightingRecord(TLightingPreset::MaximumDetail));
  TImaBest().AutoLevels(Photo());
  PhotoChanged(Messages("sm_Effect"));
}

void TMainForm::Fade1Click(QObject*) {
  const int i = HList->ItemIndex();
  // State 0 has nothing before it to fade with.
  if (!BmpManager || i < 1) return;
  {
    TBusy busy;
    TBitmap32 previous;
    // When the earlier state cannot be restored, the photo is left as it is and no step is
    // recorded.
    if (!BmpManager->RestoreTo(i - 1, previous)) return;
    FadeWithPrevious(previous, Photo());
    BmpManager->GetBitmap(i);  // state i is the manager's current one again
  }
  PhotoChanged(Messages("sm_Fade"));
}

// The leading :: in this forwarder and those below picks the free function; without it the member
// would call itself without end.
void TMainForm::CorrectLighting(TBitmap32& bitmap, int highlights, int shadows) {
  ::CorrectLighting(bitmap, highlights, shadows);
}

void TMainForm::Sharpen3x3(TIEBitmap& bitmap, float alpha) { ::Sharpen3x3(bitmap, alpha); }

void TMainForm::SetAlphaFromRed(TIEBitmap& dst, const TIEBitmap& src) { ::SetAlphaFromRed(dst, src); }

void TMainForm::SetAlphaFromMask(TBitmap32& mask, TBitmap32& target) { ::SetAlphaFromMask(mask, target); }

void TMainForm::TileBitmap(const TBitmap32& tile, TBitmap32& target) { ::TileBitmap(tile, target); }
