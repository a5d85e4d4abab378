/*
 * Holds one open language file and moves texts between it and the widgets of a form.
 * TranslateForms builds a key from the form's name, the child's name and the kind of text, and
 * replaces the text when the file has a value. Before the first replacement the designed text is
 * stored on the object itself as a dynamic property, and RestoreDesignTexts later puts it back
 * from there. TranslatableKeys walks the same children and lists the keys their present texts
 * would need.
 */
#include "shell/langfile.h"

#include "platform/rtl/paths.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QWidget>

#include <memory>

namespace {

// Owns the open language file. Pointers handed out by LangIni and OpenLanguageFile are borrowed
// and die at the next open or close.
std::unique_ptr<TMemIniFile>& Holder() {
  static std::unique_ptr<TMemIniFile> ini;
  return ini;
}

// The tab widget showing this page, when the widget is a tab page.
QTabWidget* TabOf(QWidget* page) {
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is two parents above
  // the page.
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// The first matching type wins. QMenu has to be tested before the plain widget branch: it is a
// popup window too, and would get a window title instead of a menu title. Returns false for an
// object with no caption, such as an ordinary panel inside a form.
bool SetCaption(QObject* c, const QString& v) {
  if (auto* menu = qobject_cast<QMenu*>(c)) {
    menu->setTitle(v);
    return true;
  }
  if (auto* action = qobject_cast<QAction*>(c)) {
    action->setText(v);
    return true;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(c)) {
    button->setText(v);
    return true;
  }
  if (auto* label = qobject_cast<QLabel*>(c)) {
    label->setText(v);
    return true;
  }
  if (auto* group = qobject_cast<QGroupBox*>(c)) {
    group->setTitle(v);
    return true;
  }
  if (auto* w = qobject_cast<QWidget*>(c)) {
    if (QTabWidget* tabs = TabOf(w)) {
      tabs->setTabText(tabs->indexOf(w), v);
      return true;
    }
    if (w->isWindow()) {
      w->setWindowTitle(v);
      return true;
    }
  }
  return false;
}

bool SetHint(QObject* c, const QString& v) {
  // The entry that shows a menu is its menuAction, so the hint goes there.
  if (auto* menu = qobject_cast<QMenu*>(c)) c = menu->menuAction();
  if (auto* action = qobject_cast<QAction*>(c)) {
    action->setToolTip(v);
    action->setStatusTip(v);
    return true;
  }
  if (auto* w = qobject_cast<QWidget*>(c)) {
    w->setToolTip(v);
    return true;
  }
  return false;
}

QStringList MemoLines(QObject* c) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(c)) return plain->toPlainText().split('\n');
  if (auto* rich = qobject_cast<QTextEdit*>(c)) return rich->toPlainText().split('\n');
  return {};
}

void SetMemoLines(QObject* c, const QStringList& lines) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(c)) plain->setPlainText(lines.join('\n'));
  else if (auto* rich = qobject_cast<QTextEdit*>(c)) rich->setPlainText(lines.join('\n'));
}

bool IsMemo(QObject* c) { return qobject_cast<QPlainTextEdit*>(c) || qobject_cast<QTextEdit*>(c); }

}  // namespace

TMemIniFile* LangIni() { return Holder().get(); }

TMemIniFile* OpenLanguageFile(const QString& fileName) {
  // The old file goes first, even when the new one turns out to be missing; the result is then
  // null and no language file is open.
  Holder().reset();
  const QString path = ProgramPath(fileName);
  if (!fileName.isEmpty() && FileExists(path)) Holder() = std::make_unique<TMemIniFile>(path);
  return Holder().get();
}

void CloseLanguageFile() { Holder().reset(); }

bool SetStrPropByName(QObject* component, const QString& propertyName, const QString& value) {
  // An empty value means "no translation" and changes nothing. Callers rely on the false result to
  // know that there is no old text to remember.
  if (!component || value.isEmpty()) return false;
  if (propertyName.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) return SetCaption(component, value);
  if (propertyName.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0) return SetHint(component, value);
  return false;
}

// Covers children at any depth but not the form itself, so callers handle the form's title
// separately. Unnamed objects are left out because no key could address them.
QList<QObject*> TranslatableComponents(QObject* form) {
  QList<QObject*> out;
  if (!form) return out;
  // findChildren walks depth first in creation order: the order the window made them.
  for (QObject* c : form->findChildren<QObject*>()) {
    if (!c->objectName().isEmpty()) out << c;
  }
  return out;
}

namespace {

// The tests must stay in the same order as in SetCaption; otherwise the text remembered would not
// be the one replaced.
QString CaptionOf(QObject* c) {
  if (auto* menu = qobject_cast<QMenu*>(c)) return menu->title();
  if (auto* action = qobject_cast<QAction*>(c)) return action->text();
  if (auto* button = qobject_cast<QAbstractButton*>(c)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(c)) return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(c)) return group->title();
  if (auto* w = qobject_cast<QWidget*>(c)) {
    if (QTabWidget* tabs = TabOf(w)) return tabs->tabText(tabs->indexOf(w));
    if (w->isWindow()) return w->windowTitle();
  }
  return {};
}

QString HintOf(QObject* c) {
  if (auto* menu = qobject_cast<QMenu*>(c)) c = menu->menuAction();
  // QAction offers its own text as the tooltip when none was set: "&Open" reports "Open". That
  // counts as no hint, or captions would be remembered and listed as hints.
  if (auto* action = qobject_cast<QAction*>(c)) return action->toolTip() == action->text().remove('&') ? QString() : action->toolTip();
  if (auto* w = qobject_cast<QWidget*>(c)) return w->toolTip();
  return {};
}

