// Opening and saving: photos between files, the clipboard, the scanner and the document.
#include "imageops/imageenproc.h"
#include "imageops/resample.h"
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/ieimage/views/iescandialog.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"
#include "shell/core/bmpmanager.h"
#include "shell/core/busyscope.h"
#include "shell/core/docrules.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/mainform.h"
#include "shell/core/options.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QMimeData>
#include <QProgressBar>
#include <QStandardPaths>

namespace {

void SetDocResampler(TBitmap32& bitmap, bool smooth) {
  if (smooth) bitmap.NewResampler<TDraftResampler>();
  else bitmap.NewResampler<TNearestResampler>();
}

QImage ToQImage(const TBitmap32& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < b.Height(); ++y)
    std::copy(b.ScanLine(y), b.ScanLine(y) + b.Width(), reinterpret_cast<TColor32*>(img.scanLine(y)));
  return img;
}

void FromQImage(const QImage& source, TBitmap32& b) {
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  b.SetSize(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const TColor32*>(img.constScanLine(y));
    TColor32* dst = b.ScanLine(y);
    for (int x = 0; x < img.width(); ++x) dst[x] = row[x] | 0xFF000000u;
  }
}

QString PicturesFolder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

bool ClipboardHasBitmap() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

}  // namespace

void TMainForm::FitAfterLayout() {
  // A panel just shown changes the view's size only once the layout has run.
  if (QLayout* l = layout()) l->activate();
  if (Workspace->layout()) Workspace->layout()->activate();
  N10Click(this);
}

bool TMainForm::RecentAsChecked() const { return RecentAsEnabled(Options()); }

void TMainForm::ForgetFileParams() { IEN->IO().Params = TIOParams(); }

QString TMainForm::DocumentFile() const {
  // Panel 0 holds a message text ("Новый проект") while the document has no file.
  const QString text = StatusBar1->PanelText(0);
  return QFileInfo(text).isAbsolute() ? text : QString();
}

void TMainForm::DetachFromFile(const QString& suffix) {
  SaveAsProposal = DerivedPageName(DocumentOrProposal(), suffix);
  StatusBar1->SetPanelText(0, Messages("nd_NewProject"));
  ForgetFileParams();
}

QProgressBar* TMainForm::WaitBar() {
  if (!Waita) {
    Waita = new QProgressBar(StatusBar1);
    Waita->setObjectName(QStringLiteral("Waita"));
    Waita->setMaximumWidth(200);
    Waita->setTextVisible(false);
    Waita->setVisible(false);
    StatusBar1->addPermanentWidget(Waita);
  }
  return Waita;
}

QString TMainForm::DocumentOrProposal() const {
  const QString file = DocumentFile();
  return file.isEmpty() ? SaveAsProposal : file;
}

QString TMainForm::SaveDialogFolder() const {
  return DialogStartFolder(DocumentOrProposal(), LastSaveFolder, PicturesFolder(), QDir::homePath());
}

void TMainForm::N68Click(QObject*) {
  OPD->Title = Messages("sm_OpenTitle");
  OPD->FileName.clear();
  OPD->InitialDir = DialogStartFolder(StatusBar1->PanelText(0), LastOpenFolder, PicturesFolder(), QDir::homePath());
  if (!OPD->Execute() || OPD->FileName.isEmpty()) return;
  LastOpenFolder = QFileInfo(OPD->FileName).absolutePath();
  LoadPhoto(OPD->FileName);
}

