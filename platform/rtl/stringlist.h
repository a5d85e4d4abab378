// TStringList: an ordered list of text lines, as the program keeps its lists ("Fotos.lst",
// "Recent.lst", batch lists, ...).
//
// Files are UTF-8, line by line (see SplitTextLines). Reading accepts CRLF, LF or lone CR
// line ends; a final line end does not add an empty line. A file read and written back
// unchanged is byte for byte the same: its mark, its encoding, each line's own line break
// and whether its last line ends with one are kept, and a line the program did not change
// is never written in another encoding. What a line was stored as travels with the line
// when lines are moved, inserted, deleted or sorted. New lines take the file's first line
// break; a new file is written with CRLF. Files are replaced through WriteFileReplacing
// (fileio.h), so a failed write leaves the original as it was. A file that is there but
// could not be read is never written over by the list that tried to read it: the lines it
// holds would be lost.
#pragma once

#include "platform/rtl/fileio.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// How a text file was stored, so that writing it back keeps its form.
struct TTextForm {
  enum class Encoding { Utf8, Utf16LE, Utf16BE };
  Encoding encoding = Encoding::Utf8;
  bool bom = false;         // it began with a byte-order mark
  bool finalBreak = true;   // its last line ended with a line break (also when it was empty)
  // The line break new lines get: the file's first one (CRLF when it had none).
  QByteArray lineBreak = "\r\n";
};

// How one line of a file was stored. It belongs to the line, not to its text: two lines of
// the same text may have been stored differently.
struct TLineForm {
  // The bytes of a line that was not valid UTF-8 and was read as Latin-1 (null for other
  // lines); the line gets them back while its text is still what they read as.
  QByteArray latin1;
  // The line break that ended the line ("\r\n", "\n" or "\r"); empty for a new line and
  // for a last line that had none, which then get the file's break where they need one.
  QByteArray lineBreak;
};

// Splits file bytes into lines on CRLF, LF or a lone CR; a final line end adds no empty
// line. A UTF-16 byte-order mark (either order) makes the file UTF-16. Otherwise the file is
// UTF-8 (an optional mark first), line by line: a line that is not valid UTF-8 is read alone
// as Latin-1, so no line is lost and every other line keeps its text.
// lineForms receives one TLineForm for each line.
QStringList SplitTextLines(const QByteArray& bytes, TTextForm* form = nullptr,
                           std::vector<TLineForm>* lineForms = nullptr);
// The bytes of lines in a file's form, lineForms[i] being the form of lines[i] (missing ones
// count as new lines): each line ends with its own line break, else the file's (the last
// line only when the file's last line did), in the file's encoding; a line read as Latin-1
// whose text is unchanged is written with its own bytes.
QByteArray JoinTextLines(const QStringList& lines, const TTextForm& form,
                         const std::vector<TLineForm>& lineForms = {});

// Whether a list file can hold the text as one line: a line break (CR or LF) in a name would
// split it into two lines, and neither would name anything when the list is read back.
bool ListCanHold(const QString& line);

// Message key of a write refused because the file could not be read (its contents unseen).
inline constexpr const char* kFileKeyUnreadKept = "sm_UnreadNotWritten";
// The failure a write is refused with when the file was there but could not be read: the
// reason of the read (which names the file), and that the file is kept as it is; the read's
// failure is its cause, so that the user is told both.
TFileFailure UnreadFileKept(const TFileFailure& readFailure);

class TStringList {
public:
  TStringList() = default;
  explicit TStringList(const QStringList& lines) : lines_(lines), lineForms_(size_t(lines.size())) {}

  int Count() const { return int(lines_.size()); }
  bool IsEmpty() const { return lines_.isEmpty(); }
  // An index out of range raises Exception (operator[] too), so a wrong line number
  // never reads past the list.
  const QString& Strings(int index) const;
  void SetStrings(int index, const QString& s);
  const QString& operator[](int index) const { return Strings(index); }

  int Add(const QString& s);
  void Insert(int index, const QString& s);
  void Delete(int index);
  void Clear() {
    lines_.clear();
    lineForms_.clear();
  }
  void Exchange(int a, int b);
  void Move(int from, int to);
  // First line equal to s, case-insensitive unless CaseSensitive is set; -1 when none.
  int IndexOf(const QString& s) const;
  bool CaseSensitive = false;

  // Name=Value access.
  QString Names(int index) const;
  QString ValueFromIndex(int index) const;
  int IndexOfName(const QString& name) const;
  QString Values(const QString& name) const;
  void SetValue(const QString& name, const QString& value);

  // All lines joined, each followed by CRLF; setting it splits on CRLF, LF or a lone CR.
  QString Text() const;
  void SetText(const QString& text);

  void Sort();

  // Raises EFOpenError when the file cannot be read (a missing file, something that is no
  // regular file, a file over kMaxTextFileBytes).
  void LoadFromFile(const QString& fileName);
  // Raises EFCreateError when the file cannot be written; the old file is then unchanged.
  void SaveToFile(const QString& fileName) const;
  // The same without exceptions: false on failure, with the reason (naming the file) in
  // *error. Without error, a file that exists but cannot be read is told through
  // ReportFileProblem (fileio.h); the list is then left as it was.
  bool TryLoadFromFile(const QString& fileName, QString* error = nullptr);
  bool TrySaveToFile(const QString& fileName, QString* error = nullptr) const;
  // The same with the reason as a failure, whose key may have a translation.
  bool TrySaveToFile(const QString& fileName, TFileFailure* why) const;

  // Why the last load found its file but could not read it (kind None when it read the
  // file or found none). While it is set, the list refuses to save over that same file
  // (UnreadFileKept); copies of the list keep it, so a list read at start-up and changed
  // meanwhile still refuses at the end.
  const TFileFailure& ReadFailure() const { return readFailure_; }

  const QStringList& Lines() const { return lines_; }
  // Replaces the lines with ones that came back from elsewhere (a list box) by their text
  // alone: each takes the form of a line of the same text, the n-th line of a text that of
  // the n-th such line as it was (so lines of the same text keep their order and their own
  // bytes); a line without one is new.
  void SetLines(const QStringList& lines);

  // The bytes SaveToFile writes.
  QByteArray ToBytes() const;
  void FromBytes(const QByteArray& bytes);

private:
  QStringList lines_;
  std::vector<TLineForm> lineForms_;  // one for each line, in the same order
  TTextForm form_;
  TFileFailure readFailure_;
  QString readFrom_;  // the file the last load tried
};
