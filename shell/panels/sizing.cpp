/*
 * Keeps an image's pixel size, print size and resolution in step, and works out sizes for new
 * layers and resized bitmaps. A pixel edit sets the other pixel side from the aspect, then
 * refreshes the print size through DpiChanged; a print edit converts to pixels first. ApplyPreset
 * fills the same fields and then runs the change function of the long side. SetResizeResampler has
 * to come before ResizeBitmap, which stretches with the resampler the bitmap already holds.
 */
#include "shell/panels/sizing.h"

#include "platform/gr32/resamplers.h"
#include "platform/rtl/sysutils.h"

#include <QStringList>

#include <algorithm>

namespace {

// The lower bound of 1 keeps a side from reaching zero when a conversion rounds down or returns an
// invalid size.
int Px(int v) { return std::clamp(v, 1, TRasmFields::kPxMax); }
int Sm(int v) { return std::clamp(v, 1, TRasmFields::kSmMax); }

}  // namespace

QSize PxToSm(int widthPx, int heightPx, int dpi, TSizeUnit unit) {
  // A default QSize is -1 x -1, which Sm turns into 1 x 1 in DpiChanged.
  if (dpi <= 0) return {};
  if (unit == TSizeUnit::Inches) return {Round(double(widthPx) / dpi), Round(double(heightPx) / dpi)};
  // 3000 px at 300 dpi is 25.4 cm, returned as 25.
  return {Round(double(widthPx) / dpi * 2.54), Round(double(heightPx) / dpi * 2.54)};
}

QSize SmToPx(int width, int height, int dpi, TSizeUnit unit) {
  if (unit == TSizeUnit::Inches) return {Round(double(dpi) * width), Round(double(dpi) * height)};
  return {Round(double(dpi) * width / 2.54), Round(double(dpi) * height / 2.54)};
}

void TRasmFields::DpiChanged() {
  const QSize sm = PxToSm(pxW, pxH, dpi, unit);
  smW = Sm(sm.width());
  smH = Sm(sm.height());
}

void TRasmFields::PxWidthChanged() {
  // The aspect check also prevents a division by zero when there is no document. At aspect 1.5 a
  // width of 3000 gives a height of 2000.
  if (saveProp && aspect > 0) pxH = Px(Round(pxW / aspect));
  DpiChanged();
}

void TRasmFields::PxHeightChanged() {
  if (saveProp && aspect > 0) pxW = Px(Round(pxH * aspect));
  DpiChanged();
}

void TRasmFields::SmWidthChanged() {
  if (saveProp && aspect > 0) {
    // For 15 cm at 300 dpi and aspect 1.5, pxW becomes 1772, pxH 1181 and smH 10. smW stays as
    // entered, since it is the value being edited.
    pxW = Px(SmToPx(smW, 0, dpi, unit).width());
    pxH = Px(Round(pxW / aspect));
    smH = Sm(PxToSm(pxW, pxH, dpi, unit).height());
    return;
  }
  // The unedited side is redone from whole units too, so it can shift: at 300 dpi, 1000 px shows
  // as 8 cm and comes back as 945 px.
  const QSize px = SmToPx(smW, smH, dpi, unit);
  pxW = Px(px.width());
  pxH = Px(px.height());
}

void TRasmFields::SmHeightChanged() {
  if (saveProp && aspect > 0) {
    pxH = Px(SmToPx(0, smH, dpi, unit).height());
    pxW = Px(Round(pxH * aspect));
    smW = Sm(PxToSm(pxW, pxH, dpi, unit).width());
    return;
  }
  const QSize px = SmToPx(smW, smH, dpi, unit);
  pxW = Px(px.width());
  pxH = Px(px.height());
}

// The order must match the rows of the table in ApplyPreset.
const QStringList& SizePresetTexts() {
  static const QStringList texts{
      QString::fromUtf8("Свободно"),          QString::fromUtf8("Фото 9 x 13"),  QString::fromUtf8("Фото 10 x 15"),
      QString::fromUtf8("Фото 13 x 18"),      QString::fromUtf8("Фото 15 x 21"), QString::fromUtf8("Фото 20 x 30 (A4)"),
      QString::fromUtf8("720 x 576 DV"),      QString::fromUtf8("800 x 600"),    QString::fromUtf8("1024 x 768"),
      QString::fromUtf8("1280 х 1024"),       QString::fromUtf8("1600 х 1200"),  QString::fromUtf8("1920 x 1080 HD")};
  return texts;
}

