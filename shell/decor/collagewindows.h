// The collage's windows: the picker TAddSome ("Создание коллажа") with its settings page,
// the layout settings TSetupCollage, the progress window TGenWait and the favourite
// folders TFavor. The main window reads them when it lays out a collage (collage.cpp).
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/forms/updown.h"
#include "platform/rtl/stringlist.h"
#include "projects/collagelayout.h"

class TImageEnMView;
class TShellTreeView;
class TProgressBar;
class TColorSelector;

// The texts of the picker in the current language (the built-in Russian ones with index 0).
TCollageTexts CollageTexts();

class TSetupCollage : public TForm {
public:
  TSetupCollage();
  void FormCreate(QObject* sender);
  void RandPosClick(QObject* sender);
  void CollagePresetChange(QObject* sender);
  TCollageSettings Settings() const;
  void SetSettings(const TCollageSettings& s);

  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
  TEdit *Edit1, *Edit2, *Edit3, *Edit4;
  TUpDown *CanvasPole, *PhotoPole, *PosAmp, *AngleAmp;
  TCheckBox *RandPos, *RandAngle;
  TComboBox *LayForm, *CollagePreset;
  TButton* Button1;
};

class TGenWait : public TForm {
public:
  TGenWait();
  TProgressBar* PRB;
};

class TFavor : public TForm {
public:
  TFavor();
  TListBox* FVL;
  TButton *Button3, *Button1;
};

class TAddSome : public TForm {
public:
  TAddSome();
  void FormCreate(QObject* sender);
  void FormActivate(QObject* sender);
  void Button7Click(QObject* sender);
  void DirectaChange(QObject* sender);
  // Inserts the selected items of Back, in their selection order, at `index` (the end when
  // it is out of range); with DoubFiles unchecked they leave Back.
  void InsertSelected(int index);
  void CollagePhotosDragDrop(int targetIndex, int sourceIndex);
  void Button1Click(QObject* sender);
  void Button2Click(QObject* sender);
  void N1Click(QObject* sender);
  void Button4Click(QObject* sender);
  void SpeedButton1Click(QObject* sender);
  void SpeedButton2Click(QObject* sender);
  void Button5Click(QObject* sender);
  void ChooseBackClick(QObject* sender);
  void CompReadyClick(QObject* sender);
  void UpdateCountAdvice();
  // The photos of the list, in order.
  QStringList PhotoFiles() const;
  // The page size of the chosen format and orientation.
  TSize PageSize() const;

  // Settings page.
  TPanel* SetPan;
  TLabel *Label1, *Label2, *Label3;
  TComboBox* CndForm;
  TRadioButton *CoBook, *CoAlbum;
  TRadioButton *CompReady, *CompSK, *CompGK;
  TButton* ChooseBack;
  TColorSelector* Comp3DColor;
  TComboBox* Grad3D;
  TColorSelector *Grad3d1, *Grad3d2;
  TColorDialog* OsnCola;
  TButton* Button7;
  // Picker.
  TShellTreeView* Directa;
  TSpeedButton *SpeedButton1, *SpeedButton2;
  TImageEnMView* Back;
  TImageEnMView* CollagePhotos;
  TLabel* CoLab;
  TCheckBox* DoubFiles;
  TButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *CreateIt;
  TPopupMenu* PopupMenu1;
  TMenuItem* N1;
  TStatusBar* StatusBar1;

private:
  // "Favorites.lst" as read at the last activation, written back in its form.
  TStringList favouritesFile_;
};

extern TAddSome* AddSome;
extern TSetupCollage* SetupCollage;
extern TGenWait* GenWait;
extern TFavor* Favor;
