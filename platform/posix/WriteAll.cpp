// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/WriteAll.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

int WriteAll(int fd, std::span<iovec> pieces, off_t offset) {
  iovec* next = pieces.data();
  std::size_t count = pieces.size();
  // Leading empty pieces are dropped first: a call given nothing else writes 0 bytes, which the
  // loop below would take for a full file.
  while (count > 0 && next->iov_len == 0) {
    ++next;
    --count;
  }
  while (count > 0) {
    const int batch = count > IOV_MAX ? IOV_MAX : static_cast<int>(count);
    ssize_t written = offset == kAtFilePosition ? ::writev(fd, next, batch) : ::pwritev(fd, next, batch, offset);
    if (written < 0) {
      // The interrupted call wrote nothing, so it is repeated unchanged.
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    if (offset != kAtFilePosition) offset += written;
    auto done = static_cast<std::size_t>(written);
    // With pieces of 10, 0 and 20 bytes and 14 written, the first two are dropped and the third
    // goes on at byte 4 with 16 left.
    while (count > 0 && done >= next->iov_len) {
      done -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + done;
      next->iov_len -= done;
    }
  }
  return 0;
}

int WriteAll(int fd, const void* data, std::size_t size, off_t offset) {
  iovec piece{const_cast<void*>(data), size};
  return WriteAll(fd, std::span<iovec>(&piece, 1), offset);
}
