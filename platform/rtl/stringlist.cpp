/*
 * Turns file bytes into lines and back, so that lines can be written in the form they were read
 * in, and builds the list class on that pair. SplitTextLines records one form for the file and one
 * for each line, and JoinTextLines consults both. The list keeps lineForms_ parallel to lines_, so
 * an operation that adds, removes or reorders lines must do the same to both. A load that finds
 * its file but cannot read it leaves a failure behind, and saving checks that failure before it
 * touches the same file.
 */
#include "platform/rtl/stringlist.h"

#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <deque>

namespace {

[[noreturn]] void IndexError(int index) {
  throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The line break that starts at text[i] (a CR or LF), and its length in characters.
template <typename Text>
qsizetype BreakAt(const Text& text, qsizetype i, QByteArray& lineBreak) {
  const bool crlf = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
  lineBreak = crlf ? QByteArray("\r\n") : text[i] == u'\r' ? QByteArray("\r") : QByteArray("\n");
  return crlf ? 2 : 1;
}

// Splits text on CRLF, LF or a lone CR; take(start, end, lineBreak) receives each line.
template <typename Text, typename Take>
void SplitOnBreaks(const Text& text, TTextForm& form, Take take) {
  qsizetype start = 0;
  const qsizetype n = text.size();
  bool first = true;
  for (qsizetype i = 0; i < n; ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    QByteArray lineBreak;
    const qsizetype length = BreakAt(text, i, lineBreak);
    take(start, i, lineBreak);
    if (first) form.lineBreak = lineBreak;
    first = false;
    // Steps over the LF of a CRLF so that it is not taken for a second break. In "a\r\nb" the
    // break at 1 has length 2: i becomes 2, the loop moves it to 3, and start is 3. The rest, "b",
    // is then taken after the loop with an empty break.
    i += length - 1;
    start = i + 1;
  }
  if (start < n) take(start, n, QByteArray());
  form.finalBreak = n == 0 || start == n;
}

}  // namespace

QStringList SplitTextLines(const QByteArray& bytes, TTextForm* form, std::vector<TLineForm>* lineForms) {
  TTextForm local;
  TTextForm& f = form ? *form : local;
  // Reset first, because the splitter sets lineBreak only when it meets a break; a form reused
  // from another file would otherwise keep that file's break.
  f = TTextForm();
  if (lineForms) lineForms->clear();
  QStringList lines;
  QByteArrayView view(bytes);
  if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
    const bool little = view.startsWith("\xFF\xFE");
    f.encoding = little ? TTextForm::Encoding::Utf16LE : TTextForm::Encoding::Utf16BE;
    f.bom = true;
    QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless);
    // UTF-16 is decoded before it is split, as a byte 0x0A can be half of another character:
    // U+010A is stored as 0A 01 in little-endian order.
    const QString text = decoder.decode(view.sliced(2));
    SplitOnBreaks(QStringView(text), f, [&](qsizetype start, qsizetype end, const QByteArray& lineBreak) {
      lines.append(text.mid(start, end - start));
      if (lineForms) lineForms->push_back(TLineForm{QByteArray(), lineBreak});
    });
    return lines;
  }
  f.bom = view.startsWith("\xEF\xBB\xBF");
  if (f.bom) view = view.sliced(3);
  // Line by line: one line in another encoding must not change how the others are read.
  SplitOnBreaks(view, f, [&](qsizetype start, qsizetype end, const QByteArray& lineBreak) {
    // Splitting raw bytes is sound for UTF-8, where CR and LF bytes do not occur inside a longer
    // sequence.
    const QByteArrayView line = view.sliced(start, end - start);
    TLineForm lineForm{QByteArray(), lineBreak};
    if (line.isValidUtf8()) {
      lines.append(QString::fromUtf8(line));
    } else {
      // Latin-1 gives a character for any byte, so this fallback cannot fail. A lone byte E9 reads
      // as U+00E9; its original byte is kept because UTF-8 would write it as C3 A9.
      lines.append(QString::fromLatin1(line));
      lineForm.latin1 = line.toByteArray();
    }
    if (lineForms) lineForms->push_back(std::move(lineForm));
  });
  return lines;
}

