/*
 * Turns the bytes of text files into lists of UTF-8 lines and back, and treats such lists as
 * name=value tables. Reading goes from TryReadFileBytes to DecodeTextLines, which settles the
 * encoding, converts everything to UTF-8 and only then splits it; writing joins the lines, encodes
 * them and hands the bytes to WriteFileAtomically. TTextLines carries the encoding and the byte
 * order mark along, so a text can be written back in the form it was read. The Try functions
 * return failures, while their counterparts throw TTextFileError with the same reason.
 */
#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Utf.h"

namespace vx {

// --- Windows-1251 ------------------------------------------------------------

namespace {
// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};
}  // namespace

// ASCII stands for itself, the top 64 bytes are a plain offset (0xC0 gives U+0410, 0xFF gives
// U+044F), and the table covers the 64 between.
char32_t Cp1251ToUnicode(uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kCp1251High[byte - 0x80];
}

// The inverse of Cp1251ToUnicode: the table's entries are distinct and lie outside the other two
// ranges, so each byte survives the round trip. A code point without a byte becomes '?', which a
// caller can't tell from a real question mark by the result alone.
uint8_t UnicodeToCp1251(char32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<uint8_t>(0xC0 + (cp - 0x0410));
  for (int i = 0; i < 64; ++i)
    if (kCp1251High[i] == cp) return static_cast<uint8_t>(0x80 + i);
  return '?';
}

bool Cp1251CanEncode(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    const uint8_t b = static_cast<uint8_t>(utf8[pos]);
    // ASCII is passed over before the test below, so a genuine '?' in the text isn't taken for a
    // failed conversion.
    if (b < 0x80) {
      ++pos;
      continue;
    }
    if (UnicodeToCp1251(DecodeUtf8(utf8, pos)) == '?') return false;
  }
  return true;
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // A starting estimate, not a limit: a byte above 0x7F becomes two or three bytes of UTF-8.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x80)
      out += c;
    else
      AppendUtf8(out, Cp1251ToUnicode(b));
  }
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) out += static_cast<char>(UnicodeToCp1251(DecodeUtf8(utf8, pos)));
  return out;
}

// --- whole texts ---------------------------------------------------------------

namespace {
constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16LE = "\xFF\xFE";
constexpr std::string_view kBomUtf16BE = "\xFE\xFF";

// Empty for encodings that have no mark; StartsWith and EncodeTextLines both count on that.
std::string_view BomOf(TTextEncoding e) {
  switch (e) {
    case TTextEncoding::Utf8: return kBomUtf8;
    case TTextEncoding::Utf16LE: return kBomUtf16LE;
    case TTextEncoding::Utf16BE: return kBomUtf16BE;
    default: return {};
  }
}

// An empty prefix counts as no match, otherwise DecodeTextLines would set Bom for code-page text.
bool StartsWith(std::string_view s, std::string_view p) { return !p.empty() && s.substr(0, p.size()) == p; }

// Malformed UTF-8 replaced, so that every line handed out is valid.
std::string CleanUtf8(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) AppendUtf8(out, DecodeUtf8(s, pos));
  return out;
}
}  // namespace

