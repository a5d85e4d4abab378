// The effects catalogue window ("Каталог эффектов"): the photo is copied into a view of its
// own (reduced when large), effects of seven categories are tried on that copy from galleries
// of presets, every tried effect is recorded as a step, and on "OK" the result goes back to
// the document: the copy itself when it is full size, else the steps replayed on the
// full-size photo. The window also holds the montage page.
#pragma once

#include "effects/catalogue.h"
#include "effects/effectprogress.h"
#include "effects/effectsteps.h"
#include "platform/forms/colorbox.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/random.h"

#include <array>
#include <memory>

class QProgressBar;
class TImageEnMView;
class TImageEnVect;

// What the window decides by numbers and addresses; tests change them.
struct TCatalogueWindowOptions {
  // A photo whose width + height is at most this is worked on at full size.
  int FullSizeLimit = 2000;
  // A larger photo is reduced to this width (never enlarged).
  int ReducedWidth = 650;
  QString HelpFile = "Help/index.html";
};

// The size a photo is worked on: full size when w + h is within the limit or the photo is
// at most `reducedWidth` wide, else reducedWidth wide with the height in proportion
// (truncated, at least 1).
struct TWorkSize {
  int Width = 0, Height = 0;
  bool FullSize = true;
};
TWorkSize CatalogueWorkSize(int width, int height, const TCatalogueWindowOptions& options);

// The wait bar of the status line as the texture routines step it.
class TWaitBar final : public TEffectProgress {
public:
  explicit TWaitBar(QProgressBar* bar) : FBar(bar) {}
  void SetVisible(bool visible) override;
  void SetMax(int max) override;
  void SetPosition(int position) override;

private:
  QProgressBar* FBar;
};

class TFormEffect : public TForm {
public:
  TFormEffect();
  ~TFormEffect() override;

  TCatalogueWindowOptions Options;
  // The recorded steps (they live for the whole run; the count restarts at each opening).
  TEffectSteps Steps;
  // Where each preview's random draws start: the clock at creation; tests seed it.
  TRandomGen Random;

  // ---- the images of one opening ----
  TIEBitmap EffectBase;        // the picture the next preview starts from
  TIEBitmap EffectUndoImage;   // the one-level undo and redo of the window
  TIEBitmap EffectRedoImage;
  uint8_t EffectFullSize = 1;  // 1: the view holds the photo at full size

  // ---- controls ----
  TMainMenu* MainMenu1;
  TMenuItem *N1, *N2, *N3;                    // "Файл": save and exit, close without saving
  TMenuItem *N4, *Undo1, *Redo1, *N5, *N6;    // "Правка": undo, redo, back to the start, copy
  TMenuItem *N7, *N52, *ColEf, *N50, *N51, *N53, *N54, *N55, *N8, *N58;  // "Эффекты"
  TMenuItem *N9, *N56, *N57;                  // "Вид": 100 %, fit
  TMenuItem *N10, *N59, *N60, *N61, *N62, *N63;  // "Справка"

  TImageEnVect* Imaga;
  TStatusBar* Stata;
  QProgressBar* WAIT;
  TPanel* WaitPan;
  TLabel *WaitText1, *WaitText2;
  TPageControl* MegaTab;
  TTabSheet *sTabSheet16, *sTabSheet17;

  // effects page
  TLabel* sHeaderControl3;
  TLabel* sLabel1;  // "Обрабатывать"
  TComboBox* AreaBox;
  TCheckBox* OpasCheck;
  TTrackBar* OpasBar;
  TSpeedButton* sButton30;
  TPageControl* MegaTabs;
  TTabRows* MegaTabRows;  // the category tabs, in rows above MegaTabs
  std::array<TTabSheet*, kCataloguePages> CategoryTabs{};
  std::array<TComboBox*, kCataloguePages> ModeLists{};    // ColorModa .. NaturModa
  std::array<TImageEnMView*, kCataloguePages> Galleries{};  // ColorPR .. NaturPR
  TComboBox *ColorModa, *SvetoModa, *GeomModa, *BasaModa, *CompModa, *StyleModa, *NaturModa;
  TImageEnMView *ColorPR, *SvetaPR, *GeomPR, *BasaPR, *CompPR, *StylePR, *NaturPR;
  TButton *OkFilter, *OkButa, *NosButa;

