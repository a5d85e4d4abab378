// Thin controls over the Qt widgets, with the event rules the program's handlers expect:
//   - Setting Checked (check box, radio button), ItemIndex (combo box, list box) or
//     Position (track bar) from code fires the same OnClick / OnChange handler as the
//     user's change, once; setting the value it already has fires nothing.
//   - Changing a combo box's or list box's items never fires; adding the first item
//     leaves ItemIndex at -1.
//   - Setting Text of an edit or memo fires OnChange when the text changes.
//   - Every handler runs inside the exception wrapper (forms.h).
// Each control's objectName is its component name. Visible reads the control's own flag
// (a control on a hidden window still reads Visible when it was not hidden itself).
#pragma once

#include "platform/forms/component.h"
#include "platform/forms/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <vector>

// The parts every visible control shares: Visible, Enabled, Hint, and Caption for the
// controls that have one. A hint "short|long" shows its first part as the tool tip and
// its second part in the status line.
class TControl : public TComponent {
public:
  TControl(QWidget* self, TComponent* owner, const QString& name);

  QWidget* Widget() const { return widget_; }
  bool Visible() const { return !widget_->isHidden(); }
  void SetVisible(bool visible) { widget_->setVisible(visible); }
  bool Enabled() const { return widget_->isEnabled(); }
  void SetEnabled(bool enabled) { widget_->setEnabled(enabled); }
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& hint);

  // Controls with a caption override these.
  virtual bool HasCaption() const { return false; }
  virtual QString Caption() const { return {}; }
  virtual void SetCaption(const QString&) {}

  bool SetStrProp(const QString& prop, const QString& value) override;
  std::optional<QString> GetStrProp(const QString& prop) const override;

private:
  QWidget* widget_;
  QString hint_;
};

class TLabel : public QLabel, public TControl {
public:
  TLabel(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return text(); }
  void SetCaption(const QString& caption) override { setText(caption); }
  TNotifyEvent OnClick;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A push button. A non-zero ModalResult is given to the owning window when the button is
// clicked (before OnClick runs), which ends the window's modal showing.
class TButton : public QPushButton, public TControl {
public:
  TButton(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return text(); }
  void SetCaption(const QString& caption) override { setText(caption); }
  TModalResult ModalResult = mrNone;
  // Return or Enter on the window clicks the Default button, Escape the Cancel button.
  bool Default = false;
  bool Cancel = false;
  TNotifyEvent OnClick;
  // Clicks the button as the user does.
  void Click();
};

// A tool button. With GroupIndex 0 it is a plain button. With a GroupIndex it stays down
// when clicked and the other buttons of that group on the same parent come up; clicking a
// button that is down brings it up only when AllowAllUp. Setting Down from code fires
// nothing; OnClick fires on the user's click.
class TSpeedButton : public QToolButton, public TControl {
public:
  TSpeedButton(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return text(); }
  void SetCaption(const QString& caption) override { setText(caption); }
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index);
  bool AllowAllUp = false;
  bool Down() const { return isChecked(); }
  void SetDown(bool down);
  TNotifyEvent OnClick;
  // Clicks the button as the user does.
  void Click() { click(); }

private:
  void ReleaseOthers();
  int groupIndex_ = 0;
  bool wasDown_ = false;
};

class TCheckBox : public QCheckBox, public TControl {
public:
  TCheckBox(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return text(); }
  void SetCaption(const QString& caption) override { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }
  // Fires on every change of Checked, from the user or from code.
  TNotifyEvent OnClick;
};

class TRadioButton : public QRadioButton, public TControl {
public:
  TRadioButton(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return text(); }
  void SetCaption(const QString& caption) override { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool checked) { setChecked(checked); }
  // Fires when this button becomes checked, from the user or from code.
  TNotifyEvent OnClick;
};

class TComboBox : public QComboBox, public TControl {
public:
  // editable: the user may type a text of their own (Text then need not be an item).
  TComboBox(TComponent* owner, const QString& name, QWidget* parent = nullptr,
            bool editable = false);

  QStringList Items() const;
  void SetItems(const QStringList& items);
  int ItemCount() const { return count(); }
  QString Item(int index) const { return itemText(index); }
  void SetItem(int index, const QString& text);
  void AddItem(const QString& text);
  void ClearItems();

  int ItemIndex() const { return currentIndex(); }
  // Fires OnChange when the index changes; an index out of range selects nothing (-1).
  void SetItemIndex(int index);
  QString Text() const { return currentText(); }
  // Editable: sets the typed text (fires OnChange when it changes). Otherwise selects the
  // item with that text, or nothing.
  void SetText(const QString& text);

  TNotifyEvent OnChange;

  bool SetStrProp(const QString& prop, const QString& value) override;
  std::optional<QString> GetStrProp(const QString& prop) const override;

private:
  void ItemsChanging(const std::function<void()>& change);
  int quiet_ = 0;
};

class TListBox : public QListWidget, public TControl {
public:
  TListBox(TComponent* owner, const QString& name, QWidget* parent = nullptr);

  QStringList Items() const;
  void SetItems(const QStringList& items);
  int ItemCount() const { return count(); }
  QString Item(int index) const;
  void SetItem(int index, const QString& text);
  void AddItem(const QString& text);
  void InsertItem(int index, const QString& text);
  void DeleteItem(int index);
  void ClearItems();

  int ItemIndex() const { return currentRow(); }
  // Fires OnClick when the index changes.
  void SetItemIndex(int index);

  // Fires when the index changes, and when the user clicks the line already selected.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  int quiet_ = 0;
  bool rowChangedByPress_ = false;
};

