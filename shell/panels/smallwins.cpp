/*
 * Builds three small windows in code and connects their controls to their own methods. The About
 * window derives its picture and mail address from one language index, which ApplyLanguage stores
 * and the link click reads later. The full-screen window holds an image view, and both Esc and a
 * click end in Close. The colour window keeps one current colour and reports to its user through
 * the callbacks Apply and Finish, either of which may be left unset.
 */
#include "shell/panels/smallwins.h"

#include "platform/forms/cursors.h"
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/paths.h"
#include "shell/core/mainform.h"
#include "shell/core/messages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

// The constructors do not set these pointers, so whoever creates a window has to store it here.
TAboutLumerel* AboutLumerel = nullptr;
TFull* Full = nullptr;
TSTC* STC = nullptr;

namespace {

// Loads a picture of the program folder into a bitmap; a missing or unreadable file leaves
// the bitmap empty (the window then shows its background).
void LoadPicture(const QString& name, TBitmap32& into) {
  // Emptied first, so that the early return for a missing file does not leave the previous picture
  // in place.
  into.SetSize(0, 0);
  const QString path = ProgramPath(name);
  if (!FileExists(path)) return;
  try {
    TImageEnIO io;
    io.LoadFromFile(path.toStdString());
    IEAs24(io.IEBitmap()).AssignTo(into, false);
  } catch (const std::exception&) {
    // The failure may come after the bitmap was partly filled, so it is emptied again.
    into.SetSize(0, 0);
  }
}

}  // namespace

// ---- TAboutLumerel ----

