/*
 * Splits, joins and rewrites paths as plain character strings, and trims, folds and compares text.
 * ForceDirectories and the two existence tests alone ask the file system. The path functions find
 * their cut points through LastSlash and ExtDot, which know '/' only, so backslashes must go
 * through ToSlashes first. The UTF-8 case functions run UpperChar or LowerChar over each code
 * point through MapUtf8. No state is kept between calls.
 */
#include "platform/Paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/Utf.h"

namespace vx {

std::string ToSlashes(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

namespace {
size_t LastSlash(std::string_view path) { return path.rfind('/'); }

// Position of the extension's dot inside the last component, or npos.
size_t ExtDot(std::string_view path) {
  const size_t slash = LastSlash(path);
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot before the last '/' belongs to a folder name: in "a.b/c" the dot is at 1 and the last
  // component starts at 4, so there is no extension.
  if (dot == std::string_view::npos || dot < start) return std::string_view::npos;
  return dot;
}
}  // namespace

std::string ExtractFileExt(std::string_view path) {
  const size_t dot = ExtDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ExtractFileName(std::string_view path) {
  const size_t slash = LastSlash(path);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ExtractFilePath(std::string_view path) {
  const size_t slash = LastSlash(path);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string ExtractFileNameNoExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  // The search runs on the bare name, so dots in folder names cannot match. A name such as
  // ".hidden" becomes empty.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const size_t dot = ExtDot(path);
  std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
  out += ext;
  return out;
}

std::string IncludeTrailingSeparator(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string ExcludeTrailingSeparator(std::string_view path) {
  std::string out(path);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string JoinPath(std::string_view base, std::string_view name) {
  // Returned before the leading '/'s are stripped, so an absolute name stays absolute when there
  // is no base.
  if (base.empty()) return std::string(name);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  std::string out = IncludeTrailingSeparator(base);
  out += name;
  return out;
}

bool HasParentComponent(std::string_view path) {
  size_t start = 0;
  // The bound is inclusive so that the empty component after a trailing '/' is visited too. For
  // "a/.." the pieces are 0..1 and 2..4; the last one sets start to size + 1, which ends the loop.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path), ec);
  // The error code is not consulted: what counts is whether a folder stands at the path now,
  // whoever created it.
  return DirectoryExists(path);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// --- text --------------------------------------------------------------------

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string TrimLeft(std::string_view s) {
  // The cast in the loop matters where char is signed: bytes of 0x80 and above would compare as
  // negative, and UTF-8 letters would be trimmed away.
  size_t i = 0;
  while (i < s.size() && static_cast<uint8_t>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<uint8_t>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

namespace {
constexpr char UpA(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char LowA(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
}  // namespace

std::string UpperCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpA(c);
  return out;
}

std::string LowerCaseAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowA(c);
  return out;
}

int CompareTextAscii(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned bytes, so non-ASCII bytes sort after all ASCII ones whatever the
    // signedness of char.
    const uint8_t x = static_cast<uint8_t>(UpA(a[i])), y = static_cast<uint8_t>(UpA(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

bool StartsWithTextAscii(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameTextAscii(s.substr(0, prefix.size()), prefix);
}

bool EndsWithTextAscii(std::string_view s, std::string_view suffix) {
  // The size test comes first because the subtraction is unsigned: a suffix longer than s would
  // wrap round and make substr throw.
  return s.size() >= suffix.size() && SameTextAscii(s.substr(s.size() - suffix.size()), suffix);
}

char32_t UpperChar(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c < 0x80) return c;
  // 0xF7 is the division sign; shifting it would turn it into the multiplication sign 0xD7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à..þ
  if (c == 0xFF) return 0x178;                                 // ÿ
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;               // а..я
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;               // ѐ..џ, ё among them
  if (c == 0x491) return 0x490;                                // ґ
  return c;
}

// The exact inverse of UpperChar, range by range; a letter added to one must be added to the
// other.
char32_t LowerChar(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c == 0x490) return 0x491;
  return c;
}

namespace {
template <class F>
std::string MapUtf8(std::string_view s, F map) {
  std::string out;
  // UpperChar and LowerChar keep the encoded length of a code point (one byte stays one, two stay
  // two), so the input size is enough.
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    const uint8_t b = static_cast<uint8_t>(s[pos]);
    if (b < 0x80) {
      out += static_cast<char>(map(b));
      ++pos;
      continue;
    }
    const size_t start = pos;
    const char32_t cp = DecodeUtf8(s, pos);
    // A replacement character can mean malformed input or a real U+FFFD in the text. The real one
    // takes three bytes starting with 0xEF and goes through map; otherwise the original bytes are
    // copied.
    if (cp == kReplacementChar && !(pos - start == 3 && b == 0xEF))
      out.append(s.substr(start, pos - start));  // malformed bytes carried through
    else
      AppendUtf8(out, map(cp));
  }
  return out;
}
}  // namespace

std::string UpperCaseUtf8(std::string_view s) { return MapUtf8(s, UpperChar); }
std::string LowerCaseUtf8(std::string_view s) { return MapUtf8(s, LowerChar); }

int CompareTextUtf8(std::string_view a, std::string_view b) {
  const int c = UpperCaseUtf8(a).compare(UpperCaseUtf8(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameTextUtf8(std::string_view a, std::string_view b) { return CompareTextUtf8(a, b) == 0; }

}  // namespace vx
