/*
 * Gives Qt widgets the owner, name and string properties of TComponent and turns their signals
 * into handler calls. A property request is tried by the control, then TControl, then TComponent.
 * Where a change from code should stay silent, quiet_ is raised around the Qt calls and the
 * connected lambdas look at it before firing. The tab rows stand in for a page control's own tab
 * bar: they rebuild their buttons on TabsChanged and follow page switches through currentChanged.
 */
#include "platform/forms/controls.h"

#include "platform/rtl/sysutils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>

#include <algorithm>
#include <utility>

namespace {

[[noreturn]] void IndexError(int index) {
  throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The position is in the widget's own coordinates, so a press dragged off the control and released
// outside is no click.
bool IsLeftClickInside(QWidget* w, QMouseEvent* event) {
  return event->button() == Qt::LeftButton && w->rect().contains(event->position().toPoint());
}

}  // namespace

// ---- TControl -----------------------------------------------------------------------

TControl::TControl(QWidget* self, TComponent* owner, const QString& name)
    : TComponent(self, owner, name), widget_(self) {}

// Splits at the first bar: "Open|Opens a file" gives the tool tip "Open" and the status tip "Opens
// a file". Without a bar both get the whole text. hint_ keeps the unsplit string, which GetStrProp
// hands back.
void TControl::SetHint(const QString& hint) {
  hint_ = hint;
  const qsizetype bar = hint.indexOf(u'|');
  widget_->setToolTip(bar < 0 ? hint : hint.left(bar));
  widget_->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

bool TControl::SetStrProp(const QString& prop, const QString& value) {
  if (SameText(prop, QStringLiteral("Hint"))) {
    SetHint(value);
    return true;
  }
  // A control without a caption lets the name fall through to TComponent, which refuses it with
  // false.
  if (HasCaption() && SameText(prop, QStringLiteral("Caption"))) {
    SetCaption(value);
    return true;
  }
  return TComponent::SetStrProp(prop, value);
}

std::optional<QString> TControl::GetStrProp(const QString& prop) const {
  if (SameText(prop, QStringLiteral("Hint"))) return hint_;
  if (HasCaption() && SameText(prop, QStringLiteral("Caption"))) return Caption();
  return TComponent::GetStrProp(prop);
}

// ---- TLabel, TButton, TCheckBox, TRadioButton ---------------------------------------

TLabel::TLabel(TComponent* owner, const QString& name, QWidget* parent)
    : QLabel(parent), TControl(this, owner, name) {}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (IsLeftClickInside(this, event)) Fire(OnClick, this);
}

TButton::TButton(TComponent* owner, const QString& name, QWidget* parent)
    : QPushButton(parent), TControl(this, owner, name) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (ModalResult != mrNone)
      if (TForm* form = OwnerForm(this)) form->SetModalResult(ModalResult);
    Fire(OnClick, this);
  });
}

void TButton::Click() { click(); }

TSpeedButton::TSpeedButton(TComponent* owner, const QString& name, QWidget* parent)
    : QToolButton(parent), TControl(this, owner, name) {
  // pressed comes before Qt toggles the button, so this is the state the click started from; at
  // clicked it has already changed.
  connect(this, &QToolButton::pressed, this, [this] { wasDown_ = isChecked(); });
  connect(this, &QToolButton::clicked, this, [this] {
    if (groupIndex_ != 0) {
      // Qt has toggled the button already; a grouped button that was down stays down
      // unless the group may be all up.
      if (wasDown_ && !AllowAllUp) setChecked(true);
      if (isChecked()) ReleaseOthers();
    }
    Fire(OnClick, this);
  });
}

void TSpeedButton::SetGroupIndex(int index) {
  groupIndex_ = index;
  setCheckable(index != 0);
}

void TSpeedButton::SetDown(bool down) {
  // Qt ignores setChecked on a button that is not checkable.
  if (groupIndex_ == 0) setCheckable(true);
  setChecked(down);
  if (down && groupIndex_ != 0) ReleaseOthers();
}

