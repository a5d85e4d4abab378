// The main editor window: start-up in two halves (FormCreate, then the one-shot timer
// TimaTimer), the settings files, the language operations and the shutdown writes.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/gr32/bitmap32.h"
#include "platform/gr32/views/image32.h"
#include "platform/gr32/views/layers32.h"
#include "platform/rtl/colors.h"
#include "platform/rtl/stringlist.h"
#include "pixlode/pixlode.h"
#include "shell/core/messages.h"
#include "shell/core/options.h"
#include "shell/core/sharedphoto.h"
#include "platform/forms/header.h"
#include "platform/forms/colorbox.h"
#include "imageops/retouch_brushes.h"
#include "projects/calendarcontrols.h"
#include "projects/calendargen.h"
#include "imageops/text_caption.h"
#include "platform/forms/textcontrols.h"
#include "shell/core/jpegsimple.h"

#include <QUrl>

class QProgressBar;
class QToolBar;
class QBoxLayout;
class TImageEnView;
class TImageEnMView;
class TColorSelector;
class TColorDialog;
class TUpDown;
class TOpenImageEnDialog;
class TSaveImageEnDialog;
class TPopupMenu;
class TBmpManager;
class TUpDown;
class TEditorHost;
class THeaderControl;
class TCustomIniFile;
class TIEBitmap;
class TImageEnProc;
class TUpDown;
struct TResizeContext;

#include <functional>
#include <memory>
#include <vector>

// Opens a web page, a local file or a new e-mail in the desktop's program for it; false
// when the desktop could not. Tests put a recorder in its place.
std::function<bool(const QUrl&)>& WebPageOpener();

