// Reading and replacing whole files, the one way every layer of the program does it.
//
// Writes: a file is replaced through a temporary ".lumerel-XXXXXX" beside it, renamed over
// it once completely written and flushed to the disk, so a failed write leaves the original
// as it was. Temporary files that a killed process left behind are removed when the program
// first writes into their folder in a run: regular files of exactly that name pattern, last
// changed more than a day ago and open in none of the user's processes. Symbolic links are
// followed (the file a link points at is replaced, the link stays). The resolved target must
// be a regular file or absent: a folder, a device, a named pipe or a socket is refused and
// left exactly as it was, and so is a write-protected file. A replaced file keeps its
// permissions and, where the user may give files away, its owner.
//
// Reads: only regular files are read, up to a limit; a named pipe or a device is refused
// without being read (opening never waits for a writer).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Message keys of the file errors that have a translation in the program's message table.
inline constexpr const char* kFileKeyWriteProtected = "sm_WriteProtected";
inline constexpr const char* kFileKeyNotAFile = "sm_NotAFile";
inline constexpr const char* kFileKeyTextTooLarge = "sm_TextFileTooLarge";
inline constexpr const char* kFileKeyReadDenied = "sm_ReadDenied";

// Why a read or a write failed.
struct TFileFailure {
  enum class Kind { None, Missing, NotAFile, WriteProtected, TooLarge, NoMemory, System };
  Kind kind = Kind::None;
  // An English sentence naming the file and the reason.
  std::string text;
  // The message key of the reason's translation, or nullptr.
  const char* key = nullptr;
  // For a failure that follows from an earlier one (a write refused because the file could
  // not be read): the earlier failure's key and text, the reason to give with this one.
  const char* causeKey = nullptr;
  std::string causeText;
};

// The text of a failure for the user: the key's text, else the English sentence; then, on a
// line of its own, the reason it follows from, told the same way. `text` gives a key's text
// in the user's language (empty when it has none).
QString FileFailureForUser(const TFileFailure& why, const std::function<QString(const char* key)>& text);

// A file larger than the process's file-size limit ends the process by a signal unless the
// signal is ignored; ignored, the write fails with EFBIG and is reported. The program calls
// this at start-up; every write below calls it too.
void IgnoreFileSizeSignal();

// One replacement of a file, written piece by piece:
//   TReplacingFile f; f.Open(path, &why) && f.Write(...) && ... && f.Commit(&why)
// A replacement that is not committed (a failure, or the object going away) removes its
// temporary file and leaves the target untouched.
class TReplacingFile {
public:
  TReplacingFile() = default;
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // Checks the target and creates the temporary file beside it.
  bool Open(const std::string& path, TFileFailure* why);
  // Appends bytes; false once any write failed (later writes then do nothing, and Commit
  // reports the first failure).
  bool Write(const void* data, size_t size);
  // Flushes the temporary file to the disk and closes it, ready to be renamed; on a failure
  // the temporary file is dropped. Calling it again once finished does nothing. A file
  // that waits to be put in place (many may) then holds no open descriptor.
  bool Finish(TFileFailure* why);
  // Flushes the temporary file to the disk and renames it over the target.
  bool Commit(TFileFailure* why);
  // Drops the temporary file.
  void Cancel();
  bool Failed() const { return writeErrno_ != 0; }

private:
  friend bool CommitReplacingFiles(std::span<TReplacingFile* const> files, TFileFailure* why);

  std::string path_;    // as the caller named it
  std::string target_;  // with links followed
  std::string temp_;
  int fd_ = -1;
  int writeErrno_ = 0;
};

// Replaces several files as one (a picture and its mask), each opened and written as above:
// only when every temporary file is complete are they renamed over their targets, in the
// order given. When a rename fails, the files renamed before it are put back: a file that
// was new is removed again, an old file comes back from a hard link kept beside it until
// the end. Where the file system has no hard links an old file cannot be put back; the
// reason then says which file was replaced nonetheless. Every temporary file is removed on
// a failure.
bool CommitReplacingFiles(std::span<TReplacingFile* const> files, TFileFailure* why);

// The whole replacement in one call.
bool WriteFileReplacing(const std::string& path, std::span<const uint8_t> data, TFileFailure* why);
// The same for Qt names and bytes; the reason (naming the file) goes to *error.
bool WriteFileReplacing(const QString& fileName, const QByteArray& bytes, QString* error);

// Reads a whole regular file of at most maxBytes.
bool ReadRegularFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& data,
                     TFileFailure* why);

// The largest settings, language or list file the program reads.
inline constexpr int64_t kMaxTextFileBytes = int64_t(16) << 20;
// Reads a settings, language or list file (a regular file of at most kMaxTextFileBytes).
bool ReadTextFileBytes(const QString& fileName, QByteArray& bytes, TFileFailure* why);

// Files the program reads for its settings, lists and languages go on with defaults when
// they cannot be read; the reason is told once per file through this handler (the editor
// shows a message naming the file). A missing file is no problem and is not told. Setting
// a handler starts the count of told files afresh; an empty handler tells nothing.
using TFileProblemHandler = std::function<void(const QString& fileName, const TFileFailure& why)>;
void SetFileProblemHandler(TFileProblemHandler handler);
// Tells a read failure through the handler, once per file name; a missing file is not told.
void ReportFileProblem(const QString& fileName, const TFileFailure& why);