// The group is the buttons under the same parent with the same index. setChecked emits no clicked,
// so the ones released do not fire OnClick.
void TSpeedButton::ReleaseOthers() {
  QWidget* p = parentWidget();
  if (!p) return;
  // The class has no meta-object of its own, so a Qt cast would take every tool button
  // (a tool bar's own included) for one of ours: check the real type.
  for (QToolButton* button : p->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    auto* other = dynamic_cast<TSpeedButton*>(button);
    if (other && other != this && other->groupIndex_ == groupIndex_) other->setChecked(false);
  }
}

TCheckBox::TCheckBox(TComponent* owner, const QString& name, QWidget* parent)
    : QCheckBox(parent), TControl(this, owner, name) {
  // toggled also comes when code changes the state, so OnClick fires then too, but not when the
  // state stays the same.
  connect(this, &QCheckBox::toggled, this, [this] { Fire(OnClick, this); });
}

TRadioButton::TRadioButton(TComponent* owner, const QString& name, QWidget* parent)
    : QRadioButton(parent), TControl(this, owner, name) {
  connect(this, &QRadioButton::toggled, this, [this](bool on) {
    // Moving a group's choice toggles two buttons; the one going off stays silent, so the move
    // gives one OnClick.
    if (on) Fire(OnClick, this);
  });
}

// ---- TComboBox ----------------------------------------------------------------------

TComboBox::TComboBox(TComponent* owner, const QString& name, QWidget* parent, bool editable)
    : QComboBox(parent), TControl(this, owner, name) {
  // Must come before the connection to lineEdit(), which is null in a box that is not editable.
  setEditable(editable);
  connect(this, &QComboBox::currentIndexChanged, this, [this] {
    if (!quiet_) Fire(OnChange, this);
  });
  if (editable)
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
      // textEdited comes from typing and not from setEditText, which is why SetText fires OnChange
      // itself.
      if (!quiet_) Fire(OnChange, this);
    });
}

// Runs a change to the list without OnChange. Qt overwrites the edit field when items are cleared
// or the index moves, so an editable box gets its text back afterwards: with "ab" typed, SetItems
// leaves "ab" and index -1. quiet_ is a count, so nested use does not end the silence early.
void TComboBox::ItemsChanging(const std::function<void()>& change) {
  const QString text = currentText();
  ++quiet_;
  change();
  --quiet_;
  if (isEditable()) {
    ++quiet_;
    setEditText(text);
    --quiet_;
  }
}

QStringList TComboBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items.append(itemText(i));
  return items;
}

void TComboBox::SetItems(const QStringList& items) {
  ItemsChanging([&] {
    clear();
    addItems(items);
    // Qt selects the first item put into an empty box; this takes that back.
    setCurrentIndex(-1);
  });
}

void TComboBox::SetItem(int index, const QString& text) {
  if (index < 0 || index >= count()) IndexError(index);
  setItemText(index, text);
}

void TComboBox::AddItem(const QString& text) {
  const int old = currentIndex();
  ItemsChanging([&] {
    addItem(text);
    setCurrentIndex(old);
  });
}

void TComboBox::ClearItems() {
  ItemsChanging([&] { clear(); });
}

void TComboBox::SetItemIndex(int index) {
  // An index out of range means no selection here, where SetItem throws: with 3 items, 5 becomes
  // -1.
  if (index < -1 || index >= count()) index = -1;
  setCurrentIndex(index);  // fires OnChange through currentIndexChanged when it changes
}

// An editable box takes any text and fires OnChange once by hand, with the signals held back; the
// text it already shows fires nothing. A fixed list can only select: findText wants an exact
// match, and text not in the list gives -1, which clears the selection.
void TComboBox::SetText(const QString& text) {
  if (isEditable()) {
    if (text == currentText()) return;
    ++quiet_;
    setEditText(text);
    --quiet_;
    Fire(OnChange, this);
  } else {
    SetItemIndex(findText(text));
  }
}

bool TComboBox::SetStrProp(const QString& prop, const QString& value) {
  if (SameText(prop, QStringLiteral("Text"))) {
    SetText(value);
    return true;
  }
  return TControl::SetStrProp(prop, value);
}

std::optional<QString> TComboBox::GetStrProp(const QString& prop) const {
  if (SameText(prop, QStringLiteral("Text"))) return Text();
  return TControl::GetStrProp(prop);
}