// The main window. Its methods are spread over shell/'s feature folders; the declaration
// is grouped by feature, each block naming the file (under shell/) that holds its code.
class TMainForm : public TForm {
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---- start-up and shutdown ----
  void FormCreate(QObject* sender);
  void TimaTimer(QObject* sender);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, TCloseAction& action);
  void FormDestroy(QObject* sender);
  void FormActivate(QObject*) {}
  // True when the document may be discarded; asks "save changes?" when it is modified.
  bool AskSaveChanges();

  // ---- settings ----
  void AddRecent(const QString& path);
  void CheckRecentList();
  // The options list as held in NSN.
  TStringList Options() const;
  QString OptionLine(int line) const;
  void SetOptionLine(int line, const QString& value);

  // ---- language ----
  QString GetLanguageFileName() const;
  void LoadLanguageStrings(int index);
  void ApplyLanguageToForms();
  void Russian1Click(QObject*) { SelectLanguage(0); }
  void English1Click(QObject*) { SelectLanguage(1); }
  void French1Click(QObject*) { SelectLanguage(2); }
  void Spanish1Click(QObject*) { SelectLanguage(3); }
  void Italian1Click(QObject*) { SelectLanguage(4); }
  void SelectLanguage(int index);
  // The windows a language change translates besides this one, in their order.
  QList<TForm*> TranslatedForms() const;
  // Run after a language change, in order: windows that build texts when they are created
  // (list items, captions made from message texts) add their creation handler here so the
  // texts are made again in the new language.
  std::vector<std::function<void()>> LanguageRebuilds;

  // ---- menu commands ----
  void NedFilesClick(QObject* sender);
  void N110Click(QObject* sender);
  void N16Click(QObject* sender);

  // ---- document (core/document.cpp) ----
  void ResetCanvas(int width, int height, TColor32 color);
  void SetSelection(TPositionedLayer* layer);
  void RubberBandResizing(TRubberbandLayer* sender, const TFloatRect& oldLocation, TFloatRect& newLocation,
                          TRBDragState dragState, TShiftState shift);
  // What the sizing rules read from the panels at this moment.
  TResizeContext ResizeContext() const;
  void RenderComposite();
  void mnFlattenClick(QObject* sender);
  TPositionedLayer* CreatePositionedLayer();
  void LayerMouseDown(TCustomLayer* layer);
  bool IsBrushToolActive() const;
  void mnArrangeClick(QObject* sender);
  void mnReorder(QObject* sender);
  void mnDeleteClick(QObject* sender);
  void mnFlipHorzClick(QObject* sender);
  void mnFlipVertClick(QObject* sender);
  void mnRotate90Click(QObject* sender);
  void mnRotate180Click(QObject* sender);
  void mnRotate270Click(QObject* sender);
  void ALayerOpacityChange(QObject* sender);
  void LayerInterpolateClick(QObject* sender);
  void ImageInterpolateClick(QObject* sender);
  void ScaleComboChange(QObject* sender);
  void N10Click(QObject* sender);
  void N1001Click(QObject* sender);
  void ImgViewMouseWheelUp();
  void ImgViewMouseWheelDown();
  void ImgViewMouseDown(TMouseButton button, TShiftState shift, int x, int y, TCustomLayer* layer);
  void ImgViewMouseMove(TShiftState shift, int x, int y);
  void ImgViewClick();
  void ImgViewDblClick();
  void ImgViewChange();
  void N135Click(QObject* sender);
  void N136Click(QObject* sender);
  void N138Click(QObject* sender);
  void N4Click(TMenuItem* menu);
  void ShowZoomText();
  bool DocumentEmpty() const;
  // Fits the view once the window's layout has taken the panels' visibility.
  void FitAfterLayout();

  // ---- history (core/history.cpp) ----
  void StartHistory();
  // The same with a store that already holds the document as its first state.
  void StartHistory(std::unique_ptr<TBmpManager> history);
  void CommitHistoryStep(const QString& caption);
  // SourceImage := the document, sharing the history's first state when that holds it.
  void KeepSourceImage();
  void SaveExtSpec() { CommitHistoryStep(Messages("sm_Effect")); }
  void HListClick(QObject* sender);
  void N2_UndoMClick(QObject* sender);
  void N2_RedoMClick(QObject* sender);
  // Puts the selected history state back as a cancelled dialog or panel does: the photo is
  // again what it was, so the modified flag stays as it was (a click on the list sets it).
  void RestoreCurrentState();
  // After a language change: the history lines recorded in the `before` language, and the
  // undo and redo captions, take the current language's texts.
  void RetranslateHistory(const TMessageTable& before);
  // Names the entries of every colour list in the current language.
  void RelabelColourBoxes();
  // The message key of the tool hint in status panel 2 (empty: none shown).
  QString StatusHintKey;
  // The undo and redo items' captions and hints around history line `line`.
  void ShowUndoRedoCaptions(int line);

  // ---- opening and saving (core/filing.cpp) ----
  void N68Click(QObject* sender);
  // Asks to save a modified document first. False (and nothing changed) when the user keeps
  // the document or the file cannot be read.
  bool LoadPhoto(const QString& path);
  bool mnSaveClick(QObject* sender);
  bool mnSaveAsClick(QObject* sender);
  void QuickExport(int filterIndex);
  void N23Click(QObject* sender);
  void N22Click(QObject* sender);
  void N8Click(QObject* sender);
  void N70Click(QObject* sender);
  void mnFileClick(QObject* sender);
  // Puts the composite into IEN as a 24-bit picture and rebuilds the EXIF thumbnail.
  void PrepareImageForWriting();
  // Writes IEN's picture; a failure is reported and false returned.
  bool WriteImage(const QString& path);
  // Forgets the EXIF block, thumbnail and JPEG quality of the last opened file.
  void ForgetFileParams();
  // The document's file: status panel 0 when it holds a full path; empty for a new page, a
  // paste, a scan or a page made from a photo.
  QString DocumentFile() const;
  // The document has become a page of another kind made from the photo (a calendar, a card):
  // like a new page it has no file name and forgets the photo's EXIF block and quality, so
  // the next save asks for a name instead of replacing the photo. The save dialog then
  // proposes the photo's name with `suffix` in the photo's folder (DerivedPageName).
  void DetachFromFile(const QString& suffix);
  // What the save dialog proposes for a document without a file: a full path whose folder
  // and base name are used; empty when there is nothing to name the document after.
  QString SaveAsProposal;
  // Makes `bitmap` the document of a new history (paste, scan, collage); `proposal` is the
  // name the next save proposes.
  void TakeNewDocument(const TBitmap32& bitmap, const QString& status, bool keepLayers,
                       const QString& proposal = QString());
  // The "add Save-As files to recent" option: line 10 of the options list.
  bool RecentAsChecked() const;
  // Hooks for the tools and panels that other parts of the editor add.
  std::function<void()> UpdateOutlineRadius;

  // ---- file dialogs and the busy bar (core/filing.cpp) ----
  // The folder each file dialog used last; empty before its first use.
  QString LastOpenFolder, LastSaveFolder;
  // The document's file, else the name a save proposes for it (SaveAsProposal).
  QString DocumentOrProposal() const;
  // Where every save dialog starts: the folder of DocumentOrProposal(), else the last folder
  // saved to, the pictures folder, home.
  QString SaveDialogFolder() const;
  // The progress bar in the status bar: busy while a file is read or written (with the
  // wait cursor); made on first use.
  QProgressBar* WaitBar();
  QProgressBar* Waita = nullptr;

  // ---- special effects: mesh warp, watercolor, lens (commands/effectcommands.cpp) ----
  void SetUpEffectCommands();
  void N143Click(QObject* sender);
  void N175Click(QObject* sender);
  // LensTransform32 on the photo with a power, then a history step.
  void ApplyLens(float power);
  TTrackBar* ArtDet = nullptr;  // hidden: the watercolor's detail level 1..12

  // ---- state shared with the rest of the editor ----
  int LanguageIndex = 1;
  bool IsModified = false;
  TMessageTable Messages;
  WebAddresses Web;
  // The photo as opened, and the photo before the open preview panel or at the last history
  // step: each shares the history's snapshot while it equals one.
  std::unique_ptr<TSharedPhoto> SourceImage;
  std::unique_ptr<TSharedPhoto> PanelBackup;
  // Saves the document (mnSaveClick); true when it was saved. Set by the document; without
  // one nothing can be saved.
  std::function<bool()> SaveDocument;
  // Shows the recent-files window (TRecents); set when that window exists.
  std::function<void()> ShowRecents;

  // Calendar panel values that the options list carries between runs.
  int MonthBaseIndex = 0;
  QString YearBaseText = QString::number(kDefaultYear);
  bool FreeModa = false;
  // Document view settings that "Confyg.ini" carries between runs (the interpolation
  // check box is ImageInterpolate, on the navigation panel).
  ToolBarPlace ToolBar = ToolBarPlace::Bottom;

  // True once start-up found the options list missing: the program ends and writes nothing.
  bool StartupFailed() const { return startupFailed_; }

  // Components, named as the language files address them.
  TMainMenu* MainMenu;
  TMenuItem* mnFile;
  TMenuItem* NedFiles;
  TMenuItem* N16;
  TMenuItem* N8;
  TMenuItem* N110;
  TMenuItem* mnView;
  TMenuItem* N218;
  TMenuItem* Russian1;
  TMenuItem* English1;
  TMenuItem* French1;
  TMenuItem* Spanish1;
  TMenuItem* Italian1;
  TMenuItem* mnHelp;
  TMenuItem* Online1;
  TMenuItem* ForumMen;
  TMenuItem* N41;
  TMenuItem* N202;
  TMenuItem* N214;
  TMenuItem* N219;
  TMenuItem* N44;
  TPanel* Workspace;     // where the document view goes
  TListBox* NSN;         // hidden: the options list
  TListBox* RecentList;  // hidden: the recent paths
  TLabel* SavaModa;      // hidden: save mode 0, 1 or 2
  TStatusBar* StatusBar1;
  TTimer* Tima;

  // Document view, history panel, tool bars.
  TImgView32* ImgView = nullptr;
  TImageEnView* IEN = nullptr;
  TOpenImageEnDialog* OPD = nullptr;
  TSaveImageEnDialog* SaveMC = nullptr;
  std::unique_ptr<TBitmap32> RenderTarget;
  std::unique_ptr<TBmpManager> BmpManager;
  TPositionedLayer* SelectedLayer = nullptr;
  TRubberbandLayer* RubberBand = nullptr;
  TCustomLayer* BrushLayer = nullptr;  // the brush outline, while a brush tool is active
  TPanel* Imagos;
  TListBox* HList;
  TPanel* CoolBar;
  TPanel* ToolBar3;
  QToolBar* ToolBar1;
  TComboBox* ScaleCombo;
  TSpeedButton* mtArrow;
  TSpeedButton* mtHand;
  TSpeedButton* mtZoom;
  TSpeedButton* ToolButton10;
  TSpeedButton* ToolButton34;
  TSpeedButton* ToolButton4;
  TSpeedButton* ToolButton5;
  TSpeedButton* SBFit;
  TSpeedButton* SBAct;
  TEdit* Visa;
  TMenuItem* mnFileNew;
  TMenuItem* N68;
  TMenuItem* N70;
  TMenuItem* mnSave;
  TMenuItem* mnSaveAs;
  TMenuItem* N1;  // quick export
  TMenuItem* BMP1;
  TMenuItem* JPEG1;
  TMenuItem* GI1;
  TMenuItem* IFF1;
  TMenuItem* IFF2;
  TMenuItem* N2_UndoM;
  TMenuItem* N2_RedoM;
  TMenuItem* N23;
  TMenuItem* N22;
  TMenuItem* N1001;
  TMenuItem* N10;
  TMenuItem* N134;
  TMenuItem* N135;
  TMenuItem* N136;
  TMenuItem* N138;
  TMenuItem* mnArrange;
  TMenuItem* mnBringFront;
  TMenuItem* mnSendBack;
  TMenuItem* mnLevelUp;
  TMenuItem* mnLevelDown;
  TMenuItem* mnScaled;
  TMenuItem* mnDelete;
  TMenuItem* mnFlipHorz;
  TMenuItem* mnFlipVert;
  TMenuItem* mnRotate90;
  TMenuItem* mnRotate180;
  TMenuItem* mnRotate270;
  // Main menu items whose commands the features set (OnClick); an item without a command
  // stays disabled.
  TMenuItem *JPEG2 = nullptr, *N75 = nullptr, *N189 = nullptr, *N191 = nullptr, *mnPrint = nullptr, *N112 = nullptr, *Fade1 = nullptr, *N71 = nullptr;
  TMenuItem *mnImage = nullptr, *N85 = nullptr, *N73 = nullptr, *N215 = nullptr, *N86 = nullptr, *N93 = nullptr, *N79 = nullptr, *N140 = nullptr;
  TMenuItem *N141 = nullptr, *mnFilters = nullptr, *N150 = nullptr, *N151 = nullptr, *N152 = nullptr, *N155 = nullptr, *N154 = nullptr, *N158 = nullptr;
  TMenuItem *N156 = nullptr, *N153 = nullptr, *N89 = nullptr, *N87 = nullptr, *mnRotate = nullptr, *N903 = nullptr, *N904 = nullptr, *N1802 = nullptr;
  TMenuItem *N96 = nullptr, *mnMirror = nullptr, *N98 = nullptr, *N99 = nullptr, *mnDefects = nullptr, *N80 = nullptr, *N82 = nullptr, *N159 = nullptr;
  TMenuItem *N160 = nullptr, *N161 = nullptr, *N164 = nullptr, *N165 = nullptr, *N76 = nullptr, *N113 = nullptr, *N166 = nullptr, *N111 = nullptr;
  TMenuItem *mnEffects = nullptr, *N105 = nullptr, *N100 = nullptr, *N104 = nullptr, *N101 = nullptr, *N102 = nullptr, *N103 = nullptr, *N168 = nullptr;
  TMenuItem *N143 = nullptr, *mnArtistic = nullptr, *N173 = nullptr, *N178 = nullptr, *N175 = nullptr, *N174 = nullptr, *N176 = nullptr, *N180 = nullptr;
  TMenuItem *N108 = nullptr, *N177 = nullptr, *mnTunnel = nullptr, *N184 = nullptr, *N187 = nullptr, *N185 = nullptr, *mnOptics = nullptr, *N193 = nullptr;
  TMenuItem *N197 = nullptr, *N194 = nullptr, *N199 = nullptr, *N195 = nullptr, *mnHDR = nullptr, *HDR2 = nullptr, *HDR3 = nullptr, *N216 = nullptr;
  TMenuItem *N107 = nullptr, *mnDecor = nullptr, *N35 = nullptr, *N139 = nullptr, *N72 = nullptr, *N147 = nullptr, *N188 = nullptr, *N217 = nullptr;
  TMenuItem *N3D1 = nullptr, *N25 = nullptr, *N181 = nullptr, *N183 = nullptr, *N11 = nullptr, *N40 = nullptr, *N45 = nullptr;
  TPopupMenu* LayerPopup;
  TMenuItem* N53;

  // ---- side panels, links, small windows, mirror, size and layer commands, printing
  // (panels/sidepanels.cpp, panels/sizing.cpp, panels/printing.cpp) ----
  // Builds the side panel with its start, navigation and history panels, the tool-bar
  // buttons of these commands, and gives their menu items their commands.
  void SetUpSidePanels();
  // Closes every sub-panel of the side panel; a preview a panel showed is taken back.
  void HideSidePanels();
  // What closing a side panel takes back. A panel that previews on the photo has PanelBackup
  // put back; takeBack, when set, runs first (a cancel of its own, sliders to zero, ...).
  enum class TPanelPreview { None, OnPhoto };
  // Adds a panel to those HideSidePanels closes, in the order they are walked. Every panel
  // of the side panel that a command opens registers here when it is built.
  void RegisterSidePanel(TControl* panel, TPanelPreview preview, std::function<void()> takeBack = {});
  // Frees the first tool layer (tags 3, 4 and 55), clears the selection, repaints.
  void RemoveToolLayer();
  // Filled by the edit panel and the brush tools.
  void ResetEditSliders();
  void FreeBrushLayer();
  void SetUpBrushTool(QObject* sender);
  void HeaderControl1SectionClick(THeaderControl* sender, int section);
  void HeaderControl4SectionClick(THeaderControl* sender, int section);
  void HeaderControl5SectionClick(THeaderControl* sender, int section);
  void HeaderControl15SectionClick(THeaderControl* sender, int section);
  // Side-panel header titles from the language file's "Messages"; null puts the built-in
  // titles back.
  void TranslateHeaders(const TCustomIniFile* lang);
  void N75Click(QObject* sender);
  void N189Click(QObject* sender);
  void N40Click(QObject* sender);
  void N45Click(QObject* sender);
  void N98Click(QObject* sender);
  void N99Click(QObject* sender);
  void mnNewBitmapLayerClick(QObject* sender);
  void N89Click(QObject* sender);
  void mnPrintClick(QObject* sender);
  void N112Click(QObject* sender);
  void N11Click(QObject* sender);
  // Enables the start links whose windows exist.
  void UpdateStartLinks();
  // The photo browser on a tab (0 browse, 3 batch) and the collage window; set by those
  // windows. Without them their commands and links stay disabled.
  std::function<void(int tab)> ShowBrowser;
  std::function<void()> ShowCollage;
  // The colour-pick window (TSTC): the borders and text panels open it; while it shows, the
  // view's mouse moves show the photo's colour and a left click applies it to the panel
  // showing (through these hooks, which those panels set).
  void ShowColorPick();
  bool PickingColor() const;
  void PickColorMouseMove(int x, int y);
  // True when the click was the pick's.
  bool PickColorClick();
  void ApplyPickedColor(TColor color);
  std::function<void(TColor)> BordersColorPicked;
  std::function<void(TColor)> TextColorPicked;
  TPanel* SidePanel = nullptr;
  TPanel* StartPanel = nullptr;
  THeaderControl* HeaderControl15 = nullptr;
  TLabel *StartOpen = nullptr, *StartBrowse = nullptr, *StartBatch = nullptr, *StartCollage = nullptr,
         *StartRecent = nullptr, *StartHelp = nullptr, *StartSite = nullptr, *StartTutorial = nullptr;
  TPanel* pnlImage = nullptr;
  THeaderControl* HeaderControl1 = nullptr;
  TButton* Button5 = nullptr;
  TCheckBox* ImageInterpolate = nullptr;
  THeaderControl* HeaderControl4 = nullptr;
  TSpeedButton *ToolButton17 = nullptr, *ToolButton73 = nullptr, *ToolButton55 = nullptr, *ToolButton12 = nullptr,
               *ToolButton14 = nullptr;
  // ---- photo browser and JPEG optimiser links (commands/browserlinks.cpp) ----
  void SetUpBrowserLinks();
  void JPEG2Click(QObject* sender);

  // ---- one-step commands of the menus (commands/directcommands.cpp) ----
  void SetUpDirectCommands();
  TBitmap32& Photo();
  // Refreshes the view and records a history step.
  void PhotoChanged(const QString& caption);
  // The photo through IEN as 24 bits, an operation of its processing object, and back.
  void RunThroughIEN(const std::function<void(TImageEnProc&)>& operation);
  void ShadowsHighlightsFromHistory(const TShadowHighlightParams& record);
  void SharpenPhoto(float alpha);
  void N93Click(QObject* sender);
  void N79Click(QObject* sender);
  void N150Click(QObject* sender);
  void N152Click(QObject* sender);
  void N155Click(QObject* sender);
  void N154Click(QObject* sender);
  void N156Click(QObject* sender);
  void N153Click(QObject* sender);
  void N903Click(QObject* sender);
  void N904Click(QObject* sender);
  void N1802Click(QObject* sender);
  void N82Click(QObject* sender);
  void N159Click(QObject* sender);
  void N160Click(QObject* sender);
  void N161Click(QObject* sender);
  void N164Click(QObject* sender);
  void N165Click(QObject* sender);
  void N166Click(QObject* sender);
  void N173Click(QObject* sender);  // also "Цветной рельеф" (N178)
  void N174Click(QObject* sender);  // also N176 and N180, by their maps
  void N177Click(QObject* sender);
  void N184Click(QObject* sender);
  void N187Click(QObject* sender);
  void N185Click(QObject* sender);
  void HDR2Click(QObject* sender);
  void HDR3Click(QObject* sender);
  void N216Click(QObject* sender);
  void Fade1Click(QObject* sender);
  // Routines other features call (they record no history step).
  void CorrectLighting(TBitmap32& bitmap, int highlights, int shadows);
  void Sharpen3x3(TIEBitmap& bitmap, float alpha);
  void SetAlphaFromRed(TIEBitmap& dst, const TIEBitmap& src);
  void SetAlphaFromMask(TBitmap32& mask, TBitmap32& target);
  void TileBitmap(const TBitmap32& tile, TBitmap32& target);

  // ---- effects catalogue (commands/catalogcommands.cpp) ----
  void SetUpCatalogueCommands();
  void N107Click(QObject* sender);


  // ---- calendars (decor/calendarpanel.cpp, decor/calendarbuild.cpp) ----
  // Builds the calendar panel and its windows' hooks and gives N188 its command; one call
  // from FormCreate.
  void SetUpCalendar();
  void ConnectCalendarWindows();
  // The options list's month and year taken into the panel (start-up) and back (shutdown).
  void CalendarOptionsLoaded();
  void CalendarOptionsToSave();
  void N188Click(QObject* sender);
  void N17Click(QObject* sender);
  // False when the calendar photo could not be saved; nothing is started then.
  bool OpenCalendarPanel();
  void CndmakeTimer(QObject* sender);
  void Button1Click(QObject* sender);
  // The preview's work: the page, its background, underlay and photo, flattened.
  void BuildCalendarPage();
  void Button40Click(QObject* sender);
  void Button41Click(QObject* sender);
  void PlaceCalendarPhoto();
  void FrameCalendarPhoto();
  void ApplyCalendarBackground();
  void ApplyGradientBackground(int style, TColor32 colour1, TColor32 colour2);
  void ApplyFileBackground();
  void ShiftLayers(double dx, double dy);
  void RestoreLayer(const TBitmap32& bitmap, int index, const TFloatRect& location);
  void SelectBrowserFont(const QString& name);
  void ApplyCalendarTemplate();
  void ApplyCalendarStyle(int style);
  void KindYearClick(QObject* sender);
  void VisibleHeadClick(QObject* sender);
  void GCardClick(QObject* sender);
  void PodCndClick(QObject* sender);
  void Button8Click(QObject* sender);
  void NoPhotoClick(QObject* sender);
  // What NoPhotoClick enables, without its renaming of `Cadros` (set-up uses it alone).
  void EnableCalendarPhotoControls();
  void ManualCropClick(QObject* sender);
  void CadrosClick(QObject* sender);
  void Button4Click(QObject* sender);
  void AddDFrameClick(QObject* sender);
  // The calendar panel stands in the side panel at its own top, the history folded when
  // room is short; hiding it puts the side panel and the history back.
  void ShowCalendarPanel();
  void HideCalendarPanel();
  void DSimpleClick(QObject* sender);
  void HeaderControl2SectionClick(int section);
  // The four font buttons: the font window for one of the calendar fonts.
  void EditCalendarFont(TFont32& font);
  // The calendar's generator and settings, its fonts and the photo area's proportion.
  std::unique_ptr<GeneratorCalendar> CalendarGenerator;
  std::unique_ptr<TInfoOfGen> InfoOfGen;
  TFont32 WorkdayFont, HolidayFont, CalendarTitleFont, MonthNameFont;
  double CalendarPhotoAspect = 0;
  // The decoded calendar photo, kept between previews (path and modification time).
  struct CalendarPhotoCache {
    QString path;
    qint64 modified = -1;
    TBitmap32 bitmap;
  } CalendarPhoto;
  TPanel* CalendarPan = nullptr;
  THeaderControl* HeaderControl2 = nullptr;
  TPageControl* CalendarTabs = nullptr;
  TTabSheet *CalTabMain = nullptr, *CalTabBack = nullptr, *CalTabSettings = nullptr, *CalTabPhoto = nullptr;
  TRadioButton *KindYear = nullptr, *KindMonth = nullptr;
  TComboBox *YearBase = nullptr, *MonthBase = nullptr, *ComboBox1 = nullptr, *ComboBox3 = nullptr;
  TCheckBox* PodCnd = nullptr;
  TTrackBar* PodOpa = nullptr;
  TButton *Button2 = nullptr, *Button3 = nullptr, *FontHeadCalendarT = nullptr, *FontHeadMonthT = nullptr,
          *Button8 = nullptr;
  TRadioButton *GCard = nullptr, *MFL = nullptr, *SK = nullptr, *GK = nullptr;
  TButton *Button10 = nullptr, *BackFileBrowse = nullptr;
  TEdit* BackFile = nullptr;
  TCheckBox *FileCrop = nullptr, *FMatte = nullptr;
  TColorBox *SColor = nullptr, *SColor1 = nullptr, *SColor2 = nullptr;
  TComboBox *GradType = nullptr, *OrientWeek = nullptr, *HeadPosa = nullptr;
  TEdit *BetweenMonthHor = nullptr, *OtstupCalendar = nullptr, *NameCalendar = nullptr, *AddFilename = nullptr;
  TUpDown *UpDown1 = nullptr, *UpDown2 = nullptr;
  TRadioButton *VisibleHead = nullptr, *HeadYear = nullptr, *HeadText = nullptr;
  TTrackBar* HeadK = nullptr;
  TRadioButton *NoPhoto = nullptr, *AutoPhoto = nullptr, *CaAuto = nullptr, *CaStretch = nullptr,
               *ManualCrop = nullptr, *DSimple = nullptr, *DFrame = nullptr, *DMask = nullptr;
  TButton *Button4 = nullptr, *Cadros = nullptr, *AddDFrame = nullptr;
  TButton *Button1 = nullptr, *Button40 = nullptr, *Button41 = nullptr;
  TEdit *MKWidth = nullptr, *MKHeight = nullptr, *FontHeadCalendar = nullptr;
  TTimer* Cndmake = nullptr;
  // ---- unsharp-mask panel (tools/sharppanel.cpp) ----
  void SetUpSharpPanel();
  void N158Click(QObject* sender);
  void Button17Click(QObject* sender);
  void Button21Click(QObject* sender);
  void Button22Click(QObject* sender);
  TPanel* SharpPanel = nullptr;
  THeaderControl* HeaderControl8 = nullptr;
  TTrackBar* UnMaskPos = nullptr;
  TButton *Button17 = nullptr, *Button21 = nullptr, *Button22 = nullptr;

  // ---- tone dialogs (commands/tonecommands.cpp) ----
  void SetUpToneCommands();
  void N141Click(QObject* sender);
  void N140Click(QObject* sender);
  void N151Click(QObject* sender);
  void N215Click(QObject* sender);
  // Runs a write of a full-size result; when memory runs out the selected history state
  // comes back, the failure is reported and false returned (no step is to be recorded).
  bool WriteFullSizeResult(const std::function<void()>& write);

  // Tool-bar buttons that run a menu item's command follow its enabling.
  void UpdateToolButtons();

  // True when the item runs a command, or holds an item that does.
  static bool HasCommand(const TMenuItem* item);
  // Disables, under `menu`, every item that has no command.
  static void DisableItemsWithoutCommand(TMainMenu* menu);

  // ---- edit panel and crop (tools/editpanel.cpp) ----
  // Builds the edit panel, the crop tool button, and gives the openers and N71 their
  // commands; one call from FormCreate.
  void SetUpEditPanel();
  void N73Click(QObject* sender);
  void N85Click(QObject* sender);
  void N86Click(QObject* sender);
  void N96Click(QObject* sender);
  void N87Click(QObject* sender);
  void N71Click(QObject* sender);
  // Opens the panel on one page with PanelBackup holding the photo; nothing on an empty
  // document.
  void OpenEditPage(int page);
  void EditMTabChange(QObject* sender);
  void EBridMouseUp(QObject* sender);
  void ERedMouseUp(QObject* sender);
  void EHueMouseUp(QObject* sender);
  void ALVMouseUp(QObject* sender);
  void AngleKeyUp(QObject* sender);
  void ALVChange(QObject* sender);
  void AngleChange(QObject* sender);
  void sBitBtn1Click(QObject* sender);
  void sBitBtn2Click(QObject* sender);
  void CropsPChange(QObject* sender);
  void CropFreeClick(QObject* sender);
  void Edit6MouseUp(QObject* sender);
  void Edit6KeyUp(QObject* sender);
  void Button11Click(QObject* sender);
  void Button12Click(QObject* sender);
  void Button13Click(QObject* sender);
  void PaintCropFrame(TPositionedLayer* sender, TBitmap32& buffer);
  // Crops the photo to the crop frame (the tool layer of tag 4); false, and nothing
  // changed, when there is no frame.
  bool CropToFrame();
  // The crop frame, or null when the crop page is not open.
  TPositionedLayer* CropFrame() const;
  // The pixel corrections, with the photo's smoothing setting for the rotation.
  static uint8_t ClampByte(int value);
  static void ApplyBrightness(TBitmap32& bitmap, int amount);
  static void ApplyContrast(TBitmap32& bitmap, int amount);
  static void ApplyColorBalance(TBitmap32& bitmap, int red, int green, int blue);
  void RotateFree(TBitmap32& bitmap, int angle);
  TPanel* EditPanel = nullptr;
  THeaderControl* HeaderControl5 = nullptr;
  TPageControl* EditMTab = nullptr;
  TTabSheet *EditTabBright = nullptr, *EditTabBalance = nullptr, *EditTabHue = nullptr, *EditTabRotate = nullptr,
            *EditTabCrop = nullptr;
  TTrackBar *EBrid = nullptr, *EContrast = nullptr, *ERed = nullptr, *EGreen = nullptr, *EBlue = nullptr,
            *EHue = nullptr, *ESat = nullptr, *ELum = nullptr, *ALV = nullptr;
  TEdit* Angle = nullptr;
  TButton *sBitBtn1 = nullptr, *sBitBtn2 = nullptr;
  TRadioButton *CropFree = nullptr, *CropProp = nullptr, *CropPrec = nullptr;
  TComboBox* CropsP = nullptr;
  TCheckBox* Obrat = nullptr;
  TEdit *Edit6 = nullptr, *Edit7 = nullptr;
  TUpDown *CropaW = nullptr, *CropaH = nullptr;
  TButton *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr;
  TSpeedButton* BtCrop = nullptr;
  // ---- menu pictures, work-view progress, automatic enhancement (commands/menucommands.cpp) ----
  // Gives the menu items their pictures, N111 its command and IEN's operations the progress
  // bar; one call from FormCreate.
  void SetUpMenuCommands();
  void N111Click(QObject* sender);
  // The progress of IEN's operations: the hourglass and Waita showing `per`; at 100 both
  // come down.
  void IENProgress(QObject* sender, int per);
  bool ienBusy_ = false;
  // Shows or hides a control; a tool-bar button through its action.
  void SetControlShown(TControl* control, bool shown);

  // ---- text tool (tools/texttool.cpp) ----
  // Builds the text panel, its pop-up menu and the hidden render image, and gives N76 its
  // command; one call from FormCreate.
  void SetUpTextTool();
  void N76Click(QObject* sender);
  void ApllasClick(QObject* sender);
  void UpdateTextControls();
  void FontosChange(QObject* sender);
  void BoldButtonClick(QObject* sender);
  void TextAlignClick(TParaAlign align);
  void RatiosMouseUp(QObject* sender);
  // Draws every line of the caption onto Image's bitmap.
  void RenderTextPass();
  // Renders the caption and puts it into the document as the caption layer (Tag 55).
  void PlaceTextLayer(QObject* sender);
  // The caption's part of the view's mouse-up: a resized caption is drawn again at the
  // matching font size. Sender Apllas: after a re-render.
  void TextLayerMouseUp(QObject* sender);
  void Button18Click(QObject* sender);
  void Button19Click(QObject* sender);
  void Button20Click(QObject* sender);
  // The style the sample window (TXSamples) has selected, then a re-render.
  void ApplyTextStyle();
  void ApplyTextStyleIndex(int index);
  void ToolButton21Click(QObject* sender);
  void TextMenuPopup();
  // The panel's settings as the caption renderer takes them.
  TCaptionStyle CaptionStyle() const;
  // 15: the next caption is placed fresh in the view; 53: it replaces the last one in place.
  int TextPlacementFlag = 15;
  TImage32* Image = nullptr;  // hidden: receives the rendered caption
  TPanel* TextPanel = nullptr;
  THeaderControl* HeaderControl7 = nullptr;
  TRichEdit* Rtf = nullptr;
  TComboBox *Fontos = nullptr, *FoSize = nullptr;
  TColorSelector *FoColo = nullptr, *BcColo = nullptr, *ContColor = nullptr, *ShadColor = nullptr;
  TSpeedButton *ToolButton3 = nullptr, *ToolButton7 = nullptr, *ToolButton11 = nullptr, *BoldButton = nullptr,
               *ItBut = nullptr, *Under = nullptr, *ToolButton21 = nullptr;
  TCheckBox *AlphaCheck = nullptr, *LayerInterpolate = nullptr, *Propos = nullptr, *EnProp = nullptr,
            *Contas = nullptr, *Shadas = nullptr;
  TTrackBar *LayerOpacity = nullptr, *Ratios = nullptr, *SC = nullptr, *ShadPos = nullptr;
  TSpinEdit* SR = nullptr;
  TLabel *TextOpacityLabel = nullptr, *TextBlurLabel = nullptr;
  TButton *Button20 = nullptr, *Apllas = nullptr, *Button18 = nullptr, *Button19 = nullptr;
  TPopupMenu* TextMenu = nullptr;
  TMenuItem *N116 = nullptr, *N117 = nullptr, *N114 = nullptr, *N119 = nullptr, *N127 = nullptr;
  // While the panel's controls are set in a batch (a style), their handlers do not re-render.
  bool TextControlsQuiet = false;

