/*
 * Stores one XML document in a container file together with the outside files it refers to, and
 * unpacks those files again. For writing, OpenFile(false) comes first, then the WriteFile calls,
 * which append records to the stream and note their offsets in the XML, and FlushXML last, since
 * it puts the finished document behind them. For reading, OpenFile(true) finds the XML through the
 * trailer and leaves the stream open, because ReadFile seeks back to the noted offsets. Unpacked
 * files go to one temporary folder shared by the whole process, whose state sits in the globals
 * below under two mutexes. That folder is removed at exit, by the signal handler, or by the
 * stale-folder sweep of a later process.
 */
#include "effects/ProjectFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "effects/AppUtils.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "platform/Utf.h"

namespace vx {

namespace {

// Takes the system's reason from errno, so it has to be built right after the failing call, before
// another call changes errno.
EStreamError FileError(const char* what, const std::string& name) {
  return EStreamError(std::string(what) + " \"" + name + "\". " + std::strerror(errno));
}

// A request for 0 bytes succeeds without touching the stream; a short read counts as failure.
bool ReadExact(std::FILE* f, void* dst, size_t n) { return n == 0 || std::fread(dst, 1, n, f) == n; }

// The value is put together by shifts, so the byte order of the host does not matter: 05 00 00 00
// gives 5, FF FF FF FF gives -1. On failure v is left alone.
bool ReadI32(std::FILE* f, int32_t& v) {
  uint8_t b[4];
  if (!ReadExact(f, b, 4)) return false;
  v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  return true;
}

bool ReadI64(std::FILE* f, int64_t& v) {
  uint8_t b[8];
  if (!ReadExact(f, b, 8)) return false;
  uint64_t u = 0;
  // Goes from the last byte to the first, so that b[0] ends up as the lowest byte.
  for (int i = 7; i >= 0; --i) u = u << 8 | b[i];
  v = int64_t(u);
  return true;
}

// Lowest byte first, the counterpart of ReadI32: 258 is appended as 02 01 00 00.
void PutI32(std::string& out, int32_t v) {
  uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) out += char(uint8_t(u >> (8 * i)));
}

void PutI64(std::string& out, int64_t v) {
  uint64_t u = uint64_t(v);
  for (int i = 0; i < 8; ++i) out += char(uint8_t(u >> (8 * i)));
}

bool Seek(std::FILE* f, int64_t pos) { return fseeko(f, off_t(pos), SEEK_SET) == 0; }

// Reads `units` UTF-16LE code units at the current position.
bool ReadUtf16(std::FILE* f, int64_t units, std::string& out) {
  // The buffer is allocated before anything is read, so callers first check the count against the
  // file size; a negative one would become a huge size_t.
  std::string bytes(size_t(units) * 2, '\0');
  if (!ReadExact(f, bytes.data(), bytes.size())) return false;
  out = Utf16ToUtf8(Utf16FromBytesLE(bytes));
  return true;
}

// A stored name of an embedded file is used only when it is a bare name.
bool IsSafeBareName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  // Refuses a name that trimming would change, and ".." at any place, so "a..png" is refused too.
  return Trim(name) == name && name.find("..") == std::string::npos;
}

// Guards gExtractDir and the filling of gSignalDir.
std::mutex gExtractMutex;
// Ends with a slash; empty until ExtractFolder has made the folder and again after
// RemoveExtractDir.
std::string gExtractDir;
// Numbers the sub-folders; atomic because ReadFile counts it up without holding a lock.
std::atomic<unsigned> gExtractCounter{0};

// Files extracted so far, by name and content hash, so that loading the same
// preset again (the gallery renders every preset of a category each time)
// reuses its file instead of filling the temporary folder.
struct TExtracted {
  std::string name;
  uint64_t hash;
  size_t size;
  std::string path;
};
// Guards gExtracted alone. It is not held together with gExtractMutex anywhere, so the two need no
// locking order.
std::mutex gExtractedMutex;
std::vector<TExtracted> gExtracted;

// Only a quick filter: FindExtracted still compares the full content, so a collision cannot hand
// out the wrong file. The multiplication wraps modulo 2^64 by design of unsigned arithmetic.
uint64_t Fnv1a(const std::string& data) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h;
}