// ---- TListBox -----------------------------------------------------------------------

TListBox::TListBox(TComponent* owner, const QString& name, QWidget* parent)
    : QListWidget(parent), TControl(this, owner, name) {
  // A press on another line changes the row, fires here and sets the flag, so the itemClicked that
  // follows stays silent. A press on the current line leaves the flag clear and itemClicked fires.
  // Either way one click gives one OnClick.
  connect(this, &QListWidget::currentRowChanged, this, [this] {
    rowChangedByPress_ = true;
    if (!quiet_) Fire(OnClick, this);
  });
  // A click on the line already selected changes no row, yet it is a click.
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (!rowChangedByPress_ && item && row(item) == currentRow()) Fire(OnClick, this);
    rowChangedByPress_ = false;
  });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { Fire(OnDblClick, this); });
}

void TListBox::mousePressEvent(QMouseEvent* event) {
  // Must be cleared before the base handler, which may change the row and set it. A row set from
  // code also leaves it set, and the next click on that line would otherwise go unreported.
  rowChangedByPress_ = false;
  QListWidget::mousePressEvent(event);
}

QStringList TListBox::Items() const {
  QStringList items;
  for (int i = 0; i < count(); ++i) items.append(item(i)->text());
  return items;
}

void TListBox::SetItems(const QStringList& items) {
  ++quiet_;
  clear();
  addItems(items);
  setCurrentRow(-1);
  --quiet_;
}

QString TListBox::Item(int index) const {
  if (index < 0 || index >= count()) IndexError(index);
  return item(index)->text();
}

void TListBox::SetItem(int index, const QString& text) {
  if (index < 0 || index >= count()) IndexError(index);
  item(index)->setText(text);
}

void TListBox::AddItem(const QString& text) {
  ++quiet_;
  addItem(text);
  --quiet_;
}

void TListBox::InsertItem(int index, const QString& text) {
  if (index < 0 || index > count()) IndexError(index);
  ++quiet_;
  insertItem(index, text);
  --quiet_;
}

void TListBox::DeleteItem(int index) {
  if (index < 0 || index >= count()) IndexError(index);
  ++quiet_;
  // takeItem hands the item over, so it has to be deleted here. Taking the current line moves the
  // current row, which quiet_ keeps from looking like a click.
  delete takeItem(index);
  --quiet_;
}

void TListBox::ClearItems() {
  ++quiet_;
  clear();
  --quiet_;
}

void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= count()) index = -1;
  setCurrentRow(index);  // fires OnClick through currentRowChanged when it changes
}

// ---- TEdit, TMemo -------------------------------------------------------------------

TEdit::TEdit(TComponent* owner, const QString& name, QWidget* parent)
    : QLineEdit(parent), TControl(this, owner, name) {
  // Qt tells a user's edit (textEdited) before the change itself (textChanged); the two
  // always come as a pair. OnEdited waits for the change so that it runs after OnChange.
  connect(this, &QLineEdit::textEdited, this, [this] { edited_ = true; });
  connect(this, &QLineEdit::textChanged, this, [this] {
    // Read and cleared before any handler runs: if OnChange sets the text again, that inner change
    // is not taken for a user's edit. Typing gives OnChange, then OnEdited; a change from code
    // gives OnChange alone.
    const bool edited = std::exchange(edited_, false);
    Fire(OnChange, this);
    if (edited) Fire(OnEdited, this);
  });
}

bool TEdit::SetStrProp(const QString& prop, const QString& value) {
  if (SameText(prop, QStringLiteral("Text"))) {
    SetText(value);
    return true;
  }
  return TControl::SetStrProp(prop, value);
}

std::optional<QString> TEdit::GetStrProp(const QString& prop) const {
  if (SameText(prop, QStringLiteral("Text"))) return Text();
  return TControl::GetStrProp(prop);
}

TMemo::TMemo(TComponent* owner, const QString& name, QWidget* parent)
    : QPlainTextEdit(parent), TControl(this, owner, name) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

