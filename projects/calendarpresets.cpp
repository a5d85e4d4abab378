/*
 * Supplies the fixed rules and built-in looks of the calendar panel as plain functions over
 * constants, with no state kept between calls. The two look tables are composed by nesting small
 * builders: an inner one starts from the default look and sets the background, and each outer one
 * takes that look by value, changes its own fields and passes it on. Lookups then hand out
 * pointers into those tables. The fitting functions form a second path: PhotoFit and BackgroundFit
 * decide whether a picture needs scaling at all, CoverFit computes the scaled size and window, and
 * DrawCoverWindow draws from that result.
 */
#include "projects/calendarpresets.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>

#include "platform/gr32/bitmap32.h"

namespace {

int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::nearbyint(std::fmax(-2.0e9, std::fmin(2.0e9, v))));
}

// Sets the alpha byte to opaque, so the tables can be written with plain six-digit colours.
constexpr TColor32 Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }

using B = TCalBackground;
using P = TCalPhoto;
using T = TCalTitle;

// Fields not named here keep the defaults of TCalendarLook, among them gap "3", margin "1" and no
// title. An opacity of kNo therefore stays at the struct's "not set" value.
TCalendarLook Colour(int item, bool under, int opa, uint32_t c) {
  TCalendarLook l;
  l.LayoutItem = item;
  l.Underlay = under;
  l.Opacity = opa;
  l.Background = B::Colour;
  l.Colour = Rgb(c);
  return l;
}

TCalendarLook Gradient(int item, bool under, int opa, int style, uint32_t c1, uint32_t c2) {
  TCalendarLook l;
  l.LayoutItem = item;
  l.Underlay = under;
  l.Opacity = opa;
  l.Background = B::Gradient;
  l.GradientStyle = style;
  l.Gradient1 = Rgb(c1);
  l.Gradient2 = Rgb(c2);
  return l;
}

// Stores the pointer and not a copy of the text, so the path must outlive the look; the tables
// pass string literals, which do.
TCalendarLook Picture(int item, bool under, int opa, const char* file) {
  TCalendarLook l;
  l.LayoutItem = item;
  l.Underlay = under;
  l.Opacity = opa;
  l.Background = B::Picture;
  l.Picture = file;
  return l;
}

// Frame and Mask share PhotoFile, so only one of them can apply to a look: the outer call of a
// nested pair would win.
TCalendarLook Frame(TCalendarLook l, const char* tile, int width) {
  l.Photo = P::Frame;
  l.PhotoFile = tile;
  l.FrameWidth = width;
  return l;
}

TCalendarLook Mask(TCalendarLook l, const char* mask) {
  l.Photo = P::Mask;
  l.PhotoFile = mask;
  return l;
}

// Sets the title only. The look that comes in keeps its background, photo treatment and spacing,
// which is why this can be nested at any depth around a background builder.
TCalendarLook Year(TCalendarLook l, int headK, uint32_t colour, uint8_t style) {
  l.Title = T::Year;
  l.HeadK = headK;
  l.TitleColour = Rgb(colour);
  l.TitleStyle = style;
  return l;
}

// Gap and margin are texts, as in the struct, and like the paths they are kept as pointers to
// literals.
TCalendarLook Spacing(TCalendarLook l, const char* gap, const char* margin) {
  l.Gap = gap;
  l.Margin = margin;
  return l;
}

TCalendarLook Vertical(TCalendarLook l) {
  l.VerticalWeek = true;
  return l;
}

constexpr uint8_t kBold = fsBold, kBoldItalic = fsBold | fsItalic;
constexpr int kNo = -1;  // opacity not set

