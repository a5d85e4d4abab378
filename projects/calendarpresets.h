// The calendar panel's rules that need no window: sheet formats, page orientation per
// layout, the fits of the background and the photo, the title scale, the year text, and
// the built-in tables of the wizard's 40 templates and the 8 style presets.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include "platform/gr32/color32.h"
#include "platform/gr32/types32.h"

class TBitmap32;

// ---- Sheet formats of the wizard (upright sizes in pixels) ----
constexpr int kCalendarFormatCount = 7;
TSize CalendarFormatSize(int item);  // item 0..6; others give item 6's size
QString CalendarFormatText(int item);

// ---- Page orientation ----
// Year variants 0 and 1 and month items 0..2 (variants 8..10) are upright pages.
bool CalendarVariantUpright(int variant);
// The page size for a variant from the document's size: swapped when the orientation
// does not match the variant.
TSize CalendarPageSize(int docWidth, int docHeight, int variant);

// ---- Texts ----
// The year of the year field: a number 1..9999, else 2009.
int CalendarYearFromText(const QString& text);
// The title size slider HeadK at the start of a preview: on a page over 3200 pixels wide or
// high with a custom title, Round(HeadK x 0.8) (so each preview shrinks the title by a
// fifth), never below the slider's minimum 50; otherwise as it was.
int CalendarHeadK(int headK, bool customTitle, int docWidth, int docHeight);
// The underlay's master alpha for an opacity in percent: Round(percent / 100 x 255).
int CalendarUnderlayAlpha(int percent);

// ---- Fitting a picture into a rectangle ----
struct TPictureFit {
  bool Scale = false;   // false: the picture keeps its size and is stretched over the target
  TSize Scaled;         // the scaled picture's size
  TPoint Offset;        // the window of the target's size inside the scaled picture
};
// Scales a picture (pw x ph) to cover a w x h rectangle with its own proportions and gives
// the centred window. Empty sizes give no scaling and no offset.
TPictureFit CoverFit(int pw, int ph, int w, int h);
// The calendar photo's fit: no scaling when the proportions are equal.
TPictureFit PhotoFit(int pw, int ph, int w, int h);
// The file background's fit: stretched (no scaling) when asked or when the proportions
// differ by 0.2 or less.
TPictureFit BackgroundFit(int pw, int ph, int w, int h, bool stretch);
// Draws onto the whole of `target` its window of `picture` scaled to fit.Scaled (with the
// picture's resampler, draw mode and master alpha): the same pixels as scaling the picture
// and copying the window, but only the window is computed, so a thin picture whose scaled
// copy would take billions of pixels costs no more than a square one.
void DrawCoverWindow(const TBitmap32& picture, TBitmap32& target, const TPictureFit& fit);

// ---- Templates and styles ----
enum class TCalBackground : uint8_t { Colour, Gradient, Picture };
enum class TCalPhoto : uint8_t { Unchanged, Frame, Mask };
enum class TCalTitle : uint8_t { None, Year, Custom };

struct TCalendarLook {
  int LayoutItem = -1;      // -1: not set (styles)
  bool VerticalWeek = false;
  bool Underlay = false;
  int Opacity = -1;         // -1: not set
  TCalBackground Background = TCalBackground::Colour;
  TColor32 Colour = 0xFFFFFFFFu;  // plain background
  int GradientStyle = 11;
  TColor32 Gradient1 = 0xFFFFFFFFu, Gradient2 = 0xFFFFFFFFu;
  const char* Picture = nullptr;  // relative to the program folder
  const char* Gap = "3";
  const char* Margin = "1";
  TCalTitle Title = TCalTitle::None;
  int HeadK = -1;           // -1: not set
  TCalPhoto Photo = TCalPhoto::Unchanged;
  const char* PhotoFile = nullptr;  // frame tile or mask, relative to the program folder
  int FrameWidth = 0;
  TColor32 TitleColour = 0xFF000000u;
  uint8_t TitleStyle = 0;   // font style set
  // Styles only: the gradient controls are set too although the background is plain.
  bool AlsoGradient = false;
};

// Group 0..3 (year lying, year upright, month lying, month upright), number 0..9.
const TCalendarLook* CalendarTemplate(int group, int number);
// The template group the wizard's radios select.
int CalendarTemplateGroup(bool yearKind, bool landscape);
// The folder of a group's thumbnails, relative to the program folder.
QString CalendarTemplateFolder(int group);
// Style 0..7, else none.
const TCalendarLook* CalendarStyle(int style);
