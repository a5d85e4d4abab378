// The curves dialog ("Кривые"): the tone curve of each channel bent over the photo's
// histogram, smooth through control points or drawn free-hand; each release of the mouse
// previews the result in the document. "OK" and "Отмена" only set the modal result: the main
// window records the step or puts its copy back.
#pragma once

#include "effects/curves.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

#include <memory>

class TImage32;

class TCurvesMod : public TForm {
public:
  TCurvesMod();
  ~TCurvesMod() override;

  // The photo as it was before the dialog, owned by the main window. The tool takes its
  // pixels while the dialog is shown and gives them back when it hides; each preview is
  // written straight into the document.
  TBitmap32* CurvesSource = nullptr;

  TPanel* Panel1;
  TImage32* img32Graph;
  TImage32* img32YRange;
  TImage32* img32XRange;
  TLabel* Label1;
  TComboBox* cmbbxCurvesChannel;
  TGroupBox* GroupBox1;
  TSpeedButton* spdbtnSmoothCurve;
  TSpeedButton* spdbtnFreeCurve;
  TButton* btnCurveChannelRest;
  TButton* btnCurvesResetAllChannels;
  TButton* btbtnOK;
  TButton* btbtnCancel;

  void FormShow(QObject* sender);
  void FormClose(QObject* sender);
  void img32GraphMouseDown(int x, int y);
  void img32GraphMouseMove(int x, int y);
  void img32GraphMouseUp();
  void ChangeCurvesChannel(QObject* sender);
  void ChangneCurvesType(QObject* sender);
  void btnCurveChannelRestClick(QObject* sender);
  void btnCurvesResetAllChannelsClick(QObject* sender);

  TGimpCurvesTool32* Tool() { return FTool.get(); }

private:
  void UpdateViews(int flags);
  void Preview();

  std::unique_ptr<TGimpCurvesTool32> FTool;
  bool FDragging = false;
};

extern TCurvesMod* CurvesMod;
