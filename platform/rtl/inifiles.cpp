/*
 * Parses INI text into sections of lines, edits single lines and joins them back into bytes. Each
 * TIniDocument line holds its raw text beside the parsed key and value; lookups use the parsed
 * fields while ToBytes emits the raw text, so an edit has to set both. TCustomIniFile puts a file
 * around one document: reads call Refresh first, and changes call Refresh, edit the document, then
 * call Changed, which is where a subclass reloads and saves. LoadFile remembers a read failure
 * with the file's name, and TryUpdateFile consults both before it writes.
 */
#include "platform/rtl/inifiles.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QLocale>

namespace {

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A value wrapped in one pair of matching quotes is read without them.
QString Dequote(const QString& v) {
  // The size test keeps a lone quote as it is, since its first and last characters are the same
  // one. Only the outer pair goes: '"a"' gives "a" with its double quotes.
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

// The caller trims first; a leading blank would hide the mark.
bool IsComment(QStringView trimmed) {
  return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

}  // namespace

// ---- TIniDocument -------------------------------------------------------------------

void TIniDocument::Clear() {
  sections_.clear();
  form_ = TTextForm();
}

// Files each line under the latest header, so a section reaches down to the next header. Headers
// that repeat a name stay separate sections, of which FindSection returns the first.
void TIniDocument::Parse(const QByteArray& bytes) {
  sections_.clear();
  std::vector<TLineForm> forms;
  // forms runs parallel to lines: entry i belongs to line i and is moved out once, in one of the
  // two branches below.
  const QStringList lines = SplitTextLines(bytes, &form_, &forms);
  // Pushed even when there are no such lines, so that sections_.back() is valid from the first
  // line on.
  sections_.push_back(Section{});  // lines before the first header
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& raw = lines[i];
    const QString t = raw.trimmed();
    if (t.startsWith(u'[')) {
      const qsizetype close = t.indexOf(u']');
      // Without a closing bracket the line is treated like any other: "[a=1" becomes the key "[a".
      // Text after the bracket stays in header but not in name, so "[ Main ] ; note" is named
      // "Main".
      if (close > 0) {
        Section s;
        s.name = t.mid(1, close - 1).trimmed();
        s.hasHeader = true;
        s.header = raw;
        s.headerForm = std::move(forms[size_t(i)]);
        sections_.push_back(std::move(s));
        continue;
      }
    }
    Line line;
    line.raw = raw;
    line.form = std::move(forms[size_t(i)]);
    // The first '=' splits the line, so "a=b=c" has the value "b=c". A line such as "=x" has no
    // key and is kept as text only.
    const qsizetype eq = raw.indexOf(u'=');
    if (eq >= 0 && !IsComment(t)) {
      line.key = raw.left(eq).trimmed();
      line.isKey = !line.key.isEmpty();
      line.value = Dequote(raw.mid(eq + 1).trimmed());
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

QByteArray TIniDocument::ToBytes() const {
  QStringList lines;
  std::vector<TLineForm> forms;
  for (const Section& s : sections_) {
    if (s.hasHeader) {
      lines.append(s.header);
      forms.push_back(s.headerForm);
    }
    for (const Line& l : s.lines) {
      lines.append(l.raw);
      forms.push_back(l.form);
    }
  }
  // The file keeps its mark, its encoding, its line breaks and the bytes of lines read as
  // Latin-1; every line ends with a line break.
  TTextForm form = form_;
  form.finalBreak = true;
  return JoinTextLines(lines, form, forms);
}

// Returns the first match. The lines before the first header cannot be reached by name, not even
// by an empty one: hasHeader tells them from a section headed "[]". The pointer leads into
// sections_ and holds only until a section is added or removed.
TIniDocument::Section* TIniDocument::FindSection(const QString& name) {
  for (Section& s : sections_)
    if (s.hasHeader && SameName(s.name, name)) return &s;
  return nullptr;
}

const TIniDocument::Section* TIniDocument::FindSection(const QString& name) const {
  for (const Section& s : sections_)
    if (s.hasHeader && SameName(s.name, name)) return &s;
  return nullptr;
}

bool TIniDocument::SectionExists(const QString& section) const {
  return FindSection(section) != nullptr;
}

// value is left alone when nothing is found, so callers go by the result. A key with an empty
// value counts as found, and ReadString then returns the empty text rather than def.
bool TIniDocument::Find(const QString& section, const QString& key, QString& value) const {
  const Section* s = FindSection(section);
  if (!s) return false;
  for (const Line& l : s->lines) {
    if (l.isKey && SameName(l.key, key)) {
      value = l.value;
      return true;
    }
  }
  return false;
}

bool TIniDocument::ValueExists(const QString& section, const QString& key) const {
  QString v;
  return Find(section, key, v);
}

void TIniDocument::Write(const QString& section, const QString& key, const QString& value) {
  const QString k = key.trimmed();
  Section* s = FindSection(section);
  if (!s) {
    // A new section goes at the end, after a blank line when the file does not end in one.
    if (sections_.empty()) sections_.push_back(Section{});
    const Section& last = sections_.back();
    // A headerless last section without lines means an empty document, which needs no blank line;
    // a bare header does need one after it.
    const bool endsBlank =
        last.lines.empty() ? !last.hasHeader : last.lines.back().raw.trimmed().isEmpty();
    if (!endsBlank) sections_.back().lines.push_back(Line{});
    Section ns;
    ns.name = section;
    ns.hasHeader = true;
    ns.header = u'[' + section + u']';
    sections_.push_back(std::move(ns));
    // Taken after push_back, which may move the sections to new storage.
    s = &sections_.back();
  }
  for (Line& l : s->lines) {
    // Changes the first line of that key, the one Find reads; later duplicates stay. The line's
    // form is kept.
    if (l.isKey && SameName(l.key, k)) {
      // Keep the key as it is spelled in the file.
      l.raw = l.key + u'=' + value;
      l.value = Dequote(value.trimmed());
      return;
    }
  }
  // A new key goes after the last non-blank line of its section.
  std::size_t at = s->lines.size();
  while (at > 0 && s->lines[at - 1].raw.trimmed().isEmpty()) --at;
  Line nl;
  nl.raw = k + u'=' + value;
  nl.isKey = true;
  nl.key = k;
  nl.value = Dequote(value.trimmed());
  // For the lines "a=1", "", "" the loop takes at from 3 to 1, so the new key lands before the
  // blanks that part this section from the next.
  s->lines.insert(s->lines.begin() + std::ptrdiff_t(at), std::move(nl));
}

QStringList TIniDocument::Sections() const {
  QStringList names;
  for (const Section& s : sections_)
    if (s.hasHeader) names.append(s.name);
  return names;
}

QStringList TIniDocument::Keys(const QString& section) const {
  QStringList keys;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (l.isKey) keys.append(l.key);
  return keys;
}

// Built from the parsed fields, not raw: the line a = "x" comes out as a=x.
QStringList TIniDocument::SectionValues(const QString& section) const {
  QStringList values;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (l.isKey) values.append(l.key + u'=' + l.value);
  return values;
}

void TIniDocument::EraseSection(const QString& section) {
  // Removes every section of that name; if only the first went, a later duplicate would answer the
  // next lookup. DeleteKey does the same for repeated keys within the first matching section.
  std::erase_if(sections_,
                [&](const Section& s) { return s.hasHeader && SameName(s.name, section); });
}

void TIniDocument::DeleteKey(const QString& section, const QString& key) {
  if (Section* s = FindSection(section))
    std::erase_if(s->lines, [&](const Line& l) { return l.isKey && SameName(l.key, key); });
}

// ---- TCustomIniFile -----------------------------------------------------------------

void TCustomIniFile::LoadFile() const {
  QByteArray bytes;
  TFileFailure why;
  // Reset before reading, so an earlier failure does not block writes after a good load. readFrom_
  // ties a new failure to this file, since Rename can change fileName_ later.
  readFailure_ = TFileFailure();
  readFrom_ = fileName_;
  if (ReadTextFileBytes(fileName_, bytes, &why)) {
    doc_.Parse(bytes);
    return;
  }
  doc_.Clear();
  // A missing file is no failure: readFailure_ stays at None, so TryUpdateFile may create the
  // file.
  if (why.kind == TFileFailure::Kind::Missing) return;
  readFailure_ = why;
  ReportFileProblem(fileName_, why);
}

QString TCustomIniFile::ReadString(const QString& section, const QString& key,
                                   const QString& def) const {
  Refresh();
  QString v;
  return doc_.Find(section, key, v) ? v : def;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  Refresh();
  QString v;
  return doc_.Find(section, key, v) ? StrToIntDef(v, def) : def;
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  // def travels as 1 or 0, so a missing or non-numeric value comes back as def itself.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
  Refresh();
  QString v;
  if (!doc_.Find(section, key, v)) return def;
  bool ok = false;
  const double d = QLocale::c().toDouble(v.trimmed(), &ok);
  return ok ? d : def;
}

void TCustomIniFile::WriteString(const QString& section, const QString& key,
                                 const QString& value) {
  // With TIniFile this picks up what others have written to the file since; without it, saving in
  // Changed would put old contents back.
  Refresh();
  doc_.Write(section, key, value);
  Changed();
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TCustomIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& key, double value) {
  // Gives the fewest digits that read back as the same double, so 0.1 is stored as "0.1". The
  // decimal point does not depend on the user's locale, which matches ReadFloat.
  WriteString(section, key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

bool TCustomIniFile::SectionExists(const QString& section) const {
  Refresh();
  return doc_.SectionExists(section);
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& key) const {
  Refresh();
  return doc_.ValueExists(section, key);
}

QStringList TCustomIniFile::ReadSection(const QString& section) const {
  Refresh();
  return doc_.Keys(section);
}

QStringList TCustomIniFile::ReadSections() const {
  Refresh();
  return doc_.Sections();
}

QStringList TCustomIniFile::ReadSectionValues(const QString& section) const {
  Refresh();
  return doc_.SectionValues(section);
}

void TCustomIniFile::EraseSection(const QString& section) {
  Refresh();
  doc_.EraseSection(section);
  // Runs even when no section matched, so TIniFile writes the file in that case too.
  Changed();
}

void TCustomIniFile::DeleteKey(const QString& section, const QString& key) {
  Refresh();
  doc_.DeleteKey(section, key);
  Changed();
}

bool TCustomIniFile::TryUpdateFile(TFileFailure* why) {
  // A file that is there but could not be read is not replaced: the keys this object never
  // saw would be lost.
  if (readFailure_.kind != TFileFailure::Kind::None && SameFileName(fileName_, readFrom_)) {
    if (why) *why = UnreadFileKept(readFailure_);
    return false;
  }
  const QByteArray bytes = doc_.ToBytes();
  // data only points into bytes, which must outlive the write below.
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  return WriteFileReplacing(QFile::encodeName(fileName_).toStdString(), data, why);
}

bool TCustomIniFile::TryUpdateFile(QString* error) {
  TFileFailure why;
  // The pointer type picks the other overload; a call without arguments comes to this one.
  if (TryUpdateFile(&why)) return true;
  if (error) *error = QString::fromStdString(why.text);
  return false;
}

// TIniFile calls this from Changed, so a failed save leaves WriteString, EraseSection or DeleteKey
// as an exception.
void TCustomIniFile::UpdateFile() {
  QString error;
  if (!TryUpdateFile(&error)) throw EFCreateError(error);
}

// ---- TMemIniFile --------------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString& fileName) : TCustomIniFile(fileName) {
  // Refresh does nothing in this class, so the file is read only here and by Rename with reload.
  LoadFile();
}

void TMemIniFile::Rename(const QString& fileName, bool reload) {
  fileName_ = fileName;
  // Without reload the read failure stays with the file it belongs to; TryUpdateFile
  // refuses only that file.
  if (reload) LoadFile();
}

void TMemIniFile::SetStrings(const QStringList& lines) {
  // The contents no longer stem from the file, so the block in TryUpdateFile is lifted.
  readFailure_ = TFileFailure();
  doc_.Parse(lines.join(QStringLiteral("\r\n")).toUtf8());
}

QStringList TMemIniFile::GetStrings() const {
  // Goes through ToBytes, so headers, comments and blank lines are included as they would be
  // saved.
  return SplitTextLines(doc_.ToBytes());
}
