/*
 * Builds colour gradients as fixed-size 32-bit patterns and paints them stretched over a widget.
 * GradientRamp turns two colours, a shift, a rotation and a reverse flag into 256 colours, and
 * GradientPattern maps pixel positions to entries of that ramp. In TGradient, a changed colour or
 * shape property leads to UpdatePattern, which rebuilds pattern_ and schedules a repaint, or only
 * marks the work pending while updates are held. paintEvent scales the stored pattern to the
 * widget, so resizing and border changes need no rebuild.
 */
#include "platform/forms/gradient.h"

#include "platform/forms/forms.h"
#include "platform/rtl/sysutils.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Channels are signed ints so that differences such as b.r - a.r may be negative.
struct Rgb {
  int r, g, b;
};

Rgb Split(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

uint32_t Rgb32(const QColor& c) { return (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue()); }

// Clamps each channel to 0..255 and stores blue first; the fourth byte stays 0, and Opaque
// supplies the full alpha later.
TGradientEntry Entry(int r, int g, int b) {
  auto byte = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
  return {byte(b), byte(g), byte(r), 0};
}

TColor32 Opaque(const TGradientEntry& e) {
  return 0xFF000000u | (uint32_t(e.r) << 16) | (uint32_t(e.g) << 8) | uint32_t(e.b);
}

// Distance of a pixel from the centre the radial styles share: 180 - x up to 180, x - 181
// from 181 (the two middle columns of a 362-wide pattern are both at distance 0).
int Mirrored(int v) { return v <= 180 ? 180 - v : v - 181; }

// The farthest pixel of a 181-pixel quadrant is sqrt(180 * 180 * 2) = 254.6 away, which rounds to
// 255, so radial distances span the ramp without scaling.
int RoundedDistance(int dx, int dy) { return Round(std::sqrt(double(dx * dx + dy * dy))); }

}  // namespace

TGradientColors GradientRamp(uint32_t c1, uint32_t c2, int shift, int rotation, bool reverse) {
  if (reverse) std::swap(c1, c2);
  Rgb a = Split(c1), b = Split(c2);
  shift = std::clamp(shift, -100, 100);
  rotation = std::clamp(rotation, -100, 100);
  // A positive shift moves the start colour towards the end colour by that percentage; a negative
  // one moves the end towards the start. For red 0 to 200, shift 25 gives 50 to 200 and shift -25
  // gives 0 to 150. At either limit both colours are equal and the ramp is flat.
  if (shift > 0) {
    a.r += MulDiv(b.r - a.r, shift, 100);
    a.g += MulDiv(b.g - a.g, shift, 100);
    a.b += MulDiv(b.b - a.b, shift, 100);
  } else if (shift < 0) {
    b.r += MulDiv(b.r - a.r, shift, 100);
    b.g += MulDiv(b.g - a.g, shift, 100);
    b.b += MulDiv(b.b - a.b, shift, 100);
  }
  const Rgb d{b.r - a.r, b.g - a.g, b.b - a.b};
  TGradientColors ramp;
  // Rotation 20 gives 51: the end colour sits at entry 204 and the last 51 steps fall back.
  // Rotation -20 gives -51: the start colour sits at entry 51, with the end colour at entries 0
  // and 255.
  const int fold = MulDiv(255, rotation, 100);
  if (fold == 0) {
    for (int i = 0; i < 256; ++i) ramp[i] = Entry(a.r + i * d.r / 255, a.g + i * d.g / 255, a.b + i * d.b / 255);
  } else if (fold > 0) {
    // Rises to the end colour at entry k, then falls back to the start colour at 255.
    const int k = 255 - fold;
    // At rotation 100, k is 0 and this loop is empty, so nothing divides by zero; the next loop
    // then runs the whole ramp backwards.
    for (int i = 0; i < k; ++i) ramp[i] = Entry(a.r + i * d.r / k, a.g + i * d.g / k, a.b + i * d.b / k);
    for (int i = k; i < 256; ++i)
      ramp[i] = Entry(a.r + d.r * (255 - i) / fold, a.g + d.g * (255 - i) / fold, a.b + d.b * (255 - i) / fold);
  } else {
    // Falls from the end colour to the start colour at entry c, then rises back.
    const int c = -fold;
    for (int i = 0; i <= c; ++i) ramp[i] = Entry(b.r - i * d.r / c, b.g - i * d.g / c, b.b - i * d.b / c);
    // At rotation -100, c is 255 and this loop does not run, so its zero divisor n is never used.
    for (int i = c + 1; i < 256; ++i) {
      const int n = 255 - c;
      ramp[i] = Entry(b.r - d.r * (255 - i) / n, b.g - d.g * (255 - i) / n, b.b - d.b * (255 - i) / n);
    }
  }
  return ramp;
}

