/*
 * Keeps at most one of Qt's own translators installed for the chosen language. SetQtLanguage
 * removes the previous one, maps the index to a locale code and loads the matching file; an empty
 * code means none is needed.
 */
#include "shell/core/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {

// The translator in use; it belongs to the application object and goes with it.
QPointer<QTranslator>& Installed() {
  // QPointer becomes null when the application object deletes its child, so a later call never
  // sees a dangling pointer.
  static QPointer<QTranslator> translator;
  return translator;
}

}  // namespace

QString QtLanguageCode(int languageIndex) {
  switch (languageIndex) {
    case 0: return QStringLiteral("ru");
    case 2: return QStringLiteral("fr");
    case 3: return QStringLiteral("es");
    case 4: return QStringLiteral("it");
    default: return QString();
  }
}

bool SetQtLanguage(int languageIndex) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  if (QTranslator* old = Installed()) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  const QString code = QtLanguageCode(languageIndex);
  if (code.isEmpty()) return true;
  auto* translator = new QTranslator(app);
  // Index 0, for example, looks for the file qtbase_ru.
  if (!translator->load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  Installed() = translator;
  return true;
}
