// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the bytes of a container that this layer wrote, for the code that
// finds its way in one (ContainerFields.h, ReplayGainFields.h): whole reads
// at an offset, and the byte orders of the fields. Any thread; the reads
// block on the file.
#pragma once

#include "platform/win32/win32_types.h"

#include <sys/types.h>

#include <cstddef>
#include <vector>

// Reads `size` bytes at `offset` of the file open at `fd`, whatever pread
// gives at a time. 0, the errno of the read that failed, or EINVAL when the
// file ends first (shorter than its own fields say).
[[nodiscard]] int ReadAt(int fd, void* buffer, std::size_t size, off_t offset);

inline DWORD ReadBe32(const BYTE* bytes) {
  return static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 | static_cast<DWORD>(bytes[2]) << 8 |
         bytes[3];
}
inline DWORD ReadLe32(const BYTE* bytes) {
  return static_cast<DWORD>(bytes[3]) << 24 | static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[1]) << 8 |
         bytes[0];
}
inline void WriteBe32(BYTE* bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(value >> (24 - 8 * i));
}

// MP4's boxes: a 32-bit size (header included) and a four-character type.
inline constexpr std::size_t kMp4BoxHeader = 8;

// The moov box among the top-level boxes of the MP4 file open at `fd`: 0
// with its offset and size and the file's size; EINVAL when it has none or
// its boxes do not add up to the file, or the errno of a read.
[[nodiscard]] int FindMp4Moov(int fd, std::size_t& offset, std::size_t& size, std::size_t& fileSize);
// The box of `type` among those from `begin` to `end` in `bytes`; the
// position of its header, or npos (also for a 64-bit size, which no box
// inside moov has here).
std::size_t FindMp4Box(const std::vector<BYTE>& bytes, std::size_t begin, std::size_t end, const char* type);