// Only gsCustom uses c1 and c2; the other styles take their colours from ramp. A style value with
// no case leaves the bitmap as constructed.
TBitmap32 GradientPattern(TGradientStyle style, const TGradientColors& ramp, uint32_t c1, uint32_t c2) {
  TBitmap32 p;
  // Sizes the bitmap and colours each pixel from the ramp entry that index(x, y) names; the clamp
  // keeps any formula inside the 256 entries.
  auto fill = [&p, &ramp](int w, int h, auto index) {
    p.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
      TColor32* row = p.ScanLine(y);
      for (int x = 0; x < w; ++x) row[x] = Opaque(ramp[std::size_t(std::clamp(int(index(x, y)), 0, 255))]);
    }
  };
  switch (style) {
    // A 2 x 2 checkerboard of the two plain colours, used when no OnCustom handler draws the
    // pattern.
    case gsCustom: {
      p.SetSize(2, 2);
      const TColor32 a = 0xFF000000u | (c1 & 0xFFFFFFu), b = 0xFF000000u | (c2 & 0xFFFFFFu);
      p.SetPixel(0, 0, a);
      p.SetPixel(1, 1, a);
      p.SetPixel(1, 0, b);
      p.SetPixel(0, 1, b);
      break;
    }
    case gsRadialC:
      fill(362, 362, [](int x, int y) { return RoundedDistance(Mirrored(x), Mirrored(y)); });
      break;
    case gsRadialT:
      fill(362, 181, [](int x, int y) { return RoundedDistance(Mirrored(x), y); });
      break;
    case gsRadialB:
      fill(362, 181, [](int x, int y) { return RoundedDistance(Mirrored(x), 180 - y); });
      break;
    case gsRadialL:
      fill(181, 362, [](int x, int y) { return RoundedDistance(x, Mirrored(y)); });
      break;
    case gsRadialR:
      fill(181, 362, [](int x, int y) { return RoundedDistance(180 - x, Mirrored(y)); });
      break;
    case gsRadialTL:
      fill(181, 181, [](int x, int y) { return RoundedDistance(x, y); });
      break;
    case gsRadialTR:
      fill(181, 181, [](int x, int y) { return RoundedDistance(180 - x, y); });
      break;
    case gsRadialBL:
      fill(181, 181, [](int x, int y) { return RoundedDistance(x, 180 - y); });
      break;
    case gsRadialBR:
      fill(181, 181, [](int x, int y) { return RoundedDistance(180 - x, 180 - y); });
      break;
    case gsLinearH:
      fill(256, 1, [](int x, int) { return x; });
      break;
    case gsLinearV:
      fill(1, 256, [](int, int y) { return y; });
      break;
    case gsReflectedH:
      // Varies down the rows, unlike gsLinearH: rows 255 and 256 both take entry 0, and the outer
      // rows take entry 255.
      fill(1, 512, [](int, int y) { return y < 256 ? 255 - y : y - 256; });
      break;
    case gsReflectedV:
      fill(512, 1, [](int x, int) { return x < 256 ? 255 - x : x - 256; });
      break;
    case gsDiagonalLF:
      // The extra row makes the largest index 127 + 128 = 255, so the whole ramp is used.
      fill(128, 129, [](int x, int y) { return x + y; });
      break;
    case gsDiagonalLB:
      fill(128, 129, [](int x, int y) { return y - x + 127; });
      break;
    case gsDiagonalRF:
      // Entry 0 lies on the diagonal x + y = 255; the top-left and bottom-right corners reach 255.
      fill(256, 256, [](int x, int y) { return x + y > 254 ? x + y - 255 : 255 - x - y; });
      break;
    case gsDiagonalRB:
      fill(256, 256, [](int x, int y) { return y < x ? x - y : y - x; });
      break;
    case gsArrowL:
      // Two slanted halves meet between rows 127 and 128. Entry 0 is at the right edge there, and
      // entry 255 in both left corners; the other arrows turn or flip this scheme.
      fill(129, 256, [](int x, int y) { return y < 128 ? 255 - y - x : y - x; });
      break;
    case gsArrowR:
      fill(129, 256, [](int x, int y) { return y < 128 ? x - y + 127 : x + y - 128; });
      break;
    case gsArrowU:
      fill(256, 129, [](int x, int y) { return x < 128 ? 255 - y - x : x - y; });
      break;
    case gsArrowD:
      fill(256, 129, [](int x, int y) { return x < 128 ? y - x + 127 : y + x - 128; });
      break;
    case gsDiamond:
      // Each quadrant grows outwards: the four middle pixels take entry 1 and the four corners
      // entry 255.
      fill(256, 256, [](int x, int y) {
        if (y < 128) return x < 128 ? 255 - y - x : x - y;
        return x < 128 ? y - x : y + x - 255;
      });
      break;
    case gsButterfly:
      // The ramp peaks at the middle of the top and bottom edges and is lowest at the middle of
      // the left and right edges; the centre is about 128.
      fill(256, 256, [](int x, int y) {
        if (y < 128) return x < 128 ? x - y + 128 : 383 - y - x;
        return x < 128 ? x + y - 128 : y - x + 128;
      });
      break;
  }
  return p;
}

