#include "platform/forms/menus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

#include <algorithm>

namespace {

QWidget* OwnerWidget(const TComponent* c) {
  for (; c; c = c->Owner())
    if (auto* w = qobject_cast<QWidget*>(c->Object())) return w;
  return nullptr;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* owner, const QString& name, const QString& caption)
    : QAction(owner ? owner->Object() : nullptr), TComponent(this, owner, name) {
  connect(this, &QAction::triggered, this, [this] {
    // Qt toggles a checkable action by itself; the item's own flag decides.
    setChecked(checked_);
    Click();
  });
  SetCaption(caption);
}

TMenuItem::~TMenuItem() {
  if (parent_) std::erase(parent_->items_, this);
  for (TMenuItem* item : items_) item->parent_ = nullptr;
  delete menu_;
}

void TMenuItem::UpdateText() {
  // A separator draws only its line; its "-" caption is not text.
  if (isSeparator()) {
    setText(QString());
    return;
  }
  QString text = caption_;
  // The shortcut is shown beside the caption; it is dispatched by our own QShortcut so
  // that it also works while the item is hidden.
  if (!shortCut_.isEmpty()) text += u'\t' + shortCut_.toString(QKeySequence::NativeText);
  setText(text);
}

void TMenuItem::SetCaption(const QString& caption) {
  caption_ = caption;
  setSeparator(caption == QStringLiteral("-"));
  UpdateText();
}

void TMenuItem::SetHint(const QString& hint) {
  hint_ = hint;
  setStatusTip(hint);
  setToolTip(hint);
}

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  if (checked) setCheckable(true);
  setChecked(checked);
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  setEnabled(enabled);
  UpdateShortcut();
}

void TMenuItem::SetVisible(bool visible) {
  setVisible(visible);
  if (visible) setEnabled(enabled_);  // showing a QAction does not bring back our flag
}

void TMenuItem::SetShortCut(const QKeySequence& keys) {
  shortCut_ = keys;
  UpdateText();
  UpdateShortcut();
}

void TMenuItem::UpdateShortcut() {
  if (shortCut_.isEmpty()) {
    delete shortcut_;
    shortcut_ = nullptr;
    return;
  }
  if (!shortcut_) {
    QWidget* window = OwnerWidget(this);
    if (!window) return;
    shortcut_ = new QShortcut(window);
    shortcut_->setContext(Qt::WindowShortcut);
    connect(shortcut_, &QShortcut::activated, this, [this] { ShortcutPressed(); });
  }
  shortcut_->setKey(shortCut_);
  // The key stays live while the item is disabled: the opening handlers of its menus, run
  // first, may enable it.
  shortcut_->setEnabled(true);
}

bool TMenuItem::ForwardTextKey() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return false;
  // A spin box or an editable combo box edits through its line edit.
  QLineEdit* line = qobject_cast<QLineEdit*>(focus);
  if (!line)
    if (auto* combo = qobject_cast<QComboBox*>(focus)) line = combo->lineEdit();
  if (!line)
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) line = spin->findChild<QLineEdit*>();
  auto* text = qobject_cast<QTextEdit*>(focus);
  auto* plain = qobject_cast<QPlainTextEdit*>(focus);
  if (!line && !text && !plain) return false;
  const QKeySequence keys = shortCut_;
  auto is = [&keys](QKeySequence::StandardKey k) { return QKeySequence::keyBindings(k).contains(keys); };
  if (is(QKeySequence::SelectAll)) {
    if (line) line->selectAll();
    if (text) text->selectAll();
    if (plain) plain->selectAll();
  } else if (is(QKeySequence::Copy)) {
    if (line) line->copy();
    if (text) text->copy();
    if (plain) plain->copy();
  } else if (is(QKeySequence::Paste)) {
    if (line && !line->isReadOnly()) line->paste();
    if (text && !text->isReadOnly()) text->paste();
    if (plain && !plain->isReadOnly()) plain->paste();
  } else if (is(QKeySequence::Cut)) {
    if (line && !line->isReadOnly()) line->cut();
    if (text && !text->isReadOnly()) text->cut();
    if (plain && !plain->isReadOnly()) plain->cut();
  } else {
    return false;
  }
  return true;
}

void TMenuItem::ShortcutPressed() {
  // While a text field has the focus, the editing keys act on its text, never on the
  // document behind it.
  if (ForwardTextKey()) return;
  // The menus the item lies in are "opened" first, outermost first, so that their opening
  // handlers decide the item's enabling as a click through the menus would.
  std::vector<TMenuItem*> menus;
  for (TMenuItem* m = parent_; m; m = m->parent_) menus.push_back(m);
  for (auto it = menus.rbegin(); it != menus.rend(); ++it)
    if ((*it)->menu_) emit(*it)->menu_->aboutToShow();
  if (enabled_) Click();
}

void TMenuItem::Click() {
  if (AutoCheck) SetChecked(!checked_);
  Fire(OnClick, this);
}

QMenu* TMenuItem::SubMenu() {
  if (!menu_) {
    menu_ = new QMenu();
    menu_->setObjectName(Name());
    setMenu(menu_);
  }
  return menu_;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item->parent_) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  QMenu* menu = SubMenu();
  QAction* before = index < Count() ? items_[std::size_t(index)] : nullptr;
  menu->insertAction(before, item);
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  if (item->parent_ != this) return;
  if (menu_) menu_->removeAction(item);
  std::erase(items_, item);
  item->parent_ = nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int(it - items_.begin());
}

bool TMenuItem::SetStrProp(const QString& prop, const QString& value) {
  if (SameText(prop, QStringLiteral("Caption"))) {
    SetCaption(value);
    return true;
  }
  if (SameText(prop, QStringLiteral("Hint"))) {
    SetHint(value);
    return true;
  }
  return TComponent::SetStrProp(prop, value);
}

std::optional<QString> TMenuItem::GetStrProp(const QString& prop) const {
  if (SameText(prop, QStringLiteral("Caption"))) return caption_;
  if (SameText(prop, QStringLiteral("Hint"))) return hint_;
  return TComponent::GetStrProp(prop);
}

// ---- TMainMenu, TPopupMenu ----------------------------------------------------------

TMainMenu::TMainMenu(TComponent* owner, const QString& name)
    : QObject(owner ? owner->Object() : nullptr), TComponent(this, owner, name) {
  bar_ = new QMenuBar(OwnerWidget(owner));
  bar_->setObjectName(name);
}

void TMainMenu::Add(TMenuItem* item) {
  bar_->addAction(item);
  items_.push_back(item);
}

TPopupMenu::TPopupMenu(TComponent* owner, const QString& name)
    : QObject(owner ? owner->Object() : nullptr), TComponent(this, owner, name) {
  menu_ = new QMenu();
  menu_->setObjectName(name);
}

TPopupMenu::~TPopupMenu() { delete menu_; }

void TPopupMenu::Add(TMenuItem* item) {
  menu_->addAction(item);
  items_.push_back(item);
}

void TPopupMenu::Popup(int x, int y) { menu_->popup(QPoint(x, y)); }