// A file extracted earlier with this very name and content, still intact.
std::string FindExtracted(const std::string& name, const std::string& content, uint64_t hash) {
  std::lock_guard<std::mutex> lock(gExtractedMutex);
  for (const TExtracted& e : gExtracted) {
    // The comparisons in memory come first, so the disc is read only for a likely match.
    if (e.name != name || e.hash != hash || e.size != content.size()) continue;
    // The file is read back because it may have been changed or deleted since; then the search
    // goes on, and ReadFile extracts it anew if nothing else matches.
    if (const TResult<std::string> existing = TryReadFileBytes(e.path, content.size() + 1);
        existing && *existing == content)
      return e.path;
  }
  return {};
}

// The folder's path for the signal handler, which may use nothing but
// async-signal-safe calls: a fixed buffer, published by an atomic flag.
char gSignalDir[PATH_MAX];
// Set only after gSignalDir is completely written, so a handler that sees true also sees the whole
// path.
std::atomic<bool> gSignalDirSet{false};
// An atomic built on a lock could deadlock in a handler that interrupted the lock's holder.
static_assert(std::atomic<bool>::is_always_lock_free);

// Runs through atexit. The list is emptied first, so that FindExtracted stops offering paths that
// are about to vanish.
void RemoveExtractDir() {
  {
    std::lock_guard<std::mutex> lock(gExtractedMutex);
    gExtracted.clear();
  }
  std::lock_guard<std::mutex> lock(gExtractMutex);
  if (gExtractDir.empty()) return;
  // Withdrawn before the removal starts, so a signal arriving meanwhile does not walk the same
  // folder.
  gSignalDirSet = false;
  std::error_code ec;
  // The error_code form does not report file-system errors by throwing; an exception leaving an
  // exit handler would terminate the process.
  std::filesystem::remove_all(gExtractDir, ec);
  gExtractDir.clear();
}

// Removes the entries of the open folder `dir` and, `depth` levels down,
// of its sub-folders; links are removed, never followed.  Only
// async-signal-safe calls (the directory is read with getdents64).
void RemoveTreeAt(int dir, int depth) {
  // Aligned for the 64-bit fields of the records. Each level of recursion has its own buffer, so a
  // start depth of 4 puts up to five of them, 20 KiB, on the stack.
  alignas(8) char buf[4096];
  for (;;) {
    // 0 is the end of the listing, a negative value an error; both end the work on this folder.
    const long n = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (n <= 0) return;
    bool removed = false;
    for (long off = 0; off < n;) {
      // Mirrors the record the kernel writes; name stands for a zero-terminated string that runs
      // on beyond its one declared char.
      struct Entry {
        uint64_t ino;
        int64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      const Entry* e = reinterpret_cast<const Entry*>(buf + off);
      // Advanced before the name is looked at, so that every continue below moves on to the next
      // record.
      off += e->reclen;
      const char* name = e->name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      // Without AT_REMOVEDIR this removes files and links but fails on a folder, so the type field
      // need not be consulted.
      if (::unlinkat(dir, name, 0) == 0) {
        removed = true;
        continue;
      }
      // A folder below the allowed depth stays, and with it the folders that contain it.
      if (depth <= 0) continue;
      const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      RemoveTreeAt(sub, depth - 1);
      ::close(sub);
      // Works only on an emptied folder. Counting successful removals alone lets the loop end:
      // entries that cannot be removed do not restart the listing.
      if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) removed = true;
    }
    // Entries went away under the reading position: start the listing anew.
    if (removed) ::lseek(dir, 0, SEEK_SET);
  }
}

void OnTerminatingSignal(int sig) {
  // The exchange lets just one caller do the cleanup, even when signals reach several threads at
  // once.
  if (gSignalDirSet.exchange(false)) {
    const int dir = ::open(gSignalDir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
      RemoveTreeAt(dir, 4);
      ::close(dir);
      ::rmdir(gSignalDir);
    }
  }
  // End as the signal would have ended the process.
  struct sigaction dfl {};
  // The signal is blocked while its handler runs, so the one raised below stays pending and ends
  // the process, with the right exit status, once the handler returns.
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

// "velvix-<pid>-XXXXXX": the pid of the process that made the folder.
constexpr const char* kExtractPrefix = "velvix-";

// An empty TMPDIR counts as unset.
std::string TempRoot() {
  const char* base = std::getenv("TMPDIR");
  return IncludeTrailingSeparator(std::string(base && *base ? base : "/tmp"));
}

}  // namespace

