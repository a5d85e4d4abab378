/*
 * Holds the document window's rules as free functions that keep no state: zoom values and their
 * text, the frame a drag may produce, where and under what name to save, the thumbnail size and
 * mask drawing. Callers pass in what a rule depends on and apply the result themselves. Unusable
 * input mostly yields a fallback such as the current scale, an empty name or an unchanged frame.
 */
#include "shell/core/docrules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/portablemath.h"

// Accepts whole percentages from 1 to 2000, so "150 %" gives 1.5 while "12.5" is refused. The flag
// separates a blank field from a wrong entry, as both return nullopt.
std::optional<double> ScaleFromZoomText(const QString& text, bool* empty) {
  QString t = text;
  t.remove(u'%');
  t.remove(u' ');
  if (empty) *empty = t.isEmpty();
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const int value = t.toInt(&ok);
  if (!ok || value < 1 || value > 2000) return std::nullopt;
  return value / 100.0;
}

QString ZoomText(double scale) {
  const double pct = scale * 100;
  // Casting an infinity or NaN to an integer is undefined, hence the fixed text.
  if (!std::isfinite(pct)) return QStringLiteral("100%");
  return QString::number(static_cast<long long>(std::nearbyint(pct))) + u'%';
}

// Turning the wheel up zooms out. Each direction needs only the limit it moves towards.
double WheelUpScale(double scale) { return std::max(scale / 1.1, kMinScale); }
double WheelDownScale(double scale) { return std::min(scale * 1.1, kMaxScale); }

double ZoomToolScale(double scale, bool zoomIn) {
  return std::clamp(zoomIn ? scale * 1.2 : scale / 1.2, kMinScale, kMaxScale);
}

double FitScale(int bitmapW, int bitmapH, int clientW, int clientH, double current) {
  if (bitmapW <= 0 || bitmapH <= 0 || clientW <= 0 || clientH <= 0) return current;
  if (clientW - 50 >= bitmapW && clientH - 50 >= bitmapH) return 1.0;
  double scale;
  if (double(bitmapW) / bitmapH >= double(clientW) / clientH) scale = double(clientW) / bitmapW;
  else scale = double(clientH) / bitmapH;
  return scale / 1.1;
}

namespace {

long long RoundAbs(double v) { return static_cast<long long>(std::nearbyint(std::fabs(v))); }

bool DragsLeft(TRBDragState d) { return d == dsSizeL || d == dsSizeTL || d == dsSizeBL; }
bool DragsRight(TRBDragState d) { return d == dsSizeR || d == dsSizeTR || d == dsSizeBR; }
bool DragsTop(TRBDragState d) { return d == dsSizeT || d == dsSizeTL || d == dsSizeTR; }
bool DragsBottom(TRBDragState d) { return d == dsSizeB || d == dsSizeBL || d == dsSizeBR; }

// Keeps width / height = aspect: the top and bottom edges drive the width, every other drag
// the height.
void KeepAspect(TFloatRect& r, double aspect, TRBDragState drag) {
  // Written as a negation so that NaN is refused along with zero and negative ratios.
  if (!(aspect > 0) || !std::isfinite(aspect)) return;
  if (drag == dsSizeT || drag == dsSizeB) r.Right = r.Left + double(RoundAbs(aspect * (r.Top - r.Bottom)));
  else r.Bottom = r.Top + double(RoundAbs((r.Right - r.Left) / aspect));
}

}  // namespace

// The steps rewrite the same frame in turn, so a later one overrides an earlier one: photo bounds,
// resizing about the centre, proportions, then the crop size.
void ApplyResizeRules(const TResizeContext& ctx, const TFloatRect& oldLoc, TFloatRect& r, TRBDragState drag,
                      TShiftState shift) {
  const bool moving = drag == dsMove;
  if (ctx.cropDown) {
    const double W = ctx.photoW, H = ctx.photoH;
    if (r.Left < 0) {
      const double n = double(RoundAbs(r.Right - r.Left));
      r.Left = 0;
      // A move keeps its size by shifting the opposite edge too: -20..180 becomes 0..200, while a
      // resize is merely cut to 0..180.
      if (moving) r.Right = n;
    }
    if (r.Right > W) {
      const double n = double(RoundAbs(r.Right - r.Left));
      r.Right = W;
      if (moving) r.Left = W - n;
    }
    if (r.Bottom > H) {
      const double n = double(RoundAbs(r.Bottom - r.Top));
      r.Bottom = H;
      if (moving) r.Top = H - n;
    }
    if (r.Top < 0) {
      const double n = double(RoundAbs(r.Bottom - r.Top));
      r.Top = 0;
      if (moving) r.Bottom = n;
    }
  }
  if (moving || shift.Empty()) return;

  if (shift.Has(ssCtrl)) {
    // The centre comes from the frame before the drag, and the opposite edge mirrors the dragged
    // one: 100..200 with the right edge pulled to 230 becomes 70..230.
    const double cx = (oldLoc.Left + oldLoc.Right) / 2, cy = (oldLoc.Top + oldLoc.Bottom) / 2;
    double hw = (oldLoc.Right - oldLoc.Left) / 2, hh = (oldLoc.Bottom - oldLoc.Top) / 2;
    if (DragsLeft(drag)) hw = cx - r.Left;
    if (DragsRight(drag)) hw = r.Right - cx;
    if (DragsTop(drag)) hh = cy - r.Top;
    if (DragsBottom(drag)) hh = r.Bottom - cy;
    // Stops the frame from collapsing or turning inside out when an edge is dragged past the
    // centre.
    hw = std::max(hw, 2.0);
    hh = std::max(hh, 2.0);
    r = {cx - hw, cy - hh, cx + hw, cy + hh};
  }
  if (ctx.cardVisible) KeepAspect(r, ctx.layerAspect, drag);
  if (ctx.proportional) {
    double a = ctx.layerAspect;
    if (ctx.textProportion) {
      // Position 50 gives k = 0.5 and doubles the ratio; at 100 the division is skipped because k
      // is zero.
      const double k = (100 - ctx.ratioPosition) / 100.0;
      if (k != 0) a /= k;
    }
    KeepAspect(r, a, drag);
  }
  if (ctx.cropPage) {
    if (ctx.cropProportion && ctx.cropW > 0 && ctx.cropH > 0) {
      // Portrait swaps the roles of the two crop values. With cropW 10 and cropH 15 the ratio is
      // 1.5, so a frame 300 wide becomes 200 high.
      const double ratio = ctx.portrait ? double(ctx.cropH) / ctx.cropW : double(ctx.cropW) / ctx.cropH;
      r.Bottom = r.Top + double(RoundAbs((r.Right - r.Left) / ratio));
    }
    // Replaces both dimensions, including a height just set from the ratio; the top left corner
    // stays.
    if (ctx.cropExact) {
      r.Bottom = r.Top + (ctx.portrait ? ctx.cropW : ctx.cropH);
      r.Right = r.Left + (ctx.portrait ? ctx.cropH : ctx.cropW);
    }
  }
}

