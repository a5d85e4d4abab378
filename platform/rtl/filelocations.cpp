#include "platform/rtl/filelocations.h"

#include "platform/rtl/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kUserSubfolder = "lumerel";

// Makes a folder and the folders above it; new ones are private to the user, as the XDG
// base directories ask. True when the folder exists afterwards.
bool MakeUserFolder(const QString& folder) {
  const QString path = QDir::cleanPath(folder);
  if (QFileInfo(path).isDir()) return true;
  const QString parent = QFileInfo(path).path();
  if (parent != path && !MakeUserFolder(parent)) return false;
  return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

// A folder of this user in the temp folder for scratch pictures, when the cache folder
// cannot be made. The temp folder is shared: the folder is used only when it is a real
// folder (no link) that this user owns and nobody else can write.
QString PrivateTempFolder() {
  const QString folder = QDir::tempPath() + QStringLiteral("/lumerel-") + QString::number(::geteuid());
  const QByteArray name = QFile::encodeName(folder);
  ::mkdir(name.constData(), 0700);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return {};
  return folder;
}

// Whether anything is at a path (links followed): a file, but also a folder, a pipe or a
// file that cannot be examined. The user's copy of a file is whatever stands under its name;
// the reader then says when it cannot be read, rather than the shipped copy being read in
// its place without a word.
bool SomethingAt(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace

QString TFileLocations::UserFolder(TFileKind kind) const {
  switch (kind) {
    case TFileKind::Templates:
      return dataFolder;
    case TFileKind::Scratch:
      return cacheFolder;
    case TFileKind::Settings:
      break;
  }
  return configFolder;
}

QString TFileLocations::WriteFolder(TFileKind kind) const {
  return programWritable ? programFolder : UserFolder(kind);
}

QString TFileLocations::WritePath(const QString& relativeName, TFileKind kind) const {
  return JoinPath(WriteFolder(kind), relativeName);
}

QString TFileLocations::ReadPath(const QString& relativeName, TFileKind kind, bool userCopyExists) const {
  if (!programWritable && userCopyExists) return JoinPath(UserFolder(kind), relativeName);
  return JoinPath(programFolder, relativeName);
}

QStringList TFileLocations::ReadFolders(const QString& relativeFolder, TFileKind kind) const {
  QStringList folders;
  if (!programWritable) folders << JoinPath(UserFolder(kind), relativeFolder);
  folders << JoinPath(programFolder, relativeFolder);
  return folders;
}

QString ChooseHomeFolder(const QString& home, const QString& passwordHome, const QString& privateTemp) {
  if (!home.isEmpty() && QDir::isAbsolutePath(home)) return QDir::cleanPath(home);
  // Accounts without a home of their own often name one that does not exist
  // ("/nonexistent") or one they cannot write: settings kept there would be lost.
  if (!passwordHome.isEmpty() && QDir::isAbsolutePath(passwordHome)) {
    const QByteArray name = QFile::encodeName(passwordHome);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        ::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) == 0)
      return QDir::cleanPath(passwordHome);
  }
  return privateTemp;
}

QString UserHomeFolder() {
  const QString home = qEnvironmentVariable("HOME");
  QString passwordHome;
  if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      passwordHome = QFile::decodeName(found->pw_dir);
  }
  // The private temp folder is made only when it is needed.
  const QString chosen = ChooseHomeFolder(home, passwordHome, QString());
  if (!chosen.isEmpty()) return chosen;
  // Not even that: the root folder, where a write fails and is reported.
  const QString temp = PrivateTempFolder();
  return temp.isEmpty() ? QDir::rootPath() : temp;
}

QString XdgBaseFolder(const char* variable, const char* defaultUnderHome) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::cleanPath(UserHomeFolder() + QString::fromLatin1(defaultUnderHome));
}

bool ProgramFolderWritable() {
  const QByteArray folder = QFile::encodeName(ExcludeTrailingPathDelimiter(ProgramFolder()));
  return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

TFileLocations CurrentFileLocations() {
  TFileLocations l;
  l.programFolder = ProgramFolder();
  l.programWritable = ProgramFolderWritable();
  const QString sub = QString::fromLatin1(kUserSubfolder);
  l.configFolder = JoinPath(XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), sub);
  l.dataFolder = JoinPath(XdgBaseFolder("XDG_DATA_HOME", "/.local/share"), sub);
  l.cacheFolder = JoinPath(XdgBaseFolder("XDG_CACHE_HOME", "/.cache"), sub);
  return l;
}

QString WritePath(const QString& relativeName, TFileKind kind) {
  const TFileLocations l = CurrentFileLocations();
  const QString path = l.WritePath(relativeName, kind);
  if (l.programWritable) return path;
  if (MakeUserFolder(ExtractFileDir(path)) || kind != TFileKind::Scratch) return path;
  const QString temp = PrivateTempFolder();
  return temp.isEmpty() ? path : JoinPath(temp, relativeName);
}

QString ReadPath(const QString& relativeName, TFileKind kind) {
  const TFileLocations l = CurrentFileLocations();
  const bool userCopy = !l.programWritable && SomethingAt(JoinPath(l.UserFolder(kind), relativeName));
  return l.ReadPath(relativeName, kind, userCopy);
}

QStringList ReadFolders(const QString& relativeFolder, TFileKind kind) {
  return CurrentFileLocations().ReadFolders(relativeFolder, kind);
}

QStringList ListFilesOnce(const QStringList& folders, const QString& masks) {
  QStringList names;
  for (const QString& folder : folders)
    for (const QString& name : ListFiles(folder, masks))
      if (!names.contains(name)) names << name;
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

QString FirstFileIn(const QStringList& folders, const QString& name) {
  for (const QString& folder : folders)
    if (FileExists(JoinPath(folder, name))) return JoinPath(folder, name);
  return folders.isEmpty() ? name : JoinPath(folders.first(), name);
}