private:
  void BuildMenus();
  void BuildDocument(QBoxLayout* layout);
  void BuildDocumentMenus();
  void PlaceToolBar(ToolBarPlace place);
  void SetUndoRedo(bool undo, bool redo);
  // Panels of the editor found by name; missing ones read as hidden or unchecked.
  bool ControlShown(const char* name) const;
  bool ControlChecked(const char* name) const;
  int ControlValue(const char* name) const;
  int lastX_ = 0, lastY_ = 0;
  QBoxLayout* mainLayout_ = nullptr;
  QBoxLayout* workLayout_ = nullptr;
  void ApplyLanguageVisibility();
  void RunLanguageRebuilds();
  void RestoreWindow(const ConfygSettings& s);
  void OpenWebPage(QString WebAddresses::*page);

  // The door the windows below the shell use to reach this one (core/host.cpp).
  void InstallEditorHost();
  void RemoveEditorHost();
  std::unique_ptr<TEditorHost> host_;

  // Settings, language and list files that are there but cannot be read (core/fileproblems.cpp):
  // each is named in a message and the program goes on with defaults. Until start-up has
  // ended the messages wait (a message box's loop must not run the start-up timer early)
  // and are shown together at its end.
  void InstallFileProblemHandler();
  void RemoveFileProblemHandler();
  void ShowFileProblems();
  // The files closing could not write, each with its reason, in one message; a read
  // problem of one of them still waiting is told there, not in a message of its own.
  void ShowWriteFailures(const std::vector<std::pair<QString, TFileFailure>>& failures);
  std::vector<std::pair<QString, TFileFailure>> pendingFileProblems_;
  bool startupEnded_ = false;
  struct LinkedButton {
    TSpeedButton* button;
    TMenuItem* item;
    bool needsPhoto;
  };
  std::vector<LinkedButton> linkedButtons_;

  bool startupFailed_ = false;
  bool optionsLoaded_ = false;
  TStringList optionsFile_;
  // The recent list as read at creation: its form for the write, and whether it could not
  // be read (it is then not written over).
  TStringList recentFile_;

  // ---- brush tools, pipette, red eye and the view tools (tools/brushtools.cpp) ----