// The text "a", break, "b", break splits into three parts and gives two lines. A lone line break
// gives one empty line, an empty memo none.
QStringList TMemo::Lines() const {
  const QString text = toPlainText();
  if (text.isEmpty()) return {};
  QStringList lines = text.split(u'\n');
  // A final line break does not make an empty last line.
  if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

void TMemo::SetLines(const QStringList& lines) { SetText(lines.join(u'\n')); }

void TMemo::SetLine(int index, const QString& text) {
  QStringList lines = Lines();
  if (index < 0 || index >= lines.size()) IndexError(index);
  lines[index] = text;
  SetLines(lines);
}

void TMemo::SetText(const QString& t) {
  // setPlainText drops the undo history even for equal text, so that case is skipped and OnChange
  // stays silent.
  if (t != toPlainText()) setPlainText(t);
}

bool TMemo::SetStrProp(const QString& prop, const QString& value) {
  if (SameText(prop, QStringLiteral("Text"))) {
    SetText(value);
    return true;
  }
  return TControl::SetStrProp(prop, value);
}

std::optional<QString> TMemo::GetStrProp(const QString& prop) const {
  if (SameText(prop, QStringLiteral("Text"))) return Text();
  return TControl::GetStrProp(prop);
}

// ---- TTrackBar ----------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* owner, const QString& name, QWidget* parent,
                     Qt::Orientation orientation)
    : QSlider(orientation, parent), TControl(this, owner, name) {
  setRange(0, 10);
  connect(this, &QSlider::valueChanged, this, [this] { Fire(OnChange, this); });
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  Fire(OnMouseUp, this);
}

// ---- TPanel, TGroupBox --------------------------------------------------------------

TPanel::TPanel(TComponent* owner, const QString& name, QWidget* parent)
    : QFrame(parent), TControl(this, owner, name) {}

void TPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter p(this);
  p.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (IsLeftClickInside(this, event)) Fire(OnClick, this);
}

TGroupBox::TGroupBox(TComponent* owner, const QString& name, QWidget* parent)
    : QGroupBox(parent), TControl(this, owner, name) {}

// ---- TPageControl, TTabSheet --------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner, const QString& name, TPageControl* pageControl)
    : QWidget(pageControl), TControl(this, owner, name), pageControl_(pageControl) {
  if (pageControl_) {
    // Adding the first page makes it current; that is not the user's switch.
    const QSignalBlocker block(pageControl_);
    // Blocked signals do not stop the virtual tabInserted, so the tab rows still learn of the
    // page. Its tab has no text until SetCaption.
    pageControl_->addTab(this, QString());
  }
}

void TTabSheet::SetCaption(const QString& caption) {
  caption_ = caption;
  if (pageControl_) {
    pageControl_->setTabText(PageIndex(), caption);
    // Qt has no signal for a changed tab text or visibility, so these setters report it
    // themselves.
    pageControl_->TabsChanged();
  }
}

void TTabSheet::SetTabVisible(bool visible) {
  tabVisible_ = visible;
  if (pageControl_) {
    pageControl_->setTabVisible(PageIndex(), visible);
    pageControl_->TabsChanged();
  }
}

int TTabSheet::PageIndex() const { return pageControl_ ? pageControl_->indexOf(this) : -1; }

TPageControl::TPageControl(TComponent* owner, const QString& name, QWidget* parent)
    : QTabWidget(parent), TControl(this, owner, name) {
  connect(this, &QTabWidget::currentChanged, this, [this] {
    if (!quiet_) Fire(OnChange, this);
  });
}

TTabSheet* TPageControl::Pages(int index) const { return dynamic_cast<TTabSheet*>(widget(index)); }

TTabSheet* TPageControl::ActivePage() const { return dynamic_cast<TTabSheet*>(currentWidget()); }

void TPageControl::SetActivePage(TTabSheet* page) {
  SetActivePageIndex(page ? indexOf(page) : -1);
}

void TPageControl::SetActivePageIndex(int index) {
  // Only OnChange is held back. currentChanged still goes out, which the tab rows need to check
  // the right button; blocking all signals would leave them on the old page.
  ++quiet_;
  setCurrentIndex(index);
  --quiet_;
}

void TPageControl::TabsChanged() {
  if (OnTabsChanged) OnTabsChanged();
}