bool TMainForm::LoadPhoto(const QString& path) {
  // The open document goes only with the user's word, as when closing; asked before the
  // file is read, since reading replaces the parameters a save of the document would use.
  if (!AskSaveChanges()) return false;
  TBusyScope busy(WaitBar());
  // Read first: a file that cannot be read leaves the document, its history and the recent
  // list as they were.
  try {
    IEN->IO().LoadFromFile(path.toStdString());
  } catch (const std::exception& e) {
    busy.End();
    ShowErrorMessage(Messages("sm_OpenFailed") + "\n" + path + "\n" + Messages.ErrorText(e));
    return false;
  }
  mtArrow->SetDown(true);
  ImgView->SetCursorId(0);
  HideSidePanels();
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->Layers().Clear();
  if (auto* manual = dynamic_cast<TCheckBox*>(FindComponent("ManualCrop"))) manual->SetChecked(false);

  // A 24-bit picture (what the readers give for photos) goes to the view without a copy.
  const TIEBitmap& loaded = IEN->IEBitmap();
  if (loaded.PixelFormat() == ie24RGB) loaded.AssignTo(ImgView->Bitmap(), false);
  else IEAs24(loaded).AssignTo(ImgView->Bitmap(), false);
  ImgView->Bitmap().Changed();
  IEN->IEBitmap().FreeImage();  // the parameters stay for the next save

  // The old document's copies go before the new history copies the photo.
  SourceImage->Clear();
  PanelBackup->Clear();
  StartHistory();
  KeepSourceImage();
  // The side panels first, so that the fit measures the view as it will be.
  Imagos->SetVisible(!DocumentEmpty());
  if (auto* nav = dynamic_cast<TControl*>(FindComponent("pnlImage"))) nav->SetVisible(!DocumentEmpty());
  FitAfterLayout();
  IsModified = false;
  SetDocResampler(ImgView->Bitmap(), ImageInterpolate->Checked());
  StatusBar1->SetPanelText(0, path);
  SaveAsProposal.clear();
  ImgViewChange();
  AddRecent(path);
  if (auto* lastik = dynamic_cast<TControl*>(FindComponent("btLastik"))) lastik->SetEnabled(true);
  return true;
}

void TMainForm::PrepareImageForWriting() {
  RenderComposite();
  TIEBitmap out;
  out.Assign(*RenderTarget, false);
  IEN->IEBitmap() = std::move(out);
  TIOParams& params = IEN->IO().Params;
  const QSize thumb = ExifThumbnailSize(IEN->IEBitmap().Width(), IEN->IEBitmap().Height());
  if (thumb.isEmpty()) {
    params.EXIF_Bitmap.FreeImage();
    return;
  }
  TImageEnProc proc;
  *proc.IEBitmap() = IEN->IEBitmap();
  proc.Resample(thumb.width(), thumb.height(), TResampleFilter(1));
  params.EXIF_Bitmap = *proc.IEBitmap();
}

bool TMainForm::WriteImage(const QString& path) {
  TBusyScope busy(WaitBar());
  try {
    IEN->IO().SaveToFile(path.toStdString());
  } catch (const std::exception& e) {
    busy.End();
    // The original file is untouched (the writer replaces it only when complete), and the
    // document stays marked as modified.
    ShowErrorMessage(Messages("sm_SaveFailed") + "\n" + path + "\n" + Messages.ErrorText(e));
    return false;
  }
  return true;
}

bool TMainForm::mnSaveAsClick(QObject*) {
  if (DocumentEmpty()) return false;
  PrepareImageForWriting();
  // The document's own name with the chosen format's extension, in the document's folder.
  const QString document = DocumentOrProposal();
  SaveMC->Title = Messages("sm_SaveAsTitle");
  SaveMC->InitialDir = SaveDialogFolder();
  SaveMC->FileName = ProposedSaveName(document, IESaveFilterExtension(SaveMC->FilterIndex));
  if (!SaveMC->Execute() || SaveMC->FileName.isEmpty()) return false;
  const QString name = SaveMC->FileName;
  LastSaveFolder = QFileInfo(name).absolutePath();
  TIOParams& params = IEN->IO().Params;
  // The name decides the format, as the writer does: a JPEG gets its quality and EXIF block
  // whichever type was selected in the list.
  if (IEFileTypeFromExtension(QFile::encodeName(name).toStdString()) == ioJPEG) {
    if (!JpegSimple) JpegSimple = new TJpegSimple;
    const std::optional<int> quality = JpegSimple->AskQuality();
    if (!quality) return false;
    params.JPEG_Quality = *quality;
    // Every JPEG carries an EXIF block naming the program, also when the photo had none.
    params.EXIF_HasEXIFData = true;
    params.EXIF_Software = kIESoftwareName;
  }
  if (!WriteImage(name)) return false;
  IsModified = false;
  StatusBar1->SetPanelText(0, name);
  SaveAsProposal.clear();
  if (RecentAsChecked()) AddRecent(name);
  return true;
}

