/*
 * Runs a scan from device search to finished picture, with a dialog for the scanner's options and
 * a progress window. IEAcquireFromScanner opens the first device found, shows TScanDialog on that
 * session and, after OK, calls IERunScan with the options the dialog left in the session. The
 * dialog treats the device as the source of truth: a change is sent to the session, then Rebuild
 * reads the options back and makes the controls anew. TScanPreview works in picture pixels, and
 * the dialog converts its rectangles to and from the device's area options. IERunScan acquires on
 * a worker thread while the calling thread keeps the windows alive.
 */
#include "platform/ieimage/views/iescandialog.h"

#include "platform/forms/cursors.h"
#include "platform/forms/modal.h"
#include "platform/forms/platformtexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Copies row by row through scanLine because QImage pads rows to a multiple of 4 bytes: a picture
// 5 pixels wide has 15 bytes of colour in a 16-byte row. The channels go by name, so the result is
// red, green, blue whatever the field order of TRGB.
QImage ToImage(const TIEBitmap& bitmap) {
  QImage img(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const TRGB* in = bitmap.RGBLine(y);
    uchar* out = img.scanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      out[3 * x] = in[x].r;
      out[3 * x + 1] = in[x].g;
      out[3 * x + 2] = in[x].b;
    }
  }
  return img;
}

// Decimals that show the steps of a fixed-point option.
int Decimals(const TScanOption& o) {
  if (o.type == TScanValueType::Int) return 0;
  if (o.constraint == TScanConstraint::Range && o.quant > 0) {
    int d = 0;
    // Multiplies the step by ten until it is whole within 1e-6, at most three times. A step of
    // 0.25 goes to 2.5 and then 25, which gives 2 decimals; a step of 1 gives 0.
    double q = o.quant;
    while (d < 3 && std::fabs(q - std::nearbyint(q)) > 1e-6) {
      q *= 10;
      ++d;
    }
    return d;
  }
  // Without a usable step there is nothing to derive the precision from, so two decimals are
  // shown.
  return 2;
}

QString NumberText(const TScanOption& o, double v) {
  QString text = QString::number(v, 'f', Decimals(o));
  const QString unit = ScanUnitSuffix(o.unit);
  return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

}  // namespace

// ---- the preview picture ----

TScanPreview::TScanPreview(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("ScanPreview"));
  setFixedSize(kSide, kSide);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setCursor(Qt::CrossCursor);
}

// The area is kept although it is in pixels of the previous picture, so a caller that changes the
// picture must set the area again. TScanDialog::Preview does so through Rebuild, which ends in
// ShowArea.
void TScanPreview::SetPicture(const QImage& picture) {
  picture_ = picture;
  Redraw();
}

void TScanPreview::SetArea(const QRectF& area) {
  area_ = area;
  Redraw();
}

void TScanPreview::Redraw() {
  QPixmap canvas(size());
  canvas.fill(palette().color(QPalette::Window));
  // An empty shown_ means that no picture is on the canvas; mousePressEvent relies on this to
  // refuse a drag.
  shown_ = {};
  if (!picture_.isNull()) {
    // Leaves 4 pixels free on each side. With a canvas of 308 x 308, a 600 x 400 picture is drawn
    // as 300 x 200 at left 4, top 54.
    const QSize fitted = picture_.size().scaled(size() - QSize(8, 8), Qt::KeepAspectRatio);
    shown_ = QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), QSizeF(fitted));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(shown_, picture_);
    if (!area_.isEmpty()) {
      // One factor serves both directions because the aspect ratio was kept. In the 600 x 400
      // example it is 0.5, so an area starting at x = 100 is drawn from 4 + 50 = 54.
      const double s = shown_.width() / picture_.width();
      const QRectF r(shown_.left() + area_.left() * s, shown_.top() + area_.top() * s, area_.width() * s,
                     area_.height() * s);
      p.setPen(QPen(QColor(255, 60, 60), 2, Qt::DashLine));
      p.drawRect(r);
    }
  }
  setPixmap(canvas);
}

