/*
 * Converts text between UTF-8, UTF-16 and raw byte pairs, one code point or code unit at a time.
 * DecodeUtf8 does the reading of UTF-8 for the whole-string functions, whose loops end because it
 * moves pos forward whenever input is left. AppendUtf8 and AppendUtf16 replace values that are not
 * valid code points, so the converters need no checks of their own. The byte functions at the end
 * only reorder bytes and leave surrogates unexamined.
 */
#include "platform/Utf.h"

namespace vx {

// The lead byte gives the number of continuation bytes and the top bits, and each continuation
// byte adds six more. D0 96 starts with 0x10 and becomes (0x10 << 6) | 0x16 = U+0416.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  if (pos >= s.size()) return 0;
  const uint8_t b0 = static_cast<uint8_t>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int need = 0;
  char32_t cp = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
  // C0 and C1 are left out because they could only spell values below 0x80 in overlong form.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0Fu;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    if (b0 == 0xED) hi = 0x9F;       // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07u;
    if (b0 == 0xF0) lo = 0x90;       // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;       // nothing above U+10FFFF
  } else {
    ++pos;  // stray continuation byte, C0/C1 or F5..FF
    return kReplacementChar;
  }
  ++pos;
  // A bad byte is not consumed: E2 82 41 gives one U+FFFD and leaves pos on 41, which then decodes
  // as 'A'.
  for (int i = 0; i < need; ++i) {
    if (pos >= s.size()) return kReplacementChar;
    const uint8_t b = static_cast<uint8_t>(s[pos]);
    if (b < lo || b > hi) return kReplacementChar;  // this byte may start the next sequence
    // The narrowed range applies to the first continuation byte only.
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3Fu);
    ++pos;
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600 here, whose upper and lower ten bits give the pair D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

bool IsValidUtf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    // The start position tells a real U+FFFD from an error. Length alone is not enough, since a
    // cut-off F0 90 80 also consumes three bytes, so the lead byte is checked as well.
    const size_t start = pos;
    const char32_t cp = DecodeUtf8(s, pos);
    if (cp == kReplacementChar) {
      // A literal U+FFFD (EF BF BD) is valid text.
      if (pos - start != 3 || static_cast<uint8_t>(s[start]) != 0xEF) return false;
    }
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) AppendUtf16(out, DecodeUtf8(s, pos));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  // Only an estimate: a single unit can need three bytes, and the string then grows.
  out.reserve(s.size() + s.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    // A high surrogate is joined only with a low one right after it; otherwise the next unit is
    // decoded on its own.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0, pos = 0;
  while (pos < s.size()) {
    DecodeUtf8(s, pos);
    ++n;
  }
  return n;
}

std::string Utf16ToBytesLE(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<char>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return out;
}

std::string Utf16ToBytesBE(std::u16string_view s) {
  std::string out(s.size() * 2, '\0');
  for (size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<char>(s[i] >> 8);
    out[2 * i + 1] = static_cast<char>(s[i] & 0xFF);
  }
  return out;
}

std::u16string Utf16FromBytesLE(std::string_view b) {
  // The bytes below go through uint8_t because a signed char of 0x80 or more would spread its sign
  // into the other half.
  std::u16string out(b.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(b[2 * i]) | (static_cast<uint8_t>(b[2 * i + 1]) << 8));
  return out;
}

std::u16string Utf16FromBytesBE(std::string_view b) {
  std::u16string out(b.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>((static_cast<uint8_t>(b[2 * i]) << 8) | static_cast<uint8_t>(b[2 * i + 1]));
  return out;
}

}  // namespace vx
