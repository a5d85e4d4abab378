/*
 * Drives a dialog that turns six gauges into a shadows and highlights record and shows its effect
 * on a reduced copy of the document. FormActivate refreshes that copy and returns the dialog to
 * the first preset; ColorPresChange writes a preset into the gauges and the contrast box. Gauge
 * releases, box clicks and preset changes end in Button1Click, which rebuilds LightingParams and
 * renders from LightingSource. Both are globals, so they outlast the dialog. FSetting marks
 * changes made by code, whose change events must not start another round.
 */
#include "effects/svemod.h"

#include "platform/forms/dialogbuttons.h"
#include "platform/gr32/views/gaugebar.h"
#include "effects/editorhost.h"
#include "imageops/auto_levels.h"
#include "imageops/montage_filters.h"
#include "imageops/shadows_highlights.h"
#include "platform/gr32/views/image32.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// These are the values LightingRecordFromGauges gives for preset 0: depth 50 becomes 100 - 50 =
// 50, and the realism of 100 comes last.
TShadowHighlightParams LightingParams{0, 20, 60, 50, 50, 50, 100};
TBitmap32 LightingSource;
TSveMod* SveMod = nullptr;

TShadowHighlightParams LightingRecordFromGauges(const TLightingGauges& g) {
  // The fields are filled by position, so the order here must follow the record's declaration.
  // Saturation fills two neighbouring fields, and a depth gauge at 30 is stored as 70.
  return TShadowHighlightParams{g.HA, g.SA, g.CI, g.HS, g.HS, 100 - g.CR, g.RR};
}

const TLightingGauges& LightingPresetGauges(int preset) {
  // "Исходный", "Осветление", "Затемнение", "Детализация", "Псевдо HDR", "Ультра HDR".
  static const std::array<TLightingGauges, kLightingPresetCount> presets = {{
      {0, 20, 60, 50, 100, 50},
      {0, 150, 60, 100, 100, 50},
      {150, 0, 60, 100, 100, 50},
      {70, 70, 80, 100, 100, 50},
      {180, 180, 80, 100, 100, 50},
      {150, 150, 80, 100, 100, 50},
  }};
  // An index outside the list, such as -1 for no selection, falls back to the first preset.
  return presets[size_t(preset >= 0 && preset < kLightingPresetCount ? preset : 0)];
}