QByteArray JoinTextLines(const QStringList& lines, const TTextForm& form, const std::vector<TLineForm>& lineForms) {
  static const TLineForm kNewLine;
  const auto formOf = [&](qsizetype i) -> const TLineForm& {
    return size_t(i) < lineForms.size() ? lineForms[size_t(i)] : kNewLine;
  };
  // Each line's own break where it had one, else the file's; none after the last line when
  // the file's last line had none.
  const auto breakAfter = [&](qsizetype i) -> QByteArray {
    // Only the line that is last now can go without a break. A line that was last in the file and
    // has since got a follower has an empty break of its own and takes the file's.
    if (i + 1 == lines.size() && !form.finalBreak) return {};
    const QByteArray& own = formOf(i).lineBreak;
    return own.isEmpty() ? form.lineBreak : own;
  };
  QByteArray bytes;
  if (form.encoding != TTextForm::Encoding::Utf8) {
    const bool little = form.encoding == TTextForm::Encoding::Utf16LE;
    QString text;
    for (qsizetype i = 0; i < lines.size(); ++i) text += lines[i] + QString::fromLatin1(breakAfter(i));
    QStringEncoder encoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                           QStringEncoder::Flag::Stateless);
    // The encoder adds no mark unless asked, so it is put in front here. It does not depend on
    // form.bom: without the mark the next read would not recognise UTF-16.
    bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    bytes += QByteArray(encoder.encode(text));
    return bytes;
  }
  if (form.bom) bytes = "\xEF\xBB\xBF";
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray& latin1 = formOf(i).latin1;
    // The stored bytes count only while they still read as the line's text. An edited line goes
    // out as UTF-8 even among Latin-1 neighbours, which works because reading decides line by
    // line.
    const bool unchanged = !latin1.isNull() && QString::fromLatin1(latin1) == lines[i];
    bytes += unchanged ? latin1 : lines[i].toUtf8();
    bytes += breakAfter(i);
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
  // Taken from readFailure, not from why, whose key and text have already been changed.
  why.causeKey = readFailure.key;
  why.causeText = readFailure.text;
  return why;
}

const QString& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return lines_[index];
}

void TStringList::SetStrings(int index, const QString& s) {
  if (index < 0 || index >= Count()) IndexError(index);
  // The line's form stays as it is: the new text keeps the old line break, and JoinTextLines drops
  // Latin-1 bytes that no longer match.
  lines_[index] = s;
}

int TStringList::Add(const QString& s) {
  lines_.append(s);
  lineForms_.emplace_back();
  return Count() - 1;
}

void TStringList::Insert(int index, const QString& s) {
  // An index equal to Count() is allowed here and appends.
  if (index < 0 || index > Count()) IndexError(index);
  lines_.insert(index, s);
  lineForms_.insert(lineForms_.begin() + index, TLineForm());
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  lines_.removeAt(index);
  lineForms_.erase(lineForms_.begin() + index);
}

void TStringList::Exchange(int a, int b) {
  if (a < 0 || a >= Count()) IndexError(a);
  if (b < 0 || b >= Count()) IndexError(b);
  lines_.swapItemsAt(a, b);
  std::swap(lineForms_[size_t(a)], lineForms_[size_t(b)]);
}

void TStringList::Move(int from, int to) {
  if (from < 0 || from >= Count()) IndexError(from);
  if (to < 0 || to >= Count()) IndexError(to);
  lines_.move(from, to);
  // `to` is the index the line has afterwards, as in QList::move. Moving 0 to 2 in A B C leaves B
  // C after the erase, and inserting at 2 gives B C A. The form is taken out first because the
  // erase destroys its slot.
  TLineForm moved = std::move(lineForms_[size_t(from)]);
  lineForms_.erase(lineForms_.begin() + from);
  lineForms_.insert(lineForms_.begin() + to, std::move(moved));
}

void TStringList::SetLines(const QStringList& lines) {
  // The old lines of each text, in order; each new line of that text takes the next one.
  QHash<QString, std::deque<size_t>> byText;
  for (qsizetype i = 0; i < lines_.size(); ++i) byText[lines_[i]].push_back(size_t(i));
  std::vector<TLineForm> forms(size_t(lines.size()));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const auto found = byText.find(lines[i]);
    if (found == byText.end() || found->empty()) continue;
    // Each old index is queued once, so no form is moved from twice. With old lines x, y, x and
    // new lines x, x, x, the first two take forms 0 and 2, and the third finds the queue empty and
    // counts as new.
    forms[size_t(i)] = std::move(lineForms_[found->front()]);
    found->pop_front();
  }
  lines_ = lines;
  lineForms_ = std::move(forms);
}

