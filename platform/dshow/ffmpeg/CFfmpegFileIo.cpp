// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegFileIo.h"

#include "platform/posix/WriteAll.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// Gives libavformat an AVIOContext whose callbacks work on a plain file descriptor. Open passes
// the object's own address to the context, and the static callbacks cast it back to reach the
// descriptor, position and error they share. Read and Write advance the position by what they
// transferred, while Seek only sets it for the next transfer.
constexpr int kBufferBytes = 64 * 1024;

}  // namespace

HRESULT CFfmpegFileIo::Open(int fd, Mode mode) {
  const AvFormatLibrary* avformat = AvFormatLibrary::Get();
  if (!avformat) return E_FAIL;
  m_fd = fd;
  m_position = 0;
  m_error = 0;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (!buffer) return E_OUTOFMEMORY;
  const bool writing = mode == Mode::kWrite;
  m_context.reset(avformat->io_alloc_context(buffer, kBufferBytes, writing ? 1 : 0, this, writing ? nullptr : &Read,
                                             writing ? &Write : nullptr, &Seek));
  if (!m_context) {
    // The context owns the buffer only once it exists, so on this path it is still ours to free.
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

int CFfmpegFileIo::Read(void* opaque, uint8_t* buffer, int size) {
  auto* io = static_cast<CFfmpegFileIo*>(opaque);
  for (;;) {
    const ssize_t got = ::pread(io->m_fd, buffer, static_cast<size_t>(size), io->m_position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (io->m_error == 0) io->m_error = errno;
      return AVERROR(errno);
    }
    if (got == 0) return AVERROR_EOF;
    io->m_position += got;
    return static_cast<int>(got);
  }
}

int CFfmpegFileIo::Write(void* opaque, uint8_t* buffer, int size) {
  auto* io = static_cast<CFfmpegFileIo*>(opaque);
  // A failed write is final: later writes return the same errno and leave the file alone, so no
  // data lands after a gap.
  if (io->m_error != 0) return AVERROR(io->m_error);
  if (int error = WriteAll(io->m_fd, buffer, static_cast<std::size_t>(size), io->m_position)) {
    io->m_error = error;
    return AVERROR(error);
  }
  io->m_position += size;
  return size;
}

int64_t CFfmpegFileIo::Seek(void* opaque, int64_t offset, int whence) {
  auto* io = static_cast<CFfmpegFileIo*>(opaque);
  struct stat info {};
  // AVSEEK_FORCE is a flag on top of whence and is masked off. AVSEEK_SIZE only asks for the
  // file's size and must not move the position.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      if (::fstat(io->m_fd, &info) != 0) return AVERROR(errno);
      return info.st_size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += io->m_position;
      break;
    case SEEK_END:
      if (::fstat(io->m_fd, &info) != 0) return AVERROR(errno);
      // With 1000 bytes in the file, an offset of -100 gives position 900.
      offset += info.st_size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  io->m_position = static_cast<off_t>(offset);
  return offset;
}
