// Montage filters: resizing a 32-bit bitmap with a resampler chosen by name, the tunnel
// (the picture repeated inside itself), the raised frame, and the old-scroll overlay that
// prints a photo onto a paper texture.
#pragma once

#include <string>

#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/iebitmap.h"

// The fade mask of the old-scroll overlay (light centre, dark edges), relative to the
// program folder.
inline constexpr const char* kScrollFadeMaskName = "Area/Center.jpg";
// Shown by the caller when the paper texture is missing.
inline constexpr const char* kScrollNoTextureText = "Пожалуйста, выберите изображение для монтажа.";

// What the old-scroll overlay reads; the caller fills it from its controls.
struct TScrollOverlaySettings {
  std::string TextureFile;     // the paper texture
  std::string FadeMaskFile;    // program folder + kScrollFadeMaskName
  int MarginPercent = 5;       // margin around the photo, percent of the photo's width
  bool RotateTexture = false;  // turn the texture a quarter counter-clockwise first
  bool FadeEdges = false;      // the photo's edges fade out through the mask
  bool LightMargin = false;    // margin colour $C0C0C0, else $808080
  int OverlayMode = 0;         // 0 colour overlay, 1 monochrome overlay
};

// Raised border: n = round(W / 100 * p) nested frames; frame c (0 = outermost) is a raised
// rectangle (c, c, W - c, H - c) with contrast round((n - step * c) * f), where
// f = (2400 / W) * (strength / 50). The frame is strongest at the edge and weakens inwards.
void RaiseFrame(TBitmap32& bitmap, int step, int strength, double widthPercent);

// Never shown: it only carries the routines. It keeps no state between calls.
class TAIEffects {
public:
  // Resizes to newWidth x newHeight (-1 for one side keeps the proportions) by drawing the
  // bitmap stretched with the resampler named "Nearest", "Biline" (draft), "Spline" (kernel,
  // cubic) or "Bicube" (kernel, B-spline); another name keeps the bitmap's resampler. The
  // named resampler stays installed. Nothing happens when the size is already the one asked
  // for, or when the bitmap is empty or the size asked for is not positive.
  void ResizeBitmap(TBitmap32& bitmap, int newWidth, int newHeight, const std::string& resampler) const;

  // The picture drawn count times inside itself, each copy smaller and centred. Style 0: a
  // sunken bevel on the copies; style 1: a raised frame on the picture and its copies;
  // style 3: the bevel, a finer step, the innermost copy recoloured, and a raised frame
  // after every copy. Other styles change nothing.
  void Tunnel(TBitmap32& bitmap, int count, int style) const;

  // Prints the photo (24-bit) onto the paper texture: the photo, faded at its edges when
  // asked, is inset by the margin into the margin colour; the texture, resized to the
  // photo, is then lightened where that composite is lighter than 180 and darkened where it
  // is darker, by amount percent. On success output holds the result (24-bit, the photo's
  // size) and the result is true. When the texture file is missing, *message is
  // kScrollNoTextureText; when a picture cannot be read, it is the reader's reason; output
  // is then left as it was and the result is false.
  bool ScrollOverlay(const TIEBitmap& photo, const TScrollOverlaySettings& settings, int amount,
                     TIEBitmap& output, std::string* message = nullptr) const;
};
