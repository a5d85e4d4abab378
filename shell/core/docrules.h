// Decisions of the document window that do not need a window: zoom texts and limits,
// fitting, the rubber band's sizing rules, the save-mode table, the EXIF thumbnail size
// and the brush-mask helpers.
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/gr32/types32.h"
#include "platform/gr32/views/input32.h"
#include "platform/gr32/views/layers32.h"

#include <QSize>
#include <QString>

#include <optional>

// Zoom limits shared by the wheel and the zoom tool.
constexpr double kMinScale = 0.02;
constexpr double kMaxScale = 20.0;

// The zoom combo's text: "%" and spaces removed; an empty text is ignored (nullopt with
// *empty set); a number 1..2000 gives that percentage as a scale; anything else nullopt.
std::optional<double> ScaleFromZoomText(const QString& text, bool* empty = nullptr);
// round(scale * 100) followed by "%".
QString ZoomText(double scale);
// Wheel up zooms out (divides by 1.1, floor 2 %); wheel down zooms in (times 1.1, ceiling 2000 %).
double WheelUpScale(double scale);
double WheelDownScale(double scale);
// The zoom tool: left button 1.2 times larger, right button 1.2 times smaller, within 2 %..2000 %.
double ZoomToolScale(double scale, bool zoomIn);
// The scale that fits a bitmap into a client area: 1 when it fits with 50 pixels to spare
// both ways; else the limiting side's ratio divided by 1.1. An empty bitmap keeps `current`.
double FitScale(int bitmapW, int bitmapH, int clientW, int clientH, double current);

// What the rubber band's sizing rules read from the panels of the main window.
struct TResizeContext {
  bool cropDown = false;  // the crop button is down: keep the frame inside the photo
  int photoW = 0, photoH = 0;
  bool cardVisible = false;  // card panel: keep the layer bitmap's aspect
  bool proportional = false;  // "keep proportions" checked and the text panel showing
  double layerAspect = 1;     // selected layer bitmap's width / height
  bool textProportion = false;  // the text panel's "proportions" box
  int ratioPosition = 0;        // its ratio bar, 0..99
  bool cropPage = false;        // edit panel showing on its crop page
  bool cropProportion = false;
  bool cropExact = false;
  bool portrait = false;
  int cropW = 0, cropH = 0;
};
// Applies the clamp, the Ctrl symmetric sizing and the aspect rules to a location that the
// rubber band is about to take.
void ApplyResizeRules(const TResizeContext& ctx, const TFloatRect& oldLoc, TFloatRect& newLoc, TRBDragState drag,
                      TShiftState shift);
// The frame of a layer turned by a quarter about its centre.
TFloatRect QuarterTurnedFrame(const TFloatRect& r);

// Save modes: 0 always asks for a name, 1 overwrites, 2 asks before overwriting. Any other
// text reads as 1.
int ParseSaveMode(const QString& caption);
enum class TSaveAction { SaveAs, Overwrite, AskOverwrite };
TSaveAction DecideSave(bool fileExists, int saveMode);

// The folder a file dialog starts in: the current document's folder, else the folder last
// used in that dialog, else the user's pictures folder, else home. Folders that do not exist
// are skipped; `documentPath` is a status text, not a path, for a new document.
QString DialogStartFolder(const QString& documentPath, const QString& lastFolder, const QString& pictures,
                          const QString& home);
// The name a save dialog proposes: the document's base name with the extension of the chosen
// format; empty when the document has no file (a new project, a paste, a scan).
QString ProposedSaveName(const QString& documentPath, const QString& extension);

// Where a page made from a photo (a calendar, a card, a collage) is proposed to be saved:
// beside the photo, under its base name with the kind's suffix and its extension, e.g.
// "/photos/coffee.jpg" with "-calendar" gives "/photos/coffee-calendar.jpg". Empty when the
// document has no file to name the page after.
QString DerivedPageName(const QString& photoPath, const QString& suffix);

// The EXIF thumbnail: 160 pixels wide with the height in proportion, or 160 high when that
// would be taller; an empty size for an empty picture.
QSize ExifThumbnailSize(int width, int height);

// Fills the ellipse (as a 512-point polygon) in the colour.
void FillEllipseMask(TBitmap32& bitmap, TColor32 color, double cx, double cy, double rx, double ry);
// Every coloured pixel above 0x00FFFFFF becomes its grey (306 R + 601 G + 117 B) >> 10.
void ConvertMaskToGray(TBitmap32& bitmap);