TProjectFile::~TProjectFile() { CloseFile(); }

void TProjectFile::SetFileName(const std::string& name) {
  if (name == fileName_) return;
  CloseFile();
  fileName_ = name;
}

void TProjectFile::CloseFile() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  writable_ = false;
  state_ = TProjectFileState::pfsClosed;
}

// Asks the open descriptor, not the name, so the answer belongs to the file being read even if the
// name now points elsewhere; -1 when closed or on error.
int64_t TProjectFile::StreamSize() const {
  struct stat st {};
  if (!stream_ || fstat(fileno(stream_), &st) != 0) return -1;
  return int64_t(st.st_size);
}

void TProjectFile::OpenFile(bool ReadOnly, int64_t OffsetFromEnd) {
  CloseFile();
  if (!ReadOnly) {
    // Leaves XML as it is, so the document may be filled before or after this call.
    stream_ = std::fopen(fileName_.c_str(), "w+b");
    if (!stream_) throw FileError("Cannot create file", fileName_);
    writable_ = true;
    state_ = TProjectFileState::pfsOpen;
    return;
  }
  stream_ = std::fopen(fileName_.c_str(), "rb");
  if (!stream_) throw FileError("Cannot open file", fileName_);
  state_ = TProjectFileState::pfsOpen;
  // Closes before the exception is thrown, so a caller that catches it finds the object in the
  // closed state.
  auto invalid = [this]() {
    CloseFile();
    return EInvalidFileHeader();
  };
  const int64_t size = StreamSize();
  // The trailer, then the XML record it points at; every number is checked
  // against the file before it is used.
  if (size < 0 || OffsetFromEnd < 0 || OffsetFromEnd > size - 8) throw invalid();
  // In a file of 100 bytes with no offset the trailer starts at 92; OffsetFromEnd skips data that
  // follows the trailer. The check above keeps the result from going below 0.
  const int64_t trailerPos = size - 8 - OffsetFromEnd;
  int64_t p = 0;
  if (!Seek(stream_, trailerPos) || !ReadI64(stream_, p)) throw invalid();
  if (p < 0 || p > size - 4) throw invalid();  // fewer than 4 bytes: no record, no text
  int32_t len = 0;
  if (!Seek(stream_, p) || !ReadI32(stream_, len)) throw invalid();
  // At least the 5 units of "<?xml" must be there. With size 100 and p 40, len may be at most 28,
  // as 56 bytes follow the count. The product is taken in 64 bits so it cannot overflow.
  if (len < 5 || len > kMaxXmlUnits || int64_t(len) * 2 > size - p - 4) throw invalid();
  std::string text;
  if (!ReadUtf16(stream_, len, text)) throw invalid();
  if (text.compare(0, 5, "<?xml") != 0) throw invalid();
  if (!XML.LoadFromString(text)) throw invalid();
}

void TProjectFile::FlushXML() {
  if (state_ != TProjectFileState::pfsOpen || !stream_ || !writable_) return;
  // The start of the XML record, which the trailer will hold. A second flush appends another
  // record and trailer, and the reader then finds the newer one.
  const off_t pos = ftello(stream_);
  if (pos < 0) throw FileError("Cannot write file", fileName_);
  std::u16string units = Utf8ToUtf16(XML.AsString());
  // The count is stored as int32, so a longer text cannot be described.
  if (units.size() > size_t(INT32_MAX)) throw EStreamError("Stream write error");
  std::string rec;
  // 12 is the 4-byte count before the text plus the 8-byte trailer after it.
  rec.reserve(units.size() * 2 + 12);
  PutI32(rec, int32_t(units.size()));
  rec += Utf16ToBytesLE(units);
  PutI64(rec, int64_t(pos));
  // An embedded file that failed to go out earlier shows in the stream's
  // error flag.
  if (std::fwrite(rec.data(), 1, rec.size(), stream_) != rec.size() || std::fflush(stream_) != 0 ||
      std::ferror(stream_))
    throw FileError("Cannot write file", fileName_);
}

// ---------------------------------------------------------------------------
// Elements

