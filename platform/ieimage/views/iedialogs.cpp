/*
 * Supplies the picture file dialogs, their previews, and printing to a printer or a PDF file. The
 * filter strings come from format tables, with names looked up in the current language, and the
 * dialogs rebuild them at each Execute unless the program set its own. A preview reads the file's
 * parameters first and then takes the cheapest picture it can get. Screen preview, printer and PDF
 * share IEPrintPlacement and PaintPage, so the picture is placed by the same rules on each. The
 * print window keeps its settings in one parameter struct that its controls update.
 */
#include "platform/ieimage/views/iedialogs.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/forms/modal.h"
#include "platform/rtl/fileio.h"
#include "platform/forms/platformtexts.h"
#include "platform/ieimage/views/imageenmview.h"

namespace {

// A format of the dialogs' lists: the key and English text of its name, and its masks.
struct TFormatEntry {
  // Key and English go to PlatformText together. Masks are separated by semicolons and appear
  // twice in a filter entry, once for the reader and once as the pattern.
  const char* Key;
  const char* English;
  const char* Masks;
};
// Positions 1..7 of the save list; callers rely on them.
const TFormatEntry kSaveFormats[] = {
    {"dlg_TIFF", "TIFF Bitmap", "*.tif;*.tiff"},
    {"dlg_GIF", "CompuServe Bitmap", "*.gif"},
    {"dlg_JPEG", "JPEG Bitmap", "*.jpg;*.jpeg"},
    {"dlg_JP2", "JPEG 2000", "*.jp2"},
    {"dlg_BMP", "Windows Bitmap", "*.bmp"},
    {"dlg_J2K", "JPEG 2000 Code Stream", "*.j2k;*.jpc"},
    {"dlg_PNG", "Portable Network Graphics", "*.png"},
};
// Runs parallel to kSaveFormats: a format added or moved there needs the same change here, or
// files get the wrong extension.
const char* const kSaveExtensions[] = {"tif", "gif", "jpg", "jp2", "bmp", "j2k", "png"};

// "Name (masks)", the name in the language the program set.
QString FilterEntry(const TFormatEntry& f) {
  // Both values go in with one arg call, so a percent sign in a translated name is not taken for a
  // placeholder.
  return QStringLiteral("%1 (%2)|%2").arg(PlatformText(f.Key, f.English), QString::fromLatin1(f.Masks));
}

}  // namespace

QString IEOpenFilter() {
  static const TFormatEntry formats[] = {
      {"dlg_JPEG", "JPEG Bitmap", "*.jpg;*.jpeg;*.jpe;*.jif"},
      {"dlg_TIFF", "TIFF Bitmap", "*.tif;*.tiff"},
      {"dlg_GIF", "CompuServe Bitmap", "*.gif"},
      {"dlg_BMP", "Windows Bitmap", "*.bmp;*.dib"},
      {"dlg_PNG", "Portable Network Graphics", "*.png"},
      {"dlg_JP2", "JPEG 2000", "*.jp2;*.j2k;*.jpc"},
      {"dlg_TGA", "Targa Bitmap", "*.tga;*.targa"},
      {"dlg_PCX", "PaintBrush", "*.pcx"},
      {"dlg_PNM", "Portable Pixmap, GreyMap, BitMap", "*.pnm;*.ppm;*.pgm;*.pbm"},
      {"dlg_SGI", "SGI Image", "*.sgi;*.rgb;*.bw"},
      {"dlg_PSD", "Photoshop", "*.psd"},
  };
  QStringList all, entries;
  for (const TFormatEntry& f : formats) {
    all << QString::fromLatin1(f.Masks);
    entries << FilterEntry(f);
  }
  // The joined masks of all the formats make the first entry, so a dialog that starts on entry 1
  // shows every listed picture type. The single formats follow, and the entry for all files comes
  // last.
  const QString common = all.join(QLatin1Char(';'));
  return QStringLiteral("%1 (%2)|%2|").arg(PlatformText("dlg_CommonFiles", "Common graphic files"), common) +
         entries.join(QLatin1Char('|')) + QStringLiteral("|%1 (*.*)|*.*").arg(PlatformText("dlg_AllFiles", "All files"));
}

