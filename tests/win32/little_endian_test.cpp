// SPDX-License-Identifier: GPL-3.0-or-later
// The little-endian fields: each width read and written at a pointer and
// appended, against the bytes a RIFF file holds.
#include "platform/win32/LittleEndian.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LittleEndian, FieldsReadAndWriteTheLowByteFirst) {
  const BYTE bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
  EXPECT_EQ(ReadLe16(bytes), 0x0201);
  EXPECT_EQ(ReadLe32(bytes), 0x04030201u);
  EXPECT_EQ(ReadLe32(bytes + 4), 0xF8070605u) << "the high bit is a value bit, not a sign";
  EXPECT_EQ(ReadLe64(bytes), 0xF807060504030201u);

  BYTE written[8] = {};
  WriteLe64(written, 0xF807060504030201u);
  EXPECT_EQ(std::vector<BYTE>(written, written + 8), std::vector<BYTE>(bytes, bytes + 8));
  WriteLe32(written, 0xAABBCCDDu);
  WriteLe16(written + 4, 0xEEFF);
  EXPECT_EQ(std::vector<BYTE>(written, written + 8),
            (std::vector<BYTE>{0xDD, 0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0x07, 0xF8}))
      << "a field writes its own width only";
}

TEST(LittleEndian, AppendingGrowsTheRecordByTheFieldsWidth) {
  std::vector<BYTE> record{'R'};
  AppendLe16(record, 0x0102);
  AppendLe32(record, 0x03040506u);
  EXPECT_EQ(record, (std::vector<BYTE>{'R', 0x02, 0x01, 0x06, 0x05, 0x04, 0x03}));
}

}  // namespace