TElementDocXML* TProjectFile::AddElementXML(const std::string& ElementName, TElementDocXML* Root) {
  if (Root) return Root->AddElement(ElementName);
  // Without a Root this asks for a new document root, whereas WriteString adds to an existing
  // root.
  return XML.CreateRoot(ElementName);
}

TElementDocXML* TProjectFile::GetElementXML(const std::string& ElementName, TElementDocXML* Root) const {
  TElementDocXML* parent = Root ? Root : XML.Root();
  if (!parent || ElementName.empty()) return nullptr;
  return parent->FindElement(ElementName);
}

TElementDocXML* TProjectFile::FindChildNoCase(TElementDocXML* ElementDocXML, const std::string& TagName) const {
  TElementDocXML* parent = ElementDocXML ? ElementDocXML : XML.Root();
  if (!parent) return nullptr;
  // The returned element stays owned by its parent's list.
  for (const auto& c : parent->Elements())
    if (SameTextAscii(c->Name, TagName)) return c.get();
  return nullptr;
}

bool TProjectFile::TagExists(TElementDocXML* ElementDocXML, const std::string& TagName) const {
  return FindChildNoCase(ElementDocXML, TagName) != nullptr;
}

TElementDocXML* TProjectFile::WriteString(TElementDocXML* ElementDocXML, const std::string& TagName,
                                          const std::string& TagValue) {
  TElementDocXML* parent = ElementDocXML ? ElementDocXML : XML.Root();
  // In a document without a root, the first element written becomes the root itself.
  TElementDocXML* e = parent ? parent->AddElement(TagName) : XML.CreateRoot(TagName);
  e->Text = TagValue;
  return e;
}

TElementDocXML* TProjectFile::WriteInteger(TElementDocXML* e, const std::string& tag, int64_t v) {
  return WriteString(e, tag, IntToStr(v));
}
TElementDocXML* TProjectFile::WriteDouble(TElementDocXML* e, const std::string& tag, double v) {
  return WriteString(e, tag, FloatToStr(v));
}
TElementDocXML* TProjectFile::WriteBoolean(TElementDocXML* e, const std::string& tag, bool v) {
  return WriteString(e, tag, BoolToStr(v));
}
TElementDocXML* TProjectFile::WriteDateTime(TElementDocXML* e, const std::string& tag, TDateTime v) {
  return WriteString(e, tag, DateTimeToStr(v));
}

std::string TProjectFile::ReadString(TElementDocXML* ElementDocXML, const std::string& TagName,
                                     const std::string& DefaultValue) const {
  TElementDocXML* c = FindChildNoCase(ElementDocXML, TagName);
  // Only a missing element gives the default; one that is present but empty gives "".
  return c ? c->Text : DefaultValue;
}

int64_t TProjectFile::ReadInteger(TElementDocXML* e, const std::string& tag, int64_t def) const {
  // A missing key reads as "", which does not convert and so ends in def.
  return StrToInt64Def(ReadString(e, tag, ""), def);
}

int TProjectFile::ReadInt32(TElementDocXML* e, const std::string& tag, int def) const {
  int64_t v = ReadInteger(e, tag, def);
  // An out-of-range value gives the default instead of wrapping: 3000000000 returns def.
  return (v < INT32_MIN || v > INT32_MAX) ? def : int(v);
}

double TProjectFile::ReadDouble(TElementDocXML* e, const std::string& tag, double def) const {
  return StrToFloatDef(ReadString(e, tag, FloatToStr(def)), def);
}

bool TProjectFile::ReadBoolean(TElementDocXML* e, const std::string& tag, bool def) const {
  return StrToBoolDef(ReadString(e, tag, ""), def);
}

TDateTime TProjectFile::ReadDateTime(TElementDocXML* e, const std::string& tag, TDateTime def) const {
  return StrToDateTimeDef(ReadString(e, tag, ""), def);
}

// ---------------------------------------------------------------------------
// Outside files

