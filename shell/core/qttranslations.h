// Qt's own texts (message-box buttons, the file dialog's labels and buttons, the standard
// context menus) in the program's language, from the translation files that come with Qt.
#pragma once

#include <QString>

// The locale of a language index for Qt's texts: 0 "ru", 2 "fr", 3 "es", 4 "it"; English
// (1) and unknown indexes give "" (Qt's texts are English already).
QString QtLanguageCode(int languageIndex);
// Puts Qt's translations for the language in place of the previous ones. False when Qt's
// translation file for it is missing; Qt's texts are then English.
bool SetQtLanguage(int languageIndex);
