// libwmf in a short-lived helper process under a deadline.
//
// libwmf can spend minutes inside one record of a hostile file (its bitmap
// reader on a shifted header, its drawing on an absurd scale), where no
// record budget reaches it.  So the library never runs in the program
// itself: each decode starts the helper program kWmfHelperName from the
// folder of the running executable (posix_spawn, no shell; a fork of this
// multithreaded process could not safely run libwmf's allocations), sends
// it the file's bytes and the size hints over a socket, and reads back the
// pixels or the library's reason.  At the deadline the helper is killed and
// the file refused as too complex.
//
// Before that, the bitmap records are checked here: a record whose bitmap
// header or size does not hold is not handed to libwmf at all (our own
// renderer reads the file instead).
//
// Protocol (all integers little-endian 32-bit):
//   request:  "VXWM", widthHint, heightHint, n, n bytes of the file
//   answer:   'O', W, H, W*H*4 bytes B,G,R,A   or   'E', length, reason
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codecs/Codecs.h"

extern char** environ;

namespace vx::codecs {
namespace {

constexpr char kMagic[4] = {'V', 'X', 'W', 'M'};

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out += char(uint8_t(v >> (8 * k)));
}

using Clock = std::chrono::steady_clock;

// No deadline: the helper's own side waits as long as its caller lets it.
constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

int MsLeft(Clock::time_point end) {
  if (end == kNoDeadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left <= 0 ? 0 : int(std::min<int64_t>(left, INT_MAX));
}

// Whole buffers over the socket before the deadline (late set when it
// passed); false on a timeout or a closed peer.
bool SendAll(int fd, const char* p, size_t n, Clock::time_point end, bool& late) {
  while (n > 0) {
    pollfd pf{fd, POLLOUT, 0};
    const int r = ::poll(&pf, 1, MsLeft(end));
    if (r == 0) return late = true, false;
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool ReadAll(int fd, void* buf, size_t n, Clock::time_point end, bool& late) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    pollfd pf{fd, POLLIN, 0};
    const int r = ::poll(&pf, 1, MsLeft(end));
    if (r == 0) return late = true, false;
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    const ssize_t got = ::read(fd, p, n);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    if (got == 0) return false;
    p += got;
    n -= size_t(got);
  }
  return true;
}

std::string ExecutableFolder() {
  std::string buf(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  buf.resize(size_t(n));
  const size_t sep = buf.rfind('/');
  return sep == std::string::npos ? std::string() : buf.substr(0, sep + 1);
}

// A device-independent bitmap of `avail` bytes at p: its header describes a
// picture the bytes can hold.
bool DibHolds(const uint8_t* p, size_t avail) {
  if (avail < 12) return false;
  const uint32_t hs = Get32(p);
  int64_t w, h;
  unsigned planes, bpp, comp = 0, used = 0;
  size_t entry = 4;
  if (hs == 12) {
    w = Get16(p + 4), h = Get16(p + 6), planes = Get16(p + 8), bpp = Get16(p + 10);
    entry = 3;
  } else if (hs == 40 || hs == 52 || hs == 56 || hs == 64 || hs == 108 || hs == 124) {
    if (avail < hs) return false;
    w = int32_t(Get32(p + 4)), h = int32_t(Get32(p + 8));
    planes = Get16(p + 12), bpp = Get16(p + 14), comp = Get32(p + 16), used = Get32(p + 32);
  } else {
    return false;
  }
  if (h < 0) h = -h;
  if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide || planes != 1) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (comp > 3 || (comp == 1 && bpp != 8) || (comp == 2 && bpp != 4) || (comp == 3 && bpp != 16 && bpp != 32))
    return false;
  const uint64_t maxColours = bpp <= 8 ? (uint64_t(1) << bpp) : 0;
  if (bpp <= 8 && used > maxColours) return false;
  const uint64_t colours = bpp <= 8 ? (used ? used : maxColours) : (comp == 3 && hs == 40 ? 3 : used);
  const uint64_t bitsAt = uint64_t(hs) + colours * entry;
  if (bitsAt > avail) return false;
  if (comp == 1 || comp == 2) return true;  // run-length data is checked as it is read
  const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
  return stride * uint64_t(h) <= avail - bitsAt;
}

}  // namespace

bool WmfBitmapRecordsHold(const uint8_t* d, size_t n) {
  size_t p = 0;
  if (n >= 22 && Get32(d) == 0x9AC6CDD7u) p = 22;
  if (n < p + 18) return false;
  p += size_t(Get16(d + p + 2)) * 2;
  while (p + 6 <= n) {
    const uint64_t size = uint64_t(Get32(d + p)) * 2;
    const unsigned fn = Get16(d + p + 4);
    if (size < 6 || size > n - p) return true;  // the end of what the library will read
    if (fn == 0) break;
    // Where each bitmap record's DIB starts, and the size of its form
    // without one.
    size_t dib = 0, bare = 0;
    switch (fn) {
      case 0x0F43: dib = 28; break;              // StretchDIB
      case 0x0B41: dib = 26, bare = 28; break;   // DIBStretchBlt
      case 0x0940: dib = 22, bare = 24; break;   // DIBBitBlt
      case 0x0D33: dib = 24; break;              // SetDIBToDev
      case 0x0142: dib = 10; break;              // DIBCreatePatternBrush
      default: break;
    }
    if (dib && !(bare && size <= bare)) {
      if (size < dib || !DibHolds(d + p + dib, size_t(size) - dib)) return false;
    }
    p += size_t(size);
  }
  return true;
}

TIEBitmap DecodeWmfLibrary(const uint8_t* d, size_t n, int widthHint, int heightHint) {
  if (!LooksLikeWmf(d, n)) Fail("Invalid metafile header");
  if (n > size_t(0x7FFFFFFF)) Fail("Metafile too large");
  if (!WmfBitmapRecordsHold(d, n)) Fail("Invalid metafile bitmap");
  const std::string helper = ExecutableFolder() + kWmfHelperName;
  if (::access(helper.c_str(), X_OK) != 0) Fail("Metafile library unavailable");

  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) Fail("Metafile library unavailable");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
  posix_spawn_file_actions_adddup2(&fa, sv[1], 1);
  // The helper starts with the default signal actions and no blocked signals.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string arg0 = helper;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, helper.c_str(), &fa, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(sv[1]);
  if (spawned != 0) {
    ::close(sv[0]);
    Fail("Metafile library unavailable");
  }
  struct Reap {
    pid_t pid;
    int fd;
    ~Reap() {
      ::close(fd);
      ::kill(pid, SIGKILL);
      int st;
      while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }
  } reap{pid, sv[0]};

  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kWmfDeadlineMs);
  bool late = false;
  std::string head(kMagic, 4);
  Put32(head, uint32_t(widthHint));
  Put32(head, uint32_t(heightHint));
  Put32(head, uint32_t(n));
  char status = 0;
  const bool sent = SendAll(sv[0], head.data(), head.size(), end, late) &&
                    SendAll(sv[0], reinterpret_cast<const char*>(d), n, end, late);
  if (!sent || !ReadAll(sv[0], &status, 1, end, late)) Fail(late ? "Metafile too complex" : "Invalid metafile");
  uint8_t two[8];
  if (status == 'E') {
    if (!ReadAll(sv[0], two, 4, end, late)) Fail(late ? "Metafile too complex" : "Invalid metafile");
    const uint32_t len = std::min<uint32_t>(Get32(two), 1024);
    std::string why(len, '\0');
    if (!ReadAll(sv[0], why.data(), len, end, late)) Fail(late ? "Metafile too complex" : "Invalid metafile");
    Fail(why.empty() ? "Invalid metafile" : why);
  }
  if (status != 'O' || !ReadAll(sv[0], two, 8, end, late)) Fail(late ? "Metafile too complex" : "Invalid metafile");
  const int W = int(Get32(two)), H = int(Get32(two + 4));
  if (W <= 0 || H <= 0) Fail("Invalid metafile");
  CheckPictureSize(uint32_t(W), uint32_t(H));
  TIEBitmap out(W, H, TIEPixelFormat::ie24RGB);
  out.EnsureAlpha();
  std::vector<uint8_t> row(size_t(W) * 4);
  for (int y = 0; y < H; ++y) {
    if (!ReadAll(sv[0], row.data(), row.size(), end, late)) Fail(late ? "Metafile too complex" : "Invalid metafile");
    uint8_t* o = out.ScanLine(y);
    uint8_t* a = out.AlphaLine(y);
    for (int x = 0; x < W; ++x) {
      o[3 * x] = row[4 * size_t(x)];
      o[3 * x + 1] = row[4 * size_t(x) + 1];
      o[3 * x + 2] = row[4 * size_t(x) + 2];
      a[x] = row[4 * size_t(x) + 3];
    }
  }
  DropOpaqueAlpha(out);
  return out;
}

