// 32-bit colours and the one set of blend formulas that every drawing path uses.
//
// A TColor32 is the word 0xAARRGGBB: blue in the lowest byte, then green, red and alpha.
// Alpha 0 is fully transparent, 255 fully opaque. Colour channels are never premultiplied.
//
// Blend formulas (fa = alpha of the foreground F, ba = alpha of the background B, all
// components 0..255, d255(x) = x / 255 rounded to the nearest integer, computed exactly as
// (x + 128 + ((x + 128) >> 8)) >> 8, which is exact for 0 <= x <= 65025 and never meets a tie):
//
// Master alpha M (0..255) scales the foreground alpha before any combine:
//   fa' = d255(fa * M).  M = 255 keeps fa, M = 0 makes the foreground invisible.
//
// Blend (BlendReg, combine mode cmBlend) is the plain mix by the foreground alpha, meant for
// opaque backgrounds:
//   fa = 0   -> B unchanged;  fa = 255 -> F unchanged;
//   else c   = d255(Fc * fa + Bc * (255 - fa))   for c = red, green, blue,
//        a   = fa + d255(ba * (255 - fa))       (the "over" alpha).
//   Over a transparent background blend therefore darkens the colour towards B's colour.
//
// Merge (MergeReg, combine mode cmMerge) is "F over B" for straight (non-premultiplied)
// colours, meant for backgrounds that may be transparent:
//   fa = 0   -> B unchanged;  fa = 255 or ba = 0 -> F unchanged;
//   else wf  = fa * 255,  wb = ba * (255 - fa),  den = wf + wb,
//        c   = (Fc * wf + Bc * wb + den / 2) / den   (integer division),
//        a   = d255(den).
//   Over an opaque background merge gives exactly the blend result; over a transparent one it
//   keeps F's colour and alpha.
#pragma once

#include <cstdint>

using TColor32 = uint32_t;

constexpr TColor32 Color32(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF) {
  return (TColor32(a) << 24) | (TColor32(r) << 16) | (TColor32(g) << 8) | TColor32(b);
}
constexpr uint8_t AlphaComponent(TColor32 c) { return uint8_t(c >> 24); }
constexpr uint8_t RedComponent(TColor32 c) { return uint8_t(c >> 16); }
constexpr uint8_t GreenComponent(TColor32 c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueComponent(TColor32 c) { return uint8_t(c); }

// Conversions with the framework's colour word 0x00BBGGRR (red in the lowest byte). The top
// byte of a framework colour is ignored; the result of Color32FromWin is opaque.
constexpr TColor32 Color32FromWin(int32_t winColor) {
  const uint32_t w = uint32_t(winColor);
  return Color32(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16));
}
constexpr int32_t WinColor(TColor32 c) {
  return int32_t(uint32_t(RedComponent(c)) | (uint32_t(GreenComponent(c)) << 8) |
                 (uint32_t(BlueComponent(c)) << 16));
}

constexpr TColor32 Gray32(uint8_t intensity, uint8_t alpha = 0xFF) {
  return Color32(intensity, intensity, intensity, alpha);
}
constexpr TColor32 SetAlpha(TColor32 c, uint8_t alpha) { return (c & 0x00FFFFFFu) | (TColor32(alpha) << 24); }

// Intensity = (61 R + 174 G + 21 B) shr 8; the weights add up to 256, so white gives 255.
constexpr uint8_t Intensity(TColor32 c) {
  return uint8_t((61u * RedComponent(c) + 174u * GreenComponent(c) + 21u * BlueComponent(c)) >> 8);
}

// Red, green and blue inverted, alpha kept.
constexpr TColor32 InvertColor(TColor32 c) { return c ^ 0x00FFFFFFu; }

// HSL in single precision, every component 0..1 (hue 1 = 360 degrees).
//   L = (max + min) / 2; grey (max = min) has H = S = 0;
//   S = d / (max + min) for L <= 0.5, else d / (2 - max - min), d = max - min;
//   H = ((G - B) / d, 2 + (B - R) / d or 4 + (R - G) / d for max = R, G, B) / 6, plus 1 when
//   negative. HSLtoRGB is the inverse; each channel is round(v * 255) (halves to even),
//   limited to 0..255; a NaN component counts as 0 and H is taken modulo 1.
void RGBtoHSL(TColor32 c, float& h, float& s, float& l);
TColor32 HSLtoRGB(float h, float s, float l, uint8_t alpha = 0xFF);

constexpr uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

constexpr uint8_t ScaleAlpha(uint8_t alpha, uint8_t masterAlpha) {
  return uint8_t(Div255(uint32_t(alpha) * masterAlpha));
}

constexpr TColor32 BlendReg(TColor32 f, TColor32 b) {
  const uint32_t fa = f >> 24;
  if (fa == 0) return b;
  if (fa == 255) return f;
  const uint32_t ia = 255 - fa;
  const uint32_t r = Div255(((f >> 16) & 0xFF) * fa + ((b >> 16) & 0xFF) * ia);
  const uint32_t g = Div255(((f >> 8) & 0xFF) * fa + ((b >> 8) & 0xFF) * ia);
  const uint32_t bl = Div255((f & 0xFF) * fa + (b & 0xFF) * ia);
  const uint32_t a = fa + Div255((b >> 24) * ia);
  return (a << 24) | (r << 16) | (g << 8) | bl;
}

constexpr TColor32 MergeReg(TColor32 f, TColor32 b) {
  const uint32_t fa = f >> 24;
  const uint32_t ba = b >> 24;
  if (fa == 0) return b;
  if (fa == 255 || ba == 0) return f;
  const uint32_t wf = fa * 255;
  const uint32_t wb = ba * (255 - fa);
  const uint32_t den = wf + wb;
  const uint32_t half = den / 2;
  const uint32_t r = (((f >> 16) & 0xFF) * wf + ((b >> 16) & 0xFF) * wb + half) / den;
  const uint32_t g = (((f >> 8) & 0xFF) * wf + ((b >> 8) & 0xFF) * wb + half) / den;
  const uint32_t bl = ((f & 0xFF) * wf + (b & 0xFF) * wb + half) / den;
  return (Div255(den) << 24) | (r << 16) | (g << 8) | bl;
}

// The same with a master alpha applied to the foreground first.
constexpr TColor32 BlendRegEx(TColor32 f, TColor32 b, uint8_t masterAlpha) {
  return BlendReg(SetAlpha(f, ScaleAlpha(AlphaComponent(f), masterAlpha)), b);
}
constexpr TColor32 MergeRegEx(TColor32 f, TColor32 b, uint8_t masterAlpha) {
  return MergeReg(SetAlpha(f, ScaleAlpha(AlphaComponent(f), masterAlpha)), b);
}