// The inverse of the mapping in Redraw. It divides by the width of shown_, so a picture must be on
// show. Clamping lets the mouse leave the picture during a drag while the area stays within its
// edges.
QPointF TScanPreview::ToPicture(const QPointF& p) const {
  const double s = picture_.width() / shown_.width();
  return QPointF(std::clamp((p.x() - shown_.left()) * s, 0.0, double(picture_.width())),
                 std::clamp((p.y() - shown_.top()) * s, 0.0, double(picture_.height())));
}

void TScanPreview::mousePressEvent(QMouseEvent* event) {
  if (picture_.isNull() || shown_.isEmpty() || event->button() != Qt::LeftButton) return;
  dragging_ = true;
  dragStart_ = ToPicture(event->position());
}

void TScanPreview::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // Only the outline follows the mouse here; OnAreaDrawn waits for the release, so the device is
  // not asked to change its area at each movement. normalized() allows a drag in any direction,
  // such as from bottom right to top left.
  SetArea(QRectF(dragStart_, ToPicture(event->position())).normalized());
}

void TScanPreview::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return;
  dragging_ = false;
  // The size is measured in picture pixels, not screen pixels: at a drawing factor of 0.5, one
  // screen pixel of movement already counts as 2.
  const QRectF r = QRectF(dragStart_, ToPicture(event->position())).normalized();
  // A click without a drag keeps the area as it was.
  if (r.width() >= 2 && r.height() >= 2 && OnAreaDrawn) OnAreaDrawn(r);
  else Redraw();
}

// ---- the acquisition dialog ----