QString IESaveFilter() {
  QStringList parts;
  for (const TFormatEntry& f : kSaveFormats) parts << FilterEntry(f);
  return parts.join(QLatin1Char('|'));
}

QString IESaveFilterExtension(int filterIndex) {
  // The index counts from 1, as in the dialogs: 3 gives "jpg", while 0 or 8 gives an empty string,
  // which callers take as no extension.
  if (filterIndex < 1 || filterIndex > int(std::size(kSaveExtensions))) return QString();
  return QString::fromLatin1(kSaveExtensions[filterIndex - 1]);
}

namespace {

QString FileTypeName(TIOFileType type) {
  switch (type) {
    case ioBMP: return QStringLiteral("BMP");
    case ioJPEG: return QStringLiteral("JPEG");
    case ioPNG: return QStringLiteral("PNG");
    case ioTIFF: return QStringLiteral("TIFF");
    case ioGIF: return QStringLiteral("GIF");
    case ioJP2: return QStringLiteral("JPEG 2000");
    case ioJ2K: return QStringLiteral("JPEG 2000 code stream");
    case ioTGA: return QStringLiteral("Targa");
    case ioPCX: return QStringLiteral("PCX");
    case ioPNM: return QStringLiteral("PNM");
    case ioSGI: return QStringLiteral("SGI");
    case ioPSD: return QStringLiteral("Photoshop");
    case ioUnknown: break;
  }
  // An unknown type gives an empty name, which the preview text leaves out.
  return QString();
}

QString FileSizeText(qint64 bytes) {
  // Steps at 1024 and 1024 * 1024: 1023 stays in bytes, 1536 becomes 1.5 KB and 3145728 becomes
  // 3.0 MB.
  if (bytes < 1024) return QStringLiteral("%1 %2").arg(bytes).arg(PlatformText("dlg_Bytes", "bytes"));
  if (bytes < 1024 * 1024)
    return QStringLiteral("%1 %2").arg(double(bytes) / 1024, 0, 'f', 1).arg(PlatformText("dlg_KB", "KB"));
  return QStringLiteral("%1 %2").arg(double(bytes) / (1024 * 1024), 0, 'f', 1).arg(PlatformText("dlg_MB", "MB"));
}

// Declared ahead because IEFilePreview needs it; the body stands with the printing code.
QImage ToImage(const TIEBitmap& b);

// The decode scale (8, 4, 2 or 1) that still gives a picture filling the preview box.
int PreviewScale(int w, int h) {
  const int side = TFilePreviewPane::kSide;
  // Starts at the coarsest scale and halves it until both sides reach the box, or their own full
  // size if that is smaller. With a box side of 256, 1600 x 1200 gives 200 x 150 at 8, which is
  // too small, and 400 x 300 at 4, which is taken. At 2000 x 100 any reduction would take the
  // height below 100, so the scale ends at 1.
  int scale = 8;
  while (scale > 1 && (w / scale < std::min(w, side) || h / scale < std::min(h, side))) scale /= 2;
  return scale;
}

}  // namespace

