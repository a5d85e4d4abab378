// The greeting card windows: the template picker (TSelectCard), whose tabs are the groups
// of the "Cards" folder, and the import of a folder of PSD and PNG pictures as templates
// (TImportNew).
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gr32/bitmap32.h"
#include "projects/greetingcards.h"

#include <functional>

class TImageEnMView;
class TShellTreeView;
class TProgressBar;
class TSpinEdit;

class TSelectCard : public TForm {
public:
  // The tabs are built from the groups of the Cards folders: the program folder's and, for an
  // installed copy, the user's imported ones (CardsFolders).
  TSelectCard();
  void FormCreate(QObject* sender);
  // One tab per group, each with its thumbnail view "Im0", "Im1", ...
  void BuildCardTabs();
  // Fills every view with its group's templates and chooses the first of the first group.
  void LoadCardThumbnails();
  void CardImageSelect(TImageEnMView* sender, int index);
  void btbtnOKClick(QObject* sender);
  // Makes the card from the chosen template and hands it to PlaceCard. False (nothing
  // handed over) when there is no template, or the template or its mask cannot be read;
  // the failure has been reported then.
  bool ApplyCard();
  TCardSize SizeOption() const;
  // The view of a tab, or null.
  TImageEnMView* View(int index) const;
  // The first template of the first group ("" when there is none).
  QString FirstTemplate() const;

  // Set by the main window: the photo's size, and what becomes of a finished card.
  std::function<QSize()> PhotoSize;
  std::function<void(TBitmap32& card)> PlaceCard;

  TEdit* CardName;  // hidden: the chosen template's full path
  TPageControl* TabCards;
  TRadioButton *RadioButton1, *SavePhotoSize, *SavePhotoProp;
  TButton *btbtnOK, *btbtnCancel;
};

class TImportNew : public TForm {
public:
  // New groups go to the Cards folder that WritePath names.
  TImportNew();
  void DLBChange(QObject* sender);
  void Button1Click(QObject* sender);
  // What Button1Click writes, from the window's settings.
  TTemplateImport Job() const;

  TShellTreeView* DLB;
  TListBox* FLB;  // hidden: the chosen folder's "*.psd;*.png" files
  TLabel* Label1;
  TEdit* TempName;
  TRadioButton *NPast, *NList;
  TLabel* Label2;
  TSpinEdit* JPEGComp;
  TProgressBar* CHS;
  TButton *Button1, *Button2;

private:
  QString folder_;  // the folder FLB lists
};

// The template folder, and the folders whose groups the picker shows (the first one's
// template of a name wins).
inline constexpr const char* kCardsFolder = "Cards";
QStringList CardsFolders();

extern TSelectCard* SelectCard;
extern TImportNew* ImportNew;