// The wizard's templates: four groups of ten, in the order of their thumbnails.
const TCalendarLook kTemplates[4][10] = {
    {
        Frame(Colour(5, false, 50, 0xC0C0C0), "/SFrames/23.bmp", 7),
        Mask(Gradient(6, false, 50, 12, 0x008000, 0xFFFF00), "/Masks/Waves.jpg"),
        Frame(Colour(7, true, kNo, 0xA6CAF0), "/SFrames/110.bmp", 5),
        Mask(Gradient(4, true, 50, 21, 0xFFFF00, 0xA6CAF0), "/Masks/007.jpg"),
        Year(Gradient(2, true, 80, 12, 0xFF0000, 0x0000FF), 100, 0xFFFFFF, kBoldItalic),
        Mask(Year(Picture(5, true, 80, "/Data/Cards/Nature/36.jpg"), 150, 0x008000, kBold), "/Masks/Mass.jpg"),
        Frame(Spacing(Picture(6, false, kNo, "/Data/Cards/Nature/25.jpg"), "3", "3"), "/SFrames/11.bmp", 2),
        Mask(Colour(5, false, kNo, 0xFFFFFF), "/Masks/19.jpg"),
        Frame(Gradient(4, false, kNo, 11, 0x000080, 0xA6CAF0), "/SFrames/16.bmp", 3),
        Frame(Gradient(6, false, kNo, 12, 0xFF0000, 0xFFFF00), "/SFrames/02.bmp", 3),
    },
    {
        Frame(Colour(0, false, 50, 0xC0DCC0), "/SFrames/23.bmp", 7),
        Mask(Gradient(1, false, 50, 12, 0x008000, 0xFFFF00), "/Masks/Waves.jpg"),
        Frame(Colour(0, true, kNo, 0xA6CAF0), "/SFrames/110.bmp", 5),
        Mask(Gradient(1, true, 50, 21, 0xFFFF00, 0xA6CAF0), "/Masks/007.jpg"),
        Frame(Year(Gradient(0, true, 80, 12, 0xFF0000, 0x0000FF), 140, 0xFFFFFF, kBoldItalic), "/SFrames/26.bmp", 3),
        Mask(Year(Picture(1, true, 80, "/Data/Cards/Nature/36.jpg"), 150, 0x008000, kBold), "/Masks/45.jpg"),
        Frame(Spacing(Picture(0, false, kNo, "/Data/Cards/Simple/024.jpg"), "3", "3"), "/SFrames/11.bmp", 2),
        Mask(Colour(1, false, kNo, 0xFFFFFF), "/Masks/19.jpg"),
        Frame(Gradient(0, false, kNo, 11, 0x000080, 0xA6CAF0), "/SFrames/16.bmp", 3),
        Frame(Gradient(1, false, kNo, 12, 0xFF0000, 0xFFFF00), "/SFrames/02.bmp", 3),
    },
    {
        Frame(Colour(6, false, 50, 0xC0C0C0), "/SFrames/23.bmp", 7),
        Mask(Gradient(4, false, 50, 12, 0x008000, 0xFFFF00), "/Masks/Waves.jpg"),
        Frame(Colour(3, true, kNo, 0xA6CAF0), "/SFrames/110.bmp", 5),
        Gradient(5, true, 50, 21, 0xFFFF00, 0xA6CAF0),
        Year(Gradient(5, true, 80, 12, 0xFF0000, 0x0000FF), 100, 0xFFFFFF, kBoldItalic),
        Frame(Year(Picture(6, true, 80, "/Data/Cards/Nature/36.jpg"), 150, 0xFFFFFF, kBold), "/SFrames/08.bmp", 5),
        Vertical(Frame(Spacing(Picture(6, false, kNo, "/Data/Cards/Nature/25.jpg"), "3", "3"), "/SFrames/11.bmp", 2)),
        Vertical(Mask(Spacing(Colour(4, false, kNo, 0xFFFFFF), "6", "1"), "/Masks/19.jpg")),
        Frame(Year(Gradient(3, true, 50, 11, 0x000080, 0xA6CAF0), 210, 0xFFFFFF, kBold), "/SFrames/16.bmp", 3),
        Frame(Gradient(6, true, 50, 12, 0xFF0000, 0xFFFF00), "/SFrames/02.bmp", 3),
    },
    {
        Frame(Colour(0, false, 50, 0xC0C0C0), "/SFrames/23.bmp", 7),
        Mask(Gradient(0, false, 50, 12, 0x008000, 0xFFFF00), "/Masks/Waves.jpg"),
        Frame(Colour(0, true, kNo, 0xA6CAF0), "/SFrames/110.bmp", 5),
        Gradient(0, true, 50, 21, 0xFFFF00, 0xA6CAF0),
        Year(Gradient(0, true, 80, 12, 0xFF0000, 0x0000FF), 100, 0xFFFFFF, kBoldItalic),
        Frame(Year(Picture(0, true, 80, "/Data/Cards/Nature/36.jpg"), 150, 0xFFFFFF, kBold), "/SFrames/08.bmp", 5),
        Vertical(Frame(Spacing(Picture(0, false, kNo, "/Data/Cards/Nature/25.jpg"), "3", "3"), "/SFrames/11.bmp", 2)),
        Vertical(Mask(Spacing(Colour(0, false, kNo, 0xFFFFFF), "6", "1"), "/Masks/19.jpg")),
        Frame(Year(Gradient(0, true, 50, 11, 0x000080, 0xA6CAF0), 210, 0xFFFFFF, kBold), "/SFrames/16.bmp", 3),
        Frame(Gradient(0, true, 50, 12, 0xFF0000, 0xFFFF00), "/SFrames/02.bmp", 3),
    },
};

