// The language-file unit: opens the current language file and translates windows from it.
//
// A language file is an INI file with one section per window, named as the window. Its keys
// are the window name followed by ".Caption" (the window's caption), or the window name, a
// dot, a component name and ".Caption", ".Hint", ".lines[n]" (a memo line) or ".items[n]"
// (a combo-box item). Lookups are case-insensitive.
#pragma once

#include "platform/forms/forms.h"
#include "platform/rtl/inifiles.h"

#include <QList>
#include <QString>
#include <QStringList>

// The open language file, or nullptr. Owned here; opening another file frees it.
TMemIniFile* LangIni();

// Opens "<program folder>/<fileName>" as the language file when it exists; otherwise the
// language file becomes nullptr. Returns the new language file.
TMemIniFile* OpenLanguageFile(const QString& fileName);
// Frees the language file (the built-in texts need none).
void CloseLanguageFile();

// Sets a string property ("Caption" or "Hint") of a component when the value is not empty
// and the component has that property; anything else does nothing. True when it was set.
bool SetStrPropByName(TComponent* component, const QString& propertyName, const QString& value);

// Translates each window that is not null from the file: its caption, then every component
// it owns, in the order they were created (caption, hint, memo lines, combo items). List
// boxes are never translated: their items are data.
void TranslateForms(const QList<TForm*>& forms, const TCustomIniFile* file);

// The built-in Russian texts have no file: the first time a translation replaces a designed
// text (caption, hint, memo lines, combo items) the designed text is remembered, and
// switching back to the built-in texts puts every remembered text back.
void RestoreDesignTexts(TForm* form);

// Components that hold a value rather than a text a person reads are marked with
// MarkAsData (platform/forms/component.h): the language files need no entry for them.

// The keys a language file needs for a window as it stands: its caption and every
// non-empty caption, hint, memo line and combo item of its components, data holders left
// out.
QStringList TranslatableKeys(TForm* form);
