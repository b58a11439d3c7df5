// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/ContainerBytes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// Finds boxes in an MP4 file, first on disk and then in memory. FindMp4Moov walks the top-level
// boxes by reading just their headers through ReadAt, and FindMp4Box walks sibling boxes within a
// range of loaded bytes. The file functions return 0 or an errno value, with EINVAL also standing
// for data that ends early or does not parse.
int ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
  auto* bytes = static_cast<BYTE*>(buffer);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EINVAL;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return 0;
}

int FindMp4Moov(int fd, std::size_t& offset, std::size_t& size, std::size_t& fileSize) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  fileSize = static_cast<std::size_t>(info.st_size);
  bool found = false;
  for (std::size_t at = 0; at + kMp4BoxHeader <= fileSize;) {
    BYTE header[16];
    if (int error = ReadAt(fd, header, kMp4BoxHeader, static_cast<off_t>(at))) return error;
    std::size_t boxSize = ReadBe32(header);
    if (boxSize == 1) {  // a 64-bit size follows
      if (int error = ReadAt(fd, header + 8, 8, static_cast<off_t>(at + 8))) return error;
      // A high word of 1 and a low word of 16 make 4294967312.
      boxSize = static_cast<std::size_t>(ReadBe32(header + 8)) << 32 | ReadBe32(header + 12);
    } else if (boxSize == 0) {
      // Size 0 means the box runs to the end of the file, so the walk ends after it.
      boxSize = fileSize - at;
    }
    if (boxSize < kMp4BoxHeader || at + boxSize > fileSize) return EINVAL;
    // The walk goes on after a match, so the last moov counts if there are several.
    if (std::memcmp(header + 4, "moov", 4) == 0) {
      offset = at;
      size = boxSize;
      found = true;
    }
    at += boxSize;
  }
  return found ? 0 : EINVAL;
}

std::size_t FindMp4Box(const std::vector<BYTE>& bytes, std::size_t begin, std::size_t end, const char* type) {
  while (begin + kMp4BoxHeader <= end) {
    const DWORD size = ReadBe32(&bytes[begin]);
    // Sizes 0 and 1 have no special meaning here and end the search as not found.
    if (size < kMp4BoxHeader || begin + size > end) return std::string::npos;
    if (std::memcmp(&bytes[begin + 4], type, 4) == 0) return begin;
    begin += size;
  }
  return std::string::npos;
}
