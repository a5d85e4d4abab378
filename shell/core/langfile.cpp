/*
 * Keeps one language file open at a time and puts its texts into the windows' captions, hints,
 * memo lines and combo box items. Keys are built from the form and component names, the same way
 * for reading a translation and for listing what can be translated. The first replacement of a
 * text stores the designed one as a property on the object itself. Restoring reads those
 * properties back, so it works without the language file and touches only what was translated.
 */
#include "shell/core/langfile.h"

#include "platform/forms/controls.h"
#include "platform/rtl/paths.h"

#include <QVariant>

#include <memory>

namespace {

// Returned by reference so that opening and closing can replace the file; empty while no language
// file is open.
std::unique_ptr<TMemIniFile>& Holder() {
  static std::unique_ptr<TMemIniFile> ini;
  return ini;
}

// Names of dynamic Qt properties set on the translated objects, so a remembered text lives exactly
// as long as its widget.
constexpr const char* kDesignCaption = "lumerelDesignCaption";
constexpr const char* kDesignHint = "lumerelDesignHint";
constexpr const char* kDesignLines = "lumerelDesignLines";
constexpr const char* kDesignItems = "lumerelDesignItems";
constexpr const char* kDesignTitle = "lumerelDesignTitle";

// Remembers a designed text the first time a translation replaces it.
void Remember(QObject* o, const char* property, const QVariant& design) {
  // Only the first call stores. A second language would otherwise record the first one's
  // translation as the design. An empty designed text also counts as stored, since a QVariant
  // holding an empty string is valid.
  if (!o->property(property).isValid()) o->setProperty(property, design);
}

QString Prop(const TComponent* c, const char* name) {
  return c->GetStrProp(QString::fromLatin1(name)).value_or(QString());
}

}  // namespace

TMemIniFile* LangIni() { return Holder().get(); }

TMemIniFile* OpenLanguageFile(const QString& fileName) {
  // The previous file goes first, even if the new one is not found, so pointers obtained earlier
  // from LangIni are no longer valid after this call.
  Holder().reset();
  const QString path = ProgramPath(fileName);
  if (!fileName.isEmpty() && FileExists(path)) Holder() = std::make_unique<TMemIniFile>(path);
  return Holder().get();
}

void CloseLanguageFile() { Holder().reset(); }

bool SetStrPropByName(TComponent* component, const QString& propertyName, const QString& value) {
  // An empty value stands for a key that is absent from the file, so the present text is kept.
  if (!component || value.isEmpty() || !component->HasStrProp(propertyName)) return false;
  return component->SetStrProp(propertyName, value);
}

void TranslateForms(const QList<TForm*>& forms, const TCustomIniFile* file) {
  if (!file) return;
  for (TForm* form : forms) {
    if (!form) continue;
    const QString section = form->Name();
    const QString caption = file->ReadString(section, section + ".Caption", QString());
    if (!caption.isEmpty()) {
      Remember(form, kDesignTitle, form->Caption());
      form->SetCaption(caption);
    }
    for (TComponent* c : form->ComponentList()) {
      QObject* o = c->Object();
      const QString prefix = section + '.' + c->Name();
      // The old text has to be read before the call that overwrites it, and is remembered only if
      // that call succeeded.
      const QString oldCaption = Prop(c, "Caption");
      if (SetStrPropByName(c, "Caption", file->ReadString(section, prefix + ".Caption", QString())))
        Remember(o, kDesignCaption, oldCaption);
      const QString oldHint = Prop(c, "Hint");
      if (SetStrPropByName(c, "Hint", file->ReadString(section, prefix + ".Hint", QString())))
        Remember(o, kDesignHint, oldHint);
      if (auto* memo = dynamic_cast<TMemo*>(c)) {
        // A memo line is replaced whenever its key exists, an empty value included.
        static const QString kAbsent = QStringLiteral("fsdef");
        const QStringList before = memo->Lines();
        // The memo's own line count sets which keys are read: with three lines, lines[0] to
        // lines[2] are looked up and a lines[3] in the file is ignored.
        QStringList lines = before;
        for (int i = 0; i < lines.size(); ++i) {
          const QString v = file->ReadString(section, prefix + ".lines[" + QString::number(i) + "]", kAbsent);
          if (v != kAbsent) lines[i] = v;
        }
        if (lines != before) {
          Remember(o, kDesignLines, before);
          memo->SetLines(lines);
        }
      } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
        // Taken before the loop, so the first replaced item stores the whole designed list; for
        // later items Remember does nothing.
        const QStringList before = combo->Items();
        for (int i = 0; i < combo->ItemCount(); ++i) {
          const QString v = file->ReadString(section, prefix + ".items[" + QString::number(i) + "]", QString());
          if (!v.isEmpty()) {
            Remember(o, kDesignItems, before);
            combo->SetItem(i, v);
          }
        }
      }
    }
  }
}

// A translation replaces only the texts its file has, so without this step the gaps would keep the
// previous language's words. The stored properties stay in place, ready for the next restore.
void RestoreDesignTexts(TForm* form) {
  if (!form) return;
  if (const QVariant title = form->property(kDesignTitle); title.isValid()) form->SetCaption(title.toString());
  for (TComponent* c : form->ComponentList()) {
    QObject* o = c->Object();
    // Set directly, not through SetStrPropByName, which refuses empty values: a hint that was
    // empty by design must become empty again.
    if (const QVariant v = o->property(kDesignCaption); v.isValid()) c->SetStrProp("Caption", v.toString());
    if (const QVariant v = o->property(kDesignHint); v.isValid()) c->SetStrProp("Hint", v.toString());
    if (auto* memo = dynamic_cast<TMemo*>(c)) {
      if (const QVariant v = o->property(kDesignLines); v.isValid()) memo->SetLines(v.toStringList());
    } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      if (const QVariant v = o->property(kDesignItems); v.isValid()) {
        const QStringList items = v.toStringList();
        // Bounded by both counts, as the box may hold more or fewer items now than when the list
        // was remembered.
        for (int i = 0; i < combo->ItemCount() && i < items.size(); ++i) combo->SetItem(i, items[i]);
      }
    }
  }
}

// Lists keys from the texts shown at the moment, in the form TranslateForms looks up. For the JPEG
// quality window this gives "JpegSimple.Caption" and "JpegSimple.Label1.Caption", among others,
// but nothing for JComp, which is marked as data.
QStringList TranslatableKeys(TForm* form) {
  QStringList keys;
  if (!form) return keys;
  const QString section = form->Name();
  if (!form->Caption().isEmpty()) keys << section + ".Caption";
  for (TComponent* c : form->ComponentList()) {
    if (IsMarkedAsData(c)) continue;
    const QString prefix = section + '.' + c->Name();
    const QString caption = Prop(c, "Caption");
    if (!caption.isEmpty() && caption != "-") keys << prefix + ".Caption";  // "-" is a separator
    if (!Prop(c, "Hint").isEmpty()) keys << prefix + ".Hint";
    if (auto* memo = dynamic_cast<TMemo*>(c)) {
      const QStringList lines = memo->Lines();
      for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) keys << prefix + ".lines[" + QString::number(i) + "]";
    } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      for (int i = 0; i < combo->ItemCount(); ++i)
        if (!combo->Item(i).isEmpty()) keys << prefix + ".items[" + QString::number(i) + "]";
    }
  }
  return keys;
}
