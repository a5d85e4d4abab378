// The two-colour gradient control and its pattern.
//
// The pattern is a small 32-bit bitmap: a 256-entry colour ramp between the two colours,
// laid out in one of 24 geometries. The control builds it once per change and stretches it
// over its client area when painting; gradient fills copy it out (CopyPatternToBitmap) and
// stretch it over a picture. The pattern functions are pure, so callers and tests can use
// them without a control.
#pragma once

#include "platform/forms/component.h"
#include "platform/forms/forms.h"
#include "platform/gr32/bitmap32.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

// The layouts of the ramp, in the order the gradient-type lists show them.
enum TGradientStyle : int {
  gsCustom,
  gsRadialC,
  gsRadialT,
  gsRadialB,
  gsRadialL,
  gsRadialR,
  gsRadialTL,
  gsRadialTR,
  gsRadialBL,
  gsRadialBR,
  gsLinearH,
  gsLinearV,
  gsReflectedH,
  gsReflectedV,
  gsDiagonalLF,
  gsDiagonalLB,
  gsDiagonalRF,
  gsDiagonalRB,
  gsArrowL,
  gsArrowR,
  gsArrowU,
  gsArrowD,
  gsDiamond,
  gsButterfly,
};
inline constexpr int kGradientStyleCount = 24;
// The built-in names of the styles, in their order (the gradient-type lists' items).
QStringList GradientStyleNames();

// One ramp entry: blue, green, red and a reserved byte.
struct TGradientEntry {
  uint8_t b = 0, g = 0, r = 0, reserved = 0;
  bool operator==(const TGradientEntry&) const = default;
};
// 256 entries: entry 0 is the start colour, entry 255 the end colour (before any fold).
using TGradientColors = std::array<TGradientEntry, 256>;

// The ramp from c1 to c2 (0x00RRGGBB; the top byte is ignored). reverse exchanges the
// colours first; shift (-100..100) moves one end colour toward the other by that percent;
// rotation (-100..100) folds the ramp so that it runs there and back.
TGradientColors GradientRamp(uint32_t c1, uint32_t c2, int shift, int rotation, bool reverse);

// The pattern of a style from a ramp. Every pixel is opaque (alpha 255): the ramp's
// reserved byte is not alpha. gsCustom gives the 2 x 2 checker of c1 and c2 (unshifted,
// after reverse), which is what a gradient without a custom builder shows.
TBitmap32 GradientPattern(TGradientStyle style, const TGradientColors& ramp, uint32_t c1, uint32_t c2);

// Builds the pattern for gsCustom.
using TCustomGradientEvent = std::function<void(QObject* sender, const TGradientColors& colors, TBitmap32& pattern)>;

// The control. Colours are 0x00RRGGBB. A setter that receives the current value does
// nothing; the others rebuild the pattern (BorderColor and BorderWidth only repaint).
// Between BeginUpdate and the matching EndUpdate nothing is rebuilt; the last EndUpdate
// rebuilds when something asked for it meanwhile.
class TGradient : public QWidget, public TComponent {
public:
  TGradient(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  ~TGradient() override;

  uint32_t ColorBegin() const { return colorBegin_; }
  void SetColorBegin(uint32_t c);
  uint32_t ColorEnd() const { return colorEnd_; }
  void SetColorEnd(uint32_t c);
  TGradientStyle Style() const { return style_; }
  void SetStyle(TGradientStyle s);
  int Shift() const { return shift_; }
  void SetShift(int s);  // clamped to -100..100
  int Rotation() const { return rotation_; }
  void SetRotation(int r);  // clamped to -100..100
  bool Reverse() const { return reverse_; }
  void SetReverse(bool r);
  bool UseSysColors() const { return useSysColors_; }
  void SetUseSysColors(bool use);
  uint32_t BorderColor() const { return borderColor_; }
  void SetBorderColor(uint32_t c);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int w);

  TCustomGradientEvent OnCustom;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnClick;

  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  // False while the pattern is being built, inside an update, or for null; otherwise the
  // bitmap takes a copy of the pattern.
  bool CopyPatternToBitmap(TBitmap32* bitmap) const;
  const TBitmap32& Pattern() const { return pattern_; }

  // Rebuilds the pattern (unless inside an update) and repaints.
  virtual void UpdatePattern();
  // Takes the colours of the system's active caption and its gradient.
  virtual void SetSysColors();

  // The system colours this control reads: the active caption is the palette's
  // highlight, its gradient the palette's window colour; the button face is the
  // palette's button colour and the active border its mid colour.
  static uint32_t SysActiveCaption();
  static uint32_t SysGradientActiveCaption();
  static uint32_t SysButtonFace();
  static uint32_t SysActiveBorder();

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  uint32_t colorBegin_ = 0xFFFFFF;
  uint32_t colorEnd_;
  TGradientStyle style_ = gsRadialC;
  int shift_ = 0;
  int rotation_ = 0;
  bool reverse_ = false;
  bool useSysColors_ = false;
  uint32_t borderColor_;
  int borderWidth_ = 0;

  TBitmap32 pattern_;
  int updateCount_ = 0;
  bool pending_ = false;
  bool building_ = false;
};

// The hidden window that hosts the program's gradient generator: gradient fills set GDE's
// style and colours and copy its pattern out.
class TFormGD : public TForm {
public:
  TFormGD();
  TGradient* GDE;
};
extern TFormGD* FormGD;