// CR, LF and CR LF each end a line, and a terminator at the very end adds no empty line:
// "a\r\n\nb\n" gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  const size_t n = text.size();
  while (start < n) {
    size_t i = start;
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    lines.emplace_back(text.substr(start, i - start));
    if (i < n) i += (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  return lines;
}

// The last line gets its CR LF too, so SplitLines restores the same list as long as no line itself
// holds a CR or LF.
std::string JoinLines(const std::vector<std::string>& lines) {
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

TTextLines DecodeTextLines(std::string_view bytes, TTextEncoding encoding) {
  TTextLines result;
  // Detection looks at the byte order mark alone; UTF-8 without one is read as Windows-1251 unless
  // the caller names the encoding.
  if (encoding == TTextEncoding::Detect) {
    if (StartsWith(bytes, kBomUtf8))
      encoding = TTextEncoding::Utf8;
    else if (StartsWith(bytes, kBomUtf16LE))
      encoding = TTextEncoding::Utf16LE;
    else if (StartsWith(bytes, kBomUtf16BE))
      encoding = TTextEncoding::Utf16BE;
    else
      encoding = TTextEncoding::Ansi;
  }
  // Stored after detection, so the result names the encoding actually used and never Detect.
  result.Encoding = encoding;
  const std::string_view bom = BomOf(encoding);
  // Only the mark of the chosen encoding is removed; a different one stays in the bytes and is
  // decoded as text.
  if (StartsWith(bytes, bom)) {
    result.Bom = true;
    bytes.remove_prefix(bom.size());
  }
  std::string text;
  switch (encoding) {
    case TTextEncoding::Utf8: text = CleanUtf8(bytes); break;
    case TTextEncoding::Utf16LE: text = Utf16ToUtf8(Utf16FromBytesLE(bytes)); break;
    case TTextEncoding::Utf16BE: text = Utf16ToUtf8(Utf16FromBytesBE(bytes)); break;
    default: text = Cp1251ToUtf8(bytes); break;
  }
  result.Lines = SplitLines(text);
  return result;
}

std::string EncodeTextLines(const std::vector<std::string>& lines, TTextEncoding encoding, bool bom) {
  if (encoding == TTextEncoding::Detect) encoding = TTextEncoding::Ansi;
  const std::string text = JoinLines(lines);
  std::string out;
  // Asking for a mark with the code page adds nothing, as BomOf is empty there.
  if (bom) out = std::string(BomOf(encoding));
  switch (encoding) {
    case TTextEncoding::Utf8: out += CleanUtf8(text); break;
    case TTextEncoding::Utf16LE: out += Utf16ToBytesLE(Utf8ToUtf16(text)); break;
    case TTextEncoding::Utf16BE: out += Utf16ToBytesBE(Utf8ToUtf16(text)); break;
    default: out += Utf8ToCp1251(text); break;
  }
  return out;
}

// --- files ---------------------------------------------------------------------

namespace {
std::string OpenError(const std::string& path, const std::string& why) {
  return "Cannot open file \"" + path + "\". " + why;
}
std::string CreateError(const std::string& path, const std::string& why) {
  return "Cannot create file \"" + path + "\". " + why;
}

// Closes the descriptor on every way out of TryReadFileBytes. A copy would close the same number
// again, so keep it a plain local.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};
}  // namespace

TResult<std::string> TryReadFileBytes(const std::string& path, size_t maxSize) {
  auto fail = [&](const std::string& why) { return TStatus::Failure(OpenError(path, why)); };
  // c_str() would end at an embedded NUL, and a different file from the one named would be opened.
  if (path.empty() || path.find('\0') != std::string::npos) return fail("The file name is not valid.");
  Fd f;
  // O_NONBLOCK: a FIFO in place of a list must not hang the program.
  f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return fail(std::strerror(errno));
  // Tested on the open descriptor, so it describes the very object being read. A folder can be
  // opened read-only and is turned away here.
  if (!S_ISREG(st.st_mode)) return fail("It is not a file.");
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxSize) return fail("The file is too large.");
  std::string data;
  data.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  // The size from fstat is only a first guess; the end of the file is where read returns 0.
  // Growing a full buffer first also keeps the requested length above zero, since a zero-length
  // read would look like the end.
  for (;;) {
    if (got == data.size()) {
      // The file may have grown since fstat; read on within the limit.
      const size_t cap = maxSize < SIZE_MAX ? maxSize + 1 : maxSize;
      // The buffer may reach one byte past the limit, which is how an oversized file shows. With
      // maxSize 100 and a file that grew from 100 to 150 bytes, got reaches 101 and the check
      // after the loop fails it.
      if (data.size() >= cap) break;
      data.resize(std::min(cap, data.size() + 4096));
    }
    const ssize_t r = ::read(f.fd, data.data() + got, data.size() - got);
    if (r < 0) {
      // A signal interrupted the call before any data arrived; just try again.
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  if (got > maxSize) return fail("The file is too large.");
  // Drops the unused tail, including what is left if the file shrank after fstat.
  data.resize(got);
  return data;
}

std::string ReadFileBytes(const std::string& path, size_t maxSize) {
  TResult<std::string> read = TryReadFileBytes(path, maxSize);
  if (!read) throw TTextFileError(read.Reason());
  return std::move(read).Value();
}

TStatus TryWriteFileBytes(const std::string& path, std::string_view bytes) {
  const TStatus written = WriteFileAtomically(path, bytes);
  if (written) return written;
  // Only the text is reworded; the write's own class and error number are passed on for callers
  // that pick their message by cause.
  return TStatus::WriteFailure(CreateError(path, written.Reason()), written.Write());
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  if (const TStatus written = TryWriteFileBytes(path, bytes); !written) throw TTextFileError(written.Reason());
}

TResult<TTextLines> TryReadTextFile(const std::string& path, TTextEncoding encoding) {
  const TResult<std::string> bytes = TryReadFileBytes(path);
  if (!bytes) return bytes.Status();
  // Decoding has no failure of its own, so the outcome depends on reading the bytes alone.
  return DecodeTextLines(*bytes, encoding);
}

TTextLines ReadTextFile(const std::string& path, TTextEncoding encoding) {
  return DecodeTextLines(ReadFileBytes(path), encoding);
}

namespace {
// The bytes of lines written back in their own encoding (see the header on
// code-page lines that the code page cannot hold).
std::string EncodeWrittenBack(const TTextLines& text) {
  // Detect is grouped with Ansi, as EncodeTextLines writes it in the code page too. One line that
  // doesn't fit moves the whole file to UTF-8, with a mark whatever text.Bom says, so that
  // detection recognises it on the next read.
  if (text.Encoding == TTextEncoding::Ansi || text.Encoding == TTextEncoding::Detect) {
    for (const auto& line : text.Lines)
      if (!Cp1251CanEncode(line)) return EncodeTextLines(text.Lines, TTextEncoding::Utf8, true);
  }
  return EncodeTextLines(text.Lines, text.Encoding, text.Bom);
}
}  // namespace

void WriteTextFile(const std::string& path, const TTextLines& text) { WriteFileBytes(path, EncodeWrittenBack(text)); }

// Uses the encoding exactly as given, without the switch to UTF-8: characters outside the code
// page are written as '?'.
void WriteTextFile(const std::string& path, const std::vector<std::string>& lines, TTextEncoding encoding, bool bom) {
  WriteFileBytes(path, EncodeTextLines(lines, encoding, bom));
}

TStatus TryWriteTextFile(const std::string& path, const TTextLines& text) {
  return TryWriteFileBytes(path, EncodeWrittenBack(text));
}

// --- name=value lists ------------------------------------------------------------

TNameValue SplitNameValue(std::string_view line, char separator) {
  TNameValue nv;
  // The first separator divides the line, so "a=b=c" has the name "a" and the value "b=c".
  const size_t p = line.find(separator);
  if (p == std::string_view::npos) {
    nv.Name = line;
    return nv;
  }
  nv.Name = line.substr(0, p);
  nv.Value = line.substr(p + 1);
  nv.HasSeparator = true;
  return nv;
}

// Returns the first match, so later duplicates stay hidden. A line without a separator never
// matches, even if its whole text equals the name.
int IndexOfName(const std::vector<std::string>& lines, std::string_view name, TNameCase nameCase, char separator) {
  const std::string upName = nameCase == TNameCase::Insensitive ? UpperCaseUtf8(name) : std::string();
  // The bound on i keeps the returned index within an int.
  for (size_t i = 0; i < lines.size() && i < size_t(INT_MAX); ++i) {
    const TNameValue nv = SplitNameValue(lines[i], separator);
    if (!nv.HasSeparator) continue;
    if (nameCase == TNameCase::Sensitive ? nv.Name == name : UpperCaseUtf8(nv.Name) == upName)
      return static_cast<int>(i);
  }
  return -1;
}

std::string ValueOfName(const std::vector<std::string>& lines, std::string_view name, TNameCase nameCase,
                        char separator) {
  const int i = IndexOfName(lines, name, nameCase, separator);
  // A missing name and a name with an empty value both give an empty string; IndexOfName tells
  // them apart.
  if (i < 0) return {};
  return std::string(SplitNameValue(lines[size_t(i)], separator).Value);
}

void SetValueOfName(std::vector<std::string>& lines, std::string_view name, std::string_view value,
                    TNameCase nameCase, char separator) {
  const int i = IndexOfName(lines, name, nameCase, separator);
  // An empty value removes the entry instead of storing "name=". Only the first match goes, so a
  // later duplicate would be found by the next lookup.
  if (value.empty()) {
    if (i >= 0) lines.erase(lines.begin() + i);
    return;
  }
  // Built in full before the list changes, so name and value may point into the line being
  // replaced. The caller's spelling of the name wins: setting "color" over "Color=1" without
  // regard to case leaves "color=" and the new value.
  std::string line(name);
  line += separator;
  line += value;
  if (i >= 0)
    lines[size_t(i)] = std::move(line);
  else
    lines.push_back(std::move(line));
}

}  // namespace vx