TScanDialog::TScanDialog(TScanSession& session, const QString& deviceTitle, QWidget* parent)
    : TForm(QStringLiteral("ScanDialog"), parent), session_(session) {
  SetCaption(PlatformText("sc_Title", "Scan") + QStringLiteral(" - ") + deviceTitle);
  Position = TPosition::MainFormCenter;
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFrameShape(QFrame::NoFrame);
  body->addWidget(scroll_, 1);

  auto* side = new QVBoxLayout;
  picture_ = new TScanPreview(this);
  picture_->OnAreaDrawn = [this](const QRectF& r) { Guarded([&] { AreaDrawn(r); }); };
  side->addWidget(picture_);
  preview_ = new QPushButton(PlatformText("sc_Preview", "Preview"), this);
  preview_->setObjectName(QStringLiteral("PreviewBtn"));
  connect(preview_, &QPushButton::clicked, this, [this] { Guarded([this] { Preview(); }); });
  side->addWidget(preview_);
  side->addStretch(1);
  body->addLayout(side);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  scan_ = new QPushButton(PlatformText("sc_Scan", "Scan"), this);
  scan_->setObjectName(QStringLiteral("ScanBtn"));
  scan_->setDefault(true);
  // Only closes the dialog with mrOk. The scan itself is run by IEAcquireFromScanner once the
  // dialog is gone.
  connect(scan_, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  cancel_ = new QPushButton(PlatformText("sc_Cancel", "Cancel"), this);
  cancel_->setObjectName(QStringLiteral("CancelBtn"));
  connect(cancel_, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  buttons->addWidget(scan_);
  buttons->addWidget(cancel_);
  outer->addLayout(buttons);

  // Must come last: Rebuild uses scroll_ and, through ShowArea, picture_.
  Rebuild();
}

QWidget* TScanDialog::OptionControl(const QString& name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

// Makes the option controls anew from the session's present state. It runs after each change,
// because setting one option can alter the values, limits or presence of others.
void TScanDialog::Rebuild() {
  // The new controls keep the scroll position and the focus of the old ones.
  const int scrolled = scroll_->verticalScrollBar()->value();
  QString focused;
  // The focus may sit on a child of the control, such as the line edit inside a spin box, so
  // ancestors count too. The option's name is remembered because the widget itself is about to be
  // replaced.
  for (const auto& [name, control] : controls_)
    if (QWidget* f = QApplication::focusWidget(); f && (f == control || control->isAncestorOf(f))) focused = name;
  options_ = session_.Options();
  // The map holds pointers into the old contents, so it is emptied before they are given up for
  // deletion.
  controls_.clear();
  // The old controls may be the sender of the change that led here: they go once the
  // event loop is back.
  if (QWidget* old = scroll_->takeWidget()) {
    // takeWidget hands ownership to this method. On the first call, from the constructor, it
    // returns null and there is nothing to remove.
    old->hide();
    old->deleteLater();
  }
  auto* content = new QWidget;
  auto* form = new QFormLayout(content);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (int row : ScanDialogRows(options_)) {
    // A copy, not a reference: the handlers below capture the option, and they must not depend on
    // options_, which the next Rebuild replaces.
    const TScanOption o = options_[size_t(row)];
    if (o.type == TScanValueType::Group) {
      auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(o.title.toHtmlEscaped()), content);
      form->addRow(title);
      continue;
    }
    // An option may have no readable value, or one of another type. The control then starts as
    // unchecked, empty text or 0.
    const std::optional<TScanValue> value = session_.Value(o);
    QWidget* control = nullptr;
    if (o.type == TScanValueType::Bool) {
      auto* box = new QCheckBox(o.title, content);
      box->setChecked(value && std::holds_alternative<bool>(*value) && std::get<bool>(*value));
      connect(box, &QCheckBox::clicked, this, [this, o](bool on) { Apply(o, on); });
      form->addRow(box);
      control = box;
    } else if (o.type == TScanValueType::String) {
      const QString text = value && std::holds_alternative<QString>(*value) ? std::get<QString>(*value) : QString();
      if (o.constraint == TScanConstraint::StringList) {
        auto* combo = new QComboBox(content);
        combo->addItems(o.strings);
        // A text that is not in the list gives index -1, which becomes the first entry.
        combo->setCurrentIndex(std::max(0, int(o.strings.indexOf(text))));
        // activated comes from the user's choice and not from setCurrentIndex, so filling the list
        // does not write to the device.
        connect(combo, &QComboBox::activated, this, [this, o](int i) { Apply(o, o.strings.value(i)); });
        control = combo;
      } else {
        auto* edit = new QLineEdit(text, content);
        connect(edit, &QLineEdit::editingFinished, this, [this, o, edit] { Apply(o, edit->text()); });
        control = edit;
      }
      form->addRow(o.title, control);
    } else {
      const double number = value && std::holds_alternative<double>(*value) ? std::get<double>(*value) : 0.0;
      if (o.constraint == TScanConstraint::WordList) {
        auto* combo = new QComboBox(content);
        int current = 0;
        for (size_t i = 0; i < o.words.size(); ++i) {
          combo->addItem(NumberText(o, o.words[i]));
          if (o.words[i] == number) current = int(i);
        }
        combo->setCurrentIndex(current);
        connect(combo, &QComboBox::activated, this, [this, o](int i) { Apply(o, o.words.at(size_t(i))); });
        control = combo;
      } else {
        auto* spin = new QDoubleSpinBox(content);
        // Set before the range and the value, because the spin box rounds both to its decimals:
        // with the default of two, a limit of 0.125 would be changed.
        spin->setDecimals(Decimals(o));
        if (o.constraint == TScanConstraint::Range) {
          spin->setRange(o.min, o.max);
          if (o.quant > 0) spin->setSingleStep(o.quant);
        } else {
          // Without this the spin box would keep its default range of 0 to 99.99 and cut the
          // device's value to fit.
          spin->setRange(-1e9, 1e9);
        }
        const QString unit = ScanUnitSuffix(o.unit);
        if (!unit.isEmpty()) spin->setSuffix(QLatin1Char(' ') + unit);
        spin->setValue(number);
        // valueChanged then waits until typing is finished. Otherwise each digit would reach
        // Apply, whose Rebuild replaces the spin box in the middle of the entry.
        spin->setKeyboardTracking(false);
        // Connected after setValue, so that showing the present value does not call Apply and
        // start another Rebuild.
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this, o](double v) { Apply(o, v); });
        control = spin;
      }
      form->addRow(o.title, control);
    }
    control->setObjectName(o.name);
    control->setToolTip(o.desc);
    controls_[o.name] = control;
  }
  scroll_->setWidget(content);
  // Wide enough that nothing needs scrolling sideways; as tall as the options need, up to a
  // height that fits a small screen (the rest scrolls).
  const QSize hint = content->sizeHint();
  scroll_->setMinimumSize(hint.width() + scroll_->verticalScrollBar()->sizeHint().width() + 4,
                          std::min(hint.height(), 620));
  // The scroll range follows the new contents once they are laid out.
  QScrollBar* bar = scroll_->verticalScrollBar();
  bar->setValue(scrolled);
  QTimer::singleShot(0, bar, [bar, scrolled] { bar->setValue(scrolled); });
  // Null when no option had the focus or when the option has vanished from the new list.
  if (QWidget* again = OptionControl(focused)) again->setFocus();
  ShowArea();
}