bool TMainForm::mnSaveClick(QObject* sender) {
  if (DocumentEmpty()) return false;
  const QString path = DocumentFile();
  const bool exists = !path.isEmpty() && FileExists(path);
  switch (DecideSave(exists, ParseSaveMode(SavaModa->Caption()))) {
    case TSaveAction::SaveAs:
      return mnSaveAsClick(sender);
    case TSaveAction::AskOverwrite:
      if (MessageDlg(Messages("sm_Overwrite"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return mnSaveAsClick(sender);
      [[fallthrough]];
    case TSaveAction::Overwrite:
      SaveMC->FileName = path;
      PrepareImageForWriting();
      if (!WriteImage(path)) return false;
      IsModified = false;
      return true;
  }
  return false;
}

void TMainForm::QuickExport(int filterIndex) {
  SaveMC->FilterIndex = filterIndex;
  mnSaveAsClick(this);
}

void TMainForm::N23Click(QObject*) {
  if (DocumentEmpty()) return;
  RenderComposite();
  QGuiApplication::clipboard()->setImage(ToQImage(*RenderTarget));
  ImgView->Invalidate();
}

void TMainForm::N8Click(QObject*) {
  N22->SetEnabled(ClipboardHasBitmap());
  N23->SetEnabled(!DocumentEmpty());
  for (TMenuItem* m : {Fade1, N71})
    if (!HasCommand(m)) m->SetEnabled(false);
}

void TMainForm::TakeNewDocument(const TBitmap32& bitmap, const QString& status, bool keepLayers,
                                const QString& proposal) {
  if (!keepLayers) {
    mtArrow->SetDown(true);
    HideSidePanels();
    SetSelection(nullptr);
    RubberBand = nullptr;
    ImgView->Layers().Clear();
  }
  ImgView->Bitmap().Assign(bitmap);
  ImgView->Bitmap().Changed();
  StatusBar1->SetPanelText(0, status);
  SaveAsProposal = proposal;
  // The EXIF block and quality of the last opened file do not belong to this picture.
  ForgetFileParams();
  StartHistory();
  SetDocResampler(ImgView->Bitmap(), ImageInterpolate->Checked());
  Imagos->SetVisible(!DocumentEmpty());
  if (auto* nav = dynamic_cast<TControl*>(FindComponent("pnlImage"))) nav->SetVisible(!DocumentEmpty());
  FitAfterLayout();
  ImgViewChange();
  IsModified = true;
}

void TMainForm::N22Click(QObject*) {
  if (!ClipboardHasBitmap() || !AskSaveChanges()) return;
  const QImage img = QGuiApplication::clipboard()->image();
  if (img.isNull()) return;
  TBitmap32 pasted;
  FromQImage(img, pasted);
  TakeNewDocument(pasted, Messages("nd_NewProject"), false);
  KeepSourceImage();
}

void TMainForm::N70Click(QObject*) {
  TIEBitmap scanned;
  QString reason;
  switch (IEAcquireFromScanner(scanned, &reason)) {
    case TScanOutcome::NoScanner: ShowMessage(Messages("mt_NoScan")); return;
    case TScanOutcome::Failed: ShowErrorMessage(Messages("mt_ScanFailed") + "\n" + reason); return;
    case TScanOutcome::Cancelled: return;
    case TScanOutcome::Acquired: break;
  }
  if (scanned.IsEmpty()) return;
  TBitmap32 doc;
  IEAs24(scanned).AssignTo(doc, false);
  TakeNewDocument(doc, Messages("nd_NewScan"), true);
}

void TMainForm::mnFileClick(QObject*) {
  const bool has = !DocumentEmpty();
  NedFiles->SetEnabled(RecentList->ItemCount() > 0);
  mnSaveAs->SetVisible(ParseSaveMode(SavaModa->Caption()) != 0);
  for (TMenuItem* m : {mnSave, mnSaveAs, N1}) m->SetEnabled(has);
  // Commands on the photo need one; the browser, batch and collage windows do not.
  for (TMenuItem* m : {JPEG2, mnPrint, N112}) m->SetEnabled(has && HasCommand(m));
  for (TMenuItem* m : {N75, N189, N191}) m->SetEnabled(HasCommand(m));
}
