// SPDX-License-Identifier: GPL-3.0-or-later
// Filling an encoder's frames through libswresample: the input, whatever
// its chunks, comes out in whole frames of the encoder's size, and what
// does not fill one waits in the frame (or in the converter) for the next
// call. The encoders of this layer share it.
//
// One thread at a time, as the converter and the frame it fills.
#pragma once

#include "platform/dshow/ffmpeg/FfmpegHandles.h"
#include "platform/win32/win32_types.h"

#include <functional>

struct CFrameFill {
  SwrContext* converter = nullptr;
  AVFrame* frame = nullptr;  // writable buffers for frameSize samples
  int frameSize = 0;
  int filled = 0;          // samples in the frame so far
  LONGLONG converted = 0;  // samples out of the converter, all told
};

// Converts `count` frames at `in` (null flushes the converter) into the
// frame, calling `full` each time it holds frameSize samples; `full` sends
// it and sets `filled` back to 0. The first failure is returned.
HRESULT FillFrames(CFrameFill& fill, const uint8_t* const* in, int count, const std::function<HRESULT()>& full);
