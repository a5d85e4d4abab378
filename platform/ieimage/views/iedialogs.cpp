#include "platform/ieimage/views/iedialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/forms/modal.h"
#include "platform/ieimage/views/imageenmview.h"

namespace {

struct TSaveFormat {
  const char* Name;
  const char* Masks;
};
// Positions 1..7 of the save list; callers rely on them.
const TSaveFormat kSaveFormats[] = {
    {"TIFF Bitmap (*.tif;*.tiff)", "*.tif;*.tiff"},
    {"CompuServe Bitmap (*.gif)", "*.gif"},
    {"JPEG Bitmap (*.jpg;*.jpeg)", "*.jpg;*.jpeg"},
    {"JPEG 2000 (*.jp2)", "*.jp2"},
    {"Windows Bitmap (*.bmp)", "*.bmp"},
    {"JPEG 2000 Code Stream (*.j2k;*.jpc)", "*.j2k;*.jpc"},
    {"Portable Network Graphics (*.png)", "*.png"},
};
const char* const kSaveExtensions[] = {"tif", "gif", "jpg", "jp2", "bmp", "j2k", "png"};

}  // namespace

QString IEOpenFilter() {
  struct F {
    const char* Name;
    const char* Masks;
  };
  static const F formats[] = {
      {"JPEG Bitmap", "*.jpg;*.jpeg;*.jpe;*.jif"},
      {"TIFF Bitmap", "*.tif;*.tiff"},
      {"CompuServe Bitmap", "*.gif"},
      {"Windows Bitmap", "*.bmp;*.dib"},
      {"Portable Network Graphics", "*.png"},
      {"JPEG 2000", "*.jp2;*.j2k;*.jpc"},
      {"Targa Bitmap", "*.tga;*.targa"},
      {"PaintBrush", "*.pcx"},
      {"Portable Pixmap, GreyMap, BitMap", "*.pnm;*.ppm;*.pgm;*.pbm"},
      {"SGI Image", "*.sgi;*.rgb;*.bw"},
      {"Photoshop", "*.psd"},
  };
  QStringList all, entries;
  for (const F& f : formats) {
    all << QString::fromLatin1(f.Masks);
    entries << QStringLiteral("%1 (%2)|%2").arg(QString::fromLatin1(f.Name), QString::fromLatin1(f.Masks));
  }
  const QString common = all.join(QLatin1Char(';'));
  return QStringLiteral("Common graphic files (%1)|%1|").arg(common) + entries.join(QLatin1Char('|')) +
         QStringLiteral("|All files (*.*)|*.*");
}

QString IESaveFilter() {
  QStringList parts;
  for (const TSaveFormat& f : kSaveFormats)
    parts << QString::fromLatin1(f.Name) << QString::fromLatin1(f.Masks);
  return parts.join(QLatin1Char('|'));
}

QString IESaveFilterExtension(int filterIndex) {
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
  return QString();
}

QString FileSizeText(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
  return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

QImage ToImage(const TIEBitmap& b);

// The decode scale (8, 4, 2 or 1) that still gives a picture filling the preview box.
int PreviewScale(int w, int h) {
  const int side = TFilePreviewPane::kSide;
  int scale = 8;
  while (scale > 1 && (w / scale < std::min(w, side) || h / scale < std::min(h, side))) scale /= 2;
  return scale;
}

}  // namespace

TFilePreview IEFilePreview(const QString& path) {
  TFilePreview result;
  const QFileInfo info(path);
  if (!info.isFile()) return result;
  const qint64 bytes = info.size();
  const int side = TFilePreviewPane::kSide;
  try {
    const std::string p = QFile::encodeName(path).toStdString();
    const std::vector<uint8_t> data = IEReadFile(p);
    const TIOFileType hint = IEFileTypeFromExtension(p);
    TImageEnIO io;
    io.ParamsFromBuffer(data, hint);
    const int w = io.Params.Width, h = io.Params.Height;
    const TIOFileType type = io.Params.FileType;
    TIEBitmap picture;
    if (type == ioJPEG) {
      // The EXIF thumbnail when it has the picture's aspect (some cameras pad it with
      // bars), else a scaled decode.
      const TIEBitmap& ex = io.Params.EXIF_Bitmap;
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
      TImageEnIO full;
      full.LoadFromBuffer(data, hint);
      picture = full.IEBitmap();
    }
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
    result.text = QStringLiteral("Unreadable picture");
  }
  return result;
}

TOpenImageEnDialog::TOpenImageEnDialog(TComponent* owner, const QString& name) : TOpenDialog(owner, name) {
  Filter = IEOpenFilter();
}

bool TOpenImageEnDialog::Execute() {
  Preview = ShowPreview ? TFilePreviewProvider(IEFilePreview) : TFilePreviewProvider();
  return TOpenDialog::Execute();
}

TSaveImageEnDialog::TSaveImageEnDialog(TComponent* owner, const QString& name) : TSaveDialog(owner, name) {
  Filter = IESaveFilter();
  FilterIndex = 1;
  SetOverwritePrompt(true);
}