// ---- TGradient ----

TGradient::TGradient(TComponent* owner, const QString& name, QWidget* parent)
    : QWidget(parent),
      TComponent(this, owner, name),
      colorEnd_(SysButtonFace()),
      borderColor_(SysActiveBorder()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(100, 100);
  UpdatePattern();
}

TGradient::~TGradient() = default;

// These four read the palette at each call, so a stored result goes stale when the palette
// changes; changeEvent handles that.
uint32_t TGradient::SysActiveCaption() { return Rgb32(QApplication::palette().color(QPalette::Active, QPalette::Highlight)); }
uint32_t TGradient::SysGradientActiveCaption() { return Rgb32(QApplication::palette().color(QPalette::Active, QPalette::Window)); }
uint32_t TGradient::SysButtonFace() { return Rgb32(QApplication::palette().color(QPalette::Button)); }
uint32_t TGradient::SysActiveBorder() { return Rgb32(QApplication::palette().color(QPalette::Active, QPalette::Mid)); }

// The top byte is dropped before comparing, so alpha alone is no change. A new colour stops
// following the system colours, while setting the current one again leaves that mode as it was.
void TGradient::SetColorBegin(uint32_t c) {
  c &= 0xFFFFFFu;
  if (c == colorBegin_) return;
  colorBegin_ = c;
  useSysColors_ = false;
  UpdatePattern();
}

void TGradient::SetColorEnd(uint32_t c) {
  c &= 0xFFFFFFu;
  if (c == colorEnd_) return;
  colorEnd_ = c;
  useSysColors_ = false;
  UpdatePattern();
}

void TGradient::SetStyle(TGradientStyle s) {
  // An out-of-range style is ignored and the current one stays.
  if (s == style_ || s < 0 || s >= kGradientStyleCount) return;
  style_ = s;
  UpdatePattern();
}

void TGradient::SetShift(int s) {
  s = std::clamp(s, -100, 100);
  if (s == shift_) return;
  shift_ = s;
  UpdatePattern();
}

void TGradient::SetRotation(int r) {
  r = std::clamp(r, -100, 100);
  if (r == rotation_) return;
  rotation_ = r;
  UpdatePattern();
}

void TGradient::SetReverse(bool r) {
  if (r == reverse_) return;
  reverse_ = r;
  UpdatePattern();
}

void TGradient::SetUseSysColors(bool use) {
  if (use == useSysColors_) return;
  useSysColors_ = use;
  // Turning the mode off keeps the present colours; they just stop following the palette.
  if (use) SetSysColors();
}

void TGradient::SetBorderColor(uint32_t c) {
  c &= 0xFFFFFFu;
  if (c == borderColor_) return;
  borderColor_ = c;
  update();
}

void TGradient::SetBorderWidth(int w) {
  w = std::max(w, 0);
  if (w == borderWidth_) return;
  borderWidth_ = w;
  update();
}

// Calls nest: only the one that brings the count to 0 rebuilds, once, however many properties
// changed. A surplus call leaves the count at 0.
void TGradient::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && pending_) UpdatePattern();
}

bool TGradient::CopyPatternToBitmap(TBitmap32* bitmap) const {
  // While a rebuild is running or held back, pattern_ may not match the properties, so the caller
  // gets false and its bitmap is left untouched.
  if (!bitmap || building_ || updateCount_ > 0) return false;
  bitmap->Assign(pattern_);
  return true;
}

