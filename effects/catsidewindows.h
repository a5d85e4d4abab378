// The small windows around the effects catalogue: the category browser, the texture
// catalogue, the montage picture chooser, the effect settings object, the wait window the
// slow commands show, and the effect gallery window. Each has one global instance made at
// start-up and kept for the run.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class TImageEnMView;
class TImageEnView;

// ---- The category browser ("Каталог эффектов") -----------------------------------------
// Nine buttons in a column; each closes the window with modal result 1 and leaves the
// button pressed in Choice, which the catalogue reads.
class TBrowseEffect : public TForm {
public:
  TBrowseEffect();

  // The choices: a category page 0..6, the montage page, or nothing ("Закрыть").
  enum : int { bcNone = -1, bcMontage = 7 };
  // The catalogue page of the button last pressed (bcNone before any, or for "Закрыть").
  int Choice = bcNone;

  TButton* sBitBtn1;  // "Cветовые" (Latin C)
  TButton* sBitBtn2;
  TButton* sBitBtn3;
  TButton* sBitBtn4;
  TButton* sBitBtn5;
  TButton* sBitBtn6;
  TButton* sBitBtn7;
  TButton* sBitBtn8;
  TButton* sBitBtn9;

  // The page each button chooses, in the order sBitBtn1 .. sBitBtn9.
  static int ButtonPage(int button);
  TButton* Button(int button) const;  // 1 .. 9

private:
  void Choose(int choice);
};
extern TBrowseEffect* BrowseEffect;

// ---- The texture catalogue ("Каталог текстур") -----------------------------------------
class TTexturesCat : public TForm {
public:
  TTexturesCat();
  // Lists the pictures of the folder "Textures" of the program folder and selects the first.
  void FormCreate();
  // The full path of the selected texture; empty when none is selected.
  QString SelectedTexture() const;

  TImageEnMView* MV1;
  TButton* ButOK;
  TButton* ButNo;
};
extern TTexturesCat* TexturesCat;

// ---- The montage picture chooser ("Выбор изображения") ---------------------------------
class TSelectMix : public TForm {
public:
  TSelectMix();
  // Lists the pictures of "Data\Mix\" and selects thumbnail 7.
  void FormCreate();
  // The full path of the selected picture; empty when none is selected.
  QString SelectedPicture() const;

  TImageEnMView* MV1;
  TButton* sButton6;
};
extern TSelectMix* SelectMix;

// ---- The effect settings object ("Настройки эффекта") ----------------------------------
// Holds the fixed settings the effects read; no command shows it. (The window class has
// a longer name than its instance: the engine's constant record is TFilterSetup.)
class TFilterSetupForm : public TForm {
public:
  TFilterSetupForm();
  void FormCreate();

  TComboBox* SvetMode;
  TTrackBar* SvetBrid;
  TTrackBar* DarkBrid;
  TTrackBar* SpotDark;
  TTrackBar* StarsDark;
};
extern TFilterSetupForm* FilterSetup;

// ---- The wait window ("Применение эффекта") ---------------------------------------------
class TWaitForm : public TForm {
public:
  TWaitForm();
  // Shows the window without modality, centred over `owner` (when null: the window in a
  // modal showing, else the main window), with the
  // wait cursor, and lets the message loop run once so it is painted before the work.
  void ShowOver(QWidget* owner = nullptr);
  // Hides it and puts the cursor back.
  void HideWait();

  TLabel* Image1;  // the 48 x 48 picture
  TLabel* Label1;
  TLabel* Label2;

private:
  bool FCursorSet = false;
};
extern TWaitForm* WaitForm;

// Shows the wait window for the lifetime of the object (every return path hides it).
class TWaitShown {
public:
  explicit TWaitShown(QWidget* owner = nullptr);
  ~TWaitShown();
  TWaitShown(const TWaitShown&) = delete;
  TWaitShown& operator=(const TWaitShown&) = delete;
};

// ---- The effect gallery window ("Каталог эффектов") -------------------------------------
// Its controls stay empty: it offers no action.
class TFilterGalery : public TForm {
public:
  TFilterGalery();

  TLabel* Label1;
  TLabel* Label2;
  TImageEnView* ImageEnView1;
  TImageEnMView* SvetaPR;
  TComboBox* ComboBox1;
  TComboBox* ComboBox2;
  TPageControl* PageControl1;
};
extern TFilterGalery* FilterGalery;
