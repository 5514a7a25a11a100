/*
 * Packs files into one checksummed container and extracts them again below an output folder.
 * Packing writes a 12-byte header with zero size and CRC, lets each block append itself, then goes
 * back to fill in both fields. Unpacking verifies size and CRC before it opens the output folder,
 * then reads blocks strictly in sequence, so each block must leave the shared stream exactly at
 * its own end. Failures inside a block return false and the loop goes on, while a truncated block
 * throws ENoxError, which ends the whole run with false.
 */
#include "nox/NoxPacked.h"

#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "nox/NoxCrc32.h"
#include "nox/NoxObjectEx.h"
#include "nox/NoxUtils.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Utf.h"

namespace nox {

namespace {

// Upper bound in bytes of one copy step, so memory use does not grow with the size of the stored
// file.
constexpr size_t kPiece = 65535;

// Shifts fix the byte order whatever the host's is: 0x00010000 is stored as 00 00 01 00.
void PutU32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Thrown rather than returned, because after a cut the start of the next block is unknown;
// UnPackStream catches it and answers false.
[[noreturn]] void Truncated() { throw ENoxError("Invalid file header"); }

// Owns a descriptor and closes it on every way out of the scope. Copying is deleted because two
// owners would close the same number twice.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

// Splits at both separators and drops empty and "." parts, so "a\\./b/" gives a, b. A ".." is kept
// as an ordinary part; IsSafeStoredName has to refuse it before the name reaches OpenBelow.
std::vector<std::string> SplitName(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Opens (creating as needed) the file `name` below the folder `dir` without
// following any symbolic link on the way; -1 when that cannot be done.
int OpenBelow(int dir, const std::string& name) {
  std::vector<std::string> parts = SplitName(name);
  if (parts.empty()) return -1;
  // The loop closes each folder once it has moved one level down. Working on a duplicate keeps the
  // caller's descriptor open for the next blocks.
  int cur = dup(dir);
  if (cur < 0) return -1;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // The result is ignored on purpose: the folder may already exist. The openat that follows
    // decides, and O_NOFOLLOW with O_DIRECTORY makes it fail on a link or a plain file.
    mkdirat(cur, parts[i].c_str(), 0777);
    int next = openat(cur, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(cur);
    if (next < 0) return -1;
    cur = next;
  }
  // No O_TRUNC here: an existing file keeps its old bytes until the caller overwrites them and
  // cuts the length.
  int fd = openat(cur, parts.back().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  close(cur);
  if (fd < 0) return -1;
  struct stat st;
  // O_CREAT also opens something that already exists under this name, so anything but a regular
  // file is turned away.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

// ------------------------------------------------------------------- stream

uint64_t TNoxPackedStream::Position() const {
  long p = std::ftell(File);
  return p < 0 ? 0 : uint64_t(p);
}

// Zero at or past the end, so the unsigned subtraction cannot wrap round to a huge count.
uint64_t TNoxPackedStream::Left() const {
  uint64_t p = Position();
  return p >= Size ? 0 : Size - p;
}

bool TNoxPackedStream::Seek(uint64_t pos) { return std::fseek(File, long(pos), SEEK_SET) == 0; }

bool TNoxPackedStream::ReadU32(uint32_t& v) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, File) != 4) return false;
  v = GetU32(b);
  return true;
}

bool TNoxPackedStream::WriteU32(uint32_t v) {
  unsigned char b[4];
  PutU32(b, v);
  return Write(b, 4);
}

bool TNoxPackedStream::Write(const void* data, size_t n) {
  if (n == 0) return true;
  if (std::fwrite(data, 1, n, File) != n) return false;
  // Every offset of the format is 32 bits wide.
  return Position() <= 0xFFFFFFFFu;
}

// -------------------------------------------------------------------- block

bool TNoxPackedBlock::Pack(TNoxPackedStream& Stream) {
  try {
    uint64_t start = Stream.Position();
    if (start + mBlockSizeOf > 0xFFFFFFFFu) return false;
    mBlockOffset = uint32_t(start + mBlockSizeOf);
    if (!Stream.WriteU32(mBlockType) || !Stream.WriteU32(mBlockOffset)) return false;
    uint64_t p = Stream.Position();
    // Only reserves the four bytes; the true size is known after BlockPack and counts from this
    // field, not from the payload.
    if (!Stream.WriteU32(mBlockSize)) return false;
    if (!BlockPack(Stream)) return false;
    uint64_t end = Stream.Position();
    mBlockSize = uint32_t(end - p);
    // The last seek puts the stream back at the end, where the next block has to begin.
    if (!Stream.Seek(p) || !Stream.WriteU32(mBlockSize) || !Stream.Seek(end)) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TNoxPackedBlock::BlockPack(TNoxPackedStream&) { return true; }

// The type has already been consumed by UnPackStream, which needed it to choose the class. Offset
// and size are kept for information; reading goes on from the current position and does not jump
// by them.
bool TNoxPackedBlock::UnPack(TNoxPackedStream& Stream, const std::string& OutPath) {
  if (!Stream.ReadU32(mBlockOffset) || !Stream.ReadU32(mBlockSize)) Truncated();
  return BlockUnPack(Stream, OutPath);
}

bool TNoxPackedBlock::BlockUnPack(TNoxPackedStream&, const std::string&) { return true; }

// --------------------------------------------------------------- file block

void TNoxPackedBlockFile::Construct() {
  inherited::Construct();
  mBlockType = kNoxBlockFile;
}

// Stores mDstName as the name but takes the data from mSrcName. The length prefix counts UTF-16
// code units, not bytes.
bool TNoxPackedBlockFile::BlockPack(TNoxPackedStream& Stream) {
  std::u16string name = vx::Utf8ToUtf16(mDstName);
  if (name.size() > 0x7FFFFFFFu) return false;
  if (!Stream.WriteU32(uint32_t(name.size()))) return false;
  std::string bytes = vx::Utf16ToBytesLE(name);
  if (!Stream.Write(bytes.data(), bytes.size())) return false;

  int fd = open(NativePath(mSrcName).c_str(), O_RDONLY | O_CLOEXEC);
  Fd src(fd);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A missing source is stored as an empty file.
    return Stream.WriteU32(0);
  }
  // The length field has 32 bits, so a larger source fails the whole Pack, unlike a missing one.
  if (uint64_t(st.st_size) > 0xFFFFFFFFu) return false;
  uint32_t d = uint32_t(st.st_size);
  uint64_t sizePos = Stream.Position();
  if (!Stream.WriteU32(d)) return false;
  std::vector<unsigned char> buf(kPiece);
  uint32_t copied = 0;
  while (copied < d) {
    // Never asks for more than the length already written, so a source that grows meanwhile is cut
    // at d.
    size_t want = std::min<size_t>(kPiece, d - copied);
    ssize_t n = read(fd, buf.data(), want);
    if (n < 0) return false;
    if (n == 0) break;  // the source ended early
    if (!Stream.Write(buf.data(), size_t(n))) return false;
    copied += uint32_t(n);
  }
  if (copied != d) {
    // The stored length must match the bytes that follow it.
    uint64_t end = Stream.Position();
    // If a source of 100 bytes yields only 60, the field is rewritten to 60 and the stream returns
    // to the end of the data.
    if (!Stream.Seek(sizePos) || !Stream.WriteU32(copied) || !Stream.Seek(end)) return false;
  }
  return true;
}

bool IsSafeStoredName(const std::string& Name) {
  if (Name.empty()) return false;
  if (Name.find('\0') != std::string::npos) return false;
  if (Name[0] == '\\' || Name[0] == '/') return false;
  if (Name.find(':') != std::string::npos) return false;
  if (HasParentRef(Name)) return false;
  // Catches names that pass the tests above but hold no file name, such as "./.".
  return !SplitName(Name).empty();
}

// Reads name and length, then extracts below Stream.OutDir. Once the data length is known to fit,
// every exit leaves the stream after the data, so false means only that this file was not fully
// written.
bool TNoxPackedBlockFile::BlockUnPack(TNoxPackedStream& Stream, const std::string& /*OutPath*/) {
  uint32_t n = 0;
  if (!Stream.ReadU32(n)) Truncated();
  // Checked before the string is allocated, and in 64 bits so that doubling n cannot wrap. The 4
  // is the data length field that must follow: n = 5 needs at least 14 bytes.
  if (uint64_t(n) * 2 + 4 > Stream.Left()) Truncated();
  std::string raw(size_t(n) * 2, '\0');
  if (n > 0 && std::fread(raw.data(), 1, raw.size(), Stream.File) != raw.size()) Truncated();
  std::u16string units = vx::Utf16FromBytesLE(raw);
  bool hasNul = units.find(u'\0') != std::u16string::npos;
  mSrcName = vx::Utf16ToUtf8(units);
  mDstName = mSrcName;
  uint32_t d = 0;
  if (!Stream.ReadU32(d)) Truncated();
  if (d > Stream.Left()) Truncated();
  uint64_t dataStart = Stream.Position();
  uint64_t dataEnd = dataStart + d;
  // Its destructor moves the stream to the end of the data on each return below, including a
  // refused name or a failed write. Without it the next block's type would be read out of this
  // file's data.
  struct SkipToEnd {
    TNoxPackedStream& s;
    uint64_t end;
    ~SkipToEnd() { s.Seek(end); }
  } skip{Stream, dataEnd};

  if (hasNul || !IsSafeStoredName(mSrcName) || Stream.OutDir < 0) return false;
  int fd = OpenBelow(Stream.OutDir, mSrcName);
  if (fd < 0) return false;
  Fd out(fd);
  std::vector<unsigned char> buf(kPiece);
  uint32_t left = d;
  uint64_t written = 0;
  while (left > 0) {
    size_t want = std::min<size_t>(kPiece, left);
    size_t got = std::fread(buf.data(), 1, want, Stream.File);
    if (got != want) return false;
    size_t off = 0;
    // write may accept fewer bytes than offered, so the rest is offered again from off.
    while (off < got) {
      ssize_t w = write(fd, buf.data() + off, got - off);
      if (w <= 0) return false;
      off += size_t(w);
    }
    written += got;
    left -= uint32_t(got);
  }
  // Cuts off what remains of a longer file that was there before: 3 bytes written over an old file
  // of 10 leave 3.
  return ftruncate(fd, off_t(written)) == 0;
}

// ---------------------------------------------------------------- container

bool TNoxPacked::FindBlockFile(const std::string& SrcName) const {
  // Compares names exactly, so "A.png" and "a.png" count as different; blocks of other classes are
  // passed over.
  for (TNoxObject* o : Items())
    if (auto* b = NoxCast<TNoxPackedBlockFile>(o); b && b->SrcName() == SrcName) return true;
  return false;
}

bool TNoxPacked::FindBlockFile(const std::string& SrcName, const std::string& DstName) const {
  for (TNoxObject* o : Items())
    if (auto* b = NoxCast<TNoxPackedBlockFile>(o); b && b->SrcName() == SrcName && b->DstName() == DstName)
      return true;
  return false;
}

// Builds the container in a temporary file and commits it only when every step succeeded.
bool TNoxPacked::Pack(const std::string& FileName) {
  std::string target = NativePath(FileName);
  if (target.empty()) return false;
  std::FILE* f = nullptr;
  try {
    size_t sep = target.rfind('/');
    if (sep != std::string::npos && sep > 0 && !vx::ForceDirectories(target.substr(0, sep))) return false;
    vx::TAtomicFile out;
    if (!out.Open(target)) return false;
    // fclose closes the descriptor under the stream, so the stream gets a duplicate and the atomic
    // file keeps its own for Commit.
    const int fd = dup(out.Fd());
    if (fd < 0) return false;
    f = fdopen(fd, "w+b");
    if (!f) {
      close(fd);
      return false;
    }
    TNoxPackedStream s;
    s.File = f;
    mFileSize = 0;
    mCrc = 0;
    bool ok = s.WriteU32(mVersion) && s.WriteU32(mFileSize) && s.WriteU32(mCrc);
    std::vector<TNoxObject*> items = Items();
    for (size_t i = 0; ok && i < items.size(); ++i)
      if (auto* b = NoxCast<TNoxPackedBlock>(items[i])) ok = b->Pack(s);
    if (ok) {
      mFileSize = uint32_t(s.Position());
      // The CRC covers the bytes from offset 12 on, so it is taken from there. The seek is also
      // what C requires between writing and reading on one update stream, as is the seek to 4
      // before writing again.
      ok = s.Seek(12);
    }
    if (ok) {
      mCrc = Crc32OfStream(f);
      ok = !std::ferror(f) && s.Seek(4) && s.WriteU32(mFileSize) && s.WriteU32(mCrc) && std::fflush(f) == 0;
    }
    // Closed before Commit, so a late write error still prevents the replacement. Clearing f keeps
    // the handler below from closing it a second time.
    if (std::fclose(f) != 0) ok = false;
    f = nullptr;
    return ok && out.Commit();
  } catch (const std::exception&) {
    if (f) std::fclose(f);
    return false;
  }
}

bool TNoxPacked::UnPack(const std::string& FileName, const std::string& OutPath) {
  try {
    // The second existence test accepts a folder that appeared while creating it failed.
    if (!FolderExistsLib(OutPath) && !CreateFolders(OutPath) && !FolderExistsLib(OutPath)) return false;
    int fd = open(NativePath(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return false;
    }
    // From here the stream owns fd, and fclose closes both; only a failed fdopen leaves fd to be
    // closed by hand.
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
      close(fd);
      return false;
    }
    bool ok = UnPackStream(f, uint64_t(st.st_size), OutPath);
    std::fclose(f);
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

bool TNoxPacked::UnPackStream(std::FILE* File, uint64_t Size, const std::string& OutPath) {
  try {
    if (!File) return false;
    TNoxPackedStream s;
    s.File = File;
    s.Size = Size;
    if (!s.Seek(0)) return false;
    uint32_t version, fileSize, crc;
    if (!s.ReadU32(version) || !s.ReadU32(fileSize)) return false;
    mVersion = version;
    mFileSize = fileSize;
    // The real size must equal the header's, so a shortened or extended container is refused
    // before the CRC is computed.
    if (Size >= (uint64_t(1) << 32) || Size != fileSize) return false;
    if (!s.ReadU32(crc)) return false;
    mCrc = crc;
    // Checked over the whole container before the first file is written, so a damaged one extracts
    // nothing.
    if (Crc32OfStream(File) != crc) return false;
    if (!s.Seek(12)) return false;

    int dir = open(NativePath(OutPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    Fd dirGuard(dir);
    s.OutDir = dir;
    int blocks = 0;
    while (true) {
      uint64_t left = s.Left();
      if (left == 0) break;
      if (left < 4) return false;
      uint32_t type;
      if (!s.ReadU32(type)) return false;
      TNoxPackedBlock* block;
      if (type == kNoxBlockFile)
        block = Create<TNoxPackedBlockFile>(this);
      else if (type == kNoxBlockPlain)
        block = Create<TNoxPackedBlock>(this);
      else
        break;
      if (++blocks > kMaxBlocks) return false;
      block->SetBlockType(type);
      block->UnPack(s, OutPath);  // a block that cannot be written does not stop the others
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace nox
