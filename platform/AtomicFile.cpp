/*
 * Checks where an output file may go, collects its bytes in a temporary file beside it, and
 * renames that file over the target. ResolveTarget follows links and classifies the target for
 * both CheckOutputPath and TAtomicFile::Open. The calls run Open, Write as often as needed, then
 * Commit; an error on the way goes through Fail, which records the status and drops the temporary
 * file. After that fd_ is -1, so further Write and Commit calls return false and the first error
 * stays in the status.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vx {

namespace {

// Shared by all threads: the atomic step gives each attempt its own number, and the process id in
// the name keeps processes apart.
std::atomic<unsigned> gTempCounter{0};

TWriteStatus MakeStatus(TWriteError kind, int err) { return TWriteStatus{kind, err}; }

// "a.png" gives ".", "/a.png" gives "/" and "/x/a.png" gives "/x".
std::string FolderOf(const std::string& path) {
  const size_t sep = path.rfind('/');
  if (sep == std::string::npos) return ".";
  if (sep == 0) return "/";
  return path.substr(0, sep);
}

// The file to write for `path` (links resolved) and what is there now.
TWriteStatus ResolveTarget(const std::string& path, std::string& target, bool& exists, struct stat& st) {
  exists = false;
  // An embedded null would cut the name short at c_str(), so another file would be written.
  if (path.empty() || path.find('\0') != std::string::npos || path.back() == '/')
    return MakeStatus(TWriteError::InvalidName, EINVAL);
  target = path;
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    // Write through the link to its file; a link to nothing is not ours to
    // replace.
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return MakeStatus(TWriteError::NotRegularFile, errno);
    target = buf;
  }
  if (::stat(target.c_str(), &st) == 0) {
    exists = true;
    if (S_ISDIR(st.st_mode)) return MakeStatus(TWriteError::IsFolder, EISDIR);
    if (!S_ISREG(st.st_mode)) return MakeStatus(TWriteError::NotRegularFile, 0);
    if (::access(target.c_str(), W_OK) != 0) return MakeStatus(WriteErrorOf(errno), errno);
    return {};
  }
  // ENOENT can mean a missing file or a missing folder; the folder's own stat below tells them
  // apart.
  if (errno != ENOENT) return MakeStatus(WriteErrorOf(errno), errno);
  struct stat dst {};
  const std::string folder = FolderOf(target);
  if (::stat(folder.c_str(), &dst) != 0) return MakeStatus(TWriteError::NoFolder, errno);
  if (!S_ISDIR(dst.st_mode)) return MakeStatus(TWriteError::NoFolder, ENOTDIR);
  return {};
}

}  // namespace

TWriteError WriteErrorOf(int err) {
  switch (err) {
    case 0: return TWriteError::None;
    case ENOENT:
    case ENOTDIR: return TWriteError::NoFolder;
    case EACCES:
    case EPERM:
    case EROFS: return TWriteError::NoAccess;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return TWriteError::DiskFull;
    case EISDIR: return TWriteError::IsFolder;
    case EINVAL:
    case ENAMETOOLONG: return TWriteError::InvalidName;
    default: return TWriteError::Other;
  }
}

std::string TWriteStatus::Reason() const {
  switch (Kind) {
    case TWriteError::None: return {};
    case TWriteError::InvalidName: return "The file name is not valid.";
    case TWriteError::NoFolder: return "The folder does not exist.";
    case TWriteError::IsFolder: return "It is a folder.";
    case TWriteError::NotRegularFile: return "It is not a regular file.";
    default: break;
  }
  // Without an error number the text is that of EIO, since strerror(0) would describe success.
  return std::string(std::strerror(Errno ? Errno : EIO)) + ".";
}

TWriteStatus CheckOutputPath(const std::string& path) {
  std::string target;
  bool exists = false;
  struct stat st {};
  TWriteStatus s = ResolveTarget(path, target, exists, st);
  if (!s.Ok() || exists) return s;
  // Creating an entry in a folder needs both write and search permission on it.
  if (::access(FolderOf(target).c_str(), W_OK | X_OK) != 0) return MakeStatus(WriteErrorOf(errno), errno);
  return {};
}

TAtomicFile::~TAtomicFile() { Abandon(); }

bool TAtomicFile::Fail(TWriteError kind, int err) {
  status_ = MakeStatus(kind, err);
  Abandon();
  return false;
}

// Can be called repeatedly: each member is reset once released, and after a successful Commit
// nothing is left to remove.
void TAtomicFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool TAtomicFile::Open(const std::string& path) {
  Abandon();
  status_ = {};
  bool exists = false;
  struct stat st {};
  status_ = ResolveTarget(path, target_, exists, st);
  if (!status_.Ok()) return false;
  // A hidden name beside the target, so a list of the folder's pictures or
  // presets never shows it, unique to this process and call.
  const std::string folder = FolderOf(target_);
  const size_t sep = target_.rfind('/');
  std::string base = sep == std::string::npos ? target_ : target_.substr(sep + 1);
  // Room for the suffix within the longest name a folder holds.
  if (base.size() > 200) base.resize(200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tmp = folder + "/." + base + ".~" + std::to_string(::getpid()) + "." +
                      std::to_string(gTempCounter.fetch_add(1));
    // PATH_MAX counts the terminating null, so a name of exactly that length is already too long.
    if (tmp.size() >= PATH_MAX) return Fail(TWriteError::InvalidName, ENAMETOOLONG);
    fd_ = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(tmp);
      break;
    }
    // Only a name already taken is worth another attempt, as the counter then yields a new one.
    if (errno != EEXIST) return Fail(WriteErrorOf(errno), errno);
  }
  if (fd_ < 0) return Fail(TWriteError::Other, EEXIST);
  if (exists) {
    // The new file takes the old one's permissions and, where we may give
    // it, its owner.
    (void)::fchmod(fd_, st.st_mode & 07777);
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)::fchown(fd_, st.st_uid, st.st_gid);
  }
  return true;
}

bool TAtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  // The system may take fewer bytes than asked: if 6 of 10 go out, the next turn writes 4 from
  // offset 6.
  while (done < size) {
    const ssize_t w = ::write(fd_, p + done, size - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return Fail(WriteErrorOf(errno), errno);
    }
    // Counted as a full disk, because retrying without progress could loop forever.
    if (w == 0) return Fail(TWriteError::DiskFull, ENOSPC);
    done += size_t(w);
  }
  return true;
}

bool TAtomicFile::Commit() {
  if (fd_ < 0) return false;
  // EINVAL means the descriptor does not support syncing, which is no write error.
  if (::fsync(fd_) != 0 && errno != EINVAL) return Fail(WriteErrorOf(errno), errno);
  const int fd = fd_;
  // Cleared before close, so that Abandon after a failed close cannot close a number another
  // thread may since have received.
  fd_ = -1;
  if (::close(fd) != 0) return Fail(WriteErrorOf(errno), errno);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail(WriteErrorOf(errno), errno);
  // Forgotten only after the rename; if that fails, Fail still knows which file to unlink.
  temp_.clear();
  return true;
}

TStatus WriteFileAtomically(const std::string& path, std::string_view bytes) {
  TAtomicFile f;
  if (f.Open(path) && f.Write(bytes.data(), bytes.size()) && f.Commit()) return {};
  return TStatus::WriteFailure(f.Status().Reason(), f.Status());
}

}  // namespace vx
