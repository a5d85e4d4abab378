// Windows: the TForm base class, the application object and the screen lists.
//
// A window is a TForm (a top-level QWidget) named after its component name. Its events:
//   OnShow        each time it is shown;
//   OnActivate    once per showing, right after OnShow (not on focus changes: a window
//                 that loses and regains the focus does not run it again);
//   OnFocusActivate / OnDeactivate  each time the window gains / loses the focus;
//   OnCloseQuery  may refuse a close; OnClose may change what closing does;
//   OnHide        each time it is hidden.
// ShowModal goes through the modal service (modal.h), so tests answer it from a script.
#pragma once

#include "platform/forms/component.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;

// Modal results. The values match the message-box answers (IDOK, IDYES, ...).
enum : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
};
using TModalResult = int;

// What closing a window does (OnClose may change it).
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseQueryEvent = std::function<void(QObject* sender, bool& canClose)>;
using TCloseEvent = std::function<void(QObject* sender, TCloseAction& action)>;

// Runs f; an exception it throws is shown in an error message box through the modal
// service and the program carries on. Every event handler runs inside this.
void HandleException(const std::exception& e);
void HandleUnknownException();
// Returns false when f threw.
template <typename F>
bool Guarded(F&& f) noexcept {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    HandleUnknownException();
  }
  return false;
}
// Fires a notify handler (when set) inside the exception wrapper.
inline void Fire(const TNotifyEvent& handler, QObject* sender) {
  if (handler) Guarded([&] { handler(sender); });
}

class TForm : public QWidget, public TComponent {
public:
  explicit TForm(const QString& name, QWidget* parent = nullptr);
  ~TForm() override;

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  bool Visible() const { return !isHidden(); }
  void SetVisible(bool visible) { setVisible(visible); }
  void Show() { show(); }
  void Hide() { hide(); }
  // Closes the window as its close button does: a modal showing ends with mrCancel; else
  // OnCloseQuery and OnClose run and the window hides. Closing the application's main
  // window ends the message loop.
  void Close() { close(); }

  // Shows the window modally through the modal service and returns the modal result.
  TModalResult ShowModal();
  bool InModal() const { return inModal_; }
  TModalResult ModalResult() const { return modalResult_; }
  // A non-zero result ends a modal showing (OnCloseQuery may refuse; the showing then
  // goes on with the result reset to mrNone). The application ending ends it with mrCancel.
  void SetModalResult(TModalResult result);

  // Where the window appears at each showing: where the program put it (Designed), or,
  // once its size is final (sized to its contents and wide enough for its title), centred
  // on the application's main window (MainFormCenter; on the screen while the main window
  // is hidden), on the screen (ScreenCenter), or on its owner (OwnerFormCenter: the
  // innermost other window in a modal showing, else the main window; an opener may name it
  // in ShowingOwner). Whatever the rule,
  // the window is kept inside the available area of the screen it centres on.
  enum class TPosition { Designed, MainFormCenter, ScreenCenter, OwnerFormCenter };
  TPosition Position = TPosition::Designed;
  QPointer<QWidget> ShowingOwner;
  // A dialog border around a client area of exactly w x h pixels, which the user cannot
  // resize.
  void SetDialogClientSize(int w, int h);
  // The window a centred showing is placed over (null for the screen), and the screen area
  // it must lie in; what PlaceForShowing uses.
  QWidget* PlacementOwner() const;
  // What the window system's frame adds around the client area on each side; before the
  // window was first framed, the main window's frame stands in for it (the same window
  // manager draws both).
  QMargins FrameMargins() const;
  QRect PlacementArea() const;
  // The frame that placement keeps on the screen: the real one, but never less than a
  // title bar and thin borders on each side, since before the window manager has framed a
  // window (at start-up, or on a platform that draws no frame) its frame reads as nothing
  // or next to nothing.
  QMargins PlacementFrame() const;
  // Keeps the window within the available area of its screen with its title bar and every
  // edge on it: a size too large for the area is reduced to it (never below the window's
  // minimum size), then the window moves as little as it must. A maximised or full-screen
  // window keeps the screen; restored, it is fitted the same way. Every showing runs this
  // last; an opener that moves a window which is already showing calls it again.
  void FitToScreen();

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnFocusActivate;
  TNotifyEvent OnDeactivate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

