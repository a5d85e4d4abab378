/*
 * Each effect here is built by stacking copies of the picture on layer 0, turning an edge picture
 * into the transparency of one of them, and merging the stack back into layer 0. Wood burning and
 * the mosaic/cubism wrapper work on bitmaps instead and add no layers. Pictures from disk are
 * loaded before layer 0 is touched, so a failed load returns with the view's picture as it was.
 * The copies must be taken before the base is filled or recoloured, since they all start from the
 * original pixels.
 */
#include "effects/catalogueown.h"

#include <QFileInfo>

#include <cstdlib>

#include "effects/mosaic.h"
#include "effects/textureeffects.h"
#include "imageops/resample.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

namespace {

// Reads a picture as 24-bit without alpha; with w > 0 resampled to w x h by the plain
// stretch (filter 0). False when it is missing or unreadable.
bool LoadPicture24(const QString& path, TIEBitmap& out, int w = 0, int h = 0) {
  // The output is assigned only at the very end, so on each false return the caller's bitmap keeps
  // what it had.
  if (path.isEmpty() || !FileExists(path)) return false;
  TIEBitmap pic;
  try {
    TImageEnIO io(&pic);
    io.LoadFromFile(path.toStdString());
  } catch (const EIEIOError&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
  if (pic.IsEmpty()) return false;
  pic.RemoveAlphaChannel();
  pic.SetPixelFormat(ie24RGB);
  if (w > 0 && h > 0 && (pic.Width() != w || pic.Height() != h)) {
    if (!ResampleIEBitmap(pic, w, h, rfNone)) return false;
    pic.SetPixelFormat(ie24RGB);
  }
  out = std::move(pic);
  return true;
}

// Sobel, negative, contrast twice, smoothing preset 1: dark lines on white.
void DarkLinesOnWhite(TIEBitmap& b, int contrast) {
  // Sobel gives bright edges on black and the negative turns them dark on white. The contrast is
  // applied twice with the same value to push faint edges further apart from the ground.
  WithBitmapProc(b, [&](TImageEnProc& p) {
    p.Sobel();
    p.Negative();
    p.Contrast(contrast);
    p.Contrast(contrast);
    p.ApplyFilterPreset(1);
  });
}

void Make24(TIEBitmap& b) {
  if (!b.IsEmpty() && b.PixelFormat() != ie24RGB) b.SetPixelFormat(ie24RGB);
}

}  // namespace

void TileGraphic(TIEBitmap& target, const TIEBitmap& tile) {
  // The test for an empty tile also keeps the loops finite, as a step of 0 would never advance. A
  // target 250 wide with a tile 100 wide gets copies at x = 0, 100 and 200, the last one reaching
  // past the edge.
  if (target.IsEmpty() || tile.IsEmpty()) return;
  for (int y = 0; y < target.Height(); y += tile.Height())
    for (int x = 0; x < target.Width(); x += tile.Width())
      tile.CopyRectTo(target, 0, 0, x, y, tile.Width(), tile.Height(), false);
}

QString PencilHatchPath() { return ProgramPath("Data\\Pencil.jpg"); }

QString WoodThumbnailFile(int n) {
  const QStringList files = ListFiles(ProgramPath(TextureFolder(TTextureKind::Wood, 1)), "*.jpg");
  return n >= 0 && n < files.size() ? files[n] : QString();
}

// Backslashes become slashes first so that QFileInfo finds the name on any platform: "a\b\3.jpg"
// gives "3.jpg".
QString WoodTexturePath(const QString& thumbFile) {
  // Only the file's own name counts: the full texture lives in the full-size folder.
  QString name = QFileInfo(QString(thumbFile).replace('\\', '/')).fileName();
  if (name.isEmpty()) name = WoodThumbnailFile(3);
  // Without the small pictures, thumbnail 3 stands for the texture numbered 3.
  if (name.isEmpty()) return TexturePath(TTextureKind::Wood, 0, 3);
  return ProgramPath(JoinPath(TextureFolder(TTextureKind::Wood, 0), name));
}

// The drawing is a pencil-coloured layer whose alpha comes from the edge picture, laid over a
// canvas made from layer 0.
TCatalogueResult PencilDrawing(TImageEnView& view, const TCatalogueSettings& s) {
  view.SetLayersCurrent(0);
  const int W = view.Layers(0).Bitmap.Width(), H = view.Layers(0).Bitmap.Height();
  if (W == 0 || H == 0) return {};
  // Every file is read before the picture changes.
  TIEBitmap canvas, hatch;
  TCatalogueResult result;
  if (s.Canvas == TPencilCanvas::Texture) {
    // With no texture chosen the effect still runs: the result stays Ok and only carries the
    // notice, and the empty canvas later leaves layer 0 unfilled.
    if (s.CanvasTexture.isEmpty())
      result.NoticeKey = "mt_ChooseTexture";
    else if (!LoadPicture24(s.CanvasTexture, canvas))
      return TCatalogueResult::Missing(s.CanvasTexture);
  }
  if (s.Canvas == TPencilCanvas::Hatching && !LoadPicture24(PencilHatchPath(), hatch, W, H))
    return TCatalogueResult::Missing(PencilHatchPath());

  Make24(view.Layers(0).Bitmap);
  const int lines = view.LayersAdd(view.Layers(0).Bitmap);
  WithBitmapProc(view.Layers(lines).Bitmap, [&](TImageEnProc& p) {
    p.Sobel();
    p.Contrast(s.PenDBrid);
    p.Contrast(s.PenDBrid);
  });
  const int pencil = view.LayersAdd();
  TIEBitmap& pen = view.Layers(pencil).Bitmap;
  pen.Allocate(view.Layers(lines).Bitmap.Width(), view.Layers(lines).Bitmap.Height(), ie24RGB);
  pen.Fill(s.Canvas == TPencilCanvas::Hatching ? MakeRGB(0, 0, 0) : TImageEnProc::ColorToRGBTriple(s.PenCola));
  if (s.Pencils == 1 || s.Pencils == 2) {
    // For several pencils the single colour is replaced by the picture itself, reduced to few
    // colours (4 or 20) and brought back to 24-bit. This has to happen while layer 0 still holds
    // the picture.
    pen = view.Layers(0).Bitmap;
    WithBitmapProc(pen, [&](TImageEnProc& p) {
      p.ConvertTo(s.Pencils == 1 ? 4 : 20, false);
      p.ConvertTo24Bit();
    });
    Make24(pen);
  }
  AlphaFromMask(pen, view.Layers(lines).Bitmap);
  // The edge picture was needed only as the source of the alpha, so it is hidden before the merge.
  view.Layers(lines).Visible = false;
  view.SetLayersCurrent(0);

  // Layer 0 becomes the canvas only now, when both layers above it have been made. The reference
  // is not used again after the merge and the added layer in the hatching case.
  TIEBitmap& base = view.Layers(0).Bitmap;
  switch (s.Canvas) {
    case TPencilCanvas::Colour: base.Fill(TImageEnProc::ColorToRGBTriple(s.ZalCola)); break;
    case TPencilCanvas::Texture:
      if (!canvas.IsEmpty()) TileGraphic(base, canvas);
      break;
    case TPencilCanvas::Hatching: {
      base.Fill(MakeRGB(255, 255, 255));
      // The black lines are flattened onto white first, so the hatching darkens the finished
      // drawing. Its transparency of 153 out of 255 is 60 percent opacity.
      view.LayersMergeAll();
      const int l = view.LayersAdd(hatch);
      view.Layers(l).Transparency = 153;
      view.Layers(l).Operation = ielDarken;
      break;
    }
  }
  view.LayersMergeAll();
  return result;
}

TCatalogueResult WoodBurning(TImageEnView& view, const TCatalogueSettings& s) {
  view.SetLayersCurrent(0);
  TIEBitmap& pic = view.Layers(0).Bitmap;
  if (pic.IsEmpty()) return {};
  const QString path = WoodTexturePath(s.WoodThumb);
  TIEBitmap wood;
  // The wood is stretched to the picture's exact size, whatever its proportions, so that the two
  // match in the blend.
  if (!LoadPicture24(path, wood, pic.Width(), pic.Height())) return TCatalogueResult::Missing(path);
  DarkLinesOnWhite(pic, s.WoodBrid);
  // The blend writes into the wood bitmap, with the line drawing as its source; the result then
  // replaces the picture.
  WoodBurnBlend(wood, pic, 0, s.WoodBrid);
  pic = std::move(wood);
  if (s.NaDav) WithBitmapProc(pic, [](TImageEnProc& p) { p.Sharpen(10, 4); });
  Make24(pic);
  return {};
}

void BookIllustration(TImageEnView& view, int hue, int brightness, int contourPaints, bool mono,
                      bool outline) {
  view.SetLayersCurrent(0);
  if (view.Layers(0).Bitmap.IsEmpty()) return;
  Make24(view.Layers(0).Bitmap);
  const int picture = view.LayersAdd(view.Layers(0).Bitmap);
  WithBitmapProc(view.Layers(picture).Bitmap, [&](TImageEnProc& p) {
    p.AdjustBrightnessContrastSaturation(brightness, 0, hue);
    if (mono) p.ConvertToGray();
  });
  Make24(view.Layers(picture).Bitmap);
  // This copy must precede the changes to the base below, or the contours would be drawn from a
  // black or recoloured picture.
  const int contours = view.LayersAdd(view.Layers(0).Bitmap);
  TIEBitmap& base = view.Layers(0).Bitmap;
  // The base shows where the contour mask makes the picture layer transparent: black lines with an
  // outline, otherwise lines in the picture's own colours. Contour values from -3 to 3, such as
  // the default 2, leave those colours unchanged.
  if (outline)
    base.Fill(MakeRGB(0, 0, 0));
  else if (std::abs(contourPaints) > 3)
    WithBitmapProc(base, [&](TImageEnProc& p) { p.AdjustSaturation(contourPaints); });
  DarkLinesOnWhite(view.Layers(contours).Bitmap, brightness);
  AlphaFromMask(view.Layers(picture).Bitmap, view.Layers(contours).Bitmap);
  // The mask is the topmost layer, so removing it shifts no other index.
  view.LayersRemove(contours);
  view.LayersMergeAll();
}

// A black layer covers a strongly coloured picture and is opened up along the contours, so the
// colours shine through only there.
void GlowingContours(TImageEnView& view, int brightness, bool soft) {
  view.SetLayersCurrent(0);
  if (view.Layers(0).Bitmap.IsEmpty()) return;
  Make24(view.Layers(0).Bitmap);
  const int black = view.LayersAdd(view.Layers(0).Bitmap);
  const int contours = view.LayersAdd(view.Layers(0).Bitmap);
  // Both copies exist by now, so the contours come from the unboosted picture. A brightness of 2
  // is passed on as 252.
  WithBitmapProc(view.Layers(0).Bitmap,
                 [&](TImageEnProc& p) { p.AdjustBrightnessContrastSaturation(30, 0, brightness + 250); });
  view.Layers(black).Bitmap.Fill(MakeRGB(0, 0, 0));
  WithBitmapProc(view.Layers(contours).Bitmap, [&](TImageEnProc& p) {
    p.Sobel();
    p.Negative();
    p.Contrast(90);
    // The soft variant blurs the mask before it becomes alpha, which widens the glow; the other
    // variant smooths the merged picture instead.
    if (soft) p.Blur(5);
  });
  AlphaFromMask(view.Layers(black).Bitmap, view.Layers(contours).Bitmap);
  view.LayersRemove(contours);
  view.LayersMergeAll();
  if (!soft) WithBitmapProc(view.Layers(0).Bitmap, [](TImageEnProc& p) { p.ApplyFilterPreset(1); });
  Make24(view.Layers(0).Bitmap);
}

// The work is done on a copy that is moved back at the end. Any kind other than 1 runs cubism, and
// only that branch draws from the random generator.
void MosaicOrCubism(TImageEnView& view, int kind, const TCatalogueSettings& s, TRandomGen& random) {
  view.SetLayersCurrent(0);
  TIEBitmap b = view.Layers(0).Bitmap;
  if (b.IsEmpty()) return;
  b.RemoveAlphaChannel();
  b.SetPixelFormat(ie24RGB);
  if (kind == 1) {
    // For a 600 x 600 picture with the defaults, k = 35 / 400 = 0.0875, which gives 2756 cells and
    // a contour of 1.
    const TMosaicArgs a = MosaicArguments(b.Width(), b.Height(), s);
    Mosaic(b, a.Cells, a.Angle, s.MosAA, a.Contour, a.Shape);
  } else {
    // The detail is the number of lines; no contour lines, smoothed.
    Cubism(b, s.CubPos, 0, true, random);
  }
  view.Layers(0).Bitmap = std::move(b);
  if (kind == 1 && s.PodSvet) WithBitmapProc(view.Layers(0).Bitmap, [](TImageEnProc& p) { p.AdjustSaturation(50); });
  Make24(view.Layers(0).Bitmap);
}
