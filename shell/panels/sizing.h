// The rules of the image-size window, the new-layer size, the document resize and the
// print orientation, as plain functions.
#pragma once

#include "platform/gr32/bitmap32.h"

#include <QSize>
#include <QString>

// Print-size units of the image-size window.
enum class TSizeUnit { Centimetres = 0, Inches = 1 };

// Pixels to whole print units at a resolution, and back; halves round to even.
QSize PxToSm(int widthPx, int heightPx, int dpi, TSizeUnit unit);
QSize SmToPx(int width, int height, int dpi, TSizeUnit unit);

// The fields of the image-size window and the rules between them. Each change function
// takes the field just edited and sets the others (what the window does with the other
// fields' handlers detached). Values stay inside the controls' ranges.
struct TRasmFields {
  static constexpr int kPxMax = 15000, kSmMax = 200, kDpiMin = 75, kDpiMax = 600;
  int pxW = 1, pxH = 1;
  int smW = 1, smH = 1;
  int dpi = 300;
  TSizeUnit unit = TSizeUnit::Centimetres;
  bool saveProp = true;
  // The document's aspect (width / height); 0 when there is no document.
  double aspect = 0;

  void PxWidthChanged();
  void PxHeightChanged();
  // With proportions kept, the edited side's pixels follow its print value and the other
  // side's pixels follow the aspect; its print value is then shown in whole units.
  void SmWidthChanged();
  void SmHeightChanged();
  void DpiChanged();
  void UnitChanged() { PxWidthChanged(); }
  // A preset of the size list (0 leaves everything as it is); landscape when the aspect is
  // at least 1. With proportions kept the long side drives.
  void ApplyPreset(int index);
};

// The size presets' texts, in list order.
const QStringList& SizePresetTexts();
// The number of presets.
inline constexpr int kSizePresetCount = 12;

// The size of a photo added as a layer over a document docH pixels high: its own size
// when it fits the document's height, else 0.9 of that height with its aspect kept.
QSize NewLayerSize(int docH, int pictureW, int pictureH);

// The document prints landscape unless it is taller than wide.
inline bool PrintLandscape(int width, int height) { return !(width < height); }

// The resampler of a resize by the image-size window's "Фильтрация" item: 0 nearest,
// 1 draft, 2 cubic kernel, 3 spline kernel.
void SetResizeResampler(TBitmap32& bitmap, int item);
// The bitmap stretched to w x h with its own resampler; throws EBitmapAllocError (and
// leaves the bitmap unchanged) when the memory cannot be had.
void ResizeBitmap(TBitmap32& bitmap, int w, int h);