  // option panels
  TGroupBox *BlurPana, *NoisePana, *MosPanel, *CubPanel, *PenPan, *FirePan, *ComixPanel, *GlowSPanel;
  TTrackBar* BlurVal;
  TCheckBox* DeFoc;
  TTrackBar* NoiseLev;
  TRadioButton *NoiseW, *NoiseB, *NoiseC;
  TTrackBar *MosEl, *MosCont;
  TRadioButton *MosQ, *MosR, *MosSe;
  TCheckBox *MosAA, *PodSvet;
  TTrackBar* CubPos;
  TComboBox* Pencils;
  TTrackBar* PenDBrid;
  TColorSelector* PenCola;
  TRadioButton *PenDColor, *PenDText, *PenDSt;
  TColorSelector* ZalCola;
  TButton* LoadPText;
  TTrackBar* WoodBrid;
  TCheckBox* NaDav;
  TImageEnMView* WoodBase;
  TComboBox* ComixPreset;
  TTrackBar *ComxBrid, *ComxHue, *ComxCont;
  TCheckBox *ComxMono, *ComxObvod;
  TTrackBar* SGlowCont;
  TCheckBox* SGlowSoft;

  // montage page
  TLabel* sHeaderControl4;
  TPageControl* sPageControl1;
  TTabSheet *sTabSheet5, *sTabSheet26, *sTabSheet27;
  TComboBox* MixMethod;
  TTrackBar *MixOp, *MixPole;
  TCheckBox *MixBlur, *MixLa;
  TRadioButton *MixReady, *MixFile;
  TButton* MixChoose;
  TEdit* MixEdit;
  TButton* MixBrowse;
  TButton *sButton6, *sButton7;
  TImageEnMView* MV;
  TButton *sButton17, *sButton28, *sButton19;

  // ---- handlers ----
  void FormCreate();
  void FormActivate();
  void FormCloseQuery(bool& canClose);
  void FormClose();
  void FillActiveGallery();
  void ModaChange(int page);
  void ColorModaChange() { ModaChange(0); }
  void SvetoModaChange() { ModaChange(1); }
  void GeomModaChange() { ModaChange(2); }
  void BasaModaChange() { ModaChange(3); }
  void CompModaChange() { ModaChange(4); }
  void StyleModaChange() { ModaChange(5); }
  void NaturModaChange() { ModaChange(6); }
  void MegaTabsChange();
  void OkFilterClick();
  void sButton30Click();
  void AreaBoxChange();
  void OpasCheckClick();
  void UndoClick();
  void RedoClick();
  void ReturnToStartClick();
  void CopyClick();
  void sSpeedButton4Click();  // "OK"
  void sSpeedButton3Click();  // "Отмена"
  void PenDColorClick();
  void ComixPresetChange();
  void LoadTeClick();
  void FitImage();
  // The zoom FitImage gives the picture shown.
  double FitZoom() const;
  void Zoom100();
  // Category selectors: choose a page of MegaTabs.
  void ColEfClick() { SelectCategory(0); }
  void N50Click() { SelectCategory(1); }
  void N51Click() { SelectCategory(2); }
  void N52Click() { SelectCategory(3); }
  void N54Click() { SelectCategory(4); }
  void N53Click() { SelectCategory(5); }
  void N55Click() { SelectCategory(6); }
  void SelectCategory(int page);
  // "Каталог эффектов": the category browser.
  void N58Click();
  // What a browser button does: a category page (rebased and filled) or the montage page.
  void BrowseTo(int choice);
  // montage page
  void MixReadyClick();
  void MixChooseClick();
  void sButton6Click();
  void sButton19Click();
  void sPageControl1Change();
  void sButton28Click();

