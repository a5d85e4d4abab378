#include "effects/effectsteps.h"

#include <algorithm>
#include <cstring>

#include "imageops/resample.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

// ---- The store ---------------------------------------------------------------------------

bool TEffectSteps::Record(const TEffectStep& step) {
  if (Full()) return false;
  if (!EffectStepAppend && EffectStepCount > 1) --EffectStepCount;
  FEntries[size_t(EffectStepCount - 1)] = step;
  ++EffectStepCount;
  EffectStepAppend = 0;
  return true;
}

bool TEffectSteps::SaveForCombination() {
  if (Count() >= Capacity) return false;
  EffectStepAppend = 1;
  return true;
}

bool TEffectSteps::SameStep(const TEffectStep& a, const TEffectStep& b) {
  const TMontageSettings &m = a.MontageSettings, &n = b.MontageSettings;
  return a.Page == b.Page && a.Mode == b.Mode && a.Preset == b.Preset && a.Area == b.Area &&
         a.UseOpacity == b.UseOpacity && a.Opacity == b.Opacity && a.Settings == b.Settings && a.Seed == b.Seed &&
         a.Montage == b.Montage && a.MontagePicture == b.MontagePicture && m.MixReady == n.MixReady &&
         m.MixEdit == n.MixEdit && m.MixMethod == n.MixMethod && m.MixOp == n.MixOp && m.MixPole == n.MixPole &&
         m.MixBlur == n.MixBlur && m.MixLa == n.MixLa;
}

uint32_t NewStepSeed() {
  static const bool seeded = (DefaultRandom().Randomize(), true);
  (void)seeded;
  return DefaultRandom().Next();
}

// ---- Areas -------------------------------------------------------------------------------

QString AreaMaskPath(int area) {
  switch (area) {
    case 1: return ProgramPath("Area\\Down.jpg");
    case 2: return ProgramPath("Area\\Up.jpg");
    case 3: return ProgramPath("Area\\Edges.jpg");
    case 4: return ProgramPath("Area\\VinMax.jpg");
    default: return {};
  }
}

namespace {

// The margins of areas 5 and 6: h across; down the same, but never so much that the middle
// would keep no row on a very wide picture.
void EdgeMargins(int w, int h, int& mx, int& my) {
  mx = Round(w * 0.07);
  my = std::min(mx, std::max(0, (h - 1) / 2));
}

// Fills the half-open rectangle [x1, x2) x [y1, y2), clipped.
void FillRect(TIEBitmap& b, int x1, int y1, int x2, int y2, TRGB c) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, b.Width());
  y2 = std::min(y2, b.Height());
  for (int y = y1; y < y2; ++y) {
    TRGB* row = b.RGBLine(y);
    std::fill(row + x1, row + std::max(x1, x2), c);
  }
}

// The red bytes of a mask picture as one 8-bit plane of w x h, stretched by the plain
// nearest-pixel rule (filter 0). False when the file is missing or unreadable.
bool LoadMask(const QString& path, int w, int h, TIEBitmap& out) {
  if (path.isEmpty() || !FileExists(path)) return false;
  TIEBitmap pic;
  try {
    TImageEnIO io(&pic);
    io.LoadFromFile(path.toStdString());
  } catch (const std::exception&) {
    return false;
  }
  if (pic.IsEmpty()) return false;
  TIEBitmap red(pic.Width(), pic.Height(), ie8g);
  for (int y = 0; y < pic.Height(); ++y) {
    uint8_t* r = red.ScanLine(y);
    for (int x = 0; x < pic.Width(); ++x) r[x] = pic.PixelRGB(x, y).r;
  }
  if ((red.Width() != w || red.Height() != h) && !ResampleIEBitmap(red, w, h, rfNone)) return false;
  out = std::move(red);
  return true;
}

// The picture from before laid over the effect with a coverage per pixel (the layer merge's
// rule: coverage 255 gives before, 0 the effect, between e + c (b - e) / 256 truncated).
template <class CoverageOf>
void MixBefore(TIEBitmap& effect, const TIEBitmap& before, CoverageOf coverage) {
  const int w = effect.Width();
  for (int y = 0; y < effect.Height(); ++y) {
    uint8_t* e = effect.ScanLine(y);
    const uint8_t* b = before.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int c = coverage(x, y);
      if (c <= 0) continue;
      for (int k = 0; k < 3; ++k) e[3 * x + k] = IEMixChannel(e[3 * x + k], b[3 * x + k], c);
    }
  }
}

QString MontageFile(const TEffectStep& step) {
  if (!step.MontageSettings.MixReady) return step.MontageSettings.MixEdit;
  return step.MontagePicture.isEmpty() ? DefaultMontagePicture() : step.MontagePicture;
}

}  // namespace

TIEBitmap EdgeAreaMask(int width, int height) {
  TIEBitmap mask;
  if (width <= 0 || height <= 0) return mask;
  mask.Allocate(width, height, ie24RGB);
  mask.Fill(MakeRGB(0, 0, 0));
  int mx, my;
  EdgeMargins(width, height, mx, my);
  FillRect(mask, mx, my, width - mx, height - my, MakeRGB(255, 255, 255));
  return mask;
}

