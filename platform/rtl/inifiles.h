// INI files: sections in square brackets, lines "key=value", comments after ';' or '#'.
//
// Lookups of sections and keys are case-insensitive. A write changes only the line of
// its key (or adds the key at the end of its section, or the section at the end of the
// file); every other section, key, comment and blank line stays in place and in order.
// Text is read as text lists are (see SplitTextLines): each line keeps its own line break
// and, while unchanged, its own bytes; new lines take the file's first line break (CRLF in
// a new file), and the last line always ends with one. Files are written through
// WriteFileReplacing (fileio.h).
//
// TMemIniFile keeps the file in memory; UpdateFile writes it. TIniFile reads the file
// afresh for each call and writes each change at once, so several TIniFile objects (and
// other programs) can share one file.
#pragma once

#include "platform/rtl/stringlist.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The parsed contents of one INI file, with the lines it did not understand kept as text.
class TIniDocument {
public:
  void Parse(const QByteArray& bytes);
  QByteArray ToBytes() const;

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  // Value of the first line of that key in the first section of that name.
  bool Find(const QString& section, const QString& key, QString& value) const;
  void Write(const QString& section, const QString& key, const QString& value);
  QStringList Sections() const;
  QStringList Keys(const QString& section) const;
  // "key=value" lines of a section, in file order.
  QStringList SectionValues(const QString& section) const;
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);
  void Clear();

private:
  struct Line {
    QString raw;  // the line as read (kept for untouched lines)
    bool isKey = false;
    QString key;  // trimmed
    QString value;
    TLineForm form;  // how the line was stored
  };
  struct Section {
    QString name;  // empty for the lines before the first header
    bool hasHeader = false;
    QString header;
    TLineForm headerForm;
    std::vector<Line> lines;
  };
  Section* FindSection(const QString& name);
  const Section* FindSection(const QString& name) const;

  std::vector<Section> sections_;
  TTextForm form_;
};

class TCustomIniFile {
public:
  explicit TCustomIniFile(const QString& fileName) : fileName_(fileName) {}
  virtual ~TCustomIniFile() = default;
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const QString& FileName() const { return fileName_; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // The value as StrToIntDef reads it ("0x" and "$" hexadecimal included); def when the
  // key is missing or not a number.
  int ReadInteger(const QString& section, const QString& key, int def) const;
  // "0" is false, any other number true; def when missing or not a number.
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  // A number with '.' as the decimal separator; def when missing or not a number.
  double ReadFloat(const QString& section, const QString& key, double def) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);
  void WriteFloat(const QString& section, const QString& key, double value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSection(const QString& section) const;
  QStringList ReadSections() const;
  QStringList ReadSectionValues(const QString& section) const;
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);

  // Writes the contents to the file. Raises EFCreateError when the file cannot be written
  // (the file on disk is then unchanged); TryUpdateFile returns false instead. A file that
  // exists but could not be read (no regular file, too large, no permission) is never
  // written over, under whatever name it is written (see Rename): its unseen keys would be
  // lost.
  void UpdateFile();
  bool TryUpdateFile(QString* error = nullptr);
  // The same with the reason as a failure, whose key may have a translation.
  bool TryUpdateFile(TFileFailure* why);
  // Why the file could not be read (kind None when it was read or is missing).
  const TFileFailure& ReadFailure() const { return readFailure_; }

protected:
  // Called before every read and write; TIniFile reloads the file there.
  virtual void Refresh() const {}
  // Called after every change; TIniFile writes the file there.
  virtual void Changed() {}
  // Reads the file; one that exists but cannot be read gives an empty document, and the
  // reason is told through ReportFileProblem (fileio.h).
  void LoadFile() const;

  QString fileName_;
  mutable TIniDocument doc_;
  // Why the file last read could not be read (kind None when it could), and its name.
  mutable TFileFailure readFailure_;
  mutable QString readFrom_;
};

class TMemIniFile : public TCustomIniFile {
public:
  // Reads the file when it exists; a missing file gives an empty document.
  explicit TMemIniFile(const QString& fileName);
  // Gives the object another file name; with reload the new file is read, dropping changes
  // not yet written. Without reload the contents stay and are written to the new name, unless
  // the new name is the file that could not be read: that file is still not written over.
  void Rename(const QString& fileName, bool reload);
  void Clear() {
    doc_.Clear();
    readFailure_ = TFileFailure();
  }
  // Replaces the contents with these lines, as if they were the file.
  void SetStrings(const QStringList& lines);
  QStringList GetStrings() const;
};

class TIniFile : public TCustomIniFile {
public:
  explicit TIniFile(const QString& fileName) : TCustomIniFile(fileName) {}

protected:
  void Refresh() const override { LoadFile(); }
  void Changed() override { UpdateFile(); }
};
