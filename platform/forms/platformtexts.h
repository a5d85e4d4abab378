// Texts that the platform's own windows show a person (message box titles, the picture
// dialogs' format names, the print preview) and the text of an error for the user.
//
// Each text has a key and an English text. The program hands over its language's texts by
// key whenever the language changes; a key it does not give keeps the English text, so the
// platform's windows work (in English) before the program has set anything.
#pragma once

#include <QHash>
#include <QString>

#include <exception>
#include <functional>

// The program's text for `key`, or `english` when it gave none (or an empty one).
QString PlatformText(const char* key, const char* english);
// Replaces the texts by key (an empty table puts every English text back).
void SetPlatformTexts(QHash<QString, QString> texts);

// The text an error shows the user: what the installed hook gives (the program translates
// the errors it knows by key there), else the error's own text.
QString ExceptionText(const std::exception& e);
// Installs the hook (empty: none).
void SetExceptionTextHook(std::function<QString(const std::exception&)> hook);
