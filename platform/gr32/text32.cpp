// Text on bitmaps through Qt: the font is resolved once per call, the glyphs are drawn in
// white onto a scratch image the size of the visible part of the text, and its alpha (the
// coverage) carries the colour onto the bitmap.
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gr32/bitmap32.h"

namespace {

// Fonts need a QGuiApplication. A program and the tests make their own; a tool that draws
// text without one gets an offscreen one here, made once and destroyed at exit (before Qt's
// own globals, which were made while it was being built).
void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "lumerel";
  static char* argv[] = {arg0, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
}

QString ResolveFamily(const QString& name) {
  const QString n = name.trimmed();
  if (n.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 ||
      n.compare(QLatin1String("Arial Cyr"), Qt::CaseInsensitive) == 0 ||
      n.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0 || n.isEmpty())
    return QStringLiteral("Liberation Sans");
  if (n.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0 ||
      n.compare(QLatin1String("Times New Roman Cyr"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Liberation Serif");
  if (n.compare(QLatin1String("Courier New"), Qt::CaseInsensitive) == 0 ||
      n.compare(QLatin1String("Courier New Cyr"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Liberation Mono");
  return n;
}

QFont BaseFont(const TFont32& f, bool antialiased) {
  EnsureGuiApplication();
  QFont q(ResolveFamily(f.Name));
  q.setStyleStrategy(QFont::StyleStrategy(
      (antialiased ? QFont::PreferAntialias : QFont::NoAntialias) | QFont::NoSubpixelAntialias));
  q.setHintingPreference(QFont::PreferNoHinting);
  q.setKerning(false);
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setUnderline(f.Style & fsUnderline);
  q.setStrikeOut(f.Style & fsStrikeOut);
  return q;
}

// Em height in pixels of a font.
constexpr int kMaxEm = 100000;

int EmPixels(const TFont32& f) {
  if (f.Height < 0) return f.Height < -kMaxEm ? kMaxEm : -f.Height;
  if (f.Height == 0) return 13;
  // A positive height is the cell (ascent + descent): scale from a large reference size.
  QFont q = BaseFont(f, true);
  constexpr int kRef = 1000;
  q.setPixelSize(kRef);
  const QFontMetricsF m(q);
  const double cell = m.ascent() + m.descent();
  if (!(cell > 0)) return f.Height;
  return int(std::clamp(std::nearbyint(double(f.Height) * kRef / cell), 1.0, double(kMaxEm)));
}

QFont MakeFont(const TFont32& f, bool antialiased) {
  QFont q = BaseFont(f, antialiased);
  q.setPixelSize(std::max(1, EmPixels(f)));
  return q;
}

// Characters are placed at whole-pixel advances: each character's advance is rounded on its
// own and the text's width is their sum, so the width of a string is the sum of the widths of
// its parts (callers lay out calendars piece by piece).
struct Glyph {
  QString ch;
  int x;
};

// A font with its line metrics and the rounded advance of every character met so far.
// Resolving a font through the system's font lookup is slow next to the measuring the
// calendar fits do (a new size on every pass, hundreds of passes per page), so a face is
// resolved once per name, style and smoothing and scaled to each size as a raw font; the
// numbers are the ones a freshly resolved font gives (the full font is made only to draw,
// or to measure a character the face lacks, which the system fills from another font).
struct CachedFont {
  TFont32 spec;
  bool antialiased = true;
  QRawFont raw;  // the face at this size; invalid when the face could not be had
  std::optional<QFont> font;
  int ascent = 0;
  int descent = 0;
  QHash<QString, int> advances;

  const QFont& Font() {
    if (!font) font = MakeFont(spec, antialiased);
    return *font;
  }
};

// A QFixed-style rounding of a metric: halves up.
int RoundMetric(double v) { return std::isfinite(v) ? int(std::floor(v + 0.5)) : 0; }

CachedFont& FontFor(const TFont32& f, bool antialiased) {
  constexpr int kMaxFonts = 512;
  // Never destroyed: fonts must not outlive the application object at exit.
  thread_local auto* fonts = new QHash<QString, std::shared_ptr<CachedFont>>;
  thread_local auto* faces = new QHash<QString, QRawFont>;
  auto& cache = *fonts;
  const QString face = f.Name + QChar(0x1F) + QString::number(f.Style) + (antialiased ? QLatin1String("a") : QLatin1String("n"));
  const QString key = face + QChar(0x1F) + QString::number(f.Height);
  auto it = cache.find(key);
  if (it != cache.end()) return **it;
  if (cache.size() >= kMaxFonts) cache.clear();
  auto entry = std::make_shared<CachedFont>();
  entry->spec = f;
  entry->antialiased = antialiased;
  auto fc = faces->find(face);
  if (fc == faces->end()) {
    QFont ref = BaseFont(f, antialiased);
    ref.setPixelSize(100);
    fc = faces->insert(face, QRawFont::fromFont(ref));
  }
  if (fc->isValid()) {
    entry->raw = *fc;
    entry->raw.setPixelSize(std::max(1, EmPixels(f)));
  }
  if (entry->raw.isValid()) {
    entry->ascent = RoundMetric(entry->raw.ascent());
    entry->descent = RoundMetric(entry->raw.descent());
  } else {
    const QFontMetrics m(entry->Font());
    entry->ascent = m.ascent();
    entry->descent = m.descent();
  }
  return *cache.insert(key, std::move(entry)).value();
}

int Advance(CachedFont& font, const QString& ch) {
  if (font.raw.isValid()) {
    const QList<quint32> glyphs = font.raw.glyphIndexesForString(ch);
    if (!glyphs.isEmpty() && !glyphs.contains(0u)) {
      double a = 0;
      for (const QPointF& p : font.raw.advancesForGlyphIndexes(glyphs)) a += p.x();
      return std::isfinite(a) ? int(std::nearbyint(a)) : 0;
    }
  }
  const double a = QFontMetricsF(font.Font()).horizontalAdvance(ch);
  return std::isfinite(a) ? int(std::nearbyint(a)) : 0;
}

std::vector<Glyph> Layout(CachedFont& font, const QString& text, int& width) {
  std::vector<Glyph> out;
  int x = 0;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype len =
        (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
    QString ch = text.mid(i, len);
    auto adv = font.advances.constFind(ch);
    if (adv == font.advances.constEnd()) adv = font.advances.insert(ch, Advance(font, ch));
    out.push_back({std::move(ch), x});
    x += *adv;
    i += len;
  }
  width = x;
  return out;
}

enum class TextCombine { Blend, Merge };

// Draws text with its cell's top-left at (x, y), combining colour c at alpha
// (c's alpha * coverage) over every covered pixel.
void DrawText(TBitmap32& b, int x, int y, const QString& text, CachedFont& cached, TColor32 c, TextCombine how) {
  if (b.Empty() || text.isEmpty() || AlphaComponent(c) == 0) return;
  const QFont& font = cached.Font();
  int w = 0;
  const std::vector<Glyph> glyphs = Layout(cached, text, w);
  const int h = cached.ascent + cached.descent;
  // Glyphs may reach outside the advance box (italics, overhangs): a margin of one cell.
  const int margin = h + 2;
  const int64_t left = int64_t(x) - margin, top = int64_t(y) - margin;
  const int64_t right = int64_t(x) + w + margin, bottom = int64_t(y) + h + margin;
  const int rl = int(std::max<int64_t>(left, 0)), rt = int(std::max<int64_t>(top, 0));
  const int rr = int(std::min<int64_t>(right, b.Width())), rb = int(std::min<int64_t>(bottom, b.Height()));
  if (rr <= rl || rb <= rt) return;
  QImage scratch(rr - rl, rb - rt, QImage::Format_ARGB32_Premultiplied);
  if (scratch.isNull()) throw EBitmapAllocError();
  scratch.fill(Qt::transparent);
  {
    QPainter p(&scratch);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    p.setRenderHint(QPainter::TextAntialiasing, !(font.styleStrategy() & QFont::NoAntialias));
    const double ox = double(int64_t(x) - rl), base = double(int64_t(y) - rt + cached.ascent);
    for (const Glyph& g : glyphs) {
      const double gx = ox + g.x;
      if (gx > scratch.width() || gx < -4.0 * margin) continue;  // wholly outside
      p.drawText(QPointF(gx, base), g.ch);
    }
  }
  const uint32_t ca = AlphaComponent(c);
  for (int sy = 0; sy < scratch.height(); ++sy) {
    const QRgb* s = reinterpret_cast<const QRgb*>(scratch.constScanLine(sy));
    TColor32* d = b.ScanLine(rt + sy) + rl;
    for (int sx = 0; sx < scratch.width(); ++sx) {
      const uint32_t cov = qAlpha(s[sx]);
      if (cov == 0) continue;
      const TColor32 f = SetAlpha(c, uint8_t(Div255(cov * ca)));
      d[sx] = how == TextCombine::Merge ? MergeReg(f, d[sx]) : BlendReg(f, d[sx]);
    }
  }
  b.Changed();
}

}  // namespace

QString FontFaceFor(const QString& name) { return ResolveFamily(name); }

int TFont32::Size() const {
  return int(std::nearbyint(EmPixels(*this) * 72.0 / 96.0));
}

void TFont32::SetSize(int points) {
  Height = -int(std::clamp(std::nearbyint(points * 96.0 / 72.0), -double(kMaxEm), double(kMaxEm)));
}

int TBitmap32::TextWidth(const QString& text) const { return TextExtent(text).cx; }

int TBitmap32::TextHeight(const QString& text) const { return TextExtent(text).cy; }

TSize TBitmap32::TextExtent(const QString& text) const {
  CachedFont& font = FontFor(FFont, FFont.Quality != fqNonAntialiased);
  int w = 0;
  Layout(font, text, w);
  return {w, font.ascent + font.descent};
}

void TBitmap32::RenderText(int x, int y, const QString& text, int aaLevel, TColor32 color) {
  DrawText(*this, x, y, text, FontFor(FFont, aaLevel >= 0), color, TextCombine::Merge);
}

void TBitmap32::Textout(int x, int y, const QString& text) {
  DrawText(*this, x, y, text, FontFor(FFont, FFont.Quality != fqNonAntialiased), FFont.Color,
           FCombineMode == cmMerge ? TextCombine::Merge : TextCombine::Blend);
}