bool TSaveImageEnDialog::Execute() {
  DefaultExt = AutoSetFilter ? IESaveFilterExtension(FilterIndex) : QString();
  Preview = ShowPreview ? TFilePreviewProvider(IEFilePreview) : TFilePreviewProvider();
  if (!TSaveDialog::Execute()) return false;
  if (AutoSetFilter && QFileInfo(FileName).suffix().isEmpty()) {
    const QString ext = IESaveFilterExtension(FilterIndex);
    if (!ext.isEmpty()) {
      FileName += QLatin1Char('.') + ext;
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
  if (!d.Execute()) return QString();
  if (files) *files = d.Files;
  return d.FileName;
}

// --- Printing -----------------------------------------------------------------------------------

TIEInchRect IEPrintPlacement(const TIEPrintParams& params, double pageW, double pageH, int imageW,
                             int imageH) {
  TIEInchRect r;
  if (imageW <= 0 || imageH <= 0) return r;
  const double unit = params.MeasureUnit == ieuCENTIMETERS ? 1 / 2.54 : 1.0;
  const double ml = params.MarginLeft * unit, mt = params.MarginTop * unit;
  const double aw = pageW - ml - params.MarginRight * unit;
  const double ah = pageH - mt - params.MarginBottom * unit;
  if (!(aw > 0) || !(ah > 0)) return r;
  double w = 0, h = 0;
  switch (params.Size) {
    case iesNORMAL:
      w = imageW / (params.DpiX > 0 ? params.DpiX : 96);
      h = imageH / (params.DpiY > 0 ? params.DpiY : 96);
      break;
    case iesFITTOPAGE: {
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
  r.Left = ml + (aw - w) / 2;
  r.Top = mt + (ah - h) / 2;
  return r;
}

namespace {

QImage ToImage(const TIEBitmap& b) {
  if (b.IsEmpty()) return QImage();
  const TIEBitmap s = IEAs24(b);
  QImage img(s.Width(), s.Height(), QImage::Format_RGB32);
  for (int y = 0; y < s.Height(); ++y) {
    const TRGB* l = s.RGBLine(y);
    auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < s.Width(); ++x) d[x] = qRgb(l[x].r, l[x].g, l[x].b);
  }
  return img;
}

void PaintPage(QPrinter* printer, const QImage& img, const TIEPrintParams& params) {
  QPainter p(printer);
  const QRectF paper = printer->paperRect(QPrinter::Inch);
  const TIEInchRect r = IEPrintPlacement(params, paper.width(), paper.height(), img.width(), img.height());
  if (r.Width <= 0 || r.Height <= 0) return;
  // The printer works on the full page: painter coordinates are device pixels from the
  // paper's corner.
  const QRectF pagePx = printer->paperRect(QPrinter::DevicePixel);
  const double sx = pagePx.width() / paper.width(), sy = pagePx.height() / paper.height();
  const QRectF target(r.Left * sx, r.Top * sy, r.Width * sx, r.Height * sy);
  p.drawImage(target, img);
}

}  // namespace

TModalResult IEPrintPreview(const TIEBitmap& bitmap, const TIEPrintParams& params, const QString& caption,
                            bool maximized) {
  TForm form(QStringLiteral("PrintPreview"));
  form.SetCaption(caption);
  auto* printer = new QPrinter(QPrinter::HighResolution);
  printer->setDocName(caption);
  printer->setPageOrientation(params.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer->setFullPage(true);
  const QImage img = ToImage(bitmap);

  auto* layout = new QVBoxLayout(&form);
  auto* preview = new QPrintPreviewWidget(printer, &form);
  preview->setObjectName(QStringLiteral("Preview"));
  QObject::connect(preview, &QPrintPreviewWidget::paintRequested, &form,
                   [&img, &params](QPrinter* pr) { PaintPage(pr, img, params); });
  layout->addWidget(preview, 1);
  auto* buttons = new QHBoxLayout;
  auto* printButton = new QPushButton(QStringLiteral("Print"), &form);
  printButton->setObjectName(QStringLiteral("PrintButton"));
  auto* closeButton = new QPushButton(QStringLiteral("Close"), &form);
  closeButton->setObjectName(QStringLiteral("CloseButton"));
  buttons->addStretch(1);
  buttons->addWidget(printButton);
  buttons->addWidget(closeButton);
  layout->addLayout(buttons);
  QObject::connect(printButton, &QPushButton::clicked, &form, [&form, preview] {
    preview->print();
    form.SetModalResult(mrOk);
  });
  QObject::connect(closeButton, &QPushButton::clicked, &form, [&form] { form.SetModalResult(mrCancel); });
  form.resize(900, 700);
  if (maximized) form.setWindowState(Qt::WindowMaximized);
  const TModalResult result = form.ShowModal();
  delete preview;
  delete printer;
  return result;
}

int IEScannerCount() { return 0; }

bool IEAcquireFromScanner(TIEBitmap&) { return false; }