  // The hand-back: the document gets the result and a history step. False (document
  // unchanged, reported) when a file a step needs is missing.
  bool ApplyEffectSteps();

  // ---- state, for tests and the main window ----
  bool Busy() const { return FBusy > 0; }
  // True when closing would hand something back (a recorded step).
  bool HasStepsToHandBack() const { return Steps.Count() > 0; }
  // The settings of the option panels as the controls stand.
  TCatalogueSettings PanelSettings() const;
  TMontageSettings MontageSettings() const;
  // The picture on screen (layer 0 of the view).
  const TIEBitmap& ScreenPicture() const;
  // The generation of the base picture a gallery was filled from (-1: never filled).
  int GalleryGeneration(int page) const { return FGalleryGeneration[size_t(page)]; }
  int BaseGeneration() const { return FBaseGeneration; }

private:
  friend class TBusyScope;
  void BuildMenus();
  void BuildEffectsPage(QWidget* page);
  void BuildCategoryPage(int page);
  void BuildPanels();
  void BuildMontagePage(QWidget* page);
  void ApplyTexts();
  // Enables "Отменить" with a caption; the picture on screen and `steps` are what it restores.
  void SetUndo(const QString& caption, const TEffectSteps& steps);
  // A missing file is reported; false then.
  bool FilesPresent(const TEffectStep& step);
  // Runs a preview or montage step from the base picture and records it.
  bool RunPreview(const TEffectStep& step, const QString& undoCaption);
  // EffectBase := the picture on screen; the next preview appends a step.
  void Rebase();
  void SetBase(const TIEBitmap& picture);
  void ShowScreen(const TIEBitmap& picture);
  void UpdateStatus();
  void ShowPanelOf(int page);
  TEffectStep StepFromControls();
  // Shows the message of a failed step or fill once.
  void ReportResult(const QString& missingFile, const QString& noticeKey);
  QString Text(const QString& key) const;
  void SetBusy(bool busy);
  void EnableMenuItems(TMenuItem* menu, int first, int count);
  // Opens a page of the product's site by its name ("home", "tutorial", "examples").
  void OpenPage(const QString& page);
  TImageEnMView* MakeGallery(const QString& name, int thumbW, int thumbH);
  TTrackBar* Track(QWidget* parent, QLayout* layout, const QString& name, const char* label, int min, int max,
                   int value);
  TCheckBox* Check(QWidget* parent, QLayout* layout, const QString& name, const char* caption, bool checked);
  TRadioButton* Radio(QWidget* parent, QLayout* layout, const QString& name, const char* caption, bool checked);
  TColorSelector* ColourBox(QWidget* parent, const QString& name, TColor colour);

  std::unique_ptr<TWaitBar> FWaitBar;
  TIEBitmap FOriginal;      // the photo as it was at opening (reduced by the same rule)
  TEffectSteps FUndoSteps;  // the steps that go with EffectUndoImage / EffectRedoImage
  TEffectSteps FRedoSteps;
  QString FStatusHint;
  QString FCloseQuestion;
  QString FChooseTemplate;
  QString FChooseMix;
  bool FOpen = false;        // between FormActivate and FormClose
  bool FAskOnClose = true;   // "Отмена" detaches the closing question
  bool FCreated = false;
  int FBusy = 0;
  bool FKeepFitted = false;  // during a hand-back's replay: every new picture is fitted
  int FBaseGeneration = 0;
  std::array<int, kCataloguePages> FGalleryGeneration{};
  std::array<int, kCataloguePages> FGalleryMode{};
  std::vector<QWidget*> FBusyDisabled;
};

extern TFormEffect* FormEffect;