void TScanDialog::Apply(const TScanOption& option, const TScanValue& value) {
  Guarded([&] {
    QString error;
    if (!session_.SetValue(option, value, nullptr, &error))
      ShowErrorMessage(PlatformText("mt_ScanFailed", "The scan failed:") + QLatin1Char('\n') + error);
    // Always show what the device took (it may have rounded, or refused, or changed others).
    Rebuild();
  });
}

// Reads the four edges from the session and draws them on the preview. It depends on options_
// being current, since ScanFindArea gives indexes into that list. With no area options or no
// picture, the outline is removed.
void TScanDialog::ShowArea() {
  const auto area = ScanFindArea(options_);
  const QImage& img = picture_->Picture();
  if (!area || img.isNull()) return picture_->SetArea({});
  auto number = [this](int index) {
    const auto v = session_.Value(options_[size_t(index)]);
    return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : 0.0;
  };
  const QRectF rect(QPointF(number(area->tlx), number(area->tly)), QPointF(number(area->brx), number(area->bry)));
  picture_->SetArea(ScanAreaToPreview(*area, rect, img.width(), img.height()));
}

// Turns the drawn rectangle into device values and sets the edges one after another. Results are
// not checked here: Rebuild reads back what the device holds and moves the outline to match.
void TScanDialog::AreaDrawn(const QRectF& pixels) {
  const auto area = ScanFindArea(options_);
  const QImage& img = picture_->Picture();
  if (!area || img.isNull()) return;
  const QRectF r = ScanAreaFromPreview(*area, pixels, img.width(), img.height());
  const std::pair<int, double> values[] = {
      {area->tlx, r.left()}, {area->tly, r.top()}, {area->brx, r.right()}, {area->bry, r.bottom()}};
  for (const auto& [index, v] : values) {
    // Each change may move the others' limits: the options are read again every time.
    const std::vector<TScanOption> now = session_.Options();
    if (size_t(index) < now.size()) session_.SetValue(now[size_t(index)], v);
  }
  Rebuild();
}

// Scans with temporary settings and shows the result. True only when a picture arrived; a
// cancelled preview returns false without a message.
bool TScanDialog::Preview() {
  // Remember what the preview changes, to put it back afterwards.
  const std::vector<std::pair<int, TScanValue>> changes = ScanPreviewChanges(options_);
  std::vector<std::pair<int, TScanValue>> saved;
  for (const auto& [index, v] : changes) {
    // The old value is read just before it is overwritten. An option without a readable value is
    // changed but not put back.
    if (auto old = session_.Value(options_[size_t(index)])) saved.emplace_back(index, *old);
    const std::vector<TScanOption> now = session_.Options();
    session_.SetValue(now[size_t(index)], v);
  }
  TIEBitmap shot;
  QString error;
  const TScanStatus status = IERunScan(session_, shot, &error);
  // Runs before the status is looked at, so a failed or cancelled preview puts the settings back
  // as well.
  for (const auto& [index, v] : saved) {
    const std::vector<TScanOption> now = session_.Options();
    session_.SetValue(now[size_t(index)], v);
  }
  // The picture goes in before Rebuild, because ShowArea scales the outline by the picture's size.
  if (status == TScanStatus::Done) picture_->SetPicture(ToImage(shot));
  Rebuild();
  if (status == TScanStatus::Failed)
    ShowErrorMessage(PlatformText("mt_ScanFailed", "The scan failed:") + QLatin1Char('\n') + error);
  return status == TScanStatus::Done;
}

// ---- the scan with its progress window ----

