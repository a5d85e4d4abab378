/*
 * Lets the user edit the slideshow settings and runs the full-screen show. The dialog hands its
 * settings over through kConfygFile, which the show reads on activation together with the file
 * names then in the browser's grid. Clicks, keys, menu items and a timer ask the sequence for a
 * step, and ShowStep loads that photo and starts the change from FFrom to FTo. A second timer
 * draws the frames in between, until FinishTransition makes the new photo the starting picture of
 * the following change.
 */
#include "browser/slideshow.h"

#include "browser/form1.h"
#include "platform/forms/modal.h"
#include "platform/forms/platformtexts.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

TSlideOpt* SlideOpt = nullptr;
TSlideForm* SlideForm = nullptr;

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Builds the controls with manual advance and random effects checked. These are only starting
// values: FormActivate replaces them with the stored options.
TSlideOpt::TSlideOpt() : TForm("SlideOpt") {
  SetCaption(U("Настройки слайд-шоу"));
  Position = TPosition::OwnerFormCenter;
  setWindowFlag(Qt::Dialog);
  auto* layout = new QVBoxLayout(this);
  GroupBox1 = new TGroupBox(this, "GroupBox1", this);
  GroupBox1->SetCaption(U("Эффекты перехода"));
  auto* effects = new QVBoxLayout(GroupBox1);
  TbeRandom = new TRadioButton(this, "TbeRandom", GroupBox1);
  TbeRandom->SetCaption(U("В случайном порядке"));
  TbeRandom->SetChecked(true);
  TbeOneBy = new TRadioButton(this, "TbeOneBy", GroupBox1);
  TbeOneBy->SetCaption(U("Последовательно"));
  TbeSingle = new TRadioButton(this, "TbeSingle", GroupBox1);
  TbeSingle->SetCaption(U("Выбрать один эффект"));
  SingleTrans = new TComboBox(this, "SingleTrans", GroupBox1);
  SingleTrans->SetItems(TransitionNames());
  for (QWidget* w : std::initializer_list<QWidget*>{TbeRandom, TbeOneBy, TbeSingle, SingleTrans}) effects->addWidget(w);
  layout->addWidget(GroupBox1);

  GroupBox2 = new TGroupBox(this, "GroupBox2", this);
  GroupBox2->SetCaption(U("Смена слайдов"));
  auto* speed = new QGridLayout(GroupBox2);
  SpKey = new TRadioButton(this, "SpKey", GroupBox2);
  SpKey->SetCaption(U("Вручную - мышью или через Enter"));
  SpKey->SetChecked(true);
  SpPanel = new TRadioButton(this, "SpPanel", GroupBox2);
  SpPanel->SetCaption(U("Вручную - через панель управления"));
  SpPanel->SetVisible(false);
  SpAuto = new TRadioButton(this, "SpAuto", GroupBox2);
  SpAuto->SetCaption(U("Автоматически через"));
  SeTime = new TSpinUpDown(this, "SeTime", 1, 100, 2, GroupBox2);
  Label1 = new TLabel(this, "Label1", GroupBox2);
  Label1->SetCaption(U("секунд"));
  speed->addWidget(SpKey, 0, 0, 1, 3);
  speed->addWidget(SpAuto, 1, 0);
  speed->addWidget(SeTime, 1, 1);
  speed->addWidget(Label1, 1, 2);
  layout->addWidget(GroupBox2);

  auto* colour = new QHBoxLayout;
  Label2 = new TLabel(this, "Label2", this);
  Label2->SetCaption(U("Цвет фона:"));
  BackColor = new TColorSelector(this, "BackColor", this);
  BackColor->SetHint(U("Выбрать цвет"));
  colour->addWidget(Label2);
  colour->addWidget(BackColor);
  colour->addStretch(1);
  layout->addLayout(colour);
  TeRepeat = new TCheckBox(this, "TeRepeat", this);
  TeRepeat->SetCaption(U("Повторять слайд-шоу после просмотра"));
  HideCurs = new TCheckBox(this, "HideCurs", this);
  HideCurs->SetCaption(U("Скрывать курсор мыши во время показа"));
  layout->addWidget(TeRepeat);
  layout->addWidget(HideCurs);
  auto* buttons = new QHBoxLayout;
  btbtnOK = new TButton(this, "btbtnOK", this);
  btbtnOK->SetCaption("OK");
  btbtnOK->ModalResult = mrOk;
  btbtnOK->Default = true;
  btbtnCancel = new TButton(this, "btbtnCancel", this);
  btbtnCancel->SetCaption(U("Отмена"));
  btbtnCancel->ModalResult = mrCancel;
  btbtnCancel->Cancel = true;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOK);
  buttons->addWidget(btbtnCancel);
  layout->addLayout(buttons);

  OnActivate = [this](QObject* s) { FormActivate(s); };
  btbtnOK->OnClick = [this](QObject* s) { btbtnOKClick(s); };
  btbtnCancel->OnClick = [this](QObject* s) { btbtnCancelClick(s); };
  // Runs last because it selects an entry of SingleTrans, which has to exist and be filled by
  // then.
  FormCreate(this);
}

