// SPDX-License-Identifier: GPL-3.0-or-later
// Encodes PCM of any rate, channel count and sample type to one output
// format (MP3, ADPCM, GSM, G.711 or PCM) through libavcodec, converting with
// libswresample on the way.
//
// One thread at a time; Write and Finish block while they encode. The packet
// handed to the sink is the encoder's and is valid only during the call.
#pragma once

#include "platform/dshow/ffmpeg/CFfmpegFrameFeed.h"
#include "platform/dshow/ffmpeg/CPcmInput.h"
#include "platform/dshow/ffmpeg/CWaveFormatBlock.h"
#include "platform/dshow/ffmpeg/FfmpegHandles.h"
#include "platform/win32/win32_types.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

class CFfmpegAudioEncoder {
 public:
  struct Packet {
    std::span<const BYTE> data;
    // The sample frames (at the output rate) of the input that this packet
    // completes; over a whole stream these add up to SampleCount().
    LONGLONG samples;
  };
  // Receives each packet in stream order; a failure stops the encoding and
  // is returned by Write or Finish.
  using PacketSink = std::function<HRESULT(const Packet&)>;

  CFfmpegAudioEncoder() = default;
  CFfmpegAudioEncoder(const CFfmpegAudioEncoder&) = delete;
  CFfmpegAudioEncoder& operator=(const CFfmpegAudioEncoder&) = delete;

  // Sets up the encoder for `output` (its tag, rate, channels and, for MP3
  // its byte rate, for ADPCM its block size, for PCM its bits) fed with
  // `input`, PCM as WAVE_FORMAT_PCM, WAVE_FORMAT_IEEE_FLOAT or
  // WAVE_FORMAT_EXTENSIBLE of either describes it. VFW_E_TYPE_NOT_ACCEPTED
  // for an input that is not such PCM or an output that has no encoder here.
  HRESULT Open(const CWaveFormatBlock& output, const CWaveFormatBlock& input);

  // The MPEGLAYER3WAVEFORMAT of MP3 at these values, as OutputFormat gives
  // it: `frameSamples` per frame, `codecDelay` samples of encoder delay.
  static CWaveFormatBlock Mp3Format(DWORD rate, WORD channels, DWORD bitRate, int frameSamples, int codecDelay);

  // True when Open takes `input` as its input.
  static bool AcceptsInput(const CWaveFormatBlock& input);

  // The format of what the encoder emits, with the extra bytes the decoder
  // of that format needs; valid after Open.
  const CWaveFormatBlock& OutputFormat() const { return m_output; }

  // `pcm` continues the input; a frame split between two writes is joined.
  HRESULT Write(std::span<const BYTE> pcm, const PacketSink& sink);

  // Encodes what the converter and the encoder still hold. After it, no
  // more Write.
  HRESULT Finish(const PacketSink& sink);

  // The input's length in sample frames at the output rate, without the
  // encoder's padding: what a WAVE file's fact chunk holds.
  LONGLONG SampleCount() const { return m_feed.Converted(); }

 private:
  // The feed's sink: one packet is held back so that the last one can
  // carry whatever samples the encoder's own account leaves over.
  CFfmpegFrameFeed::PacketSink HoldingBack(const PacketSink& sink);
  HRESULT Deliver(LONGLONG samples, const PacketSink& sink);

  AVCodecContextPtr m_codec;
  CFfmpegFrameFeed m_feed;  // its count: the input converted, without padding
  AVPacketPtr m_pending;
  CWaveFormatBlock m_output;
  std::optional<CPcmFrames> m_frames;
  LONGLONG m_samplesOut = 0;  // accounted to delivered packets
  bool m_finished = false;
};
