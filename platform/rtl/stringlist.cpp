#include "platform/rtl/stringlist.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

[[noreturn]] void IndexError(int index) {
  throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Splits text on CRLF, LF or a lone CR.
void SplitDecoded(QStringView text, QStringList& lines, bool& finalBreak) {
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    lines.append(text.mid(start, i - start).toString());
    if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.mid(start).toString());
  finalBreak = n == 0 || start == n;
}

}  // namespace

QStringList SplitTextLines(const QByteArray& bytes, TTextForm* form) {
  TTextForm local;
  TTextForm& f = form ? *form : local;
  f = TTextForm();
  QStringList lines;
  QByteArrayView view(bytes);
  if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
    const bool little = view.startsWith("\xFF\xFE");
    f.encoding = little ? TTextForm::Encoding::Utf16LE : TTextForm::Encoding::Utf16BE;
    f.bom = true;
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(view.sliced(2));
    SplitDecoded(text, lines, f.finalBreak);
    return lines;
  }
  f.bom = view.startsWith("\xEF\xBB\xBF");
  if (f.bom) view = view.sliced(3);
  // Line by line: one line in another encoding must not change how the others are read.
  qsizetype start = 0;
  const qsizetype n = view.size();
  auto take = [&](qsizetype end) {
    const QByteArrayView line = view.sliced(start, end - start);
    if (line.isValidUtf8()) {
      lines.append(QString::fromUtf8(line));
    } else {
      const QString text = QString::fromLatin1(line);
      f.legacy.insert(text, line.toByteArray());
      lines.append(text);
    }
  };
  for (qsizetype i = 0; i < n; ++i) {
    if (view[i] != '\n' && view[i] != '\r') continue;
    take(i);
    if (view[i] == '\r' && i + 1 < n && view[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) take(n);
  f.finalBreak = n == 0 || start == n;
  return lines;
}

QByteArray JoinTextLines(const QStringList& lines, const TTextForm& form) {
  QByteArray bytes;
  if (form.encoding != TTextForm::Encoding::Utf8) {
    const bool little = form.encoding == TTextForm::Encoding::Utf16LE;
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || form.finalBreak) text += QStringLiteral("\r\n");
    }
    QStringEncoder encoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                           QStringEncoder::Flag::Stateless);
    bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    bytes += QByteArray(encoder.encode(text));
    return bytes;
  }
  if (form.bom) bytes = "\xEF\xBB\xBF";
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const auto legacy = form.legacy.constFind(lines[i]);
    bytes += legacy != form.legacy.constEnd() ? *legacy : lines[i].toUtf8();
    if (i + 1 < lines.size() || form.finalBreak) bytes += "\r\n";
  }
  return bytes;
}

bool ListCanHold(const QString& line) {
  return !line.contains(u'\n') && !line.contains(u'\r');
}

TFileFailure UnreadFileKept(const TFileFailure& readFailure) {
  TFileFailure why = readFailure;
  why.text += " It was not written over, so that what it holds is kept.";
  why.key = kFileKeyUnreadKept;
  return why;
}

const QString& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return lines_[index];
}

void TStringList::SetStrings(int index, const QString& s) {
  if (index < 0 || index >= Count()) IndexError(index);
  lines_[index] = s;
}

int TStringList::Add(const QString& s) {
  lines_.append(s);
  return Count() - 1;
}

void TStringList::Insert(int index, const QString& s) {
  if (index < 0 || index > Count()) IndexError(index);
  lines_.insert(index, s);
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  lines_.removeAt(index);
}

void TStringList::Exchange(int a, int b) {
  if (a < 0 || a >= Count()) IndexError(a);
  if (b < 0 || b >= Count()) IndexError(b);
  lines_.swapItemsAt(a, b);
}

void TStringList::Move(int from, int to) {
  if (from < 0 || from >= Count()) IndexError(from);
  if (to < 0 || to >= Count()) IndexError(to);
  lines_.move(from, to);
}

int TStringList::IndexOf(const QString& s) const {
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < Count(); ++i)
    if (lines_[i].compare(s, cs) == 0) return i;
  return -1;
}

QString TStringList::Names(int index) const {
  const QString& line = Strings(index);
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.left(eq);
}

QString TStringList::ValueFromIndex(int index) const {
  const QString& line = Strings(index);
  const qsizetype eq = line.indexOf(u'=');
  return eq < 0 ? QString() : line.mid(eq + 1);
}

int TStringList::IndexOfName(const QString& name) const {
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < Count(); ++i) {
    const qsizetype eq = lines_[i].indexOf(u'=');
    if (eq >= 0 && QStringView(lines_[i]).left(eq).compare(name, cs) == 0) return i;
  }
  return -1;
}

QString TStringList::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValue(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  if (i >= 0) lines_[i] = name + u'=' + value;
  else Add(name + u'=' + value);
}

QString TStringList::Text() const {
  QString text;
  for (const QString& line : lines_) {
    text += line;
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TStringList::SetText(const QString& text) {
  lines_ = SplitTextLines(text.toUtf8());
}

void TStringList::Sort() {
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  std::stable_sort(lines_.begin(), lines_.end(),
                   [cs](const QString& a, const QString& b) { return a.compare(b, cs) < 0; });
}

QByteArray TStringList::ToBytes() const { return JoinTextLines(lines_, form_); }

void TStringList::FromBytes(const QByteArray& bytes) { lines_ = SplitTextLines(bytes, &form_); }

bool TStringList::TryLoadFromFile(const QString& fileName, QString* error) {
  QByteArray bytes;
  TFileFailure why;
  readFrom_ = fileName;
  readFailure_ = TFileFailure();
  if (!ReadTextFileBytes(fileName, bytes, &why)) {
    if (why.kind != TFileFailure::Kind::Missing) readFailure_ = why;
    if (error) *error = QString::fromStdString(why.text);
    else ReportFileProblem(fileName, why);
    return false;
  }
  FromBytes(bytes);
  return true;
}

bool TStringList::TrySaveToFile(const QString& fileName, TFileFailure* why) const {
  if (readFailure_.kind != TFileFailure::Kind::None && SameFileName(fileName, readFrom_)) {
    if (why) *why = UnreadFileKept(readFailure_);
    return false;
  }
  const QByteArray bytes = ToBytes();
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  return WriteFileReplacing(QFile::encodeName(fileName).toStdString(), data, why);
}

bool TStringList::TrySaveToFile(const QString& fileName, QString* error) const {
  TFileFailure why;
  if (TrySaveToFile(fileName, &why)) return true;
  if (error) *error = QString::fromStdString(why.text);
  return false;
}

void TStringList::LoadFromFile(const QString& fileName) {
  QString error;
  if (!TryLoadFromFile(fileName, &error))
    throw EFOpenError(error);
}

void TStringList::SaveToFile(const QString& fileName) const {
  QString error;
  if (!TrySaveToFile(fileName, &error))
    throw EFCreateError(error);
}
