// The catalogue's own effects, composed from layer operations on the working view (layer 0 =
// the picture; the view is left with that one layer): pencil drawing, wood burning, book
// illustration, glowing contours, and the mosaic/cubism wrapper.
#pragma once

#include <QString>

#include "effects/catalogue.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/random.h"

class TImageEnView;
class TImageEnProc;

// Runs work(proc) with a processing object on a plain bitmap (no view, no undo) and hands
// the result back into the bitmap.
template <class F>
void WithBitmapProc(TIEBitmap& bitmap, F&& work);

// Copies of the tile at multiples of its width and height from the top-left corner until
// the target is covered. Both 24-bit.
void TileGraphic(TIEBitmap& target, const TIEBitmap& tile);

// The hatching picture laid over the hatched pencil drawing.
QString PencilHatchPath();
// The full wood texture for the selected thumbnail's file name ("3.jpg" gives
// "Data\Full\Wood\3.jpg"); with none selected, the thumbnail 3 of the wood gallery.
QString WoodTexturePath(const QString& thumbFile);
// The file name of wood thumbnail n in the order of the small wood folder's listing
// (empty when it has fewer pictures).
QString WoodThumbnailFile(int n);

// Each returns the missing file when a picture it needs cannot be read; nothing has changed
// then. PencilDrawing with a texture canvas but none chosen reports NoticeKey
// "mt_ChooseTexture" and keeps the picture as the canvas.
TCatalogueResult PencilDrawing(TImageEnView& view, const TCatalogueSettings& s);
TCatalogueResult WoodBurning(TImageEnView& view, const TCatalogueSettings& s);
// hue H, brightness B (the panel's ComxBrid + 120), contour paints C, mono M, outline O.
void BookIllustration(TImageEnView& view, int hue, int brightness, int contourPaints, bool mono,
                      bool outline);
void GlowingContours(TImageEnView& view, int brightness, bool soft);
// kind 1 mosaic, 2 cubism (draws from random). An empty picture is left alone.
void MosaicOrCubism(TImageEnView& view, int kind, const TCatalogueSettings& s, TRandomGen& random);

// ---- template body ----------------------------------------------------------------------

#include "imageops/imageenproc.h"

template <class F>
void WithBitmapProc(TIEBitmap& bitmap, F&& work) {
  TImageEnProc proc;
  proc.AutoUndo = false;
  *proc.IEBitmap() = std::move(bitmap);
  work(proc);
  bitmap = std::move(*proc.IEBitmap());
}
