// The picture dialogs: open and save with the picture formats' filter lists and the print
// preview (scanning is in iescandialog.h). Every one goes through the modal service
// (platform/forms/modal.h), so tests answer them from a script.
#pragma once

#include <QPageSize>
#include <QString>
#include <QStringList>

#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/ieio.h"

// "Common graphic files" first, then one entry per readable format, then all files. The
// names follow the platform texts (platform/forms/platformtexts.h) of the moment.
QString IEOpenFilter();
// The writable formats at fixed 1-based positions: 1 TIFF, 2 GIF, 3 JPEG, 4 JPEG 2000,
// 5 BMP, 6 JPEG 2000 code stream, 7 PNG.
QString IESaveFilter();
// The extension (without the dot) of a save filter position; "" outside 1..7.
QString IESaveFilterExtension(int filterIndex);

// Files up to this size are read in full for a preview when there is no cheaper way.
constexpr qint64 kIEPreviewFullReadBytes = 8 * 1024 * 1024;

// The picture dialogs' preview of a file: a picture of at most TFilePreviewPane::kSide on
// each side (the EXIF thumbnail or a 1/8 scaled decode for a JPEG; a full read only for
// files up to kIEPreviewFullReadBytes) and "width x height, format, file size". An empty
// preview for a folder or a missing file; an unreadable file gives no picture and the text
// "Unreadable picture". Never throws.
TFilePreview IEFilePreview(const QString& path);

class TOpenImageEnDialog : public TOpenDialog {
public:
  TOpenImageEnDialog(TComponent* owner, const QString& name);
  // Shows a preview of the picture under the cursor beside the file list.
  bool ShowPreview = true;
  // Off: the filter list stays as set (IEOpenFilter by default).
  bool AutoSetFilter = false;
  // The default filter list is made again in the language of the moment.
  bool Execute();

private:
  QString defaultFilter_;
};

class TSaveImageEnDialog : public TSaveDialog {
public:
  TSaveImageEnDialog(TComponent* owner, const QString& name);
  bool ShowPreview = true;
  bool AdvancedOptions = true;
  // On: the chosen name gets the extension of the chosen format when it has none.
  bool AutoSetFilter = true;
  // The input/output object whose parameters the save will use (not owned).
  TImageEnIO* AttachedImageEnIO = nullptr;
  // Runs the dialog (with the picture preview when ShowPreview is on); on success FileName carries the extension of the chosen format when
  // the user typed none. The default filter list is made again in the language of the moment.
  bool Execute();

private:
  QString defaultFilter_;
};

// The open dialog of an input/output object: the chosen file, or "" when cancelled. With
// multiSelect, every chosen file goes into files (when given).
QString ExecuteOpenDialog(const QString& initialDir = {}, const QString& title = {},
                          bool multiSelect = false, QStringList* files = nullptr);

// Print-preview settings of an input/output object.
enum TIEPrintSize { iesNORMAL = 0, iesFITTOPAGE = 1, iesFITTOPAGESTRETCH = 2, iesSPECIFIEDSIZE = 3 };
enum TIEMeasureUnit { ieuCENTIMETERS, ieuINCHES };
struct TIEPrintParams {
  // Margins in the measure unit.
  double MarginLeft = 1, MarginTop = 1, MarginRight = 1, MarginBottom = 1;
  TIEPrintSize Size = iesFITTOPAGE;
  TIEMeasureUnit MeasureUnit = ieuCENTIMETERS;
  double SpecWidth = 10, SpecHeight = 10;  // iesSPECIFIEDSIZE, in the measure unit
  double DpiX = 300, DpiY = 300;           // the picture's resolution (iesNORMAL)
  bool Landscape = false;
};

// Where the picture goes on a page of pageW x pageH inches, in inches from the page's
// top-left corner: inside the margins, centred; normal size from the picture's
// resolution, fit to page keeping the aspect (never enlarged), stretch filling the area,
// or the specified size. Empty for an empty picture or no room.
struct TIEInchRect {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};
TIEInchRect IEPrintPlacement(const TIEPrintParams& params, double pageW, double pageH, int imageW,
                             int imageH);

// The print-preview window: the picture on the printer's page, with the printer (the
// printers the system offers and "PDF file"), the paper, the orientation, the size option
// and the margins beside it, and buttons to print and to close. Starts from params. Shown
// through the modal service; maximised when asked. Returns the modal result (mrOk when
// printed). "PDF file" asks a file name through the modal service and writes it at 300 dpi.
// The print job is named "Print"; the window's caption is `caption`, or the "Print" text of
// the platform texts when it is empty. Every text follows the platform texts. The PDF's
// file dialog starts in `pdfFolder` (the dialog's default when empty).
TModalResult IEPrintPreview(const TIEBitmap& bitmap, const TIEPrintParams& params, const QString& caption = {},
                            bool maximized = false, const QString& pdfFolder = {});
// The printer entry that writes a PDF file ("PDF file" in the platform texts).
QString IEPdfPrinterName();
// Writes the picture placed on one page as a PDF file at 300 dpi through WriteFileReplacing's
// rules (platform/rtl/fileio.h): the file is replaced only once the new one is completely
// written, and any write error (a full disk, a file-size limit) leaves an existing file as
// it was. False when nothing was written, with the reason in *error.
bool IEWritePrintPdf(const TIEBitmap& bitmap, const TIEPrintParams& params, const QPageSize& page,
                     const QString& path, QString* error = nullptr);