TStepResult CombineAreaAndOpacity(TImageEnView& view, const TIEBitmap& before, int area, bool useOpacity,
                                  int opacity) {
  if (view.LayersCount() > 1) view.LayersMergeAll();
  view.SetLayersCurrent(0);
  TIEBitmap& effect = view.Layers(0).Bitmap;
  if (before.IsEmpty() || effect.IsEmpty()) return {};
  // A quarter turn or a combination of a different shape cannot be laid over the picture
  // it came from.
  if (effect.Width() != before.Width() || effect.Height() != before.Height()) return {};
  const int W = before.Width(), H = before.Height();
  TIEBitmap converted;
  const TIEBitmap* b = &before;
  if (before.PixelFormat() != ie24RGB) {
    converted = before;
    converted.SetPixelFormat(ie24RGB);
    b = &converted;
  }
  if (area >= 1 && area <= 4) {
    TIEBitmap mask;
    if (!LoadMask(AreaMaskPath(area), W, H, mask)) return {false, AreaMaskPath(area), {}};
    effect.SetPixelFormat(ie24RGB);
    MixBefore(effect, *b, [&](int x, int y) { return int(mask.ScanLine(y)[x]); });
  } else if (area == 5 || area == 6) {
    effect.SetPixelFormat(ie24RGB);
    int mx, my;
    EdgeMargins(W, H, mx, my);
    if (area == 6) {
      const int a = Round(mx * 0.05);
      FillRect(effect, mx - a, my - a, W - mx + a, H - my + a, MakeRGB(255, 255, 255));
    }
    // The mask is white in the middle and black around it: the middle is the picture from
    // before, the margins keep the effect.
    if (W - 2 * mx > 0)
      for (int y = my; y < H - my; ++y)
        std::memcpy(effect.RGBLine(y) + mx, b->RGBLine(y) + mx, size_t(W - 2 * mx) * sizeof(TRGB));
  } else if (area == 0 && useOpacity && opacity != 0) {
    effect.SetPixelFormat(ie24RGB);
    const int c = std::clamp(opacity, 0, 255);
    MixBefore(effect, *b, [c](int, int) { return c; });
  }
  view.Update();
  return {};
}

// ---- Steps -------------------------------------------------------------------------------

QStringList StepRequiredFiles(const TEffectStep& step) {
  QStringList files;
  if (step.Montage) {
    files << MontageFile(step) << ProgramPath("Area/Center.jpg");
  } else {
    files = CatalogueRequiredFiles(step.Id(), step.Settings);
  }
  if (step.Area >= 1 && step.Area <= 4) files << AreaMaskPath(step.Area);
  return files;
}

TStepResult RunEffectStep(TImageEnView& view, const TEffectStep& step, TEffectProgress& progress) {
  if (!step.Montage && !RunnableEffect(step.Id())) return {false, {}, {}};
  for (const QString& f : StepRequiredFiles(step))
    if (f.isEmpty() || !FileExists(f)) return {false, f, {}};
  view.LayersClear();
  view.SetLayersCurrent(0);
  const bool mixes = step.Area != 0 || step.UseOpacity;
  TIEBitmap before;
  if (mixes) {
    before = view.Layers(0).Bitmap;
    before.RemoveAlphaChannel();
    if (!before.IsEmpty()) before.SetPixelFormat(ie24RGB);
  }
  TStepResult result;
  if (step.Montage) {
    const TTextureResult r = MontageEffect(view, progress, step.MontageSettings, step.MontagePicture);
    if (!r) return {false, r.FileName, {}};
  } else {
    const TCatalogueResult r = RunCatalogueEffect(view, step.Id(), step.Settings, progress, step.Seed);
    if (!r) return {false, r.MissingFile, {}};
    result.NoticeKey = r.NoticeKey;
  }
  if (mixes) {
    const TStepResult c = CombineAreaAndOpacity(view, before, step.Area, step.UseOpacity != 0, step.Opacity);
    if (!c) {
      // A mask that vanished after the check: put the picture back as it was.
      view.LayersClear();
      view.Layers(0).Bitmap = std::move(before);
      view.Update();
      return c;
    }
  }
  return result;
}

TStepResult ReplayEffectSteps(TImageEnView& view, TIEBitmap& document, const TEffectSteps& steps,
                              const std::function<void()>& processMessages, TEffectProgress& progress) {
  for (int n = 1; n <= steps.Count(); ++n)
    for (const QString& f : StepRequiredFiles(steps.Step(n)))
      if (f.isEmpty() || !FileExists(f)) return {false, f, {}};
  view.LayersClear();
  view.SetLayersCurrent(0);
  view.Layers(0).Bitmap = document;
  view.Layers(0).Bitmap.RemoveAlphaChannel();
  if (!document.IsEmpty()) view.Layers(0).Bitmap.SetPixelFormat(ie24RGB);
  view.Update();
  TStepResult result;
  // The bar shows the steps done; a routine that steps the bar itself takes it over for its
  // own run. It comes down on every way out.
  TEffectProgressReset rest(progress);
  for (int n = 1; n <= steps.Count(); ++n) {
    progress.SetVisible(true);
    progress.SetMax(steps.Count());
    progress.SetPosition(n - 1);
    if (processMessages) processMessages();
    const TStepResult r = RunEffectStep(view, steps.Step(n), progress);
    if (!r) {
      // Only a step that can never run (a preset outside its gallery) or a file that
      // vanished during the replay gets here; the document keeps its picture.
      if (!r.MissingFile.isEmpty()) return r;
      continue;
    }
    if (!r.NoticeKey.isEmpty()) result.NoticeKey = r.NoticeKey;
  }
  if (processMessages) processMessages();
  document = view.Layers(0).Bitmap;
  return result;
}
