// The calendar's small windows: the wizard (TTemplas), the font window (TFontBrowser), the
// style window (TKindBrowser), the crop window (TCropLa), the frame picker (TFrama) and
// the mask holder (TMaska). They reach the main window only through the hooks it sets.
#pragma once

#include <functional>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"
#include "platform/gr32/views/layers32.h"
#include "projects/calendarcontrols.h"

class TImageEnMView;
class TImgView32;

// Reads a picture file of any readable format into a 32-bit bitmap (every pixel opaque).
// Throws when the file cannot be read; the bitmap is then unchanged.
void LoadPictureFile(const QString& path, TBitmap32& out);

// ---- The wizard ----
class TTemplas : public TForm {
public:
  explicit TTemplas(QWidget* parent = nullptr);
  void FormCreate(QObject* sender);
  void KindYearClick(QObject* sender);
  void CreateCndClick(QObject* sender);
  void TeTabsChange(QObject* sender);
  void BookaClick(QObject* sender);
  // Fills TempView with the thumbnails of the group the radios select.
  void FillThumbnails();
  // The program folder the template folders are read from (set by the main window).
  QString ProgramFolder;

  TPageControl* TeTabs;
  TTabSheet *TabSize, *TabSettings, *TabTemplate;
  TLabel* Label1;
  TListBox* CndForm;
  TRadioButton *KindYear, *KindMonth;
  TLabel *YearLabel, *MonthLabel;
  TComboBox* YearBase;
  TComboBox* MonthBase;
  TCheckBox *MonthsCur, *HeadCur;
  TLabel* Label2;
  TRadioButton *Booka, *Albuma;
  TImageEnMView* TempView;
  TButton *CreateCnd, *Button2;
};

// ---- Fonts ----
class TFontBrowser : public TForm {
public:
  explicit TFontBrowser(QWidget* parent = nullptr);
  void FormCreate(QObject* sender);
  void FormActivate(QObject* sender);
  void RealFontClick(QObject* sender);
  void StyleClick(QObject* sender);
  // The sample's font, which carries the result.
  QString SampleName() const { return FSampleName; }
  TFontStyles SampleStyle() const { return FSampleStyle; }
  void SetSample(const QString& name, TFontStyles style);
  // Selects the first entry equal to name; false when there is none.
  bool SelectFont(const QString& name);

  TListBox* RealFont;
  TEdit* TestSt;
  TCheckBox *BoldIt, *ItaIt, *UnderIt;
  TColorBox* ColorIt;
  TButton *Button1, *Button2;

private:
  void ShowSample();
  QString FSampleName = QStringLiteral("Arial");
  TFontStyles FSampleStyle = 0;
  bool FSyncing = false;
};

// The installed scalable font families, sorted, with "Arial" among them.
QStringList CalendarFontFamilies();

// ---- Styles ----
class TKindBrowser : public TForm {
public:
  explicit TKindBrowser(QWidget* parent = nullptr);
  // Sets the glyphs from the program folder ("Data/Styles/<n>.png").
  void LoadGlyphs(const QString& programFolder);
  void BitBtnClick(int style);
  // Applies a style and builds the preview (set by the main window).
  std::function<void(int style)> OnStyle;

  TButton* BitBtn[8];
  TButton* Button2;
};

// ---- Cropping ----
// The crop rectangle a photo starts with: (0.1W, 0.1W)-(W - 0.1W, H - 0.1W).
TFloatRect CropStartRect(int width, int height);
// Keeps a proportion while the rubber band is dragged: the bottom follows the width.
TFloatRect CropKeepRatio(const TFloatRect& r, double ratio);
// The rectangle limited to the photo.
TFloatRect CropClamp(const TFloatRect& r, int width, int height);

class TCropLa : public TForm {
public:
  explicit TCropLa(QWidget* parent = nullptr);
  ~TCropLa() override;
  void FormCreate(QObject* sender);
  void FormActivate(QObject* sender);
  void FormClose(QObject* sender, TCloseAction& action);
  void Button2Click(QObject* sender);
  void SetSelection(TPositionedLayer* layer);
  void RBResizing(TRubberbandLayer* sender, const TFloatRect& oldLocation, TFloatRect& newLocation,
                  TRBDragState dragState, TShiftState shift);
  TPositionedLayer* CropLayer() const { return FCropLayer; }
  TRubberbandLayer* RubberBand() const { return FRubberBand; }

  // Hooks set by the main window: the calendar photo's file, the photo area's proportion
  // (read and written), and the page rebuild after a crop.
  std::function<QString()> PhotoFile;
  std::function<double&()> PhotoAspect;
  std::function<void()> OnCropped;
  // The last crop; empty until "OK" made one. The darkened working picture is apart.
  TBitmap32 Cropped;

  TImgView32* Cropos;
  TComboBox* CropMode;
  TButton *Button2, *Button4;

private:
  void CropLayerPaint(TPositionedLayer* sender, TBitmap32& buffer);
  void FreeCropLayer();
  TPositionedLayer* FCropLayer = nullptr;
  TRubberbandLayer* FRubberBand = nullptr;
  TPositionedLayer* FSelected = nullptr;
  QString FLoadedFile;
};

// ---- Frame picker and mask holder ----
class TFrama : public TForm {
public:
  explicit TFrama(QWidget* parent = nullptr);
  // Lists the tiles of "SFrames" in the program folder.
  void FillTiles(const QString& programFolder);
  void FormActivate(QObject* sender);
  void FViewImageSelect(int index);
  void Button3Click(QObject* sender);
  void Button4Click(QObject* sender);
  void Button2Click(QObject* sender);

  // Rebuilds the calendar page with the chosen tile and size (set by the main window).
  std::function<void()> OnPreview;

  TImageEnMView* FView;
  TLabel* DalLabel;
  TTrackBar* Dal;
  TEdit* PhotoFrame;
  TButton *Button3, *Button4, *Button2;

private:
  QString FKeptTile;
  int FKeptDal = 5;
  bool FPreviewed = false;
};

class TMaska : public TForm {
public:
  explicit TMaska(QWidget* parent = nullptr);
  TEdit* MaskFile;
};

extern TTemplas* Templas;
extern TFontBrowser* FontBrowser;
extern TKindBrowser* KindBrowser;
extern TCropLa* CropLa;
extern TFrama* Frama;
extern TMaska* Maska;