TAboutLumerel::TAboutLumerel() : TForm(QStringLiteral("AboutLumerel")) {
  Position = TPosition::MainFormCenter;
  SetCaption(QStringLiteral("About"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(480, 300);
  Image1 = new TImage32(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 480, 300);
  Image1->SetScaleMode(smStretch);
  Image1->SetBackground(0xFF1D4F8Fu);
  // The labels are created after Image1 because later siblings stack on top in Qt; the picture
  // covers the whole window and would otherwise hide them.
  Label2 = new TLabel(this, QStringLiteral("Label2"), this);
  Label2->SetCaption(QString::fromUtf8("Программа для обработки и оформления фотографий"));
  Label2->setGeometry(20, 236, 440, 20);
  Label2->setStyleSheet(QStringLiteral("color: white;"));
  Label1 = new TLabel(this, QStringLiteral("Label1"), this);
  Label1->SetCaption(QStringLiteral("Lumerel 2.25 - Tarnwick Software"));
  Label1->setGeometry(20, 276, 300, 18);
  Label1->setStyleSheet(QStringLiteral("color: white; text-decoration: underline;"));
  Label1->setCursor(Qt::PointingHandCursor);
  Label1->OnClick = [this](QObject* s) { Label1Click(s); };
  // Has to come last, as it uses both labels and the image. It also loads the first picture.
  ApplyLanguage(0);
}

QString TAboutLumerel::PictureFile(int languageIndex) {
  return languageIndex == 1 ? QStringLiteral("Splash02.jpg")
         : languageIndex >= 2 ? QStringLiteral("InterSplash2.jpg")
                              : QStringLiteral("Splash.jpg");
}

// Only index 2 has its own address, although indexes above 2 share its picture.
QString TAboutLumerel::SupportAddress(int languageIndex) {
  return languageIndex == 2 ? QString::fromLatin1(kSupportEmailFrench) : QString::fromLatin1(kSupportEmail);
}

void TAboutLumerel::ApplyLanguage(int languageIndex) {
  languageIndex_ = languageIndex;
  const bool file = languageIndex != 0;
  Label2->SetVisible(!file);
  Label1->move(file ? QPoint(160, 276) : QPoint(20, 276));
  const QString picture = PictureFile(languageIndex);
  // The file is read only when its name changes: going from language 2 to 3 keeps the same
  // picture. The name is stored before loading, so a failed load is not repeated for the same
  // name.
  if (picture != picture_) {
    picture_ = picture;
    LoadPicture(picture, Image1->Bitmap());
    Image1->Bitmap().NewResampler<TDraftResampler>();
    Image1->Bitmap().Changed();
    Image1->Invalidate();
  }
}

void TAboutLumerel::Label1Click(QObject*) {
  const QUrl mail(QStringLiteral("mailto:") + SupportAddress(languageIndex_));
  // The error text comes from the main window, so without one a failure to open the mail program
  // passes silently.
  if (!WebPageOpener()(mail) && MainForm) ShowMessage(MainForm->Messages("sm_PageFailed") + "\n" + mail.toString());
}

// ---- TFull ----

TFull::TFull() : TForm(QStringLiteral("Full")) {
  SetCaption(QStringLiteral("Full"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowState(Qt::WindowMaximized);
  setStyleSheet(QStringLiteral("background: black;"));
  auto* layout = new QVBoxLayout(this);
  // Without this the layout's default margins would leave a border around the image.
  layout->setContentsMargins(0, 0, 0, 0);
  Image321 = new TImage32(this);
  Image321->setObjectName(QStringLiteral("Image321"));
  Image321->SetBackground(0xFF000000u);
  Image321->SetScaleMode(smResize);
  Image321->SetBitmapAlign(baCenter);
  Image321->OnClick = [this](TCustomImage32*) { Image321Click(); };
  layout->addWidget(Image321);
  // The whole screen the window opens on.
  OnShow = [this](QObject*) {
    // Runs at each show, so the window follows the screen it is on at that moment.
    if (QScreen* s = screen()) setGeometry(s->geometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    activateWindow();
  };
}

// Takes 27 for Esc, not Qt's key value, which is a different number; keyPressEvent does the
// translation.
void TFull::FormKeyDown(int key) {
  if (key == 27) Close();
}

void TFull::Image321Click() { Close(); }

void TFull::keyPressEvent(QKeyEvent* event) {
  // Key preview: the window sees every key first; only Esc does anything.
  if (event->key() == Qt::Key_Escape) Guarded([this] { FormKeyDown(27); });
  // Accepted even when the key does nothing, so that it does not travel on to a parent widget.
  event->accept();
}

// ---- TSTC ----

TSTC::TSTC() : TForm(QStringLiteral("STC")) {
  SetCaption(QString::fromUtf8("Выбор цвета"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  Label1 = new TLabel(this, QStringLiteral("Label1"), this);
  Label1->SetCaption(QString::fromUtf8("Укажите желаемый цвет на изображении.\r\nДля применения - кликните левой кнопкой мыши."));
  Label1->setWordWrap(true);
  layout->addWidget(Label1);
  auto* row = new QHBoxLayout;
  BordColor = new TPanel(this, QStringLiteral("BordColor"), this);
  BordColor->setFixedSize(60, 28);
  BordColor->setFrameShape(QFrame::Box);
  // Needed for the swatch to paint the palette's Window colour that SetColor changes.
  BordColor->setAutoFillBackground(true);
  row->addWidget(BordColor);
  row->addStretch(1);
  Button2 = new TButton(this, QStringLiteral("Button2"), this);
  Button2->SetCaption(QString::fromUtf8("ОК"));
  Button2->Default = true;
  Button2->OnClick = [this](QObject* s) { Button2Click(s); };
  row->addWidget(Button2);
  Button1 = new TButton(this, QStringLiteral("Button1"), this);
  Button1->SetCaption(QString::fromUtf8("Отмена"));
  Button1->Cancel = true;
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  row->addWidget(Button1);
  layout->addLayout(row);
  resize(380, 110);
  // BordColor must exist by now, because SetColor reads and replaces its palette.
  SetColor(clBlack);
}

// Only stores and shows the colour; Apply is not called until "ОК". Red is in the lowest byte, so
// 0x00FF8000 gives red 0, green 128 and blue 255.
void TSTC::SetColor(TColor color) {
  color_ = color;
  QPalette pal = BordColor->palette();
  pal.setColor(QPalette::Window, QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
  BordColor->setPalette(pal);
}

void TSTC::Button2Click(QObject*) {
  // Calling an empty std::function throws, hence the checks. The colour is handed over before
  // Finish ends the picking and the window closes.
  if (Apply) Apply(color_);
  if (Finish) Finish();
  Close();
}

void TSTC::Button1Click(QObject*) {
  if (Finish) Finish();
  Close();
}