void TRasmFields::ApplyPreset(int index) {
  struct Preset {
    int dpi, cmLong, cmShort, inLong, inShort, pxLong, pxShort;
  };
  // A pxLong above 0 marks a pixel preset; the other rows give print sides. Row 0 only keeps the
  // indexes aligned and is never read.
  static const Preset presets[kSizePresetCount] = {
      {0, 0, 0, 0, 0, 0, 0},        {300, 13, 9, 5, 3, 0, 0},   {300, 15, 10, 6, 4, 0, 0},
      {300, 18, 13, 7, 5, 0, 0},    {300, 21, 15, 8, 6, 0, 0},  {300, 30, 20, 12, 8, 0, 0},
      {75, 0, 0, 0, 0, 720, 576},   {75, 0, 0, 0, 0, 800, 600}, {75, 0, 0, 0, 0, 1024, 768},
      {75, 0, 0, 0, 0, 1280, 1024}, {75, 0, 0, 0, 0, 1600, 1200}, {75, 0, 0, 0, 0, 1920, 1080},
  };
  if (index <= 0 || index >= kSizePresetCount) return;
  const Preset& p = presets[index];
  const bool landscape = aspect >= 1;
  dpi = p.dpi;
  DpiChanged();
  if (p.pxLong > 0) {
    const int w = landscape ? p.pxLong : p.pxShort, h = landscape ? p.pxShort : p.pxLong;
    pxW = Px(w);
    pxH = Px(h);
    // With proportions kept the short side is recomputed: 800 x 600 at aspect 1.5 ends as 800 x
    // 533.
    if (landscape) PxWidthChanged();
    else PxHeightChanged();
    return;
  }
  const bool inches = unit == TSizeUnit::Inches;
  const int longSide = inches ? p.inLong : p.cmLong, shortSide = inches ? p.inShort : p.cmShort;
  smW = landscape ? longSide : shortSide;
  smH = landscape ? shortSide : longSide;
  if (landscape) SmWidthChanged();
  else SmHeightChanged();
}

QSize NewLayerSize(int docH, int pictureW, int pictureH) {
  if (pictureW <= 0 || pictureH <= 0) return {};
  if (docH >= pictureH) return {pictureW, pictureH};
  // A 3000 x 2000 picture over a document 1000 high becomes 1350 x 900. Only the height is
  // compared, so the result may be wider than the document.
  const int h = Round(0.9 * docH);
  return {Round(double(pictureW) / pictureH * h), h};
}

void SetResizeResampler(TBitmap32& bitmap, int item) {
  switch (item) {
    case 0:
      bitmap.NewResampler<TNearestResampler>();
      break;
    case 2:
      bitmap.NewResampler<TKernelResampler>(std::make_unique<TCubicKernel>());
      break;
    case 3:
      bitmap.NewResampler<TKernelResampler>(std::make_unique<TSplineKernel>());
      break;
    // Item 1 and any unlisted value end up here.
    default:
      bitmap.NewResampler<TDraftResampler>();
      break;
  }
}

void ResizeBitmap(TBitmap32& bitmap, int w, int h) {
  TBitmap32 resized(w, h);  // may throw: the bitmap is still untouched
  bitmap.DrawTo(resized, resized.BoundsRect());
  // The bitmap keeps its own properties (resampler, draw mode ...) and its change hook.
  resized.SetResampler(bitmap.Resampler().Clone());
  resized.SetDrawMode(bitmap.DrawMode());
  resized.SetCombineMode(bitmap.CombineMode());
  resized.SetMasterAlpha(bitmap.MasterAlpha());
  resized.SetOuterColor(bitmap.OuterColor());
  // The hook is set aside before the assignment and put back after it, so the bitmap does not end
  // up with the hook of the temporary.
  auto onChange = std::move(bitmap.OnChange);
  bitmap = std::move(resized);
  bitmap.OnChange = std::move(onChange);
}
