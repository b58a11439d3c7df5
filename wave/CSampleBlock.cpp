// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CSampleBlock.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// Owns one heap array with its element count and size. Data enters through AdoptData, directly or
// by way of Allocate and CopyData, and leaves through ReleaseData.
void CSampleBlock::AdoptData(std::unique_ptr<BYTE[]> data, DWORD count, DWORD elementSize) {
  m_data = std::move(data);
  m_count = count;
  m_elementSize = elementSize;
}

bool CSampleBlock::Allocate(DWORD count, DWORD elementSize) {
  // Widening count first keeps the product from wrapping at 32 bits.
  std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[std::size_t{count} * elementSize]);
  if (!data) return false;
  AdoptData(std::move(data), count, elementSize);
  return true;
}

bool CSampleBlock::CopyData(const BYTE* source, DWORD count, DWORD elementSize) {
  if (!m_data && !Allocate(count, elementSize)) return false;
  // Never more than the block holds, even when the caller's element size is
  // larger than the block's own.
  std::size_t bytes = std::min<std::size_t>(std::size_t{std::min(m_count, count)} * elementSize, GetByteSize());
  if (bytes == 0) return true;
  // A shorter source leaves silence of zero bytes behind it: 6 elements of 4 bytes into a block of
  // 10 copy 24 and leave 16 zero.
  std::memset(m_data.get(), 0, GetByteSize());
  std::memcpy(m_data.get(), source, bytes);
  return true;
}

std::unique_ptr<BYTE[]> CSampleBlock::ReleaseData() {
  m_count = 0;
  return std::move(m_data);
}