public:
  // Builds the brush panel and the tool buttons, creates the brushes and gives N80 its
  // command; one call from FormCreate, after the edit panel (whose crop button ends the
  // tools bar).
  void SetUpBrushTools();
  void BtBrushClick(QObject* sender);
  void SetStrokeHandlers(int kind);
  void gValueChange(QObject* sender);
  void gSizeChange(QObject* sender);
  void pnlColorChange(QObject* sender);
  void PalBoxChange(QObject* sender);
  void btPipetClick(QObject* sender);
  void ShaposClick(QObject* sender);
  void mtHandClick(QObject* sender);
  void mtArrowClick(QObject* sender);
  void mtZoomClick(QObject* sender);
  void N80Click(QObject* sender);
  void StrokeMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void StrokeMouseMove(TShiftState shift, int x, int y);
  void StrokeMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void OutlineMouseMove(TShiftState shift, int x, int y);
  void UpdateBrushShape();
  void tmrUpdateTimer(QObject* sender);
  void ImgViewMouseWheel();
  void ImgViewResize();
  // The pipette's parts of the view's ordinary mouse handlers.
  void PipetteMouseMove(int x, int y);
  // True when the release ended a pick.
  bool PipetteMouseUp();
  // The blend the brushes use: TGTBrush::AlphaBlend.
  static void BlendPixel(TColor32 color, TColor32& pixel, uint8_t weight);
  // The button of the active brush tool (first down in the tool table), or null.
  TSpeedButton* BrushToolButton() const;
  // The history caption of the active brush tool (empty without one).
  QString BrushToolCaption() const;
  // The undo brush paints from the opened photo: it is enabled only while the document has
  // that photo's size, and a document of another size ends it (the arrow tool comes up).
  void EnableUndoBrush(bool sourceSize);

  std::unique_ptr<TPaintBrush> BrushPaint;
  std::unique_ptr<TPatternBrush> BrushUndo;
  std::unique_ptr<TBlurBrush> BrushBlur;
  std::unique_ptr<TSharpenBrush> BrushSharpen;
  std::unique_ptr<TBurnBrush> BrushBurn;
  std::unique_ptr<TContrastBrush> BrushContrast;
  std::unique_ptr<TSaturationBrush> BrushSaturation;
  std::unique_ptr<TColorizeBrush> BrushColorize;
  TGTBrush* CurrentBrush = nullptr;
  TBrushBlendProc BrushBlendProc = nullptr;
  TPoint LastStamp{0, 0};
  std::unique_ptr<TBitmap32> ShapeBitmap;
  std::unique_ptr<TBitmap32> ShapeFileBitmap;
  QString ShapeFileKey;  // the file ShapeFileBitmap was read from, with its time and size
  uint32_t ShapeChangeTick = 0;
  int BrushLimitX = 0, BrushLimitY = 0;

  TSpeedButton *BtBrush = nullptr, *btBluren = nullptr, *btSharpen = nullptr, *BtDark = nullptr, *BtLight = nullptr,
               *btContrast = nullptr, *btSat = nullptr, *btLastik = nullptr, *btColorize = nullptr;
  TPanel* BrushPanel = nullptr;
  THeaderControl* BrushCon = nullptr;
  TLabel *lbOpacity = nullptr, *lbSize = nullptr, *lbHardness = nullptr, *NamBrush = nullptr;
  TTrackBar *gOpacity = nullptr, *gSize = nullptr, *gHardNess = nullptr, *gValue = nullptr;
  TColorSelector* pnlColor = nullptr;
  TSpeedButton *btPipet = nullptr, *dbAnother = nullptr;
  TButton* Shapos = nullptr;
  TPageControl* CnPalos = nullptr;
  TTabSheet *tsColors = nullptr, *tsBrush = nullptr;
  THSVBox* PalBox = nullptr;
  TImage32* imgMask = nullptr;
  TEdit* Brusha = nullptr;
  TTimer* tmrUpdate = nullptr;