QStringList ComboItems(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// One property for each kind of text, so a caption and a hint on the same object are remembered
// independently.
constexpr const char* kDesignCaption = "lumerelDesignCaption";
constexpr const char* kDesignHint = "lumerelDesignHint";
constexpr const char* kDesignLines = "lumerelDesignLines";
constexpr const char* kDesignItems = "lumerelDesignItems";
constexpr const char* kDesignTitle = "lumerelDesignTitle";

}  // namespace

// Remembers a designed text the first time a translation replaces it.
void Remember(QObject* c, const char* property, const QVariant& design) {
  // The property is invalid only until it is first set. Going from the design to English and then
  // to French therefore keeps the design text, not the English one. A remembered empty string is
  // valid and can be restored.
  if (!c->property(property).isValid()) c->setProperty(property, design);
}

void RestoreDesignTexts(QObject* form) {
  if (!form) return;
  const QVariant title = form->property(kDesignTitle);
  if (title.isValid())
    if (auto* w = qobject_cast<QWidget*>(form)) w->setWindowTitle(title.toString());
  for (QObject* c : TranslatableComponents(form)) {
    const QVariant caption = c->property(kDesignCaption);
    // Calls SetCaption directly, because SetStrPropByName refuses empty text and a designed text
    // may be empty.
    if (caption.isValid()) SetCaption(c, caption.toString());
    const QVariant hint = c->property(kDesignHint);
    if (hint.isValid()) SetHint(c, hint.toString());
    const QVariant lines = c->property(kDesignLines);
    if (lines.isValid()) SetMemoLines(c, lines.toStringList());
    const QVariant items = c->property(kDesignItems);
    if (auto* combo = qobject_cast<QComboBox*>(c); combo && items.isValid()) {
      const QStringList list = items.toStringList();
      // Bounded by both lists: with 3 remembered items and 5 in the box now, items 3 and 4 keep
      // their text.
      for (int i = 0; i < combo->count() && i < list.size(); ++i) combo->setItemText(i, list[i]);
    }
  }
}

// For a form named MainForm the section is "MainForm", its title is "MainForm.Caption" and a
// child's caption is "MainForm.N16.Caption". A null file or a null form is skipped.
void TranslateForms(const QList<QObject*>& forms, const TCustomIniFile* file) {
  if (!file) return;
  for (QObject* form : forms) {
    if (!form) continue;
    const QString section = form->objectName();
    const QString caption = file->ReadString(section, section + ".Caption", QString());
    if (!caption.isEmpty()) {
      if (auto* w = qobject_cast<QWidget*>(form)) {
        Remember(form, kDesignTitle, w->windowTitle());
        w->setWindowTitle(caption);
      }
    }
    for (QObject* c : TranslatableComponents(form)) {
      const QString prefix = section + '.' + c->objectName();
      const QString newCaption = file->ReadString(section, prefix + ".Caption", QString());
      // Read before the setter runs, since the setter overwrites it, and stored only if the setter
      // reports a change.
      const QString oldCaption = CaptionOf(c);
      if (SetStrPropByName(c, QStringLiteral("Caption"), newCaption)) Remember(c, kDesignCaption, oldCaption);
      const QString newHint = file->ReadString(section, prefix + ".Hint", QString());
      const QString oldHint = HintOf(c);
      if (SetStrPropByName(c, QStringLiteral("Hint"), newHint)) Remember(c, kDesignHint, oldHint);
      if (IsMemo(c)) {
        // A memo line is replaced whenever the key exists, an empty value included.
        static const QString kAbsent = QStringLiteral("fsdef");
        QStringList lines = MemoLines(c);
        bool changed = false;
        for (int i = 0; i < lines.size(); ++i) {
          const QString v = file->ReadString(section, prefix + ".lines[" + QString::number(i) + "]", kAbsent);
          if (v != kAbsent) {
            lines[i] = v;
            changed = true;
          }
        }
        if (changed) {
          // The widget still shows the old text here, so MemoLines must be called before
          // SetMemoLines.
          Remember(c, kDesignLines, MemoLines(c));
          SetMemoLines(c, lines);
        }
      } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        const QStringList before = ComboItems(combo);
        for (int i = 0; i < combo->count(); ++i) {
          const QString v = file->ReadString(section, prefix + ".items[" + QString::number(i) + "]", QString());
          if (!v.isEmpty()) {
            // The whole list is stored even if one item is translated, so that positions match on
            // restoring. Unlike a memo line, an empty value leaves the item alone.
            Remember(c, kDesignItems, before);
            combo->setItemText(i, v);
          }
        }
      }
    }
  }
}

// The key forms must match those TranslateForms reads. Empty texts give no key.
QStringList TranslatableKeys(QObject* form) {
  QStringList keys;
  if (!form) return keys;
  const QString section = form->objectName();
  if (auto* w = qobject_cast<QWidget*>(form); w && !w->windowTitle().isEmpty()) keys << section + ".Caption";
  for (QObject* c : TranslatableComponents(form)) {
    // Marked objects show values rather than texts, like the main window's SavaModa label.
    if (c->property("lumerelData").toBool()) continue;
    const QString prefix = section + '.' + c->objectName();
    if (!CaptionOf(c).isEmpty()) keys << prefix + ".Caption";
    if (!HintOf(c).isEmpty()) keys << prefix + ".Hint";
    if (IsMemo(c)) {
      const QStringList lines = MemoLines(c);
      // Numbers are positions in the memo, with empty lines counted: "a", "", "b" gives lines[0]
      // and lines[2].
      for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) keys << prefix + ".lines[" + QString::number(i) + "]";
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
      for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemText(i).isEmpty()) keys << prefix + ".items[" + QString::number(i) + "]";
    }
  }
  return keys;
}