void TSlideOpt::FormCreate(QObject*) { SingleTrans->SetItemIndex(0); }

// Puts the stored options into the controls, dropping edits that were not saved. Cancel calls it
// for that reason.
void TSlideOpt::FormActivate(QObject*) {
  const TSlideOptions o = ReadSlideOptions(TMemIniFile(ReadPath(kConfygFile)));
  TeRepeat->SetChecked(o.repeat);
  HideCurs->SetChecked(o.hideCursor);
  (o.autoAdvance ? SpAuto : SpKey)->SetChecked(true);
  SeTime->SetPosition(o.time);
  BackColor->SetColor(o.color);
  if (o.single == kSingleRandom) {
    TbeRandom->SetChecked(true);
  } else if (o.single == kSingleInOrder) {
    TbeOneBy->SetChecked(true);
  } else {
    TbeSingle->SetChecked(true);
    // ReadSlideOptions has limited the number to 0..10, so it matches an entry of the list. The
    // two other modes leave the list's selection as it is.
    SingleTrans->SetItemIndex(o.single);
  }
}

TSlideOptions TSlideOpt::OptionsFromControls() const {
  TSlideOptions o;
  o.repeat = TeRepeat->Checked();
  o.hideCursor = HideCurs->Checked();
  o.autoAdvance = SpAuto->Checked();
  o.time = SeTime->Position();
  o.color = BackColor->Color();
  // ItemIndex is -1 when nothing is selected, the same number as kSingleInOrder. Raising it to 0
  // keeps a single effect from being stored as the in-order mode.
  o.single = TbeRandom->Checked() ? kSingleRandom : TbeOneBy->Checked() ? kSingleInOrder : std::max(0, SingleTrans->ItemIndex());
  return o;
}

void TSlideOpt::btbtnOKClick(QObject*) {
  // The other sections stay as they were read. A file that cannot be written is named;
  // the window closes all the same.
  TMemIniFile ini(ReadPath(kConfygFile));
  // The file may be read from one place and written to another. Only the name changes here;
  // passing false keeps the sections already in memory instead of loading them from the new name.
  ini.Rename(WritePath(kConfygFile), false);
  WriteSlideOptions(ini, OptionsFromControls());
  TFileFailure why;
  if (!ini.TryUpdateFile(&why)) ReportUnsavedSettings({{ini.FileName(), why}});
}

void TSlideOpt::btbtnCancelClick(QObject* sender) { FormActivate(sender); }

TSlideImage::TSlideImage(QWidget* parent) : QWidget(parent) {
  setObjectName("BImage");
  // Qt no longer clears the background before painting, which avoids flicker between frames. In
  // return paintEvent has to cover the whole widget on each path.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSlideImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (Frame.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  // Frames are made in the widget's size and are copied as they are; one left from before a resize
  // is stretched to fit.
  if (Frame.size() == size()) p.drawImage(0, 0, Frame);
  else p.drawImage(rect(), Frame);
}

void TSlideImage::mouseReleaseEvent(QMouseEvent* e) {
  // Only the left button advances, since the right one opens the popup menu.
  if (e->button() == Qt::LeftButton && OnClick) OnClick();
}