private:
  // The panels HideSidePanels closes, in the order they registered.
  struct TClosingPanel {
    TControl* panel;
    TPanelPreview preview;
    std::function<void()> takeBack;
  };
  std::vector<TClosingPanel> closingPanels_;
  // The view's ordinary mouse handlers, kept for SetStrokeHandlers.
  TImgMouseEvent ordinaryMouseDown_, ordinaryMouseUp_;
  TImgMouseMoveEvent ordinaryMouseMove_;
  bool strokeActive_ = false;           // a left-button stroke is running
  TSpeedButton* pipetteReturn_ = nullptr;  // the tool a pick returns to

  // ---- greeting cards, template import and the decorations list (decor/cardpanel.cpp) ----
public:
  // Builds the card panel and gives N25 and N183 their commands; one call from BuildMenus.
  void SetUpCards();
  // Start-up: the card thumbnails, and the decorations list from "Decor".
  void LoadCardsAtStart();
  void FillDecorations();
  // The card windows' hooks (they are made after this window).
  void ConnectCardWindows();
  void N25Click(QObject* sender);
  void N183Click(QObject* sender);
  // The document picture becomes a new layer over the whole page, selected; the document
  // itself is left transparent white. Returns the layer.
  TBitmapLayer* AddCardLayer();
  // The photo kept in PanelBackup as a layer behind the card, selected for moving and sizing.
  TBitmapLayer* AddCardPhotoLayer();
  // A finished card becomes the page and its top layer.
  void PlaceCard(const TBitmap32& card);
  void Button32Click(QObject* sender);
  void Button33Click(QObject* sender);
  TPanel* SetCard = nullptr;
  THeaderControl* HeaderControl12 = nullptr;
  TLabel* CardHint = nullptr;
  TButton *Button32 = nullptr, *Button33 = nullptr;
  TImageEnMView* DAVIS = nullptr;  // hidden: the decorations
  TListBox* FLBD = nullptr;        // hidden: the decoration files
