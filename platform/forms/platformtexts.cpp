/*
 * Answers text lookups from one shared table and error texts from one optional hook, falling back
 * to the caller's English or the exception's own message.
 */
#include "platform/forms/platformtexts.h"

#include "platform/rtl/sysutils.h"

#include <utility>

namespace {

// Built on first use, so a lookup made while other statics are still being initialised finds a
// valid, empty table.
QHash<QString, QString>& Texts() {
  static QHash<QString, QString> texts;
  return texts;
}

std::function<QString(const std::exception&)>& Hook() {
  static std::function<QString(const std::exception&)> hook;
  return hook;
}

}  // namespace

QString PlatformText(const char* key, const char* english) {
  const QString text = Texts().value(QString::fromLatin1(key));
  return text.isEmpty() ? QString::fromUtf8(english) : text;
}

void SetPlatformTexts(QHash<QString, QString> texts) { Texts() = std::move(texts); }

QString ExceptionText(const std::exception& e) {
  if (Hook()) {
    const QString text = Hook()(e);
    if (!text.isEmpty()) return text;
  }
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
  return QString::fromUtf8(e.what());
}

void SetExceptionTextHook(std::function<QString(const std::exception&)> hook) { Hook() = std::move(hook); }
