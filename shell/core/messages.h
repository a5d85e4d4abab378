// The message table: texts that the code shows in message boxes and status lines or uses as
// history captions, by key. Language index 0 uses the built-in Russian texts; a language
// file supplies the others from its section "Messages".
#pragma once

#include "platform/rtl/inifiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

struct MessageEntry {
  const char* key;
  const char* russian;
};

// Every key of the table with its built-in text, in a fixed order.
const std::vector<MessageEntry>& BuiltInMessages();

// The application title, the same in every language.
inline constexpr const char* kApplicationTitle = "Lumerel";

class TMessageTable {
public:
  TMessageTable();  // starts with the built-in texts

  // file == nullptr: the built-in texts. Otherwise each key comes from the file's section
  // "Messages"; a key that the file lacks, or holds empty, keeps its built-in text, so no
  // message box or history caption is ever blank.
  void Load(const TCustomIniFile* file);

  // The text of a key; an unknown key gives an empty text.
  QString Text(const QString& key) const { return texts_.value(key); }
  QString operator()(const QString& key) const { return Text(key); }
  // Every key with its text.
  const QHash<QString, QString>& Texts() const { return texts_; }
  QString Title() const { return QString::fromLatin1(kApplicationTitle); }
  // The text of an error for the user: the translation of an image file error that has a
  // message key or of a failed picture allocation, else the error's own text.
  QString ErrorText(const std::exception& e) const;
  // The reason a file could not be read or written: its translation when it has a message
  // key, else its own text.
  QString FailureText(const TFileFailure& why) const;

private:
  QHash<QString, QString> texts_;
};

// The keys whose texts the history records as captions of its states.
const QStringList& HistoryCaptionKeys();
// A caption recorded in the `before` language, in the `after` language: the text of the
// history key whose text it was; any other caption stays as it is.
QString TranslateCaption(const QString& caption, const TMessageTable& before, const TMessageTable& after);

// A key of the section "Messages" read by a window for its own controls (side-panel header
// texts, list items); empty when missing.
QString ReadMessageKey(const TCustomIniFile* file, const QString& key);

// Web pages of the Help menu. One set serves the built-in Russian texts, one English,
// Spanish and Italian, one French.
struct WebAddresses {
  QString home, examples, tutorial, support, products, forum, feedback;
};
const WebAddresses& WebAddressesFor(int languageIndex);

// Where users report a damaged installation.
inline constexpr const char* kSupportEmail = "support@lumerel.example";
// The support address for French-speaking users.
inline constexpr const char* kSupportEmailFrench = "support-fr@lumerel.example";
