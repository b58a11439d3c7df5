// SPDX-License-Identifier: GPL-3.0-or-later
// libavformat's I/O over a file descriptor that the caller opened and owns:
// the unnamed file a writer fills before it takes the target's place
// (CReplacementFile), which has no name for libavformat to open.
//
// Reads and writes go through pread and pwrite at the context's own
// position, so seeking is free and the descriptor's offset is left alone.
// The first error of a call is kept as its errno, so that "disk full" stays
// that and does not become FFmpeg's generic I/O error. One thread at a
// time, as the AVIOContext it serves.
#pragma once

#include "platform/dshow/ffmpeg/AvFormatLibrary.h"
#include "platform/dshow/ffmpeg/FfmpegHandles.h"
#include "platform/win32/win32_types.h"

#include <sys/types.h>

class CFfmpegFileIo {
 public:
  enum class Mode { kRead, kWrite };

  CFfmpegFileIo() = default;
  CFfmpegFileIo(const CFfmpegFileIo&) = delete;
  CFfmpegFileIo& operator=(const CFfmpegFileIo&) = delete;

  // Makes the context for `fd`, positioned at its start. E_OUTOFMEMORY, or
  // E_FAIL without libavformat.
  HRESULT Open(int fd, Mode mode);
  AVIOContext* Context() const { return m_context.get(); }

  // The errno of the first read or write that failed, 0 while none did.
  int Error() const { return m_error; }

 private:
  static int Read(void* opaque, uint8_t* buffer, int size);
  static int Write(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  int m_fd = -1;
  off_t m_position = 0;
  int m_error = 0;
  AVIOContextPtr m_context;
};