void TPageControl::tabInserted(int index) {
  QTabWidget::tabInserted(index);
  TabsChanged();
}

void TPageControl::tabRemoved(int index) {
  QTabWidget::tabRemoved(index);
  TabsChanged();
}

// ---- TTabRows -----------------------------------------------------------------------

namespace {
constexpr int kTabGap = 2;
}

TTabRows::TTabRows(TPageControl* pages, QWidget* parent) : QWidget(parent), pages_(pages) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Lets a layout ask heightForWidth, so the bar grows taller when its tabs wrap.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  pages_->tabBar()->hide();
  // The page control has one slot for this, so a second TTabRows on it would take the reports from
  // the first.
  pages_->OnTabsChanged = [this] { Rebuild(); };
  connect(pages_, &QTabWidget::currentChanged, this, [this] { FollowCurrent(); });
  Rebuild();
}

TTabRows::~TTabRows() {
  // The handler holds a pointer to this object and must not outlive it.
  if (pages_) pages_->OnTabsChanged = nullptr;
}

QList<QToolButton*> TTabRows::Tabs() const { return QList<QToolButton*>(buttons_.begin(), buttons_.end()); }

void TTabRows::Rebuild() {
  // Deleted later: the change may come from a handler of one of these buttons' clicks.
  for (QToolButton* b : buttons_) {
    b->hide();
    b->deleteLater();
  }
  buttons_.clear();
  if (!pages_) return;
  for (int i = 0; i < pages_->count(); ++i) {
    if (!pages_->isTabVisible(i)) continue;
    auto* b = new QToolButton(this);
    b->setText(pages_->tabText(i));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::TabFocus);
    QWidget* page = pages_->widget(i);
    // The page's index is looked up at the click: pages may have moved since.
    connect(b, &QToolButton::clicked, this, [this, page] {
      const int index = pages_ ? pages_->indexOf(page) : -1;
      if (index >= 0) pages_->setCurrentIndex(index);
      // A click toggles a checkable button, and clicking the current page's tab changes no page,
      // so no currentChanged would come to check it again.
      FollowCurrent();
    });
    b->show();
    buttons_.push_back(b);
  }
  FollowCurrent();
  updateGeometry();
  // No resize event comes when the bar keeps its size, so the new buttons are placed here.
  Place();
}

// k counts visible pages: with pages 0 to 2 and page 1 hidden, page 2 has button 1. Showing or
// hiding a page can bring currentChanged before Rebuild has run, so k is checked against the
// buttons there are.
void TTabRows::FollowCurrent() {
  if (!pages_) return;
  QWidget* current = pages_->currentWidget();
  int k = 0;
  for (int i = 0; i < pages_->count(); ++i) {
    if (!pages_->isTabVisible(i)) continue;
    if (k < int(buttons_.size())) buttons_[size_t(k)]->setChecked(pages_->widget(i) == current);
    ++k;
  }
}

int TTabRows::RowHeight() const {
  int h = 0;
  for (QToolButton* b : buttons_) h = std::max(h, b->sizeHint().height());
  return h;
}

// Fills a row from the left and starts another when the next button does not fit. Widths 40, 50
// and 30 in a bar of 100: 40 + 2 + 50 = 92 fits, 92 + 2 + 30 = 124 does not, so there are two
// rows. A button wider than the bar gets a row alone.
std::vector<std::vector<QToolButton*>> TTabRows::Rows(int width) const {
  std::vector<std::vector<QToolButton*>> rows;
  int used = 0;
  for (QToolButton* b : buttons_) {
    const int w = b->sizeHint().width();
    if (rows.empty() || (!rows.back().empty() && used + kTabGap + w > width)) {
      rows.emplace_back();
      used = w;
    } else {
      used += kTabGap + w;
    }
    rows.back().push_back(b);
  }
  return rows;
}

int TTabRows::heightForWidth(int width) const {
  const int n = int(Rows(width).size());
  // Gaps lie between rows only: 2 rows of 24 need 50.
  return n == 0 ? 0 : n * RowHeight() + (n - 1) * kTabGap;
}

