// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/CopyFileData.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

namespace {

// The buffer's size: cp's, which copies faster than a larger one that no
// longer fits the processor's cache.
constexpr std::size_t kPiece = std::size_t{128} << 10;
constexpr std::size_t kKernelPiece = std::size_t{1} << 30;

// The kernel's copy cannot serve these two files at all (other file
// systems, a device, a pipe, an old kernel): the next way does it.
bool IsUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// KernelCopy's result when the kernel cannot copy between the two files.
constexpr int kUnsupported = -1;

// Runs `step` (one kernel copy of at most the bytes it is given: their
// count, or -1 with errno) until `bytes` is used up. 0, the errno of a step
// that failed, or kUnsupported when the first step said the kernel cannot
// serve these files (`bytes` is then as it was).
template <typename Step>
int KernelCopy(std::uint64_t& bytes, Step step) {
  bool copiedAny = false;
  while (bytes > 0) {
    const ssize_t copied = step(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kKernelPiece)));
    if (copied < 0) {
      if (errno == EINTR) continue;
      return !copiedAny && IsUnsupported(errno) ? kUnsupported : errno;
    }
    if (copied == 0) return EIO;
    copiedAny = true;
    bytes -= static_cast<std::uint64_t>(copied);
  }
  return 0;
}

int CopyThroughBuffer(int from, off_t fromOffset, int to, off_t toOffset, std::uint64_t bytes) {
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
  if (!buffer) return ENOMEM;
  while (bytes > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kPiece));
    ssize_t got = ::pread(from, buffer.get(), want, fromOffset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return EIO;
    if (int error = WriteAll(to, buffer.get(), static_cast<std::size_t>(got), toOffset)) return error;
    fromOffset += got;
    if (toOffset != kAtFilePosition) toOffset += got;
    bytes -= static_cast<std::uint64_t>(got);
  }
  return 0;
}

}  // namespace

int CopyFileData(int from, off_t fromOffset, int to, off_t toOffset, std::uint64_t bytes) {
  // Within one file system.
  int result = KernelCopy(bytes, [&](std::size_t want) {
    return ::copy_file_range(from, &fromOffset, to, toOffset == kAtFilePosition ? nullptr : &toOffset, want, 0);
  });
  if (result != kUnsupported) return result;
  // Across file systems, into whatever `to` is, at its position.
  if (toOffset != kAtFilePosition && ::lseek(to, toOffset, SEEK_SET) < 0) return errno;
  result = KernelCopy(bytes, [&](std::size_t want) { return ::sendfile(to, from, &fromOffset, want); });
  if (result != kUnsupported) return result;
  return CopyThroughBuffer(from, fromOffset, to, kAtFilePosition, bytes);
}
