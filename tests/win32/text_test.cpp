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

TEST(Text, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16("\xE8\xBD"), u"\uFFFD\uFFFD");  // cut short
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong '/'
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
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
}