QSize TTabRows::sizeHint() const {
  int w = 0;
  for (QToolButton* b : buttons_) w += (w ? kTabGap : 0) + b->sizeHint().width();
  return {w, heightForWidth(w)};
}

QSize TTabRows::minimumSizeHint() const {
  int w = 0;
  for (QToolButton* b : buttons_) w = std::max(w, b->sizeHint().width());
  return {w, heightForWidth(w)};
}

void TTabRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void TTabRows::Place() {
  const auto rows = Rows(width());
  rows_ = int(rows.size());
  const int h = RowHeight();
  int y = 0;
  for (const auto& row : rows) {
    // Each row is stretched to the bar's width; the spare pixels go to the first buttons.
    int natural = 0;
    for (QToolButton* b : row) natural += b->sizeHint().width();
    const int n = int(row.size());
    // In a bar of 100, buttons of 40 and 50 leave 100 - 90 - 2 = 8 and become 44 and 54; a spare
    // of 5 would be shared as 3 and 2. The floor of 0 lets a button wider than the bar keep its
    // own width.
    const int spare = std::max(0, width() - natural - (n - 1) * kTabGap);
    int x = 0;
    for (int i = 0; i < n; ++i) {
      const int w = row[size_t(i)]->sizeHint().width() + spare / n + (i < spare % n ? 1 : 0);
      row[size_t(i)]->setGeometry(x, y, w, h);
      x += w + kTabGap;
    }
    y += h + kTabGap;
  }
}

// ---- TStatusBar ---------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* owner, const QString& name, QWidget* parent)
    : QStatusBar(parent), TControl(this, owner, name) {
  setSizeGripEnabled(false);
}

int TStatusBar::AddPanel(int width) {
  auto* label = new QLabel(this);
  label->setFrameShape(QFrame::StyledPanel);
  if (width > 0) label->setMinimumWidth(width);
  // A panel without a width has stretch 1 and shares the space that is left.
  addWidget(label, width > 0 ? 0 : 1);
  label->setVisible(!simple_);
  panels_.push_back(label);
  return PanelCount() - 1;
}

QString TStatusBar::PanelText(int index) const {
  if (index < 0 || index >= PanelCount()) IndexError(index);
  return panels_[std::size_t(index)]->text();
}

void TStatusBar::SetPanelText(int index, const QString& text) {
  if (index < 0 || index >= PanelCount()) IndexError(index);
  panels_[std::size_t(index)]->setText(text);
}

void TStatusBar::SetPanelWordWrap(int index, bool wrap) {
  if (index < 0 || index >= PanelCount()) IndexError(index);
  panels_[std::size_t(index)]->setWordWrap(wrap);
}

// The simple label is made on first use and then kept; simpleText_ holds a text set before that.
// The panels are hidden, not removed, so their texts and indexes stand when simple mode ends.
void TStatusBar::SetSimplePanel(bool simple) {
  simple_ = simple;
  if (simple && !simpleLabel_) {
    simpleLabel_ = new QLabel(this);
    addWidget(simpleLabel_, 1);
  }
  if (simpleLabel_) {
    simpleLabel_->setText(simpleText_);
    simpleLabel_->setVisible(simple);
  }
  for (QLabel* p : panels_) p->setVisible(!simple);
}

void TStatusBar::SetSimpleText(const QString& text) {
  simpleText_ = text;
  if (simpleLabel_) simpleLabel_->setText(text);
}

// ---- TTimer -------------------------------------------------------------------------

TTimer::TTimer(TComponent* owner, const QString& name, int interval, bool enabled)
    : QObject(owner ? owner->Object() : nullptr),
      TComponent(this, owner, name),
      interval_(interval),
      enabled_(enabled) {
  connect(&timer_, &QTimer::timeout, this, [this] { Fire(OnTimer, this); });
  Update();
}

void TTimer::SetInterval(int ms) {
  interval_ = ms;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

// Zero or less means off, though a QTimer with interval 0 would fire on each pass of the event
// loop. enabled_ is kept, so on an enabled timer SetInterval(0) stops it and SetInterval(500)
// starts it again. A timer already running begins a full new interval.
void TTimer::Update() {
  if (enabled_ && interval_ > 0) timer_.start(interval_);
  else timer_.stop();
}
