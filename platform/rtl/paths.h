// File names, the program folder, and sorted folder listings.
//
// Names in the program's code may be written with '\' or '/'; every helper here accepts
// both and gives '/'-separated names.
#pragma once

#include <QString>
#include <QStringList>

// Separators become '/', runs of separators become one. A leading separator (an absolute
// name) and a trailing one (a folder name) are kept, as one.
QString NormalizePath(const QString& path);
// Joins parts with single separators: the leading and trailing separators of the parts
// in between do not double up or make a later part absolute.
// JoinPath("/opt/app/", "\\Data\\Cards\\", "01.jpg") == "/opt/app/Data/Cards/01.jpg".
QString JoinPath(const QString& a, const QString& b);
QString JoinPath(const QString& a, const QString& b, const QString& c);

// True when a name that came from outside (a typed list name, a template group name) can
// be used as one file or folder name inside a folder of ours: not empty, no separator,
// no "..", no control characters.
bool IsPlainFileName(const QString& name);

// Parts of a file name (either separator). ExtractFilePath keeps the trailing separator;
// ExtractFileExt includes the dot ("" when none).
QString ExtractFileName(const QString& path);
QString ExtractFilePath(const QString& path);
QString ExtractFileDir(const QString& path);
QString ExtractFileExt(const QString& path);
QString ChangeFileExt(const QString& path, const QString& ext);
// Adds a trailing '/' when missing.
QString IncludeTrailingPathDelimiter(const QString& path);
QString ExcludeTrailingPathDelimiter(const QString& path);

// The program folder with a trailing '/': the executable's folder, unless a test set
// another with SetProgramFolder (an empty text goes back to the executable's folder).
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
// JoinPath(ProgramFolder(), relativeName).
QString ProgramPath(const QString& relativeName);

// A regular file (or a link to one) exists; folders do not count.
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
bool ForceDirectories(const QString& path);
// Whether two names lead to one file: the same absolute path, or the same file once links
// are followed.
bool SameFileName(const QString& a, const QString& b);

// Natural order: runs of digits compare by value, the rest case-insensitively
// ("img2" < "IMG10" < "img10a"). Names equal that way fall back to a case-sensitive
// comparison, so the order is total.
int CompareNatural(const QString& a, const QString& b);
bool NaturalLess(const QString& a, const QString& b);

// True when the file name (without folder) matches one of the masks, which are separated
// by ';' and use '*' and '?'; matching is case-insensitive. An empty mask list matches all.
bool MatchesMaskList(const QString& fileName, const QString& masks);

// Names (not full paths) of the regular files in folder matching masks, in natural order.
// A missing folder gives an empty list; hidden files (names starting with '.') are left out.
QStringList ListFiles(const QString& folder, const QString& masks = QStringLiteral("*"));
// Full paths of the same files.
QStringList ListFilePaths(const QString& folder, const QString& masks = QStringLiteral("*"));
// Names of the sub-folders (without "." and ".."), in natural order.
QStringList ListFolders(const QString& folder);