void TGradient::UpdatePattern() {
  // Set before the hold check, so that the closing EndUpdate knows a rebuild is due.
  pending_ = true;
  if (updateCount_ > 0) return;
  pending_ = false;
  // These swapped copies serve the checkerboard only. GradientRamp gets the unswapped fields
  // because it applies reverse itself; passing c1 and c2 would swap twice.
  uint32_t c1 = colorBegin_, c2 = colorEnd_;
  if (reverse_) std::swap(c1, c2);
  const TGradientColors ramp = GradientRamp(colorBegin_, colorEnd_, shift_, rotation_, reverse_);
  building_ = true;
  // Clears building_ on every way out, even when OnCustom throws; otherwise painting and copying
  // would stay blocked.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{building_};
  if (style_ == gsCustom && OnCustom) {
    // The handler draws into a local bitmap, so if it throws, the previous pattern survives.
    TBitmap32 custom;
    OnCustom(this, ramp, custom);
    pattern_ = std::move(custom);
  } else {
    pattern_ = GradientPattern(style_, ramp, c1, c2);
  }
  // This only schedules a paint, which arrives after building_ has been cleared.
  update();
}

void TGradient::SetSysColors() {
  // The fields are written directly because the colour setters would clear useSysColors_. Marking
  // the work pending forces one rebuild even if the colours are equal; inside an outer BeginUpdate
  // it waits for that one to end.
  BeginUpdate();
  colorBegin_ = SysActiveCaption();
  colorEnd_ = SysGradientActiveCaption();
  useSysColors_ = true;
  pending_ = true;
  EndUpdate();
}

void TGradient::paintEvent(QPaintEvent*) {
  if (building_) return;
  QPainter painter(this);
  QRect area = rect();
  if (borderWidth_ > 0) {
    // The border is the part of this full fill that the pattern, drawn later in the reduced area,
    // does not cover.
    painter.fillRect(area, QColor(QRgb(0xFF000000u | borderColor_)));
    area.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
  }
  // A border at least half as wide as the widget leaves no inner area, so only the border colour
  // shows.
  if (area.isEmpty() || pattern_.Empty()) return;
  // The image wraps the pattern's own memory without copying, so pattern_ must stay unchanged
  // until drawImage returns. Each row is Width * 4 bytes, with no padding.
  const QImage image(reinterpret_cast<const uchar*>(pattern_.Bits()), pattern_.Width(), pattern_.Height(),
                     pattern_.Width() * 4, QImage::Format_ARGB32);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(area, image);
}

void TGradient::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) && useSysColors_)
    SetSysColors();
}

void TGradient::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  Fire(OnMouseEnter, this);
}

void TGradient::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  Fire(OnMouseLeave, this);
}

void TGradient::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // A widget keeps receiving the mouse while a button is held, so the position check drops a click
  // that was dragged outside before release.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Fire(OnClick, this);
}

// ---- TFormGD ----

TFormGD* FormGD = nullptr;

TFormGD::TFormGD() : TForm(QStringLiteral("FormGD")) {
  SetCaption(QStringLiteral("FormGD"));
  GDE = new TGradient(this, QStringLiteral("GDE"), this);
  GDE->setGeometry(0, 0, 100, 100);
  GDE->SetColorEnd(TGradient::SysButtonFace());
}

namespace {
// The names follow the order of the cases in GradientPattern. The array has a fixed size, so a
// style added without a name would leave a null pointer at the end.
const char* const kStyleNames[kGradientStyleCount] = {
    "Пользовательский",        "Радиальный из центра",     "Радиальный сверху",
    "Радиальный снизу",        "Радиальный слева",         "Радиальный справа",
    "Радиальный сверху слева", "Радиальный сверху справа", "Радиальный снизу слева",
    "Радиальный снизу справа", "Горизонтальный",           "Вертикальный",
    "Отражённый горизонтальный", "Отражённый вертикальный", "Диагональный вперёд",
    "Диагональный назад",      "Диагональный отражённый вперёд", "Диагональный отражённый назад",
    "Стрела влево",            "Стрела вправо",            "Стрела вверх",
    "Стрела вниз",             "В форме алмаза",           "В форме бабочки"};
}  // namespace

QStringList GradientStyleNames() {
  QStringList names;
  // The literals hold non-ASCII text, so they are decoded explicitly as UTF-8.
  for (const char* t : kStyleNames) names << QString::fromUtf8(t);
  return names;
}