class TEdit : public QLineEdit, public TControl {
public:
  TEdit(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  QString Text() const { return text(); }
  void SetText(const QString& t) { setText(t); }
  // Fires on every change of the text, from the user or from code.
  TNotifyEvent OnChange;
  // Fires after OnChange when the change was the user's (a key typed, a paste, a cut), never
  // for a change from code. Controls paired with the edit follow it in OnChange, so a
  // handler here reads the typed value from them too.
  TNotifyEvent OnEdited;

  bool SetStrProp(const QString& prop, const QString& value) override;
  std::optional<QString> GetStrProp(const QString& prop) const override;

private:
  bool edited_ = false;
};

class TMemo : public QPlainTextEdit, public TControl {
public:
  TMemo(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  QStringList Lines() const;
  void SetLines(const QStringList& lines);
  int LineCount() const { return int(Lines().size()); }
  QString Line(int index) const { return Lines().value(index); }
  void SetLine(int index, const QString& text);
  QString Text() const { return toPlainText(); }
  void SetText(const QString& t);
  TNotifyEvent OnChange;

  bool SetStrProp(const QString& prop, const QString& value) override;
  std::optional<QString> GetStrProp(const QString& prop) const override;
};

class TTrackBar : public QSlider, public TControl {
public:
  TTrackBar(TComponent* owner, const QString& name, QWidget* parent = nullptr,
            Qt::Orientation orientation = Qt::Horizontal);
  int Position() const { return value(); }
  // Fires OnChange when the position changes (values are kept inside Min..Max).
  void SetPosition(int position) { setValue(position); }
  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetMin(int v) { setMinimum(v); }
  void SetMax(int v) { setMaximum(v); }
  TNotifyEvent OnChange;
  // Fires when the mouse button is released over the bar (after a drag or a click).
  TNotifyEvent OnMouseUp;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A panel: a frame for other controls, with an optional caption drawn in its centre.
class TPanel : public QFrame, public TControl {
public:
  TPanel(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return caption_; }
  void SetCaption(const QString& caption);
  TNotifyEvent OnClick;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString caption_;
};

class TGroupBox : public QGroupBox, public TControl {
public:
  TGroupBox(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return title(); }
  void SetCaption(const QString& caption) override { setTitle(caption); }
};

class TPageControl;

// A page of a page control; its caption is the tab's text.
class TTabSheet : public QWidget, public TControl {
public:
  TTabSheet(TComponent* owner, const QString& name, TPageControl* pageControl);
  bool HasCaption() const override { return true; }
  QString Caption() const override { return caption_; }
  void SetCaption(const QString& caption) override;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool visible);
  int PageIndex() const;
  TPageControl* PageControl() const { return pageControl_; }

private:
  TPageControl* pageControl_;
  QString caption_;
  bool tabVisible_ = true;
};

class TPageControl : public QTabWidget, public TControl {
public:
  TPageControl(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  int PageCount() const { return count(); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const { return currentIndex(); }
  // Switching pages from code does not fire OnChange; the user's switch does.
  void SetActivePageIndex(int index);
  TNotifyEvent OnChange;
  // Runs after a page's caption or tab visibility changes and after pages come or go
  // (what multi-line tab rows follow).
  std::function<void()> OnTabsChanged;
  void TabsChanged();

protected:
  void tabInserted(int index) override;
  void tabRemoved(int index) override;

private:
  int quiet_ = 0;
};

// Multi-line tabs for a page control: a bar above the page control, whose own one-row tab
// bar it hides, with a button per visible page in page order, filled row by row as the
// texts need and stretched to the bar's width, so every text reads in full and nothing
// scrolls. A click is the user's switch (the page control's OnChange fires). The bar follows
// captions (language changes), tab visibility and the current page.
class TTabRows : public QWidget {
public:
  explicit TTabRows(TPageControl* pages, QWidget* parent = nullptr);
  ~TTabRows() override;
  // The buttons of the visible pages, in page order.
  QList<QToolButton*> Tabs() const;
  int RowCount() const { return rows_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Rebuild();
  void Place();
  void FollowCurrent();
  // The buttons of each row for a bar of this width.
  std::vector<std::vector<QToolButton*>> Rows(int width) const;
  int RowHeight() const;
  QPointer<TPageControl> pages_;
  std::vector<QToolButton*> buttons_;
  int rows_ = 0;
};

// A status bar of panels (SimplePanel shows one text across the whole bar instead).
class TStatusBar : public QStatusBar, public TControl {
public:
  TStatusBar(TComponent* owner, const QString& name, QWidget* parent = nullptr);
  // Adds a panel; width 0 lets the panel stretch.
  int AddPanel(int width = 0);
  int PanelCount() const { return int(panels_.size()); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  // A long text of the panel wraps onto more lines (the bar grows taller) instead of
  // widening the bar and its window.
  void SetPanelWordWrap(int index, bool wrap);
  bool SimplePanel() const { return simple_; }
  void SetSimplePanel(bool simple);
  QString SimpleText() const { return simpleText_; }
  void SetSimpleText(const QString& text);

private:
  std::vector<QLabel*> panels_;
  bool simple_ = false;
  QString simpleText_;
  QLabel* simpleLabel_ = nullptr;
};

// A timer: while Enabled and Interval > 0 it fires OnTimer every Interval milliseconds.
class TTimer : public QObject, public TComponent {
public:
  TTimer(TComponent* owner, const QString& name, int interval = 1000, bool enabled = true);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  TNotifyEvent OnTimer;
  // Fires OnTimer now, as an elapsed interval does.
  void Timer() { Fire(OnTimer, this); }

private:
  void Update();
  QTimer timer_;
  int interval_;
  bool enabled_;
};
