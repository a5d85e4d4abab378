// TStringList: an ordered list of text lines, as the program keeps its lists ("Fotos.lst",
// "Recent.lst", batch lists, ...).
//
// Files are UTF-8. Reading accepts CRLF or LF line ends; a final line end does not add an
// empty line. Writing uses CRLF. A file read and written back unchanged is byte for byte
// the same (its UTF-8 mark and whether its last line ends with a line break are kept).
// Files are replaced through a temporary file renamed over the original, so a failed
// write leaves the original as it was.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TStringList {
public:
  TStringList() = default;
  explicit TStringList(const QStringList& lines) : lines_(lines) {}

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
  void Clear() { lines_.clear(); }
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

  // All lines joined, each followed by CRLF; setting it splits on CRLF or LF.
  QString Text() const;
  void SetText(const QString& text);

  void Sort();

  // Raises EFOpenError when the file cannot be read.
  void LoadFromFile(const QString& fileName);
  // Raises EFCreateError when the file cannot be written; the old file is then unchanged.
  void SaveToFile(const QString& fileName) const;
  // The same without exceptions: false on failure, with the reason in *error.
  bool TryLoadFromFile(const QString& fileName, QString* error = nullptr);
  bool TrySaveToFile(const QString& fileName, QString* error = nullptr) const;

  const QStringList& Lines() const { return lines_; }
  QStringList& Lines() { return lines_; }

  // The bytes SaveToFile writes.
  QByteArray ToBytes() const;
  void FromBytes(const QByteArray& bytes);

private:
  QStringList lines_;
  bool bom_ = false;
  bool finalBreak_ = true;
};

// Splits file bytes (UTF-8, optional mark) into lines on CRLF or LF. A final line end
// adds no empty line. Bytes that are not UTF-8 are read as Latin-1 so no line is lost
// (such a file is written back as UTF-8).
QStringList SplitTextLines(const QByteArray& bytes, bool* hadBom = nullptr,
                           bool* finalBreak = nullptr);
// Decodes UTF-8 (dropping a leading mark), Latin-1 when the bytes are not UTF-8.
QString DecodeText(const QByteArray& bytes, bool* hadBom = nullptr);
// Writes bytes through a temporary file beside fileName renamed over it.
bool WriteFileReplacing(const QString& fileName, const QByteArray& bytes, QString* error);
