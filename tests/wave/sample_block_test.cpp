// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CSampleBlock.h"

#include <gtest/gtest.h>

#include <vector>

// Exercises a block of count times element size bytes through its whole life: empty, allocated,
// copied into, and handed over. The tests compare raw pointers as well as contents, because a
// failed allocation must keep the old buffer and adopting or releasing must pass on the same one
// without a copy.
TEST(CSampleBlock, NewBlockIsEmpty) {
  CSampleBlock block;
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetCount(), 0u);
  EXPECT_EQ(block.GetElementSize(), 0u);
}

TEST(CSampleBlock, AllocateOfNoElementsStillGivesABlock) {
  CSampleBlock block;
  ASSERT_TRUE(block.Allocate(0, 4));
  // A non-null pointer is what tells an allocated block of no elements from a new one.
  EXPECT_NE(block.GetData(), nullptr);
  EXPECT_EQ(block.GetCount(), 0u);
  EXPECT_EQ(block.GetElementSize(), 4u);
}

TEST(CSampleBlock, AllocateThatCannotBeMetLeavesTheBlockAsItWas) {
  CSampleBlock block;
  ASSERT_TRUE(block.Allocate(3, 2));
  BYTE* data = block.GetData();
  // 2^32 - 1 elements of 2^32 - 1 bytes: more than any address space.
  EXPECT_FALSE(block.Allocate(0xFFFFFFFFu, 0xFFFFFFFFu));
  EXPECT_EQ(block.GetData(), data);
  EXPECT_EQ(block.GetCount(), 3u);
}

TEST(CSampleBlock, CopyDataCases) {
  const BYTE source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* what;
    DWORD existingCount;  // 0: no data yet
    DWORD existingSize;
    DWORD count;
    DWORD elementSize;
    std::vector<BYTE> expected;
  };
  // Sizes are compared in bytes, and an existing block keeps its own. In the second case 2 * 2 = 4
  // bytes are copied into 6 * 2 = 12 and the other 8 become zero; in the last, 8 source bytes meet
  // a block of 2.
  const Case cases[] = {
      {"empty block takes the source", 0, 0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"longer block is zero-filled past the copy", 6, 2, 2, 2, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"shorter block takes only what fits", 2, 2, 4, 2, {1, 2, 3, 4}},
      {"no source elements leave the block alone", 2, 2, 0, 2, {0xcc, 0xcc, 0xcc, 0xcc}},
      // A larger element size than the block's never writes past its end.
      {"larger element size is bounded by the block", 2, 1, 2, 4, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSampleBlock block;
    if (c.existingCount > 0) {
      ASSERT_TRUE(block.Allocate(c.existingCount, c.existingSize));
      // 0xcc is neither zero nor a source byte, so copied, zeroed and untouched bytes can be told
      // apart.
      std::fill(block.GetData(), block.GetData() + block.GetByteSize(), BYTE{0xcc});
    }
    ASSERT_TRUE(block.CopyData(source, c.count, c.elementSize));
    EXPECT_EQ(std::vector<BYTE>(block.GetData(), block.GetData() + block.GetByteSize()), c.expected);
  }
}

TEST(CSampleBlock, AdoptAndReleaseHandOwnershipOver) {
  CSampleBlock block;
  std::unique_ptr<BYTE[]> data(new BYTE[6]());
  BYTE* raw = data.get();
  block.AdoptData(std::move(data), 3, 2);
  EXPECT_EQ(block.GetData(), raw);
  EXPECT_EQ(block.GetByteSize(), 6u);
  std::unique_ptr<BYTE[]> back = block.ReleaseData();
  EXPECT_EQ(back.get(), raw);
  EXPECT_EQ(block.GetData(), nullptr);
  EXPECT_EQ(block.GetCount(), 0u);
}
