/*
 * Checks conversion between UTF-8, UTF-16 and raw UTF-16 bytes, for sound and for broken input.
 * Case tables cover chosen strings, and a loop over the code space covers single characters.
 * Malformed input is expected to turn into U+FFFD, not to stop the conversion. The malformed UTF-8
 * cases compare text after a trip to UTF-16 and back, so they exercise both directions together.
 */
#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

struct RoundTripCase {
  const char* utf8;
  std::u16string utf16;
};

TEST(Utf, ConvertsWellFormedTextBothWays) {
  const RoundTripCase cases[] = {
      {"", u""},
      {"Glimmora 4.15", u"Glimmora 4.15"},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"\u041F\u0440\u0438\u0432\u0435\u0442"},  // Привет
      {"\xE2\x80\xA2 \xE2\x84\x96", u"\u2022 \u2116"},                                              // 3-byte forms
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},                                                        // U+1F600
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                                                        // U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(vx::Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(vx::Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_TRUE(vx::IsValidUtf8(c.utf8));
  }
  // Embedded NUL characters pass through unchanged.
  const std::string withNul("a\0b", 3);
  // The explicit length 3 above matters: built from the literal alone, the string would end at the
  // NUL and hold just "a".
  EXPECT_EQ(vx::Utf16ToUtf8(vx::Utf8ToUtf16(withNul)), withNul);
}

TEST(Utf, EveryScalarValueRoundTrips) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values, and AppendUtf8 would write U+FFFD for them, so the
    // comparison with cp would fail.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string u8;
    vx::AppendUtf8(u8, cp);
    size_t pos = 0;
    ASSERT_EQ(vx::DecodeUtf8(u8, pos), cp) << std::hex << uint32_t(cp);
    ASSERT_EQ(pos, u8.size());
    std::u16string u16;
    vx::AppendUtf16(u16, cp);
    ASSERT_EQ(vx::Utf16ToUtf8(u16), u8) << std::hex << uint32_t(cp);
  }
}

struct MalformedCase {
  std::string bytes;
  std::string expected;  // after decoding and re-encoding
};

TEST(Utf, MalformedUtf8BecomesReplacementCharacters) {
  const std::string R = kFFFD;
  // The number of replacements is part of the contract. A cut-off but so far valid prefix gives
  // one, as E2 82 does. A byte that cannot follow its lead is rejected separately: 80 may not
  // follow E0, so E0 80 80 gives three.
  const MalformedCase cases[] = {
      {"\x80", R},                                  // stray continuation byte
      {"\xC0\x80", R + R},                          // overlong NUL
      {"\xC1\xBF", R + R},                          // overlong
      {"\xE0\x80\x80", R + R + R},                  // overlong 3-byte form
      {"\xED\xA0\x80", R + R + R},                  // UTF-16 surrogate encoded
      {"\xF4\x90\x80\x80", R + R + R + R},          // above U+10FFFF
      {"\xF5\x80", R + R},                          // impossible lead byte
      {"\xE2\x82", R},                              // truncated at the end
      {"\xE2\x82" "A", R + "A"},                    // truncated, next character kept
      {"\xD0" "\xD0\x9F", R + "\xD0\x9F"},          // truncated, next sequence kept
      {"ok\xFF", "ok" + R},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_FALSE(vx::IsValidUtf8(c.bytes));
    EXPECT_EQ(vx::Utf16ToUtf8(vx::Utf8ToUtf16(c.bytes)), c.expected);
  }
  // Validity therefore cannot be judged by looking for U+FFFD in the decoded text.
  EXPECT_TRUE(vx::IsValidUtf8(kFFFD)) << "a literal U+FFFD is valid text";
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(vx::Utf16ToUtf8(u"\xD800"), kFFFD);
  // The literal is split because a hex escape takes in all hex digits that follow, and "a" is one.
  EXPECT_EQ(vx::Utf16ToUtf8(u"\xDC00" "a"), kFFFD + "a");
  EXPECT_EQ(vx::Utf16ToUtf8(u"a\xD83D"), "a" + kFFFD);
  EXPECT_EQ(vx::Utf16ToUtf8(u"\xDE00\xD83D"), kFFFD + kFFFD);  // reversed pair
  std::string out;
  vx::AppendUtf8(out, 0xD800);
  vx::AppendUtf8(out, 0x110000);
  EXPECT_EQ(out, kFFFD + kFFFD);
}

TEST(Utf, DecodeStopsAtTheEnd) {
  size_t pos = 3;
  // At the end the result is 0, just as for a real U+0000, so callers must compare pos with the
  // size to tell them apart.
  EXPECT_EQ(vx::DecodeUtf8("abc", pos), U'\0');
  EXPECT_EQ(pos, 3u);
  // Counts code points: two-byte letter, "a", four-byte emoji and stray byte make 4, though UTF-16
  // would need 5 units.
  EXPECT_EQ(vx::Utf8Length("\xD0\x9F" "a\xF0\x9F\x98\x80" "\x80"), 4u);
}

TEST(Utf, Utf16BytesInBothByteOrders) {
  const std::u16string text = u"\u0414a";  // Дa
  EXPECT_EQ(vx::Utf16ToBytesLE(text), std::string("\x14\x04" "a\0", 4));
  EXPECT_EQ(vx::Utf16ToBytesBE(text), std::string("\x04\x14\0a", 4));
  EXPECT_EQ(vx::Utf16FromBytesLE(std::string("\x14\x04" "a\0" "Z", 5)), text) << "odd last byte dropped";
  EXPECT_EQ(vx::Utf16FromBytesBE(std::string("\x04\x14\0a", 4)), text);
  EXPECT_EQ(vx::Utf16FromBytesLE("x"), u"");
}

}  // namespace