int RunWmfHelper(int in, int out) {
  bool late = false;
  char head[16];
  if (!ReadAll(in, head, sizeof head, kNoDeadline, late) || std::memcmp(head, kMagic, 4) != 0) return 2;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(head);
  const int widthHint = int(Get32(h + 4)), heightHint = int(Get32(h + 8));
  const uint32_t n = Get32(h + 12);
  if (n > 0x7FFFFFFFu) return 2;
  std::vector<uint8_t> data(n);
  if (!ReadAll(in, data.data(), n, kNoDeadline, late)) return 2;
  std::string answer;
  try {
    TIEBitmap bmp = DecodeWmfLibraryHere(data.data(), data.size(), widthHint, heightHint);
    answer += 'O';
    Put32(answer, uint32_t(bmp.Width()));
    Put32(answer, uint32_t(bmp.Height()));
    if (!SendAll(out, answer.data(), answer.size(), kNoDeadline, late)) return 1;
    std::string row(size_t(bmp.Width()) * 4, '\0');
    const bool alpha = bmp.HasAlphaChannel();
    for (int y = 0; y < bmp.Height(); ++y) {
      const uint8_t* s = bmp.ScanLine(y);
      const uint8_t* a = alpha ? bmp.AlphaLine(y) : nullptr;
      for (int x = 0; x < bmp.Width(); ++x) {
        row[4 * size_t(x)] = char(s[3 * x]);
        row[4 * size_t(x) + 1] = char(s[3 * x + 1]);
        row[4 * size_t(x) + 2] = char(s[3 * x + 2]);
        row[4 * size_t(x) + 3] = char(a ? a[x] : 255);
      }
      if (!SendAll(out, row.data(), row.size(), kNoDeadline, late)) return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    const std::string why = e.what();
    answer += 'E';
    Put32(answer, uint32_t(why.size()));
    answer += why;
    return SendAll(out, answer.data(), answer.size(), kNoDeadline, late) ? 0 : 1;
  }
}

}  // namespace vx::codecs
