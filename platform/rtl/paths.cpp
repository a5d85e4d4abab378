/*
 * Takes paths apart and joins them as text, and asks the file system about files and folders.
 * Slash and backslash both count as separators; NormalizePath turns runs of them into one forward
 * slash, and the functions that join, test or list paths go through it. ProgramFolder answers from
 * an override shared by the whole process, or else from the executable's location. File listings
 * filter names through MatchesMaskList, and both file and folder listings are sorted by
 * CompareNatural.
 */
#include "platform/rtl/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool IsSep(QChar c) { return c == u'/' || c == u'\\'; }

QString& OverrideFolder() {
  // Built on first use, so it is ready even for another file's static initialiser. Empty means no
  // override.
  static QString folder;
  return folder;
}

QString StripLeadingSeps(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && IsSep(s[i])) ++i;
  return s.mid(i);
}

QString StripTrailingSeps(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && IsSep(s[n - 1])) --n;
  return s.left(n);
}

// Case-insensitive wildcard match with '*' and '?', iterative with one backtrack point.
bool WildcardMatch(QStringView name, QStringView mask) {
  // starM and starN hold the last '*' and the place in the name where the text after it is being
  // tried. On a mismatch that star takes one more character and matching resumes behind it. With
  // "*.txt" and "a.b.txt" the star grows until it covers "a.b".
  qsizetype n = 0, m = 0, starM = -1, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == u'?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
      ++m;
      ++n;
    } else if (starM >= 0) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  // Leftover stars match nothing, but other leftover mask text means the name ended too soon: "a*"
  // matches "a", "a?" does not.
  return m == mask.size();
}

QString ExecutableFolder() {
  // applicationDirPath needs an application object; before there is one, the link that Linux keeps
  // to the running program is read instead.
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  const QFileInfo exe(QStringLiteral("/proc/self/exe"));
  return QFileInfo(exe.symLinkTarget()).absolutePath();
}

}  // namespace

QString NormalizePath(const QString& path) {
  QString out;
  out.reserve(path.size());
  for (QChar c : path) {
    if (IsSep(c)) {
      // Looks at the output, not the input, so mixed runs collapse too: a\/b gives a/b. A
      // separator at the end stays.
      if (!out.endsWith(u'/')) out += u'/';
    } else {
      out += c;
    }
  }
  return out;
}

QString JoinPath(const QString& a, const QString& b) {
  if (a.isEmpty()) return NormalizePath(b);
  if (b.isEmpty()) return NormalizePath(a);
  // Leading separators of b are dropped, so "/x/" and "/y" give "/x/y". An a of separators only is
  // stripped to nothing, and the slash added here restores the root.
  return NormalizePath(StripTrailingSeps(a) + u'/' + StripLeadingSeps(b));
}

QString JoinPath(const QString& a, const QString& b, const QString& c) {
  return JoinPath(JoinPath(a, b), c);
}

