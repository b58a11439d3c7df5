/*
 * Copies a byte range between descriptors by looping over copy_file_range, and hands the whole
 * range to a pread and WriteAll loop if the very first kernel copy is refused as unsupported. Both
 * loops count `bytes` down to zero, and a short copy simply leads to another round.
 */
#include "wave/CopyFileData.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// copy_file_range cannot serve these two files at all (other file systems,
// a device, a pipe, an old kernel): the buffer does it.
bool IsUnsupported(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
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
    // The source ended before the range did; without this return the loop would never finish, as
    // `bytes` would stop shrinking.
    if (got == 0) return EIO;
    if (int error = WriteAll(to, buffer.get(), static_cast<std::size_t>(got), toOffset)) return error;
    fromOffset += got;
    // The marker has to stay unchanged, since it tells WriteAll to write at the descriptor's
    // position.
    if (toOffset != kAtFilePosition) toOffset += got;
    bytes -= static_cast<std::uint64_t>(got);
  }
  return 0;
}

}  // namespace

int CopyFileData(int from, off_t fromOffset, int to, off_t toOffset, std::uint64_t bytes) {
  bool copiedAny = false;
  while (bytes > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::size_t{1} << 30));
    ssize_t copied =
        ::copy_file_range(from, &fromOffset, to, toOffset == kAtFilePosition ? nullptr : &toOffset, want, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      // Only a refusal before any progress switches to the buffer; the same error after a partial
      // copy is returned.
      if (!copiedAny && IsUnsupported(errno)) break;
      return errno;
    }
    if (copied == 0) return EIO;
    copiedAny = true;
    bytes -= static_cast<std::uint64_t>(copied);
  }
  return bytes == 0 ? 0 : CopyThroughBuffer(from, fromOffset, to, toOffset, bytes);
}
