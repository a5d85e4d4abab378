// A caption of several lines as the text tool draws it: each line aligned on its own, leading
// tabs turned into a 10-pixel indent each, every line through RenderText32 with the same
// colours, outline and shadow. Also the rules that keep the caption's font size in bounds and
// follow the user's resizing of the caption layer, and the table of ready text styles.
#pragma once

#include <QString>

#include <vector>

#include "platform/gr32/bitmap32.h"

enum class TCaptionAlign { Left, Centre, Right, Justify };

struct TCaptionLine {
  QString Text;
  TCaptionAlign Align = TCaptionAlign::Left;
};

struct TCaptionStyle {
  QString FontName = QStringLiteral("Arial");
  TFontStyles FontStyle = 0;
  int Size = 30;  // points; RenderCaption keeps it within CaptionSizeBounds
  TColor32 TextColor = 0xFF0000FFu;
  bool Transparent = true;              // else the caption lies on Background
  TColor32 Background = 0xFFA6CAF0u;
  int Outline = 0;                      // outline radius in percent of the size; 0 = none
  TColor32 OutlineColor = 0xFF00FF00u;
  int ShadowBlur = 0;                   // 0 = no shadow
  int ShadowOffset = 0;                 // both offsets, in percent of the size
  TColor32 ShadowColor = 0xFF808080u;
};

// The font sizes a caption is drawn at: below 15 points text is too small to read, and
// above 400 the four-times-larger scratch image of one line reaches hundreds of megabytes.
constexpr int kCaptionMinSize = 15;
constexpr int kCaptionMaxSize = 400;
int CaptionSizeBounds(int size);

// The font size the tool opens with on a photo: round(width / 20), halves to even.
int CaptionOpeningSize(int photoWidth);

// Leading tab characters of a line: their count, and the line without them.
int LeadingTabs(const QString& line, QString* rest = nullptr);

// Draws the caption onto `out`, which is sized to the widest line plus two spaces by the
// first line's height times the line count plus 10, and cleared to transparent (0x000000FF)
// or to the opaque background first. Lines start at y = 5 and follow each other by the first
// line's height; the indented line's x is its tab count times 10 plus 1 (left and justified),
// centred in or right-aligned to the widest line. The size used is style.Size kept within the
// bounds. Right-aligned lines end where the widest line ends (tabs move them nowhere). Throws EBitmapAllocError when the memory cannot be had; `out` then keeps its old
// size (its pixels may have been cleared).
void RenderCaption(TBitmap32& out, const std::vector<TCaptionLine>& lines, const TCaptionStyle& style);

// The font size follows a resize of the caption layer. q is the layer's shown width over its
// bitmap width. After a re-render the caption is drawn at round(size * q) (at most 170, the
// largest size re-rendered while rescaling; above it the layer is shown enlarged by q). After
// the user resized the layer by more than 2 % the caption is drawn at round(size * q), again at
// most 170; at the cap the dragged rectangle is kept.
constexpr int kCaptionRescaleCap = 170;
struct TCaptionRescale {
  bool Changed = false;    // false: nothing to do (no width, or a resize within 2 %)
  int Size = 0;            // the new size
  bool Place = false;      // render and place the caption again
  bool KeepShown = false;  // the layer keeps being shown at q (re-render) / in the dragged rectangle (drag)
};
TCaptionRescale RescaleAfterRender(int size, double q);
TCaptionRescale RescaleAfterDrag(int size, double q);

// The ready text styles: text, outline and shadow colours and which effects they switch on.
struct TTextStyle {
  bool Outline = false;
  bool Shadow = false;
  TColor32 Text = 0;
  TColor32 OutlineColor = 0;
  bool HasShadowColor = false;  // false: the shadow colour stays as it is
  TColor32 ShadowColor = 0;
};
constexpr int kTextStyleCount = 8;
// False for an index without a style.
bool TextStyleAt(int index, TTextStyle& style);
