#include "platform/rtl/fileio.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <set>
#include <string_view>

namespace {

using Kind = TFileFailure::Kind;

std::string ErrnoText(int error) { return std::strerror(error); }

bool Fail(TFileFailure* why, Kind kind, std::string text, const char* key = nullptr) {
  if (why) {
    why->kind = kind;
    why->text = std::move(text);
    why->key = key;
  }
  return false;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// No such file: the name is free, or a folder on its way is a file.
bool Absent(int error) { return error == ENOENT || error == ENOTDIR; }

// A read refused for want of permission has a translated reason; other errors give the
// system's text.
bool CannotRead(TFileFailure* why, const std::string& text, int error) {
  const bool denied = error == EACCES || error == EPERM;
  return Fail(why, Absent(error) ? Kind::Missing : Kind::System, text + ErrnoText(error) + ".",
              denied ? kFileKeyReadDenied : nullptr);
}

bool NotAFile(TFileFailure* why, const std::string& path) {
  return Fail(why, Kind::NotAFile,
              Quoted(path) + " is not a regular file (it is a folder, a device, a pipe or a socket) and was left as it was.",
              kFileKeyNotAFile);
}

// The file a path names once symbolic links are followed: the path itself when it is no
// link, or the name where a chain of links ends (which need not exist yet). False for a
// chain too long to be anything but a loop.
bool FollowLinks(const std::string& path, std::string& resolved) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = p;
      return true;
    }
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
    ssize_t n;
    while ((n = ::readlink(p.c_str(), buf.data(), buf.size())) >= ssize_t(buf.size())) buf.resize(buf.size() * 2);
    if (n <= 0) {
      resolved = p;
      return true;
    }
    const std::string target(buf.data(), size_t(n));
    if (target[0] == '/') {
      p = target;
    } else {
      const size_t slash = p.find_last_of('/');
      p = slash == std::string::npos ? target : p.substr(0, slash + 1) + target;
    }
  }
  return false;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The writer's temporary files: the prefix and six letters or digits (mkstemp's alphabet).
constexpr std::string_view kPartPrefix = ".lumerel-";
constexpr const char* kPartTemplate = ".lumerel-XXXXXX";
constexpr size_t kPartNameLength = kPartPrefix.size() + 6;