int TStringList::IndexOf(const QString& s) const {
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  for (int i = 0; i < Count(); ++i)
    if (lines_[i].compare(s, cs) == 0) return i;
  return -1;
}

QString TStringList::Names(int index) const {
  const QString& line = Strings(index);
  // The first '=' splits the line: "a=b=c" has the name "a" and the value "b=c". A line without
  // one has neither.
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
    // A line without '=' is skipped even when the name asked for is empty.
    if (eq >= 0 && QStringView(lines_[i]).left(eq).compare(name, cs) == 0) return i;
  }
  return -1;
}

QString TStringList::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? QString() : ValueFromIndex(i);
}

// Changes the first match only and writes the name as given: without CaseSensitive, setting "size"
// to 2 turns "Size=1" into "size=2".
void TStringList::SetValue(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  if (i >= 0) lines_[i] = name + u'=' + value;  // keeps its line break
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
  // All lines count as new, but form_ is left alone, so a later save still uses the encoding and
  // line break of the file last loaded.
  lineForms_.assign(size_t(lines_.size()), TLineForm());
}

void TStringList::Sort() {
  const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // Indices are sorted instead of texts, so that lines and forms can be rearranged by the same
  // order. The stable sort keeps lines that compare equal in their old order.
  std::vector<qsizetype> order(size_t(lines_.size()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = qsizetype(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return lines_[a].compare(lines_[b], cs) < 0; });
  QStringList lines;
  lines.reserve(lines_.size());
  std::vector<TLineForm> forms;
  forms.reserve(order.size());
  for (const qsizetype i : order) {
    lines.append(lines_[i]);
    forms.push_back(std::move(lineForms_[size_t(i)]));
  }
  lines_ = std::move(lines);
  lineForms_ = std::move(forms);
}

QByteArray TStringList::ToBytes() const { return JoinTextLines(lines_, form_, lineForms_); }

void TStringList::FromBytes(const QByteArray& bytes) { lines_ = SplitTextLines(bytes, &form_, &lineForms_); }

bool TStringList::TryLoadFromFile(const QString& fileName, QString* error) {
  QByteArray bytes;
  TFileFailure why;
  readFrom_ = fileName;
  // Cleared before the read, so a load that succeeds or finds no file lifts the refusal left by an
  // earlier one.
  readFailure_ = TFileFailure();
  if (!ReadTextFileBytes(fileName, bytes, &why)) {
    // A missing file holds nothing to lose, so its failure is not kept and a later save may create
    // it.
    if (why.kind != TFileFailure::Kind::Missing) readFailure_ = why;
    if (error) *error = QString::fromStdString(why.text);
    else ReportFileProblem(fileName, why);
    return false;
  }
  FromBytes(bytes);
  return true;
}

bool TStringList::TrySaveToFile(const QString& fileName, TFileFailure* why) const {
  // Only the file that could not be read is refused; saving the list under another name goes
  // ahead.
  if (readFailure_.kind != TFileFailure::Kind::None && SameFileName(fileName, readFrom_)) {
    if (why) *why = UnreadFileKept(readFailure_);
    return false;
  }
  const QByteArray bytes = ToBytes();
  // A view into bytes, which must therefore live until the write returns.
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  return WriteFileReplacing(QFile::encodeName(fileName).toStdString(), data, why);
}

bool TStringList::TrySaveToFile(const QString& fileName, QString* error) const {
  TFileFailure why;
  // The pointer type selects the TFileFailure overload, so this is not a recursive call.
  if (TrySaveToFile(fileName, &why)) return true;
  if (error) *error = QString::fromStdString(why.text);
  return false;
}

void TStringList::LoadFromFile(const QString& fileName) {
  QString error;
  // Passing error also keeps TryLoadFromFile from reporting the problem itself; the exception
  // carries it instead.
  if (!TryLoadFromFile(fileName, &error))
    throw EFOpenError(error);
}

void TStringList::SaveToFile(const QString& fileName) const {
  QString error;
  if (!TrySaveToFile(fileName, &error))
    throw EFCreateError(error);
}
