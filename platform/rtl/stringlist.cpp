#include "platform/rtl/stringlist.h"

#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

[[noreturn]] void IndexError(int index) {
  throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

}  // namespace

QString DecodeText(const QByteArray& bytes, bool* hadBom) {
  QByteArrayView view(bytes);
  const bool bom = view.startsWith("\xEF\xBB\xBF");
  if (hadBom) *hadBom = bom;
  if (bom) view = view.sliced(3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(view);
  if (utf8.hasError()) text = QString::fromLatin1(view);
  return text;
}

QStringList SplitTextLines(const QByteArray& bytes, bool* hadBom, bool* finalBreak) {
  const QString text = DecodeText(bytes, hadBom);
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] == u'\n') {
      qsizetype end = i;
      if (end > start && text[end - 1] == u'\r') --end;
      lines.append(text.mid(start, end - start));
      start = i + 1;
    }
  }
  if (start < n) lines.append(text.mid(start));
  if (finalBreak) *finalBreak = n == 0 || start == n;
  return lines;
}

bool WriteFileReplacing(const QString& fileName, const QByteArray& bytes, QString* error) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  if (file.write(bytes) != bytes.size()) {
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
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

QByteArray TStringList::ToBytes() const {
  QByteArray bytes;
  if (bom_) bytes = "\xEF\xBB\xBF";
  for (int i = 0; i < Count(); ++i) {
    bytes += lines_[i].toUtf8();
    if (i + 1 < Count() || finalBreak_) bytes += "\r\n";
  }
  return bytes;
}

void TStringList::FromBytes(const QByteArray& bytes) {
  lines_ = SplitTextLines(bytes, &bom_, &finalBreak_);
}

bool TStringList::TryLoadFromFile(const QString& fileName, QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return false;
  }
  FromBytes(file.readAll());
  return true;
}

bool TStringList::TrySaveToFile(const QString& fileName, QString* error) const {
  return WriteFileReplacing(fileName, ToBytes(), error);
}

void TStringList::LoadFromFile(const QString& fileName) {
  QString error;
  if (!TryLoadFromFile(fileName, &error))
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, error));
}

void TStringList::SaveToFile(const QString& fileName) const {
  QString error;
  if (!TrySaveToFile(fileName, &error))
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error));
}