std::string TProjectFile::ExtractFolder() {
  // Held until the folder exists, so that threads arriving together share one folder.
  std::lock_guard<std::mutex> lock(gExtractMutex);
  if (!gExtractDir.empty()) return gExtractDir;
  std::string tmpl = TempRoot() + kExtractPrefix + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable, zero-terminated
  // buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  gExtractDir = std::string(buf.data()) + "/";
  // The counted trailing slash makes up for the terminating zero. A path too long for the buffer
  // is left to the exit handler alone.
  if (gExtractDir.size() < sizeof gSignalDir) {
    std::memcpy(gSignalDir, buf.data(), std::strlen(buf.data()) + 1);
    gSignalDirSet = true;
  }
  static bool registered = false;
  // Protected by the lock above; the handler is registered once, even if a folder is made again
  // later.
  if (!registered) {
    registered = true;
    std::atexit(RemoveExtractDir);
  }
  return gExtractDir;
}

int RemoveStaleExtractFolders(const std::string& root) {
  const std::string base = root.empty() ? TempRoot() : IncludeTrailingSeparator(root);
  const std::string prefix = kExtractPrefix;
  DIR* d = ::opendir(base.c_str());
  if (!d) return 0;
  // Names are collected first and removed afterwards, so the folder does not change while readdir
  // walks it.
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d)) {
    // velvix-<pid>-<six characters of mkdtemp>
    const std::string name = e->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    // In "velvix-1234-AbCdEf" the second dash is at 11 and the length is 18, that is 11 + 7. At
    // most 9 digits are taken, so the number fits a 32-bit pid.
    const size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || name.size() != dash + 7 || dash - prefix.size() > 9)
      continue;
    const std::string digits = name.substr(prefix.size(), dash - prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::strtol(digits.c_str(), nullptr, 10);
    // Process 0 must not reach kill, where it means the caller's whole process group.
    if (pid <= 0 || pid == long(::getpid())) continue;
    // Still running (or not ours to ask about): left alone.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    // A link is examined as a link, so it fails the folder test below.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    stale.push_back(name);
  }
  int removed = 0;
  for (const std::string& name : stale) {
    const int dir = ::openat(::dirfd(d), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) continue;
    struct stat st {};
    // The very folder checked above, still ours.
    if (::fstat(dir, &st) == 0 && st.st_uid == ::geteuid()) RemoveTreeAt(dir, 4);
    ::close(dir);
    // Removes only an empty folder, so one whose content could not be cleared stays and is not
    // counted.
    if (::unlinkat(::dirfd(d), name.c_str(), AT_REMOVEDIR) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

void InstallExtractFolderCleanup() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the caller ignores (nohup) or handles itself stays so.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    // All three signals are blocked during the handler, so a second one cannot interrupt the
    // cleanup.
    struct sigaction sa {};
    sa.sa_handler = OnTerminatingSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaddset(&sa.sa_mask, SIGTERM);
    ::sigaddset(&sa.sa_mask, SIGINT);
    ::sigaddset(&sa.sa_mask, SIGHUP);
    ::sigaction(sig, &sa, nullptr);
  }
  RemoveStaleExtractFolders();
}

void TProjectFile::WriteFile(TElementDocXML* ElementDocXML, const std::string& TagName, const std::string& FileName) {
  if (fileName_.empty() || !vx::FileExists(fileName_)) return;
  // Embedding needs the stream open for writing; a closed container stores nothing.
  if (!stream_ || !writable_) return;
  TElementDocXML* child = AddElementXML(TagName, ElementDocXML);
  const std::string path = ToSlashes(FileName);
  const std::string program = ProgramDir();
  const std::string folder = ExtractFilePath(path);
  // With the program folder "/opt/app/", the file "/opt/app/Data/Mask.png" is cut from index 8 and
  // stored as "\Data\Mask.png". Letter case is ignored in the comparison only.
  if (!program.empty() && LowerCaseUtf8(folder).rfind(LowerCaseUtf8(program), 0) == 0) {
    // Relative to the program folder, from its final separator on, written
    // with backslashes as the shipped presets have it.
    std::string rel = path.substr(program.size() - 1);
    for (char& c : rel)
      if (c == '/') c = '\\';
    child->Text = rel;
    // -1 tells ReadFile that the text is a path and no record exists.
    WriteInteger(child, "BeginPos", -1);
    return;
  }
  child->Text = FileName;
  const off_t pos = ftello(stream_);
  if (pos < 0) throw FileError("Cannot write file", fileName_);
  // The offset is taken before the record goes out, so it points at the name's count, where
  // ReadFile starts.
  WriteInteger(child, "BeginPos", int64_t(pos));
  // A file that cannot be read is embedded empty.
  const std::string content = TryReadFileBytes(FileName, size_t(kMaxEmbeddedSize)).Value();
  std::u16string name = Utf8ToUtf16(ExtractFileName(path));
  std::string rec;
  // Counts UTF-16 units, not bytes: "a.png" gives 5, followed by 10 bytes of name.
  PutI32(rec, int32_t(name.size()));
  rec += Utf16ToBytesLE(name);
  PutI64(rec, int64_t(content.size()));
  if (std::fwrite(rec.data(), 1, rec.size(), stream_) != rec.size() ||
      (!content.empty() && std::fwrite(content.data(), 1, content.size(), stream_) != content.size()))
    throw FileError("Cannot write file", fileName_);
}