// Swaps width and height about the same centre: {0, 0, 200, 100} becomes {50, -50, 150, 150}.
TFloatRect QuarterTurnedFrame(const TFloatRect& r) {
  const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  const double w = r.Right - r.Left, h = r.Bottom - r.Top;
  return {cx - h / 2, cy - w / 2, cx + h / 2, cy + w / 2};
}

int ParseSaveMode(const QString& caption) {
  bool ok = false;
  const int mode = caption.trimmed().toInt(&ok);
  // Anything unreadable or outside 0..2 counts as mode 1, which overwrites an existing file.
  return ok && mode >= 0 && mode <= 2 ? mode : 1;
}

TSaveAction DecideSave(bool fileExists, int saveMode) {
  if (!fileExists) return TSaveAction::SaveAs;
  switch (saveMode) {
    case 0:
      return TSaveAction::SaveAs;
    case 2:
      return TSaveAction::AskOverwrite;
    default:
      return TSaveAction::Overwrite;
  }
}

QString DialogStartFolder(const QString& documentPath, const QString& lastFolder, const QString& pictures,
                          const QString& home) {
  auto isFolder = [](const QString& p) { return !p.isEmpty() && QFileInfo(p).isDir(); };
  // A relative path would be resolved against the working directory, so it is passed over.
  if (QFileInfo(documentPath).isAbsolute()) {
    const QString folder = QFileInfo(documentPath).absolutePath();
    if (isFolder(folder)) return folder;
  }
  for (const QString& candidate : {lastFolder, pictures})
    if (isFolder(candidate)) return QDir(candidate).absolutePath();
  return home;
}

// Only the last suffix is replaced, so "a.b.jpg" with "png" gives "a.b.png". The extension comes
// without its dot.
QString ProposedSaveName(const QString& documentPath, const QString& extension) {
  const QFileInfo info(documentPath);
  if (!info.isAbsolute() || info.completeBaseName().isEmpty()) return QString();
  return extension.isEmpty() ? info.completeBaseName() : info.completeBaseName() + u'.' + extension;
}

QString DerivedPageName(const QString& photoPath, const QString& suffix) {
  const QFileInfo info(photoPath);
  if (!info.isAbsolute() || info.completeBaseName().isEmpty()) return QString();
  const QString name = info.completeBaseName() + suffix;
  return QDir(info.absolutePath()).filePath(info.suffix().isEmpty() ? name : name + u'.' + info.suffix());
}

// The longer side becomes 160: 4000 x 3000 gives 160 x 120, and 3000 x 4000 first gives a height
// of 213, so the width is computed instead. Very narrow pictures keep at least one pixel.
QSize ExifThumbnailSize(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  long long h = std::max(1LL, static_cast<long long>(std::nearbyint(160.0 * height / width)));
  if (h <= 160) return {160, int(h)};
  const long long w = std::max(1LL, static_cast<long long>(std::nearbyint(160.0 * width / height)));
  return {int(w), 160};
}

void FillEllipseMask(TBitmap32& bitmap, TColor32 color, double cx, double cy, double rx, double ry) {
  std::vector<TFloatPoint> pts;
  pts.reserve(512);
  for (int i = 0; i < 512; ++i) {
    // The last point, at 6.28, falls just short of a full turn and so lands beside the first.
    const double t = i * 6.28 / 511;
    pts.push_back({cx + rx * portable_math::Cos(t), cy + ry * portable_math::Sin(t)});
  }
  bitmap.PolygonTS(pts, color);
}

void ConvertMaskToGray(TBitmap32& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    TColor32* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor32 c = p[x];
      // True exactly when alpha is zero; such pixels keep their colour bits.
      if (c <= 0x00FFFFFFu) continue;
      const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      if (r == g && g == b) continue;
      // The weights add up to 1024, so the shift restores the 0..255 range: pure red gives 76 and
      // white would stay 255.
      const unsigned gray = (306 * r + 601 * g + 117 * b) >> 10;
      p[x] = (c & 0xFF000000u) | (gray << 16) | (gray << 8) | gray;
    }
  }
  bitmap.Changed();
}
