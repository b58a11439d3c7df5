// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_text.h"

#include <gtest/gtest.h>

TEST(Text, RoundTripsUtf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"", u""},
      {"MPEG Layer-3", u"MPEG Layer-3"},
      {"转换中", u"转换中"},
      {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},  // outside the BMP: a surrogate pair
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

// File names are bytes: whatever is not UTF-8 in them stands as the lone
// surrogate U+DC00 + byte in UTF-16 and comes back as that byte.
TEST(Text, BytesThatAreNotUtf8SurviveTheRoundTrip) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string utf16;
  } cases[] = {
      {"Latin-1", "caf\xE9.mp3", u"caf\xDCE9.mp3"},
      {"GBK", "\xD2\xF4\xC0\xD6.wav", u"\xDCD2\xDCF4\xDCC0\xDCD6.wav"},
      {"a stray byte between text",
       "a\xFF"
       "b",
       u"a\xDCFF"
       "b"},
      {"a sequence cut short", "\xE8\xBD", u"\xDCE8\xDCBD"},
      {"an overlong '/'", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"a continuation byte alone", "\x80", u"\xDC80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"valid text beside", "\xE9t\xE9 \xE9\x9F\xB3", u"\xDCE9t\xDCE9 \u97F3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(c.bytes)), c.bytes);
  }
  // Every byte that can follow text, each on its own.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string bytes = "x" + std::string(1, static_cast<char>(byte));
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(bytes)), bytes) << byte;
  }
}

// No byte stands behind the other lone surrogates.
TEST(Text, OtherLoneSurrogatesBecomeReplacementCharacters) {
  for (char16_t surrogate : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDC7F', u'\xDD00', u'\xDFFF'})
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, surrogate)), "\xEF\xBF\xBD") << static_cast<int>(surrogate);
}

TEST(Text, PublishedConversionsMeasureThenConvert) {
  int needed = MultiByteToWideChar(CP_ACP, 0, "音频", -1, nullptr, 0);
  ASSERT_EQ(needed, 3);  // two characters and the terminator
  WCHAR wide[3];
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "音频", -1, wide, 3), 3);
  EXPECT_EQ(std::u16string(wide), u"音频");
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "音频", -1, wide, 2), 0) << "too small";
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", -1, wide, 3), 0) << "unknown code page";

  char narrow[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"音频", -1, nullptr, 0, nullptr, nullptr), 7);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"音频", -1, narrow, 8, nullptr, nullptr), 7);
  EXPECT_STREQ(narrow, "音频");

  // Bytes that are not UTF-8 go both ways too.
  WCHAR escaped[8];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "caf\xE9", -1, escaped, 8), 5);
  EXPECT_EQ(std::u16string(escaped), u"caf\xDCE9");
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, escaped, -1, narrow, 8, nullptr, nullptr), 5);
  EXPECT_STREQ(narrow, "caf\xE9");
}