public:
  // ---- collages and the background catalogue (decor/collage.cpp) ----
  // Gives the collage command, its start link and the calendar's catalogue button their
  // commands; one call from FormCreate.
  void SetUpCollage();
  void N191Click(QObject* sender);
  // The new page of a collage: the sheet format's size and the picker's background.
  void SetupCollagePage();
  // Lays the photos out on the page as layers, each shaped by `mask` when given. Returns
  // the files that could not be read (left out).
  QStringList BuildShapedCollage(const QStringList& files, const TBitmap32* mask);
  // A layer holding the photo of a file, centred under the view's centre; throws (no layer
  // left) when the file cannot be read.
  TBitmapLayer* AddCollagePhotoLayer(const QString& path);
  // Turns the selected bitmap layer by `angle` degrees about its centre.
  void RotateSelectedLayer(double angle);
  // The calendar's "Выбрать готовый фон": the background catalogue.
  void Button10Click(QObject* sender);
public:
  // ---- decoration panels: borders, 3D outline, reflection, 3D composition, old scroll
  // (decor/decorpanels.cpp) ----
  // Builds the five panels, gives the "Оформление" items their commands and reads the 3D
  // composition thumbnails; one call from FormCreate.
  void SetUpDecorPanels();
  // The 3D composition thumbnails, from "Data/Pers" (sorted: the order is the variant).
  void LoadCompos3D();
  void OpenDecorPanel(TPanel* panel, int height);
  void RestorePanelBackup();
  void ShowDecorResult(const TBitmap32& result);
  void N113Click(QObject* sender);
  void BordersPreview();
  void BordColorChange(QObject* sender);
  void Edit4KeyUp(QObject* sender);
  void Bord_upMouseUp(QObject* sender);
  void Image1Click(QObject* sender);
  void Button16Click(QObject* sender);
  void Button14Click(QObject* sender);
  void Button15Click(QObject* sender);
  void ColClick(QObject* sender);
  void N139Click(QObject* sender);
  void PDMChange(QObject* sender);
  void Button24Click(QObject* sender);
  void Button25Click(QObject* sender);
  void N217Click(QObject* sender);
  // The previews return false when nothing was shown (a missing file, no variant chosen).
  bool Button43Click(QObject* sender);
  void Button23Click(QObject* sender);
  void Button42Click(QObject* sender);
  void N3D1Click(QObject* sender);
  void PRoundClick(QObject* sender);
  void SvechPClick(QObject* sender);
  void CompReadyClick(QObject* sender);
  bool Button37Click(QObject* sender);
  void Button38Click(QObject* sender);
  void Button39Click(QObject* sender);
  void N181Click(QObject* sender);
  bool Button34Click(QObject* sender);
  void Button35Click(QObject* sender);
  void Button36Click(QObject* sender);
  // The background catalogue's part in the 3D composition, set by that catalogue: choosing
  // a ready background, and drawing it over the whole document page (false, said to the user,
  // when it cannot be read). Without them "Готовый" stays disabled.
  std::function<void()> ChooseReadyBackground;
  std::function<bool()> DrawReadyBackground;
  TPanel *Borders = nullptr, *ButPanel = nullptr, *DmReflex = nullptr, *PersPanel = nullptr, *SvitPanel = nullptr;
  THeaderControl *HeaderControl6 = nullptr, *HeaderControl9 = nullptr, *HeaderControl16 = nullptr,
                 *HeaderControl14 = nullptr, *HeaderControl13 = nullptr;
  TUpDown *Bord_up = nullptr, *Bord_down = nullptr, *Bord_left = nullptr, *Bord_right = nullptr, *Cont = nullptr;
  TColorSelector *BordColor = nullptr, *BContColor = nullptr, *RefColor = nullptr, *Comp3DColor = nullptr,
               *Grad3d1 = nullptr, *Grad3d2 = nullptr;
  TColorDialog* OsnCola = nullptr;
  TLabel* Image1 = nullptr;
  TSpeedButton* Col = nullptr;
  TTrackBar *PDM = nullptr, *Glub = nullptr, *RefOpas = nullptr;
  TCheckBox *RCNT = nullptr, *PRound = nullptr, *ShadP = nullptr, *SvechP = nullptr, *SvitRot = nullptr;
  TImageEnMView* Compos3D = nullptr;
  TRadioButton *CompReady = nullptr, *CompSK = nullptr, *CompGK = nullptr;
  TComboBox *Grad3D = nullptr, *SvitKind = nullptr, *SvitApp = nullptr;
  TButton *Button14 = nullptr, *Button15 = nullptr, *Button16 = nullptr, *Button23 = nullptr, *Button24 = nullptr,
          *Button25 = nullptr, *Button34 = nullptr, *Button35 = nullptr, *Button36 = nullptr, *Button37 = nullptr,
          *Button38 = nullptr, *Button39 = nullptr, *Button42 = nullptr, *Button43 = nullptr, *ChooseBack = nullptr;
