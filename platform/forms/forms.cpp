#include "platform/forms/forms.h"

#include "platform/forms/controls.h"
#include "platform/forms/platformtexts.h"
#include "platform/forms/modal.h"
#include "platform/rtl/sysutils.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHideEvent>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cstdint>
#include <cstdio>

// ---- exceptions ---------------------------------------------------------------------

namespace {

void ShowError(const QString& text) noexcept {
  try {
    MessageBox(text, ApplicationTitle(), MB_OK | MB_ICONERROR);
  } catch (...) {
    // The error box itself failed: there is no one left to tell but the console.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
}

}  // namespace

void HandleException(const std::exception& e) { ShowError(ExceptionText(e)); }

void HandleUnknownException() { ShowError(PlatformText("dlg_UnknownError", "Unknown error")); }

// ---- TForm --------------------------------------------------------------------------

namespace {

// The windows in a modal showing, innermost last.
std::vector<TForm*>& ModalStack() {
  static std::vector<TForm*> stack;
  return stack;
}

}  // namespace

TForm::TForm(const QString& name, QWidget* parent)
    : QWidget(parent, Qt::Window), TComponent(this, nullptr, name) {
  Screen().forms_.push_back(this);
  if (TApplication* app = Application(); app && !app->mainForm_) app->mainForm_ = this;
}

TForm::~TForm() {
  std::erase(Screen().forms_, this);
  std::erase(ModalStack(), this);
  if (TApplication* app = Application(); app && app->mainForm_ == this) app->mainForm_ = nullptr;
}

TModalResult TForm::ShowModal() { return ModalService().ShowModal(*this); }

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (inModal_ && result != mrNone && loop_) loop_->quit();
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery && !Guarded([&] { OnCloseQuery(this, canClose); })) return false;
  return canClose;
}

TCloseAction TForm::DoClose() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose && !Guarded([&] { OnClose(this, action); })) return TCloseAction::caNone;
  return action;
}

void TForm::BeginModal() {
  modalResult_ = mrNone;
  inModal_ = true;
  ModalStack().push_back(this);
}

void TForm::EndModal() {
  inModal_ = false;
  std::erase(ModalStack(), this);
  hide();
  setWindowModality(Qt::NonModal);
}

TModalResult TForm::RunModalLoop() {
  BeginModal();
  setWindowModality(Qt::ApplicationModal);
  show();
  QEventLoop loop;
  loop_ = &loop;
  for (;;) {
    if (modalResult_ == mrNone) loop.exec(QEventLoop::DialogExec);
    // The program ending (or the loop ending from outside) cancels the showing.
    if ((Application() && Application()->Terminated()) || modalResult_ == mrNone) {
      modalResult_ = mrCancel;
      break;
    }
    const TCloseAction action = CloseQuery() ? DoClose() : TCloseAction::caNone;
    if (action != TCloseAction::caNone) break;
    modalResult_ = mrNone;
  }
  loop_ = nullptr;
  EndModal();
  return modalResult_;
}

TModalResult TForm::RunScriptedShowing(const std::function<void(TForm&)>& script,
                                       TModalResult fallback) {
  BeginModal();
  show();
  if (script) Guarded([&] { script(*this); });
  if (modalResult_ == mrNone) modalResult_ = fallback;
  const TCloseAction action = CloseQuery() ? DoClose() : TCloseAction::caNone;
  const TModalResult result = action == TCloseAction::caNone ? mrNone : modalResult_;
  EndModal();
  return result;
}

bool TForm::SetStrProp(const QString& prop, const QString& value) {
  if (SameText(prop, QStringLiteral("Caption"))) {
    SetCaption(value);
    return true;
  }
  if (SameText(prop, QStringLiteral("Hint"))) {
    setToolTip(value);
    return true;
  }
  return TComponent::SetStrProp(prop, value);
}

std::optional<QString> TForm::GetStrProp(const QString& prop) const {
  if (SameText(prop, QStringLiteral("Caption"))) return Caption();
  if (SameText(prop, QStringLiteral("Hint"))) return toolTip();
  return TComponent::GetStrProp(prop);
}

void TForm::SetDialogClientSize(int w, int h) {
  setWindowFlag(Qt::Dialog);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(w, h);
}

QWidget* TForm::PlacementOwner() const {
  TApplication* app = Application();
  TForm* main = app ? app->MainForm() : nullptr;
  QWidget* over = nullptr;
  switch (Position) {
    case TPosition::Designed:
    case TPosition::ScreenCenter:
      return nullptr;
    case TPosition::MainFormCenter:
      over = main;
      break;
    case TPosition::OwnerFormCenter: {
      if (ShowingOwner && ShowingOwner->isVisible()) over = ShowingOwner->window();
      const auto& stack = ModalStack();
      for (auto it = stack.rbegin(); it != stack.rend() && !over; ++it)
        if (*it != this && (*it)->isVisible()) over = *it;
      if (!over) over = main;
      break;
    }
  }
  // A hidden owner (the main window during start-up) leaves the screen to centre on.
  return over && over != this && over->isVisible() ? over : nullptr;
}

