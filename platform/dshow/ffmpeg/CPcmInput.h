// SPDX-License-Identifier: GPL-3.0-or-later
// The PCM that an encoder of this layer is fed, as libswresample takes it:
// what a WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT or WAVE_FORMAT_EXTENSIBLE
// format block describes, and the whole sample frames of a byte stream cut
// anywhere.
//
// A value and a small buffer for one writer; one thread at a time.
#pragma once

#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"
#include "platform/win32/win32_types.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <functional>
#include <span>
#include <vector>

struct PcmInputFormat {
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;  // packed
  bool widen24 = false;                        // 24-bit samples, widened to 32 on the way
  int channels = 0;
  int rate = 0;
  int block = 0;          // bytes per sample frame as the input has them
  DWORD channelMask = 0;  // WAVE_FORMAT_EXTENSIBLE's, 0 when none is given
  int validBits = 0;      // significant bits of an integer sample; 0 for float
};

// False for anything that is not such PCM (or whose block size does not
// fit its channels and bits).
bool DescribePcmInput(const CWaveFormatBlock& block, PcmInputFormat& input);

// The channel layout of `input`: its mask when it gives one that fits the
// channel count, else FFmpeg's usual layout for that count. The caller
// uninitialises it.
AVChannelLayout PcmInputLayout(const PcmInputFormat& input);

class CPcmFrames {
 public:
  // Whole frames in `format`'s packed sample type, `count` of them.
  using FrameSink = std::function<HRESULT(const uint8_t* frames, int count)>;

  explicit CPcmFrames(const PcmInputFormat& format) : m_format(format) {}

  // `pcm` continues the input: a frame split between two writes is joined,
  // and 24-bit samples are widened. The sink's failure is returned.
  HRESULT Write(std::span<const BYTE> pcm, const FrameSink& sink);

 private:
  HRESULT WriteWhole(std::span<const BYTE> pcm, const FrameSink& sink);

  PcmInputFormat m_format;
  std::vector<BYTE> m_partial;  // the start of a frame that the next write ends
  std::vector<BYTE> m_widened;
};
