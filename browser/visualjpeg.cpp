/*
 * Shows a photo beside its own JPEG compression, with the size of each, and saves it with the
 * chosen settings. Activation flattens the editor's document into SR and runs a first trial;
 * TryToSave encodes SR with the current slider values, loads the result into DS and puts its size
 * below. Saving encodes SR again rather than the trial in DS, so the trial's losses are not
 * carried into the file. Couple keeps zoom and scroll position equal in both views, whichever of
 * them the user moves.
 */
#include "browser/visualjpeg.h"

#include "browser/batch.h"
#include "browser/browsercontrols.h"
#include "effects/editorhost.h"
#include "platform/forms/cursors.h"
#include "platform/forms/platformtexts.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QScopedValueRollback>
#include <QHBoxLayout>
#include <QVBoxLayout>

TVisualJPEG* VisualJPEG = nullptr;

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }

// The wait cursor over the program while a command works on the photo: loading and
// compressing a 24-megapixel photo takes a second or more. The cursor shown before comes
// back on every way out; the message loop runs once so that the cursor is on screen before
// the work holds the loop.
class TWaitCursor {
public:
  // The old cursor is read before the hourglass replaces it. User input is left out of this event
  // pass, so a click or key waits in the queue and cannot start another command from inside this
  // constructor.
  TWaitCursor() : saved_(ScreenCursor()) {
    SetScreenCursor(crHourGlass);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ~TWaitCursor() { SetScreenCursor(saved_); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  int saved_;
};
}  // namespace

// The byte count is divided by 1024 and rounded to whole kilobytes: a 1000 x 1000 photo at 3 bytes
// a pixel is 3000000 bytes, 2929.69 Kb, shown as 2930.
QString JpegSizeCaption(const QString& sizeWord, const QString& kbWords, double bytes, int quality) {
  return sizeWord + " " + QString::number(Round(bytes / 1024.0)) + " " + kbWords + " " +
         QString::number(quality) + "%";
}

// The ending is tested on a lower-case copy and the name itself keeps its letters: "A.JPG" comes
// back unchanged, while "photo.png" becomes "photo.png.jpg".
QString JpegTargetName(const QString& chosen) {
  const QString lower = chosen.toLower();
  if (lower.endsWith(".jpg") || lower.endsWith(".jpeg")) return chosen;
  return chosen + ".jpg";
}

TVisualJPEG::TVisualJPEG() : TForm("VisualJPEG") {
  Position = TPosition::MainFormCenter;
  SetCaption(U("JPEG - оптимизация"));
  resize(1000, 640);
  auto* layout = new QVBoxLayout(this);
  auto* views = new QGridLayout;
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(U("Исходное изображение"));
  Label2 = new TLabel(this, "Label2", this);
  Label2->SetCaption(U("Изображение в формате JPEG"));
  SR = new TImageEnView(this);
  SR->setObjectName("SR");
  DS = new TImageEnView(this);
  DS->setObjectName("DS");
  for (TImageEnView* v : {SR, DS}) {
    v->MouseInteract = miScroll;
    v->SetBackground(clWhite);
    v->setMinimumSize(300, 300);
  }
  Source = new TPanel(this, "Source", this);
  Dest = new TPanel(this, "Dest", this);
  for (TPanel* p : {Source, Dest}) p->setFixedHeight(24);
  views->addWidget(Label1, 0, 0);
  views->addWidget(Label2, 0, 1);
  views->addWidget(SR, 1, 0);
  views->addWidget(DS, 1, 1);
  views->addWidget(Source, 2, 0);
  views->addWidget(Dest, 2, 1);
  views->setRowStretch(1, 1);
  layout->addLayout(views, 1);

  auto* controls = new QGridLayout;
  Label3 = new TLabel(this, "Label3", this);
  Label3->SetCaption(U("Качество картинки"));
  Compress = new TTrackBar(this, "Compress", this);
  Compress->SetMin(1);
  Compress->SetMax(100);
  Compress->SetPosition(80);
  Label4 = new TLabel(this, "Label4", this);
  Label4->SetCaption(U("Сглаживание"));
  Smooth = new TTrackBar(this, "Smooth", this);
  Smooth->SetMin(0);
  Smooth->SetMax(100);
  Smooth->SetPosition(0);
  for (TTrackBar* t : {Compress, Smooth}) {
    t->setTickInterval(10);
    t->setTickPosition(QSlider::TicksBelow);
  }
  Optimal = new TCheckBox(this, "Optimal", this);
  Optimal->SetCaption(U("Оптимальный алгоритм сжатия"));
  sButton1 = new TButton(this, "sButton1", this);
  sButton1->SetCaption(U("Просмотр"));
  sButton2 = new TButton(this, "sButton2", this);
  sButton2->SetCaption(U("Сохранить"));
  sButton3 = new TButton(this, "sButton3", this);
  sButton3->SetCaption(U("Закрыть"));
  sButton3->ModalResult = mrCancel;
  sButton3->Cancel = true;
  controls->addWidget(Label3, 0, 0);
  controls->addWidget(Compress, 0, 1);
  controls->addWidget(Label4, 1, 0);
  controls->addWidget(Smooth, 1, 1);
  controls->addWidget(Optimal, 0, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(sButton1);
  buttons->addWidget(sButton2);
  buttons->addWidget(sButton3);
  controls->addLayout(buttons, 1, 2);
  controls->setColumnStretch(1, 1);
  layout->addLayout(controls);
  sStatusBar1 = new TStatusBar(this, "sStatusBar1", this);
  // Panel 0 has to exist before FormCreate writes the hint into it.
  sStatusBar1->AddPanel(0);
  layout->addWidget(sStatusBar1);
  SaveJPEG = new TSaveDialog(this, "SaveJPEG");
  SaveJPEG->Filter = "JPEG Image File|*.jpg";
  SaveJPEG->DefaultExt = "jpg";
  SaveJPEG->SetOverwritePrompt(true);

  OnActivate = [this](QObject* s) { FormActivate(s); };
  sButton1->OnClick = [this](QObject* s) { sButton1Click(s); };
  sButton2->OnClick = [this](QObject* s) { sButton2Click(s); };
  SR->OnViewChange = [this](TImageEnView* v, int c) { SRViewChange(v, c); };
  DS->OnViewChange = [this](TImageEnView* v, int c) { DSViewChange(v, c); };
  // Called last because it fills the status bar, which has to be built by then. The same method
  // runs again on a language change; the callback holds this window's address, so the window must
  // outlive its use by the host.
  FormCreate(this);
  if (TEditorHost* host = EditorHost()) host->AddLanguageRebuild([this] { FormCreate(this); });
}

// Renews just the words and the hint. The size captions already on screen take the new words when
// FormActivate or TryToSave next builds them.
void TVisualJPEG::FormCreate(QObject*) {
  TextSize = BrowserText("mt_Size", "Размер");
  TextKb = BrowserText("mt_Kb", "Kb при качестве");
  sStatusBar1->SetPanelText(0, BrowserText("sStatusBar1.Panels[0].Text",
                                           "Для масштабирования фото кликните по нему мышью и используйте колесо "
                                           "прокрутки. Для просмотра изменений нажмите \"Просмотр\""));
}

void TVisualJPEG::FormActivate(QObject*) {
  // Activation comes again when the window gets the focus back; the photo is loaded once
  // per showing (the loop run for the wait cursor must not start a second load).
  if (activating_) return;
  // Holds the flag for the whole call, the event loop run by the wait cursor included, and puts it
  // back on every way out, exceptions too.
  const QScopedValueRollback<bool> activating(activating_, true);
  TWaitCursor wait;
  TEditorHost* host = EditorHost();
  TIEBitmap picture;
  {
    // The flattened copy lives only inside this block, so its memory is free again before the
    // trial compression. With no host it stays empty, and so does the picture.
    TBitmap32 composite;
    if (host) host->RenderComposite(composite);
    picture.Assign(composite, false);
  }
  if (!picture.IsEmpty() && picture.PixelFormat() != ie24RGB) picture.SetPixelFormat(ie24RGB);
  // The size without compression, at 3 bytes a pixel. It is worked out in double because a 30000 x
  // 30000 photo gives 2.7 billion, more than a 32-bit int holds, and before the move below, which
  // takes the picture's contents away.
  const double bytes = double(picture.Width()) * picture.Height() * 3;
  // The picture is moved into the view, not copied (72 MB on a 24-megapixel photo).
  SR->IEBitmap() = std::move(picture);
  SR->Update();
  Source->SetCaption(JpegSizeCaption(TextSize, TextKb, bytes, 100));
  TryToSave();
}

// The settings go into SR's parameters first, even when there is no picture. An empty picture then
// returns false with no message and leaves the Dest caption as it was.
bool TVisualJPEG::TryToSave() {
  TIOParams& params = SR->IO().Params;
  params.JPEG_Quality = Compress->Position();
  params.JPEG_Smooth = Smooth->Position();
  params.JPEG_OptimalHuffman = Optimal->Checked();
  if (SR->IEBitmap().IsEmpty()) return false;
  const QString trial = WritePath("temp.jpg", TFileKind::Scratch);
  bool written = true;
  QString failure;
  {
    TWaitCursor wait;
    // The photo is encoded once, in memory. The caption takes its size from this stream, so it is
    // right even when the file cannot be written.
    const std::vector<uint8_t> stream = IEWriteJPEG(SR->IEBitmap(), params, false);
    Dest->SetCaption(JpegSizeCaption(TextSize, TextKb, double(stream.size()), Compress->Position()));
    try {
      IEWriteFileReplacing(trial.toStdString(), stream);
      DS->IO().LoadFromFileFormat(trial.toStdString(), ioJPEG);
    } catch (const std::exception& e) {
      written = false;
      failure = ExceptionText(e);
      // Reached when either the writing or the reading back fails; the same bytes are decoded from
      // memory, so DS still shows this trial.
      DS->IO().LoadFromBuffer(stream, ioJPEG);
    }
    DS->Update();
    // Brings DS to the zoom and position of SR after the new image has been loaded, so that both
    // show the same part of the photo.
    Couple(SR, DS);
  }
  // The message waits until the block above has ended, because the wait cursor is taken down there
  // and must not stay over the message box.
  if (!written)
    ShowMessage(BrowserText("mt_WriteFailed", "Не удалось записать файл:", true) + "\n" + trial + "\n" +
                failure);
  return written;
}

void TVisualJPEG::sButton1Click(QObject*) { TryToSave(); }

void TVisualJPEG::sButton2Click(QObject*) {
  // The editor's save dialog: its title, and its start in the photo's folder.
  SaveJPEG->Title = BrowserText("sm_SaveAsTitle", "Сохранить как", true);
  TEditorHost* host = EditorHost();
  SaveJPEG->InitialDir = host ? host->SaveFolder() : QString();
  if (!SaveJPEG->Execute() || SaveJPEG->FileName.isEmpty()) {
    SetModalResult(mrOk);
    return;
  }
  // The controls are read again here, since they may have moved since the last trial: the file
  // gets what they show now, not what DS shows.
  TIOParams& params = SR->IO().Params;
  params.JPEG_Quality = Compress->Position();
  params.JPEG_Smooth = Smooth->Position();
  params.JPEG_OptimalHuffman = Optimal->Checked();
  params.EXIF_HasEXIFData = true;
  const QString target = JpegTargetName(SaveJPEG->FileName);
  try {
    // Declared inside the try block so that a failure restores the cursor before the handler shows
    // its message.
    TWaitCursor wait;
    params.EXIF_Bitmap = ExifThumbnail160(SR->IEBitmap());
    SR->IO().SaveToFile(target.toStdString());
  } catch (const std::exception& e) {
    // The window stays open so that another name can be tried.
    ShowMessage(BrowserText("mt_WriteFailed", "Не удалось записать файл:", true) + "\n" + target + "\n" +
                ExceptionText(e));
    return;
  }
  SetModalResult(mrOk);
}

// Changing the target's view can fire its own change event, which calls back here with the views
// swapped. The flag makes that inner call return at once; otherwise it could copy the new zoom
// with the old position back to the source, and the two views would go on answering each other.
void TVisualJPEG::Couple(TImageEnView* from, TImageEnView* to) {
  if (coupling_) return;
  coupling_ = true;
  to->SetZoom(from->Zoom());
  to->SetViewXY(from->ViewX(), from->ViewY());
  coupling_ = false;
}

void TVisualJPEG::SRViewChange(TImageEnView*, int) { Couple(SR, DS); }
void TVisualJPEG::DSViewChange(TImageEnView*, int) { Couple(DS, SR); }
