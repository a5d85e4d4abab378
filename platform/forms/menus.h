// Menus: TMenuItem (a QAction with sub-items), the window's TMainMenu (a menu bar) and
// TPopupMenu.
//
// A menu item's shortcut works while the item is hidden: pressing it runs the opening
// handlers of the menus the item lies in (aboutToShow, outermost first) and then the item
// when it is enabled. While a text field has the focus, Ctrl+A/C/V/X (the platform's
// select-all, copy, paste and cut keys) act on its text instead. Clicking an item does not
// toggle Checked unless AutoCheck is set; setting Checked from code fires nothing. A
// caption of "-" makes a separator.
#pragma once

#include "platform/forms/component.h"
#include "platform/forms/forms.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

class QShortcut;

class TMenuItem : public QAction, public TComponent {
public:
  // owner is normally the window; the item's shortcut is active while that window is.
  TMenuItem(TComponent* owner, const QString& name, const QString& caption = {});
  ~TMenuItem() override;

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& hint);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Visible() const { return isVisible(); }
  void SetVisible(bool visible);
  // The item's own flag: a hidden QAction also reads as disabled, a hidden item does not.
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  QKeySequence ShortCut() const { return shortCut_; }
  void SetShortCut(const QKeySequence& keys);
  bool AutoCheck = false;

  TNotifyEvent OnClick;
  // Runs the item as a click on it does (toggles Checked when AutoCheck, then OnClick).
  void Click();

  // Sub-items.
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(std::size_t(index)); }
  TMenuItem* Parent() const { return parent_; }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out of this menu (it is not deleted).
  void Remove(TMenuItem* item);
  int IndexOf(const TMenuItem* item) const;
  // The sub-menu, made on first use.
  QMenu* SubMenu();

  bool SetStrProp(const QString& prop, const QString& value) override;
  std::optional<QString> GetStrProp(const QString& prop) const override;

private:
  friend class TMainMenu;
  friend class TPopupMenu;
  void UpdateText();
  void UpdateShortcut();
  void ShortcutPressed();
  // True when the key was a text-editing key given to the focused text field.
  bool ForwardTextKey() const;

  QString caption_;
  QString hint_;
  bool checked_ = false;
  bool enabled_ = true;
  QKeySequence shortCut_;
  QShortcut* shortcut_ = nullptr;
  QMenu* menu_ = nullptr;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
};

// The window's menu bar. The window puts Bar() in its layout (QLayout::setMenuBar).
class TMainMenu : public QObject, public TComponent {
public:
  TMainMenu(TComponent* owner, const QString& name);
  QMenuBar* Bar() const { return bar_; }
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(std::size_t(index)); }
  void Add(TMenuItem* item);

private:
  QMenuBar* bar_;
  std::vector<TMenuItem*> items_;
};

class TPopupMenu : public QObject, public TComponent {
public:
  TPopupMenu(TComponent* owner, const QString& name);
  ~TPopupMenu() override;
  QMenu* Menu() const { return menu_; }
  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(std::size_t(index)); }
  void Add(TMenuItem* item);
  // Shows the menu at a screen position.
  void Popup(int x, int y);

private:
  QMenu* menu_;
  std::vector<TMenuItem*> items_;
};
