// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_resource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes the length from SizeofResource, so zero bytes inside the data are kept. A resource without
// data gives an empty string.
std::string ResourceBytes(HRSRC resource) {
  DWORD size = SizeofResource(nullptr, resource);
  auto* data = static_cast<const char*>(LockResource(LoadResource(nullptr, resource)));
  return data != nullptr ? std::string(data, size) : std::string();
}

TEST(Resource, EmbeddedFileIsFoundByteForByte) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(1016), "BIN");
  ASSERT_NE(resource, nullptr);
  // The expected bytes are this source file as it is at run time, so the embedded copy has to be
  // built from its current text.
  std::string expected = ReadFile(TEST_SOURCE_DIR "/tests/win32/resource_test.cpp");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(SizeofResource(nullptr, resource), expected.size());
  EXPECT_EQ(ResourceBytes(resource), expected);
}

TEST(Resource, BuiltFileIsEmbeddedToo) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(1014), "ICONS");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(ResourceBytes(resource), ReadFile(TEST_MODULE_FILE));
}

TEST(Resource, NamesAndTypesMatchAsOnWindows) {
  HRSRC byNumber = FindResourceA(nullptr, MAKEINTRESOURCEA(1016), "BIN");
  struct Case {
    LPCSTR name;
    LPCSTR type;
    bool found;
  };
  // A name may be a number or "#" with decimal digits, and letter case in the type does not
  // matter. "#70000" is beyond 65535, the largest number a 16-bit resource id can hold.
  const Case cases[] = {
      {"#1016", "BIN", true},
      {MAKEINTRESOURCEA(1016), "bin", true},
      {MAKEINTRESOURCEA(1016), "Bin", true},
      {MAKEINTRESOURCEA(1017), "BIN", false},
      {MAKEINTRESOURCEA(1016), "BINX", false},
      {MAKEINTRESOURCEA(1016), "ICONS", false},
      {"1016", "BIN", false},  // a text name, not the number
      {"#", "BIN", false},
      {"#10x6", "BIN", false},
      {"#70000", "BIN", false},
  };
  for (const Case& c : cases) {
    // A numeric name is the number itself held in a pointer, so it is printed as a number; reading
    // it as text would access address 1016.
    SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<UINT_PTR>(c.name)) : c.name);
    HRSRC resource = FindResourceA(nullptr, c.name, c.type);
    EXPECT_EQ(resource != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(resource, byNumber);
    }
  }
}

TEST(Resource, EmptyFileGivesSizeZero) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(7), "BIN");
  // Size zero alone would not show that the resource exists, since a null resource gives zero as
  // well.
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, resource), 0u);
  EXPECT_TRUE(ReadFile(EMPTY_RESOURCE_FILE).empty());
}

TEST(Resource, OtherModulesAndNullArgumentsFindNothing) {
  HMODULE module = LoadLibraryA(TEST_MODULE_FILE);
  ASSERT_NE(module, nullptr);
  // The same number and type are found when the module is null, so the lookup depends on the
  // module asked.
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(1016), "BIN"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(FindResourceA(nullptr, nullptr, "BIN"), nullptr);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1016), nullptr), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
  EXPECT_EQ(LockResource(nullptr), nullptr);
}

TEST(Resource, LaterRegistrationReplacesTheEarlier) {
  static const char kFirst[] = "first";
  static const char kSecond[] = "second!";
  // The size counts the letters without the terminator: 5 for "first", 7 for "second!".
  RegisterEmbeddedResource("TEXT", "Greeting", kFirst, 5);
  HRSRC first = FindResourceA(nullptr, "GREETING", "text");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ResourceBytes(first), "first");
  RegisterEmbeddedResource("text", "greeting", kSecond, 7);
  HRSRC second = FindResourceA(nullptr, "Greeting", "TEXT");
  // The replacement keeps the handle, so one obtained before it now leads to the new bytes and the
  // new size.
  EXPECT_EQ(second, first);
  EXPECT_EQ(ResourceBytes(second), "second!");
}

}  // namespace
