// The photo browser "Просмотр фотографий": a folder tree with favourites, the thumbnail grid
// of a folder with the EXIF details and description of the selected photo, and the batch
// page that resizes, sharpens, converts and renames lists of photos.
#pragma once

#include "browser/batch.h"
#include "browser/browsercontrols.h"
#include "browser/browserrules.h"

#include "platform/forms/controls.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"

#include <QImage>

class TForm1 : public TForm {
public:
  TForm1();

  // ---- browse page ----
  void FormCreate(QObject* sender);
  void FormShow(QObject* sender);
  void FormActivate(QObject* sender);
  void FormClose(QObject* sender, TCloseAction& action);
  void STVChange(QObject* sender);
  void N5Click(QObject* sender);
  void FavClick(QObject* sender);
  void StylerChange(QObject* sender);
  void ApplyThumbnailLook();
  void ImageEnMView1BeforeImageDrawEx(TImageEnMView* sender, QPainter& painter, int index,
                                      const QRect& cell, QRect& imageRect, bool& handled);
  void ImageEnMView1ImageSelect(TImageEnMView* sender, int index);
  void ImageEnMView1AllDisplayed(TImageEnMView* sender);
  // Makes every combo box at least as wide as its longest item (run whenever texts change).
  void FitComboBoxes();
  void AddComClick(QObject* sender);
  void ClearComClick(QObject* sender);
  void OpenPhotoClick(QObject* sender);
  void ImageEnMView1DblClick(TImageEnMView* sender);
  void SlideShowClick(QObject* sender);
  void ShowOptClick(QObject* sender);
  void MTabsChange(QObject* sender);
  // The hint of the control under the mouse, in status panel 1.
  void ApplicationEvents1Hint(const QString& hint);
  // Shows one of the browser's dialogs; the window's activation runs again when it closes.
  TModalResult ShowDialog(TForm* dialog);
  // Fills the grid from a folder (clearing it first).
  void FillGrid(const QString& folder);
  // Loads the two frame pictures of the "modern" style from "thumb.dat".
  void LoadFramePictures();

  // ---- batch page (batchpage.cpp) ----
  void AddBatchClick(QObject* sender);
  void ToolButton1Click(QObject* sender);
  void ToolButton2Click(QObject* sender);
  void ToolButton4Click(QObject* sender);
  void ToolButton9Click(QObject* sender);
  void ToolButton3Click(QObject* sender);
  void N21Click(QObject* sender);
  void BatchViewViewChange(TImageEnMView* sender, int change);
  void ToolButton7Click(QObject* sender);
  void SOKClick(QObject* sender);
  void SNOClick(QObject* sender);
  void ToolButton6Click(QObject* sender);
  void ResEnClick(QObject* sender);
  void ALWClick(QObject* sender);
  void NameSameClick(QObject* sender);
  void BatchFormatChange(QObject* sender);
  void BitBtn1Click(QObject* sender);
  // Appends a photo to the batch list (its thumbnail follows the file).
  void AppendToBatch(const QString& path);
  // Replaces the batch list with the paths of a list file; false (list unchanged) when the
  // file cannot be read.
  bool OpenBatchFile(const QString& fileName);
  // The folder lists are saved to, and the folders they are listed from (the first one's
  // list of a name wins).
  static QString BatchFolder();
  static QStringList BatchFolders();
  // What the batch page's controls say.
  TBatchSettings BatchSettingsFromControls() const;
  TBatchNaming BatchNamingFromControls() const;

  // The EXIF words and status texts of the current language.
  TExifWords Words;
  QString TextAddPhotos, TextAddBatch;
  // The default texts last put into the batch name and the naming fields.
  QString ShownBatchName = QStringLiteral("Имя пакета"), ShownAddWord = QStringLiteral("копия"),
          ShownAddSeq = QStringLiteral("Фото №");
  QStringList RowLabels;
  // The file whose description the memo shows and the memo's text as shown: saving a text the
  // user did not change leaves the file as it is.
  QString DescriptionFile, ShownDescription;
  // The frame pictures of the "modern" style (null when "thumb.dat" is missing).
  QImage FramePicture, FrameSelected;

  // ---- components ----
  TPageControl* MTabs;
  TTabSheet* TabSheet1;
  TTabSheet* TabSheet2;
  TPanel* Panel1;  // folder pane
  TShellTreeView* STV;
  TPopupMenu* TreePopup;
  TMenuItem* N5;
  TButton* AddFav;
  TListBox* Fav;
  TPanel* Panel5;  // edit panel above the grid
  TLabel* Label1;
  TComboBox* Sizer;
  TLabel* Label2;
  TComboBox* Styler;
  TCheckBox* ShowTexta;
  TImageEnMView* ImageEnMView1;
  TPanel* Panel4;  // details pane
  TStringGrid* PhotoData;
  TLabel* Label3;
  TMemo* ComPhoto;
  TButton* AddCom;
  TButton* ClearCom;
  TButton* SlideShow;
  TButton* ShowOpt;
  TButton* AddBatch;
  TButton* OpenPhoto;
  TStatusBar* STM;
  TImageEnView* IEN;
  TListBox* LST;

  // batch page
  TPanel* ToolBar1;
  TSpeedButton* ToolButton1;
  TSpeedButton* ToolButton2;
  TSpeedButton* ToolButton4;
  TSpeedButton* ToolButton9;
  TSpeedButton* ToolButton3;
  TSpeedButton* ToolButton6;
  TSpeedButton* ToolButton7;
  TEdit* SName;
  TButton* SOK;
  TButton* SNO;
  TImageEnMView* BatchView;
  TPopupMenu* BatchPopup;
  TMenuItem* N19;
  TMenuItem* N21;
  TMenuItem* N22;
  TListBox* BatchList;
  TCheckBox* ResEn;
  TCheckBox* OnlyName;
  TGroupBox* PanResize;
  TLabel* Label6;
  TSpinUpDown* BWD;
  TLabel* Label7;
  TSpinUpDown* BHT;
  TCheckBox* SavePropos;
  TRadioButton* ALW;
  TRadioButton* ALH;
  TLabel* Label8;
  TComboBox* BatchFilter;
  TCheckBox* BatchRes;
  TLabel* Label9;
  TComboBox* BatchFormat;
  TLabel* Label10;
  TTrackBar* JQT;
  TSpinUpDown* JQ;
  TLabel* Label11;
  TEdit* BaDir;
  TButton* BaDirBrowse;
  TGroupBox* GroupBox2;
  TRadioButton* NameSame;
  TRadioButton* NameAdd;
  TRadioButton* NameSeq;
  TComboBox* AddWord;
  TComboBox* AddSeq;
  TButton* BitBtn1;
  TProgressBar* BaWait;
  TOpenDialog* OpenBatch;

protected:
  bool event(QEvent* e) override;

private:
  void BuildBrowsePage();
  void BuildBatchPage();
  void LoadTexts();
  bool buttonsEnabled_ = false;
  bool running_ = false;
  bool openingFavourite_ = false;
  // "Favorites.lst" as read at the last showing, written back in its form at closing.
  TStringList favouritesFile_;
  // The width and height whose proportions the size fields keep (taken when the
  // proportions or the side set change).
  int ratioW_ = 800, ratioH_ = 600;
};

extern TForm1* Form1;
