/*
 * Draws captions of several lines and works out the font size that follows a resize of the caption
 * layer. RenderCaption goes over the lines twice: the first pass strips tabs and measures, because
 * the bitmap's size and the right and centred positions depend on the widest line, and the second
 * pass draws. The rescale functions draw nothing; they return a size and flags for the caller to
 * act on. TextStyleAt looks up a ready style by index.
 */
#include "imageops/text_caption.h"

#include <algorithm>
#include <cmath>

#include "imageops/text_render.h"

namespace {

// Clamping before the cast matters because converting a double outside int's range is undefined.
int RoundEven(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

}  // namespace

int CaptionSizeBounds(int size) { return std::clamp(size, kCaptionMinSize, kCaptionMaxSize); }

// A width of 1250 gives 62.5 and so 62. The result is not clamped here: a width of 200 gives 10,
// which RenderCaption raises to 15.
int CaptionOpeningSize(int photoWidth) { return RoundEven(photoWidth / 20.0); }

int LeadingTabs(const QString& line, QString* rest) {
  int t = 0;
  while (t < line.size() && line[t] == QLatin1Char('\t')) ++t;
  if (rest) *rest = line.mid(t);
  return t;
}

void RenderCaption(TBitmap32& out, const std::vector<TCaptionLine>& lines, const TCaptionStyle& style) {
  TFont32 font;
  font.Name = style.FontName;
  font.Style = style.FontStyle;
  font.SetSize(CaptionSizeBounds(style.Size));
  // Must come before the measuring below, which uses the font of out.
  out.Font() = font;

  struct Prepared {
    QString text;
    int tabs;
    int width;
  };
  std::vector<Prepared> prepared;
  prepared.reserve(lines.size());
  int wmax = 0;
  for (const TCaptionLine& l : lines) {
    Prepared p;
    p.tabs = LeadingTabs(l.Text, &p.text);
    p.width = out.TextWidth(p.text);
    // The indent belongs to the line's width, so an indented line fits the caption.
    wmax = std::max(wmax, p.width + p.tabs * 10);
    prepared.push_back(std::move(p));
  }
  const int h = lines.empty() ? out.TextHeight(QStringLiteral(" ")) : out.TextHeight(lines.front().Text);
  const int64_t width = int64_t(wmax) + out.TextWidth(QStringLiteral("  "));
  const int64_t height = int64_t(h) * int64_t(std::max<size_t>(lines.size(), 1)) + 10;
  // Checked before SetSize, so out keeps its old size on this throw; the 64-bit products keep a
  // long caption from overflowing first.
  if (width > 30000 || height > 30000) throw EBitmapAllocError();
  out.SetSize(int(width), int(height));
  out.Clear(style.Transparent ? 0x000000FFu : (style.Background | 0xFF000000u));

  const TColor32 text = style.TextColor | 0xFF000000u;
  const int blur = style.ShadowBlur > 0 ? style.ShadowBlur : 0;
  const int offset = blur > 0 ? style.ShadowOffset : 0;
  int y = 5;
  for (const Prepared& p : prepared) {
    const size_t i = size_t(&p - prepared.data());
    int x = p.tabs * 10 + 1;
    switch (lines[i].Align) {
      case TCaptionAlign::Right:
        // Right-aligned lines end at the widest line's end; their tabs move nothing.
        x = wmax - p.width;
        break;
      case TCaptionAlign::Centre:
        // With wmax = 200, two tabs and a text width of 100, the free 80 pixels are halved and the
        // indent added: x = 40 + 20 = 60.
        x = RoundEven((wmax - p.tabs * 10 - p.width) / 2.0) + p.tabs * 10;
        break;
      default:
        break;
    }
    RenderText32(out, x, y, QLatin1Char(' ') + p.text, text, blur, style.ShadowColor, offset, offset,
                 std::max(0, style.Outline), style.OutlineColor);
    y += h;
  }
  out.Changed();
}

TCaptionRescale RescaleAfterRender(int size, double q) {
  TCaptionRescale r;
  // The negated comparison also rejects a q that is not a number.
  if (!(q > 0) || !std::isfinite(q)) return r;
  r.Changed = true;
  r.Place = true;
  r.Size = RoundEven(size * q);
  if (r.Size > kCaptionRescaleCap) {
    r.Size = kCaptionRescaleCap;
    r.KeepShown = true;
  }
  return r;
}

TCaptionRescale RescaleAfterDrag(int size, double q) {
  TCaptionRescale r;
  if (!(q > 0) || !std::isfinite(q) || (q >= 0.98 && q <= 1.02)) return r;
  r.Changed = true;
  r.Size = RoundEven(size * q);
  if (r.Size <= kCaptionRescaleCap) {
    r.Place = true;
  } else {
    r.Size = kCaptionRescaleCap;
    // A caption already at 170 would come out the same, so it is not rendered again; size 100 with
    // q = 2 is cut from 200 to 170 and is.
    r.Place = size != kCaptionRescaleCap;
    r.KeepShown = true;
  }
  return r;
}

bool TextStyleAt(int index, TTextStyle& style) {
  struct Row {
    bool shadow;
    TColor32 text, outline;
    bool hasShadow;
    TColor32 shadowColor;
  };
  static constexpr Row kRows[kTextStyleCount] = {
      {false, 0xFFFFFFFFu, 0xFFFF0000u, false, 0},
      {true, 0xFF0000FFu, 0xFFFFFF00u, true, 0xFF000000u},
      {true, 0xFFFF00FFu, 0xFF00FF00u, true, 0xFF00FF00u},
      {true, 0xFFFF8080u, 0xFF804040u, true, 0xFFFFFFFFu},
      {true, 0xFF9933FFu, 0xFFBBEEA6u, true, 0xFF000000u},
      {true, 0xFFFFFF00u, 0xFF0000FFu, true, 0xFFFF0000u},
      {true, 0xFF000000u, 0xFFFFFFFFu, true, 0xFFFF0000u},
      {true, 0xFFFF8000u, 0xFFFFFFFFu, true, 0xFF0000FFu},
  };
  // Returns before the first write, so a bad index leaves style untouched.
  if (index < 0 || index >= kTextStyleCount) return false;
  const Row& r = kRows[index];
  style.Outline = true;
  style.Shadow = r.shadow;
  style.Text = r.text;
  style.OutlineColor = r.outline;
  style.HasShadowColor = r.hasShadow;
  style.ShadowColor = r.shadowColor;
  return true;
}