TSveMod::TSveMod() : TForm("SveMod") {
  SetCaption(QString::fromUtf8("Коррекция освещения"));
  Position = TPosition::MainFormCenter;
  SetDialogClientSize(871, 572);
  auto* outer = new QHBoxLayout(this);
  // Narrow margins: the controls fill the fixed client area.
  outer->setContentsMargins(6, 6, 6, 6);
  ImgMain = new TImage32(this);
  ImgMain->setObjectName("ImgMain");
  ImgMain->setFixedSize(625, 553);
  ImgMain->SetBitmapAlign(baCenter);
  outer->addWidget(ImgMain);

  auto* side = new QVBoxLayout;
  ColorPres = new TComboBox(this, "ColorPres", this);
  ColorPres->SetItems({QString::fromUtf8("Исходный"), QString::fromUtf8("Осветление"),
                       QString::fromUtf8("Затемнение"), QString::fromUtf8("Детализация"),
                       QString::fromUtf8("Псевдо HDR"), QString::fromUtf8("Ультра HDR")});
  side->addWidget(ColorPres);
  auto gauge = [&](TGaugeBar*& bar, const char* name, const char* label, int min, int max) {
    auto* caption = new TLabel(this, QString::fromLatin1(name) + "Label", this);
    caption->SetCaption(QString::fromUtf8(label));
    bar = new TGaugeBar(this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->SetMin(min);
    bar->SetMax(max);
    // The preview runs when the mouse button is released, not at each step of a drag. SetPosition
    // calls in ColorPresChange therefore need no guard against this handler.
    bar->OnMouseUp = [this](QObject* s) { gSAMouseUp(s); };
    side->addWidget(caption);
    side->addWidget(bar);
  };
  gauge(gSA, "gSA", "Осветление тёмных областей", 0, 200);
  gauge(gHA, "gHA", "Затемнение светлых областей", 0, 200);
  gauge(gCI, "gCI", "Детализация", 0, 100);
  auto* more = new TLabel(this, "Label7", this);
  more->SetCaption(QString::fromUtf8("Дополнительные настройки"));
  side->addWidget(more);
  gauge(gHS, "gHS", "Насыщенность", 0, 200);
  gauge(gRR, "gRR", "Реалистичность", 1, 200);
  gauge(gCR, "gCR", "Глубина обработки", 0, 100);
  AdContrast = new TCheckBox(this, "AdContrast", this);
  AdContrast->SetCaption(QString::fromUtf8("Усиление контраста"));
  side->addWidget(AdContrast);
  btnCurvesResetAllChannels = new TButton(this, "btnCurvesResetAllChannels", this);
  btnCurvesResetAllChannels->SetCaption(QString::fromUtf8("Сброс настроек"));
  side->addWidget(btnCurvesResetAllChannels);
  side->addStretch(1);
  const TDialogButtons buttons = MakeDialogButtons(this, this);
  btbtnOK = buttons.OK;
  btbtnCancel = buttons.Cancel;
  side->addWidget(btbtnOK);
  side->addWidget(btbtnCancel);
  outer->addLayout(side);

  // The index is set before the handlers are attached, so building the form starts no preview.
  ColorPres->SetItemIndex(0);
  OnActivate = [this](QObject* s) { FormActivate(s); };
  ColorPres->OnChange = [this](QObject* s) { ColorPresChange(s); };
  AdContrast->OnClick = [this](QObject* s) { AdContrastClick(s); };
  btnCurvesResetAllChannels->OnClick = [this](QObject* s) { btnCurvesResetAllChannelsClick(s); };
}

TLightingGauges TSveMod::Gauges() const {
  return {gHA->Position(), gSA->Position(), gCI->Position(), gHS->Position(), gRR->Position(), gCR->Position()};
}

void TSveMod::FormActivate(QObject*) {
  if (TEditorHost* host = EditorHost()) LightingSource.Assign(host->DocumentBitmap());
  TAIEffects().ResizeBitmap(LightingSource, 600, -1, "Biline");
  ImgMain->Bitmap().Assign(LightingSource);
  // The flag silences a change event from the list. The explicit call below then applies the
  // preset even when item 0 was already selected and no event would come.
  FSetting = true;
  ColorPres->SetItemIndex(0);
  FSetting = false;
  ColorPresChange(ColorPres);
}

void TSveMod::ColorPresChange(QObject*) {
  if (FSetting) return;
  const int preset = ColorPres->ItemIndex();
  const TLightingGauges& g = LightingPresetGauges(preset);
  // Checking the contrast box may raise its click event; with the flag up AdContrastClick ignores
  // it, and the single render at the end sees all the new values together.
  FSetting = true;
  gHA->SetPosition(g.HA);
  gSA->SetPosition(g.SA);
  gCI->SetPosition(g.CI);
  gHS->SetPosition(g.HS);
  gRR->SetPosition(g.RR);
  gCR->SetPosition(g.CR);
  AdContrast->SetChecked(preset == kLightingContrastPreset);
  FSetting = false;
  Button1Click(this);
}

void TSveMod::gSAMouseUp(QObject*) { Button1Click(this); }

void TSveMod::AdContrastClick(QObject*) {
  if (!FSetting) Button1Click(this);
}

void TSveMod::btnCurvesResetAllChannelsClick(QObject*) {
  FSetting = true;
  ColorPres->SetItemIndex(0);
  FSetting = false;
  ColorPresChange(ColorPres);
}

void TSveMod::Button1Click(QObject*) {
  // The record is stored before the check for an empty source, so it follows the gauges even when
  // there is nothing to preview.
  LightingParams = LightingRecordFromGauges(Gauges());
  if (LightingSource.Empty()) return;
  // Rendering starts from the untouched LightingSource each time, so repeated changes do not pile
  // up in the preview.
  AdjustShadowsHighlights(LightingSource, ImgMain->Bitmap(), LightingParams, true);
  // The contrast step is not part of LightingParams; only the check box holds that choice.
  if (AdContrast->Checked()) TImaBest().AutoContrast(ImgMain->Bitmap());
  ImgMain->Invalidate();
}
