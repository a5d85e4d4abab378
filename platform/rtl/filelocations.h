// Where the program's own files live.
//
// The program keeps its settings, lists and working pictures in its folder. A copy
// installed where its user cannot write (a system folder, a read-only mount) keeps them in
// the user's own folders instead, one per kind of file (the XDG base directories; ~ is
// $HOME, else the user's home folder in the password database, else a private folder in the
// temp folder):
//
//   settings and lists   $XDG_CONFIG_HOME/lumerel   (default ~/.config/lumerel)
//   imported templates   $XDG_DATA_HOME/lumerel     (default ~/.local/share/lumerel)
//   scratch pictures     $XDG_CACHE_HOME/lumerel    (default ~/.cache/lumerel), or a private
//                        folder in the temp folder when that cannot be made
//
// A file is written to the program folder when the program folder can be written, else to
// the user's folder of its kind. It is read from the user's copy when there is one (only
// when the program folder cannot be written), else from the program folder, so the copies
// shipped with the program are the defaults. Whatever stands under the name in the user's
// folder counts as the user's copy, also a folder or a pipe: reading it fails and is told,
// and the write at the end refuses it, instead of the shipped copy being used in silence. Every feature asks here for the paths of the
// files it writes; none builds them by hand.
#pragma once

#include <QString>
#include <QStringList>

enum class TFileKind { Settings, Templates, Scratch };

// The folders that decide where files go. Pure: the answers below follow from these
// fields alone, so they can be checked for any combination.
struct TFileLocations {
  QString programFolder;        // the program folder
  bool programWritable = true;  // whether this process can create files in it
  QString configFolder;         // the user's folder for settings and lists
  QString dataFolder;           // the user's folder for imported templates
  QString cacheFolder;          // the user's folder for scratch pictures

  // The user's folder of a kind.
  QString UserFolder(TFileKind kind) const;
  // The folder files of a kind are written to: the program folder when it is writable.
  QString WriteFolder(TFileKind kind) const;
  // JoinPath(WriteFolder(kind), relativeName).
  QString WritePath(const QString& relativeName, TFileKind kind) const;
  // The user's copy when the program folder is not writable and userCopyExists says the
  // copy is there; else the program folder's.
  QString ReadPath(const QString& relativeName, TFileKind kind, bool userCopyExists) const;
  // The folders to list for a relative folder, the one whose files win first: the user's
  // and then the program folder's when the program folder is not writable, else the program
  // folder's alone.
  QStringList ReadFolders(const QString& relativeFolder, TFileKind kind) const;
};

// The folder that stands for the user's home: home (the value of $HOME) when it is an
// absolute path; else passwordHome (the password database's home folder of the user) when
// it is a folder this user can write; else privateTemp (the private folder in the temp
// folder, see WritePath), so that nothing is ever put in the root folder.
QString ChooseHomeFolder(const QString& home, const QString& passwordHome, const QString& privateTemp);
// The home folder of this process's user, chosen as above.
QString UserHomeFolder();

// The base folder of one XDG variable: its value when it is an absolute path, else the
// user's home folder (UserHomeFolder) followed by the default ("/.config", "/.local/share",
// "/.cache").
QString XdgBaseFolder(const char* variable, const char* defaultUnderHome);

// True when this process can create files in the program folder now (permissions of its
// effective user and a read-only mount both count).
bool ProgramFolderWritable();

// The locations of this process: the program folder (ProgramFolder()), whether it is
// writable now, and the user's folders from the environment.
TFileLocations CurrentFileLocations();

// Where the program writes the file (or folder) of a relative name. When that lies in a
// user's folder, the folders above it are made as needed; a scratch picture whose cache
// folder cannot be made goes to the private temp folder. A folder that cannot be made
// shows up as the write's own failure.
QString WritePath(const QString& relativeName, TFileKind kind = TFileKind::Settings);
// Where the program reads the file of a relative name (see TFileLocations::ReadPath).
QString ReadPath(const QString& relativeName, TFileKind kind = TFileKind::Settings);
// The folders to list for a relative folder (see TFileLocations::ReadFolders).
QStringList ReadFolders(const QString& relativeFolder, TFileKind kind = TFileKind::Settings);

// Names (not paths) of the files matching masks in several folders, each name once, in
// natural order: the folders of ReadFolders, where the first folder's file of a name wins.
QStringList ListFilesOnce(const QStringList& folders, const QString& masks = QStringLiteral("*"));
// The full path of the first of the folders that holds a file of that name; the first
// folder's path when none does.
QString FirstFileIn(const QStringList& folders, const QString& name);
