// The automatic-enhancement window ("Автоматическое улучшение"): the photo and five automatic
// improvements side by side as 200-pixel thumbnails; "Применить" runs the chosen one on the
// full-size photo and records one history step.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

#include <QString>

#include <array>

class TBitmap32;
class TIEBitmap;
class TImageEnMView;

// The longer side of the gallery's thumbnails.
constexpr int kEnhanceThumbSize = 200;
// The saturation step of item 1: stronger on the small thumbnail than on the photo.
constexpr int kEnhanceThumbSaturation = 55;
constexpr int kEnhancePhotoSaturation = 45;
constexpr int kEnhanceItemCount = 6;

// The 24-bit copy of the photo reduced with the linear filter to 200 pixels on its longer
// side (the other side by aspect).
TIEBitmap EnhanceReduced(const TBitmap32& photo);
// Runs improvement 1..5 on a bitmap in place: 1 saturation, 2 automatic white balance,
// 3 histogram equalisation, 4 lighter shadows, 5 darker highlights. Items 1-3 work on the
// colours only (24 bits); 4 and 5 are the lighting correction.
void RunEnhancement(int item, TBitmap32& bitmap, int saturation);

class TENH : public TForm {
public:
  TENH();

  TImageEnMView* MV1;
  TButton* btbtnOK;
  TButton* btbtnCancel;
  TPanel* Waita;

  // The item captions and the warning (keys "mt_Best[0]".."mt_Best[6]"), built again after a
  // language change.
  void FormCreate();
  void FormActivate(QObject* sender);
  // "Применить" and a double click on a selected item.
  void sButton1Click(QObject* sender);
  void MV1DblClick();
  // True while the gallery fills or an item is applied: no click is taken then.
  bool Busy() const { return busy_; }
  const QString& ItemCaption(int item) const { return texts_[std::size_t(item)]; }

private:
  void SetBusy(bool busy);
  void ShowWaita(bool visible);
  void Pump();
  std::array<QString, kEnhanceItemCount + 1> texts_;
  bool busy_ = false;
  class QStackedLayout* waitaStack_ = nullptr;
  QWidget* buttonsRow_ = nullptr;
};

extern TENH* ENH;
