// "Новый проект": the size of a new empty page, in pixels or in millimetres at a print
// resolution, with paper and photo formats, the page's proportions drawn as a rectangle
// and the memory the page needs.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/updown.h"
#include "platform/gr32/types32.h"

#include <array>
#include <cstdint>

// ---- Page arithmetic ----

// A paper or photo format of the format list (millimetres, the width the long side).
struct TPageFormat {
  const char* text;
  int widthMm;
  int heightMm;
};
// The six formats after "Вариант пользователя", in list order.
const std::array<TPageFormat, 6>& PageFormats();

// round(mm / 25.4 x dpi), halves to even; 0 for a resolution below 1.
int MillimetresToPixels(int mm, int dpi);
// round(px x 25.4 / dpi), halves to even; 0 for a resolution below 1.
int PixelsToMillimetres(int px, int dpi);
// Kilobytes of a page at four bytes per pixel, rounded (64-bit: no overflow at any size the
// fields allow).
int64_t PageEstimateKB(int64_t width, int64_t height);
// The page preview in window coordinates for a width and height in any one unit: a wide
// page (width / height >= 0.95) 257 pixels wide from x 360, a narrow one 270 high from y 27,
// both centred in the preview area. Empty when either side is not positive.
TRect PagePreviewRect(int width, int height);

// The largest page "Новый проект" makes, in pixels.
constexpr int64_t kMaxPagePixels = 500'000'000;

// ---- The window ----

class TTemplates : public TForm {
public:
  explicit TTemplates(QWidget* parent = nullptr);

  // Unit "Точек", format "Вариант пользователя", the preview, then the timer's work once.
  void FormCreate(QObject* sender);
  // ProjectWidth and ProjectHeight from the fields in the current unit.
  void Perev();
  // Stops the timer, brings the pixel size up to date and checks the orientation radio
  // that matches it (a square page leaves the radios as they are).
  void Timer1Timer(QObject* sender);
  void Edit1Change(QObject* sender);
  void Edit2Change(QObject* sender);
  void Edit3Change(QObject* sender);
  void CEPChange(QObject* sender);
  void ShablChange(QObject* sender);
  void BookClick(QObject* sender);
  void AlbaClick(QObject* sender);
  // Places SP for the proportions of the width and height fields.
  void ViewPage();

  // The page size in pixels.
  int32_t ProjectWidth = 0;
  int32_t ProjectHeight = 0;
  // The resolution field (dots per inch); 0 when it holds no number.
  int Resolution() const;
  bool InMillimetres() const { return CEP->ItemIndex() == 1; }

  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label8, *Label9, *Label10;
  TEdit* Edit1;
  TUpDown* WI;
  TEdit* Edit2;
  TUpDown* HE;
  TComboBox* CEP;
  TEdit* Edit3;
  TUpDown* Resol;
  TComboBox* Shabl;
  TRadioButton* Book;
  TRadioButton* Alba;
  TLabel* Label7;  // the estimate in kilobytes
  TPanel* Shape1;
  TPanel* SP;
  TTimer* Timer1;
  TButton* Button1;
  TButton* Button2;

private:
  // Writes the fields from a pixel size in the current unit.
  void ShowPixelSize(int width, int height);
  // Perev, then the estimate in Label7.
  void ShowEstimate();
  // The up-down follows a number typed into its field.
  static void FollowField(TUpDown* updown, const TEdit* edit);
};
extern TTemplates* Templates;
