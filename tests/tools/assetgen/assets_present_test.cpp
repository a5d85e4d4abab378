// Every picture the manifest lists and every picture file name the code spells out must be
// present in the built program folder.
#include "platform/forms/cursors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

const QString kBin = QStringLiteral(LUMEREL_BIN_DIR);
const QString kSource = QStringLiteral(LUMEREL_SOURCE_DIR);

QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList out;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (!line.isEmpty() && !line.startsWith('#')) out << line;
  }
  return out;
}

QStringList manifestNames() {
  QStringList names;
  // The first word; a name holding spaces is written in double quotes.
  for (const QString& line : readLines(QStringLiteral(LUMEREL_ASSET_MANIFEST)))
    names << (line.startsWith('"') ? line.section('"', 1, 1) : line.section(QRegularExpression("\\s+"), 0, 0));
  return names;
}

// Same normalising as the program's path helper: '/' separators, no leading or doubled ones.
QString normalise(QString name) {
  name.replace('\\', '/');
  while (name.contains("//")) name.replace("//", "/");
  while (name.startsWith('/')) name.remove(0, 1);
  return name;
}

// Drops comments (file names in examples are not names the program uses), keeps literals.
QString withoutComments(const QString& src) {
  QString out;
  out.reserve(src.size());
  enum { Code, Str, Chr, Line, Block } state = Code;
  for (int i = 0; i < src.size(); ++i) {
    const QChar c = src[i], n = i + 1 < src.size() ? src[i + 1] : QChar();
    switch (state) {
      case Code:
        if (c == '/' && n == '/') { state = Line; ++i; continue; }
        if (c == '/' && n == '*') { state = Block; ++i; continue; }
        if (c == '"') state = Str;
        if (c == '\'') state = Chr;
        out += c;
        break;
      case Str:
      case Chr:
        out += c;
        if (c == '\\' && i + 1 < src.size()) { out += n; ++i; continue; }
        if ((state == Str && c == '"') || (state == Chr && c == '\'')) state = Code;
        break;
      case Line:
        if (c == '\n') { state = Code; out += c; }
        break;
      case Block:
        if (c == '*' && n == '/') { state = Code; ++i; }
        break;
    }
  }
  return out;
}

// Literal picture names in the program's sources ("Splash02.jpg", "Data\\Cards\\x.jpg").
// Masks ("*.jpg") and bare extensions are not file names.
QSet<QString> namesInCode() {
  static const QRegularExpression literal(
      R"re("([^"*?%<>|\n]*\.(?:png|jpg|jpeg|bmp|gif|dat))")re",
      QRegularExpression::CaseInsensitiveOption);
  QSet<QString> out;
  for (const char* folder : {"app", "shell", "browser", "projects", "effects", "imageops", "platform"}) {
    QDirIterator it(kSource + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (!f.open(QIODevice::ReadOnly)) continue;
      const QString text = withoutComments(QString::fromUtf8(f.readAll())).replace("\\\\", "\\");
      for (auto m = literal.globalMatch(text); m.hasNext();) {
        QString name = normalise(m.next().captured(1));
        if (QFileInfo(name).completeBaseName().isEmpty()) continue;
        out.insert(name);
      }
    }
  }
  return out;
}

}  // namespace

TEST(Assets, ManifestIsWellFormedAndEveryPictureIsBuilt) {
  const QStringList names = manifestNames();
  ASSERT_FALSE(names.isEmpty()) << "manifest not found or empty";
  QSet<QString> seen;
  for (const QString& name : names) {
    EXPECT_FALSE(seen.contains(name)) << "listed twice: " << name.toStdString();
    seen.insert(name);
    const QFileInfo file(kBin + "/" + name);
    EXPECT_TRUE(file.isFile() && file.size() > 0) << "missing from the program folder: " << name.toStdString();
  }
}

TEST(Assets, EveryPictureTheCodeNamesIsBuilt) {
  const QStringList listed = manifestNames();
  const QSet<QString> shipped(listed.begin(), listed.end());
  QSet<QString> writtenAtRunTime;
  for (const QString& n : readLines(kSource + "/tools/assetgen/runtime-files.txt")) writtenAtRunTime.insert(n);
  for (const QString& name : namesInCode()) {
    if (writtenAtRunTime.contains(name)) continue;
    EXPECT_TRUE(shipped.contains(name)) << "not in the asset manifest: " << name.toStdString();
    EXPECT_TRUE(QFileInfo(kBin + "/" + name).isFile()) << "missing from the program folder: " << name.toStdString();
  }
}

TEST(Assets, EveryCursorIdHasAPicture) {
  // The ids the program registers at start-up.
  ASSERT_EQ(CursorIds().size(), 124u);
  for (int id : CursorIds())
    EXPECT_TRUE(QFileInfo(kBin + QString("/Cursors/%1.png").arg(id)).isFile()) << "cursor " << id;
}
