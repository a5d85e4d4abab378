// The colorize dialog ("Колоризация"): a hue picked on a small copy of the photo. Each
// preview colorizes the copy the main window placed afresh, so hues never pile up; "OK" and
// "Отмена" only set the modal result and the main window colorizes the photo itself.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class TBitmap32;
class TImage32;
class TImageEnView;

class TColorForm : public TForm {
public:
  TColorForm();

  TImageEnView* PreView;
  TTrackBar* eHue;
  TImage32* Image1;
  TButton* btbtnOK;
  TButton* btbtnCancel;
  TButton* btnCurvesResetAllChannels;

  // The hue the track bar stands for, as the colorize operation takes it.
  int Hue() const;
  static constexpr int kSaturation = 100;
  static constexpr double kLuminosity = 1.1;

  // Places a new picture to preview (24 bits); the undo store is emptied so the next preview
  // starts from this picture.
  void SetPicture(const TBitmap32& picture);
  void btnCurvesResetAllChannelsClick(QObject* sender);
  void eHueMouseUp(QObject* sender);
  void Preview();
};

extern TColorForm* ColorForm;