// Overwrites the layout item and the opacity whatever the inner builder was given, so every style
// leaves the layout unset and has opacity 50. Apply it outside the background builder, or these
// two values would be lost.
TCalendarLook Style(TCalendarLook l, TCalTitle title, uint32_t titleColour = 0x000000, uint8_t titleStyle = 0) {
  l.LayoutItem = -1;
  l.Opacity = 50;
  l.Title = title;
  l.TitleColour = Rgb(titleColour);
  l.TitleStyle = titleStyle;
  return l;
}

// Fills in the gradient fields but leaves Background alone: a look built with Colour stays plain
// while still carrying gradient settings.
TCalendarLook AlsoGradient(TCalendarLook l, int style, uint32_t c1, uint32_t c2) {
  l.AlsoGradient = true;
  l.GradientStyle = style;
  l.Gradient1 = Rgb(c1);
  l.Gradient2 = Rgb(c2);
  return l;
}

// The style window's eight presets.
const TCalendarLook kStyles[8] = {
    Frame(Style(Colour(-1, true, 50, 0xC0C0C0), T::None), "/SFrames/15.bmp", 5),
    Frame(Style(Gradient(-1, true, 50, 12, 0xFFFFFF, 0x0000FF), T::Custom, 0xFFFFFF), "/SFrames/02.bmp", 3),
    Frame(Style(Gradient(-1, true, 50, 22, 0xFFFFFF, 0x008000), T::Custom, 0xFFFFFF, kBold), "/SFrames/08.bmp", 3),
    Frame(Style(Gradient(-1, false, 50, 13, 0xFFFFFF, 0xFFFF00), T::None), "/SFrames/09.bmp", 3),
    Mask(Style(Colour(-1, false, 50, 0xFFFFFF), T::None), "/Masks/19.jpg"),
    Frame(Style(Gradient(-1, false, 50, 16, 0xFFFFFF, 0xFF00FF), T::None), "/SFrames/10.bmp", 3),
    Frame(Style(AlsoGradient(Colour(-1, false, 50, 0xA6CAF0), 16, 0xFFFFFF, 0xFF00FF), T::None), "/SFrames/11.bmp", 3),
    Frame(Style(Colour(-1, true, 50, 0xC0DCC0), T::None), "/SFrames/12.bmp", 4),
};

}  // namespace

TSize CalendarFormatSize(int item) {
  static constexpr TSize kSizes[kCalendarFormatCount] = {{2480, 3508}, {2079, 2953}, {1063, 1535}, {1181, 1772},
                                                         {1772, 2480}, {2362, 3543}, {1200, 1600}};
  // The sizes are upright, short side first. An index outside the table falls back to the last
  // entry, so the caller gets a usable size even when no list item is selected (-1).
  return item >= 0 && item < kCalendarFormatCount ? kSizes[item] : kSizes[6];
}

// The texts must stay in the order of the sizes in CalendarFormatSize, since one item index
// selects from both. Unlike the size lookup, an index out of range gives an empty text and no
// fallback entry.
QString CalendarFormatText(int item) {
  static const char* const kTexts[kCalendarFormatCount] = {
      "Лист A4 (210 x 297 мм)", "Лист B5 (176 x 250 мм)", "Фото 9 x 13 см", "Фото 10 x 15 см",
      "Фото 15 x 21 см",        "Фото 20 x 30 см",        "1600 x 1200 точек"};
  return item >= 0 && item < kCalendarFormatCount ? QString::fromUtf8(kTexts[item]) : QString();
}

bool CalendarVariantUpright(int variant) { return variant == 0 || variant == 1 || (variant >= 8 && variant <= 10); }

// Swaps the sides only when they disagree with the variant: 1600 x 1200 with upright variant 0
// becomes 1200 x 1600, and with variant 2 it stays as it is. A square page comes out the same on
// either path.
TSize CalendarPageSize(int docWidth, int docHeight, int variant) {
  const bool upright = CalendarVariantUpright(variant);
  if ((upright && docWidth >= docHeight) || (!upright && docWidth < docHeight)) return {docHeight, docWidth};
  return {docWidth, docHeight};
}