QRect TForm::PlacementArea() const {
  const QWidget* over = PlacementOwner();
  TApplication* app = Application();
  const TForm* main = app ? app->MainForm() : nullptr;
  const QScreen* screen = over ? over->screen() : (main && main != this ? main->screen() : this->screen());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

QMargins TForm::FrameMargins() const {
  const auto margins = [](const QWidget& w) {
    const QRect frame = w.frameGeometry(), client = w.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
  };
  if (frameGeometry() != geometry() || (windowFlags() & Qt::FramelessWindowHint)) return margins(*this);
  TApplication* app = Application();
  const TForm* main = app ? app->MainForm() : nullptr;
  if (!main || main == this || !main->isVisible()) return QMargins();
  return margins(*main);
}

QMargins TForm::PlacementFrame() const {
  const QMargins real = FrameMargins();
  if (windowFlags() & Qt::FramelessWindowHint) return real;
  return QMargins(std::max(real.left(), kAssumedFrameMargins.left()), std::max(real.top(), kAssumedFrameMargins.top()),
                  std::max(real.right(), kAssumedFrameMargins.right()),
                  std::max(real.bottom(), kAssumedFrameMargins.bottom()));
}

void TForm::FitToScreen() {
  const QRect room = PlacementArea();
  if (room.isEmpty()) return;
  QSize minimum = minimumSize();
  if (layout()) minimum = minimum.expandedTo(layout()->totalMinimumSize());
  const QMargins frame = PlacementFrame();
  // The window manager gives a maximised or full-screen window the screen (setting its size
  // would end that state); it is fitted once restored.
  if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
  // Once the window is framed, pos() is the frame's corner and the client area lies the
  // frame's margins within it; before that (the window manager has not framed it yet), the
  // client area is where the window system will put it, and it is placed as such.
  const bool framed = frameGeometry() != geometry();
  const QMargins real = FrameMargins();
  const QPoint offset(real.left(), real.top());
  const QRect client = framed ? QRect(pos() + offset, size()) : geometry();
  const QRect fitted = FitWindowToRoom(client, minimum, room, frame);
  if (fitted == client) return;
  if (!framed) {
    setGeometry(fitted);
    return;
  }
  if (fitted.size() != size()) resize(fitted.size());
  if (fitted.topLeft() != client.topLeft()) move(fitted.topLeft() - offset);
}

QRect FitWindowToRoom(const QRect& client, QSize minimum, const QRect& room, const QMargins& frame) {
  if (room.isEmpty()) return client;
  const int frameW = frame.left() + frame.right(), frameH = frame.top() + frame.bottom();
  const QSize size(std::max({1, minimum.width(), std::min(client.width(), room.width() - frameW)}),
                   std::max({1, minimum.height(), std::min(client.height(), room.height() - frameH)}));
  // The framed rectangle: pushed back from the right and bottom edges first, then from the
  // left and top ones, so that a window larger than the room keeps its title bar on it.
  QRect framed(client.topLeft() - QPoint(frame.left(), frame.top()), size.grownBy(frame));
  if (framed.right() > room.right()) framed.moveRight(room.right());
  if (framed.bottom() > room.bottom()) framed.moveBottom(room.bottom());
  if (framed.left() < room.left()) framed.moveLeft(room.left());
  if (framed.top() < room.top()) framed.moveTop(room.top());
  return QRect(framed.topLeft() + QPoint(frame.left(), frame.top()), size);
}

void TForm::SizeForShowing() {
  // A maximised or full-screen window takes the screen whatever its rule.
  if (Position == TPosition::Designed || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  if (layout()) layout()->activate();
  QSize size = this->size().expandedTo(sizeHint()).expandedTo(minimumSizeHint());
  // The frame's title bar shows the caption (followed by the program's name, often in bold)
  // beside the frame's icon and buttons: leave room for all of them.
  constexpr int kTitleButtons = 160;
  QString title = windowTitle();
  const QString program = QGuiApplication::applicationDisplayName();
  if (!program.isEmpty() && title != program) title += QStringLiteral(" \u2014 ") + program;
  QFont bold = font();
  bold.setBold(true);
  size.setWidth(std::max(size.width(), QFontMetrics(bold).horizontalAdvance(title) + kTitleButtons));
  resize(size.boundedTo(maximumSize()));
}

void TForm::PlaceForShowing() {
  if (Position == TPosition::Designed || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  const QRect room = PlacementArea();
  const QWidget* over = PlacementOwner();
  const QRect target = over ? over->frameGeometry() : room;
  if (target.isEmpty()) return;
  // The frame is centred.
  const QMargins m = FrameMargins();
  QRect placed(QPoint(0, 0), size().grownBy(m));
  placed.moveCenter(target.center());
  if (!room.isEmpty()) {
    placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height() + 1)));
  }
  move(placed.topLeft());
}