TFilePreview IEFilePreview(const QString& path) {
  TFilePreview result;
  const QFileInfo info(path);
  // A folder or a missing file gives an empty result without the text for unreadable pictures.
  if (!info.isFile()) return result;
  const qint64 bytes = info.size();
  const int side = TFilePreviewPane::kSide;
  try {
    const std::string p = QFile::encodeName(path).toStdString();
    const std::vector<uint8_t> data = IEReadFile(p);
    const TIOFileType hint = IEFileTypeFromExtension(p);
    TImageEnIO io;
    io.ParamsFromBuffer(data, hint);
    // Taken before any scaled decode, so the text gives the size the parameters reported and not
    // that of the reduced picture.
    const int w = io.Params.Width, h = io.Params.Height;
    const TIOFileType type = io.Params.FileType;
    TIEBitmap picture;
    if (type == ioJPEG) {
      // The EXIF thumbnail when it has the picture's aspect (some cameras pad it with
      // bars), else a scaled decode.
      const TIEBitmap& ex = io.Params.EXIF_Bitmap;
      // Compares width divided by height. A 160 x 120 thumbnail fits a 4000 x 3000 picture, as
      // both give 1.333; for 6000 x 4000, which gives 1.5, the difference of 0.167 is over the
      // limit and the picture itself is decoded.
      const bool exifFits = !ex.IsEmpty() && w > 0 && h > 0 &&
                            std::abs(double(ex.Width()) / ex.Height() - double(w) / h) < 0.02;
      if (exifFits) {
        picture = ex;
      } else {
        io.Params.JPEG_Scale = PreviewScale(w, h);
        io.LoadFromBuffer(data, ioJPEG);
        picture = io.IEBitmap();
      }
    } else if (bytes <= kIEPreviewFullReadBytes) {
      // These formats are decoded in full, hence the size limit. A larger file shows no picture
      // but still gets its dimensions, type and size as text.
      TImageEnIO full;
      full.LoadFromBuffer(data, hint);
      picture = full.IEBitmap();
    }
    // The picture may still be larger than the box here, so it is reduced to a thumbnail before
    // the conversion.
    if (!picture.IsEmpty()) result.image = ToImage(IEMakeThumbnail(picture, side, side));
    QStringList parts;
    if (w > 0 && h > 0) parts << QStringLiteral("%1 x %2").arg(w).arg(h);
    const QString typeName = FileTypeName(type);
    if (!typeName.isEmpty()) parts << typeName;
    parts << FileSizeText(bytes);
    result.text = parts.join(QStringLiteral(", "));
  } catch (...) {
    // Damaged, unknown or unreadable: no picture, and say so.
    result = TFilePreview{};
    result.text = PlatformText("dlg_Unreadable", "Unreadable picture");
  }
  return result;
}

TOpenImageEnDialog::TOpenImageEnDialog(TComponent* owner, const QString& name) : TOpenDialog(owner, name) {
  // The default is remembered so that Execute can tell it from a filter the program set.
  Filter = defaultFilter_ = IEOpenFilter();
}

bool TOpenImageEnDialog::Execute() {
  // An unchanged default is built again, because the language may have changed since the dialog
  // was created. A filter the program assigned differs from the stored one and is kept.
  if (Filter == defaultFilter_) Filter = defaultFilter_ = IEOpenFilter();
  // An empty provider is assigned when previews are off, which also clears one left from an
  // earlier run.
  Preview = ShowPreview ? TFilePreviewProvider(IEFilePreview) : TFilePreviewProvider();
  return TOpenDialog::Execute();
}

TSaveImageEnDialog::TSaveImageEnDialog(TComponent* owner, const QString& name) : TSaveDialog(owner, name) {
  Filter = defaultFilter_ = IESaveFilter();
  FilterIndex = 1;
  SetOverwritePrompt(true);
}

bool TSaveImageEnDialog::Execute() {
  if (Filter == defaultFilter_) Filter = defaultFilter_ = IESaveFilter();
  // Uses the filter index as it stands before the dialog opens; the index is looked up again
  // afterwards for a name that came back without a suffix.
  DefaultExt = AutoSetFilter ? IESaveFilterExtension(FilterIndex) : QString();
  Preview = ShowPreview ? TFilePreviewProvider(IEFilePreview) : TFilePreviewProvider();
  if (!TSaveDialog::Execute()) return false;
  // With index 3, "photo" becomes "photo.jpg". A name that already has a suffix is kept, even if
  // it does not match the chosen filter.
  if (AutoSetFilter && QFileInfo(FileName).suffix().isEmpty()) {
    const QString ext = IESaveFilterExtension(FilterIndex);
    if (!ext.isEmpty()) {
      FileName += QLatin1Char('.') + ext;
      // Files holds the same name in its first place, so both must change together.
      if (!Files.isEmpty()) Files.front() = FileName;
    }
  }
  return true;
}

QString ExecuteOpenDialog(const QString& initialDir, const QString& title, bool multiSelect,
                          QStringList* files) {
  TOpenImageEnDialog d(nullptr, QStringLiteral("IEOpenDialog"));
  d.InitialDir = initialDir;
  d.Title = title;
  d.MultiSelect = multiSelect;
  // On cancel the result is empty and the caller's list is left as it was.
  if (!d.Execute()) return QString();
  if (files) *files = d.Files;
  return d.FileName;
}

// --- Printing -----------------------------------------------------------------------------------

