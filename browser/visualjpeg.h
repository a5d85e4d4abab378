// The JPEG optimiser "JPEG - оптимизация": the document beside its JPEG compression at a
// chosen quality, with both sizes, and saving at that quality.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/ieimage/views/imageenview.h"

// "Размер 2930 Kb при качестве 100%": the size in kilobytes rounded halves to even.
QString JpegSizeCaption(const QString& sizeWord, const QString& kbWords, double bytes, int quality);
// The name a save goes to: ".jpg" added unless the name ends in ".jpg" or ".jpeg".
QString JpegTargetName(const QString& chosen);

class TVisualJPEG : public TForm {
public:
  TVisualJPEG();
  void FormCreate(QObject* sender);
  void FormActivate(QObject* sender);
  // One trial compression with the current settings; false when "temp.jpg" could not be
  // written (reported; the result is still shown from memory).
  bool TryToSave();
  void sButton1Click(QObject* sender);
  void sButton2Click(QObject* sender);
  void SRViewChange(TImageEnView* sender, int change);
  void DSViewChange(TImageEnView* sender, int change);

  QString TextSize, TextKb;

  TLabel* Label1;
  TImageEnView* SR;
  TPanel* Source;
  TLabel* Label2;
  TImageEnView* DS;
  TPanel* Dest;
  TLabel* Label3;
  TTrackBar* Compress;
  TLabel* Label4;
  TTrackBar* Smooth;
  TCheckBox* Optimal;
  TButton* sButton1;
  TButton* sButton2;
  TButton* sButton3;
  TStatusBar* sStatusBar1;
  TSaveDialog* SaveJPEG;

private:
  void Couple(TImageEnView* from, TImageEnView* to);
  bool coupling_ = false;
  bool activating_ = false;
};

extern TVisualJPEG* VisualJPEG;