std::string TProjectFile::ReadFile(TElementDocXML* ElementDocXML, const std::string& TagName,
                                   const std::string& DefaultValue) {
  if (fileName_.empty() || !vx::FileExists(fileName_)) return DefaultValue;
  TElementDocXML* child = FindChildNoCase(ElementDocXML, TagName);
  if (!child) return DefaultValue;
  // A key without BeginPos also yields -1 and is treated as a program path.
  const int64_t begin = ReadInteger(child, "BeginPos", -1);
  if (begin == -1) {
    // Below the program folder, names matched without regard to case; a path
    // climbing out of it ("..") is refused.
    std::string p = ProgramPath(child->Text);
    return p.empty() ? DefaultValue : p;
  }
  if (!stream_) return DefaultValue;
  const int64_t size = StreamSize();
  // The record: int32 N, 2N bytes of name, int64 S, S bytes; all inside the file.
  if (begin < 0 || size < 0 || begin > size - 12) return DefaultValue;
  int32_t n = 0;
  if (!Seek(stream_, begin) || !ReadI32(stream_, n)) return DefaultValue;
  // The 12 bytes are the two counts, int32 and int64, that any record needs besides its name.
  if (n <= 0 || int64_t(n) * 2 > size - begin - 12) return DefaultValue;
  std::string name;
  if (!ReadUtf16(stream_, n, name)) return DefaultValue;
  int64_t s = 0;
  if (!ReadI64(stream_, s)) return DefaultValue;
  // For "a.png" at offset 0 the content starts at 4 + 10 + 8 = 22.
  const int64_t dataPos = begin + 4 + int64_t(n) * 2 + 8;
  if (s < 0 || s > size - dataPos || s > kMaxEmbeddedSize) return DefaultValue;
  // WriteFile embeds an unreadable file with size 0, so such a file comes back as the default
  // here.
  if (!IsSafeBareName(name) || s == 0) return DefaultValue;
  std::string content(size_t(s), '\0');
  if (!ReadExact(stream_, content.data(), content.size())) return DefaultValue;
  const uint64_t hash = Fnv1a(content);
  if (std::string again = FindExtracted(name, content, hash); !again.empty()) return again;
  // A fresh sub-folder of the private folder for every new extraction, so
  // the name is kept (effects look at its extension) and nothing is
  // overwritten.
  const std::string root = ExtractFolder();
  if (root.empty()) return DefaultValue;
  const std::string dir = root + std::to_string(gExtractCounter.fetch_add(1) + 1) + "/";
  if (mkdir(dir.c_str(), 0700) != 0) return DefaultValue;
  const std::string target = dir + name;
  // O_EXCL makes the call fail if anything, even a link, already has this name.
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return DefaultValue;
  size_t done = 0;
  // write may take only part of the data, so the rest is offered again; an interrupted call is
  // repeated, and any other failure deletes the partial file.
  while (done < content.size()) {
    ssize_t w = ::write(fd, content.data() + done, content.size() - done);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      ::close(fd);
      ::unlink(target.c_str());
      return DefaultValue;
    }
    done += size_t(w);
  }
  // Some write errors show up only at close, so the file counts as complete only after it.
  if (::close(fd) != 0) {
    ::unlink(target.c_str());
    return DefaultValue;
  }
  {
    // Listed only once complete, so FindExtracted is not offered a half-written file. Threads
    // extracting the same content at once may each add an entry with its own sub-folder.
    std::lock_guard<std::mutex> lock(gExtractedMutex);
    gExtracted.push_back({name, hash, content.size(), target});
  }
  return target;
}

}  // namespace vx