TIEInchRect IEPrintPlacement(const TIEPrintParams& params, double pageW, double pageH, int imageW,
                             int imageH) {
  // All results are in inches from the paper's corner. On 8.27 x 11.69 paper with margins of 2.54
  // cm, the area is 6.27 x 9.69. Fitting 1200 x 600 pixels takes the smaller factor, 6.27 / 1200,
  // and gives 6.27 x 3.135, with Left 1 and Top 1 + (9.69 - 3.135) / 2, about 4.28.
  TIEInchRect r;
  if (imageW <= 0 || imageH <= 0) return r;
  // Margins and the specified size share this unit; the page size is already in inches.
  const double unit = params.MeasureUnit == ieuCENTIMETERS ? 1 / 2.54 : 1.0;
  const double ml = params.MarginLeft * unit, mt = params.MarginTop * unit;
  const double aw = pageW - ml - params.MarginRight * unit;
  const double ah = pageH - mt - params.MarginBottom * unit;
  // Margins that use up the page leave no area. Written with a negation so that a NaN is refused
  // too.
  if (!(aw > 0) || !(ah > 0)) return r;
  double w = 0, h = 0;
  switch (params.Size) {
    case iesNORMAL:
      // Size from the resolution, with 96 standing in for a missing one: 960 pixels at 96 give 10
      // inches. The result is not limited to the printable area.
      w = imageW / (params.DpiX > 0 ? params.DpiX : 96);
      h = imageH / (params.DpiY > 0 ? params.DpiY : 96);
      break;
    case iesFITTOPAGE: {
      // The smaller of the two factors keeps the aspect and lets neither side leave the area. It
      // may be above 1, so small pictures are enlarged.
      const double s = std::min(aw / imageW, ah / imageH);
      w = imageW * s;
      h = imageH * s;
      break;
    }
    case iesFITTOPAGESTRETCH:
      w = aw;
      h = ah;
      break;
    case iesSPECIFIEDSIZE:
      w = params.SpecWidth * unit;
      h = params.SpecHeight * unit;
      break;
  }
  r.Width = w;
  r.Height = h;
  // Centres the picture between the margins. For one wider than the area the difference is
  // negative, so it runs over equally on both sides: 10 inches in an area of 6.27 with a margin of
  // 1 starts at -0.865.
  r.Left = ml + (aw - w) / 2;
  r.Top = mt + (ah - h) / 2;
  return r;
}

namespace {

QImage ToImage(const TIEBitmap& b) {
  if (b.IsEmpty()) return QImage();
  // Brings the bitmap to 24 bits first, so that the loop can read every line as TRGB.
  const TIEBitmap s = IEAs24(b);
  QImage img(s.Width(), s.Height(), QImage::Format_RGB32);
  for (int y = 0; y < s.Height(); ++y) {
    const TRGB* l = s.RGBLine(y);
    // The address is fetched for each row, and qRgb packs the three channels into Qt's pixel order
    // with full opacity.
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < s.Width(); ++x) d[x] = qRgb(l[x].r, l[x].g, l[x].b);
  }
  return img;
}

// Paints the picture on a page whose paper is paperInch in inches and paperPx in device
// pixels, painter coordinates starting at the paper's corner; false when the page could not
// be opened.
bool PaintPage(QPaintDevice* device, const QRectF& paperInch, const QRectF& paperPx, const QImage& img,
               const TIEPrintParams& params) {
  QPainter p;
  if (!p.begin(device)) return false;
  const TIEInchRect r = IEPrintPlacement(params, paperInch.width(), paperInch.height(), img.width(), img.height());
  // An empty placement draws nothing, yet the page still counts as painted.
  if (r.Width > 0 && r.Height > 0) {
    // Device pixels per inch, taken separately for each axis since a printer's resolutions may
    // differ. At 300 per inch, a Left of 1.5 lands on pixel 450.
    const double sx = paperPx.width() / paperInch.width(), sy = paperPx.height() / paperInch.height();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(r.Left * sx, r.Top * sy, r.Width * sx, r.Height * sy), img);
  }
  // The result of end is passed on, so a failure to complete the page counts as not painted.
  return p.end();
}

// The printer works on the full page.
bool PaintPage(QPrinter* printer, const QImage& img, const TIEPrintParams& params) {
  return PaintPage(printer, printer->paperRect(QPrinter::Inch), printer->paperRect(QPrinter::DevicePixel), img,
                   params);
}

