// The lighting dialog ("Коррекция освещения"): presets and six gauges set the shadows and
// highlights record, previewed on a 600-pixel copy of the photo. "OK" and "Отмена" only set
// the modal result; the main window applies the record to the photo on "OK".
#pragma once

#include "pixlode/pixlode.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gr32/bitmap32.h"
#include "platform/gr32/views/gaugebar.h"

#include <array>


class TImage32;

// The gauge positions of the dialog.
struct TLightingGauges {
  int HA = 0;  // darkening of light areas, 0..200
  int SA = 0;  // lightening of dark areas, 0..200
  int CI = 0;  // detail, 0..100
  int HS = 0;  // saturation, 0..200
  int RR = 1;  // realism (blur radius), 1..200
  int CR = 0;  // depth, 0..100
};

// The record the gauges stand for: the saturation drives both colour shares, the depth is
// the complement of the limit.
TShadowHighlightParams LightingRecordFromGauges(const TLightingGauges& g);

// The presets of the list, in its order; the last one also asks for the contrast step.
constexpr int kLightingPresetCount = 6;
const TLightingGauges& LightingPresetGauges(int preset);
constexpr int kLightingContrastPreset = 5;

// The record the dialog left and its reduced source, read by the main window on "OK".
extern TShadowHighlightParams LightingParams;
extern TBitmap32 LightingSource;

class TSveMod : public TForm {
public:
  TSveMod();

  TImage32* ImgMain;
  TComboBox* ColorPres;
  TGaugeBar *gSA, *gHA, *gCI, *gHS, *gRR, *gCR;
  TCheckBox* AdContrast;
  TButton* btbtnOK;
  TButton* btbtnCancel;
  TButton* btnCurvesResetAllChannels;

  TLightingGauges Gauges() const;
  void FormActivate(QObject* sender);
  void ColorPresChange(QObject* sender);
  void gSAMouseUp(QObject* sender);
  void AdContrastClick(QObject* sender);
  void btnCurvesResetAllChannelsClick(QObject* sender);
  // The preview: the record from the gauges on the reduced source, with the contrast step
  // when the box is checked.
  void Button1Click(QObject* sender);

private:
  bool FSetting = false;  // gauges and box being set by a preset: no preview per change
};

extern TSveMod* SveMod;
