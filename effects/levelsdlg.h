// The levels dialog ("Уровни"): input levels, gamma and output levels per channel over the
// photo's histogram, previewed in the document; "OK" records the step "Уровни", "Отмена"
// (and the close box) puts the current history state back.
#pragma once

#include "effects/tone.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

#include <memory>

class TImage32;
class TUpDown;

class TLevelsMod : public TForm {
public:
  TLevelsMod();
  ~TLevelsMod() override;

  TLabel* Label1;  // "Канал"
  TComboBox* cmbbxChannel;
  TButton* btnResetChannel;
  TPanel* pnlHistogramHolder;
  TImage32* imgHistogram;
  TLabel* Label2;  // "Уровни на входе"
  TPanel* pnlInputArea;
  TImage32* imgInputBar;
  TEdit* edtLevelsLowInput;
  TUpDown* updwnLevelsLowInput;
  TEdit* edtLevelsGamma;
  TUpDown* updwnLevelsGamma;
  TEdit* edtLevelsHighInput;
  TUpDown* updwnLevelsHighInput;
  TLabel* Label3;  // "Уровни на выходе"
  TPanel* pnlOutputArea;
  TImage32* imgOutputBar;
  TEdit* edtLevelsLowOutput;
  TUpDown* updwnLevelsLowOutput;
  TEdit* edtLevelsHighOutput;
  TUpDown* updwnLevelsHighOutput;
  TButton* btbtnOK;
  TButton* btbtnCancel;
  TButton* btnResetLevelsTool;
  TButton* btnAutoAdjustment;
  TCheckBox* chckbxPreview;

  // Refresh flags.
  enum : int {
    rfLowInput = 1, rfGamma = 2, rfHighInput = 4, rfLowOutput = 8, rfHighOutput = 16, rfInputBar = 32,
    rfOutputBar = 64, rfInputSliders = 128, rfOutputSliders = 256, rfAll = 4095
  };

  void FormShow(QObject* sender);
  void FormClose(QObject* sender);
  void Refresh(int flags);
  void Preview();
  // Slider dragging on the input bar (sliders 0..2) and the output bar (3..4), x in the
  // bar's control pixels.
  void InputBarMouseDown(int x);
  void InputBarMouseMove(int x);
  void InputBarMouseUp();
  void OutputBarMouseDown(int x);
  void OutputBarMouseMove(int x);
  void OutputBarMouseUp();
  void updwnLevelsGammaClick(QObject* sender);
  void ChangeLevelsChannel(QObject* sender);
  void ResetChannel(QObject* sender);
  void ResetLevelsTool(QObject* sender);
  void btnAutoAdjustmentClick(QObject* sender);
  void chckbxPreviewClick(QObject* sender);
  void btbtnOKClick(QObject* sender);
  void btbtnCancelClick(QObject* sender);

  TGimpLevelsTool32* Tool() { return FTool.get(); }
  // The level a pointer at x sets for the slider, with the scale the sliders are drawn at.
  static int PointerLevel(int x, int barWidth);

private:
  void MoveSlider(int slider, int x);
  void DrawHistogram();
  void OnValueEdit(TEdit* edit);

  std::unique_ptr<TGimpLevelsTool32> FTool;
  std::unique_ptr<TGimpHistogram32> FHistogram;
  TGimpColorBar32 FColorBar;
  bool FMapped = false;  // a preview has run since the dialog opened
  TBitmap32 FInputBarImage, FOutputBarImage;
  bool FDragging = false;
  bool FHandlersEnabled = true;
  bool FFinished = false;
};

extern TLevelsMod* LevelsMod;