bool IsPlainFileName(const QString& name) {
  // ".." is refused anywhere in the name, so "a..b" fails as well.
  if (name.trimmed().isEmpty() || name.contains(QStringLiteral(".."))) return false;
  for (QChar c : name)
    if (IsSep(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

QString ExtractFileName(const QString& path) {
  qsizetype i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return path.mid(i);
}

QString ExtractFilePath(const QString& path) {
  qsizetype i = path.size();
  while (i > 0 && !IsSep(path[i - 1])) --i;
  return NormalizePath(path.left(i));
}

QString ExtractFileDir(const QString& path) {
  const QString p = ExtractFilePath(path);
  // The size test keeps the root: "/a" gives "/", while "/a/b" gives "/a".
  return p.size() > 1 ? p.left(p.size() - 1) : p;
}

QString ExtractFileExt(const QString& path) {
  // Searching the name alone keeps a dot in a folder out of it: "a.b/c" has no extension. The
  // result includes the dot, and "x.tar.gz" gives ".gz".
  const QString name = ExtractFileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext) {
  const QString ext0 = ExtractFileExt(path);
  // ext brings its own dot; an empty one removes the extension.
  return path.left(path.size() - ext0.size()) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
  if (!path.isEmpty() && IsSep(path.back())) return NormalizePath(path);
  return NormalizePath(path) + u'/';
}

QString ExcludeTrailingPathDelimiter(const QString& path) {
  const QString p = NormalizePath(path);
  return p.size() > 1 && p.endsWith(u'/') ? p.left(p.size() - 1) : p;
}

QString ProgramFolder() {
  const QString& o = OverrideFolder();
  return IncludeTrailingPathDelimiter(o.isEmpty() ? ExecutableFolder() : o);
}

void SetProgramFolder(const QString& folder) { OverrideFolder() = folder; }

QString ProgramPath(const QString& relativeName) {
  return JoinPath(ProgramFolder(), relativeName);
}

bool FileExists(const QString& path) {
  const QFileInfo info(NormalizePath(path));
  return info.exists() && info.isFile();
}

bool DirectoryExists(const QString& path) {
  const QFileInfo info(NormalizePath(path));
  return info.exists() && info.isDir();
}

bool ForceDirectories(const QString& path) { return QDir().mkpath(NormalizePath(path)); }

bool SameFileName(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QFileInfo fa(a), fb(b);
  // Comparing absolute paths also works for files that do not exist yet. The canonical paths below
  // see through symbolic links, but are empty for a missing file, hence the isEmpty test.
  if (QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath())) return true;
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  return !ca.isEmpty() && ca == cb;
}

int CompareNatural(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  const qsizetype na = a.size(), nb = b.size();
  while (i < na && j < nb) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ei = i, ej = j;
      while (ei < na && a[ei].isDigit()) ++ei;
      while (ej < nb && b[ej].isDigit()) ++ej;
      qsizetype si = i, sj = j;  // skip leading zeros
      while (si + 1 < ei && a[si] == u'0') ++si;
      while (sj + 1 < ej && b[sj] == u'0') ++sj;
      // Without leading zeros the longer run is the larger number, so "a9" sorts before "a10".
      // Digits are compared one by one, so a run of any length cannot overflow.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      for (qsizetype k = 0; k < ei - si; ++k) {
        const int d = a[si + k].digitValue() - b[sj + k].digitValue();
        if (d != 0) return d < 0 ? -1 : 1;
      }
      i = ei;
      j = ej;
      continue;
    }
    const char32_t ca = a[i].toCaseFolded().unicode();
    const char32_t cb = b[j].toCaseFolded().unicode();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // One name is the beginning of the other; the shorter comes first.
  if (i < na || j < nb) return i < na ? 1 : -1;
  // Names equal so far may still differ in case or leading zeros, as "a01" and "a1" do. The exact
  // comparison gives them a fixed order, and 0 only for identical strings.
  const int cs = a.compare(b, Qt::CaseSensitive);
  return cs < 0 ? -1 : (cs > 0 ? 1 : 0);
}

bool NaturalLess(const QString& a, const QString& b) { return CompareNatural(a, b) < 0; }

bool MatchesMaskList(const QString& fileName, const QString& masks) {
  const QString name = ExtractFileName(fileName);
  bool any = false;
  for (QStringView mask : QStringView(masks).split(u';')) {
    mask = mask.trimmed();
    if (mask.isEmpty()) continue;
    any = true;
    // "*.*" matches names without a dot too.
    if (mask == u"*.*" || WildcardMatch(name, mask)) return true;
  }
  // A list without a single non-empty mask, such as "" or " ; ", lets every name through.
  return !any;
}

QStringList ListFiles(const QString& folder, const QString& masks) {
  QDir dir(NormalizePath(folder));
  if (!dir.exists()) return {};
  QStringList names;
  // Hidden files are left out, as QDir lists them only when asked to. The masks are applied here
  // rather than by QDir, so MatchesMaskList alone sets the rules.
  for (const QString& n : dir.entryList(QDir::Files | QDir::NoDotAndDotDot))
    if (MatchesMaskList(n, masks)) names.append(n);
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

QStringList ListFilePaths(const QString& folder, const QString& masks) {
  QStringList paths;
  for (const QString& n : ListFiles(folder, masks)) paths.append(JoinPath(folder, n));
  return paths;
}

QStringList ListFolders(const QString& folder) {
  QDir dir(NormalizePath(folder));
  if (!dir.exists()) return {};
  QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}