// The PDF writer's output device: every byte goes into the file replacement, whose first
// write error is kept for the commit.
class TReplacingDevice : public QIODevice {
public:
  explicit TReplacingDevice(TReplacingFile& file) : file_(file) {}
  // Sequential, because the bytes are handed on strictly in order and there is no seeking back.
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    // A write counts as taken whole or not at all; -1 is how a QIODevice reports an error.
    return file_.Write(data, size_t(size)) ? size : -1;
  }

private:
  TReplacingFile& file_;
};

// Full page mode and zero margins put the painter's origin at the paper's corner, which
// IEPrintPlacement measures from. Printer margins on top of that would shift the picture, since
// the placement already includes the user's margins.
void SetLayout(QPrinter* printer, const QPageSize& page, bool landscape) {
  printer->setFullPage(true);
  printer->setPageSize(page);
  printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The paper sizes the window offers.
const QList<QPageSize::PageSizeId>& PaperSizes() {
  static const QList<QPageSize::PageSizeId> sizes{QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::Letter,
                                                  QPageSize::Legal};
  return sizes;
}

QDoubleSpinBox* Measure(QWidget* parent, const char* name, double value, double max, const QString& suffix) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setDecimals(2);
  // The range must be set before the value: a spin box limits its value to the range, and the
  // default upper end of 99.99 would cut a width of 150.
  s->setRange(0, max);
  s->setSingleStep(0.5);
  s->setSuffix(suffix);
  s->setValue(value);
  return s;
}

}  // namespace

QString IEPdfPrinterName() { return PlatformText("pp_PdfFile", "PDF file"); }

bool IEWritePrintPdf(const TIEBitmap& bitmap, const TIEPrintParams& params, const QPageSize& page,
                     const QString& path, QString* error) {
  if (bitmap.IsEmpty() || path.isEmpty()) {
    if (error) *error = QStringLiteral("There is no picture to print.");
    return false;
  }
  const QImage img = ToImage(bitmap);
  // Declared outside the block because the device and the PDF writer refer to it and must be gone
  // first.
  TReplacingFile file;
  TFileFailure why;
  bool painted = false;
  if (file.Open(QFile::encodeName(path).toStdString(), &why)) {
    TReplacingDevice device(file);
    device.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&device);
    pdf.setResolution(300);
    pdf.setCreator(QStringLiteral("Lumerel"));
    pdf.setPageSize(page);
    pdf.setPageOrientation(params.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Read after size, orientation and margins are set, so that the rectangles in inches and
    // pixels describe the final page.
    const QPageLayout layout = pdf.pageLayout();
    painted = PaintPage(&pdf, layout.fullRect(QPageLayout::Inch), layout.fullRectPixels(pdf.resolution()), img,
                        params);
    // The writer has flushed the whole document into the device once the painter ended.
    if (painted && file.Commit(&why)) return true;
  }
  // Without a reason from the file the fault lies in the painting; otherwise the text from Open or
  // Commit is reported.
  if (error) *error = !painted && why.text.empty() ? QStringLiteral("The page could not be drawn.")
                                                     : QString::fromStdString(why.text);
  return false;
}