public:
  // ---- new page, frames and masks (decor/newpage.cpp, decor/framepanels.cpp) ----
  // Builds the frames and masks panels and gives "Новый проект", "Добавить рамку" and
  // "Маски (обработка краёв)" their commands; one call from FormCreate.
  void SetUpPageFramesMasks();
  // Start-up: the frame tiles of "SFrames" into BFrames, then the masks of the shape shown.
  void LoadFrameAndMaskThumbnails();
  void mnFileNewClick(QObject* sender);
  void N35Click(QObject* sender);
  // Frame preview; false (and the photo as it was) when no tile is chosen or it cannot be read.
  bool Button26Click(QObject* sender);
  void Button27Click(QObject* sender);
  void Button28Click(QObject* sender);
  void N72Click(QObject* sender);
  void MaskFormChange(QObject* sender);
  // Mask preview; false (and the photo as it was) when no mask is chosen or it cannot be read.
  bool Button29Click(QObject* sender);
  void Button30Click(QObject* sender);
  void Button31Click(QObject* sender);
  TPanel* FramePanel = nullptr;
  THeaderControl* HeaderControl10 = nullptr;
  TImageEnMView* BFrames = nullptr;
  TLabel* FWidLabel = nullptr;
  TTrackBar* FWid = nullptr;
  TCheckBox* SaveProp = nullptr;
  TButton *Button26 = nullptr, *Button27 = nullptr, *Button28 = nullptr;
  TPanel* MaskPanel = nullptr;
  THeaderControl* HeaderControl11 = nullptr;
  TLabel *MaskFormLabel = nullptr, *MaskBackLabel = nullptr;
  TComboBox *MaskForm = nullptr, *MaskBack = nullptr;
  TColorSelector* MaskColor = nullptr;
  TImageEnMView* SMaska = nullptr;
  TButton *Button29 = nullptr, *Button30 = nullptr, *Button31 = nullptr;
};

extern TMainForm* MainForm;

// The watercolor's detail level for a photo width: round(width / 500) within 1..12.
int WatercolorDetail(int photoWidth);