  bool SetStrProp(const QString& prop, const QString& value) override;
  std::optional<QString> GetStrProp(const QString& prop) const override;

  // Asks OnCloseQuery; true when the window may close. A handler that fails (throws)
  // keeps the window open, so a failed "save changes?" never loses the document.
  bool CloseQuery();

  // The modal showing itself; used by the modal service. RunModalLoop waits in a local
  // event loop for a modal result; RunScriptedShowing shows the window, lets script set
  // its controls (script may also set the modal result), and closes it with that result,
  // or with fallback when script left none.
  TModalResult RunModalLoop();
  TModalResult RunScriptedShowing(const std::function<void(TForm&)>& script,
                                  TModalResult fallback);

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Escape clicks the visible, enabled button marked Cancel; Return or Enter the one
  // marked Default.
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Applies Position: the size before OnShow, the place after it (OnShow may still change
  // the size), both before the window appears.
  void SizeForShowing();
  void PlaceForShowing();
  // OnClose; a handler that fails keeps the window open (caNone).
  TCloseAction DoClose();
  void BeginModal();
  void EndModal();
  // OnClose for the end of a modal showing; the window hides unless caNone.
  void CloseModal();

  TModalResult modalResult_ = mrNone;
  bool inModal_ = false;
  QEventLoop* loop_ = nullptr;
};

// The frame assumed around a window whose own frame is not known (or reads smaller): a
// title bar above and thin borders on the other sides.
inline constexpr QMargins kAssumedFrameMargins(4, 30, 4, 4);

// The client rectangle for a window now at `client` that must lie, with its frame, within
// room: the size is bounded to the room less the frame, but never below minimum; then the
// framed rectangle moves as little as it must to lie within the room. A window still larger
// than the room (its minimum is) keeps its top-left corner, and so its title bar, in it.
QRect FitWindowToRoom(const QRect& client, QSize minimum, const QRect& room, const QMargins& frame);

// The rectangle (without the frame) for a window whose own rectangle was stored as left,
// top, width and height, so that it lies on the screen whatever was stored: the stored size
// (at least minimum) when the window with its frame fits in room, the screen's available
// area; else the designed size, bounded to the room. The stored place when the framed
// window of that size lies within the room; else the window is centred in the room.
QRect StoredWindowPlace(int left, int top, int width, int height, QSize minimum, QSize designed,
                        const QRect& room, const QMargins& frame);

// The application: title, main window, message processing, and a last net for exceptions
// that escape an event (shown like any handler's exception).
class TApplication : public QApplication {
public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;

  QString Title() const { return title_; }
  void SetTitle(const QString& title);
  // The main window: the first window created (unless another is set); closing it ends
  // the program.
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  void ProcessMessages();
  // Ends the message loop.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Runs the message loop until Terminate or the main window closes.
  int Run();

  bool notify(QObject* receiver, QEvent* event) override;

private:
  friend class TForm;
  QString title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

// The application object, or null when the running QApplication is not a TApplication.
TApplication* Application();
// Creates a TApplication when no QApplication exists yet (for tests and tools).
void EnsureApplication();
// The title used for message boxes: the application's title, else its name.
QString ApplicationTitle();

// The windows that exist, in creation order (the cursor list is in cursors.h).
class TScreen {
public:
  const std::vector<TForm*>& Forms() const { return forms_; }
  int FormCount() const { return int(forms_.size()); }
  TForm* FindForm(const QString& name) const;

private:
  friend class TForm;
  std::vector<TForm*> forms_;
};
TScreen& Screen();