// Surrounding blanks are ignored, but the rest must be a whole number: " 2024 " gives 2024, while
// "2024 g", "0", "10000" and an empty field all give 2009.
int CalendarYearFromText(const QString& text) {
  bool ok = false;
  const int y = text.trimmed().toInt(&ok);
  return ok && y >= 1 && y <= 9999 ? y : 2009;
}

// Feeding the result back in shrinks it step by step down to the floor: 100, 80, 64, 51, 50. The
// floor belongs to the scaled branch alone; a value under 50 passes through unchanged when the
// page is small or the title is not custom.
int CalendarHeadK(int headK, bool customTitle, int docWidth, int docHeight) {
  if (customTitle && (docWidth > 3200 || docHeight > 3200)) return std::max(50, RoundInt(headK * 0.8));
  return headK;
}

// 80 percent gives 204, and 50 percent gives 127.5, which rounds to the even 128. The percentage
// is not clamped, so the caller must pass 0 to 100 to get a valid alpha.
int CalendarUnderlayAlpha(int percent) { return RoundInt(percent / 100.0 * 255.0); }

// Example: a 400 x 300 picture over 200 x 200 has p = 1.33 and r = 1, so the height is matched
// exactly and the width becomes 267. The surplus of 67 is split to centre the window, giving an
// offset of (34, 0).
TPictureFit CoverFit(int pw, int ph, int w, int h) {
  TPictureFit f;
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return f;
  const double p = double(pw) / ph, r = double(w) / h;
  f.Scale = true;
  // The relatively wider picture is fitted by height and the other by width; choosing the other
  // way round would leave a strip of the target uncovered.
  f.Scaled = p >= r ? TSize{RoundInt(h * p), h} : TSize{w, RoundInt(w / p)};
  f.Offset = {RoundInt(std::abs(f.Scaled.cx - w) / 2.0), RoundInt(std::abs(f.Scaled.cy - h) / 2.0)};
  return f;
}

TPictureFit PhotoFit(int pw, int ph, int w, int h) {
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return {};
  // Exact comparison is sound here because equal fractions divide to the same double: 800 x 600
  // matches 400 x 300. A size even one pixel off the proportion goes on to CoverFit.
  if (double(pw) / ph == double(w) / h) return {};
  return CoverFit(pw, ph, w, h);
}

// The tolerance is an absolute difference of the width-to-height ratios. A 3:2 picture on a 4:3
// page differs by 0.17 and is stretched; a 16:9 picture differs by 0.44 and is cropped by CoverFit
// instead.
TPictureFit BackgroundFit(int pw, int ph, int w, int h, bool stretch) {
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return {};
  const double a = double(pw) / ph, d = double(w) / h;
  if (stretch || std::abs(d - a) <= 0.2) return {};
  return CoverFit(pw, ph, w, h);
}

void DrawCoverWindow(const TBitmap32& picture, TBitmap32& target, const TPictureFit& fit) {
  // The scaled picture is laid with its window over the target: the stretch computes only the
  // rows and columns that land on it.
  const TRect placed{-fit.Offset.X, -fit.Offset.Y, fit.Scaled.cx - fit.Offset.X, fit.Scaled.cy - fit.Offset.Y};
  // The rectangle starts at minus the offset and so overhangs the target: with a 267 x 200 scaled
  // size and offset (34, 0) it spans -34 to 233 across a 200 pixel target. The fit must have Scale
  // set, because only then does CoverFit fill in the scaled size.
  picture.DrawTo(target, placed);
}

// Returns a pointer into the static table, which the caller must not free, or null for an index
// outside it. The table is built by function calls, so static initialisers in other files should
// not rely on it being filled yet.
const TCalendarLook* CalendarTemplate(int group, int number) {
  if (group < 0 || group > 3 || number < 0 || number > 9) return nullptr;
  return &kTemplates[group][number];
}

// Year groups start at 0 and month groups at 2, with 1 added for upright pages: an upright month
// calendar is group 3. The template table and the folder list are both ordered by this number.
int CalendarTemplateGroup(bool yearKind, bool landscape) { return (yearKind ? 0 : 2) + (landscape ? 0 : 1); }

QString CalendarTemplateFolder(int group) {
  static const char* const kFolders[4] = {"Templates/Year/Hor", "Templates/Year/Vert", "Templates/Month/Hor",
                                          "Templates/Month/Vert"};
  return group >= 0 && group < 4 ? QString::fromLatin1(kFolders[group]) : QString();
}

// Returns null outside 0 to 7, so the result must be tested before use; like a template, the look
// stays owned by the table.
const TCalendarLook* CalendarStyle(int style) { return style >= 0 && style < 8 ? &kStyles[style] : nullptr; }
