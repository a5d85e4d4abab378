// The mesh-warp window "Пластические эффекты": the user pushes the photo along with the mouse
// (warp tool) or swells it under the brush (zoom tool). Every edit goes into a displacement
// mesh over an untouched copy of the photo; the view shows the copy seen through the mesh.
// "ОК" draws the result onto the document and records a history step; "Отмена" leaves the
// document as it was. The document and the history are reached through the editor host.
#pragma once

#include <memory>

#include "effects/warpmesh.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/gr32/views/brushaux.h"
#include "platform/gr32/views/image32.h"

class TMainWarpos : public TForm {
public:
  explicit TMainWarpos(QWidget* parent = nullptr);
  ~TMainWarpos() override;

  // Texts read from the language file (also run after a language change).
  void FormCreate(QObject* sender);
  // Builds the working objects from the document and fits the view.
  void FormActivate(QObject* sender);
  void FormClose(QObject* sender, TCloseAction& action);

  void PressureBarChange();
  void UpdateBrush();
  void BuildBrushMeshes();
  bool SelectMeshByButton(TShiftState shift);
  void DstImgMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void DstImgMouseMove(TShiftState shift, int x, int y);
  void DstImgMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void UpdateTimerTimer(QObject* sender);
  void WarpAt(TPoint p);
  void ScaleBarMouseUp();
  void SizeBarChange(QObject* sender);
  void GaugeMouseUp();
  void SpeedButton1Click(QObject* sender);  // "Приблизить"
  void SpeedButton2Click(QObject* sender);  // "Отдалить"
  void FitoClick(QObject* sender);          // "Подогнать"
  void Button2Click(QObject* sender);       // "СБРОС"
  void N10Click(QObject* sender);           // "ОК"
  void mExitClick(QObject* sender);         // "Отмена"
  void mOpenImageClick(QObject* sender);    // Ctrl+O
  void mSaveImageClick(QObject* sender);    // Ctrl+S
  void mResetMeshClick(QObject* sender);    // Ctrl+R
  // The button was released, focus or the mouse capture went elsewhere, or the window hid:
  // the timer must not go on stroking.
  void LoseMouse();

  // 1 - 20/100 for zoom, 20/100 otherwise.
  float MeshParameter() const { return tpZoom->Checked() ? 0.8f : 0.2f; }
  int BrushSize() const { return SizeBar->Position(); }
  QString StatusText() const { return WarpStat->PanelText(0); }

  // Working objects, alive from activation to closing.
  std::unique_ptr<TBitmap32> SourceBitmap;
  std::unique_ptr<TRemapTransformation> Remapper;
  TVectorMap BrushMeshes[2];
  TVectorMap TempMesh;
  std::unique_ptr<TGenericBrush> WarpBrush;
  TBrushLayer* BrushLayer = nullptr;
  int ActiveMesh = 0;
  bool MouseIsDown = false;
  // From activation until the user first zooms or presses on the view, the view is fitted
  // again whenever its size changes, so the window's final (maximised) size is the one fitted.
  bool FitPending = false;
  TWarpStroke Stroke;

  // Controls.
  TImgView32* DstImg;
  TStatusBar* WarpStat;
  TPanel* HeaderControl5;
  TRadioButton* tpWarp;
  TRadioButton* tpZoom;
  TLabel* Label5;  // "Масштаб"
  TSpeedButton* SpeedButton1;
  TSpeedButton* SpeedButton2;
  TSpeedButton* Fito;
  TLabel* Label1;  // "Установите нужный размер кисти и"
  TLabel* Label2;  // "изменяйте фото с помощью мыши:"
  TLabel* Label3;  // "Размер"
  TTrackBar* SizeBar;
  TLabel* Label4;  // "Точная настройка обработанных участков"
  TLabel* Label6;  // "Уровень"
  TTrackBar* ScaleBar;
  TButton* Button2;
  TSpeedButton* SpeedButton3;
  TSpeedButton* SpeedButton4;
  TTimer* UpdateTimer;
  TMenuItem* mOpenImage;
  TMenuItem* mSaveImage;
  TMenuItem* mResetMesh;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildWorkingObjects(bool fit);
  void ReleaseWorkingObjects();
  void SetViewScale(double scale);
  void UpdateOutlineRadius();
  // The message texts of the language file, or the built-in ones.
  QString FHeaderText, FWarp1, FWarp2, FWarp3, FReplaceText;
};

extern TMainWarpos* MainWarpos;