bool IsPartFileName(std::string_view name) {
  if (name.size() != kPartNameLength || name.substr(0, kPartPrefix.size()) != kPartPrefix) return false;
  return std::all_of(name.begin() + kPartPrefix.size(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Which of `names` some process has open, going by the last part of the path of every file
// open in the processes the user may look into (the user's own, which covers every other
// running copy of the program). A file of the same name open in another folder counts too:
// when in doubt a file is kept.
std::set<std::string> OpenFilesAmong(const std::set<std::string>& names) {
  std::set<std::string> open;
  DIR* proc = ::opendir("/proc");
  if (!proc) return open;
  while (const dirent* p = ::readdir(proc)) {
    const std::string_view pid = p->d_name;
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const int fdFolder = ::openat(::dirfd(proc), (std::string(pid) + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0) continue;
    DIR* fds = ::fdopendir(fdFolder);
    if (!fds) {
      ::close(fdFolder);
      continue;
    }
    while (const dirent* f = ::readdir(fds)) {
      char link[4096];
      const ssize_t n = ::readlinkat(fdFolder, f->d_name, link, sizeof link);
      if (n <= 0 || size_t(n) >= sizeof link) continue;
      const std::string_view target(link, size_t(n));
      const size_t slash = target.find_last_of('/');
      const std::string name(slash == std::string_view::npos ? target : target.substr(slash + 1));
      if (names.count(name)) open.insert(name);
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return open;
}

// Removes the temporary files that a killed write left in a folder: regular files of exactly
// the writer's name pattern, last changed more than a day ago (a file being written changes
// all the time) and open in no process. Once per folder and run; links are never followed
// and nothing but such files is touched; whatever goes wrong is ignored, so that the write
// that called it goes on as if nothing had been done.
void RemoveStalePartFiles(const std::string& folder) {
  {
    static std::mutex lock;
    static std::set<std::string> cleaned;
    std::lock_guard<std::mutex> guard(lock);
    if (cleaned.count(folder)) return;
    // A folder that cannot be read now is looked at again by the next write there.
    if (::access(folder.c_str(), R_OK | X_OK) == 0) cleaned.insert(folder);
  }
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  DIR* dir = ::fdopendir(folderFd);
  if (!dir) {
    ::close(folderFd);
    return;
  }
  const time_t dayAgo = ::time(nullptr) - 24 * 60 * 60;
  std::set<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    if (!IsPartFileName(e->d_name)) continue;
    struct stat st;
    if (::fstatat(folderFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_mtime < dayAgo)
      stale.insert(e->d_name);
  }
  if (!stale.empty()) {
    for (const std::string& name : OpenFilesAmong(stale)) stale.erase(name);
    for (const std::string& name : stale) ::unlinkat(folderFd, name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace

void IgnoreFileSizeSignal() {
  static const bool once = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

// ---- writes ---------------------------------------------------------------------------

TReplacingFile::~TReplacingFile() { Cancel(); }

void TReplacingFile::Cancel() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
  fd_ = -1;
  temp_.clear();
}

bool TReplacingFile::Open(const std::string& path, TFileFailure* why) {
  Cancel();
  IgnoreFileSizeSignal();
  path_ = path;
  writeErrno_ = 0;
  if (path.empty()) return Fail(why, Kind::System, "No file name was given to write.");
  if (!FollowLinks(path, target_))
    return Fail(why, Kind::System, "The file " + Quoted(path) + " cannot be written: too many levels of symbolic links.");
  struct stat st;
  const bool exists = ::lstat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT)
    return Fail(why, Kind::System, "The file " + Quoted(path) + " cannot be written: " + ErrnoText(errno) + ".");
  if (exists) {
    if (!S_ISREG(st.st_mode)) return NotAFile(why, path);
    // No write permission for the user, or none at all (which binds root too).
    if (::access(target_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0)
      return Fail(why, Kind::WriteProtected, "The file " + Quoted(path) + " is write-protected and was not replaced.",
                  kFileKeyWriteProtected);
  }
  // The temporary name has a fixed length, so that any name the folder allows can be saved.
  const size_t slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  RemoveStalePartFiles(folder.empty() ? std::string(".") : folder);
  std::string name = folder + kPartTemplate;
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0)
    return Fail(why, Kind::System, "The file " + Quoted(path) + " cannot be written: " + ErrnoText(errno) + ".");
  temp_ = name;
  // mkstemp makes the file private: a replaced file keeps its own permissions and owner, a
  // new one gets the usual permissions.
  if (exists) {
    // The owner is kept where the user may give files away (root); else at least the group
    // when the user belongs to it.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      const int groupKept = ::fchown(fd_, uid_t(-1), st.st_gid);
      (void)groupKept;
    }
    ::fchmod(fd_, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  return true;
}

bool TReplacingFile::Write(const void* data, size_t size) {
  if (fd_ < 0 && writeErrno_ == 0) writeErrno_ = EBADF;
  if (writeErrno_ != 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd_, p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that takes nothing means the disk is full.
      writeErrno_ = w < 0 ? errno : ENOSPC;
      return false;
    }
    done += size_t(w);
  }
  return true;
}

bool TReplacingFile::Commit(TFileFailure* why) {
  if (!Finish(why)) return false;
  // Whatever took the target's place while the file was written is not replaced either.
  struct stat st;
  if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Cancel();
    return NotAFile(why, path_);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Cancel();
    return Fail(why, Kind::System, "The file " + Quoted(path_) + " cannot be replaced: " + ErrnoText(error) + ".");
  }
  temp_.clear();
  return true;
}

bool TReplacingFile::Finish(TFileFailure* why) {
  const std::string cannot = "The file " + Quoted(path_) + " cannot be written: ";
  if (fd_ < 0 && !temp_.empty() && writeErrno_ == 0) return true;  // finished already
  if (fd_ < 0) return Fail(why, Kind::System, cannot + "it was not opened.");
  int error = writeErrno_;
  if (error == 0 && ::fsync(fd_) != 0) error = errno;
  if (error == 0) {
    const int closed = ::close(fd_);
    const int closeErrno = errno;
    fd_ = -1;
    if (closed != 0) error = closeErrno;
  }
  if (error != 0) {
    Cancel();
    return Fail(why, Kind::System, cannot + ErrnoText(error) + ".");
  }
  return true;
}

namespace {

// A second name for a file about to be replaced, so that it can be put back: a free name of
// the temporary pattern beside it, hard-linked to it. The link is held open until it goes,
// since it has the old file's age and another copy's cleaning must not take it meanwhile.
// Empty where the file system has no hard links.
struct TKeptFile {
  std::string name;
  int fd = -1;
};

TKeptFile KeepFile(const std::string& target) {
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string name = folder + kPartTemplate;
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::close(fd);
    ::unlink(name.c_str());
    if (::link(target.c_str(), name.c_str()) == 0)
      return {name, ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)};
    if (errno != EEXIST) return {};
  }
  return {};
}

void DropKeptFile(TKeptFile& kept) {
  if (kept.fd >= 0) ::close(kept.fd);
  if (!kept.name.empty()) ::unlink(kept.name.c_str());
  kept = {};
}

}  // namespace

bool CommitReplacingFiles(std::span<TReplacingFile* const> files, TFileFailure* why) {
  const auto dropAll = [&] {
    for (TReplacingFile* f : files) f->Cancel();
  };
  for (TReplacingFile* f : files)
    if (!f->Finish(why)) {
      dropAll();
      return false;
    }
  struct Replaced {
    const TReplacingFile* file;
    bool existed;
    TKeptFile old;
  };
  std::vector<Replaced> replaced;
  // Puts back what was replaced, the last first; the text names what could not be.
  const auto putBack = [&] {
    std::string notBack;
    for (auto r = replaced.rbegin(); r != replaced.rend(); ++r) {
      const char* target = r->file->target_.c_str();
      bool back;
      if (!r->existed) {
        back = ::unlink(target) == 0 || errno == ENOENT;
      } else {
        back = !r->old.name.empty() && ::rename(r->old.name.c_str(), target) == 0;
        if (back) r->old.name.clear();  // it is the target again
      }
      DropKeptFile(r->old);
      if (!back)
        notBack += " The file " + Quoted(r->file->path_) + " had been replaced already and could not be put back.";
    }
    return notBack;
  };
  for (TReplacingFile* f : files) {
    struct stat st;
    const bool exists = ::lstat(f->target_.c_str(), &st) == 0;
    // Whatever took a target's place while the files were written is not replaced either.
    if (exists && !S_ISREG(st.st_mode)) {
      NotAFile(why, f->path_);
    } else {
      TKeptFile old = exists ? KeepFile(f->target_) : TKeptFile{};
      if (::rename(f->temp_.c_str(), f->target_.c_str()) == 0) {
        f->temp_.clear();
        replaced.push_back({f, exists, std::move(old)});
        continue;
      }
      const int error = errno;
      DropKeptFile(old);
      Fail(why, Kind::System, "The file " + Quoted(f->path_) + " cannot be replaced: " + ErrnoText(error) + ".");
    }
    const std::string notBack = putBack();
    if (why) why->text += notBack;
    dropAll();
    return false;
  }
  for (Replaced& r : replaced) DropKeptFile(r.old);
  return true;
}

bool WriteFileReplacing(const std::string& path, std::span<const uint8_t> data, TFileFailure* why) {
  TReplacingFile file;
  if (!file.Open(path, why)) return false;
  file.Write(data.data(), data.size());  // a failed write is reported by Commit
  return file.Commit(why);
}

bool WriteFileReplacing(const QString& fileName, const QByteArray& bytes, QString* error) {
  TFileFailure why;
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
  if (WriteFileReplacing(QFile::encodeName(fileName).toStdString(), data, &why)) return true;
  if (error) *error = QString::fromStdString(why.text);
  return false;
}

// ---- reads ----------------------------------------------------------------------------

bool ReadRegularFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& data, TFileFailure* why) {
  const std::string cannotOpen = "The file " + Quoted(path) + " cannot be opened: ";
  const auto tooLarge = [&] {
    return Fail(why, Kind::TooLarge,
                "The file " + Quoted(path) + " is too large; at most " + std::to_string(maxBytes) + " bytes are read.");
  };
  // Whatever is no regular file is refused before it is opened: opening a device may
  // already do something.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return CannotRead(why, cannotOpen, errno);
  if (!S_ISREG(st.st_mode)) return NotAFile(why, path);
  if (st.st_size > maxBytes) return tooLarge();
  // Non-blocking, so that a pipe put in the file's place meanwhile never waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return CannotRead(why, cannotOpen, errno);
  FdCloser closer{fd};
  if (::fstat(fd, &st) != 0)
    return Fail(why, Kind::System, "The file " + Quoted(path) + " cannot be read: " + ErrnoText(errno) + ".");
  if (!S_ISREG(st.st_mode)) return NotAFile(why, path);
  if (st.st_size > maxBytes) return tooLarge();
  try {
    data.clear();
    data.resize(size_t(st.st_size));
    size_t done = 0;
    while (true) {
      if (done == data.size()) {
        // The file may have grown since it was measured.
        if (int64_t(data.size()) >= maxBytes) {
          uint8_t probe;
          const ssize_t more = ::read(fd, &probe, 1);
          if (more > 0) return tooLarge();
          if (more < 0 && errno == EINTR) continue;
          break;
        }
        data.resize(size_t(std::min<int64_t>(int64_t(data.size()) + 65536, maxBytes)));
      }
      const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(why, Kind::System, "The file " + Quoted(path) + " cannot be read: " + ErrnoText(errno) + ".");
      if (n == 0) break;
      done += size_t(n);
    }
    data.resize(done);
  } catch (const std::bad_alloc&) {
    data.clear();
    data.shrink_to_fit();
    return Fail(why, Kind::NoMemory, "There is not enough memory to read the file " + Quoted(path) + ".");
  }
  return true;
}

bool ReadTextFileBytes(const QString& fileName, QByteArray& bytes, TFileFailure* why) {
  std::vector<uint8_t> data;
  const std::string path = QFile::encodeName(fileName).toStdString();
  if (!ReadRegularFile(path, kMaxTextFileBytes, data, why)) {
    if (why && why->kind == Kind::TooLarge) {
      why->text = "The file " + Quoted(path) + " is too large for a settings, language or list file (at most 16 MB are read).";
      why->key = kFileKeyTextTooLarge;
    }
    return false;
  }
  bytes = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  return true;
}

QString FileFailureForUser(const TFileFailure& why, const std::function<QString(const char* key)>& text) {
  const auto told = [&text](const char* key, const std::string& english) {
    const QString translated = key && text ? text(key) : QString();
    return translated.isEmpty() ? QString::fromStdString(english) : translated;
  };
  QString result = told(why.key, why.text);
  if (why.causeKey || !why.causeText.empty()) result += "\n" + told(why.causeKey, why.causeText);
  return result;
}

// ---- read problems --------------------------------------------------------------------

namespace {

struct ProblemState {
  std::mutex lock;
  TFileProblemHandler handler;
  QSet<QString> told;
};

ProblemState& Problems() {
  static ProblemState state;
  return state;
}

}  // namespace

void SetFileProblemHandler(TFileProblemHandler handler) {
  ProblemState& s = Problems();
  std::lock_guard<std::mutex> guard(s.lock);
  s.handler = std::move(handler);
  s.told.clear();
}

void ReportFileProblem(const QString& fileName, const TFileFailure& why) {
  if (why.kind == Kind::None || why.kind == Kind::Missing) return;
  TFileProblemHandler handler;
  {
    ProblemState& s = Problems();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.handler || s.told.contains(fileName)) return;
    s.told.insert(fileName);
    handler = s.handler;
  }
  // Called outside the lock: the handler may show a message box whose event loop reads
  // further files.
  handler(fileName, why);
}
