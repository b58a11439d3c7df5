// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder of an AudioFileType at one setting, fed with PCM of any rate,
// layout and sample type (converted by libswresample on the way) and giving
// libavcodec's packets with their times and side data, as a muxer takes
// them: the MP3 muxer reads LAME's delay and padding from them, the Ogg
// muxer Opus' end trimming.
//
// What each type is made of: MP3 by libmp3lame (constant bit rate, or VBR
// at LAME's V0-V9), Opus by libopus at 48 kHz (VBR at the bit rate), AAC-LC
// by FFmpeg's aac, FLAC by its flac at the level with the input's 16 or 24
// bits, Vorbis by libvorbis at the quality. The rate is the setting's, else
// the input's or the nearest the encoder takes; the channels the setting's,
// else the input's as far as the codec goes (MP3 two, the others 7.1).
//
// One thread at a time; Write and Finish block while they encode.
#pragma once

#include "platform/dshow/ffmpeg/AudioFileSettings.h"
#include "platform/dshow/ffmpeg/CFfmpegFrameFeed.h"
#include "platform/dshow/ffmpeg/CPcmInput.h"
#include "platform/dshow/ffmpeg/FfmpegHandles.h"

#include <functional>

class CFfmpegPacketEncoder {
 public:
  // Receives each packet in stream order, times in TimeBase(); a failure
  // stops the encoding and is returned by Write or Finish.
  using PacketSink = CFfmpegFrameFeed::PacketSink;

  CFfmpegPacketEncoder() = default;
  CFfmpegPacketEncoder(const CFfmpegPacketEncoder&) = delete;
  CFfmpegPacketEncoder& operator=(const CFfmpegPacketEncoder&) = delete;

  // VFW_E_TYPE_NOT_ACCEPTED when this FFmpeg lacks the encoder.
  HRESULT Open(const AudioFileSetting& setting, const PcmInputFormat& input);
  const AVCodecContext& Codec() const { return *m_codec; }
  AVRational TimeBase() const { return m_codec->time_base; }

  // `count` whole frames of the input format, packed.
  HRESULT Write(const uint8_t* frames, int count, const PacketSink& sink);
  // Encodes what the converter and the encoder still hold; no Write after.
  HRESULT Finish(const PacketSink& sink);

 private:
  AVCodecContextPtr m_codec;
  CFfmpegFrameFeed m_feed;
  bool m_finished = false;
};
