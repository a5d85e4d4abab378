// Effect steps: every preview of the catalogue is recorded, so that a preview made on a
// reduced copy can be rebuilt on the full-size photo.
//
// A step is the effect's identifier, how it was limited to an area or mixed back with the
// picture from before it, the option-panel settings and the random seed it ran with (so the
// replay gives the previewed pattern), or a photo montage. The store is a value: the window
// saves and restores it with its undo, redo and montage states.
//
// Preview and replay run one step through the same function, RunEffectStep.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

#include "effects/catalogue.h"
#include "effects/effectprogress.h"
#include "effects/textureeffects.h"
#include "platform/ieimage/iebitmap.h"

class TImageEnView;

// The areas of the area list: 0 whole picture, 1 top part, 2 bottom part, 3 centre, 4 oval
// in the centre, 5 edges, 6 edges with a contour.
inline constexpr int kAreaCount = 7;

struct TEffectStep {
  int32_t Page = 0;
  int32_t Mode = 0;
  int32_t Preset = -1;
  int32_t Area = 0;
  uint8_t UseOpacity = 0;  // 1 when the opacity box was checked and enabled
  int32_t Opacity = 0;     // 0..255
  TCatalogueSettings Settings;  // the option panels as they were at the preview
  uint32_t Seed = 0;            // where the effect's random draws started
  bool Montage = false;         // a photo montage instead of a catalogue effect
  TMontageSettings MontageSettings;
  QString MontagePicture;       // the ready picture chosen (empty: the default one)

  TEffectId Id() const { return {Page, Mode, Preset}; }
};

// The step store with its counters, a value type.
class TEffectSteps {
public:
  static constexpr int Capacity = 50;

  // The number of the entry the next recording writes (1-based); recorded steps are
  // 1 .. EffectStepCount - 1.
  int32_t EffectStepCount = 1;
  // 1: the next preview appends a step; 0: it replaces the last one.
  uint8_t EffectStepAppend = 1;

  // What the window does when it opens: append first, then count from 1. Earlier entries
  // stay but are no longer counted.
  void Open() {
    EffectStepAppend = 1;
    EffectStepCount = 1;
  }
  int Count() const { return EffectStepCount - 1; }
  // Step n, 1-based (1 .. Capacity).
  const TEffectStep& Step(int n) const { return FEntries[size_t(n - 1)]; }

  // True when the next preview would have to write past the last entry.
  bool Full() const { return NextEntry() > Capacity; }
  // The recording rule of a preview: replace the last step unless appending, then write the
  // entry and clear the append flag. False (nothing changes) when the store is full.
  bool Record(const TEffectStep& step);
  // "Save for combination": the next preview appends. False (nothing changes) when the
  // store holds all its entries, since that preview could not be recorded.
  bool SaveForCombination();

  friend bool operator==(const TEffectSteps& a, const TEffectSteps& b) {
    if (a.EffectStepCount != b.EffectStepCount || a.EffectStepAppend != b.EffectStepAppend) return false;
    for (int n = 1; n < a.EffectStepCount; ++n)
      if (!SameStep(a.Step(n), b.Step(n))) return false;
    return true;
  }

private:
  int NextEntry() const {
    return EffectStepAppend || EffectStepCount <= 1 ? EffectStepCount : EffectStepCount - 1;
  }
  static bool SameStep(const TEffectStep& a, const TEffectStep& b);
  std::array<TEffectStep, Capacity> FEntries{};
};

// A new seed for a preview's random draws (each preview draws another pattern; the step
// keeps the seed so the replay draws the same one).
uint32_t NewStepSeed();

// The message the window shows when a recording is refused.
inline constexpr const char* kStepsFullKey = "mt_StepsFull";

// The mask file of areas 1 to 4 (full path); empty for the others.
QString AreaMaskPath(int area);

// The mask of areas 5 and 6 for a W x H picture: black with a white middle inset by
// h = round(0.07 W) across and min(h, (H - 1) div 2) down.
TIEBitmap EdgeAreaMask(int width, int height);

struct TStepResult {
  bool Ok = true;
  QString MissingFile;  // a file that is missing: nothing changed
  QString NoticeKey;    // a message to show although the step ran
  explicit operator bool() const { return Ok; }
};

// Lays `before` (the picture the effect started from) back over the effect in layer 0 of
// the view: through the area's mask (white keeps `before`, black shows the effect), or, for
// area 0 with useOpacity and opacity > 0, with that transparency. A mask that cannot be read
// leaves the view unchanged and names the file. An effect that changed the picture's size is
// left unmixed.
TStepResult CombineAreaAndOpacity(TImageEnView& view, const TIEBitmap& before, int area, bool useOpacity,
                                  int opacity);

// Every file a step needs (textures, wood, canvas, hatching, area mask, montage picture).
QStringList StepRequiredFiles(const TEffectStep& step);

// Runs the step's effect (or montage) on layer 0 of the view, then its area and opacity.
// Nothing changes when a file is missing or the step's preset is not runnable.
TStepResult RunEffectStep(TImageEnView& view, const TEffectStep& step, TEffectProgress& progress);

// The hand-back at full size: replays steps 1 .. Count() in order on `document` in the
// working view, letting the message loop run once before each step. Every file the steps
// need is checked first; when one is missing the document is left as it was and the result
// names it. On success `document` holds the result.
TStepResult ReplayEffectSteps(TImageEnView& view, TIEBitmap& document, const TEffectSteps& steps,
                              const std::function<void()>& processMessages, TEffectProgress& progress);