QRect StoredWindowPlace(int left, int top, int width, int height, QSize minimum, QSize designed,
                        const QRect& room, const QMargins& frame) {
  if (room.isEmpty()) return QRect(QPoint(0, 0), designed.expandedTo(minimum));  // no screen to keep it on
  // 64-bit sums: stored values may be anything, the ends of the integer range included.
  const int64_t frameW = int64_t(frame.left()) + frame.right(), frameH = int64_t(frame.top()) + frame.bottom();
  const int64_t roomW = std::max<int64_t>(0, room.width() - frameW), roomH = std::max<int64_t>(0, room.height() - frameH);
  int64_t w = std::max<int64_t>(width, minimum.width()), h = std::max<int64_t>(height, minimum.height());
  if (width <= 0 || height <= 0 || w > roomW || h > roomH) {
    w = std::min<int64_t>(designed.width(), roomW);
    h = std::min<int64_t>(designed.height(), roomH);
  }
  // The frame's corner, inside the room on every side.
  const int64_t frameLeft = int64_t(left) - frame.left(), frameTop = int64_t(top) - frame.top();
  const bool inside = frameLeft >= room.left() && frameTop >= room.top() &&
                      frameLeft + w + frameW <= int64_t(room.left()) + room.width() &&
                      frameTop + h + frameH <= int64_t(room.top()) + room.height();
  if (inside) return QRect(left, top, int(w), int(h));
  const int64_t x = room.left() + (room.width() - (w + frameW)) / 2 + frame.left();
  const int64_t y = room.top() + (room.height() - (h + frameH)) / 2 + frame.top();
  return QRect(int(x), int(y), int(w), int(h));
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window coming back from the task bar, not a new showing.
  if (event->spontaneous()) return;
  SizeForShowing();
  Fire(OnShow, this);
  SizeForShowing();
  PlaceForShowing();
  FitToScreen();
  Fire(OnActivate, this);
}

void TForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) Fire(OnHide, this);
}

void TForm::closeEvent(QCloseEvent* event) {
  if (inModal_) {
    event->ignore();
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) {
    event->ignore();
    return;
  }
  const TCloseAction action = DoClose();
  if (action == TCloseAction::caNone) {
    event->ignore();
    return;
  }
  if (action == TCloseAction::caMinimize) {
    event->ignore();
    showMinimized();
    return;
  }
  event->accept();
  if (TApplication* app = Application(); app && app->MainForm() == this) app->Terminate();
}

void TForm::keyPressEvent(QKeyEvent* event) {
  const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
  const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                     (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (escape || enter) {
    for (TComponent* c : ComponentList()) {
      auto* b = dynamic_cast<TButton*>(c);
      if (b && (escape ? b->Cancel : b->Default) && b->isVisible() && b->isEnabled()) {
        b->Click();
        return;
      }
    }
  }
  QWidget::keyPressEvent(event);
}

void TForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Restored from maximised or full screen: the size it comes back to (a designed size, or
  // one kept from a larger screen) is fitted once the window manager has applied it.
  const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  const Qt::WindowStates whole = Qt::WindowMaximized | Qt::WindowFullScreen;
  if ((old & whole) && !(windowState() & (whole | Qt::WindowMinimized)) && isVisible())
    QTimer::singleShot(0, this, [this] {
      if (isVisible()) FitToScreen();
    });
}

bool TForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Fire(OnFocusActivate, this);
  else if (event->type() == QEvent::WindowDeactivate) Fire(OnDeactivate, this);
  return QWidget::event(event);
}

// ---- TApplication -------------------------------------------------------------------

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Only the main window's closing ends the program, whatever other windows are open.
  setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() = default;

void TApplication::SetTitle(const QString& title) {
  title_ = title;
  setApplicationDisplayName(title);
}

void TApplication::ProcessMessages() { processEvents(); }

void TApplication::Terminate() {
  terminated_ = true;
  quit();
}

int TApplication::Run() {
  if (terminated_) return 0;
  return exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleUnknownException();
  }
  return false;
}

TApplication* Application() {
  return dynamic_cast<TApplication*>(QCoreApplication::instance());
}

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char arg0[] = "lumerel";
  static char* argv[] = {arg0, nullptr};
  new TApplication(argc, argv);
}

QString ApplicationTitle() {
  if (TApplication* app = Application(); app && !app->Title().isEmpty()) return app->Title();
  return QCoreApplication::applicationName();
}

// ---- TScreen ------------------------------------------------------------------------

TForm* TScreen::FindForm(const QString& name) const {
  for (TForm* f : forms_)
    if (SameText(f->Name(), name)) return f;
  return nullptr;
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}