TScanStatus IERunScan(TScanSession& session, TIEBitmap& bitmap, QString* error) {
  TForm window(QStringLiteral("ScanProgress"));
  window.SetCaption(PlatformText("sc_Scanning", "Scanning..."));
  window.Position = TForm::TPosition::MainFormCenter;
  window.setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new QProgressBar(&window);
  bar->setObjectName(QStringLiteral("ScanProgressBar"));
  bar->setRange(0, 1000);
  bar->setMinimumWidth(360);
  layout->addWidget(bar);
  auto* cancelButton = new QPushButton(PlatformText("sc_Cancel", "Cancel"), &window);
  cancelButton->setObjectName(QStringLiteral("CancelBtn"));
  layout->addWidget(cancelButton, 0, Qt::AlignRight);

  // These three are shared by both threads while the scan runs, hence atomic. The widgets are
  // touched only by the calling thread.
  std::atomic<bool> cancel{false};
  std::atomic<double> progress{0.0};
  std::atomic<bool> done{false};
  QObject::connect(cancelButton, &QPushButton::clicked, &window, [&] {
    cancel = true;
    cancelButton->setEnabled(false);
  });
  // Closing the window stops the scan too; the window goes once the scan has stopped.
  window.OnCloseQuery = [&](QObject*, bool& canClose) {
    cancel = true;
    canClose = done;
  };
  window.show();

  // Plain variables written by the worker; they may be read only after join.
  TIEBitmap result;
  QString reason;
  TScanStatus status = TScanStatus::Failed;
  std::thread worker([&] {
    status = session.Acquire(result, cancel, [&](double p) { progress = p; }, &reason);
    // Set last, after Acquire has returned, because it makes the timer end the loop.
    done = true;
  });
  QEventLoop loop;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    const double p = progress;
    // A negative progress means the amount is unknown: the range 0 to 0 turns the bar into a
    // moving busy indicator. Otherwise 0.42 shows as 420 of 1000.
    if (p < 0) bar->setRange(0, 0);
    else {
      bar->setRange(0, 1000);
      bar->setValue(int(p * 1000));
    }
    if (done) loop.quit();
  });
  timer.start(30);
  loop.exec();
  // Waits for the worker to finish, which makes status, result and reason ready to read and lets
  // the locals it refers to go out of scope.
  worker.join();
  window.hide();
  if (status == TScanStatus::Done) bitmap = std::move(result);
  if (status == TScanStatus::Failed && error) *error = reason;
  return status;
}

// Uses the first device in the list. bitmap changes only for Acquired; *error is filled only for
// Failed, when opening or scanning went wrong.
TScanOutcome IEAcquireFromScanner(TIEBitmap& bitmap, QString* error) {
  // Finding the devices may take SANE a few seconds (network scanners answer late).
  struct TBusy {
    TBusy() { SetScreenCursor(crHourGlass); }
    ~TBusy() { Done(); }
    // Can be called twice: the flag keeps the destructor from setting the cursor again after the
    // explicit call. On an early return the destructor alone restores it.
    void Done() {
      if (on) SetScreenCursor(crDefault);
      on = false;
    }
    bool on = true;
  } busy;
  TScanSession session;
  if (!session.Started()) return TScanOutcome::NoScanner;
  const std::vector<TScanDeviceInfo> devices = session.Devices();
  if (devices.empty()) return TScanOutcome::NoScanner;
  QString reason;
  if (!session.Open(devices.front().name, &reason)) {
    if (error) *error = reason;
    return TScanOutcome::Failed;
  }
  busy.Done();
  {
    // The inner block destroys the dialog before the progress window appears, while the session
    // stays open for the scan.
    TScanDialog dialog(session, devices.front().title);
    if (dialog.ShowModal() != mrOk) return TScanOutcome::Cancelled;
  }
  TIEBitmap picture;
  switch (IERunScan(session, picture, &reason)) {
    case TScanStatus::Done:
      bitmap = std::move(picture);
      return TScanOutcome::Acquired;
    case TScanStatus::Cancelled: return TScanOutcome::Cancelled;
    default:
      if (error) *error = reason;
      return TScanOutcome::Failed;
  }
}