TModalResult IEPrintPreview(const TIEBitmap& bitmap, const TIEPrintParams& initial, const QString& caption,
                            bool maximized, const QString& pdfFolder) {
  TForm form(QStringLiteral("PrintPreview"));
  form.Position = TForm::TPosition::MainFormCenter;
  const QString title = caption.isEmpty() ? PlatformText("pp_Print", "Print") : caption;
  form.SetCaption(title);
  // A working copy that the controls change; the caller's parameters stay as they were, whatever
  // the result.
  TIEPrintParams params = initial;
  auto* printer = new QPrinter(QPrinter::HighResolution);
  printer->setDocName(QStringLiteral("Print"));
  printer->setResolution(300);
  QPageSize page = printer->pageLayout().pageSize();
  // The paper list must contain the current page, or its index below would be -1 and nothing would
  // be selected.
  if (!PaperSizes().contains(page.id())) page = QPageSize(QPageSize::A4);
  SetLayout(printer, page, params.Landscape);
  const QImage img = ToImage(bitmap);

  auto* layout = new QHBoxLayout(&form);
  auto* preview = new QPrintPreviewWidget(printer, &form);
  preview->setObjectName(QStringLiteral("Preview"));
  // Runs for every redraw and also for the real print. It holds references to img and params,
  // which works because both outlive the modal loop and the preview is deleted before they go.
  QObject::connect(preview, &QPrintPreviewWidget::paintRequested, &form,
                   [&img, &params](QPrinter* pr) { PaintPage(pr, img, params); });
  layout->addWidget(preview, 1);

  // The settings beside the page.
  auto* side = new QWidget(&form);
  // As wide as its longest text needs in the language of the moment (at least 260).
  side->setMinimumWidth(260);
  side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* form_ = new QFormLayout(side);
  auto* printers = new QComboBox(side);
  printers->setObjectName(QStringLiteral("PrinterList"));
  printers->addItems(QPrinterInfo::availablePrinterNames());
  printers->addItem(IEPdfPrinterName());
  const QString def = QPrinterInfo::defaultPrinterName();
  // If the default printer is not in the list, findText gives -1 and the first entry is used.
  // Without any printer that is the PDF entry.
  printers->setCurrentIndex(def.isEmpty() ? 0 : std::max(0, int(printers->findText(def))));
  form_->addRow(PlatformText("pp_Printer", "Printer"), printers);
  auto* papers = new QComboBox(side);
  papers->setObjectName(QStringLiteral("PaperList"));
  for (QPageSize::PageSizeId id : PaperSizes()) papers->addItem(QPageSize::name(id), int(id));
  papers->setCurrentIndex(int(PaperSizes().indexOf(page.id())));
  form_->addRow(PlatformText("pp_Paper", "Paper"), papers);
  auto* orientation = new QComboBox(side);
  orientation->setObjectName(QStringLiteral("OrientationList"));
  orientation->addItems({PlatformText("pp_Portrait", "Portrait"), PlatformText("pp_Landscape", "Landscape")});
  orientation->setCurrentIndex(params.Landscape ? 1 : 0);
  form_->addRow(PlatformText("pp_Orientation", "Orientation"), orientation);
  auto* sizes = new QComboBox(side);
  sizes->setObjectName(QStringLiteral("SizeList"));
  sizes->addItems({PlatformText("pp_Normal", "Normal"), PlatformText("pp_FitToPage", "Fit to page"),
                   PlatformText("pp_StretchToPage", "Stretch to page"), PlatformText("pp_SpecifiedSize", "Specified size")});
  // The entries must stand in the order of the TIEPrintSize values, since the index is converted
  // straight to the enum and back in update.
  sizes->setCurrentIndex(int(params.Size));
  form_->addRow(PlatformText("pp_Size", "Size"), sizes);
  // Only a label: the numbers in the boxes stay in the unit of the parameters, and
  // IEPrintPlacement converts them.
  const QString unit = QLatin1Char(' ') + (params.MeasureUnit == ieuCENTIMETERS ? PlatformText("pp_Cm", "cm")
                                                                                : PlatformText("pp_Inch", "in"));
  auto* specW = Measure(side, "SpecWidth", params.SpecWidth, 1000, unit);
  auto* specH = Measure(side, "SpecHeight", params.SpecHeight, 1000, unit);
  form_->addRow(PlatformText("pp_Width", "Width"), specW);
  form_->addRow(PlatformText("pp_Height", "Height"), specH);
  auto* ml = Measure(side, "MarginLeft", params.MarginLeft, 100, unit);
  auto* mt = Measure(side, "MarginTop", params.MarginTop, 100, unit);
  auto* mr = Measure(side, "MarginRight", params.MarginRight, 100, unit);
  auto* mb = Measure(side, "MarginBottom", params.MarginBottom, 100, unit);
  form_->addRow(PlatformText("pp_LeftMargin", "Left margin"), ml);
  form_->addRow(PlatformText("pp_TopMargin", "Top margin"), mt);
  form_->addRow(PlatformText("pp_RightMargin", "Right margin"), mr);
  form_->addRow(PlatformText("pp_BottomMargin", "Bottom margin"), mb);
  auto* printButton = new QPushButton(PlatformText("pp_Print", "Print"), side);
  printButton->setObjectName(QStringLiteral("PrintButton"));
  printButton->setDefault(true);
  auto* closeButton = new QPushButton(PlatformText("pp_Close", "Close"), side);
  closeButton->setObjectName(QStringLiteral("CloseButton"));
  form_->addRow(printButton);
  form_->addRow(closeButton);
  layout->addWidget(side);

  // Copies all the controls into params and page, then sets the printer's layout, and only then
  // redraws, because the preview paints from these values. The copy is complete each time, so it
  // does not matter which control changed.
  auto update = [&] {
    params.Landscape = orientation->currentIndex() == 1;
    // The clamp turns an index of -1, meaning no selection, into the first size.
    params.Size = TIEPrintSize(std::clamp(int(sizes->currentIndex()), 0, 3));
    params.SpecWidth = specW->value();
    params.SpecHeight = specH->value();
    params.MarginLeft = ml->value();
    params.MarginTop = mt->value();
    params.MarginRight = mr->value();
    params.MarginBottom = mb->value();
    specW->setEnabled(params.Size == iesSPECIFIEDSIZE);
    specH->setEnabled(params.Size == iesSPECIFIEDSIZE);
    page = QPageSize(QPageSize::PageSizeId(papers->currentData().toInt()));
    SetLayout(printer, page, params.Landscape);
    preview->updatePreview();
  };
  for (QComboBox* c : {printers, papers, orientation, sizes}) c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The printer list is left out: its choice is read only when the print button is pressed, so
  // changing it does not redraw the page.
  for (QComboBox* c : {papers, orientation, sizes})
    QObject::connect(c, &QComboBox::currentIndexChanged, &form, [&update] { update(); });
  for (QDoubleSpinBox* s : {specW, specH, ml, mt, mr, mb})
    QObject::connect(s, &QDoubleSpinBox::valueChanged, &form, [&update] { update(); });
  // Set by hand, as update has not run yet and the signals were connected after the first values
  // were filled in.
  specW->setEnabled(params.Size == iesSPECIFIEDSIZE);
  specH->setEnabled(params.Size == iesSPECIFIEDSIZE);

  // The window closes with mrOk only when the end is reached. Cancelling the file dialog or
  // failing to write the PDF returns early and leaves the window open with its settings.
  QObject::connect(printButton, &QPushButton::clicked, &form, [&] {
    // The PDF entry is recognised by its text, so it must come from the same function that filled
    // the list.
    if (printers->currentText() == IEPdfPrinterName()) {
      TFileDialogRequest r;
      r.save = true;
      r.title = PlatformText("pp_SaveAsPdf", "Save as PDF");
      r.initialDir = pdfFolder;
      r.filter = QStringLiteral("PDF (*.pdf)|*.pdf");
      r.defaultExt = QStringLiteral("pdf");
      r.overwritePrompt = true;
      if (!ModalService().FileDialog(r) || r.files.isEmpty()) return;
      QString path = r.files.first();
      if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
      QString why;
      if (!IEWritePrintPdf(bitmap, params, page, path, &why)) {
        TMessageRequest m;
        m.text = PlatformText("pp_PdfFailed", "The PDF file could not be written:") + QLatin1Char('\n') + path +
                 QLatin1Char('\n') + why;
        m.title = title;
        m.buttons = {mrOk};
        m.icon = TMsgIcon::Error;
        ModalService().Message(m);
        return;
      }
    } else {
      printer->setOutputFormat(QPrinter::NativeFormat);
      printer->setPrinterName(printers->currentText());
      // Applied again after the printer is chosen, so that the job uses the page, orientation and
      // margins set here.
      SetLayout(printer, page, params.Landscape);
      // Prints through the paintRequested handler above, so paper and preview are drawn by the
      // same code.
      preview->print();
    }
    form.SetModalResult(mrOk);
  });
  QObject::connect(closeButton, &QPushButton::clicked, &form, [&form] { form.SetModalResult(mrCancel); });
  form.resize(1000, 720);
  if (maximized) form.setWindowState(Qt::WindowMaximized);
  const TModalResult result = form.ShowModal();
  // The preview works with the printer and does not own it, so it must go first. Deleting it here
  // also takes it out of the form, which would otherwise delete it only after the printer was
  // gone.
  delete preview;
  delete printer;
  return result;
}
