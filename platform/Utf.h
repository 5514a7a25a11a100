// UTF-8 <-> UTF-16 conversion and code point helpers.
//
// All text inside the system is UTF-8 (std::string); UTF-16 appears at the
// edges only: the preset container stores its XML as UTF-16LE, news.dat and
// updates.txt are UTF-16LE files.  The converters never fail: a malformed
// UTF-8 sequence (overlong form, surrogate code point, value above U+10FFFF,
// truncated or stray continuation byte) becomes one U+FFFD per offending
// byte run, and a lone UTF-16 surrogate becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point of `s` starting at `pos` and advances `pos` past
// it (at least one byte).  A malformed sequence gives kReplacementChar and
// skips the bytes that cannot start a new sequence.  pos >= s.size() gives
// 0 and leaves pos unchanged.
char32_t DecodeUtf8(std::string_view s, size_t& pos);

// Appends the UTF-8 form of `cp`; surrogates and values above U+10FFFF are
// written as U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);

// Appends the UTF-16 form of `cp` (a surrogate pair above U+FFFF).
void AppendUtf16(std::u16string& out, char32_t cp);

// True when `s` is well-formed UTF-8 (no replacement would occur).
bool IsValidUtf8(std::string_view s);

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// Number of code points (each malformed run counts as one).
size_t Utf8Length(std::string_view s);

// UTF-16 code units as raw bytes, little or big endian, and back.  An odd
// final byte is dropped when decoding.
std::string Utf16ToBytesLE(std::u16string_view s);
std::string Utf16ToBytesBE(std::u16string_view s);
std::u16string Utf16FromBytesLE(std::string_view bytes);
std::u16string Utf16FromBytesBE(std::string_view bytes);

}  // namespace vx
