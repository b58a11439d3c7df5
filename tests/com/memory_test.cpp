// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/com/com_memory.h"
#include "platform/com/com_variant.h"

#include <gtest/gtest.h>

#include <string>

// Checks the ownership and length rules of the string, variant and task memory helpers. Strings
// carry their own length, a copied variant owns a separate string, and each allocation is given
// back through its matching free function. Null input is tried as well.
TEST(Bstr, KeepsLengthAndEmbeddedZeros) {
  const OLECHAR text[] = {u'a', 0, u'b'};
  BSTR bstr = SysAllocStringLen(text, 3);
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(SysStringLen(bstr), 3u);
  EXPECT_EQ(std::u16string(bstr, 3), std::u16string(text, 3));
  // Index 3 lies just past the three counted characters: a terminator is there but not part of the
  // length.
  EXPECT_EQ(bstr[3], 0);
  SysFreeString(bstr);

  BSTR hello = SysAllocString(u"你好");
  EXPECT_EQ(SysStringLen(hello), 2u);
  SysFreeString(hello);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Variant, ClearFreesTheStringAndCopyIsDeep) {
  VARIANT original;
  VariantInit(&original);
  EXPECT_EQ(original.vt, VT_EMPTY);
  original.vt = VT_BSTR;
  original.bstrVal = SysAllocString(u"MPEG Layer-3");

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &original), S_OK);
  // Different pointers matter because both variants are cleared below; a shared string would be
  // freed twice.
  EXPECT_NE(copy.bstrVal, original.bstrVal);
  EXPECT_EQ(std::u16string(copy.bstrVal), u"MPEG Layer-3");

  EXPECT_EQ(VariantClear(&original), S_OK);
  EXPECT_EQ(original.vt, VT_EMPTY);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(TaskMemory, DuplicatesText) {
  LPOLESTR copy = CoTaskMemStrDup(u"File Writer");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::u16string(copy), u"File Writer");
  CoTaskMemFree(copy);
  CoTaskMemFree(nullptr);
}
