// SPDX-License-Identifier: GPL-3.0-or-later
// An owned array of equal-sized elements: the frames of a CWave and the
// chunks of the capture engine. Not thread-safe; one owner uses it at a time.
#pragma once

#include "platform/win32/win32_types.h"

#include <cstddef>
#include <memory>
#include <utility>

class CSampleBlock {
 public:
  CSampleBlock() = default;
  CSampleBlock(const CSampleBlock&) = delete;
  CSampleBlock& operator=(const CSampleBlock&) = delete;
  // Hands the data over; the other block is left empty.
  CSampleBlock(CSampleBlock&& other) noexcept
      : m_elementSize(other.m_elementSize), m_data(std::move(other.m_data)), m_count(std::exchange(other.m_count, 0)) {}
  CSampleBlock& operator=(CSampleBlock&& other) noexcept {
    const DWORD count = std::exchange(other.m_count, 0);
    AdoptData(std::move(other.m_data), count, other.m_elementSize);
    return *this;
  }

  // Frees the current data and takes `data` (count × elementSize bytes, or
  // null with count 0).
  void AdoptData(std::unique_ptr<BYTE[]> data, DWORD count, DWORD elementSize);
  // Adopts a fresh block of count × elementSize bytes (zero bytes when count
  // is 0). False when the memory cannot be had; the block is then unchanged.
  [[nodiscard]] bool Allocate(DWORD count, DWORD elementSize);
  // With no data yet, allocates count elements first. Then zeroes the block
  // and copies into it as many whole elements of `source` as both hold.
  // False only when the first allocation fails.
  [[nodiscard]] bool CopyData(const BYTE* source, DWORD count, DWORD elementSize);

  BYTE* GetData() const { return m_data.get(); }
  DWORD GetCount() const { return m_count; }
  DWORD GetElementSize() const { return m_elementSize; }
  // count × element size, which may pass 4 GiB.
  std::size_t GetByteSize() const { return std::size_t{m_count} * m_elementSize; }
  // Hands the data to the caller; the block is left empty (count 0).
  std::unique_ptr<BYTE[]> ReleaseData();

 private:
  DWORD m_elementSize = 0;
  std::unique_ptr<BYTE[]> m_data;
  DWORD m_count = 0;
};
