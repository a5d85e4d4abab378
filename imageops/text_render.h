// Smooth text on 32-bit bitmaps with an optional outline and a soft drop shadow, as the
// caption tool draws it line by line.
//
// The text is drawn in white at four times the size on a transparent black scratch bitmap
// (blend combine, so the blue byte of each pixel holds the glyph coverage); 4 x 4 blocks of
// those blue bytes are averaged into the opacity of the final-size coverage image. The
// outline stamps that small image around a square of offsets, and the shadow is a blurred,
// offset copy of the (outlined) text, so the large text is drawn only once.
#pragma once

#include <QString>

#include <vector>

#include "platform/gr32/bitmap32.h"

// A full description of the font a text pass draws with, in the terms of the system's font
// tables: weights 400 / 700, escapement in tenths of a degree, output precision 7 (outline
// fonts only) for turned text, pitch 0 default, 1 fixed, 2 variable.
struct TTextFontDesc {
  int Height = 0;
  int Width = 0;
  int Escapement = 0;
  int Orientation = 0;
  int Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int Charset = 1;
  QString FaceName;
  TFontQuality Quality = fqDefault;
  int OutPrecision = 0;
  int ClipPrecision = 0;
  int Pitch = 0;
};

// Gives `font` the output quality and returns the description the font now draws with: its
// height, weight and style from the font, the angle rounded to tenths of a degree, the face
// "Default" resolved to the system's default face. Bitmaps carry no pitch, so it is 0.
TTextFontDesc CreateTextFont(TFont32& font, TFontQuality quality, double angle);

// Target becomes Source's size divided by 2^shift; each Target pixel is `color` (its RGB)
// with the alpha (sum of the blue bytes of the 2^shift x 2^shift Source block at
// (x shl shift, y shl shift)) shr (2 shift). Source rows and columns past a whole block are
// left out.
void DownsampleCoverage(TBitmap32& target, const TBitmap32& source, int shift, TColor32 color);

// The kept half-width r of the shadow blur's kernel for a sigma: the Gaussian sampled on
// -100..100 loses its outer taps, two at a time, while the mass dropped stays below 1/510.
int TextBlurRadius(double sigma);

// Gaussian blur of the shadow mask: rows then columns, blue, green and red each from the
// unmodified line, edges repeated, results truncated and limited to 0..255; every pixel
// ends with alpha 255. A sigma that is not above 0 leaves the bitmap as it is.
void TextGaussianBlur(TBitmap32& bitmap, double sigma);

// The numbers a text pass derives from the font size in points and the percentages:
// shadow offset (dx, dy), outline radius cw, each round(size * percent / 100) with halves to
// even, and the margin around the text, shadowBlur + cw final pixels.
struct TTextRenderMetrics {
  int Dx = 0;
  int Dy = 0;
  int Cw = 0;
  int Margin = 0;
};
TTextRenderMetrics TextRenderMetrics(int sizePoints, int shadowBlur, int shadowDX, int shadowDY, int contourWidth);

// Draws one line of text with Dest's font at (x, y) (the corner of the text's box; the glyphs
// start (margin shr 2) + 1 pixels right of and below it). color's alpha is the opacity of the
// text and the outline; shadowBlur below 1 draws no shadow; the offsets and the outline
// radius are percentages of the font size in points. The margin is counted in final pixels
// inside the 4x box, so a very wide shadow is cut at the box's edge. Nothing happens on an
// empty Dest. Dest's font leaves with the default quality. Throws EBitmapAllocError when the
// scratch bitmaps cannot be had (Dest is then untouched).
void RenderText32(TBitmap32& dest, int x, int y, const QString& text, TColor32 color, int shadowBlur,
                  TColor32 shadowColor, int shadowDX, int shadowDY, int contourWidth, TColor32 contourColor);
