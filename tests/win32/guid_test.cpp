// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_guid.h"

#include <gtest/gtest.h>

// Checks the conversion between GUIDs and text: both letter cases parse to the same value, while
// printing gives capitals inside braces, a form the parser itself refuses.
TEST(Guid, ParsesTheTextFormOfEitherCase) {
  const GUID wavdest = {0x3C78B8E2, 0x6C4D, 0x11D1, {0xAD, 0xE2, 0x00, 0x00, 0xF8, 0x75, 0x4B, 0x99}};
  for (const char* text : {"3C78B8E2-6C4D-11D1-ADE2-0000F8754B99", "3c78b8e2-6c4d-11d1-ade2-0000f8754b99"}) {
    UUID parsed{};
    EXPECT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(text)), &parsed), RPC_S_OK) << text;
    EXPECT_EQ(parsed, wavdest) << text;
  }
  EXPECT_EQ(GuidToString(wavdest), "{3C78B8E2-6C4D-11D1-ADE2-0000F8754B99}");
  // Starts from a value that is not zero, so that the null text is seen to write the nil UUID.
  UUID nil = wavdest;
  EXPECT_EQ(UuidFromStringA(nullptr, &nil), RPC_S_OK);
  EXPECT_EQ(nil, GUID{});
}

TEST(Guid, RefusesMalformedTextAndKeepsTheTarget) {
  const char* bad[] = {
      "",
      "{3C78B8E2-6C4D-11D1-ADE2-0000F8754B99}",  // braces are not part of this form
      "3C78B8E2-6C4D-11D1-ADE2-0000F8754B9",
      "3C78B8E2-6C4D-11D1-ADE2-0000F8754B990",
      "3C78B8E2_6C4D-11D1-ADE2-0000F8754B99",
      "3C78B8E2-6C4D-11D1-ADE2-0000F8754BXY",
  };
  for (const char* text : bad) {
    // Each field starts with a value of its own, so a parser that stored the leading fields before
    // meeting a bad last digit would be caught.
    UUID parsed = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const UUID before = parsed;
    EXPECT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(text)), &parsed), RPC_S_INVALID_STRING_UUID)
        << text;
    EXPECT_EQ(parsed, before) << text;
  }
}
