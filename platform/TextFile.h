// Text files as lists of lines, in the encodings the program's data files use.
//
// Reading:
//  - TTextEncoding::Detect looks at the byte-order mark: EF BB BF is UTF-8,
//    FF FE UTF-16LE, FE FF UTF-16BE; without one the text is in the system
//    code page, which for this program is Windows-1251.
//  - A named encoding reads the bytes in that encoding; a byte-order mark of
//    that same encoding at the start is skipped (and remembered), any other
//    bytes are text.
//  - Lines end at CR LF, LF or CR; a final line break does not start another
//    (empty) line.  Malformed input never fails: undecodable bytes become
//    U+FFFD.  Lines are returned as UTF-8.
// Writing: every line followed by CR LF, in the given encoding; the UTF
// encodings get their byte-order mark when `Bom` is set.  Characters that
// Windows-1251 cannot hold are written as '?'.  A file is written to a
// temporary name beside it and then renamed over the target, so a failed
// write never leaves a half-written list behind.
//
// Files larger than kMaxTextFileSize are refused: the data lists are small,
// and a huge file is not one of them.
//
// Failures (missing file, unreadable, too large, cannot write) throw
// TTextFileError with a message naming the file; the Try* forms return the
// failure with that same message as its reason instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"

namespace vx {

enum class TTextEncoding { Detect, Ansi, Utf8, Utf16LE, Utf16BE };

inline constexpr size_t kMaxTextFileSize = size_t(64) << 20;

class TTextFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Lines of a text file with the encoding they were read in, so that they can
// be written back in that same encoding.
struct TTextLines {
  std::vector<std::string> Lines;
  TTextEncoding Encoding = TTextEncoding::Ansi;  // never Detect once read
  bool Bom = false;                              // a byte-order mark was read
};

// --- Windows-1251 ---------------------------------------------------------

// The Unicode code point of one Windows-1251 byte (0x98, unassigned in the
// code page, maps to U+0098 as the desktop's own conversion does).
char32_t Cp1251ToUnicode(uint8_t byte);
// The Windows-1251 byte of a code point; '?' when the code page lacks it.
uint8_t UnicodeToCp1251(char32_t cp);
// True when every character of the UTF-8 text has a Windows-1251 byte.
bool Cp1251CanEncode(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view bytes);
std::string Utf8ToCp1251(std::string_view utf8);

// --- whole texts ----------------------------------------------------------

// Decodes file content (see above).
TTextLines DecodeTextLines(std::string_view bytes, TTextEncoding encoding = TTextEncoding::Detect);
// Splits UTF-8 text into lines at CR LF, LF or CR.
std::vector<std::string> SplitLines(std::string_view text);
// Lines joined, each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// The bytes of a file holding these lines (see above).  Detect counts as
// Ansi.
std::string EncodeTextLines(const std::vector<std::string>& lines, TTextEncoding encoding, bool bom);

// --- files ------------------------------------------------------------------

// Reads the whole file as bytes (at most `maxSize`).
std::string ReadFileBytes(const std::string& path, size_t maxSize = kMaxTextFileSize);
TResult<std::string> TryReadFileBytes(const std::string& path, size_t maxSize = kMaxTextFileSize);
// Writes bytes through a temporary file renamed over the target.
void WriteFileBytes(const std::string& path, std::string_view bytes);
TStatus TryWriteFileBytes(const std::string& path, std::string_view bytes);

TTextLines ReadTextFile(const std::string& path, TTextEncoding encoding = TTextEncoding::Detect);
TResult<TTextLines> TryReadTextFile(const std::string& path, TTextEncoding encoding = TTextEncoding::Detect);
// Writes the lines back in the encoding they were read in (with a
// byte-order mark exactly when one was read).  One exception keeps the
// user's text: lines read in the code page that now hold characters the code
// page cannot store are written as UTF-8 with a byte-order mark instead of
// turning those characters into '?' (the next read detects the mark).
void WriteTextFile(const std::string& path, const TTextLines& text);
void WriteTextFile(const std::string& path, const std::vector<std::string>& lines, TTextEncoding encoding,
                   bool bom);
TStatus TryWriteTextFile(const std::string& path, const TTextLines& text);

// The fixed forms of the data files:
//  Names.dat, kwds.dat: UTF-8 (Names.dat is written with a byte-order mark);
//  news.dat, updates.txt: UTF-16LE (a byte-order mark optional on reading).
inline std::vector<std::string> ReadUtf8Lines(const std::string& path) {
  return ReadTextFile(path, TTextEncoding::Utf8).Lines;
}
inline void WriteUtf8Lines(const std::string& path, const std::vector<std::string>& lines, bool bom = true) {
  WriteTextFile(path, lines, TTextEncoding::Utf8, bom);
}
inline std::vector<std::string> ReadUtf16LELines(const std::string& path) {
  return ReadTextFile(path, TTextEncoding::Utf16LE).Lines;
}
inline void WriteUtf16LELines(const std::string& path, const std::vector<std::string>& lines, bool bom = true) {
  WriteTextFile(path, lines, TTextEncoding::Utf16LE, bom);
}

// --- name=value lists -----------------------------------------------------

// How names are compared: exactly, or without regard to letter case (the
// locale rules of UpperCaseUtf8: A-Z and Cyrillic).
enum class TNameCase { Sensitive, Insensitive };

struct TNameValue {
  std::string_view Name;   // the text before the first separator (the whole line when there is none)
  std::string_view Value;  // the text after the first separator (empty when there is none)
  bool HasSeparator = false;
};

// Splits a line at its first separator.
TNameValue SplitNameValue(std::string_view line, char separator = '=');

// Index of the first line whose name equals `name`; -1 when none.  A line
// without a separator has no name and never matches.
int IndexOfName(const std::vector<std::string>& lines, std::string_view name,
                TNameCase nameCase = TNameCase::Insensitive, char separator = '=');
// The value of the first line with that name; empty when none.
std::string ValueOfName(const std::vector<std::string>& lines, std::string_view name,
                        TNameCase nameCase = TNameCase::Insensitive, char separator = '=');
// The list's own setter: a non-empty value replaces the first line with that
// name (keeping the line's position) or is appended as name=value; an empty
// value deletes the first line with that name.
void SetValueOfName(std::vector<std::string>& lines, std::string_view name, std::string_view value,
                    TNameCase nameCase = TNameCase::Insensitive, char separator = '=');

}  // namespace vx
