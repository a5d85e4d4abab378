// "Размер изображения": the document's new pixel size, typed in pixels or as a print size,
// or taken from a preset.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "shell/panels/sizing.h"

#include "shell/core/jpegsimple.h"

class TRasm : public TForm {
public:
  TRasm();

  // Creation defaults (run again after a language change): filter item 1, preset item 0,
  // the unit by the language (inches for English).
  void FormCreate(QObject* sender);
  // The fields take the document's size.
  void FormActivate(QObject* sender);
  void PxWidthChange(QObject* sender);
  void PxHeightChange(QObject* sender);
  void SmWidthChange(QObject* sender);
  void SmHeightChange(QObject* sender);
  void SmDPIChange(QObject* sender);
  void EdKindChange(QObject* sender);
  void SizePresetsChange(QObject* sender);
  // The conversions at the window's unit and resolution.
  QSize PxToSm(int widthPx, int heightPx) const;
  QSize SmToPx(int width, int height) const;
  // The pixel size from the print size (what a print-size change runs).
  void ForSmDPI();

  // The fields as the rules see them, and back into the controls with no handler firing.
  TRasmFields Fields() const;
  void ShowFields(const TRasmFields& f);

  TGroupBox* GroupBox1;
  TLabel *Label1, *Label2, *Label3, *Label4;
  TSpinEdit* PxWidth;
  TSpinEdit* PxHeight;
  TGroupBox* GroupBox2;
  TLabel *Label5, *Label6, *Label7, *Label8;
  TSpinEdit* SmWidth;
  TSpinEdit* SmHeight;
  TSpinEdit* SmDPI;
  TComboBox* EdKind;
  TCheckBox* SaveProp;
  TLabel* Label9;
  TComboBox* Resample;
  TLabel* Label10;
  TComboBox* SizePresets;
  TButton* Button1;
  TButton* Button3;

private:
  // Runs a rule on the fields and shows the result.
  template <typename F>
  void Apply(F rule);
  double Aspect() const;
};
extern TRasm* Rasm;
