// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpeg's negative error codes become HRESULTs here, once, where the failed
// call is known; the call is named in the layer's debug trace, area "ffmpeg"
// (platform/win32/win32_debug.h).
#pragma once

#include "platform/win32/win32_types.h"

// The HRESULT for FFmpeg error `error` (< 0) returned by `call`.
HRESULT FfmpegResult(int error, const char* call);

// Logs a failure that has no FFmpeg code (no audio stream, no encoder) under
// `what` and gives `result` back.
HRESULT FfmpegFailure(HRESULT result, const char* what);

// Logs that `call`, an allocation, gave nothing, and gives E_OUTOFMEMORY.
HRESULT FfmpegOutOfMemory(const char* call);