TSlideForm::TSlideForm() : TForm("SlideForm") {
  SetCaption(U("Слайд-шоу"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowState(Qt::WindowFullScreen);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  BImage = new TSlideImage(this);
  layout->addWidget(BImage);
  PopupMenu1 = new TPopupMenu(this, "PopupMenu1");
  N1 = new TMenuItem(this, "N1", U("Следующий слайд"));
  N1->SetShortCut(QKeySequence(Qt::Key_Return));
  N2 = new TMenuItem(this, "N2", U("Предыдущий слайд"));
  N3 = new TMenuItem(this, "N3", "-");
  N4 = new TMenuItem(this, "N4", U("Закрыть"));
  N4->SetShortCut(QKeySequence(Qt::Key_Escape));
  for (TMenuItem* m : {N1, N2, N3, N4}) PopupMenu1->Add(m);
  BImage->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(BImage, &QWidget::customContextMenuRequested, BImage, [this](const QPoint& p) {
    // The signal gives a point inside BImage, while the menu is placed in screen coordinates.
    const QPoint g = BImage->mapToGlobal(p);
    PopupMenu1->Popup(g.x(), g.y());
  });
  // Both timers start switched off: FormActivate sets the interval of this one and enables it for
  // a timed show, and ShowStep starts Animator for each change.
  STima = new TTimer(this, "STima", 2000, false);
  Animator = new TTimer(this, "Animator", 15, false);
  BImage->OnClick = [this] { Guarded([this] { BImageClick(BImage); }); };
  N1->OnClick = [this](QObject* s) { BImageClick(s); };
  N2->OnClick = [this](QObject* s) { N2Click(s); };
  N4->OnClick = [this](QObject* s) { N4Click(s); };
  STima->OnTimer = [this](QObject* s) { STimaTimer(s); };
  Animator->OnTimer = [this](QObject*) { AnimateFrame(); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  OnClose = [this](QObject* s, TCloseAction& a) { FormClose(s, a); };
}

// Centres the photo on a background of the given size, keeping its proportions. A 4000x3000 photo
// on 1920x1080 becomes 1440x1080 with 240 pixels of background on either side; a photo smaller
// than the screen is enlarged. Equal canvas sizes let FFrom and FTo be combined directly.
QImage TSlideForm::Canvas(const QImage& photo, QSize size, TColor background) {
  const TColor rgb = ColorToRGB(background);
  QImage canvas(size, QImage::Format_RGB32);
  canvas.fill(QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
  // Without a photo the plain background is the result, which FormActivate uses as the first
  // FFrom. An empty size gives a null image that cannot be painted on.
  if (photo.isNull() || size.isEmpty()) return canvas;
  const QSize fitted = photo.size().scaled(size, Qt::KeepAspectRatio);
  const QRect target(QPoint((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
  QPainter p(&canvas);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, photo);
  return canvas;
}

// Starts the show from the beginning: options, file list and sequence are all taken anew, so
// effects and position of an earlier run do not carry over.
void TSlideForm::FormActivate(QObject*) {
  FOptions = ReadSlideOptions(TMemIniFile(ReadPath(kConfygFile)));
  QStringList paths;
  if (Form1)
    for (int i = 0; i < Form1->ImageEnMView1->ImageCount(); ++i) paths << Form1->ImageEnMView1->ImageFileName(i);
  FSequence = std::make_unique<TSlideSequence>(paths, FOptions.single, FOptions.repeat);
  // The whole screen, without a border.
  if (isVisible() && screen()) {
    setGeometry(screen()->geometry());
    setWindowState(Qt::WindowFullScreen);
  }
  BImage->setCursor(FOptions.hideCursor ? Qt::BlankCursor : Qt::ArrowCursor);
  // The first photo has no predecessor, so it changes in from an empty canvas in the background
  // colour.
  FFrom = Canvas({}, BImage->size(), FOptions.color);
  BImage->Frame = FFrom;
  FEndPending = false;
  // Lets the window appear with that background before the first photo is loaded, which can take a
  // while.
  QApplication::processEvents();
  if (FOptions.autoAdvance) {
    STima->SetInterval(FOptions.IntervalSeconds() * 1000);
    // Enabled before the first step, because ShowStep looks at this timer to decide whether a load
    // error opens a message box.
    STima->SetEnabled(true);
  }
  BImageClick(BImage);
}

// Jumps to the end of a running change, whether its time is up or another step cuts it short. Does
// nothing when no change is running, so callers need not check.
void TSlideForm::FinishTransition() {
  if (!FTransitionRunning) return;
  Animator->SetEnabled(false);
  FTransitionRunning = false;
  BImage->Frame = FTo;
  // The photo now on screen is where the next change starts.
  FFrom = FTo;
  BImage->update();
}

void TSlideForm::AnimateFrame() {
  if (!FTransitionRunning) return;
  // Progress comes from the clock and not from the number of ticks, so slow drawing drops frames
  // but does not lengthen the change.
  const double t = double(FClock.elapsed()) / kTransitionMs;
  if (t >= 1) {
    FinishTransition();
    return;
  }
  QImage frame;
  DrawTransitionFrame(FTransition, FFrom, FTo, t, frame);
  BImage->Frame = frame;
  // Painted at once rather than queued, so each computed frame reaches the screen before the next
  // tick.
  BImage->repaint();
}

void TSlideForm::ShowStep(const TSlideSequence::TStep& step) {
  // Has to come before FTo is replaced: it moves the unfinished photo into FFrom, so the new
  // change starts from that photo and not from an older one.
  FinishTransition();
  FLastTransition = step.transition;
  FLastPhoto = step.photo;
  if (step.photo >= 0 && Form1) {
    const QString path = Form1->ImageEnMView1->ImageFileName(step.photo);
    TImageEnIO io;
    bool loaded = false;
    try {
      io.LoadFromFile(path.toStdString());
      // Stays false after a failed load: the previous picture remains, and as the sequence has
      // already moved on, the next advance tries the following photo.
      loaded = true;
    } catch (const std::exception& e) {
      // A timed show goes on without a box; a manual one says why the photo is missing.
      if (!STima->Enabled()) ShowMessage(ExceptionText(e));
    }
    if (loaded) {
      // Chosen once per change and reused by AnimateFrame, so random parts stay the same from
      // frame to frame.
      FTransition = SlideTransitionSettings(step.transition, DefaultRandom());
      FTo = Canvas(ToQImage(io.IEBitmap()), BImage->size(), FOptions.color);
      FTransitionRunning = true;
      // Started after loading and scaling, so their time is not taken from the change.
      FClock.start();
      Animator->SetEnabled(true);
      AnimateFrame();
    }
  }
  // The last photo stays on screen until the next advance ends the show.
  if (step.finished) {
    // With three photos, index 2 arrives with finished set and waits here. A step without a photo,
    // as with an empty list or only GIF files left, has nothing to wait for and ends the show.
    if (step.photo >= 0) FEndPending = true;
    else EndShow();
  }
}

void TSlideForm::EndShow() {
  FEndPending = false;
  FinishTransition();
  // A modal show ends through its result, mrOk here and mrCancel in N4Click, which lets the caller
  // tell a completed show from one that was broken off.
  if (InModal()) SetModalResult(mrOk);
  else Close();
}

// The common way forward for mouse, keys, menu, timer and the first slide. A pending end is
// checked first, as the sequence has no photo left then.
void TSlideForm::BImageClick(QObject*) {
  if (FEndPending) EndShow();
  else if (FSequence) ShowStep(FSequence->Next(DefaultRandom()));
}

void TSlideForm::N2Click(QObject*) {
  // Going back from the last photo cancels the pending end; otherwise the next advance would close
  // the show instead of showing that photo again.
  FEndPending = false;
  if (FSequence) ShowStep(FSequence->Previous(DefaultRandom()));
}

void TSlideForm::N4Click(QObject*) {
  FinishTransition();
  if (InModal()) SetModalResult(mrCancel);
  else Close();
}

void TSlideForm::STimaTimer(QObject* sender) { BImageClick(sender); }

void TSlideForm::FormClose(QObject*, TCloseAction&) {
  // Both timers are stopped so that no tick loads or draws a slide after closing. Clearing the
  // flag as well makes a late AnimateFrame return at once.
  STima->SetEnabled(false);
  Animator->SetEnabled(false);
  FTransitionRunning = false;
  setCursor(Qt::ArrowCursor);
}

void TSlideForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // The keys call the same handlers as the menu items, so both ways of control behave alike;
    // other keys go to the base form.
    case Qt::Key_Escape: Guarded([this] { N4Click(this); }); return;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: Guarded([this] { BImageClick(this); }); return;
    case Qt::Key_Backspace: Guarded([this] { N2Click(this); }); return;
    default: TForm::keyPressEvent(event);
  }
}
