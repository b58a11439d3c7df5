// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/FfmpegResult.h"

#include "platform/dshow/dshow_types.h"
#include "platform/win32/win32_debug.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// Turns FFmpeg's error codes into HRESULTs and traces each failure on the way. FfmpegResult writes
// out FFmpeg's own text before translating, because several codes share one HRESULT and the
// difference is lost afterwards. The other two functions serve failures without a code and return
// a result that is already settled.
HRESULT Translate(int error) {
  switch (error) {
    case AVERROR(ENOENT):
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case AVERROR(ENOTDIR):
      return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case AVERROR(EACCES):
    case AVERROR(EPERM):
      return E_ACCESSDENIED;
    case AVERROR(ENOMEM):
      return E_OUTOFMEMORY;
    case AVERROR(EINVAL):
      return E_INVALIDARG;
    case AVERROR_INVALIDDATA:
      return VFW_E_INVALID_FILE_FORMAT;
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_STREAM_NOT_FOUND:
      return VFW_E_UNSUPPORTED_STREAM;
    // Reading packets to the end is no failure, and WalkFilePackets handles that itself without
    // coming here.
    case AVERROR_EOF:
      return VFW_E_INVALID_FILE_FORMAT;
    default:
      return E_FAIL;
  }
}

}  // namespace

HRESULT FfmpegResult(int error, const char* call) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // For a code it does not know, av_strerror still writes a generic text containing the number.
  av_strerror(error, text, sizeof text);
  DebugTrace("ffmpeg", "%s failed: %s", call, text);
  return Translate(error);
}

HRESULT FfmpegFailure(HRESULT result, const char* what) {
  DebugTrace("ffmpeg", "%s", what);
  return result;
}

HRESULT FfmpegOutOfMemory(const char* call) {
  DebugTrace("ffmpeg", "%s gave nothing: out of memory", call);
  return E_OUTOFMEMORY;
}
